// The data tabs on a document: the tabs with and without wave processing,
// the current-profile list's model filled from the document's records, the
// visible tab refreshed, the summary printed, and the main window's left
// pane built from them.
#include <gtest/gtest.h>

#include <QFile>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QStyle>

#include "document/commands.h"
#include "document/deploy_doc.h"
#include "app/main_frame.h"
#include "dialogs/qt_text.h"
#include "platform/format.h"
#include "support/config_builders.h"
#include "support/data_builders.h"
#include "support/gui_app.h"
#include "support/temp_dir.h"
#include "support/time_fixtures.h"
#include "views/data_views.h"

namespace {

using namespace testsupport;

// Exercises the data tabs on a real document: a CDeployDoc on an in-memory settings store is given
// a plan and a decoded record, tabs are built on its pointer, and the results are read back as
// model texts, table rows, pixels or PDF page counts. Views are told of a change through OnUpdate
// with a cell count or through UpdateActiveView, and they take their values from the document when
// asked. Tests therefore change the document first and then update or rebuild. In each test the
// document is declared before the views that point to it, so it outlives them.
struct Doc {
    Doc()
    {
        // Qt needs its application object before a widget or font can be made, so this comes ahead
        // of everything else.
        GuiApp();
        // The document gets the address of the switches, not their values at this moment, so a
        // test can change a switch later and the next table built shows the effect.
        app.cmdInfo = &switches;
        DocSeams seams;
        seams.settings = &store;
        doc = std::make_unique<CDeployDoc>(app, seams);
        doc->OnNewDocument();
    }
    // A 3-beam profile in ENU decoded into the document's current record.
    void FeedProfile(int cells)
    {
        // The plan and the record are given the same beam and cell counts, and the arrays of the
        // frame below are sized to match. Tests that need the two to disagree change the plan
        // after this call.
        doc->m_config.NumberOfBeams = 3;
        doc->m_config.CoordinateSystem = 0;
        doc->m_config.NumberOfCells = static_cast<std::uint16_t>(cells);
        CCurrentData& r = doc->m_current;
        r.m_instrumentType = 3;
        r.m_beams = 3;
        r.m_configuredCells = r.m_cells = cells;
        ProfileFields f;
        f.id = 0x21;
        f.cells = cells;
        f.sensor.clock = MakeSystemTime(2024, 3, 5, 7, 8, 9);
        f.velocity.assign(3, std::vector<std::int16_t>(static_cast<std::size_t>(cells), 0));
        f.amplitude.assign(3, std::vector<BYTE>(static_cast<std::size_t>(cells), 40));
        f.correlation = f.amplitude;
        f.velocity[1][1] = -500;   // cell 2 heads south
        // The same frame goes into both records, because the tables read the sensor record as well
        // as the current one. A failed ASSERT leaves only this helper, not the test that called
        // it.
        ASSERT_TRUE(r.Decode(nullptr, BuildProfile(f)));
        ASSERT_TRUE(doc->m_sensor.Decode(nullptr, BuildProfile(f)));
    }
    // Members are destroyed in reverse order, so the document goes first while the switches, the
    // application info and the settings store it was given still exist. Keep doc last.
    CCmdLineInfo switches;
    DocAppInfo app;
    plat::MemorySettingsStore store;
    std::unique_ptr<CDeployDoc> doc;
};

std::vector<std::string> Labels(const QTabWidget& tabs)
{
    std::vector<std::string> out;
    for (int i = 0; i < tabs.count(); ++i)
        out.push_back(tabs.tabText(i).toStdString());
    return out;
}

std::vector<std::string> Headings(const QAbstractItemModel& m)
{
    std::vector<std::string> out;
    for (int c = 0; c < m.columnCount(); ++c)
        out.push_back(m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    return out;
}

// The wave flag does more than add a tab: the added tab stands in front and is the one chosen at
// the start. Without it the wave view pointer stays null, so code that uses it must check.
TEST(DataTabs, TabsWithAndWithoutWaveProcessing)
{
    Doc d;
    CDataTabbedView plain(d.doc.get(), false);
    EXPECT_EQ(Labels(plain), (std::vector<std::string>{"Current", "Wave Header", "Sensors", "Status", "System"}));
    EXPECT_EQ(plain.m_pWaveView, nullptr);
    EXPECT_EQ(plain.currentWidget(), plain.m_pProfileView);
    CDataTabbedView waves(d.doc.get(), true);
    EXPECT_EQ(Labels(waves),
              (std::vector<std::string>{"Wave", "Current", "Wave Header", "Sensors", "Status", "System"}));
    EXPECT_EQ(waves.currentWidget(), waves.m_pWaveView);
}

TEST(DataTabs, ProfileListModelFollowsThePlanAndTheRecord)
{
    Doc d;
    d.FeedProfile(4);
    CDataTabbedView tabs(d.doc.get(), false);
    tabs.OnUpdate(4);
    ProfileListModel& m = *tabs.m_pProfileView->Model();
    EXPECT_EQ(m.rowCount(), 4);
    EXPECT_EQ(Headings(m), (std::vector<std::string>{"Cell", "Dist", "VelEN", "DirEN", "VelE", "VelN", "VelU", "Amp1",
                                                     "Amp2", "Amp3"}));
    // Texts are padded to a fixed width, hence the leading blanks. Row 1 is cell 2, where east is
    // 0 and north is negative, so its heading is 180.0; the still water of row 0 gives 0.0.
    EXPECT_EQ(m.data(m.index(1, 0), Qt::DisplayRole).toString().toStdString(), " 02");
    EXPECT_EQ(m.data(m.index(1, 3), Qt::DisplayRole).toString().toStdString(), " 180.0");
    EXPECT_EQ(m.data(m.index(0, 3), Qt::DisplayRole).toString().toStdString(), "   0.0");
    EXPECT_EQ(m.data(m.index(3, 9), Qt::DisplayRole).toString().toStdString(), "  40");

    // Only the cells changed: rows rebuilt, columns kept.
    d.doc->m_config.NumberOfCells = 2;
    // Called directly to see its result: false means the headings did not have to change. The row
    // count follows the hint given to OnUpdate on the next line.
    EXPECT_FALSE(m.SetupColumns());
    tabs.OnUpdate(2);
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.columnCount(), 10);
    // Four beams in instrument coordinates: new columns.
    d.doc->m_config.NumberOfBeams = 4;
    d.doc->m_config.CoordinateSystem = 1;
    // The columns are four fixed ones, then one velocity and one amplitude for each beam: 4 + 3 +
    // 3 = 10 before this, 4 + 4 + 4 = 12 now.
    tabs.OnUpdate(2);
    EXPECT_EQ(Headings(m)[2], "VelXY");
    EXPECT_EQ(m.columnCount(), 12);
    // A hint beyond the record's cells is clamped to the cell array.
    tabs.OnUpdate(5000);
    EXPECT_EQ(m.rowCount(), CCurrentData::kMaxCells);
    // A new record only repaints: the texts are read from the document.
    d.doc->m_current.m_cell[0].amplitude[0] = 99;
    tabs.UpdateActiveView();
    // With four beams the first amplitude stands in column 4 + 4 = 8; with three beams it was
    // column 7.
    EXPECT_EQ(m.data(m.index(0, 8), Qt::DisplayRole).toString().toStdString(), "  99");
}

TEST(DataTabs, TableViewsReadTheDocumentsRecords)
{
    Doc d;
    d.FeedProfile(1);
    CDataTabbedView tabs(d.doc.get(), true);
    // The views are handled through their common base, so the loop proves that each one opens its
    // table with the record's clock, whatever rows follow.
    for (CDataScrollView* v : std::initializer_list<CDataScrollView*>{tabs.m_pWaveView, tabs.m_pWaveHeadView,
                                                                      tabs.m_pSensorView, tabs.m_pStatusView,
                                                                      tabs.m_pSystemView}) {
        const dataview::Table t = v->BuildTable();
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.front().label, "Date & Time");
        EXPECT_EQ(t.front().value, "2024/03/05   07:08:09.00");
        EXPECT_GT(v->m_nLineHeight, 0);
    }
    // Switches add the raw rows of the sensor table.
    const std::size_t plain = tabs.m_pSensorView->BuildTable().size();
    EXPECT_FALSE(tabs.m_pSensorView->m_bShowRaw);
    d.switches.m_bProduction = 1;
    // BuildTable looks at the switch on every call, so no update is needed between the two. It
    // also sets m_bShowRaw as a side effect, which the next line reads.
    EXPECT_EQ(tabs.m_pSensorView->BuildTable().size(), plain + 8);
    EXPECT_TRUE(tabs.m_pSensorView->m_bShowRaw);
    d.switches.m_bProduction = 0;
    // Called for its side effect alone; the table is thrown away. The flag is set when the switch
    // is on but is not cleared when the switch goes off.
    tabs.m_pSensorView->BuildTable();
    EXPECT_TRUE(tabs.m_pSensorView->m_bShowRaw) << "once shown, the raw rows stay";
}

