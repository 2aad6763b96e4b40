// The time-series sweeps on a document: the sweep wraps at the right edge,
// every quantity takes its values from the document's records, freeze and
// freeze-all, the time span, the context menu and the scaling dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <memory>

#include "document/deploy_doc.h"
#include "support/data_builders.h"
#include "support/gui_app.h"
#include "support/time_fixtures.h"
#include "chart/chart_widget.h"
#include "views/sweep_view.h"

namespace {

using namespace testsupport;

// A collecting document with 3 beams, 4 cells and one-second profiles, so a sweep takes one point
// per second and a test sets only what differs. Feed fills the records and the views read them on
// AddData; nothing is passed to the view directly.
struct SweepDoc {
    SweepDoc()
    {
        // The application object must exist before a widget is created, and the sweeps and the
        // recording owner are widgets.
        GuiApp();
        app.cmdInfo = &switches;
        DocSeams seams;
        seams.settings = &store;
        doc = std::make_unique<CDeployDoc>(app, seams);
        doc->OnNewDocument();
        // Set after OnNewDocument, so these values stand whatever a new document starts with.
        doc->m_config.ProfileInterval = 1;
        doc->m_config.NumberOfBeams = 3;
        doc->m_config.NumberOfCells = 4;
        doc->m_config.CoordinateSystem = 0;
        SetKind(kStartSerialOutput);
        doc->m_bCollecting = 1;
    }
    void SetKind(WORD kind) { doc->m_comm.m_conf.SetUserWord(232, kind); }

    // A 3-beam, 4-cell profile whose values all follow `k`, decoded into the
    // current-profile and the sensor record.
    void Feed(int k)
    {
        ProfileFields f;
        f.id = 0x21;
        f.cells = 4;
        // The seconds wrap at 60 so that the clock stays valid: the wrap test feeds k = 60, which
        // gives second 0.
        f.sensor.clock = MakeSystemTime(2024, 3, 5, 7, 8, k % 60);
        f.sensor.battery = static_cast<WORD>(120 + k);
        f.sensor.soundSpeedOrAnalog2 = static_cast<WORD>(14900 + k);
        f.sensor.heading = static_cast<WORD>(100 + 10 * k);
        f.sensor.pitch = static_cast<std::int16_t>(-k);
        f.sensor.roll = static_cast<std::int16_t>(2 * k);
        f.sensor.pressure = static_cast<DWORD>(10000 + 7 * k);
        f.sensor.temperature = static_cast<std::int16_t>(1000 + k);
        f.sensor.analog1 = static_cast<WORD>(300 + k);
        f.velocity.assign(3, std::vector<std::int16_t>(4, 0));
        f.amplitude.assign(3, std::vector<BYTE>(4, 0));
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 4; ++c) {
                // Cell, beam and k each move the value, so a mix-up of cell or beam shows. With k
                // = 1, the third beam (b = 2) of the last cell (c = 3) gets velocity 400 + 20 + 1
                // = 421 and amplitude 60 + 2 + 1 = 63.
                f.velocity[b][c] = static_cast<std::int16_t>(100 * (c + 1) + 10 * b + k);
                f.amplitude[b][c] = static_cast<BYTE>(20 * c + b + k);
            }
        f.correlation = f.amplitude;
        CCurrentData& r = doc->m_current;
        r.m_instrumentType = 3;
        r.m_beams = 3;
        r.m_configuredCells = r.m_cells = 4;
        // Both records decode the same bytes, so a value they share, such as the pressure, agrees
        // until a test overwrites one of them. A failed ASSERT leaves only Feed; the calling test
        // runs on.
        ASSERT_TRUE(r.Decode(nullptr, BuildProfile(f)));
        ASSERT_TRUE(doc->m_sensor.Decode(nullptr, BuildProfile(f)));
    }

