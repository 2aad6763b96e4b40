// The data tabs on the main road: the document collects from a simulated
// instrument on a pseudo-terminal, takes the records over as the main window
// hands them on, and the tables show them - read through the list's model
// and the table views' texts, as a person would read them off the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "document/deploy_doc.h"
#include "app/main_frame.h"
#include "comm/protocol_values.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "support/config_builders.h"
#include "support/data_builders.h"
#include "support/gui_app.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"
#include "support/temp_dir.h"
#include "support/time_fixtures.h"
#include "support/wave_burst_stream.h"
#include "views/data_views.h"
#include "views/main_window_online.h"

namespace {

using namespace testsupport;

// Returns a pointer into the table passed in, so it is good only as long as that table lives. The
// first match in table order wins. A label can occur in more than one column, and xChars then
// picks the column, while a negative value accepts any.
const dataview::TableItem* Box(const dataview::Table& t, const std::string& label, int xChars = -1)
{
    for (const dataview::TableItem& i : t)
        if (i.kind == dataview::TableItem::Box && i.label == label && (xChars < 0 || i.xChars == xChars))
            return &i;
    return nullptr;
}

// Builds a new table on every call, so the answer is what the view would draw at that moment. A
// missing box comes back as a text with the label in it, so the failing comparison names the box
// instead of dereferencing null.
std::string ValueOf(const CDataScrollView& view, const std::string& label, int xChars = -1)
{
    // The table is kept in a local because the box found next points into it.
    const dataview::Table t = view.BuildTable();
    const dataview::TableItem* b = Box(t, label, xChars);
    return b == nullptr ? "<no box " + label + ">" : b->value;
}

// Row and column count from 0, so (1, 0) is the number of the second cell. Padding is kept, and
// the expected texts therefore pin the column widths as well.
std::string Cell(const QAbstractItemModel& m, int row, int column)
{
    return m.data(m.index(row, column), Qt::DisplayRole).toString().toStdString();
}

// Checks one stream on the visible list first and then on the sensor, status and system tabs,
// which stay hidden throughout.
TEST_F(DataTabsOnline, CollectedProfilesFillTheTables)
{
    CCmdLineInfo switches;
    CDeployDoc& d = Make(switches);
    CDataTabbedView& tabs = *frame->DataTabView();
    ASSERT_EQ(tabs.currentWidget(), tabs.m_pProfileView);
    ProfileListModel& list = *tabs.m_pProfileView->Model();
    int repaints = 0;
    QObject::connect(&list, &QAbstractItemModel::dataChanged, [&repaints] { ++repaints; });

    inst.Sim().SetStream({{S(Profile())}, 3, 50.0, 0, false});
    // The base name returns in the status tab: the path shown there must contain "harbour".
    d.m_strDiskFile = dir.File("harbour");
    d.m_settings.binaryFormat = 1;
    d.OnStartDiskRecording();
    d.OnStartDataCollection();
    // The last prompt explains a refused start. Count is asked first because back() on an empty
    // history is undefined.
    ASSERT_EQ(d.m_bCollecting, 1) << (prompt.Count() ? prompt.History().back().text : "");
    // Signals sent while the collection started are dropped, so the count below belongs to the
    // pumped records alone.
    repaints = 0;
    const std::vector<int> ids = Pump();
    ASSERT_FALSE(ids.empty());
    EXPECT_GT(repaints, 0) << "the visible list was refreshed by the new records";

    // The list: one row per planned cell, texts from the document's record.
    ASSERT_EQ(list.rowCount(), 4);
    // Ten columns for three beams: cell, distance, speed and direction, then three velocities (4
    // to 6) and three amplitudes (7 to 9). Column 9 below is thus the amplitude of the third beam.
    ASSERT_EQ(list.columnCount(), 10);
    EXPECT_EQ(Cell(list, 1, 0), " 02");
    EXPECT_EQ(Cell(list, 1, 2), "  0.300");
    EXPECT_EQ(Cell(list, 1, 3), "  90.0");
    EXPECT_EQ(Cell(list, 2, 3), " 180.0");
    EXPECT_EQ(Cell(list, 0, 3), "   0.0");
    EXPECT_EQ(Cell(list, 3, 9), " 123");

    // The hidden table tabs draw the same records when they are shown.
    const CSensorView& sensors = *tabs.m_pSensorView;
    // Online records carry the time they arrived.
    ASSERT_NE(d.m_sensor.m_time.wYear, 0);
    // Both sides come from the same record, so the check on the year is what stops an unset time
    // from matching itself.
    EXPECT_EQ(ValueOf(sensors, "Date & Time"), dataview::TimeStampText(d.m_sensor.m_time));
    EXPECT_EQ(ValueOf(sensors, "Temperature"), "   14.73");
    EXPECT_EQ(ValueOf(sensors, "Pressure"), "  18.234");
    EXPECT_EQ(ValueOf(sensors, "Battery"), "    13.1");
    EXPECT_EQ(ValueOf(sensors, "Heading"), "213.4");
    EXPECT_EQ(ValueOf(sensors, "Pitch"), " -1.2");

    const CStatusView& status = *tabs.m_pStatusView;
    EXPECT_EQ(ValueOf(status, "Error code"), "10000001");
    EXPECT_EQ(ValueOf(status, "Disk file"), d.m_comm.m_dataFilePath);
    EXPECT_NE(ValueOf(status, "Disk file").find("harbour"), std::string::npos);
    // The size is shown in whole units of 1024 bytes, rounded down. It is worked out from the
    // current length, so the check does not depend on how many records were written.
    EXPECT_EQ(ValueOf(status, "File size"), plat::Format("%ld", static_cast<long>(d.m_comm.m_dataFileLength / 1024)));

    // The identity is the configuration the link read at the start.
    const CSystemView& system = *tabs.m_pSystemView;
    EXPECT_EQ(ValueOf(system, "Serial number"), "QMR 4711");
    EXPECT_EQ(ValueOf(system, "Head number"), "QMR2001");
    EXPECT_EQ(ValueOf(system, "Frequency"), "1");
    EXPECT_EQ(ValueOf(system, "Recorder size"), "8");

    // The three current rows of the wave table follow the profile.
    EXPECT_EQ(d.m_cellSummary[1].distance, 3.0);
    // The document's distance arrives here as depth. Index 1 is the middle of the three rows, and
    // its 180.0 is the direction the list shows in row 2.
    dataview::Sources s = SourcesFromDoc(d);
    EXPECT_EQ(s.cellSummary[1].depth, 3.0);
    EXPECT_EQ(s.cellSummary[1].direction, 180.0);
    Stop();
}

// Runs with the wave header tab in front and wave processing left at its default, so the header
// texts come from the burst as received.
TEST_F(DataTabsOnline, WaveBurstFillsTheWaveHeaderTab)
{
    CCmdLineInfo switches;
    CDeployDoc& d = Make(switches);
    CDataTabbedView& tabs = *frame->DataTabView();
    tabs.setCurrentWidget(tabs.m_pWaveHeadView);
    std::vector<std::string> items{S(Profile())};
    for (const std::string& item : Burst(40))
        items.push_back(item);
    inst.Sim().SetStream({items, 1, 400.0, 0, false});
    d.OnStartDataCollection();
    ASSERT_EQ(d.m_bCollecting, 1);
    const std::vector<int> ids = Pump();
    // The header tab is read only after the end record 0x34 has been seen, when all 40 samples
    // should be in.
    ASSERT_NE(std::find(ids.begin(), ids.end(), 0x34), ids.end()) << "the end of the burst was announced";

    const CWaveHeadView& head = *tabs.m_pWaveHeadView;
    EXPECT_EQ(ValueOf(head, "Date & Time"), "2024/06/14   10:45:00.00");
    EXPECT_EQ(ValueOf(head, "#Samples"), "40");
    EXPECT_EQ(ValueOf(head, "Battery"), "12.8");
    EXPECT_EQ(ValueOf(head, "Min pressure"), "17.50");
    EXPECT_EQ(ValueOf(head, "Max pressure"), "19.25");
    // Each beam takes two blanks and three digits with leading zeros, so 11 becomes "  011".
    EXPECT_EQ(ValueOf(head, "Noise B1-4"), "  011  012  013  014");
    Stop();
}

// Runs a whole burst through the processing and compares the wave tab with the document's own
// results. The computed numbers are not pinned, only their formats and a lower bound on the
// height.
TEST_F(DataTabsOnline, ProcessedBurstFillsTheWaveTab)
{
    CCmdLineInfo switches;
    // Make is given the switches, so the flag has to be set first. With it set, the wave tab
    // exists and is in front from the start.
    switches.m_bZezoZurcessing = 1;
    CDeployDoc& d = Make(switches);
    CDataTabbedView& tabs = *frame->DataTabView();
    ASSERT_NE(tabs.m_pWaveView, nullptr);
    ASSERT_EQ(tabs.currentWidget(), tabs.m_pWaveView);
    WaveBurstStream burst;
    std::vector<std::string> items{S(Profile())};
    for (const std::string& item : WaveBurstItems(burst))
        items.push_back(item);
    items.push_back(S(Profile()));
    inst.Sim().SetStream({items, 1, 0.0, 200000, false});
    d.OnStartDataCollection();
    ASSERT_EQ(d.m_bCollecting, 1);
    Pump();
    // Without valid results the parameters read below would mean nothing, so the test ends here.
    ASSERT_TRUE(d.m_waveData.m_resultsValid);

    const CWaveView& wave = *tabs.m_pWaveView;
    const XqWavePar& par = d.m_waveData.m_wavePar;
    EXPECT_EQ(ValueOf(wave, "Sign. height"), plat::Format("%8.2f", static_cast<double>(par.hm0)));
    EXPECT_GT(par.hm0, 0.1f) << "a processed sea, not an empty record";
    EXPECT_EQ(ValueOf(wave, "Peak period"), plat::Format("%8.1f", static_cast<double>(par.tp)));
    EXPECT_EQ(ValueOf(wave, "Main direction"), plat::Format("%6.1f", static_cast<double>(par.meanDir)));
    EXPECT_EQ(ValueOf(wave, "Date & Time"), dataview::TimeStampText(burst.clock));
    // The current rows: the profile's cells 2 (south, 0.4 m/s at 3 m) sits in the middle.
    EXPECT_NE(Box(wave.BuildTable(), "Current (3.0m)"), nullptr);
    EXPECT_EQ(ValueOf(wave, "Current (3.0m)"), "    0.40");
    Stop();
}

}  // namespace

