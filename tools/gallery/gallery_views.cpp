// The data tabs of the left pane, one picture per tab, on a document whose
// records were decoded from built instrument structures.
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include "document/deploy_doc.h"
#include "gallery.h"
#include "gallery_document.h"
#include "platform/settings.h"
#include "support/config_builders.h"
#include "support/data_builders.h"
#include "support/time_fixtures.h"
#include "views/data_views.h"

namespace gallery {

using namespace testsupport;

// Fills a document with fixed demo data and shows it in a tabbed widget, with gallery entries that
// differ in tab index and module flag. The TabsOnDocument constructor creates the document, has
// FillDemoDocument fill it, adds the recorder module's state if asked, and then builds the tabs
// and selects one. Profiles and wave records go through Decode from built bytes, while the
// configuration, wave parameters and file figures are written straight into members.
void FillDemoDocument(CDeployDoc& doc)
{
    const SYSTEMTIME clock = MakeSystemTime(2024, 6, 14, 10, 30, 15, 250);
    const int cells = 20;
    doc.m_config.NumberOfBeams = 3;
    doc.m_config.CoordinateSystem = 0;
    doc.m_config.NumberOfCells = cells;
    doc.m_config.CellSize = 1.0;
    doc.m_config.BlankingDistance = 50.0;
    ProfileFields f;
    f.id = 0x20;
    f.cells = cells;
    f.sensor.clock = clock;
    f.sensor.temperature = 1473;
    f.sensor.battery = 131;
    f.sensor.heading = 2134;
    f.sensor.pitch = -12;
    f.sensor.roll = 27;
    f.sensor.pressure = 18234;
    f.sensor.error = 0x04;
    f.velocity.assign(3, {});
    f.amplitude.assign(3, {});
    // Cell 0 gets velocities 0, 250 and 10 with amplitudes 180, 183 and 186; cell 19 gets -299,
    // -197 and -9 with 66, 69 and 72. From cell index 31 on, 180 - 6 * c would be negative and
    // wrap in the BYTE cast.
    for (int c = 0; c < cells; ++c) {
        f.velocity[0].push_back(static_cast<std::int16_t>(300 * std::sin(c / 4.0)));
        f.velocity[1].push_back(static_cast<std::int16_t>(250 * std::cos(c / 5.0)));
        f.velocity[2].push_back(static_cast<std::int16_t>(10 - c));
        for (int b = 0; b < 3; ++b)
            f.amplitude[static_cast<std::size_t>(b)].push_back(static_cast<BYTE>(180 - 6 * c + 3 * b));
    }
    // Copied after the loop, so correlation has the same three beams of 20 values.
    f.correlation = f.amplitude;
    CCurrentData& r = doc.m_current;
    // Type, beam count and cell count are set before Decode and have to agree with the profile
    // built above.
    r.m_instrumentType = 3;
    r.m_beams = 3;
    r.m_configuredCells = r.m_cells = cells;
    r.Decode(nullptr, BuildProfile(f));
    // Built from the same fields, so the sensor record and the current record start from identical
    // clock and sensor values.
    doc.m_sensor.Decode(nullptr, BuildProfile(f));
    doc.UpdateCellSummary(r);

    CWaveDataEx& w = doc.m_waveData;
    w.m_instrumentType = 3;
    w.m_acousticFrequency = 1.0e6;
    w.m_beamAngle = 25.0;
    WaveHeaderFields h;
    h.clock = clock;
    h.samples = 1024;
    h.flags = 0x40;   // cell size in millimetres
    h.blanking = 58;
    h.battery = 130;
    h.heading = 2130;
    h.pitch = -11;
    h.roll = 25;
    h.temperature = 1470;
    h.cellSize = 500;
    h.minPressure = 17800;
    h.maxPressure = 18900;
    h.zlrWindowClipped = 80;
    h.zlrWindowSize = 100;
    h.zlrOffset = 20;
    h.noise = {21, 23, 22, 0};
    w.Decode(nullptr, BuildWaveHeader(h), true);
    // The header announces 1024 samples and 700 follow, so the burst stays unfinished.
    for (int i = 0; i < 700; ++i)
        w.Decode(nullptr, BuildWaveSample({}), true);
    // Assigned after the last wave Decode, so nothing decoded here can replace these values.
    w.m_wavePar.hm0 = 1.23f;
    w.m_wavePar.tz = 5.4f;
    w.m_wavePar.tp = 8.1f;
    w.m_wavePar.dirTp = 245.0f;
    w.m_wavePar.sprTp = 31.5f;
    w.m_wavePar.meanDir = 250.2f;
    w.m_wavePar.unidirectivity = 0.8f;

    HardwareFields hw;
    // Bits 4 and 10 to 13 are set, which makes 0x3C10.
    hw.status = 0x0010 | (1u << 10) | (1u << 11) | (1u << 12) | (1u << 13);
    hw.tallorId = 4711;
    hw.tallorFirmware = "1.07";
    hw.recorderSize = 64;
    HeadFields head;
    head.frequencyKHz = 200;
    doc.m_lastConf.SetInstrumentType(3);
    doc.m_lastConf.SetAllConfig(BuildHardwareConfig(hw), BuildHeadConfig(head), BuildUserConfig());
    doc.m_comm.m_dataFilePath = "/home/user/data/Harbour01.qmr";
    doc.m_comm.m_dataFileLength = 1536000;
    doc.m_bDiskRecording = 1;
}

}  // namespace gallery

