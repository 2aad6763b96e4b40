/*
 * Turns the sensor, current, wave and configuration records into positioned text items for the
 * data tabs, and into columns and cell texts for the profile list. Each table function fills a
 * local Builder, sets its flag from the records it needs, appends rows in drawing order and
 * returns the items by value, so no state is kept between calls. Missing records are replaced by
 * default ones or by empty text, so labels and units are still emitted while the boxes are marked
 * empty. In the profile list, ProfileColumns and ProfileCellText depend on the same column order
 * and must change together.
 */
#include "views/data_view_text.h"

#include <algorithm>
#include <cmath>

#include "config/record_helpers.h"
#include "platform/format.h"

namespace dataview {

namespace {

// The value text is stored even when hasValue is false, so whoever lays out the item must test the
// flag and not just the string.
TableItem Box(int x, int pitches, int halfLines, std::string label, int labelChars, int boxChars, std::string value,
              bool hasValue)
{
    TableItem t;
    t.kind = TableItem::Box;
    t.xChars = x;
    t.pitches = pitches;
    t.halfLines = halfLines;
    t.label = std::move(label);
    t.labelChars = labelChars;
    t.boxChars = boxChars;
    t.value = std::move(value);
    t.hasValue = hasValue;
    return t;
}

TableItem Text(int x, int pitches, int halfLines, std::string text, int xPixels = 0)
{
    TableItem t;
    t.kind = TableItem::Text;
    t.xChars = x;
    t.pitches = pitches;
    t.halfLines = halfLines;
    t.xPixels = xPixels;
    t.value = std::move(text);
    return t;
}

// A table under construction: rows of a column at x with their unit column.
struct Builder {
    Table items;
    // Read by Row at the moment of each call, so changing it partway through a table affects only
    // the rows added afterwards. SystemTable uses this for one block.
    bool values = true;   // false: a view without a document, empty boxes

