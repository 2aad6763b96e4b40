// The deployment configuration block: every field at its byte offset, the
// block size, and byte-exact decoding and encoding.
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "config/cconfig.h"

namespace {

using Block = std::array<std::uint8_t, CConfig::kBlockSize>;

// Place of one field in the block. It is used both for the expected table and for what the plan
// reports, so the two can be compared entry by entry.
struct FieldPlace {
    std::string name;
    std::size_t offset;
    std::size_t size;
};

// Every field of the block: name, byte offset, size in bytes.
const std::vector<FieldPlace>& ExpectedFields()
{
    // The table is written out by hand and not derived from CConfig, so a member that is moved or
    // resized there shows up as a difference. Entries are in block order and leave no gap, with
    // the spare ranges listed as well: Spare88 covers 88 + 448 = 536, where KeepExtraRegisters
    // begins. A new field has to take its bytes from a spare range, or later offsets shift and
    // stored blocks decode wrongly. The table is built on the first call and lives until the
    // program ends, so the returned reference stays valid.
    static const std::vector<FieldPlace> fields = {
        {"BlockId", 4, 2},
        {"InstrumentType", 6, 4},
        {"Frequency", 10, 8},
        {"SoftwareVersion", 18, 2},
        {"ZlrCapable", 20, 4},
        {"HighResolution", 24, 4},
        {"AppOption28", 28, 4},
        {"Flag32", 32, 4},
        {"AltMeridaneMode", 36, 4},
        {"AppOption40", 40, 4},
        {"ImmPowerModel", 44, 4},
        {"ImmWakeDelay", 48, 4},
        {"ImmContinuous", 52, 4},
        {"ImmEnabled", 56, 4},
        {"ImmDeviceId", 60, 4},
        {"ImmPowerLow", 64, 4},
        {"ImmAsciiFormat", 68, 4},
        {"Flag72", 72, 4},
        {"Flag76", 76, 4},
        {"AltHeadType", 80, 4},
        {"Vl4rxPlatform", 84, 4},
        {"Spare88", 88, 448},
        {"KeepExtraRegisters", 536, 4},
        {"FollowRegisters", 540, 4},
        {"ProfileInterval", 544, 2},
        {"CompassMode", 546, 4},
        {"Mode550", 550, 4},
        {"Mode554", 554, 4},
        {"SamplingRateCode", 558, 4},
        {"SamplingRate", 562, 8},
        {"BurstSamples", 570, 2},
        {"VelocityRangeCode", 572, 4},
        {"BurstMode", 576, 4},
        {"Mode580", 580, 4},
        {"Mode584", 584, 4},
        {"CellSize", 588, 8},
        {"NumberOfCells", 596, 2},
        {"WavesEnabled", 598, 4},
        {"WaveSamplingRateCode", 602, 4},
        {"WaveSamples", 606, 4},
        {"RavikValue610", 610, 8},
        {"RavikValue618", 618, 8},
        {"RavikMode626", 626, 4},
        {"RavikValue630", 630, 8},
        {"AnalogInput1", 638, 4},
        {"AnalogInput2", 642, 4},
        {"AnalogOutputPower", 646, 4},
        {"MeridaneValue650", 650, 8},
        {"MeridaneValue658", 658, 2},
        {"Value660", 660, 8},
        {"WaveSuvMode", 668, 4},
        {"WaveRateRegister", 672, 4},
        {"CustomWaveSamples", 676, 4},
        {"WaveIceMode", 680, 4},
        {"ProfilerMode684", 684, 4},
        {"Spare688", 688, 372},
        {"AverageInterval", 1060, 2},
        {"BlankingDistance", 1062, 8},
        {"MeasurementLoad", 1070, 2},
        {"MeasurementLoadAuto", 1072, 4},
        {"CoordinateSystem", 1076, 4},
        {"CompassUpdateRate", 1080, 2},
        {"PowerLevel", 1082, 4},
        {"SoundSpeedFixed", 1086, 4},
        {"SoundSpeedSetting", 1090, 8},
        {"SalinitySetting", 1098, 8},
        {"DiagnosticsEnabled", 1106, 2},
        {"DiagnosticsMinutes", 1108, 2},
        {"DiagnosticsSamples", 1110, 2},
        {"FileWrapping", 1112, 2},
        {"WaveCellSize", 1114, 8},
        {"WaveCellPositionMode", 1122, 4},
        {"WaveCellPosition", 1126, 8},
        {"WaveCellPercent", 1134, 2},
        {"WaveCellPositionAlt", 1136, 2},
        {"TransmitPlusReceive", 1138, 8},
        {"RavikWord220", 1146, 2},
        {"RavikWord221", 1148, 2},
        {"RavikValue1150", 1150, 4},
        {"Flag1154", 1154, 4},
        {"StilonFlag1158", 1158, 4},
        {"StilonFlag1162", 1162, 4},
        {"StilonFlag1166", 1166, 4},
        {"WaveInterval", 1170, 4},
        {"WavePowerLevel", 1174, 4},
        {"MeridaneValue1178", 1178, 8},
        {"MaxWaveHeight", 1186, 8},
        {"WaveZlrQualityThreshold", 1194, 4},
        {"SerialCtSensor", 1198, 4},
        {"EstimatedDepth", 1202, 8},
        {"WaveZlrWindowStart", 1210, 8},
        {"WaveZlrFindFirstPeak", 1218, 4},
        {"WaveZlrWindowSize", 1222, 8},
        {"ProfilerFourBeams", 1230, 4},
        {"PointeloFlag1234", 1234, 4},
        {"PointeloFlag1238", 1238, 4},
        {"PointeloFlag1242", 1242, 4},
        {"AppOption1246", 1246, 4},
        {"DiagnosticsInterval", 1250, 4},
        {"StilonFlag1254", 1254, 4},
        {"StilonOutputCode", 1258, 4},
        {"StilonWord13Low", 1262, 4},
        {"StilonWord13High", 1266, 4},
        {"Flag1270", 1270, 4},
        {"Spare1274", 1274, 160},
        {"WpEnabled", 1434, 4},
        {"WpDistanceFromBottom", 1438, 8},
        {"WpBandSeparation", 1446, 8},
        {"WpWord210Bit0", 1454, 4},
        {"WpWaveParameters", 1458, 4},
        {"WpBandParameters", 1462, 4},
        {"WpEnergySpectra", 1466, 4},
        {"WpFourierCoefficients", 1470, 4},
        {"WpSerialOutput", 1474, 4},
        {"WpOutputBytes", 1478, 4},
        {"WpOutputNmea", 1482, 4},
        {"WpPressureOffset", 1486, 8},
        {"WpCompassOffset", 1494, 8},
        {"WpStartFrequency", 1502, 8},
        {"WpFrequencyStep", 1510, 8},
        {"WpEndFrequency", 1518, 8},
        {"WpMethod", 1526, 4},
        {"WpSpectrumSource", 1530, 4},
        {"WpSmoothingBins", 1534, 4},
        {"WpSensorMask", 1538, 4},
        {"LoggerSeconds", 1542, 4},
        {"LoggerStream", 1546, 4},
        {"Spare1550", 1550, 4},
        {"ProfilerSubType", 1554, 4},
        {"ZCellSize", 1558, 8},
        {"Spare1566", 1566, 56},
        {"T1", 1622, 2},
        {"T1Lag2", 1624, 2},
        {"T2", 1626, 2},
        {"T3", 1628, 2},
        {"T4", 1630, 2},
        {"T5", 1632, 2},
        {"T1Cm", 1634, 8},
        {"T1Lag2Cm", 1642, 8},
        {"T3Cm", 1650, 8},
        {"T4Cm", 1658, 8},
        {"T5Cm", 1666, 8},
        {"NumberOfPings", 1674, 2},
        {"NumberOfBeams", 1676, 2},
        {"ContinuousProfile", 1678, 4},
        {"SynchronousPings", 1682, 4},
        {"UserWord12", 1686, 2},
        {"UserWord13", 1688, 2},
        {"UserWord14", 1690, 2},
        {"RegisterA", 1692, 2},
        {"RegisterB", 1694, 2},
        {"UserWord229", 1696, 2},
        {"UserWord32", 1698, 2},
        {"UserWord33", 1700, 2},
        {"WaveWord34Bit0", 1702, 4},
        {"WaveWord34Bit1", 1706, 4},
        {"WaveT1", 1710, 2},
        {"WaveT2", 1712, 2},
        {"WaveT3", 1714, 2},
        {"WaveT1Cm", 1716, 8},
        {"WaveT3Cm", 1724, 8},
        {"WaveWord224", 1732, 2},
        {"WaveWord225", 1734, 2},
        {"WaveWord226", 1736, 2},
        {"RavikReg1738", 1738, 2},
        {"RavikReg1740", 1740, 2},
        {"RavikReg1742", 1742, 2},
        {"RavikReg1744", 1744, 2},
        {"RavikValue1746", 1746, 8},
        {"RavikValue1754", 1754, 8},
        {"RavikValue1762", 1762, 8},
        {"RavikValue1770", 1770, 8},
        {"RavikReg1778", 1778, 2},
        {"HeadBeams", 1780, 2},
        {"MeridaneReg1782", 1782, 4},
        {"MeridaneReg1786", 1786, 4},
        {"MeridaneReg1790", 1790, 4},
        {"MeridaneReg1794", 1794, 4},
        {"MeridaneReg1798", 1798, 4},
        {"MeridaneReg1802", 1802, 4},
        {"MeridaneReg1806", 1806, 4},
        {"MeridaneReg1810", 1810, 4},
        {"MeridaneReg1814", 1814, 4},
        {"MeridaneReg1818", 1818, 4},
        {"MeridaneReg1822", 1822, 4},
        {"MeridaneReg1826", 1826, 4},
        {"MeridaneReg1830", 1830, 4},
        {"MeridaneValue1834", 1834, 8},
        {"MeridaneValue1842", 1842, 8},
        {"MeridaneReg1850", 1850, 4},
        {"MeridaneReg1854", 1854, 4},
        {"MeridaneReg1858", 1858, 2},
        {"MeridaneReg1860", 1860, 2},
        {"MeridaneReg1862", 1862, 2},
        {"MeridaneValue1864", 1864, 8},
        {"MeridaneValue1872", 1872, 8},
        {"MeridaneReg1880", 1880, 4},
        {"ZlrCells", 1884, 4},
        {"QumoWord12", 1888, 4},
        {"ProfilerReg1892", 1892, 2},
        {"ProfilerReg1894", 1894, 4},
        {"ProfilerValue1898", 1898, 8},
        {"ProfilerReg1906", 1906, 24},
        {"PointeloReg1930", 1930, 4},
        {"PointeloReg1934", 1934, 4},
        {"PointeloReg1938", 1938, 2},
        {"PointeloReg1940", 1940, 2},
        {"PointeloReg1942", 1942, 2},
        {"PointeloReg1944", 1944, 2},
        {"PointeloReg1946", 1946, 4},
        {"PointeloReg1950", 1950, 4},
        {"PointeloReg1954", 1954, 2},
        {"PointeloReg1956", 1956, 4},
        {"PointeloReg1960", 1960, 4},
        {"PointeloReg1964", 1964, 4},
        {"PointeloReg1968", 1968, 4},
        {"PointeloReg1972", 1972, 4},
        {"PointeloReg1976", 1976, 2},
        {"PointeloReg1978", 1978, 2},
        {"ProfilerReg1980", 1980, 4},
        {"HrRange", 1984, 8},
        {"ProfilerReg1992", 1992, 4},
        {"VerticalRange", 1996, 8},
        {"RequestedVelocityRange", 2004, 8},
        {"VelocityRangeMode", 2012, 4},
        {"ProfilerValue2016", 2016, 8},
        {"ProfilerValue2024", 2024, 8},
        {"ZCellPowerLevel", 2032, 4},
        {"ProfilerReg2036", 2036, 4},
        {"ProfilerReg2040", 2040, 4},
        {"ProfilerReg2044", 2044, 4},
        {"Word34Bit2", 2048, 4},
        {"HrVerticalRange0", 2052, 8},
        {"HrVerticalRange1", 2060, 8},
        {"HrVerticalRange2", 2068, 8},
        {"MeridaneReg2076", 2076, 4},
        {"MeridaneReg2080", 2080, 4},
        {"SeasonalSchedule", 2084, 4},
        {"Season2Start", 2088, 8},
        {"Season2Interval", 2096, 2},
        {"Season3Start", 2098, 8},
        {"Season3Interval", 2106, 2},
        {"ExtendedVelocityRange", 2108, 4},
        {"BlankingLag2", 2112, 2},
        {"ReceiveLag2", 2114, 2},
        {"PulseDistance", 2116, 8},
        {"ReceiveLag2Cm", 2124, 8},
        {"UserWord190", 2132, 2},
        {"Spare2134", 2134, 2},
        {"Spare2136", 2136, 2},
        {"Spare2138", 2138, 2},
        {"Spare2140", 2140, 2},
        {"Spare2142", 2142, 2},
        {"Spare2144", 2144, 2},
        {"Spare2146", 2146, 2},
        {"Spare2148", 2148, 2},
        {"ZCellT1", 2150, 2},
        {"ZCellT2", 2152, 2},
        {"ZCellT3", 2154, 2},
        {"ProfilerReg2156", 2156, 2},
        {"ZCellT1Cm", 2158, 8},
        {"ZCellBlanking", 2166, 8},
        {"ZCellT3Cm", 2174, 8},
        {"ProfilerValue2182", 2182, 8},
        {"Spare2190", 2190, 26},
        {"DeploymentStart", 2216, 8},
        {"DeploymentName", 2224, 7},
        {"Comment", 2231, 81},
        {"Spare2312", 2312, 100},
        {"AssumedDuration", 2412, 8},
        {"Flag2420", 2420, 4},
        {"BatteryCapacity", 2424, 8},
        {"Spare2432", 2432, 484},
        {"BatteryUtilization", 2916, 8},
        {"HorizontalPrecision", 2924, 8},
        {"VerticalPrecision", 2932, 8},
        {"BeamVelocityRange", 2940, 8},
        {"HorizontalVelocityRange", 2948, 8},
        {"MemoryRequired", 2956, 8},
        {"PointeloDataRate", 2964, 4},
        {"MeanPower", 2968, 8},
        {"EnergyRequired", 2976, 8},
        {"LoadFigure", 2984, 2},
        {"ZCellPrecision", 2986, 8},
        {"Spare2994", 2994, 478},
        {"Checksum", 3472, 2},
    };
    return fields;
}

// The fields as the plan reports them.
struct FieldCollector {
    // Kept in the order of the visit, which the coverage test relies on.
    std::vector<FieldPlace> fields;

