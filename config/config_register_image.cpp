// Register image of a deployment plan: the timing counts, pings, beams and
// mode words that the instrument's user configuration takes, computed from
// the plan's physical settings (CalcUserConfiguration), and the settings that
// follow from the family and the measurement interval (CalcExtraRegisters).
//
// Distances become counts with the plan's own frequency unless a fixed one is
// named. Rounding and division follow plan_math.h: a zero divisor from a
// damaged plan counts as 1, so every register stays finite.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "config/cconfig.h"
#include "config/plan_math.h"
#include "config/record_helpers.h"

using planmath::Div;
using planmath::HalfAway;
using planmath::IDiv;
using planmath::Low16;
using planmath::ToInt32;
using planmath::Up;

namespace {

// The tests against these limits use less-than, so a plan at exactly 410000, 610000 or 1010000 Hz
// falls into the class above the limit.
constexpr double kClass410 = 410000.0;
constexpr double kClass610 = 610000.0;
constexpr double kClass1010 = 1010000.0;

// Frequency of the profiler's fixed Z-cell timing set.
constexpr double kZCellFrequency = 2000000.0;

bool IsSet(std::int32_t flag) { return flag != 0; }

// A 32-bit count kept in a 16-bit register.
std::uint16_t Reg16(std::int64_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }

// A real value kept in a 16-bit register (its whole part, low 16 bits).
std::uint16_t Reg16Of(double value) { return Reg16(ToInt32(value)); }

// A 16-bit register read as the signed count the conversions take.
std::int16_t Signed16(std::uint16_t reg) { return static_cast<std::int16_t>(reg); }

// Register value of the profiler's high-resolution ranges: the range in
// metres over the distance of one count below and from 1010000 Hz.
double HighResRangeDivisor(double f) { return f < kClass1010 ? 324000.0 : 162000.0; }

}  // namespace

