// The time-series sweeps on a document fed with built records: the sweep has
// wrapped once, so the newest points stand left of the cursor and the
// oldest ones right of it.
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include "document/deploy_doc.h"
#include "gallery.h"
#include "platform/settings.h"
#include "support/data_builders.h"
#include "support/time_fixtures.h"
#include "chart/chart_widget.h"
#include "views/sweep_view.h"

namespace {

using namespace testsupport;

// Shows a sweep view that has run past its right edge and started over. The constructor sets up a
// document and a view, then alternates Feed, which builds a profile record and decodes it into the
// document, with AddData, which has the view take up the document's newest values. Each record
// overwrites the one before, so the two calls must stay paired.
class SweepOnDocument : public QWidget {
public:
    SweepOnDocument(int quantity, int scheme)
    {
        DocAppInfo app;
        app.cmdInfo = &switches_;
        DocSeams seams;
        seams.settings = &store_;
        doc_ = std::make_unique<CDeployDoc>(app, seams);
        doc_->OnNewDocument();
        doc_->ApplyColorScheme(scheme);
        doc_->m_config.NumberOfBeams = 3;
        doc_->m_config.NumberOfCells = 4;
        // One profile per second over a span of 60 seconds gives 60 points to a full sweep.
        doc_->m_config.ProfileInterval = 1;
        doc_->m_comm.m_conf.SetUserWord(232, kStartSerialOutput);
        doc_->m_settings.timeSpan = 60;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        sweep_ = new CSingleSweepView(doc_.get(), this);
        layout->addWidget(sweep_);
        sweep_->SetQuantity(quantity, nullptr);
        // The first 60 records fill the sweep and the last 20 overwrite its left third, which puts
        // the cursor there.
        for (int k = 0; k < 80; ++k) {
            Feed(k);
            sweep_->AddData(nullptr);
        }
        resize(720, 420);
        sweep_->Graph()->Redraw();
    }
    ~SweepOnDocument() override
    {
        // The view goes first, while the document it draws from still exists; as a child widget it
        // would otherwise outlive it.
        delete sweep_;
        doc_.reset();
    }

private:
    void Feed(int k)
    {
        const double t = k;
        ProfileFields f;
        f.id = 0x21;
        f.cells = 4;
        // The remainder keeps the seconds between 0 and 59, so record 60 carries 10:30:00 again.
        f.sensor.clock = MakeSystemTime(2024, 6, 14, 10, 30, k % 60);
        f.sensor.battery = 125;
        // Swings between 1200 and 2400, so it never turns negative in the unsigned field.
        f.sensor.heading = static_cast<WORD>(1800 + 600 * std::sin(t / 9));
        f.sensor.pitch = static_cast<std::int16_t>(80 * std::sin(t / 4));
        f.sensor.roll = static_cast<std::int16_t>(50 * std::cos(t / 5));
        f.sensor.temperature = 1250;
        f.velocity.assign(3, std::vector<std::int16_t>(4, 0));
        f.amplitude.assign(3, std::vector<BYTE>(4, 90));
        // Each beam is shifted by one radian and lowered by 150, which keeps the curves apart:
        // beam 2 stays between -700 and 100. The cell number has no part in the value, so all four
        // cells are equal.
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 4; ++c)
                f.velocity[b][c] = static_cast<std::int16_t>(400 * std::sin(t / 7 + b) - 150 * b);
        f.correlation = f.amplitude;
        CCurrentData& r = doc_->m_current;
        // The type, beams and cells are set before decoding and must agree with the 3 by 4 arrays
        // built above.
        r.m_instrumentType = 3;
        r.m_beams = 3;
        r.m_configuredCells = r.m_cells = 4;
        r.Decode(nullptr, BuildProfile(f));
        // The same record is decoded a second time, because the sensor values live in an object of
        // their own.
        doc_->m_sensor.Decode(nullptr, BuildProfile(f));
    }

    // The document holds pointers to the switches and the store, so these come first and are
    // destroyed last.
    CCmdLineInfo switches_;
    plat::MemorySettingsStore store_;
    std::unique_ptr<CDeployDoc> doc_;
    CSingleSweepView* sweep_ = nullptr;
};

}  // namespace

GALLERY_ENTRY(sweep_velocity, "Sweep: Velocity of cell 1 (ENU, wrapped, blue scheme)")
{
    return std::make_unique<SweepOnDocument>(CSingleSweepView::kVelocity, kSchemeBlue);
}

GALLERY_ENTRY(sweep_attitude, "Sweep: Attitude with the pitch and roll axis (black scheme)")
{
    return std::make_unique<SweepOnDocument>(CSingleSweepView::kAttitude, kSchemeBlack);
}
