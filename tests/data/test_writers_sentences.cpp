// Sentence builders: the cell sentence forms of one to four beams, speed and
// direction, the date-time fields of a structure clock and the four wave
// sentences with their no-data marks. Checksums are literal.
#include <gtest/gtest.h>

#include "files_test_support.h"

#include "config/instrument_clock.h"
#include "data/records/current_data.h"
#include "data/records/sensor_data.h"
#include "data/writers/profile_structure.h"
#include "data/writers/sentences.h"
#include "support/config_builders.h"
#include "support/data_builders.h"
#include "support/time_fixtures.h"

using testsupport::Bytes;
using testsupport::MakeSystemTime;

namespace {

// Compares generated sentences with complete literal strings, so field order, number of places,
// rounding, line ends and checksum are checked together. The format tests either pass plain values
// or build a binary structure, patch some words in it and hand a view to the formatter. The record
// tests fill a record's members and let it produce its own text. The sentence tests built from
// structures share this fixed time, which reads back as month, day, year: 121426,093000.
const SYSTEMTIME kClock = MakeSystemTime(2026, 12, 14, 9, 30, 0);

}  // namespace

TEST(CellSentence, FormsOfOneToFourBeams)
{
    // Velocities and amplitudes have four places whatever the beam count, because the formatter
    // receives bare pointers and reads them by the number of beams.
    struct Case {
        const char* name;
        int cell, beams;
        std::array<double, 4> velocity;
        double speed, direction;
        std::array<unsigned, 4> amplitude;
        bool withVelocities;
        const char* expected;
    };
    // One to three beams share a layout of three velocity places and six after the C; four beams
    // widen it to four and eight. Unused places stay as empty fields, so later fields keep their
    // position. With one beam the speed 0.123 passed in is dropped, since a single component gives
    // no horizontal direction.
    const Case cases[] = {
        {"one beam, speed and direction empty", 3, 1, {0.123}, 0.123, 0.0, {87}, true,
         "$PVLMC,121426,093000,3,0.12,,,,,C,87,,,,,*02\n"},
        {"two beams", 1, 2, {0.10, 0.0}, 0.10, 90.0, {50, 60}, true,
         "$PVLMC,121426,093000,1,0.10,0.00,,0.10,90.0,C,50,60,,,,*18\n"},
        {"four beams: four places of each", 2, 4, {-0.10, 0.0, 0.05, 0.01}, 0.10, 270.0, {1, 2, 3, 4}, true,
         "$PVLMC,121426,093000,2,-0.10,0.00,0.05,0.01,0.10,270.0,C,1,2,3,4,,,,*25\n"},
        {"amplitudes only: velocity, speed and direction empty", 1, 3, {0.5, 0.5, 0.5}, 0.7, 45.0, {40, 41, 42},
         false, "$PVLMC,121426,093000,1,,,,,,C,40,41,42,,,*15\n"},
        {"five beams: no sentence", 1, 5, {}, 0, 0, {}, true, ""},
        {"no beams: no sentence", 1, 0, {}, 0, 0, {}, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCellSentence("121426,093000", c.cell, c.beams, c.velocity.data(), c.speed, c.direction,
                                     c.amplitude.data(), c.withVelocities),
                  c.expected)
            << c.name;
}

TEST(CellSentence, SpeedAndDirectionFromEastAndNorth)
{
    struct Case {
        int system;
        double a, b, speed, direction;
    };
    // Direction runs clockwise from north within 0 to 360: east 0.3 and north 0.4 give speed 0.5
    // and 36.87 degrees, while east -0.1 gives 270 rather than -90. Systems 2 and 7 give zeros
    // even for components that are not zero.
    const Case cases[] = {
        {0, 0.10, 0.00, 0.10, 90.0}, {0, 0.0, -0.2, 0.20, 180.0}, {0, -0.1, 0.0, 0.10, 270.0},
        {1, 0.0, 0.0, 0.0, 0.0},     {0, 0.3, 0.4, 0.5, 36.86989764584402},
        {2, 0.10, 0.00, 0.0, 0.0},   {7, 0.3, 0.4, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that the function writes both outputs itself, also in the cases
        // where the expected result is 0.
        double speed = -1, direction = -1;
        HorizontalCurrent(c.system, c.a, c.b, speed, direction);
        EXPECT_NEAR(speed, c.speed, 1e-12) << c.system << " " << c.a << " " << c.b;
        EXPECT_NEAR(direction, c.direction, 1e-9) << c.system << " " << c.a << " " << c.b;
    }
}

TEST(SentenceDateTime, ClockFieldsAndAnInvalidClock)
{
    Bytes s = testsupport::MakeStructureOfLength(0x21, 40);
    BcdClock clock;
    SystemTimeToBcdClock(clock, kClock);
    // The clock takes six bytes from offset 4, the same range that is cleared below to make the
    // date invalid.
    clock.Write(MutableByteView(s), 4);
    EXPECT_EQ(SentenceDateTime(ByteView(s)), "121426,093000");
    // Month 0: no valid date.
    std::fill(s.begin() + 4, s.begin() + 10, BYTE{0});
    const Bytes zero = s;
    EXPECT_EQ(SentenceDateTime(ByteView(zero)), "123099,000000");
    // An empty view gets the same fallback date as a zeroed clock, so the date fields keep their
    // shape without a structure to read.
    EXPECT_EQ(SentenceDateTime(ByteView()), "123099,000000");
}

TEST(WaveSentences, ParameterSentenceScalingAndNoData)
{
    testsupport::OnboardWaveParFields f;
    f.clock = kClock;
    f.spectrumType = 1;
    f.method = 2;
    f.hm0 = 1234;
    // 0xFFFF marks an unsigned word without data and prints -9.00; scaled like its neighbours it
    // would read 65.54.
    f.h3 = 0xFFFF;
    f.h10 = 800;
    f.hmax = 2000;
    f.tm02 = 523;
    f.tp = 800;
    f.tz = 450;
    f.dirTp = 9000;
    f.sprTp = 3000;
    f.meanDir = 27050;
    // Full scale is 65535, so 32768 gives 0.500008 and prints 0.50.
    f.unidirectivity = 32768;
    // The lowest 32-bit value is the no-data mark of the signed pressure, where small negative
    // values are real readings: -2500 prints -2.50 in the second sentence.
    f.meanPressure = static_cast<std::int32_t>(0x80000000u);
    f.noDetect = 3;
    f.badDetect = 4;
    f.currentSpeed = 250;
    f.currentDirection = 18000;
    EXPECT_EQ(FormatWaveParameterSentence(ByteView(testsupport::BuildOnboardWavePar(f))),
              "$PVLMW,121426,093000,1,2,1.23,-9.00,0.80,2.00,5.23,8.00,4.50,90.00,30.00,270.50,0.50,-9.00,3,4,0.25,"
              "180.00,0000*76\n");

    // Fields left unset print 0.00, not -9.00: zero counts as a measured value. The error code has
    // at least four hex digits and grows when needed, as 1A2B3C shows.
    testsupport::OnboardWaveParFields g;
    g.clock = kClock;
    g.spectrumType = 3;
    g.meanPressure = -2500;
    g.errorCode = 0x1A2B3C;
    EXPECT_EQ(FormatWaveParameterSentence(ByteView(testsupport::BuildOnboardWavePar(g))),
              "$PVLMW,121426,093000,3,0,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,-2.50,0,0,0.00,0.00,"
              "1A2B3C*2D\n");
}

TEST(WaveSentences, BandSentenceTakesDirectionSpreadAndMeanDirectionFromTheirWords)
{
    testsupport::BandEstimateFields f;
    f.clock = kClock;
    f.lower = 50;
    f.upper = 250;
    f.hm0 = 0xFFFF;
    // The stored order differs from the printed one: the sentence puts the spread 30.00 before the
    // mean direction 270.50, although the structure holds them the other way round. Distinct
    // values make a swap visible.
    f.values = {523, 800, 9000, 27050, 3000};   // Tm02, Tp, DirTp, Mdir, SprTp
    f.error = 0x12;
    EXPECT_EQ(FormatWaveBandSentence(ByteView(testsupport::BuildBandEstimate(f))),
              "$PVLMB,121426,093000,0,0,0.05,0.25,-9.00,5.23,8.00,90.00,30.00,270.50,0012*42\n");
}

TEST(WaveSentences, EnergyAndFourierValues)
{
    Bytes energy = testsupport::BuildEnergySpectrum(kClock, 1, 10000, {32768, 0xFFFF, 0});
    // These words hold the start frequency and the step in thousandths: 40 prints 0.04 and 10
    // prints 0.01.
    energy = testsupport::WithWords(energy, {{14, 40}, {18, 10}});
    EXPECT_EQ(FormatWaveEnergySentence(ByteView(energy)),
              "$PVLME,121426,093000,1,0.04,0.01,3,0.5000076,-9.0000000,0.0000000*6F\n");

    // The four inner lists become the A1, B1, A2 and B2 sentences in that order. Values are
    // divided by 32767, so 100 gives 0.0031 and -32767 gives -1.0000, while -32768 lies outside
    // that range and serves as the no-data mark.
    Bytes fourier = testsupport::BuildFourier(kClock, {{{32767, -32768}, {0, -16384}, {16384, 1}, {-32767, 100}}});
    fourier = testsupport::WithWords(fourier, {{14, 40}, {18, 10}});
    EXPECT_EQ(FormatWaveFourierSentences(ByteView(fourier)),
              "$PVLMF,A1,121426,093000,0,0.04,0.01,2,1.0000,-9.0000*37\n"
              "$PVLMF,B1,121426,093000,0,0.04,0.01,2,0.0000,-0.5000*39\n"
              "$PVLMF,A2,121426,093000,0,0.04,0.01,2,0.5000,0.0000*14\n"
              "$PVLMF,B2,121426,093000,0,0.04,0.01,2,-1.0000,0.0031*3C\n");
}

TEST(WaveSentences, NoFrequenciesGiveTheHeadsAlone)
{
    const Bytes energy =
        testsupport::WithWords(testsupport::BuildEnergySpectrum(kClock, 1, 10000, {}), {{14, 40}, {18, 10}});
    EXPECT_EQ(FormatWaveEnergySentence(ByteView(energy)), "$PVLME,121426,093000,1,0.04,0.01,0*4E\n");
    // With no values the four Fourier sentences are still written, each ending at its count 0
    // without a trailing comma.
    Bytes fourier = testsupport::WithWords(testsupport::BuildFourier(kClock, {}), {{14, 40}, {18, 10}});
    EXPECT_EQ(FormatWaveFourierSentences(ByteView(fourier)),
              "$PVLMF,A1,121426,093000,0,0.04,0.01,0*10\n"
              "$PVLMF,B1,121426,093000,0,0.04,0.01,0*13\n"
              "$PVLMF,A2,121426,093000,0,0.04,0.01,0*13\n"
              "$PVLMF,B2,121426,093000,0,0.04,0.01,0*10\n");
}

TEST(WaveSentences, DeclaredCountsBeyondTheStructureReadOnlyWhatIsThere)
{
    // 1000 frequencies declared, two present: the values stop at the
    // structure's end instead of reading past it.
    const Bytes energy = testsupport::BuildEnergySpectrum(kClock, 1, 10000, {1, 2}, 1000);
    const std::string e = FormatWaveEnergySentence(ByteView(energy));
    // The head has six commas and each value adds one, so a loop running to the declared 1000
    // would far exceed this bound.
    EXPECT_LE(std::count(e.begin(), e.end(), ','), 6 + 3);
    const Bytes fourier = testsupport::BuildFourier(kClock, {{{1}, {2}, {3}, {4}}}, 1000);
    const std::string f = FormatWaveFourierSentences(ByteView(fourier));
    EXPECT_EQ(std::count(f.begin(), f.end(), '\n'), 4);
    EXPECT_LT(f.size(), 400u);
}

TEST(RecordSentences, CellsOfTheCurrentRecordWithInvalidCells)
{
    // Declared before the scope that takes it, so it is destroyed after it. The record sentences
    // carry the date as this formatter's single text field, not as the two fields of the structure
    // sentences.
    filestest::IsoDateFormatter iso;
    testsupport::DateFormatterScope dates(iso);
    CCurrentData r;
    r.m_beams = 2;
    r.m_cells = 2;
    r.m_coordinateSystem = 0;
    r.m_receiveTime = MakeSystemTime(2026, 12, 14, 9, 30, 0);
    r.m_cell[0].velocity = {0.10, 0.0};
    r.m_cell[0].amplitude = {50, 60};
    // This velocity would give speed 0.20 and direction 180.0; the expected -9.00 and -9.0
    // therefore come from the invalid mark alone.
    r.m_cell[1].velocity = {0.0, -0.20};
    r.m_cell[1].amplitude = {51, 61};
    // The first cell keeps its values when the record counts from the
    // transducer; an invalid cell has no speed and direction.
    r.m_cellZero = 1;
    r.m_cellInvalid[0] = 1;
    r.m_cellInvalid[1] = 1;
    EXPECT_EQ(r.WriteNmea(), "$PVLMC,2026-12-14 09:30:00,1,0.10,0.00,,0.10,90.0,C,50,60,,,,*16\n"
                             "$PVLMC,2026-12-14 09:30:00,2,0.00,-0.20,,-9.00,-9.0,C,51,61,,,,*03\n");
    // An unsupported beam count yields no text for the whole record, matching the empty result of
    // the cell formatter.
    r.m_beams = 5;
    EXPECT_EQ(r.WriteNmea(), "");
}

TEST(RecordSentences, SensorSentenceWithAndWithoutScalings)
{
    filestest::IsoDateFormatter iso;
    testsupport::DateFormatterScope dates(iso);
    CSensorData r;
    r.m_time = MakeSystemTime(2026, 12, 14, 9, 30, 0);
    // Only the low byte of the error word is printed: 0x0142 appears as 01000010.
    r.m_error = 0x0142;
    r.m_status = 0x21;
    r.m_battery = 12.0;
    r.m_soundSpeed = 1500.0;
    r.m_heading = 123.4;
    r.m_pitch = -5.6;
    r.m_roll = 7.8;
    r.m_pressure = 12.345;
    r.m_temperature = 12.34;
    r.m_analogInput1 = 321;
    // Without scalings the analog inputs print as whole counts, padded to five characters.
    EXPECT_EQ(r.WriteNmea(nullptr, nullptr),
              "$PVLMS,2026-12-14 09:30:00,01000010,00100001,12.0,1500.0,123.4,-5.6,7.8,12.345,12.34,  321,    0*47\n");
    // Equal voltages: the scaling passes the count through.
    CAnalogInput same;
    same.highVoltage = same.lowVoltage;
    // Both texts end in 47 although they differ: the checksum is an exclusive or of the
    // characters, and the added and removed ones cancel in pairs.
    EXPECT_EQ(r.WriteNmea(&same, &same),
              "$PVLMS,2026-12-14 09:30:00,01000010,00100001,12.0,1500.0,123.4,-5.6,7.8,12.345,12.34,321.0,  0.0*47\n");
}