    std::unique_ptr<CSingleSweepView> Sweep(int quantity, int span = 60)
    {
        // The span goes into the settings before the view is made, because the view takes its
        // first time span from there. The view works on this document by plain pointer, so tests
        // declare it after the SweepDoc and it is destroyed first.
        doc->m_settings.timeSpan = span;
        auto v = std::make_unique<CSingleSweepView>(doc.get(), nullptr);
        v->SetQuantity(quantity, nullptr);
        return v;
    }

    // The order matters: doc is declared last and so destroyed first, while the application info,
    // the switches and the store it was given still exist.
    CCmdLineInfo switches;
    DocAppInfo app;
    plat::MemorySettingsStore store;
    std::unique_ptr<CDeployDoc> doc;
};

const chart::ChartModel& Model(const CDataSweepView& v)
{
    return v.Graph()->Model();
}

// Both lookups into the series use at(), so a point outside the sweep throws and fails the test
// instead of reading past the vector.
double Y(const CDataSweepView& v, int series, int point)
{
    return Model(v).At(series).y.at(static_cast<std::size_t>(point));
}

double X(const CDataSweepView& v, int series, int point)
{
    return Model(v).At(series).x.at(static_cast<std::size_t>(point));
}

// The chart keeps doubles. Narrowing both sides to float lets EXPECT_FLOAT_EQ compare them without
// failing on digits beyond float precision.
float F(double value)
{
    return static_cast<float>(value);
}

// An owner that records what the sweeps ask of it.
class RecordingOwner : public QWidget, public CSweepOwner {
public:
    void ClearAll() override { ++clears; }
    // Passes the toggle on through ToggleFreezeAllFlag, which changes the sweep's flag alone.
    // Sending the freeze-all command instead would come back to this owner and recurse.
    void ToggleFreezeAll() override
    {
        ++toggles;
        for (CDataSweepView* s : sweeps)
            s->ToggleFreezeAllFlag();
    }
    // Notes the span as the sweep asked for it, then hands it to the sweeps, as each one has its
    // own points to set up again.
    void SetTimeSpan(int span) override
    {
        spans.push_back(span);
        for (CDataSweepView* s : sweeps)
            s->SetTimeSpan(span);
    }
    void RedrawAll() override { ++redraws; }
    QWidget* ActiveView() const override { return active; }

    // Not owned. Tests fill it after SetQuantity, and until then a request is only counted and
    // reaches no sweep.
    std::vector<CDataSweepView*> sweeps;
    QWidget* active = nullptr;
    int clears = 0, toggles = 0, redraws = 0;
    std::vector<int> spans;
};

TEST(SweepView, WrapsAtTheRightEdgeAndOverwritesTheOldestPoint)
{
    SweepDoc d;
    auto v = d.Sweep(CSingleSweepView::kTemperature, 60);
    ASSERT_EQ(v->Points(), 60);
    ASSERT_DOUBLE_EQ(v->SamplingRate(), 1.0);
    // Fills points 0 to 59, exactly one sweep width, without wrapping yet.
    for (int k = 0; k < 60; ++k) {
        d.Feed(k);
        v->AddData(v.get());
    }
    // The position is the index of the next point and may stand one past the end; the wrap waits
    // for the next AddData. The cursor marks the point written last, 59.
    EXPECT_EQ(v->SweepPosition(), 60);
    EXPECT_DOUBLE_EQ(*Model(*v).cursor, 59.0);
    const double last = Y(*v, 0, 59);

    d.Feed(60);
    v->AddData(v.get());
    EXPECT_EQ(v->SweepPosition(), 1);
    EXPECT_DOUBLE_EQ(*Model(*v).cursor, 0.0);   // back at the left edge
    EXPECT_DOUBLE_EQ(X(*v, 0, 0), 0.0);
    EXPECT_FLOAT_EQ(F(Y(*v, 0, 0)), F(d.doc->m_sensor.m_temperature));
    EXPECT_DOUBLE_EQ(Y(*v, 0, 59), last);       // the rest keeps its values
    // Point 0 now comes from k = 60 and point 1 still from k = 1, raw temperatures 1060 and 1001,
    // so equal values would mean the wrap wrote nothing or too much.
    EXPECT_NE(Y(*v, 0, 0), Y(*v, 0, 1));
}

