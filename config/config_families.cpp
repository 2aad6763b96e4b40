// Instrument families of the planning model: the defaults that put a plan
// into a family (SetDefaults, SetInstrument) and the one recalculation that
// brings a plan up to date after any change (Recalculate).
//
// A plan either computes its register image from its physical settings, or,
// after it was loaded from an instrument's records (FollowRegisters), derives
// the physical settings from the registers. KeepExtraRegisters keeps the
// derived settings of a loaded image instead of recomputing them.
//
// Rounding and division follow plan_math.h: a zero divisor from a damaged
// plan counts as 1, so every step stays finite, also for plans that skip
// validation.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "config/cconfig.h"
#include "config/plan_math.h"
#include "config/plan_notices.h"
#include "config/record_helpers.h"
#include "platform/calendar.h"

using planmath::Div;
using planmath::HalfAway;
using planmath::IDiv;
using planmath::ToInt16;
using planmath::ToStep;

namespace {

constexpr double kClass210 = 210000.0;
constexpr double kClass410 = 410000.0;
constexpr double kClass610 = 610000.0;
constexpr double kClass1010 = 1010000.0;

// Frequency of the profiler's fixed Z-cell timing set.
constexpr double kZCellFrequency = 2000000.0;

// Fixed head frequencies of the families that ignore the caller's.
constexpr double kStilonFrequency = 6000000.0;
constexpr double kPointeloFrequency = 10000000.0;
constexpr double kDefaultFrequency = 2000000.0;

constexpr double kDegreesPerRadian = 57.29577951308232;

bool IsSet(std::int32_t flag) { return flag != 0; }

// A 16-bit register read as the signed count the conversions take.
std::int16_t Signed16(std::uint16_t reg) { return static_cast<std::int16_t>(reg); }

double CosBeam() { return std::cos(GetGlobalBeamAngle() / kDegreesPerRadian); }

// The current local time as an OLE date; 0 when the clock gives no valid date.
double OleNow()
{
    SYSTEMTIME now = plat::GetClock().LocalNow();
    double date = 0.0;
    if (!plat::SystemTimeToOleDate(now, date))
        date = 0.0;
    return date;
}

}  // namespace

// ---- Defaults ----------------------------------------------------------------

void CConfig::SetDefaults()
{
    // The model's messages always come from the program's own string table
    // here, so there is no message source to reset.
    MeanPower = 0.0;
    EnergyRequired = 0.0;
    HighResolution = 0;
    AltHeadType = 0;
    AltMeridaneMode = 0;
    AppOption28 = 0;
    Flag32 = 0;
    AppOption40 = 0;
    ImmPowerModel = 0;
    AppOption1246 = 0;
    ProfilerFourBeams = 0;
    Flag76 = 0;
    Vl4rxPlatform = 0;
    CustomWaveSamples = 0;
    ImmEnabled = 0;
    ImmDeviceId = 0;
    ImmPowerLow = 0;
    ImmAsciiFormat = 0;
    Flag72 = 0;
    Flag1270 = 0;
    WpEnabled = 0;

    ZlrCapable = 1;

    WpDistanceFromBottom = 0.5;
    WpBandSeparation = 0.2;
    WpWord210Bit0 = 0;
    WpOutputNmea = 0;
    WpWaveParameters = 1;
    WpBandParameters = 0;
    WpEnergySpectra = 0;
    WpFourierCoefficients = 0;
    WpSerialOutput = 0;
    WpOutputBytes = 0;
    SetWaveParamDefaults();

    // Passing through every family initialises every field a family sets;
    // the plan ends as a family-0 plan.
    for (int family = kCorvaneMeter; family <= kPointelo; ++family)
        SetInstrument(3, family, 0, kDefaultFrequency);
    SetInstrument(3, kCorvaneMeter, 0, kDefaultFrequency);
}