    // One template serves the different member types. The field comes in by reference, so an array
    // keeps its type and is measured whole: DeploymentName reports 7 bytes and Comment 81, not the
    // size of a pointer.
    template <class T>
    void operator()(const char* name, std::size_t offset, const T& field)
    {
        fields.push_back({name, offset, sizeof field});
    }
};

// Sets every byte of one field to 0xFF, leaving the others alone.
struct FieldFiller {
    // Name of the field to fill. A name that matches no field leaves the plan unchanged.
    std::string target;

    // The offset is not needed here, because the field is written through its reference and not
    // through its place in the block. The operator is const, so a temporary filler can be passed
    // to VisitFields.
    template <class T>
    void operator()(const char* name, std::size_t, T& field) const
    {
        // The comparison is by text and not by pointer, because the target is a std::string. The
        // bytes are set directly, since 0xFF in all eight bytes of a double is a NaN pattern and
        // could not be written as an ordinary value.
        if (target == name)
            std::memset(static_cast<void*>(&field), 0xFF, sizeof field);
    }
};

// The standard fixes the output sequence of mt19937, so a seed gives the same block on every
// platform and a failure can be repeated from the seed alone.
Block RandomBlock(unsigned seed)
{
    std::mt19937 random(seed);
    Block block{};
    for (auto& byte : block)
        byte = static_cast<std::uint8_t>(random());
    return block;
}

// Gives the encoded plan as a value, so that blocks can be compared as a whole with ==.
Block Encoded(const CConfig& plan)
{
    // Starts from zeros, so a byte that Encode did not write would read as 0 and not as a chance
    // value.
    Block block{};
    plan.Encode(block);
    return block;
}

// Checks the plan's own field list against the table and also that the fields join without gap or
// overlap. The second check does not depend on the table, so it would catch a mistake made in both
// places.
TEST(ConfigBlock, FieldsCoverTheBlockInOrder)
{
    FieldCollector collector;
    // The plan is const, so this also needs the form of VisitFields that only reads.
    const CConfig plan;
    plan.VisitFields(collector);

    const auto& expected = ExpectedFields();
    // Must stop the test on a difference, because the loop below uses one index for both lists.
    ASSERT_EQ(collector.fields.size(), expected.size());
    std::size_t next = 4;  // bytes 0-3 belong to no field
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const FieldPlace& got = collector.fields[i];
        EXPECT_EQ(got.name, expected[i].name) << "field " << i;
        EXPECT_EQ(got.offset, expected[i].offset) << got.name;
        EXPECT_EQ(got.size, expected[i].size) << got.name;
        // Each field has to begin where the one before it ended: BlockId covers bytes 4 and 5, so
        // InstrumentType must begin at 6.
        EXPECT_EQ(got.offset, next) << got.name << " does not follow the field before it";
        next = got.offset + got.size;
    }
    // The last field, Checksum, ends at 3472 + 2 = 3474, so no bytes are left over at the end of
    // the block.
    EXPECT_EQ(next, CConfig::kBlockSize);
}