TEST(SweepView, EveryQuantityTakesItsValuesFromTheRecords)
{
    struct Case {
        int quantity;
        std::vector<std::string> labels;
        double yMin, yMax;
        // Reads the wanted values from the document after each Feed, so the table needs no copy of
        // the scaling done by the decoder.
        std::function<std::vector<double>(const CDeployDoc&)> expected;
    };
    // Bin index 2: the third cell.
    const std::vector<Case> cases = {
        {0, {"East", "North", "Up"}, -1, 1,
         [](const CDeployDoc& doc) {
             const auto& c = doc.m_current.m_cell[2];
             return std::vector<double>{c.velocity[0], c.velocity[1], c.velocity[2]};
         }},
        {1, {"Beam 1", "Beam 2", "Beam 3"}, 0, 256,
         [](const CDeployDoc& doc) {
             const auto& c = doc.m_current.m_cell[2];
             return std::vector<double>{double(c.amplitude[0]), double(c.amplitude[1]), double(c.amplitude[2])};
         }},
        {4, {""}, 5, 20, [](const CDeployDoc& doc) { return std::vector<double>{doc.m_sensor.m_battery}; }},
        {5, {""}, 1450, 1550, [](const CDeployDoc& doc) { return std::vector<double>{doc.m_sensor.m_soundSpeed}; }},
        {6, {""}, -5, 30, [](const CDeployDoc& doc) { return std::vector<double>{doc.m_sensor.m_temperature}; }},
        {7, {""}, 0, 100, [](const CDeployDoc& doc) { return std::vector<double>{doc.m_current.m_pressure}; }},
        {16, {"Heading", "Pitch", "Roll"}, 0, 360,
         [](const CDeployDoc& doc) {
             const auto& s = doc.m_sensor;
             return std::vector<double>{s.m_heading, s.m_pitch, s.m_roll};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantity);
        // A fresh document and view for each case, so no record or setting carries over from the
        // quantity before.
        SweepDoc d;
        auto v = d.Sweep(c.quantity);
        // Not the default cell: a sweep that ignored the bin would show the first cell, whose raw
        // velocities are 200 lower, and fail.
        v->SetBinIndex(2);
        EXPECT_EQ(v->SeriesCount(), static_cast<int>(c.labels.size()));
        for (std::size_t s = 0; s < c.labels.size(); ++s)
            EXPECT_EQ(Model(*v).At(static_cast<int>(s)).label, c.labels[s]);
        EXPECT_EQ(Model(*v).yScale.mode, chart::ScaleMode::Fixed);
        EXPECT_DOUBLE_EQ(Model(*v).yScale.minimum, c.yMin);
        EXPECT_DOUBLE_EQ(Model(*v).yScale.maximum, c.yMax);
        for (int k = 0; k < 3; ++k) {
            // Feeds k = 1, 6 and 11, which gives three different records.
            d.Feed(5 * k + 1);
            v->AddData(nullptr);
            const std::vector<double> want = c.expected(*d.doc);
            for (std::size_t s = 0; s < want.size(); ++s) {
                // At one point per second the x value in seconds equals the point index.
                EXPECT_DOUBLE_EQ(X(*v, static_cast<int>(s), k), k);
                EXPECT_FLOAT_EQ(F(Y(*v, static_cast<int>(s), k)), F(want[s]));
            }
        }
        // The values do move with the records (the builder really varies them).
        EXPECT_NE(Y(*v, 0, 0), Y(*v, 0, 2));
    }
}

TEST(SweepView, TitlesLabelsAndTheSecondAxis)
{
    SweepDoc d;
    auto attitude = d.Sweep(CSingleSweepView::kAttitude);
    EXPECT_EQ(Model(*attitude).title, "Attitude");
    EXPECT_EQ(Model(*attitude).yLabel, "Heading (deg)");
    EXPECT_EQ(Model(*attitude).rightLabel, "Pitch & Roll (deg)");
    EXPECT_EQ(Model(*attitude).xLabel, "Time (s)");
    // The last two series, pitch and roll, use the right axis of -45 to 45 degrees, while heading
    // keeps the left one of 0 to 360.
    EXPECT_EQ(Model(*attitude).rightAxisSubsets, 2);
    EXPECT_EQ(Model(*attitude).rightScale, (chart::AxisScale{chart::ScaleMode::Fixed, -45, 45}));

    auto velocity = d.Sweep(CSingleSweepView::kVelocity);
    EXPECT_EQ(Model(*velocity).title, "Velocity - Cell 1");
    // The index counts from 0 and the title from 1. Neither call limits the index to the 4
    // configured cells; the scaling dialog's path does that.
    velocity->SetBinIndex(4);
    velocity->UpdateTitle();
    EXPECT_EQ(Model(*velocity).title, "Velocity - Cell 5");
    // With Lag2 set the title names it in place of the cell.
    velocity->SetLag2(1);
    velocity->UpdateTitle();
    EXPECT_EQ(Model(*velocity).title, "Velocity - Lag2");
    // Series colours come from the scheme's series colours.
    EXPECT_EQ(Model(*velocity).At(1).color, d.doc->m_clrSchemeChart[8]);

    // The series are laid out from the configuration when the quantity is set, so each change
    // below is followed by a new sweep.
    d.doc->m_config.NumberOfBeams = 1;
    auto oneBeam = d.Sweep(CSingleSweepView::kVelocity);
    EXPECT_EQ(oneBeam->SeriesCount(), 1);
    EXPECT_EQ(Model(*oneBeam).shownSubsets, std::vector<int>{0});

    d.doc->m_config.NumberOfBeams = 3;
    // These settings together give the velocity sweep six series: the three beams first, then the
    // three delta velocities.
    d.doc->m_config.StilonFlag1254 = 1;
    d.doc->m_config.StilonOutputCode = 2;
    d.doc->m_config.CoordinateSystem = 2;
    auto imu = d.Sweep(CSingleSweepView::kVelocity);
    ASSERT_EQ(imu->SeriesCount(), 6);
    const std::vector<std::string> labels = {"Beam 1", "Beam 2", "Beam 3", "dVelX", "dVelY", "dVelZ"};
    for (int s = 0; s < 6; ++s)
        EXPECT_EQ(Model(*imu).At(s).label, labels[static_cast<std::size_t>(s)]);
    // Set by hand, because Feed fills only the current and sensor records. Series 4 is the second
    // delta velocity, and -0.5 is exact in a float, so the check below can compare doubles.
    d.doc->m_ins.m_deltaVelocity = {0.25f, -0.5f, 0.75f};
    d.Feed(3);
    imu->AddData(nullptr);
    EXPECT_DOUBLE_EQ(Y(*imu, 4, 0), -0.5);
    EXPECT_FLOAT_EQ(F(Y(*imu, 2, 0)), F(d.doc->m_current.m_cell[0].velocity[2]));
}

TEST(SweepView, PressureComesFromTheSensorRecordWhileOnlySensorsRun)
{
    SweepDoc d;
    d.SetKind(kStartSensorsOnly);
    auto v = d.Sweep(CSingleSweepView::kPressure);
    d.Feed(2);
    // Feed leaves the same pressure in both records. Only with this change can the test tell which
    // one the sweep reads; the quantity table covers the other case, where profiles run and the
    // current record is used.
    d.doc->m_current.m_pressure = 55.5;   // a different value in the profile
    v->AddData(nullptr);
    EXPECT_FLOAT_EQ(F(Y(*v, 0, 0)), F(d.doc->m_sensor.m_pressure));
    EXPECT_NE(Y(*v, 0, 0), F(55.5));
}

TEST(SweepView, AnalogInputsShowOnlyTheInputsSampledWithProfiles)
{
    SweepDoc d;
    d.doc->m_settings.unit1 = "mg/l";
    d.doc->m_settings.label1 = "Oxygen";
    // This range does not reach the axis: without a conversion the scale checked below spans the
    // raw counts, not 0 to 20.
    d.doc->m_settings.unitMin1 = 0;
    d.doc->m_settings.unitMax1 = 20;
    d.doc->m_config.AnalogInput1 = 3;
    d.doc->m_config.AnalogInput2 = 2;   // with wave bursts only
    auto v = d.Sweep(CSingleSweepView::kAnalogInputs);
    EXPECT_EQ(Model(*v).yLabel, "mg/l");
    EXPECT_EQ(Model(*v).At(0).label, "Oxygen");
    // Raw counts without a conversion: the axis spans the 16-bit counts.
    EXPECT_EQ(Model(*v).yScale, (chart::AxisScale{chart::ScaleMode::Fixed, 0, 65536}));
    EXPECT_EQ(Model(*v).rightAxisSubsets, 1);
    d.Feed(4);
    d.doc->m_sensor.m_analogInput1 = 1234;
    d.doc->m_sensor.m_analogInput2 = 4321;
    v->AddData(nullptr);
    EXPECT_DOUBLE_EQ(Y(*v, 0, 0), 1234);
    // The second input keeps its series, but the point is marked as no data even though the record
    // holds 4321.
    EXPECT_TRUE(Model(*v).IsNoData(Y(*v, 1, 0)));

    // With a conversion the axis shows the converted range of 0 to 65535
    // counts and the points are converted alike.
    d.doc->m_settings.conversion1 = 1;
    d.doc->m_analog[0] = CAnalogInput{0, 0.0, 5.0, 0.0, 50.0, 0.0};
    // Run again because the axis was set up before the conversion was switched on.
    v->SetupAnalogLabels();
    EXPECT_NEAR(Model(*v).yScale.minimum, 0.0, 1e-9);
    EXPECT_NEAR(Model(*v).yScale.maximum, 50.0, 1e-9);
    v->AddData(nullptr);
    // No Feed ran in between, so the record still holds 1234 counts: 1234 / 65535 * 50 is about
    // 0.94. It lands in the second point, as the first AddData took point 0.
    EXPECT_NEAR(Y(*v, 0, 1), 1234.0 / 65535.0 * 50.0, 1e-6);
}

TEST(SweepView, FrozenSweepKeepsPictureAndPositionAndFreezeAllClearsOwnFlag)
{
    SweepDoc d;
    auto v = d.Sweep(CSingleSweepView::kBattery);
    d.Feed(1);
    v->AddData(nullptr);
    const double kept = Y(*v, 0, 0);

    v->OnFreeze();
    d.Feed(9);
    v->AddData(nullptr);
    // While frozen, AddData neither writes nor advances, so no gap is left for the missed record:
    // point 1 is still empty and is the next to be filled.
    EXPECT_EQ(v->SweepPosition(), 1);
    EXPECT_DOUBLE_EQ(Y(*v, 0, 0), kept);
    EXPECT_TRUE(Model(*v).IsNoData(Y(*v, 0, 1)));

    v->OnFreezeAll();   // no owner: this sweep's freeze-all
    EXPECT_TRUE(v->FreezeAll());
    v->OnFreezeAll();   // freeze-all off also thaws the own flag
    EXPECT_FALSE(v->FreezeAll());
    EXPECT_FALSE(v->Freeze());
    // The record still holds the values fed with k = 9, and the thawed sweep now writes them into
    // point 1.
    v->AddData(nullptr);
    EXPECT_EQ(v->SweepPosition(), 2);
    EXPECT_FLOAT_EQ(F(Y(*v, 0, 1)), F(d.doc->m_sensor.m_battery));
}

TEST(SweepView, TimeSpanSetsThePointsFromTheSamplingRate)
{
    struct Case {
        const char* name;
        WORD kind;
        int interval, flag1270, flag1154, span;
        double rate;
        int points;
    };
    const Case cases[] = {
        {"one per interval", kStartSerialOutput, 2, 0, 0, 120, 0.5, 60},
        {"rate mode 1", kStartSerialOutput, 10, 1, 0, 30, 1.0, 30},
        {"fast rate", kStartSerialOutput, 1, 0, 1, 30, 4.0, 120},
        {"sensors only", kStartSensorsOnly, 5, 0, 0, 30, 16.0, 480},
        {"interval 0 counts as 1 s", kStartSerialOutput, 0, 0, 0, 45, 1.0, 45},
        {"span shorter than one interval", kStartSerialOutput, 60, 0, 0, 30, 1.0 / 60, 1},
    };
    // The points are span times rate, but at least one: 120 s at 0.5 per second gives 60, 30 s at
    // 16 gives 480, and 30 s at one per minute would give half a point and becomes 1. The interval
    // counts only in the plain profile cases; sensors-only keeps 16 per second with an interval of
    // 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SweepDoc d;
        d.SetKind(c.kind);
        d.doc->m_config.ProfileInterval = static_cast<std::uint16_t>(c.interval);
        d.doc->m_config.Flag1270 = c.flag1270;
        d.doc->m_config.Flag1154 = c.flag1154;
        auto v = d.Sweep(CSingleSweepView::kTemperature, 60);
        d.Feed(1);
        // One point is added first, so that the position of 0 checked below proves that
        // SetTimeSpan cleared the sweep.
        v->AddData(nullptr);
        v->SetTimeSpan(c.span);
        EXPECT_DOUBLE_EQ(v->SamplingRate(), c.rate);
        EXPECT_EQ(v->Points(), c.points);
        EXPECT_EQ(Model(*v).PointCount(), c.points);
        EXPECT_EQ(v->SweepPosition(), 0);   // cleared
        EXPECT_EQ(d.doc->m_settings.timeSpan, c.span);
        EXPECT_EQ(Model(*v).xScale, (chart::AxisScale{chart::ScaleMode::Fixed, 0, double(c.span)}));
        EXPECT_DOUBLE_EQ(Y(*v, 0, 0), 0.0);
    }
}

