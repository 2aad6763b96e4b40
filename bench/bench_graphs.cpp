// Refresh of the graph tabs after one current record of 128 cells and 4
// beams while a 2048-sample wave burst is held: every chart filled and
// redrawn (hidden tabs too), the velocity, amplitude and pressure sweeps fed.
// New records arrive at up to 2 Hz.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "document/deploy_doc.h"
#include "platform/settings.h"
#include "views/chart_view.h"
#include "views/graph_tabs.h"
#include "bench_gui_app.h"

namespace {

// Fixture builds a document, fills its current record and wave burst by hand, and shows the tabs
// on it. Each benchmark then brings one tab to the front and times an update call together with
// processEvents(), so that repaints queued by the update are paid for in the same pass. The data
// stay the same from pass to pass.
QApplication& App()
{
    return BenchApp();
}

struct Fixture {
    Fixture()
    {
        // Qt needs the application object before any widget is created.
        App();
        DocAppInfo app;
        // The document is given pointers to switches and store, so both are declared before doc
        // and are destroyed after it.
        app.cmdInfo = &switches;
        switches.m_bZezoZurcessing = 1;
        DocSeams seams;
        seams.settings = &store;
        doc = std::make_unique<CDeployDoc>(app, seams);
        doc->OnNewDocument();
        doc->m_config.NumberOfBeams = 4;
        doc->m_config.CoordinateSystem = 0;
        doc->m_config.NumberOfCells = CCurrentData::kMaxCells;
        for (int c = 0; c < CCurrentData::kMaxCells; ++c)
            for (int b = 0; b < 4; ++b) {
                CCurrentData::Cell& cell = doc->m_current.m_cell[static_cast<std::size_t>(c)];
                // Cell 40, beam 2 gives 0.03 - 0.2 = -0.17, so the profiles differ by beam and
                // take both signs.
                cell.velocity[static_cast<std::size_t>(b)] = 0.01 * (c % 37) - 0.1 * b;
                cell.amplitude[static_cast<std::size_t>(b)] = static_cast<WORD>(200 - c);
            }
        CWaveDataEx& w = doc->m_waveData;
        w.m_sampleCount = w.m_sampleIndex = CWaveData::kMaxSamples;
        w.m_samplingRateCode = 2;
        for (int i = 0; i < CWaveData::kMaxSamples; ++i) {
            CWaveData::Sample& s = w.m_samples[static_cast<std::size_t>(i)];
            s.velocity[0] = 0.001 * (i % 200);
            s.pressure = 10.0 + 0.001 * (i % 300);
            s.amplitude[0] = static_cast<WORD>(100 + i % 50);
            s.present = 1;
        }
        tabs = std::make_unique<CGraphTabbedView>(doc.get(), true);
        tabs->resize(900, 500);
        tabs->show();
        tabs->BuildAllTabs();
        tabs->SetTimeSpan(60);
        // Works off the events of the first show, so they do not fall into the first timed pass.
        App().processEvents();
    }
    ~Fixture()
    {
        // The view was built on a raw pointer to the document, so it has to go first.
        tabs.reset();
        doc.reset();
    }
    CCmdLineInfo switches;
    plat::MemorySettingsStore store;
    std::unique_ptr<CDeployDoc> doc;
    std::unique_ptr<CGraphTabbedView> tabs;
};

void BM_GraphTabsCurrentRefresh(benchmark::State& state)
{
    Fixture f;
    f.tabs->setCurrentWidget(f.tabs->m_pProfile);
    for (auto _ : state) {
        f.tabs->UpdateCurrentGraphs();
        App().processEvents();
    }
}
BENCHMARK(BM_GraphTabsCurrentRefresh)->Unit(benchmark::kMillisecond);

void BM_GraphTabsWaveRefresh(benchmark::State& state)
{
    Fixture f;
    f.tabs->setCurrentWidget(f.tabs->m_pWaveVel);
    for (auto _ : state) {
        f.tabs->UpdateWaveGraphs();
        App().processEvents();
    }
}
BENCHMARK(BM_GraphTabsWaveRefresh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