// Each field, filled with 0xFF in an otherwise zero plan, lands at its offset
// and nowhere else.
TEST(ConfigBlock, EachFieldIsEncodedAtItsOffset)
{
    for (const FieldPlace& field : ExpectedFields()) {
        // A new plan for each field, so bytes filled in an earlier round cannot hide a wrong
        // offset in this one.
        CConfig plan;
        // Visiting a plan that is not const hands out its members for writing, which lets the test
        // reach a field by its name.
        plan.VisitFields(FieldFiller{field.name});
        const Block block = Encoded(plan);
        // The lead bytes are skipped, because Encode writes fixed values there whatever the fields
        // hold.
        for (std::size_t i = 4; i < block.size(); ++i) {
            // The range is half open: BlockId at 4 with size 2 covers bytes 4 and 5, but not 6.
            const bool inside = i >= field.offset && i < field.offset + field.size;
            // Stops at the first wrong byte instead of reporting thousands. Since Checksum is one
            // of the fields, this also shows that Encode writes it as stored: when another field
            // is filled, bytes 3472 and 3473 must stay 0.
            ASSERT_EQ(block[i], inside ? 0xFF : 0x00) << field.name << " byte " << i;
        }
    }
}

// Encode supplies the four lead bytes itself, as the plan has no field for them. The remaining
// bytes must be 0, which means that a new plan initialises its spare ranges and its checksum too.
TEST(ConfigBlock, NewPlanIsZeroAfterTheLeadBytes)
{
    const Block block = Encoded(CConfig());
    EXPECT_EQ(block[0], 0xE0);
    EXPECT_EQ(block[1], 0xDF);
    EXPECT_EQ(block[2], 0x6C);
    EXPECT_EQ(block[3], 0x00);
    for (std::size_t i = 4; i < block.size(); ++i)
        ASSERT_EQ(block[i], 0) << "byte " << i;
}

