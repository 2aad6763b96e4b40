// The probe view on a document: the geometry of each check's record (cell
// step, stage spacing and quality, weak-signal limit), the set-up per check,
// the test's accumulating cloud, freeze and clear, the scaling, and damaged
// check records, which are not drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "document/deploy_doc.h"
#include "support/data_builders.h"
#include "support/gui_app.h"
#include "chart/chart_widget.h"
#include "views/probe_view.h"

namespace {

using testsupport::Bytes;
using testsupport::StructureBuilder;

// Holds a document and its probe view, set up as if a check were being collected. A test puts a
// record in one of the document's raw buffers with Hold(), then calls AddData() with the record
// id. AddData() takes only the id, so a record not yet in the buffer is not seen.
struct ProbeDoc {
    ProbeDoc()
    {
        // Qt needs the application object before the first widget, so this comes ahead of the
        // view.
        testsupport::GuiApp();
        app.cmdInfo = &switches;
        DocSeams seams;
        seams.settings = &store;
        doc = std::make_unique<CDeployDoc>(app, seams);
        doc->OnNewDocument();
        // Set after OnNewDocument(), so these values are the ones in force when the view is built.
        doc->m_config.NumberOfBeams = 3;
        doc->m_config.Frequency = 1000000.0;
        doc->m_bCollecting = 1;
        doc->m_bCheckRunning = 1;
        view = std::make_unique<CProbeView>(doc.get());
        view->resize(600, 400);
    }
    // The document's copy of a record, as the new-data handling makes it.
    template <std::size_t N>
    static void Hold(std::array<BYTE, N>& buffer, const Bytes& record)
    {
        // Clearing first keeps the tail of a longer earlier record from lying behind a shorter new
        // one. A record larger than the buffer is cut to N bytes.
        buffer.fill(0);
        std::memcpy(buffer.data(), record.data(), std::min(record.size(), N));
    }
    const chart::ChartModel& M() const { return view->Graph()->Model(); }