void CConfig::SetInstrument(int beams, int family, int subType, double frequency)
{
    InstrumentType = family;
    BlockId = kBlockId;

    NumberOfBeams = static_cast<std::uint16_t>(std::max(beams, IsSet(Vl4rxPlatform) ? 1 : 3));
    HeadBeams = static_cast<std::uint16_t>(beams);

    UserWord190 = 42;
    BatteryCapacity = 50.0;
    NumberOfCells = 1;
    CellSize = 1.0;
    Value660 = 0.0;
    Flag1154 = 0;
    WavesEnabled = 0;
    Flag2420 = 0;
    BeamVelocityRange = 100.0;
    HorizontalVelocityRange = 100.0;
    AssumedDuration = 30.0;

    switch (family) {
    case kStilon:
        Frequency = kStilonFrequency;
        ProfileInterval = 600;
        SamplingRateCode = 3;
        VelocityRangeCode = 4;
        BurstMode = 0;
        BurstSamples = 10;
        CoordinateSystem = 0;
        SoundSpeedFixed = 0;
        SoundSpeedSetting = 1525.0;
        SalinitySetting = 35.0;
        Mode554 = 0;
        StilonFlag1254 = 0;
        StilonOutputCode = 3;
        AssumedDuration = 1.0;
        break;

    case kCorvaneProfiler:
        Frequency = frequency;
        ProfilerSubType = subType;
        Flag76 = 0;
        if (IsSet(HighResolution)) {
            Flag32 = 0;
            ProfileInterval = 1;
            CellSize = VerticalToBeamFine(frequency < kClass1010 ? 0.05 : 0.03);
            VelocityRangeMode = 1;
            ExtendedVelocityRange = 0;
            RequestedVelocityRange = 0.25;
            ProfilerValue2016 = 2.0;
            ProfilerValue2024 = 2.0;
            Mode550 = 0;
            AssumedDuration = 1.0;
        } else {
            ProfileInterval = 600;
            NumberOfCells = 20;
            CellSize = DefaultCellSize();
            const double v = HalfAway(CosBeam() * CellSize * 100.0);
            ZCellSize = std::clamp(v * 0.01 * frequency / 2000000.0, 0.4, 2.0);
            CompassMode = 2;
            ProfilerMode684 = 13;
            Mode550 = 0;
        }
        break;

    case kQumo: {
        Frequency = frequency;
        const bool classA = frequency < kClass410;
        ProfileInterval = classA ? 900 : 600;
        NumberOfCells = classA ? 40 : 20;
        CellSize = DefaultCellSize();
        WavesEnabled = 1;
        WaveSamplingRateCode = classA ? 2 : 0;
        WaveRateRegister = IsSet(Vl4rxPlatform) ? 1 : WaveSamplingRateCode;
        WaveSamples = 1024;
        MaxWaveHeight = 10.0;
        WaveInterval = 6u * ProfileInterval;
        EstimatedDepth = classA ? 80.0 : (frequency < kClass610 ? 40.0 : 20.0);
        WaveSuvMode = 0;
        WaveIceMode = 0;
        BatteryCapacity = 540.0;
        break;
    }

    case kRavik:
        Frequency = frequency;
        NumberOfCells = 3;
        NumberOfBeams = 2;
        ProfileInterval = 300;
        AverageInterval = 120;
        CellSize = DefaultCellSize();
        BlankingDistance = DefaultBlanking();
        RavikValue610 = 0.0;
        RavikValue618 = 0.0;
        WavesEnabled = 1;
        RavikWord220 = 60;
        RavikWord221 = 150;
        RavikValue630 = 10.0;
        RavikMode626 = 0;
        break;

    case kMeridane:
        Frequency = frequency;
        if (IsSet(AltMeridaneMode)) {
            ProfileInterval = 1;
            Flag1154 = 1;
            NumberOfCells = 40;
            CellSize = DefaultCellSize();
            MeridaneValue658 = 25;
            MeridaneValue650 = 10.0;
        } else {
            ProfileInterval = 600;
            NumberOfCells = frequency < kClass210 ? 30 : 40;
            CellSize = DefaultCellSize();
            CompassMode = 2;
            Mode550 = 0;
        }
        BatteryCapacity = 540.0;
        break;

    case kPointelo:
        Frequency = kPointeloFrequency;
        SamplingRateCode = 25;
        VelocityRangeCode = 3;
        PointeloFlag1242 = 0;
        CoordinateSystem = 1;
        SoundSpeedFixed = 0;
        SoundSpeedSetting = 1525.0;
        SalinitySetting = 0.0;
        // Fixed register counts, converted with the plan's own frequency.
        T1Cm = TransmitCm(6);
        T3Cm = RangeFromSamples(7);
        ProfileInterval = 600;
        TransmitPlusReceive = T1Cm + T3Cm;
        PowerLevel = 0;
        PointeloFlag1238 = 1;
        PointeloFlag1234 = 1;
        StilonFlag1158 = 0;
        StilonFlag1162 = 0;
        StilonFlag1166 = 0;
        Mode580 = 0;
        Mode584 = 3;
        BurstMode = 0;
        BurstSamples = 10;
        Mode554 = 0;
        AssumedDuration = 1.0;
        break;

    default:
        Frequency = kDefaultFrequency;
        ProfileInterval = 600;
        if (IsSet(AltHeadType)) {
            AverageInterval = ValidAverageInterval(600);
            MeasurementLoadAuto = 1;
            BlankingDistance = DefaultBlanking();
            CompassUpdateRate = static_cast<std::uint16_t>(CompassRate(static_cast<std::int16_t>(CompassMode), 0, 600));
            SoundSpeedFixed = 0;
            SoundSpeedSetting = 1525.0;
            SalinitySetting = 35.0;
            PowerLevel = 0;
            DiagnosticsSamples = 20;
            Flag1270 = 0;
            CoordinateSystem = 0;
            DiagnosticsEnabled = 1;
            DiagnosticsInterval = 43200;
            AnalogInput1 = 0;
            AnalogInput2 = 0;
            AnalogOutputPower = 0;
            SerialCtSensor = 0;
        } else {
            CompassMode = 1;
            Mode550 = 1;
            Mode554 = 1;
        }
        break;
    }

    KeepExtraRegisters = 0;
    FollowRegisters = 0;
    CalcExtraRegisters();
    CalcUserConfiguration();

    DeploymentStart = OleNow();
    std::memset(DeploymentName, 0, sizeof DeploymentName);
    std::memset(Comment, 0, sizeof Comment);

    Recalculate();
}