TEST(SweepView, DamagedTimeSpanSettingCannotBlowUpThePoints)
{
    SweepDoc d;
    d.SetKind(kStartSensorsOnly);
    // At 16 points per second this span asks for 32 000 000 000 points, more than a 32-bit int
    // holds, so the limit has to apply before the number is narrowed.
    auto v = d.Sweep(CSingleSweepView::kAttitude, 2000000000);
    EXPECT_EQ(v->Points(), CDataSweepView::kMaxPoints);
    v->SetTimeSpan(-5);
    EXPECT_EQ(v->Points(), 1);
    v->AddData(nullptr);
    v->AddData(nullptr);
    // With a single point each AddData writes point 0: the position goes to 1, wraps, and ends at
    // 1 again.
    EXPECT_EQ(v->SweepPosition(), 1);
}

TEST(SweepView, LongSpansOfTheRefreshingDisplayGetHourMarks)
{
    SweepDoc d;
    d.doc->m_bRefreshDue = 1;
    d.doc->m_config.ProfileInterval = 600;
    auto v = d.Sweep(CSingleSweepView::kPressure, 3 * 3600);
    // 10800 s at one profile per 600 s gives 18 points. The marks stand every 1800 s, only full
    // hours carry a text, and the right edge at 10800 gets none.
    ASSERT_EQ(v->Points(), 18);
    std::vector<std::pair<double, std::string>> marks;
    for (const chart::LineAnnotation& l : Model(*v).VerticalLines())
        if (l.shown)
            marks.emplace_back(l.position, l.text);
    const std::vector<std::pair<double, std::string>> want = {
        {0, "|B00:00:00"}, {1800, ""}, {3600, "|B01:00:00"}, {5400, ""}, {7200, "|B02:00:00"}, {9000, ""}};
    EXPECT_EQ(marks, want);
    EXPECT_EQ(Model(*v).cursorColor, 0xFFFFFFFFu);
}