    // Adds a box and, when unitX is not negative, a separate text item on the same grid line for
    // the unit. The unit does not depend on the values flag, so it remains beside an empty box.
    void Row(int x, int pitches, int halfLines, const std::string& label, int labelChars, int boxChars,
             const std::string& value, int unitX = -1, const std::string& unit = {})
    {
        items.push_back(Box(x, pitches, halfLines, label, labelChars, boxChars, value, values));
        if (unitX >= 0)
            items.push_back(Text(unitX, pitches, halfLines, unit));
    }
    // A column's heading, 3 pixels inside the column like its labels.
    void Heading(int x, int pitches, int halfLines, const std::string& text, int xPixels = 3)
    {
        items.push_back(Text(x, pitches, halfLines, text, xPixels));
    }
};

std::string YesNo(bool set)
{
    return set ? "YES" : "NO";
}

// Received samples of the burst, clamped to the sample array.
int ReceivedSamples(const CWaveData& w)
{
    // The result is a count, not an index: it can equal kMaxSamples, so the last received sample
    // is at count - 1.
    return std::clamp(w.m_sampleIndex, 0, CWaveData::kMaxSamples);
}

}  // namespace

std::string TimeStampText(const SYSTEMTIME& t)
{
    // Milliseconds are cut to hundredths by integer division, not rounded: 987 ms gives "98".
    return plat::Format("%4.4d/%2.2d/%2.2d   %2.2d:%2.2d:%2.2d.%2.2d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                        t.wSecond, t.wMilliseconds / 10);
}

void FrequencyText(unsigned storedKHz, std::string& value, std::string& unit)
{
    // The 190 substitution comes before the unit is chosen. Megahertz are cut to whole numbers, so
    // 600 gives "600" with (kHz), and both 1000 and 1500 give "1" with (MHz).
    const unsigned f = storedKHz == 200 ? 190 : storedKHz;
    if (f < 1000) {
        value = plat::Format("%d", static_cast<int>(f));
        unit = "(kHz)";
    } else {
        value = plat::Format("%d", static_cast<int>(f / 1000));
        unit = "(MHz)";
    }
}

std::string AnalogInputText(const Sources& s, int n)
{
    // The range test must come before n indexes the two-element mode and scaling arrays. The
    // sensor record is needed in every mode, because its temperature goes into the scaling below.
    if (s.sensor == nullptr || n < 0 || n > 1)
        return "N/A";
    const int mode = s.analogMode[n];
    double raw = 0.0;
    // Modes 1 and 3 take the raw value from the sensor record, mode 2 from the wave burst; any
    // other mode has no value to show.
    if (mode == 1 || mode == 3) {
        raw = n == 0 ? s.sensor->m_analogInput1 : s.sensor->m_analogInput2;
    } else if (mode == 2) {
        if (s.wave == nullptr)
            return "N/A";
        const int count = ReceivedSamples(*s.wave);
        // The newest received sample is used. With a count of 0 the index stays at 0 instead of
        // becoming -1, which would wrap to a huge unsigned value.
        raw = s.wave->m_samples[static_cast<std::size_t>(count > 0 ? count - 1 : 0)].analogInput;
    } else {
        return "N/A";
    }
    // Without a plan the scaling runs with a salinity of 0 instead of giving up on the value.
    const double salinity = s.plan != nullptr ? s.plan->SalinitySetting : 0.0;
    return plat::Format("%5.1lf", ScaleAnalogInput(s.analog[static_cast<std::size_t>(n)], raw,
                                                   s.sensor->m_temperature, salinity));
}

Table SensorTable(const Sources& s)
{
    Builder b;
    b.values = s.sensor != nullptr;
    const CSensorData empty;
    // The default record lets every row below be formatted without its own null test; the Builder
    // flag already marks those boxes as empty.
    const CSensorData& r = s.sensor != nullptr ? *s.sensor : empty;
    const bool raw = s.production || s.expert;
    // Pressure comes from the current-profile record, unlike the other readings in this table,
    // which come from the sensor record or the analog inputs.
    const double pressure = s.current != nullptr ? s.current->m_pressure : 0.0;
    b.Row(0, 0, 0, "Date & Time", 16, 28, TimeStampText(r.m_time));
    b.Row(0, 1, 1, "Temperature", 16, 10, plat::Format("%8.2lf", r.m_temperature), 28, "(deg C)");
    b.Row(0, 2, 1, "Sound speed", 16, 10, plat::Format("%8.1lf", r.m_soundSpeed), 28, "(m/s)");
    b.Row(0, 3, 1, "Pressure", 16, 10, plat::Format("%8.3lf", pressure), 28, "(dBar)");
    b.Row(0, 5, 2, "Battery", 16, 10, plat::Format("%8.1lf", r.m_battery), 28, "(V)");
    if (raw) {
        b.Row(0, 6, 3, "Press raw", 16, 10, plat::Format("%d", static_cast<int>(r.m_pressureRaw)), 28, "(counts)");
        b.Row(0, 7, 3, "Press temp", 16, 10, plat::Format("%8.2lf", r.m_pressureTemperature), 28, "(deg C)");
    }
    const int x2 = 50;
    b.Row(x2, 1, 1, "Pitch", 16, 10, plat::Format("%5.1lf", r.m_pitch), x2 + 28, "(deg)");
    b.Row(x2, 2, 1, "Roll", 16, 10, plat::Format("%5.1lf", r.m_roll), x2 + 28, "(deg)");
    b.Row(x2, 3, 1, "Heading", 16, 10, plat::Format("%5.1lf", r.m_heading), x2 + 28, "(deg)");
    // The two inputs take grid rows 4 and 5 of the right column. The raw bridge rows start at 6,
    // so a third input would collide with them.
    for (int n = 0; n < 2; ++n)
        b.Row(x2, 4 + n, 2, s.analogLabel[static_cast<std::size_t>(n)], 16, 10, AnalogInputText(s, n), x2 + 28,
              "(" + s.analogUnit[static_cast<std::size_t>(n)] + ")");
    if (raw) {
        b.Row(x2, 6, 3, "Bridge out", 16, 10, plat::Format("%d", static_cast<int>(r.m_bridgeOut)), x2 + 28, "(counts)");
        b.Row(x2, 7, 3, "Bridge ref", 16, 10, plat::Format("%d", static_cast<int>(r.m_bridgeReference)), x2 + 28,
              "(counts)");
    }
    return b.items;
}

Table StatusTable(const Sources& s)
{
    Builder b;
    b.values = s.sensor != nullptr;
    const CSensorData empty;
    const CSensorData& r = s.sensor != nullptr ? *s.sensor : empty;
    b.Row(0, 0, 0, "Date & Time", 16, 28, TimeStampText(r.m_time));
    b.Row(0, 1, 1, "Disk file", 16, 28, s.diskRecording ? s.recordingFile : s.dataFile);
    // Whole units of 1024 bytes, rounded down: 2047 bytes reads 1. The card sizes below are
    // divided by decimal millions instead.
    b.Row(0, 2, 1, "File size", 16, 12, plat::Format("%ld", static_cast<long>(s.bytesWritten / 1024)), 30, "(kB)");
    // Only the low eight bits are passed on, as the text shows a single byte.
    b.Row(0, 3, 2, "Error code", 16, 12, ByteToBinaryText(r.m_error & 0xFFu));
    b.Row(0, 4, 2, "Status code", 16, 12, ByteToBinaryText(r.m_status & 0xFFu));
    if (s.sdModule) {
        const int x2 = 50;
        b.Heading(x2, 1, 1, "SD Memory Card");
        // The two bits are tested independently: a status of 3 reads ON and Continuous, 1 reads ON
        // and Periodic, 0 reads OFF and Periodic.
        b.Row(x2, 2, 1, "Status", 16, 12, (s.sdStatus & 1u) ? "ON" : "OFF");
        b.Row(x2, 3, 1, "Mode", 16, 12, (s.sdStatus & 2u) ? "Continuous" : "Periodic");
        b.Row(x2, 4, 1, "Free space", 16, 12, plat::Format("%d", static_cast<int>(s.sdFree / 1000000u)), x2 + 30,
              "(MB)");
    }
    return b.items;
}

Table SystemTable(const Sources& s)
{
    Builder b;
    // The rows mix sensor time with configuration data, so both records must be present before any
    // box is filled.
    b.values = s.sensor != nullptr && s.conf != nullptr;
    const CSensorData emptySensor;
    const CXqConf emptyConf;
    const CSensorData& r = s.sensor != nullptr ? *s.sensor : emptySensor;
    const CXqConf& conf = s.conf != nullptr ? *s.conf : emptyConf;
    std::string freq, freqUnit;
    FrequencyText(conf.GetHeadWord(3), freq, freqUnit);
    b.Row(0, 0, 0, "Date & Time", 16, 28, TimeStampText(r.m_time));
    b.Row(0, 1, 1, "Serial number", 16, 12, conf.GetSerialNumber());
    b.Row(0, 2, 1, "Head number", 16, 12, conf.GetHeadSerialNumber());
    b.Row(0, 3, 1, "Frequency", 16, 12, freq, 30, freqUnit);
    b.Row(0, 4, 2, "Firmware ver.", 16, 12, conf.GetFirmwareVersionWithOptions());
    // Recorder size is in binary megabytes (1048576 bytes), while the card capacity below uses
    // 1000000.
    b.Row(0, 5, 2, "Recorder size", 16, 12,
          plat::Format("%d", static_cast<int>(conf.GetRecorderSize() / 1048576u)), 30, "(MB)");
    const WORD hw9 = conf.GetHardwareWord(9);
    const int type = conf.GetInstrumentType();
    // The recorder module takes precedence: when it is present, the logger block in the other
    // branch is not shown, even if its hardware bit is set.
    if (s.sdModule) {
        const int x2 = 50;
        b.Heading(x2, 1, 1, "SD Memory Card");
        b.Row(x2, 2, 1, "Version", 16, 12, s.sdVersion);
        b.Row(x2, 3, 1, "Capacity", 16, 12, plat::Format("%lld", static_cast<long long>(s.sdCapacity / 1000000u)),
              x2 + 30, "(MB)");
    } else if (type >= 0 && type <= 3 && (hw9 & 0x10u) != 0) {
        // The labels follow the fitted flag; the values need firmware that
        // reports the logger.
        const bool values = b.values;
        b.values = values && conf.HasTallor();
        const int xl = 46;
        const int xs = 90;
        b.Heading(xl, 1, 1, "Tallor");
        b.Row(xl, 2, 1, "Serial number", 16, 12, conf.GetTallorId());
        b.Row(xl, 3, 1, "Firmware ver.", 16, 12, conf.GetTallorFirmwareVersion());
        // Bits 5 to 8 of the hardware word select a letter from A to P. For example, 0x30 shifted
        // right by 5 leaves 1, which gives "B".
        if (s.expert)
            b.Row(xl, 4, 1, "Hardware ver.", 16, 12, plat::Format("%c", 'A' + ((hw9 >> 5) & 0xF)));
        b.Heading(xs, 1, 1, "SD Card");
        // The masked word converts to bool, so any non-zero result, such as 1024 for bit 10,
        // becomes YES.
        b.Row(xs, 2, 1, "Inserted", 16, 12, YesNo(hw9 & (1u << 10)));
        b.Row(xs, 3, 1, "Ready", 16, 12, YesNo(hw9 & (1u << 11)));
        b.Row(xs, 4, 1, "Write prot.", 16, 12, YesNo(hw9 & (1u << 9)));
        b.Row(xs, 5, 1, "Type", 16, 12, (hw9 & (1u << 12)) ? "SDHC" : "SD");
        b.Row(xs, 6, 1, "Supported", 16, 12, YesNo(hw9 & (1u << 13)));
        // Puts the flag back so that rows added after this block would again follow the sensor and
        // configuration records alone.
        b.values = values;
    }
    return b.items;
}

namespace {

// The time of both wave tables: the burst header's, or before the first
// header the latest current record's.
std::string WaveTimeText(const Sources& s)
{
    // A year of 0 marks a burst whose header has not arrived, so a wave record can exist and still
    // not supply the time.
    if (s.wave != nullptr && s.wave->m_instrumentTime.wYear != 0)
        return TimeStampText(s.wave->m_instrumentTime);
    if (s.current != nullptr)
        return TimeStampText(s.current->m_measurementTime);
    return {};
}

}  // namespace

Table WaveHeaderTable(const Sources& s)
{
    Builder b;
    b.values = s.wave != nullptr;
    const CWaveDataEx* w = s.wave;
    // Formats one double field, chosen by member pointer, and returns empty text without a wave
    // record, so the rows below never dereference a null pointer.
    auto v = [w](double CWaveData::*field, const char* format) {
        return w != nullptr ? plat::Format(format, (*w).*field) : std::string();
    };
    b.Row(0, 0, 0, "Date & Time", 16, 28, WaveTimeText(s));
    b.Row(0, 1, 1, "Cell position", 16, 8, v(&CWaveData::m_cellPosition, "%.2lf"), 26, "(m)");
    b.Row(0, 2, 1, "Cell size", 16, 8, v(&CWaveData::m_cellSize, "%.2lf"), 26, "(m)");
    b.Row(0, 3, 1, "Min pressure", 16, 8, v(&CWaveData::m_minPressure, "%.2lf"), 26, "(m)");
    b.Row(0, 4, 1, "Max pressure", 16, 8, v(&CWaveData::m_maxPressure, "%.2lf"), 26, "(m)");
    // Written at the column's own edge; the text brings its own space.
    b.Heading(0, 5, 1, " ZLR window", 0);
    b.Row(0, 6, 1, "  Start", 16, 8, v(&CWaveData::m_cellPosition, "%.2lf"), 26, "(m)");
    b.Row(0, 7, 1, "  Size", 16, 8, v(&CWaveData::m_zlrWindowSize, "%.2lf"), 26, "(m)");
    b.Row(0, 8, 1, "  Offset", 16, 8, v(&CWaveData::m_zlrOffset, "%.2lf"), 26, "(m)");
    if (s.expert)
        b.Row(0, 9, 1, "  Clipped", 16, 8, v(&CWaveData::m_zlrWindowClipped, "%.2lf"), 26, "(m)");
    const int x2 = 40;
    b.Row(x2, 1, 1, "#Samples", 16, 8, w != nullptr ? plat::Format("%d", ReceivedSamples(*w)) : std::string(), x2 + 26,
          "");
    b.Row(x2, 2, 1, "Battery", 16, 8, v(&CWaveData::m_battery, "%.1lf"), x2 + 26, "(V)");
    b.Row(x2, 3, 1, "Soundspeed", 16, 8, v(&CWaveData::m_soundSpeed, "%.1lf"), x2 + 26, "(m/s)");
    b.Row(x2, 4, 1, "Heading", 16, 8, v(&CWaveData::m_heading, "%.1lf"), x2 + 26, "(deg)");
    b.Row(x2, 5, 1, "Pitch", 16, 8, v(&CWaveData::m_pitch, "%.1lf"), x2 + 26, "(deg)");
    b.Row(x2, 6, 1, "Roll", 16, 8, v(&CWaveData::m_roll, "%.1lf"), x2 + 26, "(deg)");
    b.Row(x2, 7, 1, "Temperature", 16, 8, v(&CWaveData::m_temperature, "%.2lf"), x2 + 26, "(deg C)");
    // Each noise count has at least three digits in a five-character field, so 42 becomes "  042"
    // and four values fill the 20-character box. The box is 12 characters wider than its
    // neighbours, hence the unit at 38 instead of 26.
    b.Row(x2, 8, 1, "Noise B1-4", 16, 20,
          w != nullptr ? plat::Format("%5.3d%5.3d%5.3d%5.3d", w->m_noise[0], w->m_noise[1], w->m_noise[2], w->m_noise[3])
                       : std::string(),
          x2 + 38, "(counts)");
    return b.items;
}

Table WaveTable(const Sources& s)
{
    Builder b;
    b.values = s.wave != nullptr;
    // A copy is taken so that a missing wave record can be replaced by a default parameter set.
    const XqWavePar par = s.wave != nullptr ? s.wave->m_wavePar : XqWavePar{};
    // Values below -90000 stand for "no result" and are shown as dashes: -99999 gives "---", while
    // 2.5 with "%8.2f" gives "    2.50".
    auto big = [](double value, const char* format) {
        return value < -90000.0 ? std::string("---") : plat::Format(format, value);
    };
    b.Row(0, 0, 0, "Date & Time", 16, 28, WaveTimeText(s));
    b.Row(0, 1, 1, "Sign. height", 16, 8, big(par.hm0, "%8.2f"), 26, "(Hs,m)");
    b.Row(0, 2, 1, "Mean 0x period", 16, 8, big(par.tz, "%8.1f"), 26, "(Tz,s)");
    b.Row(0, 3, 1, "Peak period", 16, 8, big(par.tp, "%8.1f"), 26, "(Tp,s)");
    b.Row(0, 4, 1, "Mean direction", 16, 8, plat::Format("%6.1f", static_cast<double>(par.dirTp)), 26, "(deg)");
    // The second value on a line has an empty label of width 0, so its box starts directly at
    // column 33 and its unit follows at 43.
    b.Row(33, 4, 1, "", 0, 8, plat::Format("%6.1f", static_cast<double>(par.sprTp)), 43, "(Spread deg)");
    b.Row(0, 5, 1, "Main direction", 16, 8, plat::Format("%6.1f", static_cast<double>(par.meanDir)), 26, "(deg)");
    b.Row(33, 5, 1, "", 0, 8, plat::Format("%6.1f", static_cast<double>(par.unidirectivity)), 43, "(UI)");
    // The three current entries occupy rows 6 to 8, and each label carries its own depth: a depth
    // of 5 gives "Current (5.0m)".
    for (int k = 0; k < 3; ++k) {
        const CellSummary& c = s.cellSummary[static_cast<std::size_t>(k)];
        b.Row(0, 6 + k, 1, plat::Format("Current (%.1fm)", c.depth), 16, 8, plat::Format("%8.2lf", c.speed), 26,
              "(m/s)");
        b.Row(33, 6 + k, 1, "", 0, 8, plat::Format("%6.1lf", c.direction), 43, "(deg)");
    }
    return b.items;
}

ScrollChars SensorScroll() { return {46, 16}; }
ScrollChars StatusScroll() { return {46, 9}; }
ScrollChars WaveScroll() { return {47, 15}; }

// ---- Current-profile list ----------------------------------------------

std::vector<ProfileColumn> ProfileColumns(int beams, int coordSystem)
{
    const int nb = std::clamp(beams, 1, 4);
    std::vector<ProfileColumn> cols{{"Cell", false, 40}, {"Dist", false, 50}};
    static const char* const kEnu[] = {"VelE", "VelN", "VelU", "VelU2"};
    static const char* const kXyz[] = {"VelX", "VelY", "VelZ", "VelZ2"};
    static const char* const kBeam[] = {"Vel1", "Vel2", "Vel3", "Vel4"};
    static const char* const kAmp[] = {"Amp1", "Amp2", "Amp3", "Amp4"};
    const char* const* vel = kBeam;
    // Systems 0 and 1 get two extra columns for horizontal speed and direction; beam coordinates
    // have no horizontal pair, so they get none. With three beams that makes 10 columns for ENU or
    // XYZ and 8 for beam.
    if (coordSystem == 0) {
        cols.push_back({"VelEN", true, 90});
        cols.push_back({"DirEN", true, 90});
        vel = kEnu;
    } else if (coordSystem == 1) {
        cols.push_back({"VelXY", true, 90});
        cols.push_back({"DirXY", true, 90});
        vel = kXyz;
    }
    // All velocities come before all amplitudes; ProfileCellText finds an amplitude by subtracting
    // the beam count, so this order must be kept.
    for (int k = 0; k < nb; ++k)
        cols.push_back({vel[k], true, 90});
    for (int k = 0; k < nb; ++k)
        cols.push_back({kAmp[k], true, 90});
    return cols;
}

ProfileLayout LayoutFromPlan(const CConfig& plan)
{
    ProfileLayout l;
    // Both fields are signed 16-bit values in the plan's block.
    l.beams = std::clamp(static_cast<int>(static_cast<std::int16_t>(plan.NumberOfBeams)), 1, 4);
    l.coordSystem = plan.CoordinateSystem;
    // Because of the signed cast, a stored 0xFFFF becomes -1 and clamps to 0 cells rather than to
    // the maximum.
    l.cells = std::clamp(static_cast<int>(static_cast<std::int16_t>(plan.NumberOfCells)), 0, CCurrentData::kMaxCells);
    l.subType = plan.ProfilerSubType != 0;
    l.cellSize = plan.CellSize;
    l.blankingCm = plan.BlankingDistance;
    return l;
}

double HorizontalDirection(double v0, double v1)
{
    // Handled first because atan2 can return 180 degrees for a zero vector whose second component
    // is negative zero.
    if (v0 == 0.0 && v1 == 0.0)
        return 0.0;
    // The first component is passed as the sine side, so the angle runs from the v1 axis towards
    // v0: (1, 0) gives 90 and (0, -1) gives 180. Negative angles are then wrapped, so (-1, 0) goes
    // from -90 to 270.
    double d = std::atan2(v0, v1) * 57.29577951308232;
    if (d < 0.0)
        d += 360.0;
    return d;
}

std::string ProfileCellText(const ProfileLayout& l, int row, int column, const CCurrentData::Cell& c)
{
    if (row < 0 || column < 0)
        return {};
    const int nb = std::clamp(l.beams, 1, 4);
    // With subType set, numbering starts at 0 instead of 1; the format pads to two digits, so the
    // first row reads " 00" or " 01".
    if (column == 0)
        return plat::Format("%3.2d", l.subType ? row : row + 1);
    if (column == 1) {
        // The distance is n cell sizes plus the blanking, both converted by BeamToVertical, with
        // the blanking first turned from cm into m. Row 2 lies three cells beyond the blanking
        // normally, but two with subType, whose row 0 is at distance 0 and gets no blanking.
        const int n = l.subType ? row : row + 1;
        double dist = n * BeamToVertical(l.cellSize);
        if (!(l.subType && row == 0))
            dist += BeamToVertical(l.blankingCm / 100.0);
        if (l.subType && row == 0)
            dist = 0.0;
        return plat::Format("%5.1f", dist);
    }
    const bool horizontal = l.coordSystem == 0 || l.coordSystem == 1;
    // k becomes an index into the velocity columns, then into the amplitudes. With three beams in
    // ENU, column 4 gives k = 0, the first velocity; column 7 gives 3, which becomes 0 after the
    // subtraction, the first amplitude; column 10 leaves 3 and returns empty text.
    int k = column - 2;
    if (horizontal) {
        if (column == 2)
            return plat::Format("%7.3f", std::sqrt(c.velocity[0] * c.velocity[0] + c.velocity[1] * c.velocity[1]));
        if (column == 3)
            return plat::Format("%6.1f", HorizontalDirection(c.velocity[0], c.velocity[1]));
        k = column - 4;
    }
    // k cannot be negative here: columns 0 and 1 have returned, and so have 2 and 3 when the
    // horizontal pair is present. The cast to an unsigned index relies on that.
    if (k < nb)
        return plat::Format("%7.3f", c.velocity[static_cast<std::size_t>(k)]);
    k -= nb;
    if (k < nb)
        return plat::Format("%4d", static_cast<int>(c.amplitude[static_cast<std::size_t>(k)]));
    return {};
}

}  // namespace dataview