// Spells out the expected bytes, so the stored format is fixed independently of how Decode reads
// it. A round trip alone would also pass if both directions used the same wrong byte order.
TEST(ConfigBlock, ValuesAreLittleEndian)
{
    CConfig plan;
    plan.BlockId = 0x1234;
    // A negative value shows the sign carried through all four bytes: -2 is FE FF FF FF in two's
    // complement.
    plan.InstrumentType = -2;
    // As an IEEE 754 double, 1.0 is 0x3FF0000000000000, so its two nonzero bytes come last, at
    // offsets 16 and 17.
    plan.Frequency = 1.0;
    // A signed 16-bit field, so -1 becomes FF FF.
    plan.MeasurementLoad = -1;
    // The top bit is set, so this value needs the full unsigned 32-bit range. Its four bytes all
    // differ, which makes any wrong order visible.
    plan.WaveInterval = 0xA1B2C3D4u;
    // Six letters and the terminating zero fill the 7-byte field exactly. A longer name would run
    // into Comment, which follows directly.
    std::strcpy(plan.DeploymentName, "SITE01");
    const Block block = Encoded(plan);
    EXPECT_EQ(block[4], 0x34);
    EXPECT_EQ(block[5], 0x12);
    const std::uint8_t minusTwo[] = {0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(&block[6], minusTwo, 4), 0);
    const std::uint8_t one[] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(std::memcmp(&block[10], one, 8), 0);
    EXPECT_EQ(block[1070], 0xFF);
    EXPECT_EQ(block[1071], 0xFF);
    const std::uint8_t interval[] = {0xD4, 0xC3, 0xB2, 0xA1};
    EXPECT_EQ(std::memcmp(&block[1170], interval, 4), 0);
    // Compares seven bytes, so the terminating zero is checked along with the letters.
    EXPECT_EQ(std::memcmp(&block[2224], "SITE01", 7), 0);
}

