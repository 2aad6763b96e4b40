// The probe view's redraw for one check record, painted: the largest record
// each check's buffer holds (probe check 4 beams x 512 samples, range check
// 4 beams x 128 cells, stage check 2048 samples) and a test record of 1024
// samples added to a cloud already holding some records' worth (at most
// CProbeView::kMaxTestPoints spots). The reader announces at most ten records
// a second, so a record period is at least 100 ms; the GUI thread stays below
// 20 % while one redraw takes under 20 ms. A test record (6148 bytes) takes
// 0.53 s on a 115200-baud line.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstring>
#include <memory>

#include "bench_gui_app.h"
#include "document/deploy_doc.h"
#include "platform/settings.h"
#include "support/instrument_simulator.h"
#include "chart/chart_widget.h"
#include "views/probe_view.h"

namespace {

using testsupport::InstrumentSimulator;

struct Fixture {
    explicit Fixture(int mode)
    {
        BenchApp();
        DocAppInfo app;
        app.cmdInfo = &switches;
        DocSeams seams;
        seams.settings = &store;
        doc = std::make_unique<CDeployDoc>(app, seams);
        doc->OnNewDocument();
        doc->m_config.NumberOfBeams = 4;
        doc->m_config.Frequency = 1000000.0;
        doc->m_config.BlankingDistance = 50.0;
        doc->m_config.CellSize = 1.0;
        doc->m_config.T1Cm = 40.0;
        doc->m_bCollecting = 1;
        doc->m_bCheckRunning = 1;
        view = std::make_unique<CProbeView>(doc.get());
        view->resize(900, 600);
        view->show();
        view->SetMode(mode);
        BenchApp().processEvents();
    }
    ~Fixture()
    {
        view.reset();
        doc.reset();
    }
    template <std::size_t N>
    static void Hold(std::array<BYTE, N>& buffer, const std::string& record)
    {
        std::memcpy(buffer.data(), record.data(), std::min(record.size(), N));
    }
    // One record drawn and painted.
    void Draw(int id)
    {
        view->AddData(id);
        BenchApp().processEvents();
    }

    CCmdLineInfo switches;
    plat::MemorySettingsStore store;
    std::unique_ptr<CDeployDoc> doc;
    std::unique_ptr<CProbeView> view;
};

void BM_ProbeCheckRecord(benchmark::State& state)
{
    Fixture f(CProbeView::kProbeCheck);
    Fixture::Hold(f.doc->m_probeRaw, InstrumentSimulator::ProbeCheckRecord(4, 512, 0, 1));
    for (auto _ : state)
        f.Draw(0x07);
}
BENCHMARK(BM_ProbeCheckRecord)->Unit(benchmark::kMillisecond);

void BM_RangeCheckRecord(benchmark::State& state)
{
    Fixture f(CProbeView::kRangeCheck);
    Fixture::Hold(f.doc->m_rangeRaw, InstrumentSimulator::RangeCheckRecord(4, 128, 1));
    for (auto _ : state)
        f.Draw(0x41);
}
BENCHMARK(BM_RangeCheckRecord)->Unit(benchmark::kMillisecond);

void BM_StageCheckRecord(benchmark::State& state)
{
    Fixture f(CProbeView::kStageCheck);
    Fixture::Hold(f.doc->m_stageRaw, InstrumentSimulator::StageCheckRecord(2048, 1));
    for (auto _ : state)
        f.Draw(0x42);
}
BENCHMARK(BM_StageCheckRecord)->Unit(benchmark::kMillisecond);

// Argument: the test records already in the cloud (each with its own
// phase and radius, as the simulated instrument sends them).
void BM_TestRecord(benchmark::State& state)
{
    Fixture f(CProbeView::kTest);
    for (int i = 0; i < state.range(0); ++i) {
        Fixture::Hold(f.doc->m_testRaw, InstrumentSimulator::TestRecord(i));
        f.view->AddData(0x03);
    }
    int next = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Fixture::Hold(f.doc->m_testRaw, InstrumentSimulator::TestRecord(next++));
        state.ResumeTiming();
        f.Draw(0x03);
    }
    state.counters["points"] = f.view->PointCount();
}
BENCHMARK(BM_TestRecord)->Arg(0)->Arg(60)->Arg(600)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