TEST(SweepView, ContextMenuFollowsTheDocument)
{
    // An absent command is reported as a failure before false is returned; otherwise EXPECT_FALSE
    // would pass for a command that is not in the menu.
    auto enabled = [](QMenu& m, int id, bool* checked = nullptr) {
        for (QAction* a : m.actions())
            if (a->data().toInt() == id) {
                if (checked)
                    *checked = a->isChecked();
                return a->isEnabled();
            }
        ADD_FAILURE() << "no command " << id;
        return false;
    };
    auto text = [](QMenu& m, int id) {
        for (QAction* a : m.actions())
            if (a->data().toInt() == id)
                return a->text().toStdString();
        return std::string();
    };
    SweepDoc d;
    auto velocity = d.Sweep(CSingleSweepView::kVelocity);
    auto battery = d.Sweep(CSingleSweepView::kBattery);
    d.doc->m_bCollecting = 0;
    std::unique_ptr<QMenu> m(velocity->BuildContextMenu(nullptr));
    EXPECT_FALSE(enabled(*m, CDataSweepView::kCmdFreeze));
    EXPECT_FALSE(enabled(*m, CDataSweepView::kCmdFreezeAll));
    EXPECT_FALSE(enabled(*m, CDataSweepView::kCmdPreserve));
    EXPECT_TRUE(enabled(*m, CDataSweepView::kCmdClear));
    EXPECT_EQ(text(*m, CDataSweepView::kCmdScaling), "Scale/Data...");
    std::unique_ptr<QMenu> mb(battery->BuildContextMenu(nullptr));
    EXPECT_EQ(text(*mb, CDataSweepView::kCmdScaling), "&Scaling...");

    d.doc->m_bCollecting = 1;
    // With this flag set Clear is disabled, even though data is being collected.
    d.doc->m_bRefreshDue = 1;
    battery->OnFreeze();
    // A new menu is built after the changes, since this test reads the states a menu got when it
    // was built.
    std::unique_ptr<QMenu> m2(battery->BuildContextMenu(nullptr));
    bool checked = false;
    EXPECT_TRUE(enabled(*m2, CDataSweepView::kCmdFreeze, &checked));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(enabled(*m2, CDataSweepView::kCmdFreezeAll, &checked));
    EXPECT_FALSE(checked);
    EXPECT_FALSE(enabled(*m2, CDataSweepView::kCmdClear));
}

