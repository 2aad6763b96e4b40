// Loading a deployment plan from an instrument's configuration records and
// storing it into them. Both directions share a common head and tail; in
// between, every family has its own mapping of plan fields to user-record
// words and bits.
//
// Neither direction reports an error: a record with unexpected values loads
// as those values, and the recalculation that ends the load corrects and
// reports what is out of range.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "config/cconfig.h"
#include "config/plan_math.h"
#include "config/record_helpers.h"
#include "config/xq_conf.h"
#include "platform/calendar.h"

using planmath::Div;
using planmath::HalfAway;
using planmath::IDiv;
using planmath::ToInt32;

namespace {

// Both limits belong to the upper class. StoreQumo tests below 410000 and StoreProfiler tests
// 1010000 or more, so a frequency exactly on the limit counts as the higher one.
constexpr double kClass410 = 410000.0;
constexpr double kClass1010 = 1010000.0;
constexpr double kDegreesPerRadian = 57.29577951308232;

bool IsSet(std::int32_t flag) { return flag != 0; }
// Stricter than IsSet: a field holding 2 is set for IsSet but stores as a clear bit through IsOne.
// WaveRateRegister can hold 2, for example, so swapping the two helpers changes what is written.
bool IsOne(std::int32_t flag) { return flag == 1; }

// A real value kept in a 16-bit word: its whole part, low 16 bits.
WORD Word16(double value) { return static_cast<WORD>(static_cast<std::uint32_t>(ToInt32(value)) & 0xFFFF); }
// Integer fields are passed as std::int64_t{...} because a plain 32-bit argument would be
// ambiguous between the two overloads. The low 16 bits are kept without a range check: -1 gives
// 0xFFFF and 70000 gives 4464.
WORD Word16(std::int64_t value) { return static_cast<WORD>(value & 0xFFFF); }

// Bit and field access on the user record of a holder.
class UserWords {
public:
    // Keeps a reference, so each Set reaches the holder at once and a later Get sees it. Some
    // store steps rely on this and read back words that were written just before.
    explicit UserWords(CXqConf& conf) : c_(conf) {}

    WORD Get(int n) const { return c_.GetUserWord(n); }
    std::int16_t Signed(int n) const { return static_cast<std::int16_t>(c_.GetUserWord(n)); }
    void Set(int n, WORD value) { c_.SetUserWord(n, value); }

    // The word is unsigned, so the shift brings in zeros and the result is exactly 0 or 1 for k
    // from 0 to 15.
    std::int32_t Bit(int n, int k) const { return (Get(n) >> k) & 1; }
    // Changes one bit and writes the whole word back. Words such as 10, 29, 34 and 218 are filled
    // by several functions in turn, so a plain Set on them would drop the bits written earlier.
    void SetBit(int n, int k, bool on)
    {
        const WORD mask = static_cast<WORD>(1u << k);
        Set(n, on ? static_cast<WORD>(Get(n) | mask) : static_cast<WORD>(Get(n) & ~mask));
    }
    void ClearBit(int n, int k) { SetBit(n, k, false); }

    // A two-bit code at bits k and k + 1.
    std::int32_t Code2(int n, int k) const { return (Get(n) >> k) & 3; }
    void SetCode2(int n, int k, std::int32_t code)
    {
        // The mask covers both bits, so the old code is removed before the new one goes in. For k
        // = 5 it is 0x0060. A code outside 0 to 3 keeps only its low two bits, so 5 is stored as
        // 1.
        const WORD mask = static_cast<WORD>(3u << k);
        Set(n, static_cast<WORD>((Get(n) & ~mask) | ((static_cast<unsigned>(code) & 3u) << k)));
    }

    // A 32-bit value in words n (low) and n + 1 (high).
    DWORD Get32(int n) const { return static_cast<DWORD>(Get(n)) | (static_cast<DWORD>(Get(n + 1)) << 16); }
    void Set32(int n, DWORD value)
    {
        // The low half goes first, matching Get32. 86400 is 0x15180, which gives 0x5180 in word n
        // and 1 in word n + 1.
        Set(n, static_cast<WORD>(value & 0xFFFF));
        Set(n + 1, static_cast<WORD>(value >> 16));
    }

private:
    CXqConf& c_;
};

// True when the holder's hardware identification begins with "VL4RX".
bool IsVl4rxIdentification(const CXqConf& conf)
{
    // Compares exactly the five bytes at offsets 4 to 8, so whatever follows them does not matter
    // and no terminating zero is needed.
    return std::memcmp(conf.Hardware().data() + 4, "VL4RX", 5) == 0;
}

// Text of a zero-terminated plan field, never past its array.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N])
{
    // The search stops at the array's end, and a field without a zero gives a view of all N
    // characters. The view points into the field, so it must be used before the field changes or
    // goes away.
    const void* end = std::memchr(field, 0, N);
    return std::string_view(field, end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : N);
}

// ---- Seasonal dates of the Meridane family ----------------------------------

// A two-digit BCD byte; bytes above 0x98 read as 99.
int FromBcd(unsigned byte)
{
    // 0x31 reads as 31. A low digit above 9 is not rejected here, so 0x1A reads as 20;
    // SeasonDate's range check decides whether the number is usable.
    if (byte > 0x98)
        return 99;
    return static_cast<int>((byte >> 4) * 10 + (byte & 0xF));
}

unsigned ToBcd(int value)
{
    // The clamp keeps each digit within its four bits. 25 becomes 0x25, and 120 becomes 0x99.
    value = std::clamp(value, 0, 99);
    return static_cast<unsigned>((value / 10) << 4 | (value % 10));
}

// Day (low byte) and month (high byte) of an OLE date, in BCD; 0 when the
// date does not convert.
WORD SeasonWord(double oleDate)
{
    SYSTEMTIME st{};
    // The finite check comes first, so NaN and infinities never reach the calendar conversion.
    if (!std::isfinite(oleDate) || !plat::OleDateToSystemTime(oleDate, st))
        return 0;
    // The year is dropped: 15 August of any year becomes 0x0815. SeasonDate has to be given a year
    // to turn the word back into a date.
    return static_cast<WORD>(ToBcd(st.wDay) | (ToBcd(st.wMonth) << 8));
}

// Midnight of day (low byte) and month (high byte) of w in the given year.
// False when no such date exists.
bool SeasonDate(WORD w, int year, double& oleDate)
{
    const int day = FromBcd(w & 0xFF);
    const int month = FromBcd(w >> 8);
    // The month is checked before DaysInMonth is called, so that call only sees 1 to 12. The word
    // 0 that SeasonWord writes for a bad date fails here as month 0. On this path oleDate is left
    // unwritten.
    if (month < 1 || month > 12 || day < 1 || day > plat::DaysInMonth(year, month))
        return false;
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    return plat::SystemTimeToOleDate(st, oleDate);
}

}  // namespace

// ---- Loading -----------------------------------------------------------------

