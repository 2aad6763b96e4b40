// The ".hdr" file of a conversion: first line, summary, user set-up,
// hardware and head sections, then (unless header-only) the velocity header,
// processing configuration, cell distances and the data file format.
#include <cmath>
#include <cstring>

#include "config/instrument_clock.h"
#include "config/record_helpers.h"
#include "data/files/xq_file.h"
#include "data/writers/header_text.h"
#include "platform/format.h"

namespace hdr {

// Built once, on the first call, as 69 dashes; later calls return a reference to the same string.
// WriteHeaderFile puts it under the file path and Section puts it under each title.
const std::string& Rule()
{
    static const std::string rule(69, '-');
    return rule;
}

// Appends one row to out, ending in a newline. The other writers here rely on that newline, since
// none of them starts a row with one.
void Line(std::string& out, std::string_view label, std::string_view value)
{
    std::string l(label);
    // Only a label shorter than kLabelWidth is resized, so a long label is not cut. A label that
    // fills or exceeds the width is followed directly by its value, with no blank between.
    if (l.size() < static_cast<std::size_t>(kLabelWidth))
        l.resize(kLabelWidth, ' ');
    out += l;
    out += value;
    out += '\n';
}

// The empty label is padded to kLabelWidth blanks, which puts this value exactly under the one on
// the row before.
void More(std::string& out, std::string_view value)
{
    Line(out, "", value);
}

// The leading newline becomes a blank row only because the text so far ends in a newline. Text
// added by other means before a section has to end in one too.
void Section(std::string& out, std::string_view title)
{
    out += '\n';
    out += title;
    out += '\n';
    out += Rule();
    out += '\n';
}

// Gives one of four results: an empty string when the date cannot be broken down, the time alone
// for day zero, the date alone at midnight, and otherwise date, blank and time.
std::string DateTimeText(const plat::OleDateTime& date)
{
    SYSTEMTIME st{};
    if (!date.BreakDown(st))
        return {};
    // Day zero of an OLE date is 30 December 1899, so a value without whole days is taken as a
    // plain time: 0.5 gives "12:00:00". This case is returned before midnight is considered, so
    // 0.0 gives "00:00:00" and not a date.
    const bool dayZero = st.wYear == 1899 && st.wMonth == 12 && st.wDay == 30;
    const bool midnight = st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0;
    const std::string time = plat::Format("%2.2d:%2.2d:%2.2d", st.wHour, st.wMinute, st.wSecond);
    if (dayZero)
        return time;
    std::string text = plat::GetDateFormatter().ShortDate(st);
    if (!midnight)
        text += " " + time;
    return text;
}

// Callers also pass flags and masked words, such as w34 & 0x200. They convert to bool, so any
// nonzero value reads as ENABLED.
const char* EnabledText(bool on)
{
    return on ? "ENABLED" : "DISABLED";
}

// The index runs against the power: 3 is the lowest level and 0 the highest. Values outside 0 to 3
// also fall to HIGH.
const char* PowerLevelText(int index)
{
    switch (index) {
    case 3: return "LOW";
    case 2: return "LOW+";
    case 1: return "HIGH-";
    default: return "HIGH";
    }
}

}  // namespace hdr