namespace {

using namespace testsupport;

// A document with a 3-beam profile, a sensor record, a wave burst with its
// parameters and an instrument configuration, and the data tabs on it.
class TabsOnDocument : public QWidget {
public:
    // module: the instrument answers through the SD-card recorder module.
    explicit TabsOnDocument(int tab, bool module = false)
    {
        DocAppInfo app;
        app.cmdInfo = &switches_;
        // The document is handed a pointer to the switches, so they are set before it is
        // constructed.
        switches_.m_bZezoZurcessing = 1;
        switches_.m_bExpert = 1;
        DocSeams seams;
        seams.settings = &store_;
        doc_ = std::make_unique<CDeployDoc>(app, seams);
        doc_->OnNewDocument();
        gallery::FillDemoDocument(*doc_);
        if (module)
            AddRecorderModule(*doc_);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Built once the document is filled, module state included, since the tabs are given a
        // pointer to it.
        tabs_ = new CDataTabbedView(doc_.get(), true, this);
        layout->addWidget(tabs_);
        tabs_->OnUpdate(doc_->m_config.NumberOfCells);
        tabs_->setCurrentIndex(tab);
        // The data logger's columns reach far to the right.
        resize(tab == 5 && !module ? 1000 : 800, 420);
    }
    ~TabsOnDocument() override
    {
        // The tabs point to the document and go first; left to the QWidget base, they would be
        // deleted after doc_ was already gone.
        delete tabs_;
        doc_.reset();
    }

private:
    // The recorder module: recording, continuous, 7.5 GB free of 32 GB.
    static void AddRecorderModule(CDeployDoc& doc)
    {
        doc.m_comm.m_oviPresent = 1;
        doc.m_comm.m_oviVersion = 0x0501;   // 1.05
        doc.m_comm.m_oviStatus = 3;
        const std::uint64_t free = 7500000000ull, capacity = 31914983424ull;
        for (int k = 0; k < 8; ++k) {
            // Least significant byte first, free space in bytes 0 to 7 and capacity in 8 to 15:
            // 7500000000 is 0x1BF08EB00 and is stored as 00 EB 08 BF 01 00 00 00.
            doc.m_comm.m_oviFileInfo[static_cast<std::size_t>(k)] = static_cast<BYTE>(free >> (8 * k));
            doc.m_comm.m_oviFileInfo[static_cast<std::size_t>(8 + k)] = static_cast<BYTE>(capacity >> (8 * k));
        }
    }

    // The document is given pointers to this member and the next; declared before doc_, they are
    // destroyed after it.
    CCmdLineInfo switches_;
    plat::MemorySettingsStore store_;
    std::unique_ptr<CDeployDoc> doc_;
    CDataTabbedView* tabs_ = nullptr;
};

}  // namespace

GALLERY_ENTRY(data_tab_wave, "Data tabs: Wave")
{
    return std::make_unique<TabsOnDocument>(0);
}

GALLERY_ENTRY(data_tab_current, "Data tabs: Current (3 beams, ENU)")
{
    return std::make_unique<TabsOnDocument>(1);
}

GALLERY_ENTRY(data_tab_wave_header, "Data tabs: Wave Header (with the x switch)")
{
    return std::make_unique<TabsOnDocument>(2);
}

GALLERY_ENTRY(data_tab_sensors, "Data tabs: Sensors (with the x switch)")
{
    return std::make_unique<TabsOnDocument>(3);
}

GALLERY_ENTRY(data_tab_status, "Data tabs: Status")
{
    return std::make_unique<TabsOnDocument>(4);
}

GALLERY_ENTRY(data_tab_system, "Data tabs: System (data logger fitted)")
{
    return std::make_unique<TabsOnDocument>(5);
}

GALLERY_ENTRY(data_tab_status_module, "Data tabs: Status (SD-card recorder module)")
{
    return std::make_unique<TabsOnDocument>(4, true);
}

GALLERY_ENTRY(data_tab_system_module, "Data tabs: System (SD-card recorder module)")
{
    // With the module flag, tab 5 keeps the 800-pixel width.
    return std::make_unique<TabsOnDocument>(5, true);
}