std::string BoxValue(const dataview::Table& t, const std::string& label, int xChars)
{
    for (const dataview::TableItem& i : t)
        if (i.kind == dataview::TableItem::Box && i.label == label && i.xChars == xChars)
            return i.value;
    return "<none>";
}

// Looks only at plain text items and compares their value, so a box that carries the same words as
// its label does not count as a heading.
bool HasHeading(const dataview::Table& t, const std::string& text)
{
    for (const dataview::TableItem& i : t)
        if (i.kind == dataview::TableItem::Text && i.value == text)
            return true;
    return false;
}

TEST(DataTabs, RecorderModuleAndFileColumnsFollowTheLinkAndThePlan)
{
    Doc d;
    d.FeedProfile(1);
    CDataTabbedView tabs(d.doc.get(), false);
    CDeployDoc& doc = *d.doc;
    struct Case {
        const char* name;
        int oviPresent, oviSwitch, planned;
        bool column;
    };
    // Either the detected module or the plan is enough to show the column; the switch alone is
    // not. The order matters: the last case leaves AppOption40 at 1, and that keeps the column in
    // place for the value checks further down.
    for (const Case c : {Case{"none", 0, 0, 0, false}, Case{"switch only", 0, 1, 0, false},
                         Case{"detected", 1, 0, 0, true}, Case{"planned", 0, 0, 1, true}}) {
        SCOPED_TRACE(c.name);
        doc.m_comm.m_oviPresent = c.oviPresent;
        doc.m_comm.m_oviFitted = c.oviSwitch;
        doc.m_config.AppOption40 = c.planned;
        EXPECT_EQ(HasHeading(tabs.m_pStatusView->BuildTable(), "SD Memory Card"), c.column);
        EXPECT_EQ(HasHeading(tabs.m_pSystemView->BuildTable(), "SD Memory Card"), c.column);
    }
    // The module's file information: free space, then capacity (64-bit LE).
    const std::uint64_t free = 2500000000ull, capacity = 31914983424ull;
    for (int k = 0; k < 8; ++k) {
        // The cast keeps the lowest byte of the shifted number, so the least significant byte
        // comes first. 2500000000 is 0x9502F900 and is stored as 00 F9 02 95 followed by four zero
        // bytes; the capacity fills bytes 8 to 15.
        doc.m_comm.m_oviFileInfo[static_cast<std::size_t>(k)] = static_cast<BYTE>(free >> (8 * k));
        doc.m_comm.m_oviFileInfo[static_cast<std::size_t>(8 + k)] = static_cast<BYTE>(capacity >> (8 * k));
    }
    doc.m_comm.m_oviStatus = 1;
    // Sizes are shown in millions of bytes with the rest cut off, not rounded: 2500000000 gives
    // 2500, and 31914983424 gives 31914 although 31914.98 is nearer to 31915.
    EXPECT_EQ(BoxValue(tabs.m_pStatusView->BuildTable(), "Free space", 50), "2500");
    EXPECT_EQ(BoxValue(tabs.m_pStatusView->BuildTable(), "Status", 50), "ON");
    EXPECT_EQ(BoxValue(tabs.m_pSystemView->BuildTable(), "Capacity", 50), "31914");

    // The file: the recording's while it runs, else the data file shown.
    doc.m_strDownloadFolder = "/data/latest.qmr";
    doc.m_comm.m_dataFilePath = "/data/rec.qmr";
    // Despite its name, m_strDownloadFolder holds the path of a file here. Both paths are set, so
    // the recording flag alone decides which one is shown.
    EXPECT_EQ(BoxValue(tabs.m_pStatusView->BuildTable(), "Disk file", 0), "/data/latest.qmr");
    doc.m_bDiskRecording = 1;
    EXPECT_EQ(BoxValue(tabs.m_pStatusView->BuildTable(), "Disk file", 0), "/data/rec.qmr");
    // Cleared so that the document is not destroyed while it still counts as recording.
    doc.m_bDiskRecording = 0;
}