namespace {

using hdr::EnabledText;
using hdr::Line;
using hdr::More;
using hdr::PowerLevelText;
using plat::Format;

// Rounds to a whole number. For another step, callers scale before and after: Round(100.0 * cm) *
// 0.1 turns centimetres into millimetres with one decimal.
double Round(double x)
{
    return RoundHalfAwayFromZero(x, 0);
}

double V(double x)
{
    return BeamToVertical(x);
}

// Used where the result is shown to the millimetre, as in CellSizeMm and the blanking distances
// printed with three decimals; V serves the coarser rows.
double V3(double x)
{
    return BeamToVerticalDigits(3, x);
}

const char* OnOff(bool on)
{
    return on ? "ON" : "OFF";
}

const char* YesNo(bool yes)
{
    return yes ? "YES" : "NO";
}

std::string Int(long long v)
{
    return Format("%lld", v);
}

// Signed 16-bit value of a stored 16-bit field.
int S16(unsigned v)
{
    // Only the low 16 bits count, and they are read as two's complement: 0xFFFF gives -1 and
    // 0x8000 gives -32768.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

// Serves the instruments whose analog inputs are written by CommonLines. StilonLines has its own
// wording for the same mode numbers.
const char* AnalogText(int mode)
{
    return mode == 1 ? "STANDARD" : mode == 2 ? "WAVE" : "NONE";
}

// Nominal velocity range of the velocimeters by the plan's range index.
double NominalVelocityRange(const CConfig& plan)
{
    // The two tables differ in length and values, so an index means nothing without the
    // instrument: index 1 is 2.5 m/s in the first and 4.0 m/s in the second. An index outside its
    // table gives 0.3. The bounds tests below must change together with the table sizes.
    static const double pointelo[] = {4.0, 2.5, 1.0, 0.3, 0.1, 0.03};
    static const double other[] = {7.0, 4.0, 2.0, 1.0, 0.3, 0.1, 0.01};
    const int i = plan.VelocityRangeCode;
    if (plan.InstrumentType == kInstrumentPointelo)
        return i >= 0 && i <= 5 ? pointelo[i] : 0.3;
    return i >= 0 && i <= 6 ? other[i] : 0.3;
}

// The range row appears only while the output is on, and only a Mode580 of exactly 1 counts as on.
// Range codes 0, 1 and 2 give 7.0, 2.5 and 1.0 m/s; any other code gives 0.3.
void AnalogOutputLines(std::string& out, const CConfig& plan)
{
    if (plan.Mode580 == 1) {
        Line(out, "Analog output", "ENABLED");
        const int i = plan.Mode584;
        const double range = i == 0 ? 7.0 : i == 1 ? 2.5 : i == 2 ? 1.0 : 0.3;
        Line(out, "Analog output range", Format("%.1lf m/s", range));
    } else {
        Line(out, "Analog output", "DISABLED");
    }
}

// The two flags are tested independently under the same label, so the section can hold no, one or
// two "Input sync" rows.
void InputSyncLines(std::string& out, const CConfig& plan)
{
    if (plan.StilonFlag1162)
        Line(out, "Input sync", "START ON SYNC");
    if (plan.StilonFlag1166)
        Line(out, "Input sync", "SAMPLE ON SYNC");
}

std::string Millimetres(double cm)
{
    return Format("%.1lf mm", Round(100.0 * cm) * 0.1);
}

// Decoded settings come from plan, while single bits are read from the recorded user words in
// conf. The sampling rate is an integer division and drops the remainder: an averaging field of 8
// gives 64 Hz, and 3 gives 170 Hz.
void StilonLines(std::string& out, const CConfig& plan, const CXqConf& conf)
{
    // The rate divides by the averaging field; a field of 0 has no rate.
    Line(out, "Sampling rate", plan.AverageInterval == 0 ? std::string("N/A")
                                                         : Format("%u Hz", 512u / plan.AverageInterval));
    Line(out, "Nominal velocity range", Format("%.2lf m/s", NominalVelocityRange(plan)));
    // A zero in user word 226 means continuous sampling. The interval and sample count in the plan
    // are then not printed, and fixed words take their place.
    const bool continuous = conf.GetUserWord(226) == 0;
    Line(out, "Burst interval", continuous ? std::string("CONTINUOUS") : Format("%d sec", plan.ProfileInterval));
    Line(out, "Samples per burst", continuous ? std::string("N/A") : Int(plan.BurstSamples));
    Line(out, "Sampling volume", Millimetres(plan.TransmitPlusReceive));
    Line(out, "Measurement load", Format("%d %%", plan.MeasurementLoad));
    Line(out, "Transmit length", Millimetres(plan.T1Cm));
    // The length is rounded to whole centimetres first and then shown in metres: 123.6 cm gives
    // "1.24 m".
    Line(out, "Receive length", Format("%.2lf m", Round(plan.T3Cm) * 0.01));
    Line(out, "Output sync", plan.StilonFlag1158 == 0 ? "STILON" : "OTHER SENSOR");
    InputSyncLines(out, plan);
    AnalogOutputLines(out, plan);
    // Modes 1 and 2 read SLOW and FAST here, where AnalogText would say STANDARD and WAVE for the
    // same numbers.
    auto fastSlow = [](int mode) { return mode == 2 ? "FAST" : mode == 1 ? "SLOW" : "NONE"; };
    Line(out, "Analog input 1", fastSlow(plan.AnalogInput1));
    Line(out, "Analog input 2", fastSlow(plan.AnalogInput2));
    Line(out, "Power output", plan.AnalogOutputPower == 1 ? "ENABLED" : "DISABLED");
    // One word supplies three rows: bit 0x08 the output format, 0x10 the velocity scaling and 0x40
    // the IMU mode.
    const WORD w29 = conf.GetUserWord(29);
    Line(out, "Output format", (w29 & 0x08) ? "ADV" : "STILON");
    Line(out, "Velocity scaling", (w29 & 0x10) ? "0.1 mm" : "1 mm");
    Line(out, "IMU mode", OnOff(w29 & 0x40));
    // Only the low byte selects the type, and any value other than the three tested reads as
    // AHRSCC. ConfigurationWords lists the whole word as "System11".
    const int type = conf.GetUserWord(12) & 0xFF;
    Line(out, "IMU data type", type == 0xD3 ? "AHRSD3" : type == 0xD2 ? "AHRSD2" : type == 0xC3 ? "AHRSC3" : "AHRSCC");
    Line(out, "IMU Mag digital filter size", Int(plan.StilonWord13Low));
    Line(out, "IMU Gyro/Accel digital filter size", Int(plan.StilonWord13High));
}

// The rate is divided in floating point and then rounded, unlike the truncating division in
// StilonLines: an averaging field of 3 gives 16666.7 and prints as 16667 Hz.
void PointeloLines(std::string& out, const CConfig& plan, const CXqConf& conf)
{
    // The rate divides by the averaging field; a field of 0 has no rate.
    Line(out, "Sampling rate", plan.AverageInterval == 0
                                   ? std::string("N/A")
                                   : Format("%d Hz", static_cast<int>(Round(50000.0 / plan.AverageInterval))));
    Line(out, "Nominal velocity range", Format("%.2lf m/s", NominalVelocityRange(plan)));
    Line(out, "Probe type", plan.PointeloFlag1242 ? "FIELD" : "STANDARD");
    Line(out, "Transmit length", Millimetres(plan.T1Cm));
    Line(out, "Sampling volume", Millimetres(plan.TransmitPlusReceive));
    Line(out, "Output sync", plan.StilonFlag1158 == 0 ? "POINTELO" : "OTHER SENSOR");
    // This is a second row under the same label. It adds to the row above and does not replace it.
    if (plan.PointeloFlag1234)
        Line(out, "Output sync", "MASTER");
    InputSyncLines(out, plan);
    AnalogOutputLines(out, plan);
    Line(out, "Velocity scaling", (conf.GetUserWord(29) & 0x10) ? "0.1 mm" : "1 mm");
}

// The interval is read from conf and not from plan. The same getter also feeds "Wave - Interval"
// in ProfilerLines and "System22" in ConfigurationWords, so the three agree for one file.
void DiagnosticsIntervalLine(std::string& out, const CXqConf& conf)
{
    Line(out, "Diagnostics - Interval", Format("%d sec", static_cast<int>(conf.GetDiagnosticsInterval())));
}

void CorvaneLines(std::string& out, const CConfig& plan, const CXqConf& conf)
{
    Line(out, "Measurement interval", Format("%d sec", plan.ProfileInterval));
    // "4 Hz" needs both the instrument type held in conf and a user word 6 of exactly 128. Any
    // other combination reads NORMAL. The raw word is listed later as "System5".
    Line(out, "Sampling rate",
         conf.GetInstrumentType() == kInstrumentCorvane && conf.GetUserWord(6) == 128 ? "4 Hz" : "NORMAL");
    Line(out, "Average interval", Format("%d sec", plan.AverageInterval));
    Line(out, "Measurement load", Format("%d %%", plan.MeasurementLoad));
    Line(out, "Transmit pulse length", Format("%.2lf m", Round(plan.T1Cm) * 0.01));
    Line(out, "Blanking distance", Format("%.2lf m", plan.BlankingDistance * 0.01));
    Line(out, "Compass update rate", Format("%d sec", plan.CompassUpdateRate));
    Line(out, "Diagnostics measurements", EnabledText(plan.DiagnosticsEnabled));
    DiagnosticsIntervalLine(out, conf);
    Line(out, "Diagnostics - Number of samples", Int(plan.DiagnosticsSamples));
    // This field and the next are read as signed 16-bit values, so a stored 0xFFFF prints as -1
    // and not as 65535.
    Line(out, "Diagnostics - Cell number", Int(S16(plan.UserWord32)));
    Line(out, "Diagnostics - Number of pings", Int(S16(plan.UserWord33)));
}

std::string RoundedVertical(double cm)
{
    return Format("%.2lf m", Round(20.0 * V(cm * 0.01)) * 0.05);
}

// Some plan fields carry another meaning here than in CorvaneLines: DiagnosticsSamples is printed
// as an interval in seconds, and UserWord32 as the number of beams instead of a cell number. A
// change to how these fields are filled affects both lists.
void RavikLines(std::string& out, const CConfig& plan, const CXqConf& conf)
{
    Line(out, "Measurement interval", Format("%d sec", plan.ProfileInterval));
    Line(out, "Average interval", Format("%d sec", plan.AverageInterval));
    // The cast drops the fraction instead of rounding it, so 49.9 would print as "49 cm".
    Line(out, "Cell size", Format("%d cm", static_cast<int>(100.0 * V(plan.CellSize))));
    Line(out, "Blanking distance", RoundedVertical(plan.BlankingDistance));
    Line(out, "Measurement load", Format("%d %%", plan.MeasurementLoad));
    Line(out, "Diagnostics measurements", EnabledText(plan.DiagnosticsEnabled));
    DiagnosticsIntervalLine(out, conf);
    Line(out, "Diagnostics - Average interval", Format("%d sec", plan.DiagnosticsSamples));
    Line(out, "Diagnostics - Number of beams", Int(S16(plan.UserWord32)));
    Line(out, "Diagnostics - Number of pings", Int(S16(plan.UserWord33)));
    Line(out, "Stage measurements", EnabledText(plan.WavesEnabled));
    Line(out, "Stage - Powerlevel", PowerLevelText(plan.RavikValue1150));
    Line(out, "Stage - Offset", Format("%.2lf m", plan.RavikValue618));
    Line(out, "Stage - Average interval", Format("%d sec", plan.RavikWord220));
    Line(out, "Stage - Quality threshold", Int(plan.RavikWord221));
    Line(out, "Stage - Number of pings", Int(S16(plan.RavikReg1778)));
}

// The caller decides whether bursts are on, because the test depends on the layout: the
// high-resolution one looks at plan.BurstMode, the Vl4rx one at bits of user word 233. When off,
// both values read N/A whatever the plan holds.
void BurstSamplingLines(std::string& out, const CConfig& plan, bool on)
{
    Line(out, "Burst sampling", OnOff(on));
    Line(out, "Samples per burst", on ? Int(plan.BurstSamples) : std::string("N/A"));
    // The rate is a power of two: code 0 gives 1 Hz, 3 gives 8 Hz and 6 gives 64 Hz. Codes outside
    // 0 to 6 give 1 Hz, which also keeps the shift in range.
    const int code = plan.SamplingRateCode;
    Line(out, "Sampling rate", on ? Format("%d Hz", code >= 0 && code <= 6 ? 1 << code : 1) : std::string("N/A"));
}

// CellSize is in metres. The scaled value is cut to whole millimetres by the cast, not rounded.
std::string CellSizeMm(const CConfig& plan)
{
    return Format("%d mm", static_cast<int>(1000.0 * V3(plan.CellSize)));
}

// Writes one of three layouts chosen by the plan, then a tail chosen by fileType. The tail ends
// early in steps: a Meridane stops after seasonal sampling, a high-resolution plan before the wave
// rows, and a Corvane profiler after the wave cell size. Only a Qumo reaches the ZLR and onboard
// processing rows.
void ProfilerLines(std::string& out, const CConfig& plan, const CXqConf& conf, int fileType)
{
    const bool hr = plan.HighResolution != 0;
    // High resolution is tested first, so a plan that also has Vl4rxPlatform set still gets this
    // layout.
    if (hr) {
        Line(out, "Measurement/Burst interval", Format("%d sec", plan.ProfileInterval));
        Line(out, "Cell size", CellSizeMm(plan));
        // The field holds the orientation in this layout. It also selects which single row
        // follows: distance to bottom for 0, distance to surface for 1, the requested velocity
        // range for anything else.
        const int orientation = plan.VelocityRangeMode;
        Line(out, "Orientation", orientation == 0   ? "DOWNLOOKING"
                                 : orientation == 1 ? "UPLOOKING SHALLOW WATER"
                                                    : "UPLOOKING DEEP WATER");
        if (orientation == 0)
            Line(out, "Distance to bottom", Format("%.2lf m", plan.ProfilerValue2016));
        else if (orientation == 1)
            Line(out, "Distance to surface", Format("%.2lf m", plan.ProfilerValue2024));
        else
            Line(out, "Requested velocity range", Format("%.2lf m/s", plan.RequestedVelocityRange));
        Line(out, "Extended velocity range", OnOff(plan.ExtendedVelocityRange));
        Line(out, "Pulse distance (Lag1)", Format("%.2lf m", V(plan.HrRange)));
        // Computes the second lag from RegisterB, doubled for a Frequency below 1010000. With
        // RegisterB = 100 the product is 16200000; dividing by 24000000 gives 0.675, or 1.35 when
        // doubled. V is applied only when the result is printed.
        double d = static_cast<double>(plan.RegisterB) * 750.0 * 216.0;
        if (plan.Frequency < 1010000.0)
            d *= 2.0;
        d /= 24000000.0;
        Line(out, "Pulse distance (Lag2)", Format("%.2lf m", V(d)));
        Line(out, "Profile range", Format("%.2lf m", plan.VerticalRange));
        Line(out, "Horizontal velocity range", Format("%.2lf m/s", plan.HorizontalVelocityRange));
        Line(out, "Vertical velocity range", Format("%.2lf m/s", plan.BeamVelocityRange));
        Line(out, "Number of cells", Int(S16(plan.NumberOfCells)));
        Line(out, "Average interval", Format("%d sec", plan.AverageInterval));
        Line(out, "Blanking distance", Format("%.3lf m", V3(plan.BlankingDistance * 0.01)));
        // The load comes from LoadFigure here, read as signed 16 bits; the other two layouts print
        // MeasurementLoad.
        Line(out, "Measurement load", Format("%d %%", S16(plan.LoadFigure)));
        BurstSamplingLines(out, plan, plan.BurstMode != 0);
    } else if (plan.Vl4rxPlatform) {
        Line(out, "Measurement/Burst interval", Format("%d sec", plan.ProfileInterval));
        Line(out, "Number of cells", Int(S16(plan.NumberOfCells)));
        Line(out, "Cell size", CellSizeMm(plan));
        Line(out, "Blanking distance", Format("%.3lf m", V3(plan.BlankingDistance * 0.01)));
        Line(out, "Average interval", Format("%d sec", plan.AverageInterval));
        Line(out, "Measurement load", Format("%d %%", plan.MeasurementLoad));
        // Either of the bits 0x08 and 0x20 is enough to report burst sampling as on.
        BurstSamplingLines(out, plan, (conf.GetUserWord(233) & 0x28) != 0);
    } else {
        Line(out, "Profile interval", Format("%d sec", plan.ProfileInterval));
        Line(out, "Number of cells", Int(S16(plan.NumberOfCells)));
        Line(out, "Cell size", Format("%d cm", static_cast<int>(100.0 * V(plan.CellSize))));
        Line(out, "Average interval", Format("%d sec", plan.AverageInterval));
        Line(out, "Measurement load", Format("%d %%", plan.MeasurementLoad));
        // Pulse length and blanking are kept in centimetres, and RoundedVertical does the
        // conversion to metres. Passing metres would print values a hundred times too small.
        Line(out, "Transmit pulse length", RoundedVertical(plan.T1Cm));
        Line(out, "Blanking distance", RoundedVertical(plan.BlankingDistance));
        // The Z-cell rows belong to this layout alone. ConfigurationWords and HeadSection test the
        // same field without regard to the layout.
        if (plan.ProfilerSubType) {
            // ZCellSize is scaled directly and does not go through V, unlike the cell size above.
            Line(out, "Z-cell - Cell size", Format("%d cm", static_cast<int>(100.0 * plan.ZCellSize)));
            Line(out, "Z-cell - Blanking distance", Format("%.2lf m", Round(plan.ZCellBlanking) * 0.01));
            Line(out, "Z-cell - Powerlevel", PowerLevelText(plan.ZCellPowerLevel));
        }
    }
    // Follows all three layouts, so it has to stay outside the branches.
    Line(out, "Compass update rate", Format("%d sec", plan.CompassUpdateRate));

    if (fileType == kInstrumentMeridane) {
        if (plan.SeasonalSchedule) {
            // Day and month as the recorded configuration holds them (BCD,
            // day in the low byte): the plan's dates of a loaded file are
            // moved to today when they lie before it, which the recording
            // never said.
            const auto bcd = [](unsigned byte) { return byte > 0x98 ? 99 : int(byte >> 4) * 10 + int(byte & 0xF); };
            // Each word packs a day and a month: 0x0615 has low byte 0x15 and high byte 0x06 and
            // prints as "15/06". Bytes above 0x98 give 99, which keeps 0xFF from becoming 165. The
            // intervals beside the dates still come from the plan.
            const WORD a = conf.GetUserWord(213), b = conf.GetUserWord(215);
            Line(out, "Seasonal sampling",
                 Format("%2.2d/%2.2d:%d - %2.2d/%2.2d:%d sec", bcd(a & 0xFF), bcd(a >> 8), plan.Season2Interval,
                        bcd(b & 0xFF), bcd(b >> 8), plan.Season3Interval));
        } else {
            Line(out, "Seasonal sampling", "DISABLED");
        }
        return;
    }
    // The three types that WriteHeaderFile sends here are down to two at this point, so for its
    // calls only the high-resolution test can end the list.
    if (hr || (fileType != kInstrumentCorvaneProfiler && fileType != kInstrumentQumo))
        return;
    if (fileType == kInstrumentCorvaneProfiler)
        Line(out, "Distance measurements", EnabledText(plan.ProfilerFourBeams));
    Line(out, "Wave measurements", EnabledText(plan.WavesEnabled));
    Line(out, "Wave - Powerlevel", PowerLevelText(plan.WavePowerLevel));
    Line(out, "Wave - Interval", Format("%d sec", static_cast<int>(conf.GetDiagnosticsInterval())));
    Line(out, "Wave - Number of samples", Int(conf.GetUserWord(223)));
    // The order of the tests matters. The Vl4rx register holds the rate in Hz and overrides the
    // code; a code of 1 then gives 2 Hz even for a Qumo below 410000, and only after that does the
    // frequency choose between 0.75 and 1 Hz.
    std::string rate;
    if (plan.Vl4rxPlatform)
        rate = Format("%d Hz", plan.WaveRateRegister);
    else if (plan.WaveSamplingRateCode == 1)
        rate = "2 Hz";
    else if (fileType == kInstrumentQumo && plan.Frequency < 410000.0)
        rate = "0.75 Hz";
    else
        rate = "1 Hz";
    Line(out, "Wave - Sampling rate", rate);
    if (fileType == kInstrumentCorvaneProfiler) {
        Line(out, "Wave - Cell size", Format("%.2lf m", plan.WaveCellSize));
        return;
    }
    // Read once because it steers two separate places: the window rows that replace the cell
    // position, and the two data collection rows further down.
    const bool zlr = conf.HasZlr();
    // Cell size and position are written for mode 0 only. In other modes the list goes straight on
    // to the collection rows.
    if (plan.WaveCellPositionMode == 0) {
        Line(out, "Wave - Cell size", Format("%.2lf m", plan.WaveCellSize));
        if (zlr) {
            Line(out, "Wave - ZLR window start", Format("%.2lf m", plan.WaveZlrWindowStart));
            Line(out, "Wave - ZLR window size", Format("%.2lf m", plan.WaveZlrWindowSize));
            Line(out, "Wave - ZLR find first peak", EnabledText(plan.WaveZlrFindFirstPeak));
            Line(out, "Wave - ZLR threshold", Int(plan.WaveZlrQualityThreshold));
        } else {
            // The position is kept in centimetres, while the window values above are printed in
            // their stored unit without scaling.
            Line(out, "Wave - Cell position", Format("%.2lf m", plan.WaveCellPosition * 0.01));
        }
    }
    if (zlr) {
        Line(out, "Wave - SUV data collection", EnabledText(plan.WaveSuvMode));
        Line(out, "Wave - Ice data collection", EnabledText(plan.WaveIceMode));
    }
    // The processing details follow only when it is enabled; otherwise the single DISABLED row
    // ends the section.
    if (!plan.WpEnabled) {
        Line(out, "Onboard wave processing", "DISABLED");
        return;
    }
    Line(out, "Onboard wave processing", "ENABLED");
    Line(out, "Distance from bottom", Format("%.2lf m", plan.WpDistanceFromBottom));
    Line(out, "Band separation frequency", Format("%.2lf Hz", plan.WpBandSeparation));
    Line(out, "Wave parameters", EnabledText(plan.WpWaveParameters));
    Line(out, "Wave band parameters", EnabledText(plan.WpBandParameters));
    Line(out, "Energy density spectra", EnabledText(plan.WpEnergySpectra));
    Line(out, "Fourier coefficients", EnabledText(plan.WpFourierCoefficients));
    Line(out, "Serial output", EnabledText(plan.WpSerialOutput));
    Line(out, "Output format", plan.WpOutputNmea ? "NMEA" : "BINARY");
}

// Writes the rows shared by the instruments, after their own list. The velocimeters skip the
// analog input and power output rows; for a Stilon, StilonLines has already written them in its
// own terms.
void CommonLines(std::string& out, const CConfig& plan, const CXqConf& conf, int fileType)
{
    const bool velocimeter = fileType == kInstrumentStilon || fileType == kInstrumentPointelo;
    const bool hr = plan.HighResolution != 0;
    if (!velocimeter) {
        Line(out, "Analog input 1", AnalogText(plan.AnalogInput1));
        if (fileType == kInstrumentCorvane) {
            Line(out, "Raw magnetometer output", OnOff(plan.Flag1270 == 1));
            const int m = plan.AnalogInput2;
            // "SERIAL CT" needs both mode 1 and SerialCtSensor equal to 1. Mode 1 alone reads
            // STANDARD, and mode 2 reads WAVE whatever the sensor field says.
            Line(out, "External input 2", m == 1 && plan.SerialCtSensor == 1 ? "SERIAL CT" : AnalogText(m));
            Line(out, "External input 3", plan.Flag72 == 1 ? "HYDROLAB MS5" : "NONE");
        } else {
            Line(out, "Analog input 2", AnalogText(plan.AnalogInput2));
        }
        Line(out, "Power output", plan.AnalogOutputPower == 1 ? "ENABLED" : "DISABLED");
        if (fileType == kInstrumentMeridane)
            Line(out, "Delayed start",
                 plan.MeridaneReg2076 ? Format("%d sec", plan.MeridaneReg2080) : std::string("DISABLED"));
    }
    const int p = plan.PowerLevel;
    if (fileType == kInstrumentPointelo) {
        // Level and flag combine into four names: 2 or 3 gives LOW without the flag and HIGH- with
        // it; 0 or 1 gives LOW+ without the flag and HIGH with it. A level outside 0 to 3 reads
        // HIGH in both cases.
        const bool high = plan.PointeloFlag1238 != 0;
        const bool low = p == 2 || p == 3;
        const bool lowPlus = p == 0 || p == 1;
        Line(out, "Powerlevel", low && !high ? "LOW" : lowPlus && !high ? "LOW+" : low && high ? "HIGH-" : "HIGH");
    } else if (!hr) {
        Line(out, "Powerlevel", PowerLevelText(p));
    } else {
        // High resolution has two levels. The second is taken from ZCellPowerLevel, the field
        // ProfilerLines prints for the Z-cell in its standard layout.
        Line(out, "Powerlevel first ping", PowerLevelText(p));
        Line(out, "Powerlevel ping 2", PowerLevelText(plan.ZCellPowerLevel));
    }
    const int cs = plan.CoordinateSystem;
    Line(out, "Coordinate system", cs == 0 ? "ENU" : cs == 1 ? "XYZ" : "BEAM");
    // The label changes with the setting as well as the value, so anything that looks this row up
    // by label has to know both forms. A fixed speed loses its fraction in the cast.
    if (plan.SoundSpeedFixed == 1)
        Line(out, "Sound speed (user specified)", Format("%d m/s", static_cast<int>(plan.SoundSpeedSetting)));
    else
        Line(out, "Sound speed", "MEASURED");
    // Zero in user word 36 stands for no recorded version. Salinity depends on it too and reads
    // N/A then, even if the plan holds a setting.
    const unsigned version = conf.GetUserWord(36);
    Line(out, "Salinity", version == 0 ? std::string("N/A") : Format("%.1lf ppt", plan.SalinitySetting));
    if (fileType != kInstrumentPointelo && !hr)
        Line(out, "Distance between pings", Format("%.2lf m", Round(plan.T4Cm) * 0.01));
    Line(out, "Number of beams", Int(S16(plan.NumberOfBeams)));
    if (!velocimeter)
        Line(out, "Number of pings per burst", Int(S16(plan.NumberOfPings)));
    // The number packs three parts in decimal: 13902 gives 13902 / 10000 = 1, 3902 / 100 = 39 and
    // 02, printed as "1.39.02".
    Line(out, "Software version", version == 0 ? std::string("N/A")
                                               : Format("%d.%2.2d.%2.2d", version / 10000, (version % 10000) / 100,
                                                        version % 100));
}

// Splits the text at CR LF pairs and writes one row per piece, with the label on the first row
// only. An empty text still gets its labelled row. An empty piece between two breaks gives a row
// without a value.
void CommentLines(std::string& out, const std::string& text)
{
    if (text.empty()) {
        Line(out, "Comments", "");
        return;
    }
    bool first = true;
    auto piece = [&](std::string_view s) {
        Line(out, first ? "Comments" : "", s);
        first = false;
    };
    std::size_t pos = 0;
    for (;;) {
        const std::size_t at = text.find("\r\n", pos);
        // A break at the very start stops the loop as well. pos is still 0 then, so the whole text
        // goes out below as a single piece with its breaks inside.
        if (at == std::string::npos || at == 0)
            break;
        piece(std::string_view(text).substr(pos, at - pos));
        pos = at + 2;
    }
    // A text that ends in CR LF leaves pos at its end, and this test keeps an extra blank row from
    // being added.
    if (pos < text.size())
        piece(std::string_view(text).substr(pos));
}

void DeploymentLines(std::string& out, const CConfig& plan, const CXqConf& conf, int fileType)
{
    Line(out, "Deployment name", conf.GetDeploymentName());
    Line(out, "Wrap mode", OnOff(plan.FileWrapping == 1));
    if ((fileType == kInstrumentCorvane || fileType == kInstrumentCorvaneProfiler) && conf.HasImm()) {
        // One word holds the modem settings: 0x200 enabled, 0x400 low transmit power, 0x800 ASCII
        // format. The last two rows are printed even when the modem is disabled.
        const WORD w34 = conf.GetUserWord(34);
        Line(out, "Inductive modem (IMM)", EnabledText(w34 & 0x200));
        Line(out, "IMM Device ID", Int(conf.GetUserWord(191)));
        Line(out, "IMM Transmit power level", (w34 & 0x400) ? "LOW" : "HIGH");
        Line(out, "IMM Data format", (w34 & 0x800) ? "ASCII" : "BINARY");
    }
    BcdClock clock;
    clock.Read(ByteView(conf.User()), 48);
    // A clock that yields no finite date is replaced by 0.0, which DateTimeText shows as
    // "00:00:00".
    double date = BcdClockToDate(clock);
    if (!std::isfinite(date))
        date = 0.0;
    Line(out, "Deployment time", hdr::DateTimeText(plat::OleDateTime(date)));
    CommentLines(out, conf.GetComments());
}

// Prints one recorded user word as stored. The sign matters from 0x8000 up: 0xFFFF prints as
// 65535, or as -1 with isSigned.
void WordLine(std::string& out, const char* label, const CXqConf& conf, int word, bool isSigned = false)
{
    const WORD w = conf.GetUserWord(word);
    Line(out, label, Int(isSigned ? S16(w) : static_cast<int>(w)));
}

// Lists the recorded words, not the plan's decoded values. The number in a label is not the word
// index, and the offset between them varies: "System16" is word 17 and "System28" is word 31. Some
// labels stand for different words depending on the instrument, so a label can be read back only
// together with the file type.
void ConfigurationWords(std::string& out, const CConfig& plan, const CXqConf& conf, int fileType)
{
    static const struct {
        const char* label;
        int word;
        bool isSigned;
    } first[] = {{"System1", 2, false},   {"System2", 3, false},   {"System3", 4, false},  {"System4", 5, false},
                 {"System5", 6, false},   {"System9", 10, false},  {"System10", 11, false}, {"System11", 12, true},
                 {"System12", 13, true},  {"System13", 14, true},  {"System14", 15, false}, {"System16", 17, false},
                 {"System17", 18, false}};
    for (const auto& r : first)
        WordLine(out, r.label, conf, r.word, r.isSigned);
    // Comes through the getter, not as a plain user word like the rows around it.
    Line(out, "System22", Int(conf.GetDiagnosticsInterval()));
    WordLine(out, "System28", conf, 31);
    WordLine(out, "System29", conf, 32);
    WordLine(out, "System30", conf, 33);
    Line(out, "System31", Format("%d %d %d %d", conf.GetUserWord(38), conf.GetUserWord(39), conf.GetUserWord(40),
                                 conf.GetUserWord(41)));
    const bool hr = plan.HighResolution != 0;
    if (fileType == kInstrumentStilon || fileType == kInstrumentPointelo) {
        // Labels System32 to System41 map in order to words 218 to 227.
        for (int i = 0; i < 10; ++i)
            WordLine(out, Format("System%d", 32 + i).c_str(), conf, 218 + i);
    } else if ((fileType == kInstrumentCorvaneProfiler || fileType == kInstrumentQumo) && hr) {
        // A high-resolution profiler reuses the labels from System32 on for other words, with the
        // suffix telling them apart. The words are not consecutive at the end (231, 189, 188), so
        // they are listed one by one.
        static const struct {
            const char* label;
            int word;
        } rows[] = {{"System32 (PhaseToVel1)", 234}, {"System33 (Ua1)", 235},    {"System34 (Uah1)", 236},
                    {"System35 (PhaseToVel2)", 237}, {"System36 (Ua2)", 238},    {"System37 (Uah2)", 239},
                    {"System38 (Lag1)", 240},        {"System39 (Lag2)", 241},   {"System40 (T1Lag2)", 231},
                    {"System41 (T2Lag2)", 189},      {"System42 (T3Lag2)", 188}};
        for (const auto& r : rows)
            WordLine(out, r.label, conf, r.word);
    } else if (fileType == kInstrumentCorvaneProfiler || fileType == kInstrumentQumo) {
        // The word is 218 + n - 32, so System38 is word 224. System37 is left out here, while the
        // Ravik list below keeps it and leaves out 33 to 36.
        for (int n : {32, 33, 34, 35, 36, 38, 39, 40, 41})
            WordLine(out, Format("System%d", n).c_str(), conf, 218 + n - 32);
    } else if (fileType == kInstrumentRavik) {
        for (int n : {32, 37, 38, 39, 40, 41})
            WordLine(out, Format("System%d", n).c_str(), conf, 218 + n - 32);
    }
    // Written for every type: System42 to System45 are words 228 to 231. After the high-resolution
    // rows this gives a second System42, without a suffix.
    for (int i = 0; i < 4; ++i)
        WordLine(out, Format("System%d", 42 + i).c_str(), conf, 228 + i);
    // Words 234 to 236, the same ones a high-resolution profiler lists under System32 to System34.
    if (plan.ProfilerSubType) {
        for (int i = 0; i < 3; ++i)
            WordLine(out, Format("System%d", 46 + i).c_str(), conf, 234 + i);
    }
    // The labels from System46 on stand for words 247 to 254 here, not for the Z-cell words above.
    // The four words 234 to 237 share one row.
    if (fileType == kInstrumentPointelo) {
        for (int i = 0; i < 8; ++i)
            WordLine(out, Format("System%d", 46 + i).c_str(), conf, 247 + i);
        Line(out, "System39", Format("%d %d %d %d", conf.GetUserWord(234), conf.GetUserWord(235),
                                     conf.GetUserWord(236), conf.GetUserWord(237)));
    }
}

std::string StartCommandText(WORD code)
{
    static const char* const texts[] = {"Sensors only",       "Serial output only", "Serial output with recorder",
                                        "Recorder deployment", "Append",             "Test",
                                        "Probe check",         "Range check",        "Stage check",
                                        "SDI-12",              "Single wave burst"};
    // The texts are indexed by code, so their order must not change. WORD is unsigned, which makes
    // the upper bound the only test needed. Codes 0 to 10 have a text, 20 reads "None", and any
    // other code is shown as its number.
    if (code < std::size(texts))
        return texts[code];
    if (code == 20)
        return "None";
    return Int(code);
}

void ClosingLines(std::string& out, const CXqConf& conf)
{
    Line(out, "Start command", StartCommandText(conf.GetStartCommand()));
    const WORD crc = conf.GetCrcDownload();
    // Bit 2 tells whether the state is known and bit 1 holds the state: 3 reads ON, 2 reads OFF,
    // and 0 or 1 reads Unknown.
    Line(out, "CRC download", !(crc & 2) ? "Unknown" : (crc & 1) ? "ON" : "OFF");
}

void HardwareSection(std::string& out, CXqConf& conf, int fileType)
{
    hdr::Section(out, "Hardware configuration");
    const bool velocimeter = fileType == kInstrumentStilon || fileType == kInstrumentPointelo;
    Line(out, "Serial number", conf.GetSerialNumber());
    // The firmware version decides which rows exist: below 2.0 the internal code version is added,
    // from 3.0 on the power output and possibly the analog calibration. Versions between have
    // neither.
    const double firmware = conf.GetFirmwareVersion();
    if (firmware < 2.0)
        Line(out, "Internal code version", Int(conf.GetInternalCodeVersion()));
    const WORD revision = conf.GetHardwareRevision();
    // The letter counts from A, which is character 65: revision 2 prints as "2 (C)".
    Line(out, "Hardware revision", Format("%d (%c)", revision, static_cast<char>(65 + revision)));
    // The shift by 20 divides bytes by 1048576 and drops any part of a megabyte.
    if (fileType != kInstrumentPointelo)
        Line(out, "Recorder size", Format("%llu MByte", static_cast<unsigned long long>(conf.GetRecorderSize() >> 20)));
    Line(out, "Firmware version", conf.GetFirmwareVersionWithOptions());
    if (!velocimeter)
        Line(out, "Velocity range", conf.IsHighVelocityRange() ? "HIGH" : "NORMAL");
    if (firmware >= 3.0) {
        const int power = conf.GetPowerOutput();
        Line(out, "Power output", power == 1 ? "BATTERY" : power == 2 ? "12V" : "5V");
        if (conf.HasAnalogInputCalibration()) {
            Line(out, "Analog input #1 calibration (a0, a1)",
                 Format("%d, %d", conf.GetAnalogIn1A0(), conf.GetAnalogIn1A1()));
            Line(out, "Analog input #2 calibration (a0, a1)",
                 Format("%d, %d", conf.GetAnalogIn2A0(), conf.GetAnalogIn2A1()));
        }
    }
    // These rows appear only when the value says something: 255 stands for an unset sync delay, 0
    // for no output delay, and a resend count has to exceed 1.
    if (!velocimeter) {
        if (conf.GetSyncDataOutDelay() != 255)
            Line(out, "Sync signal data out delay", Format("%d sec", conf.GetSyncDataOutDelay()));
        if (conf.GetSyncPowerDownDelay() != 255)
            Line(out, "Sync signal power down delay", Format("%d sec", conf.GetSyncPowerDownDelay()));
        if (conf.GetSerialOutputDelay() != 0)
            Line(out, "Serial output delay", Format("%d msec", conf.GetSerialOutputDelay()));
        if (conf.GetNumberOfResends() > 1)
            Line(out, "Number of resends", Int(conf.GetNumberOfResends()));
    }
    if (fileType == kInstrumentStilon && conf.HasImu())
        Line(out, "IMU Sensor model", conf.GetImuModel() == 1 ? "3DM-CV5-25" : "3DM-GX3-25");
    // The card rows describe the Tallor's own recorder card and are written only when one is
    // present.
    if (conf.HasTallor()) {
        Line(out, "Tallor ID", conf.GetTallorId());
        Line(out, "Tallor firmware version", conf.GetTallorFirmwareVersion());
        Line(out, "SD Card Inserted", YesNo(conf.IsSdInserted()));
        Line(out, "SD Card Ready", YesNo(conf.IsSdReady()));
        Line(out, "SD Card Write protected", YesNo(conf.IsSdWriteProtected()));
        Line(out, "SD Card Type", conf.IsSdhc() ? "SDHC" : "SD");
        Line(out, "SD Card Supported", YesNo(conf.IsSdSupported()));
    }
}

// Rows of size x size signed head values from byte at on, each / divisor.
void MatrixLines(std::string& out, const char* label, ByteView head, std::size_t at, int size, double divisor)
{
    for (int r = 0; r < size; ++r) {
        std::string row;
        for (int c = 0; c < size; ++c) {
            if (c)
                row += ' ';
            // Values are stored row by row, two bytes each: row 1, column 2 of a 3 x 3 matrix at
            // byte 30 is at 30 + 2 * 5 = 40. With a divisor of 4096, a stored 4096 prints as
            // "1.0000".
            plat::AppendFormat(row, "%.4lf", head.I16(at + 2 * static_cast<std::size_t>(r * size + c)) / divisor);
        }
        Line(out, r == 0 ? label : "", row);
    }
}

// A raw listing row: count values from byte first on, perLine per line.
void RawLines(std::string& out, const char* label, ByteView head, std::size_t first, int count, int perLine,
              bool isSigned = true)
{
    for (int i = 0; i < count; i += perLine) {
        std::string row;
        // The test against count ends the last row early when count is not a multiple of perLine.
        for (int k = i; k < count && k < i + perLine; ++k) {
            if (k > i)
                row += ' ';
            const std::size_t at = first + 2 * static_cast<std::size_t>(k);
            row += Int(isSigned ? head.I16(at) : head.U16(at));
        }
        Line(out, i == 0 ? label : "", row);
    }
}

// Writes the decoded values first and the raw listing after them, both taken from the same head
// bytes. Several blocks therefore appear twice, once scaled and once as stored numbers.
void HeadSection(std::string& out, CXqConf& conf, const CConfig& plan, int fileType)
{
    hdr::Section(out, "Head configuration");
    const ByteView head(conf.Head());
    const bool pointelo = fileType == kInstrumentPointelo;
    if (!pointelo) {
        Line(out, "Pressure sensor", YesNo(conf.HasPressureSensor()));
        Line(out, "Compass", YesNo(conf.HasCompass()));
        Line(out, "Tilt sensor", YesNo(conf.HasTiltSensor()));
    }
    Line(out, "System 1", (head.U8(4) & 0x08) ? "1" : "0");
    Line(out, "Head frequency", Format("%d kHz", conf.GetHeadFrequency()));
    Line(out, "Serial number", conf.GetHeadSerialNumber());
    if (fileType == kInstrumentStilon)
        Line(out, "IMU Sensor", YesNo(conf.HasImu()));
    if (pointelo) {
        // The 4 x 4 matrix takes bytes 30 to 61, the 3 x 3 one only 30 to 47. The type must be
        // right, or later fields would be read as matrix elements.
        MatrixLines(out, "Transformation matrix", head, 30, 4, 4096.0);
    } else {
        MatrixLines(out, "Transformation matrix", head, 30, 3, 4096.0);
        if (plan.ProfilerSubType)
            MatrixLines(out, "Z-cell transformation matrix", head, 200, 3, 4096.0);
        // The magnetometer matrix ends at byte 167 and the hard iron values follow directly at
        // 168. The raw "System15" row covers both again, unscaled.
        MatrixLines(out, "Magnetometer calibration matrix", head, 150, 3, 32767.0);
        Line(out, "Compass hard iron calibration",
             Format("%d %d %d", head.I16(168), head.I16(170), head.I16(172)));
        // These four values are unsigned. They lie at bytes 118 to 125, between System11 and
        // System13, so the raw listing below does not repeat them.
        Line(out, "Pressure sensor calibration",
             Format("%d %d %d %d", head.U16(118), head.U16(120), head.U16(122), head.U16(124)));
    }
    Line(out, "Number of beams", Int(conf.GetNumberOfBeams()));
    // Each entry gives a label, first byte, number of values, values per row and sign. System8
    // starts at byte 66 with 9 values, 3 per row, so its rows begin at bytes 66, 72 and 78.
    static const struct {
        const char* label;
        std::size_t first;
        int count, perLine;
        bool isSigned;
    } rows[] = {{"System5", 22, 4, 4, true},    {"System7", 48, 8, 4, true},   {"System8", 66, 9, 3, true},
                {"System9", 84, 9, 3, true},    {"System10", 102, 4, 4, true}, {"System11", 110, 4, 4, true},
                {"System13", 126, 4, 4, true},  {"System14", 134, 8, 4, true}, {"System15", 150, 16, 4, true},
                {"System16", 182, 4, 4, true},  {"System17", 190, 1, 1, true}, {"System18", 192, 1, 1, false},
                {"System19", 194, 1, 1, false}, {"System20", 196, 1, 1, false}};
    for (const auto& r : rows)
        RawLines(out, r.label, head, r.first, r.count, r.perLine, r.isSigned);
}

}  // namespace

// Collects the text in out and writes it in one go. It must run after the records have been read,
// since it prints the final counts, the first and last dates and the sections found. Nothing
// happens when the header output is not open.
void CXqFile::WriteHeaderFile(std::uint32_t options, const std::string& baseName)
{
    plat::TextFileWriter& file = m_outputs[kOutHeader];
    if (!file.IsOpen())
        return;
    // A header-only run leaves out the counts, the velocity header, the processing and cell parts
    // and the data format, but still writes the dates and the configuration sections.
    const bool headerOnly = IsHeaderOnly(options);
    const int type = m_fileType;
    std::string out = "[" + m_filePath + "]\n" + hdr::Rule() + "\n";

    if (headerOnly) {
        Line(out, "Number of measurements", "N/A");
        Line(out, "Number of checksum errors", "N/A");
    } else {
        Line(out, "Number of measurements", Int(static_cast<std::int32_t>(m_recordCount)));
        // A Stilon reports velocity and sensor errors separately and adds the data gaps; the other
        // types have a single error count.
        if (type == kInstrumentStilon) {
            Line(out, "Number of velocity checksum errors", Int(static_cast<std::int32_t>(m_checksumErrors)));
            Line(out, "Number of sensor checksum errors", Int(static_cast<std::int32_t>(m_repairedSystemRecords)));
            Line(out, "Number of data gaps", Int(static_cast<std::int32_t>(m_invalidStretches)));
        } else {
            Line(out, "Number of checksum errors", Int(static_cast<std::int32_t>(m_checksumErrors)));
        }
    }
    // Checks the status first, so a date that was never set reads N/A instead of going to
    // DateTimeText.
    auto dateText = [](const plat::OleDateTime& d) {
        return d.GetStatus() == plat::OleDateTime::valid ? hdr::DateTimeText(d) : std::string("N/A");
    };
    Line(out, "Time of first measurement", dateText(m_firstDate));
    Line(out, "Time of last measurement", dateText(m_lastDate));

    // Each configuration section depends on its own found flag, so a file lacking one of them
    // still gets the others.
    if (m_userFound) {
        hdr::Section(out, "User setup");
        // Only the instrument's own list is chosen here. A type without a case still gets the
        // shared rows that follow.
        switch (type) {
        case kInstrumentStilon: StilonLines(out, m_plan, m_conf); break;
        case kInstrumentPointelo: PointeloLines(out, m_plan, m_conf); break;
        case kInstrumentCorvane: CorvaneLines(out, m_plan, m_conf); break;
        case kInstrumentRavik: RavikLines(out, m_plan, m_conf); break;
        case kInstrumentCorvaneProfiler:
        case kInstrumentMeridane:
        case kInstrumentQumo: ProfilerLines(out, m_plan, m_conf, type); break;
        default: break;
        }
        CommonLines(out, m_plan, m_conf, type);
        if (type != kInstrumentPointelo)
            DeploymentLines(out, m_plan, m_conf, type);
        ConfigurationWords(out, m_plan, m_conf, type);
        ClosingLines(out, m_conf);
    }
    if (m_hardwareFound)
        HardwareSection(out, m_conf, type);
    if (m_headFound)
        HeadSection(out, m_conf, m_plan, type);

    if (!headerOnly) {
        if (type == kInstrumentPointelo) {
            hdr::Section(out, "Velocity header");
            // The section title is already written, so a missing velocity header leaves a note
            // under it and not an empty section.
            out += m_written[kWrVelocityHeader] ? m_probeHeaderText : std::string("*** not found ***");
        }
        // The processing configuration is included only when a wave parameter file is being
        // written in the same conversion.
        if (m_outputs[kOutWaveParams].IsOpen())
            out += FormatProcessingConfiguration();
        if (type == kInstrumentCorvaneProfiler || type == kInstrumentMeridane || type == kInstrumentQumo)
            out += FormatCellDistances();
    }
    // WriteDataFileFormat is handed the file itself, not out, so the collected text has to be
    // written first to stay ahead of the format description.
    file.Write(out);
    if (!headerOnly)
        WriteDataFileFormat(file, baseName, options);
}
