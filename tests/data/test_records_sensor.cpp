// The sensor record: decoding of every structure with a sensor block, the
// sound-speed rule, the running average of the second high-resolution form,
// and its text lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "config/sea_water.h"
#include "data/records/sensor_data.h"
#include "support/data_builders.h"
#include "support/locale_scope.h"
#include "support/time_fixtures.h"

namespace {

using namespace testsupport;

// Written into the sensor blocks. When Decode gets no caller's time, m_time is expected to show
// this clock.
const SYSTEMTIME kClock = MakeSystemTime(2024, 3, 5, 14, 7, 9);

// The two zeros before 350 switch off the fixed sound speed, and 350 is the salinity in tenths,
// 35.0. The type matters to Decode: a stage structure, for one, is treated differently for type 3.
CSensorData Configured(DWORD type, DWORD analog1 = 0, DWORD analog2 = 0)
{
    CSensorData r;
    r.Configure(type, analog1, analog2, 0, 0, 350);
    return r;
}

// Raw integers as the instrument sends them: battery, angles and sound speed in tenths,
// temperature in hundredths, pressure in thousandths. The pressure is split as 0x01 x 65536 +
// 0x86A0 = 100000, which decodes to 100.0. The word 14900 means either 1490.0 of sound speed or a
// second analog reading of 14900.
SensorBlock Block()
{
    SensorBlock b;
    b.clock = kClock;
    b.error = 0x0011;
    b.analog1 = 1111;
    b.battery = 123;
    b.soundSpeedOrAnalog2 = 14900;
    b.heading = 1234;
    b.pitch = -12;
    b.roll = 5;
    b.pressure = 100000;   // byte 24 = 0x01, bytes 26-27 = 0x86A0
    b.status = 0x35;
    b.temperature = 1525;
    return b;
}

double Mod360(double degrees)
{
    // std::fmod keeps the sign of its first operand, hence the added turn and the second fmod: -10
    // gives -10, then 350, while 725 gives 5, then 365, then 5.
    return std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
}

TEST(SensorDataDecode, SensorBlockOfVelocityAndProfileStructures)
{
    struct Case {
        BYTE id;
        DWORD analogMode;      // both inputs
        WORD analog1;
        WORD analog2;
        double soundSpeed;
    };
    // Once an analog input takes the sound-speed word, the speed has to be calculated from the
    // salinity of 35.0 and the block's own temperature and pressure.
    const double computed = SoundSpeed(35.0, 15.25, 100.0);
    const Case cases[] = {
        {0x01, 0, 0, 0, 1490.0},       // no analog input: the word is the sound speed
        {0x01, 2, 1111, 14900, computed},
        {0x70, 3, 1111, 14900, computed},
        {0x21, 1, 1111, 14900, computed},
        {0x21, 2, 0, 0, 1490.0},       // profilers read inputs of mode 1 or 3 only
        {0x24, 3, 1111, 14900, computed},
        {0x28, 0, 0, 0, 1490.0},
        {0x29, 1, 1111, 14900, computed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "id " << int(c.id) << " mode " << c.analogMode);
        CSensorData r = Configured(3, c.analogMode, c.analogMode);
        ProfileFields f;
        f.id = c.id;
        f.sensor = Block();
        // Writing the same two parts, 0x01 and 0x86A0, lets the shared pressure check of 100.0
        // hold for 0x28 too.
        f.stageQuality = 0x01;   // 0x28 carries its stage in the pressure bytes
        f.stage = 0x86A0;
        const Bytes s = c.id == 0x01 || c.id == 0x70 ? BuildVelocityData({c.id, 3, Block(), {}, {}, 0, 0})
                                                     : BuildProfile(f);
        ASSERT_TRUE(r.Decode(nullptr, s));
        EXPECT_EQ(r.m_error, 0x0011);
        EXPECT_EQ(r.m_status, 0x0035);
        // Follows the lowest status bit: 0x35 has it set, while the 0x10 used further down does
        // not and gives 0.
        EXPECT_EQ(r.m_downLooking, 1);
        EXPECT_NEAR(r.m_battery, 12.3, 1e-12);
        EXPECT_NEAR(r.m_heading, 123.4, 1e-12);
        EXPECT_NEAR(r.m_pitch, -1.2, 1e-12);
        EXPECT_NEAR(r.m_roll, 0.5, 1e-12);
        EXPECT_NEAR(r.m_temperature, 15.25, 1e-12);
        EXPECT_NEAR(r.m_pressure, 100.0, 1e-12);
        EXPECT_EQ(r.m_analogInput1, c.analog1);
        EXPECT_EQ(r.m_analogInput2, c.analog2);
        EXPECT_NEAR(r.m_soundSpeed, c.soundSpeed, 1e-9);
        EXPECT_EQ(r.m_clock.wMinute, 7);
        EXPECT_EQ(r.m_time.wSecond, 9);
        EXPECT_EQ(r.m_valid, 1u);
    }
}

TEST(SensorDataDecode, FixedSoundSpeedWhenTheSecondInputTakesItsWord)
{
    CSensorData r;
    r.Configure(0, 0, 1, 1, 16166, 350);   // 16166 x 1500 / 16384 = 1480.0
    // The unrounded quotient is about 1480.04, so this exact comparison needs the value brought to
    // one decimal.
    EXPECT_EQ(r.m_fixedSoundSpeed, 1480.0);
    ASSERT_TRUE(r.Decode(nullptr, BuildVelocityData({0x01, 3, Block(), {}, {}, 0, 0})));
    EXPECT_EQ(r.m_soundSpeed, 1480.0);
    EXPECT_EQ(r.m_analogInput2, 14900);
}

TEST(SensorDataDecode, OtherSensorStructures)
{
    // Its year differs from that of kClock, so 2023 or 2024 in a result tells whether the time
    // came from the caller or from the structure.
    const SYSTEMTIME given = MakeSystemTime(2023, 12, 31, 23, 59, 58, 500);
    {   // Qumo profile with the pressure sensor's raw values
        CSensorData r = Configured(3);
        ProfileFields f;
        f.id = 0x20;
        f.sensor = Block();
        f.bridgeOut = 1;
        f.bridgeReference = 2;
        f.pressureRaw = 3;
        f.pressureTemperature = -150;
        ASSERT_TRUE(r.Decode(&given, BuildProfile(f)));
        EXPECT_EQ(r.m_bridgeOut, 1);
        EXPECT_EQ(r.m_bridgeReference, 2);
        EXPECT_EQ(r.m_pressureRaw, 3);
        EXPECT_NEAR(r.m_pressureTemperature, -1.5, 1e-12);
        EXPECT_EQ(r.m_time.wYear, 2023);
        EXPECT_EQ(r.m_clock.wYear, 2024);
    }
    {   // velocity data with magnetometer: both inputs whatever their modes
        CSensorData r = Configured(0);
        VelocityFields f;
        f.id = 0x81;
        f.sensor = Block();
        // This structure has a sound-speed word of its own, which leaves the shared word 14900
        // free to be the second input.
        f.soundSpeed81 = 15123;
        ASSERT_TRUE(r.Decode(nullptr, BuildVelocityData(f)));
        EXPECT_EQ(r.m_analogInput1, 1111);
        EXPECT_EQ(r.m_analogInput2, 14900);
        EXPECT_NEAR(r.m_soundSpeed, 1512.3, 1e-9);
    }
    {   // high resolution without a caller's time: the clock with its milliseconds
        CSensorData r = Configured(2, 3, 1);
        ProfileFields f;
        f.id = 0x2A;
        f.sensor = Block();
        f.sensor.heading = 35000;   // unsigned
        f.milliseconds = 250;
        f.analog1HighRes = 77;
        f.analog2HighRes = 88;
        ASSERT_TRUE(r.Decode(nullptr, BuildProfile(f)));
        EXPECT_EQ(r.m_time.wMilliseconds, 250);
        EXPECT_EQ(r.m_time.wSecond, 9);
        // Read as signed, 35000 would be -30536 and give -3053.6. This form counts tenths of a
        // degree, whereas 0x2B counts hundredths.
        EXPECT_NEAR(r.m_heading, 3500.0, 1e-9);
        // Both inputs are on, yet the speed is still the block's 1490.0, because the readings 77
        // and 88 come from separate words.
        EXPECT_NEAR(r.m_soundSpeed, 1490.0, 1e-9);
        EXPECT_EQ(r.m_analogInput1, 77);
        EXPECT_EQ(r.m_analogInput2, 88);
    }
    {   // Stilon system structure: both inputs from one word; pressure kept
        CSensorData r = Configured(1, 1, 1);
        // Set beforehand to show that this structure leaves the pressure untouched.
        r.m_pressure = 7.5;
        StilonSystemFields f;
        f.clock = kClock;
        f.analog = 4321;
        f.error = -1;
        f.status = 0x10;
        f.heading = 900;
        ASSERT_TRUE(r.Decode(nullptr, BuildStilonSystem(f)));
        EXPECT_EQ(r.m_analogInput1, 4321);
        EXPECT_EQ(r.m_analogInput2, 4321);
        // The -1 is kept as its 16-bit pattern without sign extension.
        EXPECT_EQ(r.m_error, 0xFFFF);
        EXPECT_EQ(r.m_downLooking, 0);
        EXPECT_NEAR(r.m_heading, 90.0, 1e-12);
        EXPECT_EQ(r.m_pressure, 7.5);
    }
    {   // sensor structure: the clock held stays the record time
        CSensorData r = Configured(0);
        // The clock has to be in the record before Decode, since with no caller's time it is the
        // source of m_time here.
        r.m_clock = kClock;
        SensorStructureFields f;
        f.battery = 120;
        // One byte serves twice: it gives the status 1 and the high part of the pressure, 0x0186A0
        // = 100000.
        f.statusAndPressureHigh = 0x01;
        f.pressureLow = 0x86A0;
        f.temperature = 1000;
        ASSERT_TRUE(r.Decode(nullptr, BuildSensorStructure(f)));
        EXPECT_EQ(r.m_time.wHour, 14);
        EXPECT_NEAR(r.m_pressure, 100.0, 1e-12);
        EXPECT_EQ(r.m_status, 1);
        EXPECT_NEAR(r.m_soundSpeed, SoundSpeed(35.0, 10.0, 100.0), 1e-9);
    }
    {   // Pointelo system structure and header
        CSensorData r = Configured(6);
        // Raw units are hundredths for temperature, tenths for sound speed and ten-thousandths for
        // distance: 12345 becomes 1.2345.
        ASSERT_TRUE(r.Decode(&given, BuildPointeloSystem({2000, 15010, 12345, 77})));
        EXPECT_NEAR(r.m_distance, 1.2345, 1e-12);
        EXPECT_EQ(r.m_quality, 77);
        EXPECT_NEAR(r.m_soundSpeed, 1501.0, 1e-9);
        EXPECT_NEAR(r.m_temperature, 20.0, 1e-12);
        NoiseHeaderFields h;
        h.id = 0x50;
        h.distance = 5000;
        h.quality = 3;
        h.temperature = -100;
        h.soundSpeed = 14500;
        ASSERT_TRUE(r.Decode(nullptr, BuildNoiseHeader(h)));
        EXPECT_NEAR(r.m_distance, 0.5, 1e-12);
        EXPECT_NEAR(r.m_temperature, -1.0, 1e-12);
        // The header was decoded without a time, so the year left by the system structure before
        // it remains.
        EXPECT_EQ(r.m_time.wYear, 2023);
    }
    {   // Ravik profile
        CSensorData r = Configured(4, 1, 0);
        ProfileFields f;
        f.id = 0x40;
        f.sensor = Block();
        // Replaces the block's status 0x35 in the record, while the temperature still comes from
        // the block.
        f.ravikStatus = 0xF3;
        f.ravikAnalog1 = 9;
        f.ravikAnalog2 = 8;
        ASSERT_TRUE(r.Decode(nullptr, BuildProfile(f)));
        EXPECT_EQ(r.m_status, 0xF3);
        EXPECT_NEAR(r.m_temperature, 15.25, 1e-12);
        EXPECT_EQ(r.m_analogInput1, 9);
        // The second input's mode is 0, so the 8 sent for it is dropped.
        EXPECT_EQ(r.m_analogInput2, 0);
    }
    {   // stage structure: attitude except for Qumo
        StageFields f;
        f.pitch = 30;
        f.roll = -40;
        CSensorData other = Configured(4);
        // A heading of 10.0 set beforehand shows whether Decode writes it: type 4 overwrites it
        // with 0, type 3 keeps it.
        other.m_heading = 10.0;
        ASSERT_TRUE(other.Decode(nullptr, BuildStage(f)));
        EXPECT_EQ(other.m_heading, 0.0);
        EXPECT_NEAR(other.m_pitch, 3.0, 1e-12);
        CSensorData qumo = Configured(3);
        qumo.m_heading = 10.0;
        ASSERT_TRUE(qumo.Decode(nullptr, BuildStage(f)));
        EXPECT_EQ(qumo.m_heading, 10.0);
    }
}

TEST(SensorDataDecode, UnlistedIdOnlyMarksTheRecordValid)
{
    CSensorData r = Configured(3);
    // Set by hand because the structure decoded below carries no status; m_downLooking is expected
    // to match its lowest bit.
    r.m_status = 0x0003;
    r.m_battery = 11.0;
    ASSERT_TRUE(r.Decode(nullptr, BuildHardwareConfig()));
    EXPECT_EQ(r.m_valid, 1u);
    EXPECT_EQ(r.m_downLooking, 1);
    EXPECT_EQ(r.m_battery, 11.0);
}

TEST(SensorDataDecode, RefusedStructuresLeaveTheRecordAsItWas)
{
    Bytes cut = BuildProfile({});
    // The bytes end before the structure does, so Decode must notice the short buffer.
    cut.resize(20);
    const Bytes cases[] = {
        WithBadChecksum(BuildVelocityData({})),
        cut,
        StructureBuilder(0x20, 60).Build(),   // too short for the pressure-sensor words
        StructureBuilder(0x2B, 30).Build(),   // too short for its sample number
        StructureBuilder(0x11, 20).Build(),
    };
    for (const Bytes& s : cases) {
        CSensorData r = Configured(3);
        r.m_battery = 1.0;
        EXPECT_FALSE(r.Decode(nullptr, s));
        EXPECT_EQ(r.m_valid, 0u);
        EXPECT_EQ(r.m_battery, 1.0);
    }
}

// A second-form high-resolution sample: heading, pitch, roll in 0.01 degree.
Bytes SecondForm(DWORD n, WORD heading, std::int16_t pitch = 0, WORD battery = 120)
{
    ProfileFields f;
    f.id = 0x2B;
    f.beams = 1;
    f.cells = 1;
    // The sample number steers the averaging: a return to 1 closes the running average.
    f.sampleNumber = n;
    f.sensor.heading = heading;
    f.sensor.pitch = pitch;
    f.sensor.battery = battery;
    f.sensor.clock = kClock;
    return BuildProfile(f);
}

TEST(SensorDataAverage, AveragesAnglesOnTheCircle)
{
    CSensorData r = Configured(2);
    r.m_averaging = 1;
    ASSERT_TRUE(r.Decode(nullptr, SecondForm(1, 35000, -100, 100)));
    ASSERT_TRUE(r.Decode(nullptr, SecondForm(2, 1000, 100, 110)));
    // The headings are now 350, 10 and 0 degrees. Their plain mean would be 120; on the circle it
    // is 0.
    ASSERT_TRUE(r.Decode(nullptr, SecondForm(3, 0, 300, 120)));
    EXPECT_EQ(r.m_count, 3);
    // Number 1 again publishes the average of the three samples before it. Its own 90 degrees and
    // 20.0 V stay out, so the battery reads (10 + 11 + 12) / 3 = 11.0.
    ASSERT_TRUE(r.Decode(nullptr, SecondForm(1, 9000, 0, 200)));
    EXPECT_EQ(r.m_count, 0);
    EXPECT_EQ(r.m_largestCount, 3);
    EXPECT_NEAR(Mod360(r.m_heading), 0.0, 1e-9);
    // The looser tolerance allows for averaging by sine and cosine, which for -1, 1 and 3 degrees
    // is not exactly the plain mean of 1.
    EXPECT_NEAR(r.m_pitch, 1.0, 1e-3);
    EXPECT_NEAR(r.m_battery, 11.0, 1e-12);

    // The sample that completed the average opens the next one.
    ASSERT_TRUE(r.Decode(nullptr, SecondForm(2, 9000, 0, 100)));
    // Two, although the count read 0 after the last call: the sample that closed the average is
    // already held. The next close therefore gives (20.0 + 10.0) / 2 = 15.0.
    EXPECT_EQ(r.m_count, 2);
    ASSERT_TRUE(r.Decode(nullptr, SecondForm(1, 0, 0, 100)));
    EXPECT_NEAR(r.m_heading, 90.0, 1e-9);
    EXPECT_NEAR(r.m_battery, 15.0, 1e-12);
}

TEST(SensorDataAverage, WithoutAveragingTakesEachSample)
{
    CSensorData r = Configured(2);
    // Without averaging, a sample number other than 1 is no obstacle and the values appear at
    // once.
    ASSERT_TRUE(r.Decode(nullptr, SecondForm(5, 12345, -250)));
    EXPECT_NEAR(r.m_heading, 123.45, 1e-9);
    EXPECT_NEAR(r.m_pitch, -2.5, 1e-12);
    EXPECT_EQ(r.m_count, 0);
}

TEST(SensorDataCopy, CopiesMeasuredValuesOnly)
{
    CSensorData a = Configured(3);
    a.m_heading = 12.0;
    a.m_averaging = 1;
    a.m_count = 4;
    CSensorData b;
    b = a;
    EXPECT_EQ(b.m_heading, 12.0);
    EXPECT_EQ(b.m_salinity, 35.0);
    // Assignment leaves the averaging switch and count of the target alone, so b keeps its own
    // zeros.
    EXPECT_EQ(b.m_averaging, 0);
    EXPECT_EQ(b.m_count, 0);
}

// --- text lines -------------------------------------------------------------

CSensorData TextRecord()
{
    CSensorData r = Configured(3);
    r.m_time = MakeSystemTime(2024, 3, 5, 14, 7, 9, 250);
    r.m_error = 0;
    r.m_status = 0x1234;   // only the low eight bits print
    r.m_battery = 12.3;
    r.m_soundSpeed = 1500.0;
    r.m_heading = 123.4;
    r.m_pitch = -1.2;
    r.m_roll = 0.5;
    r.m_pressure = 10.123;
    r.m_temperature = 15.25;
    // Small counts chosen to show scaling: 100 of 65535 is 0.008 on a 0-5 range and 0.08 on 0-50,
    // printed as 0.1. The 2000 gives 0.15 on 0-5, printed as 0.2.
    r.m_analogInput1 = 100;
    r.m_analogInput2 = 2000;
    return r;
}

// Replaces the platform's date format, so the CSV text does not depend on the regional settings of
// the machine.
class FixedDate : public plat::DateFormatter {
public:
    std::string ShortDate(const SYSTEMTIME& st) override
    {
        return std::to_string(st.wDay) + "." + std::to_string(st.wMonth) + "." + std::to_string(st.wYear);
    }
};

// Shared by the plain and the comma-locale test, so both compare against the same text, decimal
// points included.
void ExpectGoldenLines()
{
    const CSensorData r = TextRecord();
    const CAnalogInput plain;   // 0-5 V to 0-5
    EXPECT_EQ(r.FormatSensorLine(plain, plain, false, -1, 0),
              "03 05 2024 14 07 09 00000000 00110100  12.3 1500.0 123.4  -1.2   0.5   10.123  15.25   100  2000\n");
    EXPECT_EQ(r.FormatSensorLine(plain, plain, false, 0, 0),
              "03 05 2024 14 07 09 00000000 00110100  12.3 1500.0 123.4  -1.2   0.5   10.123  15.25   100  2000\n");
    // A sample number other than 0 adds the milliseconds and two columns. The index 0 prints as 1,
    // and on its own, as in the call before, it adds nothing.
    EXPECT_EQ(r.FormatSensorLine(plain, plain, false, 0, 17),
              "03 05 2024 14 07 09.250     1    17 00000000 00110100  12.3 1500.0 123.4  -1.2   0.5   10.123  15.25"
              "   100  2000\n");
    CAnalogInput tenfold;
    tenfold.highValue = 50.0;
    // The first 77 characters run through the pressure column, so only the temperature and the
    // inputs are compared. The true flag prints scaled values in place of raw counts.
    EXPECT_EQ(r.FormatSensorLine(tenfold, plain, true, -1, 0).substr(77), "  15.25   0.1   0.2\n");

    FixedDate date;
    plat::DateFormatter* previous = plat::SetDateFormatter(&date);
    EXPECT_EQ(r.FormatCsvFields(";", tenfold, plain),
              "5.3.2024 14:07:09; 12.3;123.4; -1.2;  0.5; 10.123; 15.25;  0.1;  0.2;\n");
    // The formatter is a local object, so the earlier pointer must be back before this function
    // returns. The EXPECT macros do not leave early, so a failed comparison still reaches this
    // line.
    plat::SetDateFormatter(previous);
}

TEST(SensorDataText, GoldenLines)
{
    ExpectGoldenLines();
}

TEST(SensorDataText, GoldenLinesUnderACommaLocale)
{
    LocaleScope locale("de_DE.UTF-8");
    // Without the locale the comparison would prove nothing about decimal commas, so the test
    // fails instead of passing.
    ASSERT_TRUE(locale.Active()) << "de_DE.UTF-8 locale missing: run the set-up script";
    ExpectGoldenLines();
}

TEST(SensorDataText, CsvOfARecordWithoutTime)
{
    CSensorData r = Configured(3);
    const CAnalogInput plain;
    // The record's time was never set. The 17 characters are the message and its separator.
    EXPECT_EQ(r.FormatCsvFields(",", plain, plain).substr(0, 17), "Invalid DateTime,");
}

TEST(AnalogScaling, LinearOxygenAndDegenerate)
{
    CAnalogInput linear;
    linear.lowVoltage = 1.0;
    linear.highVoltage = 5.0;
    linear.lowValue = 0.0;
    linear.highValue = 100.0;
    linear.offset = 2.0;
    // Full scale, 65535, is 5 V and so the high value: 100 + 2 = 102. A fifth of it, 13107, is 1
    // V, the low end: 0 + 2 = 2.
    EXPECT_NEAR(ScaleAnalogInput(linear, 65535.0, 10.0, 35.0), 102.0, 1e-9);
    EXPECT_NEAR(ScaleAnalogInput(linear, 13107.0, 10.0, 35.0), 2.0, 1e-9);

    CAnalogInput degenerate = linear;
    // Equal voltages leave no span to divide by, so the raw count comes back unchanged.
    degenerate.highVoltage = 1.0;
    EXPECT_EQ(ScaleAnalogInput(degenerate, 1234.0, 10.0, 35.0), 1234.0);   // no offset

    // 100 % saturation at 10 °C and 35 ppt is about 9 mg/l of oxygen.
    CAnalogInput oxygen;
    oxygen.kind = 1;
    oxygen.highValue = 100.0;
    oxygen.highVoltage = 5.0;
    // The count scales to 100 % first. Temperature and salinity then turn the saturation into a
    // concentration, so a result left at 100 would miss the bounds.
    const double mgPerLitre = ScaleAnalogInput(oxygen, 65535.0, 10.0, 35.0);
    EXPECT_GT(mgPerLitre, 8.5);
    EXPECT_LT(mgPerLitre, 9.5);
}

}  // namespace