// ---- Recalculation -----------------------------------------------------------

namespace {

// The timing distances of the plan's own registers.
void DeriveFromRegisters(CConfig& p)
{
    p.T1Cm = p.TransmitCm(Signed16(p.T1));
    p.BlankingDistance = p.BlankingFromCounts(Signed16(p.T1), Signed16(p.T2));
    p.T3Cm = p.RangeFromSamples(Signed16(p.T3));
    p.T4Cm = p.PingIntervalCm(Signed16(p.T4));
    p.T5Cm = p.BurstIntervalCm(Signed16(p.T5));
}

// Samples per average of the Stilon registers to its sampling-rate code.
std::int32_t StilonRateCode(std::uint16_t averageInterval)
{
    const std::int16_t a = Signed16(averageInterval);
    if (a <= 8)
        return 6;
    if (a <= 16)
        return 5;
    if (a <= 32)
        return 4;
    if (a <= 64)
        return 3;
    if (a <= 128)
        return 2;
    if (a <= 256)
        return 1;
    return 0;
}

// Wave-cell distances of a loaded wave register set (families 2, 3 and 5).
void DeriveWaveCell(CConfig& p)
{
    p.WaveT1Cm = p.TransmitCm(Signed16(p.WaveT1));
    p.WaveCellPosition = p.BlankingFromCounts(Signed16(p.WaveT1), Signed16(p.WaveT2));
    p.WaveT3Cm = HalfAway(p.RangeFromSamples(Signed16(p.WaveT3)) / 256.0);
}

// The beams over which the register image spreads the pings of a load.
std::int16_t BeamsOfPings(const CConfig& p)
{
    if (p.InstrumentType == CConfig::kCorvaneProfiler && IsSet(p.ProfilerFourBeams))
        return 4;
    return Signed16(p.NumberOfBeams);
}

// The measurement load shown for the plan's pings, after the register image
// was computed from the plan's entries: the load the pings stand for. When
// the pings come from a load entered by hand (not from the averaging) and
// that load, taken as an entry, would give other pings (the two conversions
// round), the load shown must still give the plan's pings, or each
// recalculation would wear the load down: the entered load stays when the
// pings are the ones it stands for; when the time budget of the ping interval
// holds the pings below that, the load shown is the smallest that gives the
// plan's pings, never more than the entered one.
void ShowLoadOfPings(CConfig& p, std::int16_t beams)
{
    const std::int16_t shown = p.LoadFromPings(Signed16(p.NumberOfPings), beams, p.Flag1154);
    if (IsSet(p.MeasurementLoadAuto) || shown == p.MeasurementLoad) {
        p.MeasurementLoad = shown;
        return;
    }
    const std::int16_t entered = p.MeasurementLoad;
    const std::uint16_t pings = p.NumberOfPings;
    p.MeasurementLoad = shown;
    p.CalcUserConfiguration();
    if (p.NumberOfPings == pings)
        return;
    if (p.PingsOfLoad(entered, BeamsOfPings(p), p.Flag1154) != pings) {
        // The pings grow with the load: the smallest load up to the entered
        // one that reaches the plan's pings gives exactly these.
        std::int32_t lo = std::min<std::int32_t>(entered, 0);
        std::int32_t hi = entered;
        while (lo < hi) {
            const std::int32_t mid = lo + (hi - lo) / 2;
            p.MeasurementLoad = static_cast<std::int16_t>(mid);
            p.CalcUserConfiguration();
            if (p.NumberOfPings >= pings)
                hi = mid;
            else
                lo = mid + 1;
        }
        p.MeasurementLoad = static_cast<std::int16_t>(hi);
        p.CalcUserConfiguration();
        if (p.NumberOfPings == pings)
            return;
    }
    p.MeasurementLoad = entered;
    p.CalcUserConfiguration();
}

}  // namespace