namespace {

// Decoders shared by several families.
void DecodeSoundAndSalinity(CConfig& p, const UserWords& u)
{
    // 16384 stands for a sound speed of 1500, so a word of 16657 gives 1524.99, rounded to 1525.
    // Salinity is kept in tenths: 350 reads as 35.0.
    p.SoundSpeedSetting = HalfAway(u.Get(30) * 1500.0 / 16384.0);
    p.SalinitySetting = u.Get(37) * 0.1;
}

void DecodeMeasurementLoad(CConfig& p, const UserWords& u)
{
    // Flag1154 must already be set, which LoadFromConf does before it calls a family loader. The
    // beams come from word 9 itself and not from NumberOfBeams, which may have been limited to the
    // head's beams.
    p.MeasurementLoad = p.LoadFromPings(u.Signed(7), u.Signed(9), p.Flag1154);
    // Marks the load as an entry, not as a result of the averaging; ShowLoadOfPings treats the two
    // differently when a later recalculation computes the registers.
    p.MeasurementLoadAuto = 0;
}

// The common decoders: sound, load, power, coordinates, compass, recorder,
// analog output, interval, cells and cell size.
void DecodeCommon(CConfig& p, const UserWords& u)
{
    // The averaging interval in word 8 is not read here, so each caller reads it. Callers may also
    // replace fields set here: LoadRavik and LoadCorvaneMeter set their own cell size afterwards.
    DecodeSoundAndSalinity(p, u);
    DecodeMeasurementLoad(p, u);
    p.PowerLevel = u.Code2(10, 5);
    p.SoundSpeedFixed = u.Bit(29, 0);
    p.CoordinateSystem = u.Get(16);
    p.CompassUpdateRate = u.Get(15);
    p.FileWrapping = u.Get(23);
    p.AnalogOutputPower = u.Bit(29, 8);
    p.ProfileInterval = u.Get(19);
    p.NumberOfCells = u.Get(17);
    p.CellSize = p.DistanceFromRegister(u.Get(18));
}

void DecodeDiagnostics(CConfig& p, const UserWords& u)
{
    // Bit 1 of word 29 and words 27 and 28 have a second use: LoadQumo reads them as the wave
    // switch and the wave interval. A family therefore has to load and store them with the same
    // meaning.
    p.DiagnosticsEnabled = static_cast<std::uint16_t>(u.Bit(29, 1));
    p.DiagnosticsInterval = u.Get32(27);
    p.DiagnosticsSamples = u.Get(31);
}

// Sampling-rate code of a Stilon averaging register (samples per average).
std::int32_t StilonRateCodeOfWord(std::int16_t w)
{
    // The limits follow 512 divided by the samples per average: 8 gives 64 and code 6, 64 gives 8
    // and code 3. The word is signed, so zero and values above 32767 also end in code 6.
    // StilonRateCode in the recalculation uses the same limits and runs at the end of the load, so
    // the two must stay equal.
    if (w <= 8)
        return 6;
    if (w <= 16)
        return 5;
    if (w <= 32)
        return 4;
    if (w <= 64)
        return 3;
    if (w <= 128)
        return 2;
    if (w <= 256)
        return 1;
    return 0;
}

void DecodeBurst(CConfig& p, const UserWords& u)
{
    // Word 226 is both switch and count. When it is 0, burst mode is off and BurstSamples keeps
    // the value the plan had before the load.
    p.BurstMode = u.Get(226) != 0 ? 1 : 0;
    if (IsSet(p.BurstMode))
        p.BurstSamples = u.Get(226);
}

void LoadQumo(CConfig& p, CXqConf& conf, const UserWords& u)
{
    const bool vl4rxId = IsVl4rxIdentification(conf);
    DecodeCommon(p, u);
    p.AverageInterval = u.Get(8);
    p.WavesEnabled = u.Bit(29, 1);
    // Bit 6 wins over bit 0, giving code 2. Without it, bit 0 alone gives code 0 or 1.
    p.WaveSamplingRateCode = u.Bit(218, 6) ? 2 : u.Bit(218, 0);
    // On a VL4RX holder the whole word is the value, read as signed. On others only bit 0 belongs
    // to this field, and StoreQumo likewise leaves the other bits alone.
    p.WaveRateRegister = vl4rxId ? u.Signed(227) : u.Bit(227, 0);
    p.WaveSamples = u.Get(223);
    p.WaveInterval = u.Get32(27);

    // Bit 1 switches the mode on and bit 2 chooses between 1 and 2. Bit 2 has no effect while bit
    // 1 is clear.
    p.WaveCellPositionMode = u.Bit(218, 1) ? 1 + u.Bit(218, 2) : 0;
    // Full scale 32767 stands for 100 percent, so 26214 gives 80. The largest word gives 200,
    // which still fits. Both percent fields take the result, because StoreQumo picks one of them
    // by the position mode.
    const auto percent = static_cast<std::uint16_t>(ToInt32(HalfAway(u.Get(219) / 327.67)));
    p.WaveCellPercent = percent;
    p.WaveCellPositionAlt = percent;
    p.WavePowerLevel = u.Code2(11, 5);
    p.WaveZlrFindFirstPeak = u.Bit(218, 3);
    p.WaveSuvMode = u.Bit(218, 4);
    p.WaveIceMode = u.Bit(218, 5);
    p.WaveT1 = u.Get(220);
    p.WaveT2 = u.Get(221);
    p.WaveT3 = u.Get(222);
    p.WaveCellSize = p.DistanceFromRegister(u.Get(222));
    p.WaveWord34Bit0 = u.Bit(34, 0);
    p.WaveWord34Bit1 = u.Bit(34, 1);
    p.WaveWord224 = u.Get(224);
    p.WaveWord225 = u.Get(225);
    p.WaveWord226 = u.Get(226);
    // Words 224 and 225 are kept twice on such an instrument, once raw in WaveWord224 and
    // WaveWord225 and once here. StoreQumo writes the raw copies first and these over them, so an
    // edit to the raw copies alone would be lost.
    if (IsSet(p.ZlrCapable)) {
        p.WaveZlrQualityThreshold = u.Get(224);
        p.ZlrCells = u.Get(225);
        p.QumoWord12 = u.Bit(12, 5);
    }
    // Uses WaveWord226, so it must follow the line that loads it. A word of 100 gives 2.390625.
    p.WaveZlrWindowSize = p.WaveWord226 * 0.02390625;
    if (IsSet(p.Vl4rxPlatform))
        p.BurstSamples = 1;

    // Onboard wave processing.
    p.WpEnabled = u.Bit(34, 14);
    // These values are scaled whole numbers: tenths for this distance and the compass offset,
    // thousandths for the band separation, frequencies and pressure offset. A word of 5 reads as
    // 0.5.
    p.WpDistanceFromBottom = u.Get(198) * 0.1;
    p.WpBandSeparation = u.Get(207) * 0.001;
    p.WpWord210Bit0 = u.Bit(210, 0);
    p.WpEnergySpectra = u.Bit(210, 1);
    p.WpFourierCoefficients = u.Bit(210, 2);
    p.WpBandParameters = u.Bit(210, 3);
    p.WpOutputNmea = u.Bit(210, 4);
    p.WpSerialOutput = u.Bit(29, 5);
    p.WpMethod = u.Get(192);
    // StoreQumo writes several of these settings to two words. The load reads 193, 194, 205, 199
    // and 201 and ignores the second copies in 195, 212, 178, 177 and 200.
    p.WpStartFrequency = u.Get(193) * 0.001;
    p.WpFrequencyStep = u.Get(197) * 0.001;
    p.WpEndFrequency = u.Get(194) * 0.001;
    // The offsets may be negative, so these two words are read as signed: 0xFFF6 is -10 and gives
    // -0.010.
    p.WpPressureOffset = u.Signed(205) * 0.001;
    p.WpCompassOffset = u.Signed(199) * 0.1;
    p.WpSpectrumSource = u.Get(202);
    p.WpSmoothingBins = u.Get(201);
    p.WpSensorMask = u.Get(203);
}

void LoadCorvaneMeter(CConfig& p, const UserWords& u)
{
    DecodeCommon(p, u);
    // The averaging interval is stored in word 8 like in every other family;
    // reading it back keeps a loaded plan from writing a stale one.
    p.AverageInterval = u.Get(8);
    DecodeDiagnostics(p, u);
    p.Flag1270 = u.Bit(29, 3);
    p.Flag72 = u.Bit(34, 12);
    p.SerialCtSensor = u.Bit(29, 9);
    p.NumberOfCells = u.Get(17);
    // Replaces the size DecodeCommon took from word 18. In this family StoreCorvaneMeter puts T3
    // in that word, so it does not hold a cell size.
    p.CellSize = 0.75;
}

void LoadStilon(CConfig& p, const UserWords& u)
{
    p.RegisterA = u.Get(224);
    p.RegisterB = u.Get(225);
    p.ProfileInterval = u.Get(19);
    p.AverageInterval = u.Get(8);
    p.SamplingRateCode = StilonRateCodeOfWord(u.Signed(8));
    // Must come before Mode584 is decoded below, since the conversion of word 228 depends on the
    // velocity range.
    p.VelocityRangeCode = p.VelocityRangeCodeOf(u.Signed(224));
    DecodeBurst(p, u);
    p.CoordinateSystem = u.Get(16);
    p.SoundSpeedFixed = u.Bit(29, 0);
    DecodeSoundAndSalinity(p, u);
    p.PowerLevel = u.Code2(10, 5);
    p.Mode580 = u.Bit(29, 2);
    p.Mode584 = p.RegisterToTransmitCode(u.Get(228), p.VelocityRangeCode);
    p.AnalogOutputPower = u.Bit(29, 8);
    p.CompassUpdateRate = u.Get(15);
    p.FileWrapping = u.Get(23);
    p.NumberOfCells = u.Get(17);
    p.CellSize = p.DistanceFromRegister(u.Get(18));
    p.StilonFlag1254 = u.Bit(29, 6);
    // Only the low byte decides. Any other byte gives 0, and StoreStilon writes code 0 as 0x4ECC,
    // whose low byte 0xCC is in none of the cases, so code 0 survives a store and load.
    switch (u.Get(12) & 0xFF) {
    case 0xD2: p.StilonOutputCode = 1; break;
    case 0xD3: p.StilonOutputCode = 2; break;
    case 0xC3: p.StilonOutputCode = 3; break;
    default: p.StilonOutputCode = 0; break;
    }
    // The word is split into two bytes that StoreStilon joins again: 0x1234 gives 0x34 here and
    // 0x12 in the high part.
    p.StilonWord13Low = u.Get(13) & 0xFF;
    p.StilonWord13High = u.Get(13) >> 8;
}

void LoadPointelo(CConfig& p, CXqConf& conf, const UserWords& u)
{
    p.RegisterA = u.Get(224);
    p.RegisterB = u.Get(225);
    p.PointeloReg1976 = u.Get(253);
    p.PointeloReg1978 = u.Get(254);
    p.PointeloReg1930 = u.Bit(29, 11);
    p.PointeloFlag1238 = u.Bit(11, 0);
    // LoadFromConf reads this same bit as SynchronousPings for every family. Here it has its own
    // field, and StoreToConf leaves bits 2 and 3 of word 10 alone for a Pointelo plan so that this
    // value stays.
    p.PointeloReg1946 = u.Bit(10, 3);
    p.PointeloReg1934 = u.Bit(29, 10);
    p.PointeloReg1938 = u.Get(234);
    p.PointeloReg1940 = u.Get(235);
    p.PointeloReg1942 = u.Get(236);
    p.PointeloReg1944 = u.Get(237);
    // Stored inverted: a set bit means 0. StorePointelo applies the same inversion.
    p.PointeloReg1950 = u.Bit(29, 12) ? 0 : 1;
    p.PointeloReg1954 = u.Get(230);
    p.PointeloReg1956 = u.Code2(11, 5);
    p.PointeloReg1968 = u.Bit(29, 14);
    p.PointeloReg1960 = u.Bit(11, 1);
    p.PointeloReg1972 = u.Bit(29, 15);
    p.AverageInterval = u.Get(8);
    // The rate is 50000 divided by the averaging word: 2000 gives 25. A word of 0 counts as 1.
    p.SamplingRateCode = static_cast<std::int32_t>(IDiv(50000, u.Get(8)));
    p.VelocityRangeCode = p.VelocityRangeCodeOf(u.Signed(224));
    p.PowerLevel = u.Code2(10, 5);
    p.CoordinateSystem = u.Get(16);
    p.SoundSpeedFixed = u.Bit(29, 0);
    DecodeSoundAndSalinity(p, u);
    p.PointeloFlag1234 = u.Bit(10, 10);
    p.Mode580 = u.Bit(29, 2);
    p.Mode584 = p.RegisterToTransmitCode(u.Get(228), p.VelocityRangeCode);
    DecodeBurst(p, u);
    p.ProfileInterval = u.Get(19);
    p.AnalogOutputPower = u.Bit(29, 8);
    p.CompassUpdateRate = u.Get(15);
    p.FileWrapping = u.Get(23);
    p.NumberOfCells = u.Get(17);
    p.CellSize = p.DistanceFromRegister(u.Get(18));
    // The head word only counts when the holder itself reports a Pointelo; otherwise the flag is
    // cleared.
    p.PointeloFlag1242 = (conf.GetInstrumentType() == kInstrumentPointelo && conf.GetHeadWord(99) > 100) ? 1 : 0;
}

void LoadRavik(CConfig& p, const UserWords& u)
{
    p.RavikReg1740 = u.Get(223);
    p.RavikReg1742 = u.Get(224);
    p.RavikReg1778 = u.Get(222);
    DecodeCommon(p, u);
    DecodeDiagnostics(p, u);
    p.RavikWord221 = u.Get(221);
    p.RavikValue1150 = u.Code2(218, 5);
    p.AverageInterval = u.Get(8);
    // Word 18 is converted to T3Cm first and the cell size is taken from it, in the same units
    // StoreRavik uses on the way back. The recalculation that ends the load then sets T3Cm again
    // from register T3.
    p.T3Cm = 100.0 * p.DistanceFromRegister(u.Get(18));
    p.CellSize = p.T3Cm * 0.01;
    // The wave switch is bit 7 in this family, because bit 1 holds the diagnostics switch that
    // DecodeDiagnostics has just read.
    p.WavesEnabled = u.Bit(29, 7);
    p.RavikWord220 = u.Get(220);
    // Signed thousandths: a word holding -250 gives -0.25.
    p.RavikValue618 = u.Signed(219) * 0.001;
}

void LoadMeridane(CConfig& p, const UserWords& u)
{
    DecodeCommon(p, u);
    p.AverageInterval = u.Get(8);
    DecodeDiagnostics(p, u);

    p.SeasonalSchedule = u.Bit(34, 4);
    // The record keeps only day and month, so the dates are placed in the current local year.
    const int year = plat::GetClock().LocalNow().wYear;
    double season2 = 0.0;
    // The third season is read only when the second one is a real date. If word 213 is unusable,
    // both start dates keep what the plan held before.
    if (SeasonDate(u.Get(213), year, season2)) {
        p.Season2Start = season2;
        SYSTEMTIME st{};
        // Places the third season in the year of the second, falling back to the current year if
        // the date does not convert back.
        const int year2 = plat::OleDateToSystemTime(season2, st) ? st.wYear : year;
        double season3 = 0.0;
        if (SeasonDate(u.Get(215), year2, season3))
            p.Season3Start = season3;
    }
    p.Season2Interval = u.Get(214);
    p.Season3Interval = u.Get(216);
    p.MeridaneReg2076 = u.Bit(34, 3);
    p.MeridaneReg2080 = u.Get(217);
    p.MeridaneReg1880 = u.Bit(29, 15);

    // The mode comes from the hardware option, which LoadFromConf evaluates before this call.
    // Without it the fields below keep their earlier values.
    if (IsSet(p.AltMeridaneMode)) {
        p.MeridaneReg1822 = u.Bit(218, 0);
        p.MeridaneReg1826 = u.Bit(218, 1);
        p.MeridaneReg1830 = u.Code2(218, 5);
        std::int32_t* flags[8] = {&p.MeridaneReg1782, &p.MeridaneReg1786, &p.MeridaneReg1790, &p.MeridaneReg1794,
                                  &p.MeridaneReg1798, &p.MeridaneReg1802, &p.MeridaneReg1806, &p.MeridaneReg1810};
        // The place in the array is the bit number in word 12. StoreMeridane lists the fields in
        // the same order, so a change to one list needs the same change in the other.
        for (int i = 0; i < 8; ++i)
            *flags[i] = u.Bit(12, i);
        // Bit 5 of word 12 halves the count, dropping a remainder: 25 pings give 12.
        const int n = u.Bit(12, 5) ? u.Get(7) / 2 : u.Get(7);
        const double angle = 25.0 / kDegreesPerRadian;
        // Both distances grow with the ping count. With 20 pings and a word of 10, this one is
        // sin(25°) * 10 * 20 * 0.1, about 8.45, and the next about 866. With no pings both are 0.
        p.MeridaneValue1834 = std::sin(angle) * u.Get(222) * n * 0.1;
        p.MeridaneValue1842 = std::cos(angle) * u.Get(226) * 0.0478 * n * 100.0;
        p.MeridaneReg1814 = u.Signed(13);
        p.MeridaneReg1818 = u.Get(14);
        p.MeridaneReg1850 = u.Get(224);
        p.MeridaneReg1854 = u.Get(225);
        p.MeridaneReg1858 = u.Get(220);
        p.MeridaneReg1860 = u.Get(221);
        p.MeridaneReg1862 = u.Get(227);
    }
}

void LoadProfiler(CConfig& p, const UserWords& u)
{
    const bool highRes = IsSet(p.HighResolution);
    // The two branches read different register sets, and the fields of the branch not taken keep
    // their earlier values. HighResolution therefore has to be set before this call.
    if (!highRes) {
        p.ZCellT1 = u.Get(234);
        p.ZCellT2 = u.Get(235);
        p.ZCellT3 = u.Get(236);
        p.WaveT1 = u.Get(220);
        p.WaveT2 = u.Get(221);
        p.WaveT3 = u.Get(222);
        p.WaveWord224 = u.Get(224);
        p.WaveWord225 = u.Get(225);
        p.WaveWord226 = u.Get(226);
        p.ProfilerFourBeams = u.Bit(34, 8);
        // With four beams, words 224 and 225 have a second reading beside the wave words just
        // loaded, and words 243 to 254 hold twelve more registers. StoreProfiler writes these
        // values last, over the wave words.
        if (IsSet(p.ProfilerFourBeams)) {
            p.ProfilerReg1894 = u.Get(224);
            p.ProfilerReg1892 = u.Get(225);
            for (int i = 0; i < 12; ++i)
                p.ProfilerReg1906[i] = u.Get(243 + i);
        }
        p.ProfilerReg1980 = u.Bit(29, 7);
        p.AverageInterval = u.Get(8);
        p.MeasurementLoad = p.LoadFromPings(u.Signed(7), u.Signed(9), p.Flag1154);
    } else {
        p.T1Lag2 = u.Get(231);
        p.BlankingLag2 = u.Get(189);
        p.ReceiveLag2 = u.Get(188);
        p.RegisterA = u.Get(240);
        p.RegisterB = u.Get(241);
        // The second velocity register doubles as the switch: any value but 0 means the extended
        // range is on.
        p.ExtendedVelocityRange = u.Get(241) != 0 ? 1 : 0;
        p.AverageInterval = u.Get(8);
    }

    p.MeasurementLoadAuto = 0;
    p.CompassUpdateRate = u.Get(15);
    p.CoordinateSystem = u.Get(16);
    p.PowerLevel = u.Code2(10, 5);
    p.ZCellPowerLevel = u.Code2(10, 14);
    p.SoundSpeedFixed = u.Bit(29, 0);
    DecodeSoundAndSalinity(p, u);
    // One bit fills both this field and WavesEnabled, so the two agree after a load.
    p.DiagnosticsEnabled = static_cast<std::uint16_t>(u.Bit(29, 1));
    p.WavesEnabled = u.Bit(29, 1);
    p.WaveCellSize = p.DistanceFromRegister(u.Get(222));
    p.WaveSamplingRateCode = u.Bit(218, 6) ? 2 : u.Bit(218, 0);
    p.WaveSamples = u.Get(223);
    p.WaveInterval = u.Get32(27);
    p.WavePowerLevel = u.Code2(11, 5);
    p.FileWrapping = u.Get(23);
    p.AnalogOutputPower = u.Bit(29, 8);
    p.ProfileInterval = u.Get(19);
    p.NumberOfCells = u.Get(17);
    p.CellSize = p.DistanceFromRegister(u.Get(18));
    p.ProfilerSubType = u.Bit(34, 15);

    if (!highRes) {
        p.BurstSamples = u.Get(226);
    } else {
        // Needs the cell size read just above. The cell count is taken from word 17 as a signed
        // number.
        p.VerticalRange = p.VerticalDistance(u.Signed(17), p.CellSize);
        p.ProfilerValue2016 = u.Get(242) * 0.01;
        // The record has one word for two plan fields, since StoreProfiler writes whichever the
        // velocity range mode selects. Filling both gives the same value back whichever is stored
        // next.
        p.ProfilerValue2024 = p.ProfilerValue2016;
        // Only two modes can be told apart in the record, so a plan stored with mode 2 loads as
        // mode 1.
        p.VelocityRangeMode = u.Bit(233, 2) ? 0 : 1;
        p.BurstMode = u.Get(226) != 0 ? 1 : 0;
        if (IsSet(p.BurstMode)) {
            p.BurstSamples = u.Get(226);
            // Bursts per second from the burst interval; an interval of 0
            // counts as 1 and gives the slowest code.
            const std::int64_t q = IDiv(512, p.T5);
            // Exclusive upper limits for codes 0 to 6, and the first match wins. A T5 of 128 gives
            // 4, which is below 5 and so code 2; a T5 of 8 gives 64 and code 6. A rate of 65 or
            // more matches none and stays at code 0.
            static const std::int64_t kBelow[7] = {2, 3, 5, 9, 17, 33, 65};
            p.SamplingRateCode = 0;
            for (int code = 0; code < 7; ++code) {
                if (q < kBelow[code]) {
                    p.SamplingRateCode = code;
                    break;
                }
            }
        }
        p.ProfilerReg2036 = u.Code2(34, 4);
        p.ProfilerReg2040 = u.Code2(34, 6);
    }
}

}  // namespace

