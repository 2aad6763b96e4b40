/*
 * Checks the accessors of CXqConf, which derive numbers, texts and flags from raw hardware, head
 * and user records. Hardware and head records come from field structs through the support builders
 * and are copied in by Load, often by way of WithHardware and Firmware, so a case states just the
 * fields it depends on. User words are written straight into the object instead. The instrument
 * type is in neither struct: SetInstrumentType passes it separately, and it decides some suffixes
 * and capabilities. The case tables use EXPECT checks that print the row's label or inputs, so one
 * failing row does not hide the next.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "config/instrument_clock.h"
#include "config/record_helpers.h"
#include "config/structures.h"
#include "config/xq_conf.h"
#include "support/config_builders.h"

using testsupport::Bytes;
using testsupport::BuildHardwareConfig;
using testsupport::BuildHeadConfig;
using testsupport::HardwareFields;
using testsupport::HeadFields;

namespace {

// Returns void because the ASSERT macros leave the function with a plain return. The record is
// therefore filled through the reference rather than handed back as a result.
template <std::size_t N>
void Load(std::array<BYTE, N>& record, const Bytes& bytes)
{
    // The size check must come before the copy, which would otherwise write past the array for
    // longer input. A mismatch marks the test as failed and leaves the record untouched, but it
    // returns from Load alone, so the caller carries on.
    ASSERT_EQ(bytes.size(), N);
    std::copy(bytes.begin(), bytes.end(), record.begin());
}

// Puts hardware fields, a head serial and an instrument type into one object, since some accessors
// combine all three. The default serial has 'R' as its third character, which keeps it clear of
// the 'L' head rule tested under CapabilityThresholds.
CXqConf WithHardware(const HardwareFields& f, int type = 3, const std::string& headSerial = "QMR1000")
{
    CXqConf c;
    Load(c.Hardware(), BuildHardwareConfig(f));
    HeadFields h;
    h.serial = headSerial;
    Load(c.Head(), BuildHeadConfig(h));
    c.SetInstrumentType(type);
    return c;
}

// Status and both option words default to zero, so a case that names just a version has no
// capability bit and no option code set.
HardwareFields Firmware(const std::string& version, WORD status = 0, WORD options = 0, WORD option = 0)
{
    HardwareFields f;
    f.firmwareVersion = version;
    f.status = status;
    f.options = options;
    f.firmwareOption = option;
    return f;
}

}  // namespace

// The text is read by position: the first character is the whole number, the second is skipped
// whatever it is, and the next two are the decimals. That is why "3x41" gives 3.41 and "1234"
// gives 1.34. Reading stops at a character that is no digit, so "3.4a" gives 3.4, and a missing
// leading digit gives 0.
TEST(XqConfAccessors, FirmwareVersionNumber)
{
    struct Case {
        std::string text;
        double expected;
    } cases[] = {
        {"3.41", 3.41}, {"3x41", 3.41}, {"3_41", 3.41}, {"    ", 0.0}, {"", 0.0}, {"3.4 ", 3.4},
        {"2.00", 2.0},  {"A.12", 0.0},  {"3.4a", 3.4},  {"3", 3.0},   {"1234", 1.34},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(WithHardware(Firmware(c.text)).GetFirmwareVersion(), c.expected) << "'" << c.text << "'";
}

// German number format uses a decimal comma, so a parser that follows the process locale would
// stop at the point in "3.41" and yield 3.0.
TEST(XqConfAccessors, FirmwareVersionIgnoresTheProcessLocale)
{
    // The text is copied into a string because the pointer returned by setlocale may be
    // overwritten by the next setlocale call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 locale missing: run the set-up script";
    const double v = WithHardware(Firmware("3.41")).GetFirmwareVersion();
    // The old locale is restored before the result is checked, so the tests that follow run under
    // the same locale as before.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_DOUBLE_EQ(v, 3.41);
}

// Several sources can ask for a suffix, and the rows fix their order. Code 0x89AB gives WPC even
// on VL4RX hardware, and VL4RX hardware gives ZLR even where type 2 with 0x6767 would otherwise
// give HR. WPC, ICE and ZLR all count as ZLR for HasZlr, while "+" and HR do not.
TEST(XqConfAccessors, FirmwareOptionsSuffix)
{
    struct Case {
        const char* name;
        std::string ident;
        int type;
        WORD option;
        WORD word18;
        std::string suffix;
        bool zlr;
    } cases[] = {
        {"wave processing on VL4RX", "VL4RXW01", 3, 0x89AB, 0, " WPC", true},
        {"wave processing", "QMR 0001", 3, 0x89AB, 0, " WPC", true},
        {"ice", "QMR 0001", 3, 0xC7A4, 0, " ICE", true},
        {"ZLR code", "QMR 0001", 3, 0x4321, 0, " ZLR", true},
        {"VL4RX hardware", "VL4RX 01", 2, 0x6767, 0, " ZLR", true},
        {"Pointelo plus", "PTO 0001", 6, 0, 0xABCD, " +", false},
        {"plus needs the Pointelo", "QMR 0001", 3, 0, 0xABCD, "", false},
        {"high resolution", "CRV 0001", 2, 0x6767, 0, " HR", false},
        {"high resolution needs type 2", "QMR 0001", 3, 0x6767, 0, "", false},
        {"none", "QMR 0001", 3, 0x1234, 0, "", false},
        {"VL4 alone is not VL4RX", "VL4R 001", 3, 0, 0, "", false},
    };
    for (const auto& c : cases) {
        HardwareFields f = Firmware("3.41");
        f.identification = c.ident;
        f.firmwareOption = c.option;
        // The field that GetAnalogIn2A1 returns as a number is also the source of the plus mark:
        // 0xABCD counts as that mark for type 6 and is ignored for type 3.
        f.analog2A1 = c.word18;
        const CXqConf conf = WithHardware(f, c.type);
        EXPECT_EQ(conf.GetFirmwareVersionWithOptions(), "3.41" + c.suffix) << c.name;
        EXPECT_EQ(conf.HasZlr(), c.zlr) << c.name;
    }
}

// A capability needs its status bit, a suitable instrument type and a minimum firmware version,
// all at once. The rows sit on both sides of each limit, for example 3.40 and 3.41 for IMM on type
// 2, so a change from "at least" to "above" is caught.
TEST(XqConfAccessors, CapabilityThresholds)
{
    struct Case {
        const char* name;
        int type;
        std::string fw;
        WORD status;
        // For type 0 an 'L' as the third character of the head serial raises the IMM limit from
        // 3.33 to 3.34, so "ABL" and "ABC" differ at 3.33.
        std::string headSerial;
        bool imm, tallor;
    } cases[] = {
        {"IMM type 0 at 3.33", 0, "3.33", 0x0008, "ABC", true, false},
        {"IMM type 0 below 3.33", 0, "3.32", 0x0008, "ABC", false, false},
        {"IMM type 0 L head at 3.33", 0, "3.33", 0x0008, "ABL", false, false},
        {"IMM type 0 L head at 3.34", 0, "3.34", 0x0008, "ABL", true, false},
        {"IMM type 2 at 3.41", 2, "3.41", 0x0008, "ABC", true, false},
        {"IMM type 2 at 3.40", 2, "3.40", 0x0008, "ABC", false, false},
        {"IMM other type", 3, "9.99", 0x0008, "ABC", false, false},
        {"IMM without its bit", 0, "9.99", 0x0000, "ABC", false, false},
        {"Tallor at 3.10", 3, "3.10", 0x0010, "ABC", false, false},
        {"Tallor at 3.11", 3, "3.11", 0x0010, "ABC", false, true},
        {"Tallor type 0", 0, "4.00", 0x0010, "ABC", false, true},
        {"Tallor type 4", 4, "4.00", 0x0010, "ABC", false, false},
        {"Tallor without its bit", 3, "4.00", 0x0000, "ABC", false, false},
    };
    for (const auto& c : cases) {
        const CXqConf conf = WithHardware(Firmware(c.fw, c.status), c.type, c.headSerial);
        EXPECT_EQ(conf.HasImm(), c.imm) << c.name;
        EXPECT_EQ(conf.HasTallor(), c.tallor) << c.name;
    }
}

// The size is a count of 65536-byte units. With Tallor the top four bits of the options word
// extend the 16-bit count: 0xFFFF with 0xF000 becomes 0xFFFFF units, or 68719411200 bytes. Without
// Tallor those bits are ignored and 0xFFFF units give 4294901760. The low option bits, 0x0007 in
// the small case, do not count.
TEST(XqConfAccessors, RecorderSize)
{
    struct Case {
        const char* name;
        WORD size, options, status;
        std::string fw;
        // 64 bits are needed because the largest expected size does not fit in 32.
        std::uint64_t expected;
    } cases[] = {
        {"no Tallor", 0xFFFF, 0xF000, 0x0000, "3.41", 4294901760ull},
        {"with Tallor", 0xFFFF, 0xF000, 0x0010, "3.41", 68719411200ull},
        {"Tallor bit, old firmware", 0xFFFF, 0xF000, 0x0010, "3.10", 4294901760ull},
        {"small", 32, 0x0007, 0x0010, "3.41", 32ull * 65536},
        {"empty", 0, 0, 0, "3.41", 0},
    };
    for (const auto& c : cases) {
        HardwareFields f = Firmware(c.fw, c.status, c.options);
        f.recorderSize = c.size;
        EXPECT_EQ(WithHardware(f).GetRecorderSize(), c.expected) << c.name;
    }
}

// VL4RX hardware is judged by head frequency alone: 55, 60, 75 and 250 give 20 degrees and 500
// gives 25, even with a PRF head serial. Other hardware is judged by the head serial: PRF 0001 and
// PRF 0004 give 20, while PRF 0005, a missing space or lower case falls back to 25. Text after the
// number, as in "PRF 0004xyz", does no harm.
TEST(XqConfAccessors, BeamAngle)
{
    struct Case {
        std::string ident, serial;
        WORD frequency;
        double expected;
    } cases[] = {
        {"VL4RXW01", "X", 55, 20.0},        {"VL4RXW01", "X", 60, 20.0},   {"VL4RX 01", "X", 75, 20.0},
        {"VL4RX 01", "X", 250, 20.0},       {"VL4RX 01", "X", 500, 25.0},  {"VL4RX 01", "PRF 0001", 500, 25.0},
        {"QMR 0001", "PRF 0001", 500, 20.0}, {"QMR 0001", "PRF 0004xyz", 500, 20.0},
        {"QMR 0001", "PRF 0005", 500, 25.0}, {"QMR 0001", "PRF0001", 500, 25.0},
        {"QMR 0001", "prf 0001", 500, 25.0}, {"QMR 0001", "X", 55, 25.0},
    };
    for (const auto& c : cases) {
        CXqConf conf;
        HardwareFields f;
        f.identification = c.ident;
        Load(conf.Hardware(), BuildHardwareConfig(f));
        HeadFields h;
        h.serial = c.serial;
        h.frequencyKHz = c.frequency;
        Load(conf.Head(), BuildHeadConfig(h));
        EXPECT_DOUBLE_EQ(conf.GetBeamAngle(), c.expected) << c.ident << " " << c.serial << " " << c.frequency;
    }
}

// Reading the frequency can change the record: a stored 200 is replaced by 190 in head word 3, and
// the checksum has to follow.
TEST(XqConfAccessors, HeadFrequency200IsKeptAs190)
{
    CXqConf conf;
    HeadFields h;
    h.frequencyKHz = 200;
    Load(conf.Head(), BuildHeadConfig(h));
    EXPECT_EQ(conf.GetHeadFrequency(), 190);
    // Reading the raw word shows that the replacement is in the record itself and not just in the
    // returned value. The second GetHeadFrequency call then finds 190 and leaves it alone.
    EXPECT_EQ(conf.GetHeadWord(3), 190);
    EXPECT_EQ(conf.GetHeadFrequency(), 190);
    // The record stays valid, so it can be sent or installed again.
    EXPECT_TRUE(IsStructureValid(conf.Head()));

    // A record that was damaged before is not made valid by the rewrite.
    Load(conf.Head(), BuildHeadConfig(h));
    // SetHeadWord does not renew the checksum, so this change alone makes the record invalid. If
    // the later rewrite computed a fresh checksum regardless, it would hide the damage.
    conf.SetHeadWord(60, 1234);
    EXPECT_EQ(conf.GetHeadFrequency(), 190);
    EXPECT_FALSE(IsStructureValid(conf.Head()));

    // Other frequencies pass through unchanged.
    h.frequencyKHz = 1000;
    Load(conf.Head(), BuildHeadConfig(h));
    EXPECT_EQ(conf.GetHeadFrequency(), 1000);
}

// Gives the fields distinct values so that a getter reading a neighbouring field fails. Words
// above 0x7FFF and negative numbers show which analog fields are unsigned and which are signed.
TEST(XqConfAccessors, HardwareFields)
{
    HardwareFields f;
    f.identification = "QMR 1234";
    f.tallorId = 40001;
    f.tallorFirmware = "T1.5";
    f.status = 0x4000 | 0x0200 | 0x0800 | 0x2000;
    f.analog1A1 = 0xFEDC;
    f.internalCodeVersion = 77;
    f.hardwareRevision = 'D';
    // Option bit 0x0004 without 0x0002 is what makes the power output 2 further down.
    f.options = 0x0004 | 0x0008 | 0x0001;
    f.analog1A0 = -1234;
    f.syncDataOutDelay = 7;
    f.syncPowerDownDelay = 250;
    f.analog2A1 = 0x8001;
    f.analog2A0 = -2;
    // Two values share this word: the low twelve bits, 0xABC, are the delay and the top four bits,
    // 3, are the number of resends.
    f.serialOutput = 0x3ABC;
    f.firmwareVersion = "3.41";
    const CXqConf c = WithHardware(f);
    EXPECT_EQ(c.GetSerialNumber(), "QMR 1234");
    EXPECT_EQ(c.GetTallorId(), "40001");
    EXPECT_EQ(c.GetTallorFirmwareVersion(), "T1.5");
    EXPECT_EQ(c.GetImuModel(), 1);
    EXPECT_EQ(c.IsSdWriteProtected(), 1);
    EXPECT_EQ(c.IsSdInserted(), 0);
    EXPECT_EQ(c.IsSdReady(), 1);
    EXPECT_EQ(c.IsSdhc(), 0);
    EXPECT_EQ(c.IsSdSupported(), 1);
    EXPECT_EQ(c.GetAnalogIn1A1(), 0xFEDC);
    EXPECT_EQ(c.GetInternalCodeVersion(), 77);
    EXPECT_EQ(c.GetHardwareRevision(), 'D');
    EXPECT_EQ(c.IsHighVelocityRange(), 1);
    EXPECT_EQ(c.GetPowerOutput(), 2);
    // This getter returns the masked bit itself, 8, and not 1, so callers should test it for
    // non-zero rather than compare it with 1.
    EXPECT_EQ(c.HasAnalogInputCalibration(), 8);
    EXPECT_EQ(c.GetAnalogIn1A0(), -1234);
    EXPECT_EQ(c.GetSyncDataOutDelay(), 7);
    EXPECT_EQ(c.GetSyncPowerDownDelay(), 250);
    EXPECT_EQ(c.GetAnalogIn2A1(), 0x8001);
    EXPECT_EQ(c.GetAnalogIn2A0(), -2);
    EXPECT_EQ(c.GetSerialOutputDelay(), 0xABC);
    EXPECT_EQ(c.GetNumberOfResends(), 3);
    EXPECT_EQ(c.GetFirmwareVersionString(), "3.41");

    // Bit 0x0002 takes precedence over 0x0004: 0x0006 gives 1 just as 0x0002 does, and 2 is
    // returned when 0x0004 stands alone.
    struct Power {
        WORD options;
        int expected;
    } power[] = {{0x0000, 0}, {0x0002, 1}, {0x0006, 1}, {0x0004, 2}};
    for (const auto& p : power) {
        HardwareFields g;
        g.options = p.options;
        EXPECT_EQ(WithHardware(g).GetPowerOutput(), p.expected) << p.options;
    }
    // An identification text of all eight characters has no terminator.
    HardwareFields full;
    full.identification = "ABCDEFGHIJ";
    // The bytes of 0x4141 are two letters 'A', so a read that ran on into this field would add
    // visible text to the serial number.
    full.tallorId = 0x4141;
    EXPECT_EQ(WithHardware(full).GetSerialNumber(), "ABCDEFGH");
}

// Each flag is tested alone and then all together. 0x0507 also carries 0x0400, which none of these
// getters may pick up, and the 0x0100 flag must come back as 1 rather than 256.
TEST(XqConfAccessors, HeadFields)
{
    struct Case {
        WORD flags;
        int pressure, compass, tilt, imu;
    } cases[] = {{0x0000, 0, 0, 0, 0}, {0x0001, 1, 0, 0, 0}, {0x0002, 0, 1, 0, 0}, {0x0004, 0, 0, 1, 0},
                 {0x0100, 0, 0, 0, 1}, {0x0507, 1, 1, 1, 1}};
    for (const auto& c : cases) {
        CXqConf conf;
        HeadFields h;
        h.sensorFlags = c.flags;
        h.beams = 4;
        // Fourteen characters go into a twelve-character field, so the serial is cut at 'L' and is
        // read back without relying on a terminator.
        h.serial = "ABCDEFGHIJKLMN";
        Load(conf.Head(), BuildHeadConfig(h));
        EXPECT_EQ(conf.HasPressureSensor(), c.pressure) << c.flags;
        EXPECT_EQ(conf.HasCompass(), c.compass) << c.flags;
        EXPECT_EQ(conf.HasTiltSensor(), c.tilt) << c.flags;
        EXPECT_EQ(conf.HasImu(), c.imu) << c.flags;
        EXPECT_EQ(conf.GetNumberOfBeams(), 4);
        EXPECT_EQ(conf.GetHeadSerialNumber(), "ABCDEFGHIJKL");
    }
}

// Covers user values that span several words or need conversion. Offsets given to the byte view
// are twice the word number, so byte 468 is word 234.
TEST(XqConfAccessors, UserFieldsAndEncoders)
{
    CXqConf c;
    c.SetDefaults(3);
    EXPECT_EQ(c.GetStartCommand(), 20);
    EXPECT_EQ(c.GetDiagnosticsInterval(), 10800u);

    CopyToField(MutableByteView(c.User()).Sub(40, 6), "ABCDEFGH");
    EXPECT_EQ(c.GetDeploymentName(), "ABCDEF");   // full field: does not run into word 23
    CopyToField(MutableByteView(c.User()).Sub(256, 80), std::string(100, 'c'));
    EXPECT_EQ(c.GetComments(), std::string(80, 'c'));

    // Two 32-bit values fill words 234 to 237. Their bytes all differ, so swapped halves or
    // swapped values would show.
    MutableByteView(c.User()).PutU32(468, 0x12345678);
    MutableByteView(c.User()).PutU32(472, 0x9ABCDEF0);
    DWORD a = 0, b = 0;
    c.GetUserWords234To237(a, b);
    EXPECT_EQ(a, 0x12345678u);
    EXPECT_EQ(b, 0x9ABCDEF0u);
    c.SetUserWord(233, 3);
    EXPECT_EQ(c.GetCrcDownload(), 3);

    // The date counts days from 30 December 1899, with the time as a fraction: 44464 is 25
    // September 2021 and 52215 seconds are 14:30:15. The clock at byte 48 stores minute, second,
    // day, hour, year and month, in that order.
    c.SetDeploymentTime(44464.0 + 52215.0 / 86400.0);
    BcdClock start;
    ASSERT_TRUE(start.Read(ByteView(c.User()), 48));
    EXPECT_EQ(start, (BcdClock{0x30, 0x15, 0x25, 0x14, 0x21, 0x09}));
    // An invalid date is stored as 0x99 in all six bytes, which is no possible clock time.
    c.SetDeploymentTime(kInvalidDate);
    ASSERT_TRUE(start.Read(ByteView(c.User()), 48));
    EXPECT_EQ(start, (BcdClock{0x99, 0x99, 0x99, 0x99, 0x99, 0x99}));

    // Results are rounded and kept in 16 bits: speed 1480.5 gives 1480.5 / 1500 * 16384 =
    // 16171.008, stored as 16171, and speed 7000 gives 76459, of which 10923 remains. Halves round
    // away from zero, so 12.5 becomes 13 and -12.5 becomes -13. The distance rows set words 7 and
    // 12 first because the conversion reads them when it is called, and a ping count of zero, or
    // of one that is halved, gives 0.
    struct Case {
        const char* name;
        void (*apply)(CXqConf&);
        int word;
        WORD expected;
    } cases[] = {
        {"sound speed 1500", [](CXqConf& x) { x.SetSoundSpeed(1500.0); }, 30, 16384},
        {"sound speed 1480.5", [](CXqConf& x) { x.SetSoundSpeed(1480.5); }, 30, 16171},
        {"sound speed beyond 16 bits", [](CXqConf& x) { x.SetSoundSpeed(7000.0); }, 30, 76459 & 0xFFFF},
        {"sound speed NaN", [](CXqConf& x) { x.SetSoundSpeed(NAN); }, 30, 0},
        {"salinity", [](CXqConf& x) { x.SetSalinity(34.96); }, 37, 350},
        {"word 219 milli", [](CXqConf& x) { x.SetUserWord219Milli(0.0125); }, 219, 13},
        {"word 219 milli negative", [](CXqConf& x) { x.SetUserWord219Milli(-0.0125); }, 219, static_cast<WORD>(-13)},
        {"word 219 percent", [](CXqConf& x) { x.SetUserWord219Percent(50); }, 219, 16384},
        {"word 219 percent negative", [](CXqConf& x) { x.SetUserWord219Percent(-50); }, 219, static_cast<WORD>(-16384)},
        {"word 222 five pings", [](CXqConf& x) { x.SetUserWord(7, 5); x.SetUserWord222Distance(1.0); }, 222, 4},
        {"word 222 halved pings",
         [](CXqConf& x) { x.SetUserWord(7, 5); x.SetUserWord(12, 0x20); x.SetUserWord222Distance(1.0); }, 222, 11},
        {"word 222 no pings", [](CXqConf& x) { x.SetUserWord(7, 0); x.SetUserWord222Distance(1.0); }, 222, 0},
        {"word 222 one ping halved",
         [](CXqConf& x) { x.SetUserWord(7, 1); x.SetUserWord(12, 0x20); x.SetUserWord222Distance(1.0); }, 222, 0},
        {"word 226", [](CXqConf& x) { x.SetUserWord(7, 5); x.SetUserWord226Distance(100.0); }, 226, 4},
        {"word 226 no pings", [](CXqConf& x) { x.SetUserWord(7, 0); x.SetUserWord226Distance(100.0); }, 226, 0},
    };
    for (const auto& k : cases) {
        CXqConf conf;
        conf.SetDefaults(3);
        // The word starts with a pattern that no row expects, so a setter that writes nothing
        // cannot pass, not even where the result is 0.
        conf.SetUserWord(k.word, 0xAAAA);
        k.apply(conf);
        EXPECT_EQ(conf.GetUserWord(k.word), k.expected) << k.name;
    }
}

// Pairs each numbered getter with its word through a member function pointer, which catches a
// getter that returns the wrong word.
TEST(XqConfAccessors, RawUserWordFamily)
{
    CXqConf c;
    // Values rise by three per word and do not repeat. From word 85 on they exceed 255, so the
    // high byte is tested as well.
    for (int n = 0; n < 256; ++n)
        c.SetUserWord(n, static_cast<WORD>(n * 3 + 1));
    struct Case {
        int n;
        WORD (CXqConf::*get)() const;
    } cases[] = {
        {2, &CXqConf::GetUserWord2},     {3, &CXqConf::GetUserWord3},     {4, &CXqConf::GetUserWord4},
        {5, &CXqConf::GetUserWord5},     {6, &CXqConf::GetUserWord6},     {10, &CXqConf::GetUserWord10},
        {11, &CXqConf::GetUserWord11},   {12, &CXqConf::GetUserWord12},   {13, &CXqConf::GetUserWord13},
        {14, &CXqConf::GetUserWord14},   {15, &CXqConf::GetUserWord15},   {17, &CXqConf::GetUserWord17},
        {18, &CXqConf::GetUserWord18},   {31, &CXqConf::GetUserWord31},   {32, &CXqConf::GetUserWord32},
        {33, &CXqConf::GetUserWord33},   {188, &CXqConf::GetUserWord188}, {189, &CXqConf::GetUserWord189},
        {218, &CXqConf::GetUserWord218}, {219, &CXqConf::GetUserWord219}, {220, &CXqConf::GetUserWord220},
        {221, &CXqConf::GetUserWord221}, {222, &CXqConf::GetUserWord222}, {223, &CXqConf::GetUserWord223},
        {224, &CXqConf::GetUserWord224}, {225, &CXqConf::GetUserWord225}, {226, &CXqConf::GetUserWord226},
        {227, &CXqConf::GetUserWord227}, {228, &CXqConf::GetUserWord228}, {229, &CXqConf::GetUserWord229},
        {230, &CXqConf::GetUserWord230}, {231, &CXqConf::GetUserWord231}, {234, &CXqConf::GetUserWord234},
        {235, &CXqConf::GetUserWord235}, {236, &CXqConf::GetUserWord236}, {237, &CXqConf::GetUserWord237},
        {238, &CXqConf::GetUserWord238}, {239, &CXqConf::GetUserWord239}, {240, &CXqConf::GetUserWord240},
        {241, &CXqConf::GetUserWord241}, {247, &CXqConf::GetUserWord247}, {248, &CXqConf::GetUserWord248},
        {249, &CXqConf::GetUserWord249}, {250, &CXqConf::GetUserWord250}, {251, &CXqConf::GetUserWord251},
        {252, &CXqConf::GetUserWord252}, {253, &CXqConf::GetUserWord253}, {254, &CXqConf::GetUserWord254},
    };
    for (const auto& k : cases)
        EXPECT_EQ((c.*k.get)(), k.n * 3 + 1) << "word " << k.n;
}
