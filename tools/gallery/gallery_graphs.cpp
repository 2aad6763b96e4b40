// The chart tabs of the right pane, one picture per chart, on the gallery's
// document with a synthesised wave burst that the wave engine processed.
#include <QVBoxLayout>

#include <cstring>
#include <memory>

#include "document/deploy_doc.h"
#include "gallery.h"
#include "gallery_document.h"
#include "platform/settings.h"
#include "support/wave_burst_stream.h"
#include "views/chart_view.h"
#include "views/graph_tabs.h"

namespace {

using namespace testsupport;

// A processed 2048-sample burst of a 1.5 m, 8 s sea from 240 degrees at two
// samples per second.
void ProcessedBurst(CDeployDoc& doc)
{
    CWaveDataEx& w = doc.m_waveData;
    // These fields describe the burst before its items are decoded: 2048 samples at two per second
    // last 1024 seconds.
    w.m_samplingRateCode = 2;
    w.m_expectedSamples = 2048;
    w.m_waveModeCode = 2;   // beam velocities
    WaveBurstStream stream;
    // The synthetic burst is made from the stream's own sea, so the blanking count and beam matrix
    // taken from it belong to the same waves as the items decoded below.
    const swelltest::SynthBurst synth = swelltest::SynthesiseBurst(stream.sea, 2048, 2);
    w.m_blankingCount = synth.config.blankingCount;
    std::memcpy(w.m_headGeometry.data(), synth.config.beamMatrix, 32);
    alignas(8) XqProcPar par = swelltest::DefaultProcPar(3);
    w.SetupProcessing(par);
    // The view only points into the item's string, so it is good for this pass of the loop and no
    // longer.
    for (const std::string& item : WaveBurstItems(stream))
        w.Decode(nullptr, ByteView(reinterpret_cast<const BYTE*>(item.data()), item.size()), true);
    // A burst that did not finish or is not valid is left unprocessed without any message.
    if (w.m_finished && w.m_valid)
        w.ProcessBurst(0);
    // The stream's echoes are all of one strength; let them breathe with the
    // waves so the amplitude chart shows four lines.
    for (int i = 0; i < w.m_sampleIndex && i < CWaveData::kMaxSamples; ++i) {
        CWaveData::Sample& s = w.m_samples[static_cast<std::size_t>(i)];
        // The lines lie 8 apart and rise by 6 for each unit of pressure above the minimum: for k =
        // 1 and 1.5 units above, 110 + 8 + 9 = 127. This runs after ProcessBurst, so the
        // processing sees the amplitudes as decoded.
        for (int k = 0; k < 4; ++k)
            s.amplitude[k] = static_cast<WORD>(110 + 8 * k + 0.6 * (s.pressure - w.m_minPressure) * 10.0);
    }
}

// A window that owns a document and the chart tabs looking at it, and opens on the tab whose title
// equals the label. Everything is built in the constructor, so each entry gets its own document.
class GraphsOnDocument : public QWidget {
public:
    explicit GraphsOnDocument(const char* label)
    {
        DocAppInfo app;
        app.cmdInfo = &switches_;
        switches_.m_bZezoZurcessing = 1;
        DocSeams seams;
        seams.settings = &store_;
        doc_ = std::make_unique<CDeployDoc>(app, seams);
        doc_->OnNewDocument();
        gallery::FillDemoDocument(*doc_);
        // Comes after the demo data, so that the burst made here is the one the wave data holds
        // when the charts are drawn.
        ProcessedBurst(*doc_);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        tabs_ = new CGraphTabbedView(doc_.get(), true, this);
        layout->addWidget(tabs_);
        tabs_->SetTimeSpan(doc_->m_settings.timeSpan);
        tabs_->UpdateCurrentGraphs();
        tabs_->UpdateWaveGraphs();
        // A label that matches no title leaves the tabs on the page they opened with, so a renamed
        // tab gives the wrong picture and not an error.
        for (int i = 0; i < tabs_->count(); ++i)
            if (tabs_->tabText(i) == QString::fromUtf8(label))
                tabs_->setCurrentIndex(i);
        resize(820, 460);
    }
    ~GraphsOnDocument() override
    {
        // The tabs are a child of this widget, and Qt would delete them only after the members,
        // the document included, were gone. Deleting them first keeps the document alive during
        // their destruction and also takes them off the parent's list.
        delete tabs_;
        doc_.reset();
    }

private:
    // The document is given the addresses of the switches and the store, so both are declared
    // before it and are destroyed after it.
    CCmdLineInfo switches_;
    plat::MemorySettingsStore store_;
    std::unique_ptr<CDeployDoc> doc_;
    CGraphTabbedView* tabs_ = nullptr;
};

}  // namespace

GALLERY_ENTRY(graph_profile, "Graph tab: Profile")
{
    return std::make_unique<GraphsOnDocument>("Profile");
}

GALLERY_ENTRY(graph_vel_dir, "Graph tab: Vel/Dir")
{
    return std::make_unique<GraphsOnDocument>("Vel/Dir");
}

GALLERY_ENTRY(graph_wave_vel, "Graph tab: Wave Vel")
{
    return std::make_unique<GraphsOnDocument>("Wave Vel");
}

GALLERY_ENTRY(graph_wave_amp, "Graph tab: Wave Amp")
{
    return std::make_unique<GraphsOnDocument>("Wave Amp");
}

GALLERY_ENTRY(graph_wave_pos, "Graph tab: Wave Pos")
{
    return std::make_unique<GraphsOnDocument>("Wave Pos");
}

GALLERY_ENTRY(graph_polar, "Graph tab: Polar")
{
    return std::make_unique<GraphsOnDocument>("Polar");
}

GALLERY_ENTRY(graph_spectrum, "Graph tab: Spectrum")
{
    return std::make_unique<GraphsOnDocument>("Spectrum");
}

GALLERY_ENTRY(graph_contour, "Graph tab: Contour")
{
    return std::make_unique<GraphsOnDocument>("Contour");
}
