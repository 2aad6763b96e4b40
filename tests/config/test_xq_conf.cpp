/*
 * Tests the holder of an instrument's hardware, head, extended head and user records. Records made
 * by the support builders go in through the install methods, where frame, size and checksum decide
 * whether they are taken; the instrument type then follows from the hardware identification and
 * the head serial. That type and the head already held steer what the default and analog input
 * methods write, so the tests set them first, make the call and then read back single words.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "config/structures.h"
#include "config/xq_conf.h"
#include "support/config_builders.h"
#include "support/scripted.h"

using testsupport::Bytes;
using testsupport::BuildExtHeadConfig;
using testsupport::BuildHardwareConfig;
using testsupport::BuildHeadConfig;
using testsupport::BuildUserConfig;
using testsupport::HardwareFields;
using testsupport::HeadFields;

namespace {

// SetAllConfig takes a hardware record with the default id 0x05 but refuses 0xFD, which
// SetHardwareConfig accepts. The id goes in before the record is built, so its checksum stays
// right.
Bytes Hardware(const std::string& ident, BYTE id = 0x05)
{
    HardwareFields f;
    f.identification = ident;
    f.id = id;
    return BuildHardwareConfig(f);
}

Bytes Head(const std::string& serial, WORD flags = 0x0007)
{
    HeadFields f;
    f.serial = serial;
    f.sensorFlags = flags;
    return BuildHeadConfig(f);
}

// A valid user record with the given words.
Bytes UserWith(std::map<int, WORD> words)
{
    testsupport::UserFields f;
    f.words = std::move(words);
    return BuildUserConfig(f);
}

}  // namespace

TEST(XqConf, NewHolder)
{
    CXqConf c;
    EXPECT_EQ(c.GetInstrumentType(), 0);
    EXPECT_TRUE(c.ChecksumsEnforced());
    EXPECT_EQ(c.GetPointeloOption(), 0);
    EXPECT_EQ(c.User(), CXqConf::UserConfig{});
    EXPECT_EQ(c.Hardware(), CXqConf::HardwareConfig{});
    EXPECT_EQ(c.Head(), CXqConf::HeadConfig{});
}

TEST(XqConfDefaults, UserRecordOfTheQumoWordByWord)
{
    // The clock has to be fixed before SetDefaults, which stamps words 24 to 26 from it. Each byte
    // holds two decimal digits as hex, so second 20 and minute 13 give 0x2013, with the minute in
    // the low byte.
    testsupport::ManualClock clock;   // 2023-11-14 22:13:20
    testsupport::ClockScope scope(clock);
    CXqConf c;
    c.SetDefaults(3);
    EXPECT_EQ(c.GetInstrumentType(), 3);

    // Words that are not listed are expected to be 0, including word 255: SetDefaults leaves the
    // checksum uncomputed. Texts put the first character in the low byte, so 'N' | 'O' << 8 begins
    // NONAME, and negative values are stored modulo 65536, -246 as 65290.
    std::map<int, WORD> expected = {
        {0, 0x00A5}, {1, 0x0100},
        {2, 75}, {3, 35}, {4, 75}, {5, 1000}, {6, 512}, {7, 5}, {8, 5}, {9, 3},
        {15, 1}, {16, 1}, {17, 1}, {18, 1}, {19, 5},
        {20, 'N' | 'O' << 8}, {21, 'N' | 'A' << 8}, {22, 'M' | 'E' << 8},
        {23, 1},
        {24, 0x2013}, {25, 0x2214}, {26, 0x1123},   // minute 13, second 20, day 14, hour 22, year 23, month 11
        {27, 10800}, {28, 0},
        {29, 32}, {30, 16384}, {31, 1}, {32, 1}, {33, 20},
        {128, 'N' | '/' << 8}, {129, 'A'},
        {172, 30}, {173, 90}, {174, 90}, {175, 700}, {176, 50}, {180, 7},
        {187, 30},
        {192, 2}, {193, 20}, {194, 490}, {195, 20}, {196, 490}, {197, 10}, {198, 5}, {200, 64},
        {201, 64}, {202, 2}, {203, 15}, {204, 90}, {206, 1}, {207, 200},
        {210, 15}, {211, 490}, {212, 490},
        {219, 80}, {220, 83}, {221, 92}, {222, 5376}, {223, 1024},
        {232, 20},
        {247, static_cast<WORD>(-246)}, {248, static_cast<WORD>(-51)}, {249, 139}, {250, 229},
        {251, 238}, {252, 11}, {253, static_cast<WORD>(-124)}, {254, static_cast<WORD>(-195)},
    };
    for (int n = 0; n < 256; ++n) {
        if (n >= 38 && n <= 127)
            continue;   // the sound-speed table, below
        const auto it = expected.find(n);
        EXPECT_EQ(c.GetUserWord(n), it == expected.end() ? 0 : it->second) << "word " << n;
    }
    // Fresh-water sound-speed table: -4.0 degC ... 40.5 degC in steps of 0.5.
    EXPECT_EQ(c.GetUserWord(38), 15087);
    // The word for temperature T is 38 + 2 * (T + 4): 0 degC is 38 + 8 = 46 and 40.5 degC is 38 +
    // 89 = 127.
    EXPECT_EQ(c.GetUserWord(46), 15318);   // 0 degC: 1402.388 m/s
    EXPECT_EQ(c.GetUserWord(127), 16708);
    for (int n = 39; n <= 127; ++n)
        EXPECT_GT(c.GetUserWord(n), c.GetUserWord(n - 1)) << "word " << n;
    EXPECT_EQ(c.GetStartCommand(), 20);
    EXPECT_EQ(c.GetDeploymentName(), "NONAME");
    EXPECT_EQ(c.GetComments(), "N/A");
}

TEST(XqConfDefaults, DifferencesOfTheOtherTypes)
{
    const std::vector<WORD> others = {0, 0, 0, 0, static_cast<WORD>(-246), static_cast<WORD>(-51), 139, 229,
                                      238, 11, static_cast<WORD>(-124), static_cast<WORD>(-195)};
    std::vector<WORD> profiler;
    for (int v : {-92, -92, -92, -92, -61, -31, 0, 31, 62, 92, 123, 153})
        profiler.push_back(static_cast<WORD>(v));
    // Entry i of w218To231 is word 218 + i. For type 3 entry 1 is word 219 = 80, as in the
    // word-by-word test; types 1 and 6 differ just in entry 12, word 230, which is 0 and 2.
    struct Case {
        int type;
        WORD beams;
        std::vector<WORD> w218To231;
        // A reference, so the two vectors above must outlive the array. Type 2 alone takes the
        // profiler values; the other six rows share one set.
        const std::vector<WORD>& w243To254;
    } cases[] = {
        {0, 3, std::vector<WORD>(14, 0), others},
        {1, 3, {3750, 32768, 16384, 32768, 16384, 8192, 160, 0, 0, 0, 16384, 0, 0, 2}, others},
        {2, 3, std::vector<WORD>(14, 0), profiler},
        {3, 3, {0, 80, 83, 92, 5376, 1024, 0, 0, 0, 0, 0, 0, 0, 0}, others},
        {4, 2, {0, 0, 60, 150, 40, 5, 416, 0, 0, 0, 0, 0, 0, 0}, others},
        {5, 3, std::vector<WORD>(14, 0), others},
        {6, 4, {3750, 32768, 16384, 32768, 16384, 8192, 160, 0, 0, 0, 16384, 0, 2, 2}, others},
    };
    for (const auto& c : cases) {
        CXqConf conf;
        // Words the defaults do not name are cleared, whatever stood there.
        conf.User().fill(0xEE);
        conf.SetDefaults(c.type);
        EXPECT_EQ(conf.GetInstrumentType(), c.type);
        EXPECT_EQ(conf.GetUserWord(9), c.beams) << "type " << c.type;
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(conf.GetUserWord(218 + i), c.w218To231[static_cast<std::size_t>(i)])
                << "type " << c.type << " word " << 218 + i;
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(conf.GetUserWord(243 + i), c.w243To254[static_cast<std::size_t>(i)])
                << "type " << c.type << " word " << 243 + i;
        for (int n : {10, 11, 12, 13, 14, 34, 35, 36, 37, 168, 181, 188, 208, 209, 213, 233, 242, 255})
            EXPECT_EQ(conf.GetUserWord(n), 0) << "type " << c.type << " word " << n;
    }
}

TEST(XqConfDefaults, WordsThatFollowTheHead)
{
    // SetDefaults reads the head already held. For type 3 a set bit 0x0002 gives word 16 = 0, and
    // 0x0005 lacks that bit. For type 4 the two serials with 5V after the first letter give word
    // 17 = 1 and the other two give 3.
    struct Case {
        int type;
        std::string serial;
        WORD flags;
        WORD word16, word17;
    } cases[] = {
        {3, "QMR1", 0x0002, 0, 1},   // compass: ENU
        {3, "QMR1", 0x0005, 1, 1},   // no compass: XYZ
        {4, "E5V", 0, 1, 1},
        {4, "E3V", 0, 1, 3},
        {4, "E5Q", 0, 1, 3},
        {4, "S5V", 0, 1, 1},          // unlike the classification, the S is not looked at here
    };
    for (const auto& c : cases) {
        CXqConf conf;
        // The record is copied straight into the holder: installing it through SetAllConfig would
        // also classify, and the type has to come from SetDefaults alone here.
        conf.Head() = [&] {
            CXqConf::HeadConfig h{};
            const Bytes b = Head(c.serial, c.flags);
            std::copy(b.begin(), b.end(), h.begin());
            return h;
        }();
        conf.SetDefaults(c.type);
        EXPECT_EQ(conf.GetUserWord(16), c.word16) << c.serial;
        EXPECT_EQ(conf.GetUserWord(17), c.word17) << c.serial;
    }
}

TEST(XqConfClassify, ByIdentificationAndHeadSerial)
{
    // With CRV the head serial decides: E5V123 gives 4, HBQ123 gives 2, EAK123 gives 0. Elsewhere
    // the identification leads, but the serial can still tip it, as FXD gives 3 with WBC and 5
    // with ABC. In this table word 17 is rewritten only where the type comes out as 4.
    struct Case {
        const char* ident;
        const char* serial;
        int type;
        int word17;   // -1: not written
    } cases[] = {
        {"CRV 0001", "E5V123", 4, 1},
        {"CRV 0001", "E3V123", 4, 3},
        {"CRV 0001", "A3V123", 0, -1},
        {"CRV 0001", "EAQ123", 4, 3},
        {"CRV 0001", "S5V123", 4, 3},
        {"CRV 0001", "HBQ123", 2, -1},
        {"CRV 0001", "HBH123", 2, -1},
        {"CRV 0001", "HBV123", 2, -1},
        {"CRV 0001", "HDV123", 2, -1},
        {"CRV 0001", "XXP123", 2, -1},
        {"CRV 0001", "XXZ123", 2, -1},
        {"CRV 0001", "EAK123", 0, -1},
        {"CRV 0001", "EAL123", 0, -1},
        {"STI 0001", "ABC", 1, -1},
        {"PTO 0001", "ABC", 6, -1},
        {"KTN 0001", "ABC", 6, -1},
        {"LBX 0001", "ABC", 2, -1},
        {"QMR 0001", "CBC", 3, -1},
        {"FXD 0001", "WBC", 3, -1},
        {"FXD 0001", "ABC", 5, -1},
        {"FXP 0001", "WBC", 5, -1},
        {"VL4RXW01", "ABC", 3, -1},
        {"VL4RX 01", "ABC", 2, -1},
        {"ABC 0001", "CBC", 5, -1},
        {"ABC 0001", "DBC", 3, -1},
        {"", "", 3, -1},
        {"STI 0001", "AAZ-Izuvu", 3, -1},   // marker in the head serial wins
        {"N1 00001", "ABC", 3, -1},
        {"STI 0001", "N5", 3, -1},
    };
    for (const auto& c : cases) {
        CXqConf conf;
        conf.SetUserWord(17, 77);
        // The install replaces the whole user record, so the marker 77 has to be in the record
        // itself for an untouched word 17 to show.
        ASSERT_TRUE(conf.SetAllConfig(Hardware(c.ident), Head(c.serial), UserWith({{17, 77}})));
        EXPECT_EQ(conf.GetInstrumentType(), c.type) << c.ident << " / " << c.serial;
        EXPECT_EQ(conf.GetUserWord(17), c.word17 < 0 ? 77 : c.word17) << c.ident << " / " << c.serial;
    }
}

TEST(XqConfInstall, RefusesDamagedRecordsAndKeepsTheHeldOnes)
{
    auto corrupt = [](Bytes b, std::size_t at, BYTE value) {
        b[at] = value;
        return b;
    };
    auto badSum = [](Bytes b) {
        b[b.size() - 2] ^= 1;
        return b;
    };
    auto cut = [](Bytes b) {
        b.pop_back();
        return b;
    };
    const Bytes hw = Hardware("STI 0001"), head = Head("ABC"), user = UserWith({{7, 9}});
    struct Case {
        const char* name;
        Bytes hw, head, user;
        bool ok;
        // Records are installed in the order hardware, head, user, and a refusal does not roll
        // back the ones before it. With a bad head the new hardware stays; with a bad user record
        // both hardware and head stay, yet the type is not updated.
        bool hwInstalled, headInstalled;
    } cases[] = {
        {"all good", hw, head, user, true, true, true},
        {"hardware sync", corrupt(hw, 0, 0xA4), head, user, false, false, false},
        {"hardware second id", Hardware("STI 0001", 0xFD), head, user, false, false, false},
        {"hardware size", corrupt(hw, 2, 23), head, user, false, false, false},
        {"hardware checksum", badSum(hw), head, user, false, false, false},
        {"hardware short", cut(hw), head, user, false, false, false},
        {"head id", hw, corrupt(head, 1, 0x05), user, false, true, false},
        {"head size", hw, corrupt(head, 2, 0x71), user, false, true, false},
        {"head checksum", hw, badSum(head), user, false, true, false},
        {"head short", hw, cut(head), user, false, true, false},
        {"user sync", hw, head, corrupt(user, 0, 0), false, true, true},
        {"user size", hw, head, corrupt(user, 3, 2), false, true, true},
        {"user checksum off by one", hw, head, badSum(user), false, true, true},
        {"user short", hw, head, cut(user), false, true, true},
    };
    for (const auto& c : cases) {
        CXqConf conf;
        // Type 5 is neither the initial 0 nor the 1 that an STI record gives, so both an unwanted
        // reset and an unwanted classification would show.
        conf.SetInstrumentType(5);
        const CXqConf before = conf;
        EXPECT_EQ(conf.SetAllConfig(c.hw, c.head, c.user), c.ok) << c.name;
        EXPECT_EQ(conf.Hardware() != before.Hardware(), c.hwInstalled) << c.name;
        EXPECT_EQ(conf.Head() != before.Head(), c.headInstalled) << c.name;
        EXPECT_EQ(conf.User() != before.User(), c.ok) << c.name;
        // Only a complete install classifies.
        EXPECT_EQ(conf.GetInstrumentType(), c.ok ? 1 : 5) << c.name;
    }
}

TEST(XqConfInstall, ChecksumEnforcementSwitch)
{
    Bytes user = UserWith({{7, 9}});
    user[510] ^= 1;
    CXqConf conf;
    EXPECT_FALSE(conf.SetAllConfig(Hardware("QMR 0001"), Head("ABC"), user));
    EXPECT_EQ(conf.GetUserWord(7), 0);
    conf.SetChecksumsEnforced(false);
    EXPECT_TRUE(conf.SetAllConfig(Hardware("QMR 0001"), Head("ABC"), user));
    EXPECT_EQ(conf.GetUserWord(7), 9);
    // Frame checks still apply.
    user[1] = 0x01;
    EXPECT_FALSE(conf.SetAllConfig(Hardware("QMR 0001"), Head("ABC"), user));

    Bytes hw = Hardware("STI 0001");
    hw[47] ^= 0x80;
    EXPECT_TRUE(conf.SetHardwareConfig(hw));
    conf.SetChecksumsEnforced(true);
    Bytes pto = Hardware("PTO 0001");
    pto[47] ^= 0x80;
    EXPECT_FALSE(conf.SetHardwareConfig(pto));
    // Switching enforcement back on does not re-check what is held: the STI record taken without a
    // valid checksum stays, and the refused PTO record leaves it alone.
    EXPECT_EQ(conf.GetSerialNumber(), "STI 0001");
}

TEST(XqConfInstall, HardwareRecordAlone)
{
    CXqConf conf;
    conf.SetInstrumentType(5);
    // Second id accepted here; the head record is still all zeros: no classification.
    EXPECT_TRUE(conf.SetHardwareConfig(Hardware("STI 0001", 0xFD)));
    EXPECT_EQ(conf.GetInstrumentType(), 5);
    EXPECT_EQ(conf.Hardware()[1], 0xFD);
    // With a framed head record the type follows.
    const Bytes head = Head("ABC");
    // Writing through Head() does not classify by itself; the type changes with the next accepted
    // hardware record, here from 5 to 6.
    std::copy(head.begin(), head.end(), conf.Head().begin());
    EXPECT_TRUE(conf.SetHardwareConfig(Hardware("PTO 0001")));
    EXPECT_EQ(conf.GetInstrumentType(), 6);
    // Refused: another id, a short record.
    const auto held = conf.Hardware();
    EXPECT_FALSE(conf.SetHardwareConfig(Hardware("STI 0001", 0x04)));
    Bytes shortRecord = Hardware("STI 0001");
    shortRecord.resize(40);
    EXPECT_FALSE(conf.SetHardwareConfig(shortRecord));
    EXPECT_FALSE(conf.SetHardwareConfig(ByteView()));
    EXPECT_EQ(conf.Hardware(), held);
    EXPECT_EQ(conf.GetInstrumentType(), 6);
}

TEST(XqConfInstall, ExtendedHeadRecord)
{
    CXqConf conf;
    conf.SetInstrumentType(4);
    const Bytes ext = BuildExtHeadConfig();
    EXPECT_TRUE(conf.SetExtHeadConfig(ext));
    EXPECT_TRUE(std::equal(ext.begin(), ext.end(), conf.ExtHead().begin()));
    EXPECT_EQ(conf.GetInstrumentType(), 4);

    Bytes bad = BuildExtHeadConfig(0x40);
    bad[50] ^= 2;
    EXPECT_FALSE(conf.SetExtHeadConfig(bad));
    Bytes wrongSize = BuildExtHeadConfig(0x40);
    wrongSize[2] = 47;
    EXPECT_FALSE(conf.SetExtHeadConfig(wrongSize));
    EXPECT_TRUE(std::equal(ext.begin(), ext.end(), conf.ExtHead().begin()));
}

TEST(XqConfHead, DefaultHeadRecord)
{
    struct Case {
        int type;
        // Types 2, 3 and 5 share one matrix, and type 9 gets that of type 0. Elements are signed
        // but stored in unsigned head words, hence the cast back when they are read.
        std::array<std::int16_t, 9> matrix;
    } cases[] = {
        {0, {2896, 2896, 0, -2896, 2896, 0, -2896, -2896, 5792}},
        {1, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}},
        {2, {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506}},
        {3, {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506}},
        {4, {4846, -4846, 0, 2261, 2261, 0, 0, 0, 0}},
        {5, {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506}},
        {6, {8200, 0, -8200, 0, 0, 8200, 0, -8200, 2050}},
        {9, {2896, 2896, 0, -2896, 2896, 0, -2896, -2896, 5792}},
    };
    for (const auto& c : cases) {
        CXqConf conf;
        // Filling with 0xCC shows whether the call clears the words it does not set: a leftover
        // would read 0xCCCC.
        conf.Head().fill(0xCC);
        conf.SetInstrumentType(c.type);
        const WORD sum = conf.SetDefaultHeadConfig("QMR1234", 1000, 3);
        EXPECT_TRUE(IsStructureValid(conf.Head())) << c.type;
        EXPECT_EQ(conf.GetHeadWord(111), sum);
        EXPECT_EQ(conf.GetHeadWord(3), 1000);
        EXPECT_EQ(conf.GetNumberOfBeams(), 3);
        EXPECT_EQ(conf.GetHeadWord(2), 0);
        EXPECT_EQ(conf.GetHeadSerialNumber(), "QMR1234");
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(static_cast<std::int16_t>(conf.GetHeadWord(15 + i)), c.matrix[static_cast<std::size_t>(i)])
                << "type " << c.type << " element " << i;
        EXPECT_EQ(conf.GetHeadWord(50), 0);   // calibration words cleared
    }
}

TEST(XqConfHead, LongSerialStaysInsideItsField)
{
    CXqConf conf;
    // 16 characters go into a 12-byte field at bytes 10 to 21: A to K fill bytes 10 to 20 and byte
    // 21 ends the text.
    conf.SetDefaultHeadConfig("ABCDEFGHIJKLMNOP", 500, 2);
    EXPECT_EQ(conf.GetHeadSerialNumber(), "ABCDEFGHIJK");
    EXPECT_EQ(conf.Head()[21], 0);   // the terminator
    EXPECT_EQ(conf.GetHeadWord(11), 0);   // byte 22-23 untouched by the copy
    EXPECT_TRUE(IsStructureValid(conf.Head()));
}

TEST(XqConfSoundSpeed, TableFollowsTheSalinity)
{
    CXqConf conf;
    conf.SetDefaults(3);
    // Salinity is kept in tenths and rounded: 349.6 becomes 350, where cutting off would give 349.
    // The call also rebuilds the table, as no separate update stands between it and the next
    // checks.
    conf.SetSalinity(34.96);   // stored as 350
    EXPECT_EQ(conf.GetUserWord(37), 350);
    // Speeds are scaled, not stored in tenths of m/s: 15828 / 1449.14 and the fresh-water 15318 /
    // 1402.388 both come to about 10.92.
    EXPECT_EQ(conf.GetUserWord(46), 15828);   // 0 degC, 35 ppt: 1449.14 m/s
    // UpdateSoundSpeedTable takes the salinity from word 37, so clearing it brings back the
    // fresh-water values of the defaults.
    conf.SetUserWord(37, 0);
    conf.UpdateSoundSpeedTable();
    EXPECT_EQ(conf.GetUserWord(38), 15087);
    EXPECT_EQ(conf.GetUserWord(127), 16708);
}

TEST(XqConfAnalogInputs, WriterAndReader)
{
    // For types 1 and 6 mode1 sets 0x0100 for 1 and 0x0001 for 2, and mode2 sets 0x0200 for 1 and
    // 0x0020 for 2, so (2, 1) gives 0x0201. The pair (1, 1) is an exception and gives 0x0120. The
    // other types swap the two mode1 values and use 0x0020 and 0x2000 for mode2.
    struct Case {
        int type;
        int mode1, mode2;
        WORD word;
        // Reading back need not return what was written: type 3 with (1, 2) gives 0x2001, which
        // reads as (1, 3), and (3, 0) gives 0x0101, which reads as (2, 0).
        int read1, read2;   // what the word reads back as
    } cases[] = {
        // Types 1 and 6.
        {1, 0, 0, 0x0000, 0, 0}, {1, 1, 0, 0x0100, 1, 0}, {1, 1, 2, 0x0120, 1, 2}, {1, 2, 0, 0x0001, 2, 0},
        {1, 2, 1, 0x0201, 2, 1}, {1, 2, 2, 0x0021, 2, 2}, {1, 0, 1, 0x0200, 0, 1}, {6, 0, 2, 0x0020, 0, 2},
        {6, 2, 1, 0x0201, 2, 1},
        {1, 1, 1, 0x0120, 1, 2}, {1, 1, 3, 0x0120, 1, 2}, {1, 2, 5, 0x0001, 2, 0},
        {1, 3, 1, 0x0200, 0, 1}, {1, 4, 2, 0x0020, 0, 2}, {1, 3, 3, 0x0000, 0, 0}, {1, -1, 0, 0x0000, 0, 0},
        // Other types.
        {3, 0, 0, 0x0000, 0, 0}, {3, 1, 0, 0x0001, 1, 0}, {3, 1, 1, 0x0021, 1, 1}, {3, 1, 3, 0x2021, 1, 3},
        {3, 2, 0, 0x0100, 2, 0}, {3, 2, 1, 0x0120, 2, 1}, {3, 0, 1, 0x0020, 0, 1}, {2, 0, 3, 0x2020, 0, 3},
        {3, 1, 2, 0x2001, 1, 3}, {3, 3, 0, 0x0101, 2, 0}, {3, 3, 2, 0x0101, 2, 0}, {3, 3, 3, 0x0101, 2, 0},
        {3, 3, 1, 0x0121, 2, 1}, {3, 0, 2, 0x2000, 0, 3}, {3, 2, 2, 0x0100, 2, 0}, {3, 2, 3, 0x0100, 2, 0},
        {3, 4, 1, 0x0020, 0, 1}, {3, 1, 9, 0x0001, 1, 0}, {3, -2, -2, 0x0000, 0, 0},
    };
    for (const auto& c : cases) {
        CXqConf conf;
        conf.SetInstrumentType(c.type);
        EXPECT_EQ(conf.SetAnalogInputs(c.mode1, c.mode2), c.word) << c.type << ": " << c.mode1 << "," << c.mode2;
        EXPECT_EQ(conf.GetUserWord(35), c.word);
        int m1 = -7, m2 = -7;
        conf.GetAnalogInputs(m1, m2);
        EXPECT_EQ(m1, c.read1) << c.type << ": word " << std::hex << c.word;
        EXPECT_EQ(m2, c.read2) << c.type << ": word " << std::hex << c.word;
    }
    // Types 1 and 6 do not read field f3.
    CXqConf stilon;
    stilon.SetInstrumentType(1);
    stilon.SetUserWord(35, 0x2000);
    int m1, m2;
    stilon.GetAnalogInputs(m1, m2);
    EXPECT_EQ(m2, 0);
}

TEST(XqConf, WordAccessOutsideTheRecords)
{
    CXqConf conf;
    const CXqConf before = conf;
    // 256, 112 and 24 are the first indexes past the user, head and hardware records. Such writes
    // are dropped and such reads give 0, which a caller cannot tell from a stored 0.
    conf.SetUserWord(256, 1);
    conf.SetUserWord(-1, 1);
    conf.SetHeadWord(112, 1);
    conf.SetHardwareWord(24, 1);
    EXPECT_EQ(conf.User(), before.User());
    EXPECT_EQ(conf.Head(), before.Head());
    EXPECT_EQ(conf.Hardware(), before.Hardware());
    EXPECT_EQ(conf.GetUserWord(300), 0);
    EXPECT_EQ(conf.GetHeadWord(-5), 0);
}