// Any 3474 bytes decode and encode back to the same bytes 4-3473, spares,
// flags outside 0/1 and odd double patterns included.
TEST(ConfigBlock, DecodeEncodeIsByteExact)
{
    // Several seeds give the fields different contents. With one block, a byte might be right by
    // chance.
    for (unsigned seed : {1u, 2u, 3u}) {
        const Block original = RandomBlock(seed);
        CConfig plan;
        // Decoding must accept any content, so only the length may decide whether it succeeds. The
        // checksum in a random block is not expected to match.
        ASSERT_TRUE(plan.Decode(original));
        const Block again = Encoded(plan);
        // Bytes 0 to 3 are left out: they are random in the original, while Encode writes its own
        // lead bytes.
        EXPECT_EQ(std::memcmp(&again[4], &original[4], CConfig::kBlockSize - 4), 0) << "seed " << seed;

        // A copy of the plan carries every field.
        CConfig copy;
        // Assignment and copy construction are separate operations, so each is tested. A member
        // missed by either would show as a difference between the encoded blocks.
        copy = plan;
        // Here the whole block can be compared, because both sides come from Encode and share the
        // same lead bytes.
        EXPECT_EQ(Encoded(copy), again);
        const CConfig constructed(plan);
        EXPECT_EQ(Encoded(constructed), again);
    }
}