// The order matters: family and hardware options first, then the registers and flags the family
// loaders depend on, then the loader, and last the recalculation that derives the physical
// settings. followRegisters is the mode the plan is left in, not the one used for the load.
void CConfig::LoadFromConf(CXqConf& conf, std::int32_t followRegisters)
{
    UserWords u(conf);

    // A zero word means no duration was stored, so the default of 30 is used.
    AssumedDuration = u.Get(187) != 0 ? u.Get(187) : 30.0;
    InstrumentType = conf.ClassifyInstrument();

    const bool vl4rxId = IsVl4rxIdentification(conf);
    const WORD option = conf.GetHardwareWord(15);
    ZlrCapable = (vl4rxId || option == kFirmwareOptionZlr || option == kFirmwareOptionWaveProcessing ||
                  option == kFirmwareOptionIce)
                     ? 1
                     : 0;
    HighResolution = option == kFirmwareOptionHighResolution ? 1 : 0;
    AltMeridaneMode = option == kFirmwareOptionMeridaneAlternative ? 1 : 0;
    Vl4rxPlatform = vl4rxId ? 1 : 0;

    // A zero word leaves the plan's current value, which is 42 after SetInstrument.
    if (u.Get(190) != 0)
        UserWord190 = u.Get(190);
    // For other families, or a holder without these settings, the plan's Imm fields stay as they
    // were. StoreToConf uses the same condition.
    if ((InstrumentType == kCorvaneMeter || InstrumentType == kCorvaneProfiler) && conf.HasImm()) {
        ImmEnabled = u.Bit(34, 9);
        ImmDeviceId = u.Get(191);
        ImmPowerLow = u.Bit(34, 10);
        ImmAsciiFormat = u.Bit(34, 11);
    }
    // Cleared for every family, because LoadCorvaneMeter is the only loader that sets it again.
    // Otherwise a value from the previous plan would remain.
    Flag72 = 0;

    // A 200 kHz head is kept as 190 kHz, in the holder's head record too.
    Frequency = 1000.0 * conf.GetHeadFrequency();

    // The register image is copied unconverted. It must be in place before the family loaders run,
    // since LoadProfiler uses T5, and the recalculation derives the distances from it.
    T1 = u.Get(2);
    T1Lag2 = u.Get(231);
    T2 = u.Get(3);
    T3 = u.Get(4);
    T4 = u.Get(5);
    T5 = u.Get(6);
    NumberOfPings = u.Get(7);
    HeadBeams = conf.GetHeadWord(110);
    // These two families take word 9 as it stands, as it may hold 4 for a four-beam plan. The
    // others are limited to the beams of the head: 3 in the word with a two-beam head gives 2.
    if (InstrumentType == kCorvaneProfiler || InstrumentType == kQumo)
        NumberOfBeams = u.Get(9);
    else
        NumberOfBeams = u.Signed(9) <= static_cast<std::int16_t>(HeadBeams) ? u.Get(9) : HeadBeams;

    ContinuousProfile = u.Bit(10, 1);
    // Inverted: a set bit means the pings are not synchronous.
    SynchronousPings = u.Bit(10, 3) ? 0 : 1;
    UserWord12 = u.Get(12);
    UserWord13 = u.Get(13);
    UserWord14 = u.Get(14);
    UserWord32 = u.Get(32);
    UserWord33 = u.Get(33);
    UserWord229 = u.Get(229);
    // Has to be known before the family loaders, which pass it to LoadFromPings when they turn
    // pings into a load.
    Flag1154 = (u.Get(6) == 128 && InstrumentType == kCorvaneMeter) ? 1 : 0;
    Word34Bit2 = u.Bit(34, 2);

    switch (InstrumentType) {
    case kQumo: LoadQumo(*this, conf, u); break;
    case kStilon: LoadStilon(*this, u); break;
    case kPointelo: LoadPointelo(*this, conf, u); break;
    case kRavik: LoadRavik(*this, u); break;
    case kMeridane: LoadMeridane(*this, u); break;
    case kCorvaneProfiler: LoadProfiler(*this, u); break;
    default: LoadCorvaneMeter(*this, u); break;
    }

    // This flag is not read from the record, so a loaded plan has it at 0. EncodeStilonFlags then
    // sets bit 7 of word 10 when the plan is stored.
    StilonFlag1158 = 0;
    if (InstrumentType == kStilon || InstrumentType == kPointelo) {
        StilonFlag1162 = u.Bit(10, 9);
        StilonFlag1166 = u.Bit(10, 8);
    } else {
        StilonFlag1162 = 0;
        StilonFlag1166 = 0;
    }
    int mode1 = 0, mode2 = 0;
    conf.GetAnalogInputs(mode1, mode2);
    AnalogInput1 = mode1;
    AnalogInput2 = mode2;

    // With both flags set, the recalculation takes the loaded registers as given and derives the
    // settings from them. With either one clear it would compute registers from settings that are
    // not yet up to date. KeepExtraRegisters stays set after the load.
    KeepExtraRegisters = 1;
    FollowRegisters = 1;
    Recalculate();

    // The recalculation may correct the cell count; for a high-resolution plan the count in the
    // record is put back.
    if (IsSet(HighResolution) && NumberOfCells != u.Get(17))
        NumberOfCells = u.Get(17);
    // Set last, so the caller's choice applies from the next recalculation on and not to the one
    // above.
    FollowRegisters = followRegisters;
}