namespace {

// Counts what the document asks the views to refresh.
class CountingViews : public DocViews {
public:
    // Counted apart from the four targeted refreshes, because a single record must not cause it.
    void UpdateAllViews(long) override { ++all; }
    void ApplyGraphSettings(int) override {}
    void ApplyProbeColorScheme() override {}
    void SetDataViewFont(const LogFont&) override {}
    void UpdateActiveDataView() override { ++refreshed[0]; }
    void UpdateCurrentGraphs() override { ++refreshed[1]; }
    void UpdateSensorGraphs() override { ++refreshed[2]; }
    void UpdateWaveGraphs() override { ++refreshed[3]; }
    // The answer is set by each case, which lets a test put the probe view in front without any
    // window.
    bool ProbeViewShown() const override { return probeShown; }

    std::array<int, 4> refreshed{};   // data tabs, current, sensor, wave graphs
    int all = 0;
    bool probeShown = false;
};

// Every case gets a new document and new counters, so no record can influence the next case.
TEST(RecordRefresh, EachRecordRefreshesItsViews)
{
    using R = std::array<int, 4>;
    struct Case {
        const char* name;
        int id;
        bool newData;        // OnNewData, else UpdateViewsForRecord
        bool waveProcessing;
        bool resultsValid;
        bool probeShown;
        bool imu;
        R refreshed;
    };
    // The pairs with one id show where the two entry points differ. Beside the probe view, 0x11
    // refreshes nothing through OnNewData but the data tab and sensor graphs through
    // UpdateViewsForRecord. For 0x71 it is the reverse: the current graphs refresh only through
    // OnNewData. A processed burst end needs valid results before it refreshes anything.
    const Case cases[] = {
        {"profile", 0x20, true, false, false, false, false, R{1, 1, 1, 0}},
        {"profile again", 0x21, false, false, false, false, false, R{1, 1, 1, 0}},
        {"sensors", 0x02, true, false, false, false, false, R{1, 0, 1, 0}},
        {"sensors beside the probe view", 0x11, true, false, false, true, false, R{0, 0, 0, 0}},
        {"sensors again beside the probe view", 0x11, false, false, false, true, false, R{1, 0, 1, 0}},
        {"velocity", 0x10, true, false, false, false, false, R{0, 1, 0, 0}},
        {"velocity with inertial data", 0x10, true, false, false, false, true, R{0, 0, 0, 0}},
        {"inertial values", 0x71, true, false, false, false, false, R{0, 1, 0, 0}},
        {"inertial values again", 0x71, false, false, false, false, false, R{0, 0, 0, 0}},
        {"wave header", 0x31, true, false, false, false, false, R{1, 0, 0, 1}},
        {"wave sample", 0x30, true, false, false, false, false, R{1, 0, 0, 1}},
        {"wave sample again", 0x30, false, false, false, false, false, R{0, 0, 0, 1}},
        {"burst end", 0x34, true, false, false, false, false, R{1, 0, 0, 1}},
        {"burst end, processed, no results", 0x34, true, true, false, false, false, R{0, 0, 0, 0}},
        {"burst end, processed, results", 0x34, false, true, true, false, false, R{1, 1, 0, 0}},
        {"unknown", 0x99, true, false, false, false, false, R{0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCmdLineInfo switches;
        switches.m_bZezoZurcessing = c.waveProcessing ? 1 : 0;
        plat::MemorySettingsStore store;
        CountingViews views;
        views.probeShown = c.probeShown;
        DocAppInfo app;
        app.cmdInfo = &switches;
        DocSeams seams;
        seams.views = &views;
        seams.settings = &store;
        // The document is handed pointers to the switches, views and store. They are declared
        // before it and so are destroyed after it.
        CDeployDoc doc(app, seams);
        doc.m_config.StilonFlag1254 = c.imu ? 1 : 0;
        doc.m_waveData.m_resultsValid = c.resultsValid;
        // Refreshes asked for during construction are cleared, leaving only those of the record.
        views.refreshed = {};
        views.all = 0;
        if (c.newData)
            doc.OnNewData(c.id);
        else
            doc.UpdateViewsForRecord(c.id);
        EXPECT_EQ(views.refreshed, c.refreshed);
        EXPECT_EQ(views.all, 0) << "a record refreshes views, it does not reset them";
    }
}

}  // namespace