// A refused input must not change the plan, not even in the fields that the short data would have
// covered. The caller can then keep using the plan after a failed Decode.
TEST(ConfigBlock, ShortInputIsRefusedAndLeavesThePlan)
{
    const Block original = RandomBlock(7);
    CConfig plan;
    ASSERT_TRUE(plan.Decode(original));
    // The reference is taken from the plan after the successful Decode, so the lead bytes agree in
    // the comparison at the end.
    const Block before = Encoded(plan);

    // A different seed is needed: decoding the same block in part would leave the plan as it was
    // and so go unnoticed.
    const Block other = RandomBlock(8);
    // One byte short is the closest case to a valid length, and the bytes that are there lie in a
    // valid block. The refusal can therefore come only from the length.
    EXPECT_FALSE(plan.Decode(std::span<const std::uint8_t>(other.data(), CConfig::kBlockSize - 1)));
    // An empty span has no bytes to look at, so the length must be checked before anything is
    // read.
    EXPECT_FALSE(plan.Decode(std::span<const std::uint8_t>()));
    EXPECT_EQ(Encoded(plan), before);
}

// Extra bytes after the block are allowed and ignored, so a caller may pass a larger buffer that
// begins with the block.
TEST(ConfigBlock, LongerInputUsesTheFirstBlock)
{
    // The 100 bytes after the block keep the value 0x5A. The random block in front differs from
    // this filler, so reading from the wrong end of the buffer would show up.
    std::vector<std::uint8_t> bytes(CConfig::kBlockSize + 100, 0x5A);
    const Block original = RandomBlock(9);
    std::memcpy(bytes.data(), original.data(), original.size());
    CConfig plan;
    // The vector converts to a span of 3574 bytes, and Decode must take the first 3474.
    ASSERT_TRUE(plan.Decode(bytes));
    const Block again = Encoded(plan);
    EXPECT_EQ(std::memcmp(&again[4], &original[4], CConfig::kBlockSize - 4), 0);
}

}  // namespace
