// The texts of the data tabs, built from records that were decoded from
// builder-made instrument structures: rows by beams and coordinates, value
// formats, "N/A", units, the optional columns and rows.
#include <gtest/gtest.h>

#include <memory>

#include "config/record_helpers.h"
#include "platform/format.h"
#include "support/config_builders.h"
#include "support/data_builders.h"
#include "support/time_fixtures.h"
#include "views/data_view_text.h"

namespace {

using namespace testsupport;
using dataview::Table;
using dataview::TableItem;

// The single-digit month, day and time fields show whether the texts pad with zeros: "2024/03/05
// 07:08:09.00".
const SYSTEMTIME kClock = MakeSystemTime(2024, 3, 5, 7, 8, 9);

// Takes a masked status word directly, since any non-zero value converts to true.
std::string YesNo(bool set)
{
    return set ? "YES" : "NO";
}

// Gives the first match in table order, or nullptr. "Serial number" stands in both columns of the
// system table, so the logger's needs xChars 46. The pointer is valid only while the table exists
// and is not assigned anew.
const TableItem* FindBox(const Table& t, const std::string& label, int xChars = -1)
{
    for (const TableItem& i : t)
        if (i.kind == TableItem::Box && i.label == label && (xChars < 0 || i.xChars == xChars))
            return &i;
    return nullptr;
}

// The unit written on the row of a box, right of it.
std::string UnitOf(const Table& t, const TableItem& box)
{
    // Same pitches and half lines mean the same row. The first text listed further right is taken,
    // which need not be the nearest one.
    for (const TableItem& i : t)
        if (i.kind == TableItem::Text && i.pitches == box.pitches && i.halfLines == box.halfLines &&
            i.xChars > box.xChars)
            return i.value;
    return "<none>";
}

// Counts the boxes that start in one column, which gives the number of rows in that column. The
// condition adds 1 or 0.
int Boxes(const Table& t, int xChars)
{
    int n = 0;
    for (const TableItem& i : t)
        n += i.kind == TableItem::Box && i.xChars == xChars;
    return n;
}

// Compares the whole text of text items only; the label of a box does not count, so this finds
// headings and units.
bool HasText(const Table& t, const std::string& text)
{
    for (const TableItem& i : t)
        if (i.kind == TableItem::Text && i.value == text)
            return true;
    return false;
}

// Keeps only the headings, in display order, so a case can be compared as one list.
std::vector<std::string> Headings(int beams, int coord)
{
    std::vector<std::string> out;
    for (const auto& c : dataview::ProfileColumns(beams, coord))
        out.push_back(c.heading);
    return out;
}

// A 3-beam profile of `cells` cells decoded from a built structure.
CCurrentData DecodedProfile(const std::vector<std::vector<std::int16_t>>& velocity,
                            const std::vector<std::vector<BYTE>>& amplitude)
{
    // The record is told its type, beams and cells before Decode, and the built structure gets the
    // same cell count. The outer index of the input is the beam and the inner one the cell, so
    // velocity needs at least one beam, and its first beam sets the count.
    CCurrentData r;
    r.m_instrumentType = 3;
    r.m_beams = 3;
    r.m_configuredCells = r.m_cells = static_cast<int>(velocity[0].size());
    ProfileFields f;
    f.id = 0x21;
    f.cells = r.m_cells;
    f.sensor.clock = kClock;
    f.sensor.pressure = 12345;
    f.velocity = velocity;
    f.amplitude = amplitude;
    // The correlation only has to have the right shape, as no check here reads it, so the
    // amplitudes serve twice.
    f.correlation = amplitude;
    EXPECT_TRUE(r.Decode(nullptr, BuildProfile(f)));
    return r;
}

CSensorData DecodedSensor()
{
    CSensorData s;
    ProfileFields f;
    f.id = 0x20;
    f.sensor.clock = kClock;
    f.sensor.temperature = 1234;
    f.sensor.battery = 125;
    f.sensor.heading = 1800;
    f.sensor.pitch = -25;
    f.sensor.roll = 31;
    f.sensor.error = 0x81;
    f.sensor.analog1 = 40000;
    f.bridgeOut = 11;
    f.bridgeReference = 22;
    f.pressureRaw = 33;
    f.pressureTemperature = 1500;
    // One cell for each of three beams is enough, since only the sensor part is used.
    f.velocity = {{0}, {0}, {0}};
    f.amplitude = {{0}, {0}, {0}};
    f.correlation = {{0}, {0}, {0}};
    EXPECT_TRUE(s.Decode(nullptr, BuildProfile(f)));
    return s;
}

// Systems 0 and 1 put speed and direction before the velocities; system 2, the beam velocities,
// has neither. Four beams in system 1 give 2 + 2 + 4 + 4 = 12 columns, two beams in system 2 give
// 2 + 2 + 2 = 6. A count of 0 is treated as 1, and 9 as 4.
TEST(ProfileListText, ColumnsByBeamsAndCoordinates)
{
    using V = std::vector<std::string>;
    struct Case {
        int beams, coord;
        V headings;
    };
    const Case cases[] = {
        {3, 0, V{"Cell", "Dist", "VelEN", "DirEN", "VelE", "VelN", "VelU", "Amp1", "Amp2", "Amp3"}},
        {4, 1, V{"Cell", "Dist", "VelXY", "DirXY", "VelX", "VelY", "VelZ", "VelZ2", "Amp1", "Amp2", "Amp3", "Amp4"}},
        {2, 2, V{"Cell", "Dist", "Vel1", "Vel2", "Amp1", "Amp2"}},
        // Beam counts outside 1..4 are clamped, not indexed past the arrays.
        {0, 0, V{"Cell", "Dist", "VelEN", "DirEN", "VelE", "Amp1"}},
        {9, 2, V{"Cell", "Dist", "Vel1", "Vel2", "Vel3", "Vel4", "Amp1", "Amp2", "Amp3", "Amp4"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Headings(c.beams, c.coord), c.headings) << c.beams << " beams, system " << c.coord;
}

// The input is listed by beam, so cell 1 reads down the lists: east 0, north -500, up 8,
// amplitudes 51, 61 and 71.
TEST(ProfileListText, CellTextsOfADecodedProfile)
{
    // Cells: (0, 0), (0, -v), (-v, 0), (v, 0).
    const CCurrentData r = DecodedProfile({{0, 0, -500, 500}, {0, -500, 0, 0}, {7, 8, 9, 10}},
                                          {{50, 51, 52, 53}, {60, 61, 62, 63}, {70, 71, 72, 73}});
    dataview::ProfileLayout enu;
    enu.beams = 3;
    enu.coordSystem = 0;
    struct Case {
        int row;
        const char* direction;
    };
    // Directions run clockwise from north: (0, -v) points south, 180, and (-v, 0) points west,
    // 270. A cell without motion must still give a plain 0.0.
    for (const Case c : {Case{0, "   0.0"}, Case{1, " 180.0"}, Case{2, " 270.0"}, Case{3, "  90.0"}})
        EXPECT_EQ(dataview::ProfileCellText(enu, c.row, 3, r.m_cell[c.row]), c.direction) << c.row;
    const CCurrentData::Cell& cell = r.m_cell[1];
    EXPECT_EQ(dataview::ProfileCellText(enu, 1, 0, cell), " 02");
    // Speed is never negative. With no east part it is the size of the north part, hence the minus
    // sign.
    EXPECT_EQ(dataview::ProfileCellText(enu, 1, 2, cell), plat::Format("%7.3f", -cell.velocity[1]));
    EXPECT_EQ(dataview::ProfileCellText(enu, 1, 6, cell), plat::Format("%7.3f", cell.velocity[2]));
    EXPECT_EQ(dataview::ProfileCellText(enu, 1, 7, cell), "  51");
    EXPECT_EQ(dataview::ProfileCellText(enu, 1, 9, cell), "  71");
    // Three beams end at column 9, so column 10 gives an empty text rather than a read past the
    // arrays.
    EXPECT_EQ(dataview::ProfileCellText(enu, 1, 10, cell), "");
    // In beam coordinates the velocities start at column 2.
    dataview::ProfileLayout beam = enu;
    // Without speed and direction everything moves two columns left: velocities in 2 to 4,
    // amplitudes in 5 to 7, and column 8 is already past the end.
    beam.coordSystem = 2;
    EXPECT_EQ(dataview::ProfileCellText(beam, 1, 2, cell), plat::Format("%7.3f", cell.velocity[0]));
    EXPECT_EQ(dataview::ProfileCellText(beam, 1, 5, cell), "  51");
    EXPECT_EQ(dataview::ProfileCellText(beam, 1, 8, cell), "");
}

// Row n normally lies at (n + 1) cell sizes plus the blanking. With subType a row 0 at distance
// 0.0 is put in front, so row 1 takes the number and distance that row 0 had.
TEST(ProfileListText, CellNumberAndDistanceWithAndWithoutSubType)
{
    const CCurrentData::Cell cell{};
    dataview::ProfileLayout l;
    l.cellSize = 2.0;
    l.blankingCm = 50.0;
    // Cell size and blanking are both measured along the beam and converted to vertical. The
    // layout holds the blanking in centimetres, so 50 becomes 0.5 here.
    const double cs = BeamToVertical(2.0);
    const double bl = BeamToVertical(0.5);
    struct Case {
        bool subType;
        int row;
        const char* number;
        double distance;
    };
    for (const Case c : {Case{false, 0, " 01", cs + bl}, Case{false, 1, " 02", 2 * cs + bl},
                         Case{true, 0, " 00", 0.0}, Case{true, 1, " 01", cs + bl}}) {
        l.subType = c.subType;
        EXPECT_EQ(dataview::ProfileCellText(l, c.row, 0, cell), c.number);
        EXPECT_EQ(dataview::ProfileCellText(l, c.row, 1, cell), plat::Format("%5.1f", c.distance));
    }
}

// From 1000 on the value is divided by 1000 and shown in MHz, while 999 stays in kHz. A stored 200
// is shown as 190.
TEST(SystemTableText, FrequencyShownWithoutChangingTheConfiguration)
{
    struct Case {
        unsigned stored;
        const char* value;
        const char* unit;
    };
    for (const Case c : {Case{200, "190", "(kHz)"}, Case{1000, "1", "(MHz)"}, Case{999, "999", "(kHz)"},
                         Case{2000, "2", "(MHz)"}}) {
        CXqConf conf;
        HeadFields head;
        head.frequencyKHz = static_cast<WORD>(c.stored);
        ASSERT_TRUE(conf.SetAllConfig(BuildHardwareConfig(), BuildHeadConfig(head), BuildUserConfig()));
        CSensorData sensor;
        // The sources hold only pointers, so the configuration and the sensor record must live
        // until the table is built.
        dataview::Sources s;
        s.conf = &conf;
        s.sensor = &sensor;
        const Table t = dataview::SystemTable(s);
        const TableItem* f = FindBox(t, "Frequency");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->value, c.value);
        EXPECT_EQ(UnitOf(t, *f), c.unit);
        // Guards against the 190 or the MHz value being written back: word 3 of the head
        // configuration must still hold the stored number.
        EXPECT_EQ(conf.GetHeadWord(3), c.stored) << "drawing left the configuration alone";
    }
}

// The second column is empty, describes the logger, or describes the recorder module. The last
// case has the logger bit and the module together, and the module wins.
TEST(SystemTableText, SecondColumnByRecorderModuleAndLogger)
{
    struct Case {
        bool sdModule;
        WORD status;
        const char* firmware;
        bool sdColumn, loggerColumn, loggerValues;
    };
    const Case cases[] = {
        {false, 0x0000, "3.41", false, false, false},
        {false, 0x0010 | (1u << 10) | (1u << 12), "3.41", false, true, true},
        {false, 0x0010, "3.05", false, true, false},   // older firmware: labels, empty boxes
        {true, 0x0010, "3.41", true, false, false},
    };
    for (const Case& c : cases) {
        CXqConf conf;
        conf.SetInstrumentType(3);
        HardwareFields hw;
        hw.status = c.status;
        hw.tallorId = 77;
        hw.firmwareVersion = c.firmware;
        ASSERT_TRUE(conf.SetHardwareConfig(BuildHardwareConfig(hw)));
        CSensorData sensor;
        dataview::Sources s;
        s.conf = &conf;
        s.sensor = &sensor;
        s.sdModule = c.sdModule;
        const Table t = dataview::SystemTable(s);
        EXPECT_EQ(HasText(t, "SD Memory Card"), c.sdColumn);
        EXPECT_EQ(HasText(t, "Tallor"), c.loggerColumn);
        // The first column keeps its six rows whatever the second one shows.
        EXPECT_EQ(Boxes(t, 0), 6);
        if (c.loggerColumn) {
            const TableItem* id = FindBox(t, "Serial number", 46);
            ASSERT_NE(id, nullptr);
            // The text is filled in even for the older firmware; hasValue alone says whether the
            // box counts as filled. That is why "77" is expected in both logger cases.
            EXPECT_EQ(id->hasValue, c.loggerValues);
            EXPECT_EQ(id->value, "77");
            EXPECT_EQ(FindBox(t, "Inserted")->value, YesNo(c.status & (1u << 10)));
            EXPECT_EQ(FindBox(t, "Ready")->value, "NO");
            EXPECT_EQ(FindBox(t, "Type")->value, (c.status & (1u << 12)) ? "SDHC" : "SD");
            EXPECT_EQ(FindBox(t, "Hardware ver."), nullptr);
        }
    }
}

// Checks the normal table with five rows in each column, then the production table, which adds two
// rows to each.
TEST(SensorTableText, RowsValuesAndAnalogInputs)
{
    const CSensorData sensor = DecodedSensor();
    const CCurrentData current = DecodedProfile({{1}, {2}, {3}}, {{1}, {2}, {3}});
    dataview::Sources s;
    s.sensor = &sensor;
    s.current = &current;
    s.analogMode[0] = 1;   // assigned: scaled raw count
    s.analogMode[1] = 0;   // none
    // An input without a unit still gets its brackets, so "()" is expected for it. The first input
    // keeps the default, "(counts)".
    s.analogUnit[1] = "";
    Table t = dataview::SensorTable(s);
    EXPECT_EQ(Boxes(t, 0), 5);
    EXPECT_EQ(Boxes(t, 50), 5);
    EXPECT_EQ(FindBox(t, "Date & Time")->value, "2024/03/05   07:08:09.00");
    EXPECT_EQ(FindBox(t, "Temperature")->value, "   12.34");
    EXPECT_EQ(FindBox(t, "Battery")->value, "    12.5");
    EXPECT_EQ(FindBox(t, "Heading")->value, "180.0");
    EXPECT_EQ(FindBox(t, "Pitch")->value, " -2.5");
    // The pressure is the current record's.
    EXPECT_EQ(FindBox(t, "Pressure")->value, plat::Format("%8.3lf", current.m_pressure));
    const TableItem* a1 = FindBox(t, "Analog In1");
    // The expected text goes through the same scaling function with a default calibration, so this
    // checks the choice of input and the format, not the scaling itself.
    EXPECT_EQ(a1->value, plat::Format("%5.1lf", ScaleAnalogInput({}, sensor.m_analogInput1, sensor.m_temperature, 0.0)));
    EXPECT_EQ(UnitOf(t, *a1), "(counts)");
    const TableItem* a2 = FindBox(t, "Analog In2");
    EXPECT_EQ(a2->value, "N/A");
    EXPECT_EQ(UnitOf(t, *a2), "()");

    // A table is a snapshot, so it has to be built again after the sources change.
    s.production = true;
    t = dataview::SensorTable(s);
    EXPECT_EQ(Boxes(t, 0), 7);
    EXPECT_EQ(Boxes(t, 50), 7);
    EXPECT_EQ(FindBox(t, "Press raw")->value, "33");
    EXPECT_EQ(FindBox(t, "Bridge ref")->value, "22");
}

// In mode 2 the text comes from the burst, not from the sensor record: 0.0 after the header alone,
// then the newest sample. After counts of 100 and 300 it reads 300.0, although the header
// announced 512 samples.
TEST(SensorTableText, AnalogInputFromTheBurstUsesReceivedSamplesOnly)
{
    auto wave = std::make_unique<CWaveDataEx>();
    wave->m_instrumentType = 3;
    wave->m_acousticFrequency = 1.0e6;
    wave->m_beamAngle = 25.0;
    // The mode is set twice: here for decoding the samples, and in the sources for choosing where
    // the text is read from.
    wave->m_analogInput1Mode = 2;   // the input is sampled with the burst
    WaveHeaderFields h;
    h.clock = kClock;
    h.samples = 512;
    ASSERT_TRUE(wave->Decode(nullptr, BuildWaveHeader(h), true));
    CSensorData sensor;
    dataview::Sources s;
    s.sensor = &sensor;
    s.wave = wave.get();
    s.analogMode[0] = 2;
    s.analog[0].highValue = 65535.0;   // counts shown as counts
    EXPECT_EQ(dataview::AnalogInputText(s, 0), "  0.0");
    for (WORD analog : {100, 300}) {
        WaveSampleFields f;
        f.analog = analog;
        ASSERT_TRUE(wave->Decode(nullptr, BuildWaveSample(f), true));
    }
    EXPECT_EQ(dataview::AnalogInputText(s, 0), "300.0");
    // A count past the sample array is clamped, not indexed.
    wave->m_sampleIndex = 100000;
    // The text itself is not compared; the call only has to return with an index far beyond the
    // samples.
    EXPECT_NO_FATAL_FAILURE(dataview::AnalogInputText(s, 0));
}

TEST(StatusTableText, CodesFileAndRecorderModule)
{
    const CSensorData sensor = DecodedSensor();
    dataview::Sources s;
    s.sensor = &sensor;
    // This makes 11240 bytes, or 10.98 units of 1024. The expected "10" shows that the size is cut
    // off, not rounded.
    s.bytesWritten = 10 * 1024 + 1000;
    s.dataFile = "/data/a.qmr";
    s.recordingFile = "/data/rec.qmr";
    Table t = dataview::StatusTable(s);
    EXPECT_EQ(FindBox(t, "Error code")->value, "10000001");
    EXPECT_EQ(FindBox(t, "File size")->value, "10");
    EXPECT_EQ(FindBox(t, "Disk file")->value, "/data/a.qmr");
    EXPECT_FALSE(HasText(t, "SD Memory Card"));
    // Recording switches the disk file row from dataFile to recordingFile; both are set from the
    // start to tell them apart.
    s.diskRecording = true;
    s.sdModule = true;
    // One status value feeds two rows: 3 reads as ON and as Continuous.
    s.sdStatus = 3;
    // Free space is counted in millions of bytes, giving 2500. Division by 1024 twice would give
    // 2384.
    s.sdFree = 2500000000ull;
    t = dataview::StatusTable(s);
    EXPECT_EQ(FindBox(t, "Disk file")->value, "/data/rec.qmr");
    EXPECT_TRUE(HasText(t, "SD Memory Card"));
    EXPECT_EQ(FindBox(t, "Status", 50)->value, "ON");
    EXPECT_EQ(FindBox(t, "Mode")->value, "Continuous");
    EXPECT_EQ(FindBox(t, "Free space")->value, "2500");
    // Headings sit 3 pixels inside their column, units at their column.
    for (const TableItem& i : t) {
        if (i.kind == TableItem::Text) {
            EXPECT_EQ(i.xPixels, i.value == "SD Memory Card" ? 3 : 0) << i.value;
        }
    }
}

TEST(WaveTablesText, HeaderValuesTimeAndOptionalRow)
{
    auto wave = std::make_unique<CWaveDataEx>();
    wave->m_instrumentType = 3;
    wave->m_acousticFrequency = 1.0e6;
    wave->m_beamAngle = 25.0;
    CCurrentData current = DecodedProfile({{1}, {2}, {3}}, {{1}, {2}, {3}});
    dataview::Sources s;
    s.wave = wave.get();
    s.current = &current;
    // Before the first header: the current record's time.
    Table t = dataview::WaveHeaderTable(s);
    EXPECT_EQ(FindBox(t, "Date & Time")->value, dataview::TimeStampText(current.m_measurementTime));
    EXPECT_EQ(FindBox(t, "  Clipped"), nullptr);

    WaveHeaderFields h;
    // Differs from the current record's time, so the text reveals which of the two records it was
    // taken from.
    h.clock = MakeSystemTime(2025, 1, 2, 3, 4, 5);
    // The header announces 1024 samples but only three follow, so the sample row must read 3.
    h.samples = 1024;
    h.cellSize = 50;
    h.noise = {1, 22, 3, 44};
    ASSERT_TRUE(wave->Decode(nullptr, BuildWaveHeader(h), true));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(wave->Decode(nullptr, BuildWaveSample({}), true));
    // Turns on the additional row for clipped samples, which was absent from the first table.
    s.expert = true;
    t = dataview::WaveHeaderTable(s);
    EXPECT_EQ(FindBox(t, "Date & Time")->value, "2025/01/02   03:04:05.00");
    EXPECT_EQ(FindBox(t, "  Start")->value, FindBox(t, "Cell position")->value);
    EXPECT_NE(FindBox(t, "  Clipped"), nullptr);
    EXPECT_EQ(FindBox(t, "#Samples")->value, "3") << "the received samples, not the announced";
    EXPECT_EQ(FindBox(t, "Noise B1-4")->value, "  001  022  003  044");
    EXPECT_EQ(UnitOf(t, *FindBox(t, "Noise B1-4")), "(counts)");
}

// Only the large negative marker turns into "---"; a height of -9 is still printed as a number.
// The tie at 8.25 is exact in binary and goes to the even digit, hence 8.2.
TEST(WaveTablesText, WaveParametersAndCurrentRows)
{
    auto wave = std::make_unique<CWaveDataEx>();
    wave->m_wavePar.hm0 = -9.0f;
    wave->m_wavePar.tz = -99999.0f;
    wave->m_wavePar.tp = 8.25f;
    wave->m_wavePar.dirTp = 123.4f;
    wave->m_wavePar.sprTp = 20.0f;
    dataview::Sources s;
    s.wave = wave.get();
    Table t = dataview::WaveTable(s);
    EXPECT_EQ(FindBox(t, "Sign. height")->value, "   -9.00");
    EXPECT_EQ(FindBox(t, "Mean 0x period")->value, "---");
    EXPECT_EQ(FindBox(t, "Peak period")->value, "     8.2");
    EXPECT_EQ(FindBox(t, "Mean direction")->value, " 123.4");
    // The spread shares the row of the mean direction and has no label of its own, so its column
    // identifies it.
    const TableItem* spread = FindBox(t, "", 33);
    ASSERT_NE(spread, nullptr);
    EXPECT_EQ(spread->value, "  20.0");
    EXPECT_EQ(UnitOf(t, *spread), "(Spread deg)");
    EXPECT_NE(FindBox(t, "Current (0.0m)"), nullptr);
    // The order is speed, direction, depth. The depth becomes part of the label, so the box has to
    // be looked up as "Current (12.0m)".
    s.cellSummary[1] = {0.5, 90.0, 12.0};
    t = dataview::WaveTable(s);
    EXPECT_EQ(FindBox(t, "Current (12.0m)")->value, "    0.50");
}

// Default sources must still produce the full layout, so the tables are not empty, yet no box may
// claim a value.
TEST(TablesText, WithoutRecordsTheBoxesStayEmpty)
{
    const dataview::Sources none;
    // The braced list lives until the loop ends, which keeps the references to its tables valid.
    for (const Table& t : {dataview::SensorTable(none), dataview::StatusTable(none), dataview::SystemTable(none),
                           dataview::WaveHeaderTable(none), dataview::WaveTable(none)}) {
        ASSERT_FALSE(t.empty());
        for (const TableItem& i : t)
            EXPECT_FALSE(i.kind == TableItem::Box && i.hasValue) << i.label;
    }
}

}  // namespace