TEST(SweepView, ClearAndFreezeAllGoThroughTheOwner)
{
    SweepDoc d;
    // Declared after the document, which creates the application object this widget needs, and
    // before the sweeps that keep a pointer to it.
    RecordingOwner owner;
    auto a = std::make_unique<CSingleSweepView>(d.doc.get(), nullptr);
    auto b = std::make_unique<CSingleSweepView>(d.doc.get(), nullptr);
    a->SetQuantity(CSingleSweepView::kTemperature, &owner);
    b->SetQuantity(CSingleSweepView::kBattery, &owner);
    owner.sweeps = {a.get(), b.get()};
    owner.active = b.get();
    EXPECT_FALSE(a->IsActiveTab());
    EXPECT_TRUE(b->IsActiveTab());

    a->OnCommand(CDataSweepView::kCmdClear);
    EXPECT_EQ(owner.clears, 1);
    // Only b has its own freeze flag set. The first toggle freezes both sweeps, and the second
    // releases them and clears b's own flag too.
    b->OnFreeze();
    a->OnCommand(CDataSweepView::kCmdFreezeAll);
    EXPECT_TRUE(a->FreezeAll() && b->FreezeAll());
    b->OnCommand(CDataSweepView::kCmdFreezeAll);
    EXPECT_EQ(owner.toggles, 2);
    EXPECT_FALSE(b->Freeze());
}