void CConfig::DeriveSettings()
{
    const double f = Frequency;
    const bool follow = IsSet(FollowRegisters);
    const bool keep = IsSet(KeepExtraRegisters);

    switch (InstrumentType) {
    case kStilon:
        if (keep) {
            T1Cm = TransmitCm(Signed16(T1));
            T3Cm = RangeFromSamples(Signed16(T3));
            TransmitPlusReceive = T1Cm + T3Cm;
        } else {
            CalcExtraRegisters();
        }
        if (!follow) {
            const std::int16_t base = VelocityRangeCode >= 0 && VelocityRangeCode <= 5 ? 44
                                      : VelocityRangeCode == 6                       ? 200
                                                                                     : 110;
            MeasurementLoad = ToInt16(MinMeasurementLoad(base, VelocityRangeCode));
            CalcUserConfiguration();
        } else {
            DeriveFromRegisters(*this);
            T1Lag2Cm = TransmitCm(Signed16(T1Lag2));
            SamplingRate = static_cast<double>(IDiv(512, AverageInterval));
            SamplingRateCode = StilonRateCode(AverageInterval);
            VelocityRangeCode = VelocityRangeCodeOf(Signed16(RegisterA));
            TransmitPlusReceive = T1Cm + T3Cm;
            MeasurementLoad = ToInt16(MinMeasurementLoad(Signed16(T4), VelocityRangeCode));
        }
        break;

    case kPointelo:
        T1Cm = TransmitCm(Signed16(T1));
        T3Cm = RangeFromSamples(Signed16(T3));
        TransmitPlusReceive = T1Cm + T3Cm;
        if (!follow) {
            CalcUserConfiguration();
        } else {
            DeriveFromRegisters(*this);
            T1Lag2Cm = TransmitCm(Signed16(T1Lag2));
            SamplingRateCode = static_cast<std::int32_t>(IDiv(50000, AverageInterval));
            SamplingRate = SamplingRateCode;
            VelocityRangeCode = VelocityRangeCodeOf(Signed16(RegisterA));
            TransmitPlusReceive = T1Cm + T3Cm;
        }
        break;

    case kCorvaneProfiler:
    case kQumo: {
        const bool highRes = IsSet(HighResolution);
        // Cell limit: a plan that follows a loaded image may hold what the
        // instrument allows; a computed plan keeps to 64 cells, which keeps
        // the high-resolution range within what the sampling reaches.
        const std::uint16_t limit = follow ? 128 : 64;
        if (highRes) {
            if (follow) {
                T1Cm = TransmitCm(Signed16(T1));
                BlankingDistance = BlankingFromCounts(Signed16(T1), Signed16(T2));
            }
            if (BurstMode == 1)
                AverageInterval = 1;
            if (!follow)
                CompassUpdateRate = AverageInterval;
        }
        if (!keep)
            CalcExtraRegisters();

        // Beams that enter the measurement load.
        std::int16_t b;
        if (InstrumentType == kCorvaneProfiler) {
            if (ProfilerSubType != 0) {
                NumberOfBeams = std::min<std::uint16_t>(NumberOfBeams, 3);
                b = Signed16(NumberOfBeams);
            } else {
                if (IsSet(AppOption1246))
                    NumberOfBeams = 4;
                b = Signed16(NumberOfBeams);
                if (IsSet(ProfilerFourBeams))
                    b = 4;
            }
        } else {
            b = Signed16(NumberOfBeams);
        }

        if (follow) {
            DeriveFromRegisters(*this);
            if (highRes) {
                T1Lag2Cm = TransmitCm(Signed16(T1Lag2));
                PulseDistance = BlankingFromCounts(Signed16(T1Lag2), Signed16(BlankingLag2));
                ReceiveLag2Cm = RangeFromSamples(Signed16(ReceiveLag2));
                HrRange = RegisterA * 750.0 * 216.0 / 24000000.0;
                if (f < kClass1010)
                    HrRange *= 2.0;
            } else {
                ZCellT1Cm = TransmitCm(Signed16(ZCellT1), kZCellFrequency);
                ZCellBlanking = BlankingFromCounts(Signed16(ZCellT1), Signed16(ZCellT2), kZCellFrequency);
                ZCellT3Cm = RangeFromSamples(Signed16(ZCellT3), kZCellFrequency);
                ZCellSize = HalfAway(ZCellT1Cm) * 0.01;
                ProfilerValue1898 = TransmitCm(Signed16(ProfilerReg1892));
                DeriveWaveCell(*this);
                if (InstrumentType == kQumo)
                    WavePowerLevel = 0;
                MeasurementLoad = LoadFromPings(Signed16(NumberOfPings), b, Flag1154);
                if (IsSet(WpEnabled))
                    WaveSuvMode = WpMethod == 2 ? 1 : 0;
                EstimatedDepth = HalfAway(WaveCellPosition * 0.01 / 0.78);
            }
        } else {
            if (InstrumentType == kQumo && WaveCellPositionMode != 0) {
                // The wave cell follows the estimated depth.
                const double d = EstimatedDepth;
                WaveZlrFindFirstPeak = 0;
                double lo = 1.0, hi = 4.0;
                if (f >= kClass410 && f < kClass610)
                    hi = 8.0;
                else if (f >= kClass610) {
                    lo = 0.5;
                    hi = 4.0;
                }
                const double s = std::clamp(0.12 * d, lo, hi);
                WaveCellSize = s;
                WaveCellPosition = d * 0.78 * 100.0;
                WaveZlrWindowStart = d * 0.9 - s - 0.5;
                WaveZlrWindowSize = 2.0 * (d - WaveZlrWindowStart);
            }
            CalcUserConfiguration();
            if (highRes) {
                NumberOfCells = static_cast<std::uint16_t>(CellsForRange(HrRange, CellSize, T1Cm, BlankingDistance));
                if (NumberOfCells > limit) {
                    NumberOfCells = limit;
                    if (VelocityRangeMode != 2) {
                        const double e = std::max(T1Cm + BlankingDistance, f < kClass1010 ? 14.0 : 7.0);
                        const double r = e * 0.01 + limit * CellSize;
                        HrRange = ToStep(r, 3);
                        const double v = BeamToVerticalDigits(3, HrRange);
                        if (VelocityRangeMode == 0)
                            HrVerticalRange0 = v;
                        else if (VelocityRangeMode == 1)
                            HrVerticalRange1 = v;
                        else
                            HrVerticalRange2 = v;
                    }
                    CalcUserConfiguration();
                }
            } else {
                // The register image gives a family-3 plan the beams of its head.
                if (InstrumentType == kQumo)
                    b = Signed16(NumberOfBeams);
                ShowLoadOfPings(*this, b);
            }
        }
        if (highRes && !follow) {
            const std::int16_t cells = CellsForRange(HrRange, CellSize, T1Cm, BlankingDistance);
            NumberOfCells = std::min<std::uint16_t>(static_cast<std::uint16_t>(cells), limit);
        }
        break;
    }

    default:
        // Families 4, 5, 0 and any other value.
        if (!keep)
            CalcExtraRegisters();
        if (!follow) {
            CalcUserConfiguration();
        } else {
            DeriveFromRegisters(*this);
            if (InstrumentType == kRavik) {
                RavikValue1746 = TransmitCm(Signed16(RavikReg1738));
                RavikValue1754 = BlankingFromCounts(Signed16(RavikReg1738), Signed16(RavikReg1740));
                RavikValue1762 = RangeFromSamples(Signed16(RavikReg1742));
                RavikValue1770 = BurstIntervalCm(Signed16(RavikReg1744));
            } else if (InstrumentType == kMeridane) {
                DeriveWaveCell(*this);
            }
        }
        if (follow)
            MeasurementLoad = LoadFromPings(Signed16(NumberOfPings), Signed16(NumberOfBeams), Flag1154);
        else
            ShowLoadOfPings(*this, Signed16(NumberOfBeams));
        break;
    }
}