// Columns of an image that hold a colour, within rows [top, bottom).
std::vector<int> ColumnsWith(const QImage& img, QRgb colour, int top, int bottom)
{
    std::vector<int> cols;
    for (int x = 0; x < img.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (img.pixel(x, y) == colour) {
                cols.push_back(x);
                // One hit is enough for a column, so each appears once and in rising order.
                // Callers rely on this to take front() as the leftmost and back() as the rightmost
                // column. Only exact colour matches count, so blended edge pixels are ignored.
                break;
            }
    return cols;
}

TEST(DataTabs, DrawingHelpersKeepTextInsideItsBox)
{
    GuiApp();
    QImage img(300, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The fill, frame and text colours differ from one another and from the white ground, so the
    // column search can tell the parts of the box apart.
    const QColor cell(200, 200, 200), frame(10, 200, 10), text(0, 0, 0);
    {
        // The inner block ends the painter before the image is read.
        QPainter p(&img);
        CExtDC dc(p);
        dc.m_clrLabelText = dc.m_clrValueText = text;
        dc.m_clrLabelBack = Qt::white;
        dc.m_clrCell = cell;
        dc.m_clrFrameTopLeft = dc.m_clrFrameBottomRight = frame;
        dc.m_nCellHeight = 16;
        dc.m_nCellWidth = 40;
        // An empty label: the box starts at x itself, its frame 2 pixels out.
        dc.m_nLabelWidth = 0;
        dc.DrawCell(100, 20, "");
        dc.m_nValueAlign = 0;   // left-aligned, so a long text runs past the right edge
        dc.DrawCellText(100, 20, "88888888888888888888");
    }
    const std::vector<int> frameCols = ColumnsWith(img, frame.rgb(), 0, 60);
    ASSERT_FALSE(frameCols.empty());
    // The box spans x from 100 to 140. Two pixels more on each side give 98 to 142 with the end
    // excluded, so the last frame column is 141.
    EXPECT_EQ(frameCols.front(), 98);
    EXPECT_EQ(frameCols.back(), 141);   // the right side is the last pixel inside the inflated box
    // Rows 20 to 35 are the box's own height, y 20 plus 16. Within them text may start at 100 + 2
    // = 102 and must stop before 100 + 40 = 140.
    const std::vector<int> textCols = ColumnsWith(img, text.rgb(), 20, 36);
    ASSERT_FALSE(textCols.empty());
    EXPECT_GE(textCols.front(), 102) << "the left 2 pixels of the box stay clear of text";
    EXPECT_LT(textCols.back(), 140) << "the text is cut at the box's right edge";
}

TEST(DataTabs, ScrolledTablesPaintTheirBoxesShifted)
{
    Doc d;
    d.FeedProfile(2);
    CDataTabbedView tabs(d.doc.get(), false);
    const CSensorView& v = *tabs.m_pSensorView;
    auto paint = [&v](QPoint scroll) {
        QImage img(500, 300, QImage::Format_RGB32);
        QPainter p(&img);
        v.PaintTable(p, img.rect(), scroll);
        return img;
    };
    const QImage still = paint({0, 0});
    // The two offsets differ from each other, so a mix-up of the horizontal and vertical scroll
    // would show as differing pixels.
    const QImage scrolled = paint({13, 21});
    int differing = 0;
    // The compared area is smaller than the image because the unscrolled picture is read further
    // right and down: 449 + 13 = 462 stays below 500, and 249 + 21 = 270 below 300.
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 450; ++x)
            differing += scrolled.pixel(x, y) != still.pixel(x + 13, y + 21);
    EXPECT_EQ(differing, 0);
}

TEST(DataTabs, NumbersFitTheBoxesSizedForThem)
{
    Doc d;
    CDataTabbedView tabs(d.doc.get(), false);
    for (int pixels : {11, 13, 16, 20}) {
        LogFont font = d.doc->m_settings.tabFont;
        // A negative height asks for the size of the characters in pixels, as in the Windows font
        // structure; a positive one would mean the whole line cell.
        font.height = -pixels;
        CWaveHeadView& v = *tabs.m_pWaveHeadView;
        // Setting the font also renews m_nCharWidth, the unit in which boxes are sized. The widths
        // below are measured with a font made from the same description, so both sides of each
        // comparison belong to one size.
        ASSERT_TRUE(v.SetViewFont(font));
        const QFontMetrics fm(FontFromLogFont(font, v.font()));
        // The widest value of the tables: four noise counts in a 20-character box,
        // and a label that fills its 16-character area.
        EXPECT_LE(fm.horizontalAdvance(QStringLiteral("  888  888  888  888")), 20 * v.m_nCharWidth - 5) << pixels;
        EXPECT_LE(fm.horizontalAdvance(QStringLiteral("Mean 0x period")), 16 * v.m_nCharWidth - 3) << pixels;
    }
}

TEST(DataTabs, PlanValuesOutsideTheirRangesAreClampedAndDrawingChangesNothing)
{
    Doc d;
    d.FeedProfile(3);
    CDataTabbedView tabs(d.doc.get(), false);
    ProfileListModel& m = *tabs.m_pProfileView->Model();
    struct Case {
        int beams, columns;
    };
    // ENU: Cell, Dist, speed, direction, then velocity and amplitude per beam.
    for (const Case c : {Case{-3, 6}, Case{0, 6}, Case{2, 8}, Case{9, 12}}) {
        d.doc->m_config.NumberOfBeams = static_cast<std::uint16_t>(c.beams);   // a signed field
        tabs.OnUpdate(3);
        EXPECT_EQ(m.columnCount(), c.columns) << c.beams << " beams";
        // The last cell must have a text in every column, even where the plan asks for four beams
        // and the record was decoded with three.
        for (int col = 0; col < m.columnCount(); ++col)
            EXPECT_FALSE(m.data(m.index(2, col), Qt::DisplayRole).toString().isEmpty()) << col;
    }

    // The head frequency shows as 190 kHz; painting leaves the stored 200.
    HeadFields head;
    head.frequencyKHz = 200;
    ASSERT_TRUE(d.doc->m_lastConf.SetAllConfig(BuildHardwareConfig(), BuildHeadConfig(head), BuildUserConfig()));
    ASSERT_EQ(d.doc->m_lastConf.GetHeadWord(3), 200u);
    QImage img(600, 300, QImage::Format_RGB32);
    {
        QPainter p(&img);
        tabs.m_pSystemView->PaintTable(p, img.rect(), {});
    }
    EXPECT_EQ(BoxValue(tabs.m_pSystemView->BuildTable(), "Frequency", 0), "190");
    EXPECT_EQ(d.doc->m_lastConf.GetHeadWord(3), 200u);
}

TEST(DataTabs, AnalogModesFollowTheLinkWhileDataStreamIn)
{
    Doc d;
    d.FeedProfile(1);
    CDataTabbedView tabs(d.doc.get(), false);
    CDeployDoc& doc = *d.doc;
    // The two configurations differ in this word only to reveal which one the sensor table reads:
    // "N/A" means the file's, anything else the link's.
    doc.m_lastConf.SetUserWord(35, 0x0000);   // the file's configuration: no inputs
    doc.m_comm.m_conf.SetUserWord(35, 0x0001); // the link's: input 1 with the profiles
    struct Case {
        const char* name;
        int collecting, check, playback;
        bool linkModes;
    };
    // Each flag is tried alone, since any one of the three is enough to switch to the link's
    // configuration.
    for (const Case c : {Case{"idle", 0, 0, 0, false}, Case{"collecting", 1, 0, 0, true},
                         Case{"check", 0, 1, 0, true}, Case{"playback", 0, 0, 1, true}}) {
        doc.m_bCollecting = c.collecting;
        doc.m_bCheckRunning = c.check;
        doc.m_bPlayback = c.playback;
        const std::string value = BoxValue(tabs.m_pSensorView->BuildTable(), "Analog In1", 50);
        EXPECT_EQ(value != "N/A", c.linkModes) << c.name << ": " << value;
    }
    doc.m_bCollecting = doc.m_bCheckRunning = doc.m_bPlayback = 0;
}

TEST(DataTabs, ListTimerRefreshesOnlyWhileOnline)
{
    Doc d;
    d.FeedProfile(2);
    CDataTabbedView tabs(d.doc.get(), false);
    // The list is filled before the signal is connected, so this update is not counted among the
    // refreshes.
    tabs.OnUpdate(2);
    ProfileListModel& m = *tabs.m_pProfileView->Model();
    int refreshes = 0;
    QObject::connect(&m, &QAbstractItemModel::dataChanged, [&refreshes] { ++refreshes; });
    // Timers fire only while an event loop runs, so a local loop is run for the given time. 1150
    // ms is longer than the one-second period, so at least one tick falls inside each run.
    auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(1150);
    EXPECT_EQ(refreshes, 0) << "idle: the once-a-second timer leaves the list alone";
    EXPECT_EQ(m.rowCount(), 2) << "the rows of the last record stay";
    d.doc->m_bCollecting = 1;
    runFor(1150);
    // At least one rather than exactly one: depending on where the timer stands when the run
    // begins, two ticks can fall into 1150 ms.
    EXPECT_GE(refreshes, 1);
    d.doc->m_bCollecting = 0;
}

TEST(DataTabs, OnlyTheVisibleTabIsRefreshed)
{
    Doc d;
    d.FeedProfile(2);
    CDataTabbedView tabs(d.doc.get(), false);
    tabs.OnUpdate(2);
    int listRefreshes = 0;
    QObject::connect(tabs.m_pProfileView->Model(), &QAbstractItemModel::dataChanged,
                     [&listRefreshes] { ++listRefreshes; });
    tabs.setCurrentWidget(tabs.m_pStatusView);
    tabs.UpdateActiveView();
    EXPECT_EQ(listRefreshes, 0) << "the hidden list is not touched";
    // A new record while "Status" shows; "Current" shows it once it is chosen.
    d.doc->m_current.m_cell[0].amplitude[0] = 77;
    tabs.setCurrentWidget(tabs.m_pProfileView);
    const ProfileListModel& m = *tabs.m_pProfileView->Model();
    // The new amplitude is there without any refresh, because the model reads the document when it
    // is asked for a text. Column 7 is the first amplitude with three beams: 4 + 3.
    EXPECT_EQ(m.data(m.index(0, 7), Qt::DisplayRole).toString().toStdString(), "  77");
    tabs.UpdateActiveView();
    // The count covers the whole test, so exactly one also shows that choosing the tab did not
    // itself send a dataChanged signal.
    EXPECT_EQ(listRefreshes, 1);
}

TEST(DataTabs, FontReachesEveryTableAndTheListsColumnsFollow)
{
    Doc d;
    d.FeedProfile(12);
    CDataTabbedView tabs(d.doc.get(), false);
    tabs.m_pProfileView->OnUpdate(12);
    // Another tab is brought to the front first, so that the font has to reach the list and the
    // other tables while they are hidden.
    tabs.setCurrentWidget(tabs.m_pStatusView);
    const int before = tabs.m_pSensorView->m_nLineHeight;
    const int distBefore = tabs.m_pProfileView->columnWidth(1);
    const int widthBefore = tabs.ContentWidth();
    LogFont big = d.doc->m_settings.tabFont;
    big.height = -40;
    EXPECT_TRUE(tabs.SetViewFont(big));
    // The hidden tables as well as the visible one.
    for (CDataScrollView* v : std::initializer_list<CDataScrollView*>{tabs.m_pWaveHeadView, tabs.m_pSensorView,
                                                                    tabs.m_pStatusView, tabs.m_pSystemView})
        EXPECT_GT(v->m_nLineHeight, before) << v->metaObject()->className();
    // The list takes it too, and its columns widen so no text is cut: every
    // heading and every value fits its column.
    CProfileListView& list = *tabs.m_pProfileView;
    const QFontMetrics fm(list.font());
    EXPECT_GT(fm.height(), before);
    EXPECT_GT(list.columnWidth(1), distBefore);
    const ProfileListModel& m = *list.Model();
    for (int c = 0; c < m.columnCount(); ++c) {
        EXPECT_GE(list.columnWidth(c), fm.horizontalAdvance(m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
        for (int r = 0; r < m.rowCount(); ++r)
            EXPECT_GE(list.columnWidth(c), fm.horizontalAdvance(m.index(r, c).data().toString())) << r << "," << c;
    }
    // The pane that shows the widest table whole grows with the font.
    EXPECT_GT(tabs.ContentWidth(), widthBefore);
}

TEST(DataTabs, ListColumnsFitTheValuesOfALongerProfile)
{
    // Columns sized on a short profile keep fitting when the plan grows to
    // 128 cells (three-digit cells and distances, a southward velocity).
    Doc d;
    d.FeedProfile(4);
    CDataTabbedView tabs(d.doc.get(), false);
    CProfileListView& list = *tabs.m_pProfileView;
    list.OnUpdate(4);
    // Feeding again replaces both the plan's cell count and the record, but not the cell size,
    // which is set separately. The update that follows must then widen columns first sized for
    // four cells.
    d.FeedProfile(128);
    d.doc->m_config.CellSize = 5.0;
    list.OnUpdate(128);
    const ProfileListModel& m = *list.Model();
    ASSERT_EQ(m.rowCount(), 128);
    const QFontMetrics fm(list.font());
    // A cell draws its text inside the style's margin on either side.
    const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    for (int c = 0; c < m.columnCount(); ++c)
        for (int r = 0; r < m.rowCount(); ++r)
            EXPECT_GE(list.columnWidth(c), fm.horizontalAdvance(m.index(r, c).data().toString()) + margins)
                << r << "," << c;
}

TEST(DataTabs, SummaryPrintsWholeLinesOnEveryPage)
{
    using V = std::vector<std::string>;
    // Only lines closed by a CR LF pair are returned, so "last" is dropped. Empty lines are kept
    // as long as they are closed: two bare line ends give two empty strings.
    EXPECT_EQ(SummaryPrintLines("Name: a\r\nCells: 4\r\nlast"), (V{"Name: a", "Cells: 4"}));
    EXPECT_EQ(SummaryPrintLines(""), V{});
    EXPECT_EQ(SummaryPrintLines("\r\n\r\n"), (V{"", ""}));

    Doc d;
    CDataTabbedView tabs(d.doc.get(), false);
    tabs.summaryText = [] { return std::string("Deployment summary\r\nCells: 4\r\n"); };
    TempDir dir;
    const QString path = QString::fromStdString(dir.File("summary.pdf"));
    {
        QPdfWriter pdf(path);
        ASSERT_TRUE(tabs.PrintSummary(pdf, 2));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("/Count 2"));
}

// Returns -1 if the file cannot be opened and 0 if it holds no page count. Otherwise it takes the
// three bytes after the first "/Count " and cuts them at a slash or line end, so "2", a line end
// and "/" give 2. Counts above 999 would be cut short.
int PdfPages(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = f.readAll();
    const int at = pdf.indexOf("/Count ");
    return at < 0 ? 0 : pdf.mid(at + 7, 3).trimmed().split('/').front().split('\n').front().toInt();
}

TEST(DataTabs, PrintingFollowsTheFocusAndThePageRange)
{
    Doc d;
    CDataTabbedView tabs(d.doc.get(), false);
    tabs.summaryText = [] { return std::string("Deployment : HARB01\r\n"); };
    tabs.show();
    tabs.activateWindow();
    tabs.m_pProfileView->setFocus();
    // Focus changes arrive through the event loop, and the window must be shown and active to
    // receive them. Without this step MaxPrintPage could still see the earlier focus.
    QApplication::processEvents();
    EXPECT_EQ(tabs.MaxPrintPage(), 2) << "the list prints as the data tabs";
    tabs.setCurrentWidget(tabs.m_pStatusView);
    tabs.m_pStatusView->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), tabs.m_pStatusView);
    EXPECT_EQ(tabs.MaxPrintPage(), 1) << "a table view prints one page";

    TempDir dir;
    struct Case {
        int from, to, last, pages;
    };
    // A range of 0 to 0 is Qt's way of saying all pages, so it prints as many as the last page
    // allows. A range that runs past the end is cut: 1 to 5 of 2 gives 2 pages.
    for (const Case c : {Case{0, 0, 2, 2}, Case{2, 2, 2, 1}, Case{1, 5, 2, 2}, Case{0, 0, 1, 1}}) {
        const std::string path = dir.File(plat::Format("p%d%d%d.pdf", c.from, c.to, c.last));
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(path));
            printer.setFromTo(c.from, c.to);
            ASSERT_TRUE(tabs.Print(printer, c.last));
        }
        EXPECT_EQ(PdfPages(path), c.pages) << c.from << "-" << c.to << " of " << c.last;
    }
}