TEST(SweepView, ScalingDialogTakesTheSpanOnlyWhileProfilesAreCollected)
{
    struct Case {
        const char* name;
        WORD kind;
        int dialogSpan;
        int wantSpan;
    };
    // The interval is 10 s, so the least span is 4 * 10 = 40 s and a request for 10 becomes 40.
    // With sensors only, the request for 300 is dropped and 60 stays.
    const Case cases[] = {
        {"sensors only: ignored", kStartSensorsOnly, 300, 60},
        {"taken", kStartSerialOutput, 300, 300},
        {"never below four intervals", kStartSerialOutput, 10, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SweepDoc d;
        d.SetKind(c.kind);
        d.doc->m_config.ProfileInterval = 10;
        d.doc->m_config.NumberOfCells = 5;
        RecordingOwner owner;
        d.doc->m_settings.timeSpan = 60;
        auto v = std::make_unique<CSingleSweepView>(d.doc.get(), nullptr);
        v->SetQuantity(CSingleSweepView::kAmplitude, &owner);
        owner.sweeps = {v.get()};
        SweepScaling shown;
        // Stands in for the dialog: it keeps a copy of what would be shown, then edits the values,
        // and returning true accepts them.
        v->SetScalingDialog([&](QWidget*, SweepScaling& s) {
            shown = s;
            s.timeSpan = c.dialogSpan;
            s.yMinimum = 10;
            s.yMaximum = 90;
            s.bin = 9;   // past the last cell
            return true;
        });
        v->OnCommand(CDataSweepView::kCmdScaling);
        EXPECT_EQ(shown.timeSpan, 60);
        EXPECT_EQ(shown.bin, 1);
        EXPECT_EQ(shown.cells, 5);
        EXPECT_TRUE(shown.showBin);
        EXPECT_EQ(v->TimeSpan(), c.wantSpan);
        EXPECT_EQ(d.doc->m_settings.timeSpan, c.wantSpan);
        // The owner is given the span in every case, also when the dialog's value was ignored; it
        // then receives the old 60.
        EXPECT_EQ(owner.spans, std::vector<int>{c.wantSpan});
        EXPECT_EQ(owner.redraws, 1);
        // The dialog counts cells from 1. Its 9 is cut to the last of 5 cells, which is index 4.
        EXPECT_EQ(v->BinIndex(), 4);
        EXPECT_EQ(Model(*v).title, "Amplitude - Cell 5");
        EXPECT_EQ(Model(*v).yScale, (chart::AxisScale{chart::ScaleMode::Fixed, 10, 90}));
    }
}

TEST(SweepView, ScalingDialogCancelChangesNothing)
{
    SweepDoc d;
    auto v = d.Sweep(CSingleSweepView::kTemperature);
    v->SetScalingDialog([](QWidget*, SweepScaling& s) {
        s.timeSpan = 999;
        s.yMaximum = 1;
        return false;
    });
    v->OnScaling();
    EXPECT_EQ(v->TimeSpan(), 60);
    // The edits were made to a copy and dropped on false, so the temperature axis keeps its
    // default maximum of 30.
    EXPECT_DOUBLE_EQ(Model(*v).yScale.maximum, 30);
}

}  // namespace

namespace {

TEST(SweepView, WithoutADocumentNothingIsWrittenOrCleared)
{
    // No SweepDoc is made here, so the test creates the application object itself before the view.
    testsupport::GuiApp();
    CSingleSweepView v(nullptr, nullptr);
    v.SetQuantity(CSingleSweepView::kAttitude, nullptr);
    v.AddData(&v);
    v.OnClear();
    v.OnScaling();
    EXPECT_EQ(v.SweepPosition(), 0);
    std::unique_ptr<QMenu> m(v.BuildContextMenu(nullptr));
    for (QAction* a : m->actions()) {
        if (a->data().toInt() == CDataSweepView::kCmdFreeze) {
            EXPECT_FALSE(a->isEnabled());
        }
    }
}

}  // namespace