    // The order of the members matters: they are destroyed from the last up, so the view goes
    // before the document it points to, and the document before the store, switches and app info
    // it was built from.
    plat::MemorySettingsStore store;
    CCmdLineInfo switches;
    DocAppInfo app;
    std::unique_ptr<CDeployDoc> doc;
    std::unique_ptr<CProbeView> view;
};

// Builds a range check record: beam count at byte 10, one noise byte per beam from 14, amplitudes
// from 32, beam after beam, then two closing bytes. Two beams of 12 cells make 58 bytes, with cell
// 6 of the second beam at 32 + 12 + 6 = 50. The first row sets the cell count, so there must be at
// least one row and no later row may be shorter.
Bytes RangeRecord(int beams, const std::vector<std::vector<BYTE>>& amplitude, BYTE noise)
{
    const int cells = static_cast<int>(amplitude[0].size());
    StructureBuilder b(0x41, static_cast<std::size_t>(beams * cells + 34));
    b.U16(10, static_cast<WORD>(beams));
    for (int beam = 0; beam < beams; ++beam) {
        b.U8(14 + static_cast<std::size_t>(beam), noise);
        for (int i = 0; i < cells; ++i)
            b.U8(32 + static_cast<std::size_t>(beam * cells + i), amplitude[static_cast<std::size_t>(beam)][static_cast<std::size_t>(i)]);
    }
    return b.Build();
}

TEST(ProbeGeometry, CellStepSpacingQualityAndMargin)
{
    // Each limit belongs to the band above it: 609999 Hz still has 1.25 m cells, 610000 Hz has 0.4
    // m.
    struct Step {
        double hz, metres;
    } steps[] = {{600000.0, 1.25}, {609999.0, 1.25}, {610000.0, 0.4}, {1009999.0, 0.4}, {1010000.0, 0.2}};
    for (const Step& s : steps)
        EXPECT_DOUBLE_EQ(probe::RangeCellStep(s.hz), s.metres) << s.hz;
    // The stage record further down carries the same 100 at byte 16, and its distances are checked
    // with this spacing.
    EXPECT_DOUBLE_EQ(probe::StageSpacing(100), 0.000159375);

    // Quality: the first three and last eight of 20 samples have none.
    std::vector<std::uint8_t> a(20, 0);
    // A negative quality means no value. Of 20 samples, 3 to 11 have one, since 20 - 8 = 12 is the
    // first of the last eight.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(probe::StageQuality(a.data(), 20, i) < 0, i < 3 || i >= 12) << i;
    // One echo at i: 229 x 100 / 256 = 89.45 -> 89; at i - 3: -246 x 100 / 256
    // -> -96, limited to 0; two full echoes: 467 x 255 / 256 -> 465, limited to 255.
    a[5] = 100;
    EXPECT_EQ(probe::StageQuality(a.data(), 20, 5), 89);
    EXPECT_EQ(probe::StageQuality(a.data(), 20, 8), 0);
    a[5] = 255;
    a[6] = 255;
    // The echo at i + 1 adds 467 - 229 = 238 to the weight, so the sum passes 255 and the upper
    // limit is reached.
    EXPECT_EQ(probe::StageQuality(a.data(), 20, 5), 255);
    // A transmit as long as the cell step: 5 dB over the noise, in counts.
    EXPECT_NEAR(probe::RangeMargin(0.4, 0.4, 1.0), 5.0 / 0.43, 1e-12);
    // With a transmit 100 times the cell step the margin is down to 2 dB, about 4.65 counts.
    EXPECT_NEAR(probe::RangeMargin(40.0, 0.4, 1.0), 2.0 / 0.43, 1e-12);
}

// SetMode() alone must give the titles, axes and subsets, as no record is fed here.
TEST(ProbeView, SetUpPerCheck)
{
    ProbeDoc p;
    struct Case {
        int mode;
        const char* title;
        const char* x;
        const char* y;
        // The probe check has one subset for each of the 3 configured beams; the range check has 4
        // whatever the configuration.
        int subsets;
        // In the order x minimum, x maximum, y minimum, y maximum, as Ranges() returns them.
        std::array<double, 4> ranges;
    } cases[] = {
        {0, "Probe check", "Sample", "Amplitude (counts)", 3, {0, 20, 0, 256}},
        {1, "Range check", "Sample", "Amplitude (counts)", 4, {40, 120, 0, 256}},
        {2, "Stage check", "Amplitude (counts)", "Distance (m)", 2, {0, 256, 0, 5}},
        {3, "Sine/Cosine", "Sine (counts)", "Cosine (counts)", 1, {-32768, 32768, -32768, 32768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        p.view->SetMode(c.mode);
        EXPECT_EQ(p.M().title, c.title);
        EXPECT_EQ(p.M().xLabel, c.x);
        EXPECT_EQ(p.M().yLabel, c.y);
        EXPECT_EQ(p.M().SubsetCount(), c.subsets);
        const auto r = p.view->Ranges();
        EXPECT_EQ((std::array<double, 4>{r[0], r[1], r[2], r[3]}), c.ranges);
        EXPECT_EQ(p.M().xScale.mode, chart::ScaleMode::Fixed);
    }
    p.view->SetMode(2);
    EXPECT_EQ(p.M().At(0).label, "Amplitude");
    EXPECT_EQ(p.M().At(1).label, "Quality");
    EXPECT_EQ(p.M().At(0).color, 0xFF00FF00u);
    EXPECT_EQ(p.M().VerticalLines().at(0).text, "|HThreshold");
}

TEST(ProbeView, RangeCheckCellsAndWeakSignalLimit)
{
    ProbeDoc p;
    p.view->SetMode(CProbeView::kRangeCheck);
    p.doc->m_config.Frequency = 1000000.0;   // cell step 0.4 m
    p.doc->m_config.T1Cm = 40.0;             // transmit 0.4 m: margin 5 / 0.43 = 11.63 counts
    p.doc->m_config.BlankingDistance = 0.0;
    p.doc->m_config.CellSize = 0.0;           // every marker at 0
    struct Case {
        const char* name;
        BYTE weakAmplitude;   // at cell 6 of beam 2; noise 30, limit 41.63
        bool weak;
    } cases[] = {{"below the limit", 41, true}, {"at the limit", 42, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<BYTE>> amplitude(2, std::vector<BYTE>(12, 100));
        amplitude[1][6] = c.weakAmplitude;
        // The limit is the nearest weak cell over all beams. A search that stopped at the first
        // beam with a weak cell would give 9 x 0.4 = 3.6 m instead of 2.4 m.
        amplitude[0][9] = c.weakAmplitude;   // later on beam 1: cell 6 is the first
        ProbeDoc::Hold(p.doc->m_rangeRaw, RangeRecord(2, amplitude, 30));
        p.view->AddData(0x41);
        EXPECT_EQ(p.view->PointCount(), 12);
        EXPECT_DOUBLE_EQ(p.view->Ranges()[1], 12 * 0.4);
        // Cell i is drawn at (i + 1) x 0.4 + 0.2 m, so cell 3 is at 1.8 m. The limit line uses i x
        // 0.4 and therefore stands 0.6 m before the point of its cell.
        EXPECT_DOUBLE_EQ(p.M().At(1).x[3], 4 * 0.4 + 0.2);
        EXPECT_DOUBLE_EQ(p.M().At(1).y[6], c.weakAmplitude);
        // The beams shown come from the record, which has 2, not from the configuration, which has
        // 3.
        EXPECT_EQ(p.M().shownSubsets, (std::vector<int>{0, 1}));
        const auto& lines = p.M().VerticalLines();
        ASSERT_GE(lines.size(), 11u);
        EXPECT_EQ(lines[10].shown, c.weak);
        // The markers lie before the limit: a thin green mark, no band.
        EXPECT_TRUE(p.M().bands.empty());
        if (c.weak) {
            EXPECT_DOUBLE_EQ(lines[10].position, 6 * 0.4);
            EXPECT_EQ(lines[10].color, 0xFF008000u);
        }
    }
    // Markers beyond the weak cell: the band runs red from it to the marker.
    p.doc->m_config.CellSize = 20.0;
    std::vector<std::vector<BYTE>> amplitude(2, std::vector<BYTE>(12, 100));
    // Cell 2 of the first beam, at 10 counts, is the only one under the limit of 41.63, so the
    // band starts at 0.8 m.
    amplitude[0][2] = 10;
    ProbeDoc::Hold(p.doc->m_rangeRaw, RangeRecord(2, amplitude, 30));
    p.view->AddData(0x41);
    ASSERT_EQ(p.M().bands.size(), 1u);
    EXPECT_EQ(p.M().bands[0].color, 0xFF0000FFu);
    EXPECT_EQ(p.M().VerticalLines()[10].color, 0xFF0000FFu);
    EXPECT_DOUBLE_EQ(p.M().bands[0].from, 2 * 0.4);
    EXPECT_DOUBLE_EQ(p.M().bands[0].to, p.M().VerticalLines()[9].position);
}

TEST(ProbeView, StageCheckDistancesQualityAndTexts)
{
    ProbeDoc p;
    p.view->SetMode(CProbeView::kStageCheck);
    p.doc->m_config.RavikValue618 = 0.25;   // distance offset
    p.doc->m_config.RavikWord221 = 60;      // threshold
    const int m = 20;
    StructureBuilder b(0x42, m + 34);
    // Lengths are in mm and angles in tenths of a degree: start 1500 is 1.5 m, pitch 12 is 1.2
    // deg, roll -34 is -3.4 deg, pressure 4200 is 4.2 m, stage 4000 is 4.0 m with quality 77. Byte
    // 16 sets the sample spacing; bytes 18 and 20 hold the second stage, 4.1 m, and its quality
    // 66.
    b.U16(4, 1500).I16(6, 12).I16(8, -34).U16(10, 4200).I16(12, 4000).U16(14, 77).U16(16, 100);
    b.I16(18, 4100).U16(20, 66);
    for (int i = 0; i < m; ++i)
        b.U8(32 + static_cast<std::size_t>(i), static_cast<BYTE>(10 * i));
    ProbeDoc::Hold(p.doc->m_stageRaw, b.Build());
    p.view->AddData(0x42);
    EXPECT_EQ(p.view->PointCount(), m);
    const double s = 0.000159375;
    EXPECT_DOUBLE_EQ(p.view->Ranges()[2], 1.5);
    EXPECT_NEAR(p.view->Ranges()[3], 1.5 + m * s, 1e-12);
    EXPECT_NEAR(p.M().At(0).y[7], 1.5 + 7 * s, 1e-12);
    EXPECT_DOUBLE_EQ(p.M().At(0).x[7], 70.0);
    // Samples without a quality are stored as kNoData, not as the negative number StageQuality()
    // returns.
    for (int i = 0; i < m; ++i)
        EXPECT_EQ(p.M().At(1).x[static_cast<std::size_t>(i)] == chart::kNoData, i < 3 || i >= m - 8) << i;
    const auto& h = p.M().HorizontalLines();
    ASSERT_EQ(h.size(), 5u);
    const double expected[5] = {4.2, 3.8, 4.6, 4.0 - 0.25, 4.1 - 0.25};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(h[static_cast<std::size_t>(i)].position, expected[i], 1e-12) << i;
    EXPECT_DOUBLE_EQ(p.M().VerticalLines()[0].position, 60.0);
    ASSERT_EQ(p.M().textBlocks.size(), 2u);
    // The texts give the stages as recorded: the offset moves the lines only, so 4.000 m here goes
    // with a line at 3.75 m.
    EXPECT_EQ(p.M().textBlocks[0], "Roll: -3.4 deg|Stage: 4.000 m (Q=77)|Stage(P): 4.100 m (Q=66)");
    EXPECT_EQ(p.M().textBlocks[1], "Pitch: 1.2 deg||Pressure: 4.200 m");
}

TEST(ProbeView, ProbeCheckRangeFollowsSamplesAndStart)
{
    ProbeDoc p;
    p.view->SetMode(CProbeView::kProbeCheck);
    // Feeds one record of 3 beams with n samples each, all at the same level.
    auto feed = [&](int n, BYTE level) {
        std::vector<BYTE> samples(static_cast<std::size_t>(3 * n), level);
        ProbeDoc::Hold(p.doc->m_probeRaw, testsupport::BuildProbeCheck(3, n, samples));
        p.view->AddData(0x07);
    };
    feed(10, 50);
    EXPECT_EQ(p.view->PointCount(), 10);
    // The axis reads "Sample" after SetMode() and changes to a range in metres with the first
    // record.
    EXPECT_EQ(p.M().xLabel, "Range (m)");
    EXPECT_DOUBLE_EQ(p.M().At(2).y[9], 50.0);
    EXPECT_DOUBLE_EQ(p.view->Ranges()[0], 0.0);   // start count 0: from the head
    const auto first = p.view->Ranges();
    feed(10, 70);   // same count and start: only the cells change
    EXPECT_EQ(p.view->Ranges(), first);
    EXPECT_DOUBLE_EQ(p.M().At(2).y[9], 70.0);
    // A new sample count sets the axis again. By the formula below, 10 samples cover 47 whole cm,
    // so the axis ended at 0.5 m before.
    feed(40, 70);
    EXPECT_EQ(p.view->PointCount(), 40);
    EXPECT_GT(p.view->Ranges()[1], first[1]);
    // 40 samples at 1 MHz cover 40 x 100 x 750 / (4 x 1000000 / 255) = 191
    // whole cm: the axis ends at 1.91 m rounded up to the next 0.1 m.
    EXPECT_NEAR(p.view->Ranges()[1], 2.0, 1e-9);
}

// A test record of 1024 samples along a row of the grid: sine -32768 + 64 j
// (one grid spot each), cosine fixed.
Bytes TestRow(std::int16_t cosine)
{
    // 4 bytes of head and 1024 samples of 6 bytes make 6148, with sine at byte 2 and cosine at
    // byte 4 of each sample. The last sine is -32768 + 64 x 1023 = 32704, which still fits 16
    // bits.
    StructureBuilder b(0x03, 6148);
    for (int j = 0; j < 1024; ++j)
        b.I16(4 + 6 * static_cast<std::size_t>(j) + 2, static_cast<std::int16_t>(-32768 + 64 * j))
            .I16(4 + 6 * static_cast<std::size_t>(j) + 4, cosine);
    // The test record has no checksum: its last word is the last cosine.
    Bytes record = b.Build();
    // Written after Build(), which would otherwise leave its checksum in this word. Low byte
    // first: 6400 is 0x1900 and gives 00, then 19.
    record[6146] = static_cast<BYTE>(static_cast<std::uint16_t>(cosine) & 0xFF);
    record[6147] = static_cast<BYTE>(static_cast<std::uint16_t>(cosine) >> 8);
    return record;
}

TEST(ProbeView, TestPointsAccumulateUntilClearAndFreezeHoldsThem)
{
    ProbeDoc p;
    p.view->SetMode(CProbeView::kTest);
    ProbeDoc::Hold(p.doc->m_testRaw, TestRow(0));
    p.view->AddData(0x03);
    ProbeDoc::Hold(p.doc->m_testRaw, TestRow(6400));
    p.view->AddData(0x03);
    EXPECT_EQ(p.view->PointCount(), 2048);
    // Point 1025 is the second sample of the second record, as each record adds 1024 points behind
    // those already drawn.
    EXPECT_DOUBLE_EQ(p.M().At(0).x[1025], -32768.0 + 64.0);
    EXPECT_DOUBLE_EQ(p.M().At(0).y[1025], 6400.0);
    // The same spots again draw nothing new; a sample 10 counts off lies on
    // a drawn spot too.
    p.view->AddData(0x03);
    ProbeDoc::Hold(p.doc->m_testRaw, TestRow(6410));
    p.view->AddData(0x03);
    EXPECT_EQ(p.view->PointCount(), 2048);
    p.view->OnFreeze();
    // This row lies on spots not yet drawn, so the unchanged count is due to the freeze and not to
    // repeated spots.
    ProbeDoc::Hold(p.doc->m_testRaw, TestRow(-6400));
    p.view->AddData(0x03);
    EXPECT_EQ(p.view->PointCount(), 2048);
    // The same call releases the freeze, so the records after Clear are drawn again.
    p.view->OnFreeze();
    p.view->OnClear();
    EXPECT_EQ(p.view->PointCount(), 0);
    // After Clear the spots are free again.
    ProbeDoc::Hold(p.doc->m_testRaw, TestRow(0));
    p.view->AddData(0x03);
    EXPECT_EQ(p.view->PointCount(), 1024);
    // Not collecting: nothing is drawn.
    p.doc->m_bCollecting = 0;
    // Again a row of free spots, so only the collecting flag can keep it out.
    ProbeDoc::Hold(p.doc->m_testRaw, TestRow(640));
    p.view->AddData(0x03);
    EXPECT_EQ(p.view->PointCount(), 1024);
}

TEST(ProbeView, TestCloudDropsTheOldestPastItsCap)
{
    ProbeDoc p;
    p.view->SetMode(CProbeView::kTest);
    // One record more than the cap holds. Each gets its own grid row, 64 counts from the last, so
    // no point is lost as a repeat. The cosine stays within 16 bits only up to 1024 records, which
    // bounds the cap this test can take.
    const int records = CProbeView::kMaxTestPoints / 1024 + 1;
    for (int r = 0; r < records; ++r) {
        ProbeDoc::Hold(p.doc->m_testRaw, TestRow(static_cast<std::int16_t>(-32768 + 64 * r)));
        p.view->AddData(0x03);
    }
    EXPECT_EQ(p.view->PointCount(), CProbeView::kMaxTestPoints);
    // The first row went; the second now leads.
    EXPECT_DOUBLE_EQ(p.M().At(0).y[0], -32768.0 + 64.0);
    EXPECT_DOUBLE_EQ(p.M().At(0).y.back(), -32768.0 + 64.0 * (records - 1));
    // Its spots are free again.
    ProbeDoc::Hold(p.doc->m_testRaw, TestRow(-32768));
    // The row dropped first is drawn once more and now comes last, while the count stays at the
    // cap because older points make room.
    p.view->AddData(0x03);
    EXPECT_EQ(p.view->PointCount(), CProbeView::kMaxTestPoints);
    EXPECT_DOUBLE_EQ(p.M().At(0).y.back(), -32768.0);
}

TEST(ProbeView, DamagedCheckRecordsAreNotDrawn)
{
    struct Case {
        const char* name;
        int mode;
        int id;
        std::function<void(CDeployDoc&)> damage;
    } cases[] = {
        {"probe: samples beyond the record", 0, 0x07,
         [](CDeployDoc& d) {
             ProbeDoc::Hold(d.m_probeRaw, testsupport::BuildProbeCheck(3, 10, std::vector<BYTE>(30, 9)));
             d.m_probeRaw[4] = 200;   // 600 samples claimed in 40 bytes
         }},
        {"probe: five beams", 0, 0x07,
         [](CDeployDoc& d) {
             // The configuration and the record agree on five beams, so the beam count itself is
             // what has to be refused.
             d.m_config.NumberOfBeams = 5;
             ProbeDoc::Hold(d.m_probeRaw, testsupport::BuildProbeCheck(5, 4, std::vector<BYTE>(20, 9)));
         }},
        {"probe: no sync byte", 0, 0x07,
         [](CDeployDoc& d) {
             ProbeDoc::Hold(d.m_probeRaw, testsupport::BuildProbeCheck(3, 10, std::vector<BYTE>(30, 9)));
             d.m_probeRaw[0] = 0;
         }},
        {"range: no beams", 1, 0x41,
         [](CDeployDoc& d) {
             ProbeDoc::Hold(d.m_rangeRaw, RangeRecord(2, std::vector<std::vector<BYTE>>(2, std::vector<BYTE>(8, 9)), 3));
             // Byte 10 is the low half of the beam count and the high half is already 0, so the
             // count becomes 0.
             d.m_rangeRaw[10] = 0;
         }},
        {"range: larger than its buffer", 1, 0x41,
         [](CDeployDoc& d) {
             ProbeDoc::Hold(d.m_rangeRaw, RangeRecord(2, std::vector<std::vector<BYTE>>(2, std::vector<BYTE>(8, 9)), 3));
             d.m_rangeRaw[10] = 4;
             // Sizes are in words: 0x03FF is 1023 words, or 2046 bytes.
             d.m_rangeRaw[2] = 0xFF;   // size claims 2 KB; the buffer holds 546 bytes
             d.m_rangeRaw[3] = 0x03;
         }},
        {"stage: shorter than its head", 2, 0x42,
         [](CDeployDoc& d) {
             ProbeDoc::Hold(d.m_stageRaw, testsupport::BuildStage({}));
             // 10 words are 20 bytes, while the samples of a stage record start only at byte 32.
             d.m_stageRaw[2] = 10;   // 20 bytes
         }},
        {"test: size word below its samples", 3, 0x03,
         [](CDeployDoc& d) {
             d.m_testRaw.fill(0);
             d.m_testRaw[0] = 0xA5;
             d.m_testRaw[1] = 0x03;
             // 4 words are 8 bytes: after the 4 bytes of head 4 are left, and a sample takes 6.
             d.m_testRaw[2] = 4;   // 4 words: no whole sample
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case, so that a change such as the five beams does not reach the
        // next one.
        ProbeDoc p;
        p.view->SetMode(c.mode);
        // Taken after SetMode() and before the damage, so a refused record must leave the view
        // just as the mode set it up.
        const int points = p.view->PointCount();
        const auto ranges = p.view->Ranges();
        c.damage(*p.doc);
        p.view->AddData(c.id);
        EXPECT_EQ(p.view->PointCount(), points);
        EXPECT_EQ(p.view->Ranges(), ranges);
    }
}

TEST(ProbeView, ScalingTakesTheYRangeAndTheTestsXRange)
{
    ProbeDoc p;
    for (int mode : {CProbeView::kRangeCheck, CProbeView::kTest}) {
        p.view->SetMode(mode);
        double seenMin = 0, seenMax = 0;
        // Takes the place of the dialog: it receives the current limits, overwrites them and
        // returns true to accept. It is set anew for each mode because it refers to seenMin and
        // seenMax, which end with each pass.
        p.view->SetScalingDialog([&](QWidget*, double& minimum, double& maximum) {
            seenMin = minimum;
            seenMax = maximum;
            minimum = -5.0;
            maximum = 300.0;
            return true;
        });
        const auto before = p.view->Ranges();
        p.view->OnScaling();
        EXPECT_EQ(seenMin, before[2]);
        EXPECT_EQ(seenMax, before[3]);
        const auto after = p.view->Ranges();
        EXPECT_EQ(after[2], -5.0);
        EXPECT_EQ(after[3], 300.0);
        // Sine and cosine share one scale in the test, so the entry also goes to its x axis; the
        // range check keeps its distance axis.
        EXPECT_EQ(after[0], mode == CProbeView::kTest ? -5.0 : before[0]);
        EXPECT_EQ(p.M().yScale.maximum, 300.0);
    }
}

}  // namespace