// Each case first settles the lengths in centimetres, then the counts, and only then the pings,
// because the ping formulas read T4Cm. Several inputs, among them AverageInterval,
// BlankingDistance and MeasurementLoadAuto, are settings that CalcExtraRegisters writes for some
// families, so a change made there reaches the registers only when this method runs afterwards.
void CConfig::CalcUserConfiguration()
{
    // Registers that only some families use start from zero.
    MeridaneReg1880 = 0;
    // Only the Ravik case and the profiler case outside high-resolution mode write weights here
    // further down. The other cases, and high-resolution mode, rely on these zeros to clear
    // weights left from an earlier calculation.
    std::fill(std::begin(ProfilerReg1906), std::end(ProfilerReg1906), std::uint16_t{0});
    PointeloReg1938 = 0;
    PointeloReg1940 = 0;
    PointeloReg1942 = 0;
    PointeloReg1944 = 0;
    Word34Bit2 = 1;

    const double f = Frequency;
    const std::int16_t headBeams = Signed16(HeadBeams);

    switch (InstrumentType) {
    case kQumo: {
        const double c = CellSize;
        const double cC = 100.0 * c;
        NumberOfBeams = HeadBeams;
        T1Cm = cC;
        T3Cm = cC;
        // The cell size goes in twice, in metres and in centimetres: a cell of 2 m passes 2.0 and
        // 200.0.
        T4Cm = MinPingInterval(NumberOfCells, HeadBeams, BlankingDistance, c, cC);
        T5Cm = 512.0;
        T1 = Reg16(TransmitCounts(cC));
        T2 = Reg16(BlankingCounts(BlankingDistance, cC));
        T3 = Reg16(ReceiveCounts(cC));
        // The interval that follows from the cells is used when surface tracking or waves are off,
        // and below 410000 Hz in any case. Otherwise one of the two fixed counts below applies.
        if (!IsSet(ZlrCapable) || !IsSet(WavesEnabled) || f < kClass410) {
            T4 = Reg16(PingIntervalCounts(T4Cm));
        } else {
            // Surface tracking with waves runs at a fixed ping interval.
            T4 = f < kClass610 ? 4095 : 2047;
            // The length is read back from the count so that the ping and wave-ping calculations
            // below use the interval the register holds, not the one computed from the cells.
            T4Cm = PingIntervalCm(Signed16(T4));
        }
        // Below 410000 Hz the interval has a floor of 5112 counts: 4000 is raised to 5112 and 6000
        // stays. T4Cm is recomputed from the count in both cases, so the two agree before the
        // pings are derived from it.
        if (f < kClass410) {
            T4 = std::max<std::uint16_t>(T4, 5112);
            T4Cm = PingIntervalCm(Signed16(T4));
        }
        T5 = 512;
        NumberOfPings = static_cast<std::uint16_t>(
            IsSet(MeasurementLoadAuto) ? PingsFromInterval(AverageInterval, headBeams, Flag1154, cC, T4Cm)
                                       : PingsFromLoad(MeasurementLoad, headBeams, Flag1154, cC, T4Cm));
        // The flag is 1 only when averaging fills the whole interval and no wave burst has to fit
        // in: 600 and 600 without waves gives 1, while an averaging of 60 in an interval of 600
        // gives 0.
        ContinuousProfile = (!IsSet(WavesEnabled) && ProfileInterval == AverageInterval) ? 1 : 0;
        SynchronousPings = 1;
        WaveWord34Bit0 = 0;
        WaveWord34Bit1 = 0;
        UserWord12 = 0;
        UserWord13 = 0;
        UserWord14 = 0;
        // CalcPerformance multiplies the power of a wave burst by this ping count, so the override
        // to 2 just below also lowers the power figures. The override depends on ZlrCapable and
        // the frequency, not on WavesEnabled.
        UserWord33 = static_cast<std::uint16_t>(WavePings(WaveSamplingRateCode, 4, T4Cm));
        if (IsSet(ZlrCapable) && f < kClass610)
            UserWord33 = 2;

        // The wave cell; its position plays the part of the blanking.
        const double w = WaveCellSize;
        WaveT1Cm = 100.0 * w;
        WaveT3Cm = 100.0 * w;
        WavePowerLevel = 0;
        WaveT1 = Reg16(TransmitCounts(100.0 * w));
        // Only mode 0 derives the position, one cell short of the window start and in centimetres:
        // a start of 10.0 with a cell of 2.0 gives 800. Other modes keep the position of the plan.
        // This has to come before WaveT2, which is computed from the position.
        if (WaveCellPositionMode == 0)
            WaveCellPosition = (WaveZlrWindowStart - w) * 100.0;
        WaveT2 = Reg16(BlankingCounts(WaveCellPosition, WaveT1Cm));
        WaveT3 = Reg16(ReceiveCounts(100.0 * w * 256.0));
        // The height plus 8 plus one cell, divided by the cell: a height of 10 with a cell of 2
        // gives 20 / 2 = 10 cells. The lower limit of 1 covers a damaged plan whose negative
        // height would give no cells, and a cell of zero divides as 1.
        ZlrCells = std::max(1, ToInt32(Up(Div(MaxWaveHeight + 6.0 + 2.0 + w, w))));
        WaveWord224 = 0;
        WaveWord225 = 0;
        // The whole part is kept, so the window size of 4.0 that CalcExtraRegisters sets gives 167
        // (4.0 / 0.02390625 is about 167.3).
        WaveWord226 = Reg16Of(std::trunc(WaveZlrWindowSize / 0.02390625));
        RegisterA = 0;
        RegisterB = 0;
        UserWord32 = 0;
        if (!IsSet(KeepExtraRegisters))
            SetWaveParamDefaults();
        break;
    }

    case kStilon: {
        NumberOfBeams = HeadBeams;
        // CalcVelocityPrecision computes this family's velocity ranges from RegisterA, and
        // CalcPerformance averages T1 and T1Lag2 when RegisterB is not zero, so both registers
        // have to be current before those methods run.
        RegisterA = Reg16(VelocityRangeValue(VelocityRangeCode));
        RegisterB = Reg16(VelocityRangeLag2Value(VelocityRangeCode));
        // Samples per average by sampling rate.
        static constexpr std::uint16_t kSamples[] = {256, 128, 64, 32, 16, 8};
        // Codes 1 to 6 pick from the table, and every other code, 0 included, gives 512.
        // SamplingRate is derived from the result further down: code 3 gives 64 samples and a rate
        // of 512 / 64 = 8.
        AverageInterval = (SamplingRateCode >= 1 && SamplingRateCode <= 6) ? kSamples[SamplingRateCode - 1] : 512;
        NumberOfPings = 1;
        UserWord229 = 0;
        StilonWord13Low = 17;
        StilonWord13High = 15;
        T1 = Reg16(TransmitCounts(T1Cm));
        T1Lag2 = 2;
        T2 = 16;
        T3 = Reg16(ReceiveCounts(T3Cm));
        // The ping interval that the velocity range needs at this load.
        T4 = Reg16Of(MinMeasurementLoad(MeasurementLoad, VelocityRangeCode));
        T5 = 512;
        T1Lag2Cm = TransmitCm(2);
        // For this family the blanking is a result, not an input: it follows from T1 and the fixed
        // count 16, which has to match T2 above. A blanking distance already in the plan is
        // overwritten.
        BlankingDistance = BlankingFromCounts(Signed16(T1), 16);
        // The direction is the reverse of the profiling families: the count comes first, from the
        // velocity range and the load, and the length is converted from it.
        T4Cm = PingIntervalCm(Signed16(T4));
        T5Cm = 512.0;
        ContinuousProfile = 1;
        DiagnosticsInterval = 43200;
        UserWord12 = 0;
        UserWord13 = 0;
        UserWord14 = 0;
        DiagnosticsEnabled = 0;
        DiagnosticsSamples = 20;
        SamplingRate = static_cast<double>(IDiv(512, AverageInterval));
        UserWord32 = 1;
        UserWord33 = 20;
        SynchronousPings = 1;
        break;
    }

    case kPointelo: {
        NumberOfBeams = HeadBeams;
        RegisterA = Reg16(VelocityRangeValue(VelocityRangeCode));
        RegisterB = Reg16(VelocityRangeLag2Value(VelocityRangeCode));
        std::uint16_t base;
        // Each velocity range code has its own pair of counts, and a code outside 0 to 5 takes 150
        // and 320. The second count takes part in the ping interval below.
        switch (VelocityRangeCode) {
        case 0: PointeloReg1976 = 35; PointeloReg1978 = 60; base = 35; break;
        case 1: PointeloReg1976 = 55; PointeloReg1978 = 150; base = 55; break;
        case 2: PointeloReg1976 = 55; PointeloReg1978 = 140; base = 55; break;
        case 3: PointeloReg1976 = 155; PointeloReg1978 = 320; base = 155; break;
        case 4: PointeloReg1976 = 325; PointeloReg1978 = 625; base = 325; break;
        case 5: PointeloReg1976 = 550; PointeloReg1978 = 1050; base = 550; break;
        default: PointeloReg1976 = 150; PointeloReg1978 = 320; base = 150; break;
        }
        // The ping interval has to exceed both lags and the table counts, so the largest of them
        // is taken and a margin added. With code 3 and lags of no more than 320, T4 becomes 320 +
        // 185 = 505 with the flag set and 445 without it. The sum is formed in 64 bits, and Reg16
        // then keeps its low 16 bits.
        const std::int64_t t = std::max({std::int64_t{RegisterA}, std::int64_t{RegisterB}, std::int64_t{base},
                                         std::int64_t{PointeloReg1978}});
        T4 = Reg16(t + (IsSet(PointeloFlag1242) ? 185 : 125));
        // For this family the code field holds the sampling rate in hertz.
        AverageInterval = Reg16(IDiv(50000, SamplingRateCode));
        // The code is used directly, without the table of the Stilon case: a code of 100 gives a
        // rate of 100 and an averaging of 50000 / 100 = 500. A code of 0 divides as 1, and 50000
        // still fits the register.
        SamplingRate = SamplingRateCode;
        NumberOfPings = 1;
        UserWord229 = 0;
        T1 = Reg16(TransmitCounts(T1Cm));
        T1Lag2 = T1;
        T2 = 50;
        T3 = Reg16(ReceiveCounts(T3Cm));
        T5 = 512;
        T1Lag2Cm = TransmitCm(Signed16(T1));
        // As in the Stilon case the blanking is derived, here from T1 and the fixed 50 that T2
        // holds. The two constants have to change together.
        BlankingDistance = BlankingFromCounts(Signed16(T1), 50);
        T4Cm = PingIntervalCm(Signed16(T4));
        T5Cm = 512.0;
        PointeloReg1938 = 200;
        PointeloReg1940 = 200;
        PointeloReg1942 = 200;
        PointeloReg1944 = 200;
        UserWord12 = 0;
        UserWord13 = 0;
        UserWord14 = 0;
        DiagnosticsEnabled = 0;
        PointeloReg1954 = 6;
        PointeloReg1930 = 0;
        PointeloReg1934 = 0;
        PointeloReg1946 = 0;
        PointeloReg1950 = 0;
        PointeloReg1960 = 0;
        PointeloReg1964 = 0;
        PointeloReg1968 = 0;
        PointeloReg1972 = 0;
        PointeloReg1956 = IsSet(PointeloFlag1238) ? 2 : 3;
        ContinuousProfile = 1;
        SynchronousPings = 1;
        DiagnosticsInterval = 43200;
        DiagnosticsSamples = 20;
        UserWord32 = 1;
        UserWord33 = 20;
        break;
    }

    case kRavik: {
        NumberOfBeams = HeadBeams;
        double cC = 100.0 * CellSize;
        // The cell cannot reach beyond the largest distance a register holds.
        const double longest = 100.0 * DistanceFromRegister(65535);
        // CellSize itself is not shortened, only cC. The calls below therefore take cC / 100.0 as
        // the cell in metres, so that a shortened cell is used consistently.
        if (longest < cC)
            cC = longest;
        // CalcPerformance reads this family's cell size from T3Cm, so the limit above reaches the
        // power figures too. The transmit length is half the receive length: a cell of 2 m gives
        // T3Cm 200 and T1Cm 100, and the blanking count is taken with the halved length.
        T3Cm = cC;
        T1Cm = cC / 2.0;
        T4Cm = MinPingInterval(NumberOfCells, HeadBeams, BlankingDistance, cC / 100.0, cC);
        T5Cm = 512.0;
        T1 = Reg16(TransmitCounts(T1Cm));
        T2 = Reg16(BlankingCounts(BlankingDistance, T1Cm));
        T3 = Reg16(ReceiveCounts(T3Cm));
        T4 = Reg16(PingIntervalCounts(T4Cm));
        T5 = 512;
        NumberOfPings = static_cast<std::uint16_t>(
            IsSet(MeasurementLoadAuto) ? PingsFromInterval(AverageInterval, headBeams, Flag1154, 0.0, T4Cm)
                                       : PingsFromLoad(MeasurementLoad, headBeams, Flag1154, 0.0, T4Cm));
        ContinuousProfile = ProfileInterval == AverageInterval ? 1 : 0;
        UserWord32 = 4;
        SynchronousPings = 1;
        // A second ping count for four beams at a load of 100, whatever HeadBeams and
        // MeasurementLoad say. It needs its own ping interval because MinPingInterval takes the
        // beam count. CalcPerformance multiplies UserWord33 by UserWord32 in the diagnostics term
        // of this family.
        const double p4 = MinPingInterval(NumberOfCells, 4, BlankingDistance, cC / 100.0, cC);
        UserWord33 = static_cast<std::uint16_t>(PingsFromLoad(100, 4, Flag1154, 0.0, p4));

        // The fixed second timing set.
        RavikReg1738 = 12;
        RavikReg1740 = 5;
        RavikReg1742 = 416;
        RavikReg1744 = 512;
        RavikReg1778 = 40;
        // These four lengths are conversions of the counts just above (12, 5, 416 and 512),
        // written out again as literals. A change to one of the counts has to be made here as
        // well.
        RavikValue1746 = TransmitCm(12);
        RavikValue1754 = BlankingFromCounts(12, 5);
        RavikValue1762 = RangeFromSamples(416);
        RavikValue1770 = 512.0;
        static constexpr std::int16_t kWeights[12] = {0, 0, 0, 0, -246, -51, 139, 229, 238, 11, -124, -195};
        // Negative weights are stored as their 16-bit two's complement pattern: -246 becomes
        // 65290. A reader of the array has to take the words as signed.
        for (std::size_t i = 0; i < 12; ++i)
            ProfilerReg1906[i] = static_cast<std::uint16_t>(kWeights[i]);
        UserWord12 = 0;
        UserWord13 = 0;
        UserWord14 = 0;
        RegisterA = 0;
        RegisterB = 0;
        break;
    }

    case kMeridane: {
        const double cC = 100.0 * CellSize;
        NumberOfBeams = HeadBeams;
        T1Cm = cC;
        T3Cm = cC;
        T4Cm = MinPingInterval(NumberOfCells, HeadBeams, BlankingDistance, CellSize, cC);
        T5Cm = 512.0;
        // The second timing set is written only in this mode. Without it those registers and
        // values keep what the plan already holds.
        if (IsSet(AltMeridaneMode)) {
            T5Cm = 256.0;
            MeridaneReg1822 = 1;
            MeridaneReg1826 = 0;
            MeridaneReg1782 = 0;
            MeridaneReg1786 = 0;
            MeridaneReg1790 = 0;
            MeridaneReg1794 = 0;
            MeridaneReg1798 = 0;
            MeridaneReg1802 = 0;
            MeridaneReg1806 = 0;
            MeridaneReg1810 = 0;
            MeridaneReg1814 = 0;
            MeridaneReg1818 = 0;
            MeridaneValue1834 = 10.0;
            MeridaneValue1842 = 10.0;
            MeridaneReg1850 = 0;
            MeridaneReg1854 = 0;
            // The second timing set: its cell size, blanking and cells.
            MeridaneValue1864 = 100.0 * MeridaneValue650;
            // The second set has its own number of cells, blanking and cell size, but shares the
            // beam count with the first.
            MeridaneValue1872 = MinPingInterval(MeridaneValue658, HeadBeams, MeridaneValue1178, MeridaneValue650,
                                                MeridaneValue1864);
            MeridaneReg1858 = Reg16(TransmitCounts(MeridaneValue1864));
            MeridaneReg1860 = Reg16(BlankingCounts(MeridaneValue1864, MeridaneValue1178));
            MeridaneReg1862 = Reg16(PingIntervalCounts(MeridaneValue1872));
        }
        T1 = Reg16(TransmitCounts(T1Cm));
        T2 = Reg16(BlankingCounts(BlankingDistance, T1Cm));
        T3 = Reg16(ReceiveCounts(T3Cm));
        T4 = Reg16(PingIntervalCounts(T4Cm));
        // T5 follows T5Cm, so it is 512, or 256 in the alternative mode. CalcPerformance scales
        // the ping energy by 512 / T5, which doubles it in that mode.
        T5 = Reg16Of(Up(T5Cm));
        // The alternative mode takes one ping whatever the load. Otherwise the pings come from the
        // averaging interval or from the load, as in the other profiling cases.
        if (IsSet(AltMeridaneMode))
            NumberOfPings = 1;
        else
            NumberOfPings = static_cast<std::uint16_t>(
                IsSet(MeasurementLoadAuto) ? PingsFromInterval(AverageInterval, headBeams, Flag1154, cC, T4Cm)
                                           : PingsFromLoad(MeasurementLoad, headBeams, Flag1154, cC, T4Cm));
        ContinuousProfile = ProfileInterval == AverageInterval ? 1 : 0;
        UserWord32 = 1;
        UserWord33 = 2;
        SynchronousPings = 1;
        break;
    }

    case kCorvaneProfiler: {
        const bool highRes = IsSet(HighResolution);
        const double cC = 100.0 * CellSize;
        UserWord229 = 0;
        // Unlike the other cases this one does not copy HeadBeams but reads NumberOfBeams from the
        // plan. The four-beam choice below changes only the local count; CalcPerformance makes the
        // same choice again from ProfilerFourBeams.
        std::int16_t beams = Signed16(NumberOfBeams);
        if (!highRes) {
            if (IsSet(ProfilerFourBeams))
                beams = 4;
            T1Cm = cC;
            T3Cm = cC;
            T4Cm = MinPingInterval(NumberOfCells, beams, BlankingDistance, CellSize, cC);
        } else {
            // Clearing the flag keeps CalcPerformance, which would otherwise count four beams, on
            // NumberOfBeams in high-resolution mode.
            ProfilerFourBeams = 0;
            UserWord229 = 30;
            T1Cm = cC;
            T3Cm = cC;
            // In high-resolution mode the ping interval follows the range instead of the cells: a
            // range of 2.0 m gives (2 + 5) × 100 + 57 = 757 cm from 1010000 Hz up and 1257 cm
            // below.
            T4Cm = (HrRange + (f >= kClass1010 ? 5.0 : 10.0)) * 100.0 + 57.0;
        }
        T5Cm = 512.0;
        T1 = Reg16(TransmitCounts(cC));
        T2 = Reg16(BlankingCounts(BlankingDistance, cC));
        T3 = Reg16(ReceiveCounts(cC));
        T4 = Reg16(PingIntervalCounts(T4Cm));
        // This value is final only outside high-resolution mode; in a burst the register is
        // recomputed from the sampling rate further down.
        T5 = 512;
        ContinuousProfile = ProfileInterval == AverageInterval ? 1 : 0;
        SynchronousPings = 1;

        // The Z-cell timing set, always at 2000000 Hz.
        const double x = 100.0 * ZCellSize;
        ZCellT1Cm = x;
        ZCellT3Cm = x;
        ZCellT1 = Reg16(TransmitCounts(x, kZCellFrequency));
        ZCellT2 = Reg16(BlankingCounts(ZCellBlanking, x, kZCellFrequency));
        ZCellT3 = Reg16(ReceiveCounts(x, kZCellFrequency));
        ProfilerReg2156 = 437;
        ProfilerValue2182 = PingIntervalCm(437);
        // One level above that of the other beams, at most 3: level 1 gives 2, and 3 stays 3. In
        // PingEnergy a higher level means less energy. High-resolution mode replaces the result
        // with 0 at the end of this case.
        ZCellPowerLevel = std::min(PowerLevel + 1, 3);

        if (!highRes) {
            // With a sub-type set, the pings are counted as if each interval were 1000 cm longer:
            // a T4Cm of 3000 enters as 4000. T4 and T4Cm themselves keep the shorter interval.
            const double p = T4Cm + (ProfilerSubType != 0 ? 1000.0 : 0.0);
            NumberOfPings = static_cast<std::uint16_t>(
                IsSet(MeasurementLoadAuto) ? PingsFromInterval(AverageInterval, beams, Flag1154, cC, p)
                                           : PingsFromLoad(MeasurementLoad, beams, Flag1154, cC, p));
            ProfilerReg1892 = 1;
            ProfilerValue1898 = TransmitCm(1);
            ProfilerReg1894 = f < kClass1010 ? 50 : 30;
            static constexpr std::int16_t kWeights[12] = {-92, -92, -92, -92, -61, -31, 0, 31, 62, 92, 123, 153};
            for (std::size_t i = 0; i < 12; ++i)
                ProfilerReg1906[i] = static_cast<std::uint16_t>(kWeights[i]);
            ProfilerReg1980 = 0;
            UserWord33 = static_cast<std::uint16_t>(WavePings(WaveSamplingRateCode, Signed16(NumberOfBeams), T4Cm));

            const double w = WaveCellSize;
            WaveT1Cm = 100.0 * w;
            WaveT3Cm = 100.0 * w;
            // The position depends on the frequency alone and overwrites the one in the plan:
            // 600000 Hz gives 100 cm. It has to be set before WaveT2, which takes it as the
            // blanking.
            if (f < kClass410)
                WaveCellPosition = 200.0;
            else if (f < kClass610)
                WaveCellPosition = 100.0;
            else if (f < kClass1010)
                WaveCellPosition = 50.0;
            else
                WaveCellPosition = 20.0;
            // Level 3 is the lowest energy in PingEnergy, whereas the Qumo case sets its wave cell
            // to 0, the highest.
            WavePowerLevel = 3;
            WaveT1 = Reg16(TransmitCounts(100.0 * w));
            WaveT2 = Reg16(BlankingCounts(WaveCellPosition, 100.0 * w));
            WaveT3 = Reg16(ReceiveCounts(100.0 * w * 256.0));
            WaveWord224 = 0;
            WaveWord225 = 0;
            WaveWord226 = 0;
            UserWord12 = 0;
            UserWord13 = 0;
            UserWord14 = 0;
            RegisterA = 0;
            RegisterB = 0;
            UserWord32 = 1;
            break;
        }

        // Only high-resolution mode gets here, as the ordinary mode has left at the break above.
        // With the update rate equal to the averaging interval, the compass term in
        // CalcPerformance comes to 55.6 divided by that interval.
        CompassUpdateRate = AverageInterval;
        // A decoded rate of 4 gives T5 = 512 / 4 = 128. CalcVelocityPrecision turns T5 back into
        // the averaging time of a burst: 128 / 512 × 512 samples = 128. T5Cm has to be converted
        // after this line, because the ping count from the load uses it.
        T5 = IsSet(BurstMode) ? Reg16(IDiv(512, DecodePowerOfTwo(SamplingRateCode))) : 512;
        T5Cm = BurstIntervalCm(Signed16(T5));
        std::int32_t n;
        if (IsSet(MeasurementLoadAuto)) {
            n = PingsFromInterval(AverageInterval, beams, Flag1154, cC, T4Cm);
        } else {
            const std::int32_t lags = IsSet(ExtendedVelocityRange) ? 2 : 1;
            n = PingsFromLoadLag2(MeasurementLoad, beams, Signed16(NumberOfCells), lags, T4Cm, T5Cm);
        }
        // Without a burst the lower limit brings short averages to about three pings in total: an
        // averaging interval of 1 requires 3 pings per unit, and long intervals add no limit. A
        // burst needs at least 2.
        if (!IsSet(BurstMode))
            n = std::max<std::int64_t>(n, IDiv(3, AverageInterval));
        else
            n = std::max(n, 2);
        // The upper limit comes after the lower ones and also keeps the count well inside the
        // signed 16-bit range in which it is read later.
        n = std::min(n, 64);
        NumberOfPings = Reg16(n);

        // The receive length in whole counts: the high byte of the register of the cell.
        T3 = static_cast<std::uint16_t>(Reg16(DistanceToRegister(CellSize)) >> 8);
        // T3 and T3Cm replace the values set in the part shared with the ordinary mode. The shift
        // leaves 0 to 255, so reading the count as signed cannot make it negative.
        T3Cm = RangeFromSamples(Signed16(T3));
        const double divisor = HighResRangeDivisor(f);
        // The lag in counts, rounded down: a range of 2.0 m gives 48000000 / 162000 = 296 from
        // 1010000 Hz up, and 148 below.
        RegisterA = Reg16Of(std::trunc(HrRange * 24000000.0 / divisor));
        if (!IsSet(ExtendedVelocityRange)) {
            // A RegisterB of zero is how CalcPerformance recognises a plan with a single lag. The
            // second set then repeats the first, so it has to be copied after T3 has its final
            // value.
            RegisterB = 0;
            T1Lag2 = T1;
            BlankingLag2 = T2;
            ReceiveLag2 = T3;
        } else {
            RegisterB = Reg16Of(std::trunc(HrRange / 3.0 * 24000000.0 / divisor));
            // The pings are shared between the two lags, so 64 becomes 32 for each.
            // CalcPerformance doubles the count again when RegisterB is not zero.
            if (RegisterB != 0)
                NumberOfPings = static_cast<std::uint16_t>(Signed16(NumberOfPings) / 2);
            const bool low = f < kClass1010;
            const double a = low ? 5.0 : 3.0;
            const double b = low ? 4.0 : 2.0;
            const double c = low ? 20.0 : 10.0;
            T1Lag2 = Reg16(TransmitCounts(std::min(a, cC)));
            BlankingLag2 = Reg16(std::int64_t{RegisterB} - T1 - BlankingCounts(cC, b));
            const std::int32_t receive = ReceiveCounts(c);
            // The second receive length may take at most a sixth of the first lag, rounded down: a
            // RegisterA of 296 allows 49 counts.
            const std::int32_t limit = static_cast<std::int32_t>(RegisterA / 6u);
            ReceiveLag2 = Reg16(std::min(receive, limit));
        }
        T1Lag2Cm = TransmitCm(Signed16(T1Lag2));
        PulseDistance = BlankingFromCounts(Signed16(T1Lag2), Signed16(BlankingLag2));
        ReceiveLag2Cm = RangeFromSamples(Signed16(ReceiveLag2));
        ZCellPowerLevel = 0;
        ProfilerReg2036 = 1;
        ProfilerReg2040 = 0;
        break;
    }

    default: {
        // Family 0 and any value outside the known families.
        T1Cm = 75.0;
        T3Cm = 75.0;
        T4Cm = 1000.0;
        // The flag shortens T5 from 512 to 128, a quarter. CalcPerformance applies the matching
        // factor of 4 to this family's energy and mean power.
        T5Cm = IsSet(Flag1154) ? 128.0 : 512.0;
        T1 = Reg16(TransmitCounts(75.0));
        T2 = Reg16(BlankingCounts(BlankingDistance, 75.0));
        T3 = Reg16(ReceiveCounts(75.0));
        T4 = Reg16(PingIntervalCounts(1000.0));
        T5 = Reg16Of(Up(T5Cm));
        NumberOfBeams = HeadBeams;
        NumberOfPings = static_cast<std::uint16_t>(
            IsSet(MeasurementLoadAuto) ? PingsFromInterval(AverageInterval, headBeams, Flag1154, 0.0, 1000.0)
                                       : PingsFromLoad(MeasurementLoad, headBeams, Flag1154, 0.0, 1000.0));
        ContinuousProfile = ProfileInterval == AverageInterval ? 1 : 0;
        UserWord12 = 0;
        UserWord13 = 0;
        UserWord14 = 0;
        RegisterA = 0;
        RegisterB = 0;
        UserWord32 = 1;
        UserWord33 = 20;
        SynchronousPings = 1;
        break;
    }
    }
}