namespace {

// Passes of Recalculate before it gives up waiting for the plan to settle.
constexpr int kMaxRecalculatePasses = 8;

using BlockImage = std::array<std::uint8_t, CConfig::kBlockSize>;

BlockImage ImageOf(const CConfig& p)
{
    BlockImage image{};
    p.Encode(image);
    return image;
}

}  // namespace

std::int32_t CConfig::RecalculatePass()
{
    DeriveSettings();
    return IsSet(Vl4rxPlatform) ? 0 : Validate();
}

std::int32_t CConfig::Recalculate()
{
    // A pass derives the settings from the entries and lets validation
    // correct them. A correction can move an entry that an earlier step of
    // the same pass had already used (the interval raised after the
    // averaging and pings were taken from it, the cells found after the
    // pings were taken from them), so passes repeat until one leaves the
    // plan as it found it: then one recalculation gives the plan, the result
    // and the message that the next one would. A text that validation shows
    // at once is shown once, however many passes fire its rule.
    const plannotice::OncePerRecalculation noticesOnce;
    std::int32_t result = RecalculatePass();
    for (int pass = 1; pass < kMaxRecalculatePasses; ++pass) {
        const BlockImage before = ImageOf(*this);
        result = RecalculatePass();
        if (ImageOf(*this) == before)
            break;
    }
    CalcPerformance();
    return result;
}