// ---- Storing -----------------------------------------------------------------

namespace {

// The encoders shared by several families.
void EncodeCommon(const CConfig& p, CXqConf& conf, UserWords& u)
{
    // Leaves out what differs between families, namely the intervals, the cells and word 18. The
    // coordinate system is missing here because StoreToConf writes it for all families.
    u.SetCode2(10, 5, p.PowerLevel);
    u.SetBit(29, 0, IsOne(p.SoundSpeedFixed));
    conf.SetSoundSpeed(p.SoundSpeedSetting);
    conf.SetSalinity(p.SalinitySetting);
    u.Set(15, p.CompassUpdateRate);
    u.Set(23, p.FileWrapping);
    conf.SetAnalogInputs(p.AnalogInput1, p.AnalogInput2);
    u.SetBit(29, 8, IsOne(p.AnalogOutputPower));
}

void EncodeDiagnostics(const CConfig& p, UserWords& u)
{
    // StoreQumo and StoreProfiler do not call this, because they keep the wave switch and wave
    // interval in the same bit and words.
    u.SetBit(29, 1, p.DiagnosticsEnabled == 1);
    u.Set32(27, p.DiagnosticsInterval);
    u.Set(31, p.DiagnosticsSamples);
}

// Wave sampling-rate code into word 218: code 1 sets bit 0, code 2 bit 6.
void EncodeWaveRate(const CConfig& p, UserWords& u)
{
    // Both bits are written each time, so code 0 clears them and a previous code cannot linger.
    u.SetBit(218, 0, p.WaveSamplingRateCode == 1);
    u.SetBit(218, 6, p.WaveSamplingRateCode == 2);
}

// The Stilon and Pointelo output flags of word 10 bits 7-9.
void EncodeStilonFlags(const CConfig& p, UserWords& u)
{
    // Clears bits 7 to 9 together, because the lines below only set bits.
    u.Set(10, static_cast<WORD>(u.Get(10) & ~0x0380));
    if (p.StilonFlag1158 == 0)
        u.SetBit(10, 7, true);
    if (IsSet(p.StilonFlag1162))
        u.SetBit(10, 9, true);
    // This flag brings bit 9 with it, so after a load StilonFlag1162 reads as set too. With
    // StilonFlag1158 at 0 and only this flag set, the result is 0x0380.
    if (IsSet(p.StilonFlag1166)) {
        u.SetBit(10, 8, true);
        u.SetBit(10, 9, true);
    }
}

// Ratio words of two velocity registers: 65536 r, 32768 r and 16384 r with
// r = a / b (0 when b is 0), from word `first` on.
void EncodeRatio(UserWords& u, int first, double a, double b)
{
    // A ratio of 0.25 gives 16384, 8192 and 4096. The check on b keeps the division finite for a
    // plan whose second register is unused.
    const double r = b == 0.0 ? 0.0 : a / b;
    u.Set(first, Word16(HalfAway(65536.0 * r)));
    u.Set(first + 1, Word16(HalfAway(32768.0 * r)));
    u.Set(first + 2, Word16(HalfAway(16384.0 * r)));
}

// A pair of velocity registers a and b into words regWord and regWord + 1,
// and from word first on: the period word k / (a clockHz), the fixed words
// 32768 and 16384, and the ratio words of the pair.
void EncodeVelocityRegisters(UserWords& u, int regWord, int first, std::uint16_t a, std::uint16_t b, double k,
                             double clockHz)
{
    u.Set(regWord, a);
    u.Set(regWord + 1, b);
    // With k = 1.44e13 and a clock of 24 MHz this is 600000 / a, so a register of 200 gives 3000.
    // A register of 0 counts as a divisor of 1. The function fills six words in a row from first
    // on.
    u.Set(first, Word16(HalfAway(Div(k, a * clockHz))));
    u.Set(first + 1, 32768);
    u.Set(first + 2, 16384);
    EncodeRatio(u, first + 3, a, b);
}

void StoreQumo(const CConfig& p, CXqConf& conf, UserWords& u)
{
    u.Set(19, p.ProfileInterval);
    u.Set(17, p.NumberOfCells);
    u.Set(18, Word16(std::int64_t{p.DistanceToRegister(p.CellSize)}));
    u.Set(8, p.AverageInterval);
    u.SetBit(29, 1, IsOne(p.WavesEnabled));
    u.ClearBit(29, 3);
    EncodeWaveRate(p, u);
    // Replaces the bit 6 that EncodeWaveRate has just written, so this line must stay after that
    // call. Except on a VL4RX plan, the frequency alone decides: set below 410 kHz, clear from
    // there up, whatever the rate code says.
    if (!IsSet(p.Vl4rxPlatform))
        u.SetBit(218, 6, p.Frequency < kClass410);
    // Asks the holder and not the plan's Vl4rxPlatform, as LoadQumo does, so the word is written
    // in the form the same holder is later read in.
    if (IsVl4rxIdentification(conf))
        u.Set(227, Word16(std::int64_t{p.WaveRateRegister}));
    else
        u.SetBit(227, 0, IsOne(p.WaveRateRegister));
    u.Set(223, Word16(std::int64_t{p.WaveSamples}));
    u.Set32(27, p.WaveInterval);
    EncodeCommon(p, conf, u);
    u.ClearBit(29, 4);

    u.SetBit(218, 1, p.WaveCellPositionMode == 1 || p.WaveCellPositionMode == 2);
    u.SetBit(218, 2, p.WaveCellPositionMode == 2);
    // Mode 1 stores its own percent field and the other modes store the alternative one. The one
    // not chosen is not kept in the record.
    conf.SetUserWord219Percent(
        static_cast<std::int16_t>(p.WaveCellPositionMode == 1 ? p.WaveCellPercent : p.WaveCellPositionAlt));
    u.SetCode2(11, 5, p.WavePowerLevel);
    u.SetBit(218, 3, IsSet(p.WaveZlrFindFirstPeak));
    u.SetBit(218, 4, IsSet(p.WaveSuvMode));
    u.SetBit(218, 5, IsSet(p.WaveIceMode));
    u.Set(220, p.WaveT1);
    u.Set(221, p.WaveT2);
    u.Set(222, p.WaveT3);
    u.SetBit(34, 0, IsOne(p.WaveWord34Bit0));
    u.SetBit(34, 1, IsOne(p.WaveWord34Bit1));
    u.Set(224, p.WaveWord224);
    u.Set(225, p.WaveWord225);
    u.Set(226, p.WaveWord226);
    // Must follow the raw words above: on a capable instrument these two values take the place of
    // WaveWord224 and WaveWord225.
    if (IsSet(p.ZlrCapable)) {
        u.Set(224, Word16(std::int64_t{p.WaveZlrQualityThreshold}));
        u.Set(225, Word16(std::int64_t{p.ZlrCells}));
        u.SetBit(12, 5, IsOne(p.QumoWord12));
    }
    u.Set(32, p.UserWord32);
    u.Set(33, p.UserWord33);

    // Onboard wave processing.
    u.SetBit(34, 14, IsSet(p.WpEnabled));
    // The reset comes before the writes to words 177 to 212 below, which it would otherwise undo.
    // Words 187 and 190 lie in the same range and are written by StoreToConf only after this
    // function returns.
    conf.ResetUserWords172To212();
    u.Set(198, Word16(std::trunc(p.WpDistanceFromBottom * 10.0)));
    u.Set(207, Word16(std::trunc(p.WpBandSeparation * 1000.0)));
    u.SetBit(210, 0, IsOne(p.WpWord210Bit0));
    u.SetBit(210, 1, IsSet(p.WpEnergySpectra));
    u.SetBit(210, 2, IsSet(p.WpFourierCoefficients));
    u.SetBit(210, 3, IsSet(p.WpBandParameters));
    u.SetBit(210, 4, IsOne(p.WpOutputNmea));
    u.SetBit(29, 5, IsSet(p.WpSerialOutput));
    u.Set(192, Word16(std::int64_t{p.WpMethod}));
    const WORD start = Word16(std::trunc(p.WpStartFrequency * 1000.0));
    u.Set(193, start);
    u.Set(195, start);
    u.Set(197, Word16(std::trunc(p.WpFrequencyStep * 1000.0)));
    const WORD end = Word16(std::trunc(p.WpEndFrequency * 1000.0));
    u.Set(194, end);
    u.Set(212, end);
    // Twice the end frequency plus one step, in thousandths: an end of 0.5 and a step of 0.01 give
    // 1010. It is derived from the other settings, so LoadQumo does not read it back.
    const WORD doubled = Word16(std::trunc((2.0 * p.WpEndFrequency + p.WpFrequencyStep) * 1000.0));
    u.Set(196, doubled);
    u.Set(211, doubled);
    const WORD pressure = Word16(std::trunc(p.WpPressureOffset * 1000.0));
    u.Set(205, pressure);
    u.Set(178, pressure);
    const WORD compass = Word16(std::trunc(p.WpCompassOffset * 10.0));
    u.Set(199, compass);
    u.Set(177, compass);
    u.Set(202, Word16(std::int64_t{p.WpSpectrumSource}));
    u.Set(200, Word16(std::int64_t{p.WpSmoothingBins}));
    u.Set(201, Word16(std::int64_t{p.WpSmoothingBins}));
    u.Set(203, Word16(std::int64_t{p.WpSensorMask}));
}

void StoreCorvaneMeter(const CConfig& p, CXqConf& conf, UserWords& u)
{
    u.Set(19, p.ProfileInterval);
    u.Set(8, p.AverageInterval);
    u.ClearBit(29, 0);
    u.ClearBit(29, 3);
    EncodeCommon(p, conf, u);
    EncodeDiagnostics(p, u);
    u.SetBit(29, 3, IsOne(p.Flag1270));
    u.ClearBit(29, 4);
    u.SetBit(34, 12, IsOne(p.Flag72));
    u.SetBit(29, 9, IsOne(p.SerialCtSensor));
    // This family stores one cell whatever NumberOfCells holds, and word 18 carries the T3
    // register. LoadCorvaneMeter therefore sets a fixed cell size.
    u.Set(17, 1);
    u.Set(18, p.T3);
    u.Set(32, p.UserWord32);
    u.Set(33, p.UserWord33);
}

void StoreStilon(const CConfig& p, CXqConf& conf, UserWords& u)
{
    u.Set(19, p.ProfileInterval);
    u.Set(8, p.AverageInterval);
    u.Set(226, IsSet(p.BurstMode) ? p.BurstSamples : 0);
    u.ClearBit(29, 3);
    // Must come before the velocity registers are encoded, because the next line reads this bit
    // back to choose the constant. Range codes 4 to 6 use one ten times larger.
    u.SetBit(29, 4, p.VelocityRangeCode >= 4 && p.VelocityRangeCode <= 6);
    EncodeVelocityRegisters(u, 224, 218, p.RegisterA, p.RegisterB, u.Bit(29, 4) ? 1.44e13 : 1.44e12, 24000000.0);
    u.SetBit(29, 2, IsOne(p.Mode580));
    // The register depends on the velocity range as well as the code, and LoadStilon decodes it
    // with the same pair.
    u.Set(228, Word16(std::int64_t{p.TransmitCodeToRegister(p.Mode584, p.VelocityRangeCode)}));
    EncodeCommon(p, conf, u);
    EncodeStilonFlags(p, u);
    u.Set(17, 1);
    u.Set(18, p.T3);
    u.SetBit(29, 6, IsOne(p.StilonFlag1254));
    WORD output;
    // LoadStilon recognises these words by their low byte alone, so a new output word needs a low
    // byte of its own and a matching case there.
    switch (p.StilonOutputCode) {
    case 1: output = 0x2AD2; break;
    case 2: output = 0x2AD3; break;
    case 3: output = 0x49C3; break;
    default: output = 0x4ECC; break;
    }
    u.Set(12, output);
    u.Set(13, static_cast<WORD>((p.StilonWord13Low & 0xFF) | ((p.StilonWord13High & 0xFF) << 8)));
}

void StorePointelo(const CConfig& p, CXqConf& conf, UserWords& u)
{
    u.Set(8, p.AverageInterval);
    u.ClearBit(29, 3);
    // The range codes that set this bit are 3 to 5 here, not 4 to 6 as in StoreStilon. It has to
    // be written before k is chosen from it below.
    u.SetBit(29, 4, p.VelocityRangeCode >= 3 && p.VelocityRangeCode <= 5);
    EncodeCommon(p, conf, u);
    EncodeStilonFlags(p, u);
    u.SetBit(10, 10, IsSet(p.PointeloFlag1234));
    u.SetBit(29, 2, IsOne(p.Mode580));
    u.Set(228, Word16(std::int64_t{p.TransmitCodeToRegister(p.Mode584, p.VelocityRangeCode)}));
    u.Set(19, p.ProfileInterval);
    u.Set(226, IsSet(p.BurstMode) ? p.BurstSamples : 0);
    conf.SetPointeloOption(p.PointeloFlag1242);
    const double k = u.Bit(29, 4) ? 3e13 : 3e12;
    EncodeVelocityRegisters(u, 224, 218, p.RegisterA, p.RegisterB, k, 40000000.0);
    // The second register pair uses the same constant and clock as the first. Its own words are
    // 253 and 254, with the derived ones in 247 to 252.
    EncodeVelocityRegisters(u, 253, 247, p.PointeloReg1976, p.PointeloReg1978, k, 40000000.0);
    u.SetBit(29, 11, IsSet(p.PointeloReg1930));
    u.SetBit(11, 0, IsSet(p.PointeloFlag1238));
    u.SetBit(10, 3, IsSet(p.PointeloReg1946));
    u.SetBit(29, 10, IsSet(p.PointeloReg1934));
    u.Set(234, p.PointeloReg1938);
    u.Set(235, p.PointeloReg1940);
    u.Set(236, p.PointeloReg1942);
    u.Set(237, p.PointeloReg1944);
    u.SetBit(29, 12, p.PointeloReg1950 == 0);
    u.Set(230, p.PointeloReg1954);
    u.SetCode2(11, 5, p.PointeloReg1956);
    u.SetBit(29, 14, IsSet(p.PointeloReg1968));
    u.SetBit(11, 1, IsSet(p.PointeloReg1960));
    u.SetBit(29, 15, IsSet(p.PointeloReg1972));
    u.Set(17, 1);
    u.Set(18, p.T3);
}

void StoreRavik(const CConfig& p, CXqConf& conf, UserWords& u)
{
    u.Set(19, p.ProfileInterval);
    u.Set(8, p.AverageInterval);
    // T3Cm is multiplied by 0.01 to get the unit the register conversion takes, the reverse of
    // LoadRavik.
    u.Set(18, Word16(std::int64_t{p.DistanceToRegister(p.T3Cm * 0.01)}));
    u.ClearBit(29, 3);
    u.SetBit(29, 7, IsOne(p.WavesEnabled));
    u.Set(220, p.RavikWord220);
    conf.SetUserWord219Milli(p.RavikValue618);
    EncodeCommon(p, conf, u);
    EncodeDiagnostics(p, u);
    u.Set(221, p.RavikWord221);
    u.SetCode2(218, 5, p.RavikValue1150);
    u.Set(223, p.RavikReg1740);
    u.Set(224, p.RavikReg1742);
    u.Set(222, p.RavikReg1778);
    u.Set(32, p.UserWord32);
    u.Set(33, p.UserWord33);
}

void StoreMeridane(const CConfig& p, CXqConf& conf, UserWords& u)
{
    u.Set(19, p.ProfileInterval);
    u.Set(17, p.NumberOfCells);
    u.Set(18, Word16(std::int64_t{p.DistanceToRegister(p.CellSize)}));
    if (IsSet(p.AltMeridaneMode)) {
        u.SetBit(218, 0, IsOne(p.MeridaneReg1822));
        u.SetBit(218, 1, IsOne(p.MeridaneReg1826));
        u.SetCode2(218, 5, p.MeridaneReg1830);
        const std::int32_t flags[8] = {p.MeridaneReg1782, p.MeridaneReg1786, p.MeridaneReg1790, p.MeridaneReg1794,
                                       p.MeridaneReg1798, p.MeridaneReg1802, p.MeridaneReg1806, p.MeridaneReg1810};
        // Word 12 is built from zero, so its upper eight bits end up clear and nothing of the
        // holder's defaults stays in it.
        WORD w12 = 0;
        for (int i = 0; i < 8; ++i)
            if (IsSet(flags[i]))
                w12 = static_cast<WORD>(w12 | (1u << i));
        u.Set(12, w12);
        // The two distances are coded per ping: the plan's own pings go into
        // word 7 first (the common tail writes the same value again), so the
        // words agree with the ping count the instrument runs with.
        u.Set(7, p.NumberOfPings);
        conf.SetUserWord222Distance(p.MeridaneValue1834);
        conf.SetUserWord226Distance(p.MeridaneValue1842);
        u.Set(13, Word16(std::int64_t{p.MeridaneReg1814}));
        u.Set(14, Word16(std::int64_t{p.MeridaneReg1818}));
        u.Set(224, Word16(std::int64_t{p.MeridaneReg1850}));
        u.Set(225, Word16(std::int64_t{p.MeridaneReg1854}));
        u.Set(220, p.MeridaneReg1858);
        u.Set(221, p.MeridaneReg1860);
        u.Set(227, p.MeridaneReg1862);
    }
    u.Set(8, p.AverageInterval);
    EncodeCommon(p, conf, u);
    EncodeDiagnostics(p, u);
    u.ClearBit(29, 4);
    u.SetBit(34, 4, IsOne(p.SeasonalSchedule));
    // A date that does not convert is stored as 0, which LoadMeridane rejects and so keeps the
    // date its plan already has.
    u.Set(213, SeasonWord(p.Season2Start));
    u.Set(214, p.Season2Interval);
    u.Set(215, SeasonWord(p.Season3Start));
    u.Set(216, p.Season3Interval);
    u.SetBit(34, 3, IsOne(p.MeridaneReg2076));
    u.Set(217, Word16(std::int64_t{p.MeridaneReg2080}));
    u.SetBit(29, 15, IsOne(p.MeridaneReg1880));
    u.Set(32, p.UserWord32);
    u.Set(33, p.UserWord33);
}

void StoreProfiler(const CConfig& p, CXqConf& conf, UserWords& u)
{
    const bool highRes = IsSet(p.HighResolution);
    u.Set(19, p.ProfileInterval);
    u.Set(17, p.NumberOfCells);
    u.Set(18, Word16(std::int64_t{p.DistanceToRegister(p.CellSize)}));
    u.SetBit(34, 15, p.ProfilerSubType != 0);
    u.Set(8, p.AverageInterval);
    u.Set(15, p.CompassUpdateRate);
    u.SetCode2(10, 5, p.PowerLevel);
    u.SetCode2(10, 14, p.ZCellPowerLevel);
    u.ClearBit(29, 0);
    u.ClearBit(29, 3);
    u.SetBit(29, 0, IsOne(p.SoundSpeedFixed));
    conf.SetSoundSpeed(p.SoundSpeedSetting);
    conf.SetSalinity(p.SalinitySetting);
    u.SetBit(29, 1, p.DiagnosticsEnabled == 1);
    u.SetBit(29, 1, IsOne(p.WavesEnabled));
    u.Set(222, Word16(std::int64_t{p.DistanceToRegister(p.WaveCellSize)}));
    EncodeWaveRate(p, u);
    u.Set(223, Word16(std::int64_t{p.WaveSamples}));
    u.Set32(27, p.WaveInterval);
    u.SetCode2(11, 5, p.WavePowerLevel);
    u.Set(23, p.FileWrapping);
    u.ClearBit(29, 4);
    conf.SetAnalogInputs(p.AnalogInput1, p.AnalogInput2);
    u.SetBit(29, 8, IsOne(p.AnalogOutputPower));
    u.Set(220, p.WaveT1);
    u.Set(221, p.WaveT2);
    u.Set(222, p.WaveT3);
    u.Set(224, p.WaveWord224);
    u.Set(225, p.WaveWord225);
    u.Set(226, p.WaveWord226);
    u.Set(32, p.UserWord32);
    u.Set(33, p.UserWord33);
    // Must come after the wave words, as it overwrites 224 and 225. LoadProfiler reads them in
    // this second sense only when bit 8 of word 34 is set.
    if (IsSet(p.ProfilerFourBeams)) {
        u.Set(224, Word16(std::int64_t{p.ProfilerReg1894}));
        u.Set(225, p.ProfilerReg1892);
        for (int i = 0; i < 12; ++i)
            u.Set(243 + i, p.ProfilerReg1906[i]);
    }
    u.SetBit(34, 8, IsOne(p.ProfilerFourBeams));
    u.SetBit(29, 7, IsSet(p.ProfilerReg1980));

    if (!highRes) {
        u.Set(234, p.ZCellT1);
        u.Set(235, p.ZCellT2);
        u.Set(236, p.ZCellT3);
        // Replaces the WaveWord226 written above. Outside high resolution, the number of burst
        // samples decides what word 226 holds.
        u.Set(226, p.BurstSamples);
        return;
    }

    u.ClearBit(29, 4);
    // The scale s below is chosen by reading this bit back, so it has to be settled first. A
    // horizontal range under 0.5 makes the scale ten times larger.
    u.SetBit(29, 4, p.HorizontalVelocityRange < 0.5);
    u.Set(231, p.T1Lag2);
    u.Set(189, p.BlankingLag2);
    u.Set(188, p.ReceiveLag2);
    u.Set(240, p.RegisterA);
    u.Set(241, p.RegisterB);
    const bool fine = p.Frequency >= kClass1010;
    const double F = fine ? 2000000.0 : 1000000.0;
    const double D = fine ? 111111.11111111111 : 55555.555555555555;
    const double s = u.Bit(29, 4) ? 10000.0 : 1000.0;
    // F and D double together for the fine class, so v is about 41.67 in both.
    const double v = (1500.0 / (2.0 * F)) * D;
    const double x = Div(v, 2.0 * p.RegisterA) * s;
    // The factors 2^-15 and 65536 make this 2x, which is 41.67 * s / RegisterA. A register of 100
    // gives 417 with s = 1000 and 4167 with s = 10000. A register of 0 counts as a divisor of 1.
    u.Set(234, Word16(HalfAway(x * std::ldexp(1.0, -15) * 65536.0)));
    u.Set(235, 32768);
    u.Set(236, 16384);
    const double y = Div(v, 2.0 * p.RegisterB) * s * std::ldexp(1.0, -15) * 65536.0;
    u.Set(237, Word16(HalfAway(y)));
    u.Set(238, Word16(HalfAway(32768.0 * y)));
    u.Set(239, Word16(HalfAway(16384.0 * y)));
    // Bit 2 of word 233 tells LoadProfiler the mode, and word 242 gets the value of that mode in
    // hundredths, so 2.0 is stored as 200.
    if (p.VelocityRangeMode == 0) {
        u.SetBit(233, 2, true);
        u.Set(242, Word16(std::trunc(100.0 * p.ProfilerValue2016)));
    } else {
        u.Set(242, Word16(std::trunc(100.0 * p.ProfilerValue2024)));
    }
    u.Set(226, IsSet(p.BurstMode) ? p.BurstSamples : 0);
    u.SetCode2(34, 4, p.ProfilerReg2036);
    u.SetCode2(34, 6, p.ProfilerReg2040);
    u.SetBit(29, 10, IsSet(p.ExtendedVelocityRange) && p.ProfilerReg2040 == 0);
}

}  // namespace