TEST(DataTabs, MainWindowLeftPaneIsTheDataTabs)
{
    Doc d;
    CCmdLineInfo waves;
    waves.m_bZezoZurcessing = 1;
    FrameInfo info;
    // The frame gets its own switches while the document keeps its defaults, so the wave tab found
    // below comes from the frame's switch. The frame is declared after the document and is
    // therefore destroyed before it.
    info.switches = &waves;
    CMainFrame frame(info);
    frame.AttachDocument(d.doc.get());
    d.FeedProfile(3);
    frame.UpdateAllViews(3);
    CDataTabbedView* tabs = frame.DataTabView();
    ASSERT_NE(tabs, nullptr);
    EXPECT_NE(tabs->m_pWaveView, nullptr);
    EXPECT_EQ(tabs->m_pProfileView->Model()->rowCount(), 3);
    EXPECT_EQ(tabs->m_pSensorView->Document(), d.doc.get());
    frame.UpdateActiveDataView();
    // File > Print goes to a PDF printer.
    frame.UpdateCommandUi();
    for (UINT id : {cmd::kFilePrint, cmd::kFilePrintPreview, cmd::kFilePrintSetup})
        EXPECT_TRUE(frame.Action(id)->isEnabled()) << id;
    EXPECT_EQ(frame.Printer().outputFormat(), QPrinter::PdfFormat);
    EXPECT_TRUE(frame.Printer().outputFileName().endsWith(QStringLiteral(".pdf")));
}

}  // namespace
