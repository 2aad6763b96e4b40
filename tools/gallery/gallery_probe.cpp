// The probe view in each check, filled with the records the simulated
// instrument streams during that check.
#include <QVBoxLayout>

#include <cstring>
#include <memory>

#include "document/deploy_doc.h"
#include "gallery.h"
#include "platform/settings.h"
#include "support/instrument_simulator.h"
#include "chart/chart_widget.h"
#include "views/probe_view.h"

namespace {

using testsupport::InstrumentSimulator;

// Shows the probe view as it looks during a running check, with no instrument connected. The
// constructor makes a document, puts it in the collecting and checking state, and sets the view's
// mode before any data arrives. Feed then copies a simulated record into the document's raw buffer
// and gives the view only the record's id, so the buffer must be filled before the view is told.
class ProbeOnDocument : public QWidget {
public:
    explicit ProbeOnDocument(int mode)
    {
        DocAppInfo app;
        app.cmdInfo = &switches_;
        DocSeams seams;
        seams.settings = &store_;
        doc_ = std::make_unique<CDeployDoc>(app, seams);
        doc_->OnNewDocument();
        doc_->ApplyColorScheme(kSchemeBlack);
        doc_->m_config.NumberOfBeams = 3;
        doc_->m_config.Frequency = 1000000.0;
        doc_->m_config.BlankingDistance = 50.0;
        doc_->m_config.CellSize = 1.0;
        doc_->m_config.T1Cm = 40.0;
        doc_->m_config.RavikWord221 = 60;
        // No check was started, so the two flags are raised by hand.
        doc_->m_bCollecting = 1;
        doc_->m_bCheckRunning = 1;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new CProbeView(doc_.get(), this);
        layout->addWidget(view_);
        view_->SetMode(mode);
        switch (mode) {
        case CProbeView::kProbeCheck:
            Feed(doc_->m_probeRaw, InstrumentSimulator::ProbeCheckRecord(3, 120, 0, 2), 0x07);
            break;
        case CProbeView::kRangeCheck:
            Feed(doc_->m_rangeRaw, InstrumentSimulator::RangeCheckRecord(3, 80, 1), 0x41);
            break;
        case CProbeView::kStageCheck:
            Feed(doc_->m_stageRaw, InstrumentSimulator::StageCheckRecord(400, 3), 0x42);
            break;
        // Takes the test mode and any other value. The four records go through one buffer, each
        // replacing the last, so the view has to be told after every one.
        default:
            for (int k = 0; k < 4; ++k)
                Feed(doc_->m_testRaw, InstrumentSimulator::TestRecord(k), 0x03);
            break;
        }
        resize(760, 480);
    }
    ~ProbeOnDocument() override
    {
        // The view is a child widget and would otherwise be destroyed after the document it was
        // built on.
        delete view_;
        doc_.reset();
    }

private:
    template <std::size_t N>
    void Feed(std::array<BYTE, N>& buffer, const std::string& record, int id)
    {
        // Clearing first keeps the tail of a longer earlier record from showing behind a shorter
        // one. The copy stops at the buffer's size N, so a record of N + 10 bytes loses its last
        // 10.
        buffer.fill(0);
        std::memcpy(buffer.data(), record.data(), std::min(record.size(), N));
        view_->AddData(id);
    }

    // Declared ahead of the document, which holds pointers to both, so that they are destroyed
    // after it.
    plat::MemorySettingsStore store_;
    CCmdLineInfo switches_;
    std::unique_ptr<CDeployDoc> doc_;
    CProbeView* view_ = nullptr;
};

}  // namespace

GALLERY_ENTRY(probe_check, "Probe view: probe check")
{
    return std::make_unique<ProbeOnDocument>(CProbeView::kProbeCheck);
}

GALLERY_ENTRY(probe_range_check, "Probe view: range check")
{
    return std::make_unique<ProbeOnDocument>(CProbeView::kRangeCheck);
}

GALLERY_ENTRY(probe_stage_check, "Probe view: stage check")
{
    return std::make_unique<ProbeOnDocument>(CProbeView::kStageCheck);
}

GALLERY_ENTRY(probe_test, "Probe view: test")
{
    return std::make_unique<ProbeOnDocument>(CProbeView::kTest);
}