// Overwrites settings in the plan with the defaults of its family, so values entered by hand in
// these fields do not survive a call. Where the averaging interval is derived it comes from
// ProfileInterval, which has to be set beforehand.
void CConfig::CalcExtraRegisters()
{
    const double f = Frequency;
    const std::uint16_t I = ProfileInterval;
    const std::int16_t mode550 = static_cast<std::int16_t>(Mode550);
    const std::int16_t mode554 = static_cast<std::int16_t>(Mode554);

    switch (InstrumentType) {
    case kQumo:
        // With waves the averaging leaves 5 s of the interval to the wave
        // burst, 10 s when the waves are continuous (the interval is then the
        // averaging and 10 s, so the averaging found from it stays the same).
        if (!IsSet(WavesEnabled))
            AverageInterval = ValidAverageInterval(I);
        else
            AverageInterval = ValidAverageInterval(static_cast<std::uint16_t>(I - (WaveSamples == 0 ? 10 : 5)));
        BlankingDistance = DefaultBlanking();
        MeasurementLoadAuto = 1;
        CompassUpdateRate = IsSet(WaveSuvMode) ? 1 : static_cast<std::uint16_t>(CompassRate(2, 0, I));
        PowerLevel = PowerLevelForRange(0, 0, 0, 0);
        SoundSpeedSetting = 1525.0;
        SalinitySetting = 35.0;
        SoundSpeedFixed = 0;
        FileWrapping = 0;
        QumoWord12 = 0;
        WaveCellPercent = 90;
        WaveCellPositionAlt = f < kClass410 ? 95 : 90;
        CoordinateSystem = 0;
        // Mode 2 keeps CalcUserConfiguration from recomputing WaveCellPosition out of the window
        // start set on the next line; it does that only in mode 0.
        WaveCellPositionMode = 2;
        WaveZlrWindowStart = 10.0;
        WaveZlrWindowSize = 4.0;
        WaveZlrFindFirstPeak = 0;
        WaveZlrQualityThreshold = 100;
        AnalogInput1 = 0;
        AnalogInput2 = 0;
        AnalogOutputPower = 0;
        break;

    case kStilon:
        // For this family T1Cm and T3Cm are inputs of CalcUserConfiguration, which converts them
        // into T1 and T3 without setting them itself.
        T1Cm = TransmitCm(2);
        T3Cm = RangeFromSamples(7);
        MeasurementLoadAuto = 1;
        TransmitPlusReceive = T1Cm + T3Cm;
        PowerLevel = PowerLevelForRange(0, mode554, VelocityRangeCode, 0);
        CompassUpdateRate = 1;
        Mode580 = 0;
        Mode584 = 3;
        StilonFlag1158 = 0;
        StilonFlag1162 = 0;
        StilonFlag1166 = 0;
        break;

    case kRavik:
        MeasurementLoadAuto = 1;
        CoordinateSystem = 1;
        PowerLevel = PowerLevelForRange(mode550, mode554, 0, RavikMode626);
        // The result serves as a power level in the wave term of CalcPerformance, where a lower
        // number means more energy. The limits belong to the lower step: 8.0 gives level 2 and 8.1
        // gives level 1.
        if (RavikValue630 <= 5.0)
            RavikValue1150 = 3;
        else if (RavikValue630 <= 8.0)
            RavikValue1150 = 2;
        else if (RavikValue630 <= 10.0)
            RavikValue1150 = 1;
        else
            RavikValue1150 = 0;
        SalinitySetting = 0.0;
        SoundSpeedFixed = 0;
        SoundSpeedSetting = 1525.0;
        DiagnosticsEnabled = 0;
        DiagnosticsInterval = 86400;
        DiagnosticsSamples = 10;
        break;

    case kMeridane:
        AverageInterval = ValidAverageInterval(I);
        BlankingDistance = DefaultBlanking();
        PowerLevel = PowerLevelForRange(mode550, mode554, 0, 0);
        DiagnosticsSamples = 20;
        DiagnosticsEnabled = 0;
        DiagnosticsInterval = 43200;
        break;

    case kPointelo:
        // The register image of this family carries everything it derives.
        break;

    case kCorvaneProfiler: {
        AverageInterval = ValidAverageInterval(I);
        // With Flag76 set, the cell size is fixed by the frequency and ProfilerMode684, while
        // coordinate system, blanking and file wrapping stay as the plan has them. Without it
        // those three get defaults and the cell size is left alone.
        if (!IsSet(Flag76)) {
            CoordinateSystem = 0;
            BlankingDistance = DefaultBlanking();
            SalinitySetting = DefaultSalinity(mode550, mode554);
            FileWrapping = 0;
        } else {
            if (f >= kClass1010)
                CellSize = 0.2;
            else
                CellSize = ProfilerMode684 < 26 ? 0.19125 : 0.3825;
            SalinitySetting = Mode550 != 0 ? 35.0 : 0.0;
        }
        ZCellBlanking = 40.0;
        MeasurementLoadAuto = 1;
        SoundSpeedFixed = 0;
        SoundSpeedSetting = 1525.0;
        AnalogInput1 = 0;
        AnalogInput2 = 0;
        AnalogOutputPower = 0;

        if (!IsSet(HighResolution)) {
            CompassUpdateRate = static_cast<std::uint16_t>(CompassRate(static_cast<std::int16_t>(CompassMode), 0, I));
            PowerLevel = PowerLevelForRange(mode550, mode554, 0, 0);
            WavesEnabled = 0;
            if (f < kClass610)
                WaveCellSize = 4.0;
            else if (f < kClass1010)
                WaveCellSize = 2.0;
            else
                WaveCellSize = 1.0;
            WaveSamplingRateCode = 0;
            WaveSamples = 1024;
            // Six measurement intervals: 600 gives 3600.
            WaveInterval = 6u * I;
            break;
        }

        // Replaces the automatic load set above for both modes, so that CalcUserConfiguration
        // takes the pings from a load of 100 with the formula that knows the lags.
        MeasurementLoadAuto = 0;
        MeasurementLoad = 100;
        ProfilerReg2044 = 0;
        PowerLevel = 1;
        ZCellPowerLevel = 0;
        BlankingDistance = VerticalToBeam(f < kClass1010 ? 40.0 : 10.0);
        HrVerticalRange0 = ProfilerValue2016 + 0.1;
        HrVerticalRange1 = ProfilerValue2024 * 0.5;
        // The range that the requested velocity range allows: the lag of
        // the pulse pair in samples, back to metres.
        const bool low = f < kClass1010;
        const double F = low ? 1000000.0 : 2000000.0;
        const double D = low ? 55555.555555555555 : 111111.11111111111;
        // The result is about 41.67 in both classes, since F and D double together. Dividing it by
        // twice the sine and the requested velocity solves the horizontal range formula of
        // CalcVelocityPrecision for the lag, so a higher velocity gives a shorter lag and a
        // shorter range. A requested velocity of zero divides as 1.
        const double v = (1500.0 / (2.0 * F)) * D;
        const double sin25 = std::sin(25.0 * std::numbers::pi / 180.0);
        const std::int16_t lag = planmath::ToInt16(Div(v, sin25 * 2.0 * RequestedVelocityRange));
        // The inverse of the RegisterA formula in CalcUserConfiguration: 750 × 216 is 162000, the
        // divisor used there from 1010000 Hz up, and the doubling below gives 324000. A lag of 100
        // becomes 0.675 m, or 1.35 m in the low class.
        double x = lag * 750.0 * 216.0 / 24000000.0;
        if (low)
            x *= 2.0;
        HrVerticalRange2 = BeamToVerticalDigits(3, x);
        // The first two candidates are vertical and are converted to the beam, while x already
        // lies along it and is used directly for every other mode. CalcUserConfiguration derives
        // T4Cm and the lags from HrRange.
        if (VelocityRangeMode == 0)
            HrRange = VerticalToBeamFine(HrVerticalRange0);
        else if (VelocityRangeMode == 1)
            HrRange = VerticalToBeamFine(HrVerticalRange1);
        else
            HrRange = x;
        // Has to be set here because the profiler case of CalcUserConfiguration reads
        // NumberOfBeams instead of copying HeadBeams.
        NumberOfBeams = 3;
        ProfilerReg1992 = 0;
        // With the burst off, T5 stays at 512 and the precision uses AverageInterval; the sample
        // count and rate code below enter those results only once a burst is switched on.
        BurstMode = 0;
        BurstSamples = 512;
        SamplingRateCode = 0;
        break;
    }

    default:
        // Family 0 and any value outside the known families.
        if (IsSet(AltHeadType))
            break;
        // Reached only when AltHeadType is zero; with another head type every setting in this case
        // stays as the plan has it.
        AverageInterval = ValidAverageInterval(I);
        MeasurementLoadAuto = 1;
        BlankingDistance = DefaultBlanking();
        CompassUpdateRate = static_cast<std::uint16_t>(CompassRate(static_cast<std::int16_t>(CompassMode), 0, I));
        SoundSpeedFixed = 0;
        SoundSpeedSetting = 1525.0;
        SalinitySetting = DefaultSalinity(mode550, mode554);
        PowerLevel = PowerLevelForRange(mode550, mode554, 0, 0);
        DiagnosticsSamples = 20;
        Flag1270 = 0;
        CoordinateSystem = 0;
        DiagnosticsInterval = 43200;
        {
            // Diagnostics fit when the interval leaves 20 s after averaging.
            const std::int64_t spare = std::max<std::int64_t>(0, std::int64_t{I} - AverageInterval - 5);
            // The 5 taken off above comes on top of the 20, so the interval has to exceed the
            // averaging by at least 25: 85 with an averaging of 60 leaves 20 and switches
            // diagnostics on, 84 leaves 19 and does not. CalcPerformance then adds the diagnostics
            // energy.
            DiagnosticsEnabled = spare > 19 ? 1 : 0;
        }
        AnalogInput1 = 0;
        AnalogInput2 = 0;
        AnalogOutputPower = 0;
        SerialCtSensor = 0;
        Flag72 = 0;
        break;
    }
}