void CConfig::StoreToConf(CXqConf& conf)
{
    UserWords u(conf);
    // The defaults come first, because the encoders below change single bits and selected words
    // and leave the rest as found. The family store follows, and the common tail comes last, so
    // its values stand in the words both write.
    conf.SetDefaults(InstrumentType);
    u.ClearBit(29, 3);

    switch (InstrumentType) {
    case kQumo: StoreQumo(*this, conf, u); break;
    case kStilon: StoreStilon(*this, conf, u); break;
    case kPointelo: StorePointelo(*this, conf, u); break;
    case kRavik: StoreRavik(*this, conf, u); break;
    case kMeridane: StoreMeridane(*this, conf, u); break;
    case kCorvaneProfiler: StoreProfiler(*this, conf, u); break;
    default: StoreCorvaneMeter(*this, conf, u); break;
    }

    u.Set(16, Word16(std::int64_t{CoordinateSystem}));
    u.Set(2, T1);
    u.Set(231, T1Lag2);
    u.Set(3, T2);
    u.Set(4, T3);
    u.Set(5, T4);
    u.Set(6, T5);
    u.Set(7, NumberOfPings);
    // Only the record gets 4; the plan's NumberOfBeams is unchanged. A later load reads the 4 back
    // from word 9.
    const bool fourBeams =
        InstrumentType == kCorvaneProfiler && !IsSet(HighResolution) && IsSet(ProfilerFourBeams);
    u.Set(9, fourBeams ? 4 : NumberOfBeams);

    // Reads words 5, 8, 9 and 225 back, so it must stay after both the family store and the tail
    // writes above.
    if (InstrumentType == kStilon) {
        // Samples per average over the time the pings of one sample take.
        double q = u.Get(8) / 512.0;
        if (u.Get(225) != 0)
            q *= 0.5;
        // With 64 in word 8, 110 in word 5, three beams and word 225 at 0, this is 0.125 /
        // 0.02014, stored as 6. A second velocity register in use halves q, and the result is 3.
        u.Set(227, Word16(HalfAway(Div(q, 2.0 * u.Get(5) * u.Get(9) / 32768.0))));
    }

    // Clears bits 0 and 1, but only bit 1 is written again, so bit 0 is stored clear.
    u.Set(10, static_cast<WORD>(u.Get(10) & ~0x0003));
    u.SetBit(10, 1, IsOne(ContinuousProfile));
    // A Pointelo plan is left out because StorePointelo has already put PointeloReg1946 into bit
    // 3.
    if (InstrumentType != kPointelo) {
        u.Set(10, static_cast<WORD>(u.Get(10) & ~0x000C));
        u.SetBit(10, 3, SynchronousPings == 0);
    }

    u.Set(229, UserWord229);
    u.SetBit(34, 2, IsOne(Word34Bit2));
    u.Set(190, UserWord190);
    if ((InstrumentType == kCorvaneMeter || InstrumentType == kCorvaneProfiler) && conf.HasImm()) {
        u.SetBit(34, 9, IsSet(ImmEnabled));
        u.Set(191, Word16(std::int64_t{ImmDeviceId}));
        u.SetBit(34, 10, IsOne(ImmPowerLow));
        u.SetBit(34, 11, IsOne(ImmAsciiFormat));
    }

    // Cuts the name in the plan itself, not only in the record: after a store the plan holds at
    // most six characters. The comment below is cut to 80 in the same way.
    DeploymentName[6] = '\0';
    CopyToField(conf.User().data() + 40, FieldText(DeploymentName), 6);
    u.Set(23, FileWrapping);
    conf.SetDeploymentTime(DeploymentStart);
    Comment[80] = '\0';
    CopyToField(conf.User().data() + 256, FieldText(Comment), 80);

    // The fraction is dropped, so 30.9 is stored as 30. A duration below 1 becomes 0, which
    // LoadFromConf reads as the default of 30.
    u.Set(187, Word16(std::trunc(AssumedDuration)));
}
