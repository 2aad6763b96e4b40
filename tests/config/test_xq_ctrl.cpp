// The station record: built records compared byte by byte with the record
// layout, values read back, and damaged or hostile read-back records refused.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/xq_ctrl.h"
#include "support/scripted.h"

namespace {

using Bytes = std::vector<BYTE>;

// Stores the low byte first and drops what lies above 16 bits: 0x1234 becomes 34 12, and 0x10002
// is stored as 2.
void Put16(Bytes& b, std::size_t at, unsigned v)
{
    b[at] = static_cast<BYTE>(v & 0xFF);
    b[at + 1] = static_cast<BYTE>((v >> 8) & 0xFF);
}

// Text longer than the field is cut and shorter text is padded with zeros. Text that fills the
// field has no terminator, so a reader must go by the width.
void PutText(Bytes& b, std::size_t at, const std::string& text, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        b[at + i] = i < text.size() ? static_cast<BYTE>(text[i]) : 0;
}

// The target must already be large enough, since nothing is resized. An empty source writes
// nothing, which lets a Layout without records work.
void PutBytes(Bytes& b, std::size_t at, const Bytes& src)
{
    std::copy(src.begin(), src.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// The sum covers all words before the last and is stored in the last one. For 24 words it covers
// bytes 0 to 45 and goes to byte 46. A later change to the covered bytes makes it stale, so this
// has to be the final step.
void PutChecksum(Bytes& b, std::size_t words)
{
    Put16(b, 2 * (words - 1), CalcChecksum(ByteView(b), static_cast<int>(words - 1)));
}

// A configuration record with its frame and checksum; fill gives the payload
// a recognisable pattern.
Bytes Record(BYTE id, std::size_t words, BYTE fill)
{
    Bytes r(words * 2, 0);
    r[0] = 0xA5;
    r[1] = id;
    Put16(r, 2, static_cast<unsigned>(words));
    // Starts behind the four frame bytes and stops before the checksum word. Each value depends on
    // its position, so a record copied to a shifted place is noticed.
    for (std::size_t i = 4; i + 2 < r.size(); ++i)
        r[i] = static_cast<BYTE>(fill + i);
    PutChecksum(r, words);
    return r;
}

Bytes Hardware() { return Record(0x05, 24, 0x10); }

// The serial overwrites part of the payload pattern, so the checksum that Record computed no
// longer fits and is renewed.
Bytes Head(const std::string& serial)
{
    Bytes r = Record(0x04, 112, 0x20);
    PutText(r, 10, serial, 12);
    PutChecksum(r, 112);
    return r;
}

// Start time 2021-09-25 14:30:15 in the user record's BCD clock.
const Bytes kStartTime = {0x30, 0x15, 0x25, 0x14, 0x21, 0x09};

Bytes User()
{
    // The payload pattern would put 0x60 into the minute of the clock at byte 48, so a real start
    // time replaces it before the checksum is renewed.
    Bytes r = Record(0x00, 256, 0x30);
    PutBytes(r, 48, kStartTime);
    PutChecksum(r, 256);
    return r;
}

// The clock of the tests: 2023-11-14 22:13:20 (local = UTC in the manual clock).
const Bytes kClockTime = {0x13, 0x20, 0x14, 0x22, 0x23, 0x11};

// Describes one expected record. The defaults match a freshly made CXqCtrl, so a test names just
// the three flags and the values it changed.
struct Layout {
    bool withUser;
    bool first;
    bool second;
    std::string name = "Head ID";
    int stationId = 1;
    int instrumentId = 1;
    std::string instrumentText = "Velmar - QUMO";
    int firstId = 2, secondId = 3;
    std::string firstText = "AI#1", secondText = "AI#2";
    int firstPid = 0, secondPid = 0;
    int firstMid = 0, secondMid = 0;
    int firstExtra[2] = {0, 0};
    int secondExtra[2] = {0, 0};
    int interval = 60, method = 0, retransmissions = 3;
    Bytes hardware{}, head{}, user{};
};

// The record as the layout describes it, written field by field.
Bytes Expected(const Layout& s)
{
    // With a user record the whole station record carries the start time of that record; without
    // one it carries the current clock time. The same six bytes go into the header and into each
    // block.
    const Bytes& t = s.withUser ? kStartTime : kClockTime;
    // The buffer has a fixed size of 2250 bytes, and the part behind the used words is expected to
    // stay zero.
    Bytes rec(2250, 0);

    // The block is 402 words, or 804 bytes: 18 bytes of header, hardware at 18, head at 66, user
    // at 290, and the checksum at 802.
    Bytes inst(804, 0);
    inst[0] = '@';
    inst[1] = 'C';
    Put16(inst, 2, 402);
    PutBytes(inst, 4, t);
    Put16(inst, 10, static_cast<unsigned>(s.stationId));
    inst[12] = static_cast<BYTE>(s.instrumentId);
    // Without a user record the block area stays all zero, although the table below still lists
    // the block with its offset and length.
    if (s.withUser) {
        PutBytes(inst, 18, s.hardware);
        PutBytes(inst, 66, s.head);
        PutBytes(inst, 290, s.user);
        PutChecksum(inst, 402);
        PutBytes(rec, 200, inst);
    }

    // Offsets count words from the start of the record. The instrument block begins at word 100
    // and takes 402 words, so the first device block begins at word 502.
    int offset = 502;
    int devices = 0;
    // Writes both halves of a device: an 18-byte block at the running offset and a 48-byte table
    // entry that points to it. The entry's place depends on the device, while the block's place
    // depends on how many came before.
    auto device = [&](int entry, int id, const std::string& text, int pid, int mid, const int extra[2]) {
        Bytes blk(18, 0);
        blk[0] = '@';
        blk[1] = 'C';
        Put16(blk, 2, 9);
        PutBytes(blk, 4, t);
        Put16(blk, 10, static_cast<unsigned>(s.stationId));
        blk[12] = static_cast<BYTE>(id);
        PutChecksum(blk, 9);
        PutBytes(rec, 2 * static_cast<std::size_t>(offset), blk);

        // Entry 0 at byte 54 belongs to the instrument, so the devices use 102 and 150.
        const std::size_t e = 54 + 48 * static_cast<std::size_t>(entry);
        rec[e + 0] = static_cast<BYTE>(id);
        rec[e + 1] = static_cast<BYTE>(s.instrumentId);
        rec[e + 2] = static_cast<BYTE>(mid);
        rec[e + 3] = static_cast<BYTE>(pid);
        rec[e + 4] = static_cast<BYTE>(extra[0]);
        rec[e + 5] = static_cast<BYTE>(extra[1]);
        PutText(rec, e + 6, text, 16);
        Put16(rec, e + 22, entry == 2 ? 1 : 0);
        Put16(rec, e + 44, static_cast<unsigned>(offset));
        Put16(rec, e + 46, 9);
        // Advances just when a device was written, so the second device alone still gets the block
        // at word 502.
        offset += 9;
        ++devices;
    };
    if (s.first)
        device(1, s.firstId, s.firstText, s.firstPid, s.firstMid, s.firstExtra);
    if (s.second)
        device(2, s.secondId, s.secondText, s.secondPid, s.secondMid, s.secondExtra);

    rec[2] = '@';
    rec[3] = 'S';
    Put16(rec, 4, 99);
    PutBytes(rec, 6, t);
    Put16(rec, 12, static_cast<unsigned>(s.stationId));
    PutText(rec, 20, s.name, 16);
    Put16(rec, 36, static_cast<unsigned>(s.interval));
    Put16(rec, 38, static_cast<unsigned>(s.method));
    Put16(rec, 40, static_cast<unsigned>(s.retransmissions));
    // The count includes the instrument, so it runs from 1 to 3.
    Put16(rec, 52, static_cast<unsigned>(1 + devices));
    rec[54] = static_cast<BYTE>(s.instrumentId);
    rec[56] = 1;
    rec[57] = 1;
    PutText(rec, 60, s.instrumentText, 16);
    // These are the offset and length of entry 0, at 54 + 44 and 54 + 46: the block at byte 200 is
    // word 100.
    Put16(rec, 98, 100);
    Put16(rec, 100, 402);

    // The 202 bytes are the 200 before the instrument block plus the closing checksum. With no
    // device this gives 503 words, raised to the minimum of 512. One device gives exactly 512, and
    // two give 521, or 1042 bytes.
    const std::size_t words = std::max<std::size_t>(512, (202 + 2 * (402 + 9 * devices)) / 2);
    Put16(rec, 0, static_cast<unsigned>(words));
    // The header has its own checksum over bytes 2 to 197. It is written before the record
    // checksum, which covers it along with the word count.
    Put16(rec, 198, CalcChecksum(ByteView(rec).Sub(2), 98));
    PutChecksum(rec, words);
    return rec;
}

// Returns the whole buffer and not just the used size, so comparisons also see leftovers behind
// the record's end.
Bytes StationBytes(const CXqCtrl& ctrl)
{
    return Bytes(ctrl.GetStation().begin(), ctrl.GetStation().end());
}

// Reports the first differing byte, which names the field at fault.
::testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size();
    // Bytes are printed as int because a BYTE would otherwise appear as a character.
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i])
            return ::testing::AssertionFailure() << "byte " << i << ": " << int(actual[i]) << " expected "
                                                 << int(expected[i]);
    return ::testing::AssertionSuccess();
}

// Fixes the time for each test, since records built without a user record carry the clock time.
// The clock is declared before the scope that refers to it, so it is constructed first and
// destroyed last.
class StationRecord : public ::testing::Test {
protected:
    testsupport::ManualClock clock{1700000000000LL};
    testsupport::ClockScope scope{clock};
};

// No build call is made here: the constructor alone must leave a complete record with valid
// checksums.
TEST_F(StationRecord, NewRecordHoldsOneEmptyInstrumentBlock)
{
    CXqCtrl ctrl;
    EXPECT_EQ(ctrl.GetStationSize(), 1024);
    EXPECT_TRUE(SameBytes(StationBytes(ctrl), Expected(Layout{false, false, false})));
}

struct DeviceCase {
    const char* name;
    bool first;
    bool second;
    int size;
};

class StationDevices : public StationRecord, public ::testing::WithParamInterface<DeviceCase> {};

// Sets values that differ from the defaults, builds once, and compares the whole buffer with an
// independently written one. The hardware and head records must be set before BuildStation, which
// packs them into the instrument block.
TEST_P(StationDevices, BuiltRecordFollowsTheLayout)
{
    const DeviceCase& c = GetParam();
    CXqCtrl ctrl;
    ASSERT_TRUE(ctrl.SetHardwareConfig(ByteView(Hardware())));
    ASSERT_TRUE(ctrl.SetHeadConfig(ByteView(Head("Q1"))));
    // Otherwise the head serial "Q1" would replace the name set on the next line.
    ctrl.m_bUseHeadId = false;
    ctrl.m_strStationName = "Pier";
    ctrl.m_nStationId = 0x1234;
    ctrl.m_nInstrumentId = 0x105;   // low byte used
    ctrl.m_bAnalog1Present = c.first;
    ctrl.m_bAnalog2Present = c.second;
    ctrl.m_nAnalog1Id = 21;
    ctrl.m_nAnalog2Id = 22;
    // The numbers run against the order in which the definitions are added below, so a lookup by
    // list position instead of by m_nPid gives the wrong text.
    ctrl.m_nAnalog1Pid = 2;
    ctrl.m_nAnalog2Pid = 1;
    ctrl.m_nConfigInterval = 0x10002;   // low 16 bits used
    ctrl.m_nMethod = 1;
    ctrl.m_nRetransmissions = 5;
    CDeviceDefinition one, two;
    one.m_nPid = 1;
    one.m_strProduct = "Oxygen";
    one.m_nMid = 7;
    one.m_strManufacturer = "Acme";
    // Just the low byte, 0xFF, fits into the record.
    one.m_nExtra[0] = 0x1FF;
    one.m_nExtra[1] = 4;
    two = one;
    two.m_nPid = 2;
    two.m_strProduct = "Turbidity";   // the text is cut at 16 characters in the record
    two.m_nMid = 8;
    ctrl.m_deviceDefs.Add(one);
    ctrl.m_deviceDefs.Add(two);

    ASSERT_TRUE(ctrl.BuildStation(ByteView(User())));

    Layout s{true, c.first, c.second};
    s.name = "Pier";
    s.stationId = 0x1234;
    s.instrumentId = 5;
    s.firstId = 21;
    s.secondId = 22;
    s.firstPid = 2;
    s.secondPid = 1;
    // Manufacturer and product are joined by " - ". This text has exactly 16 characters and fills
    // its field without a terminator.
    s.firstText = "Acme - Turbidity";
    s.secondText = "Acme - Oxygen";
    s.firstMid = 8;
    s.secondMid = 7;
    s.firstExtra[0] = 0xFF;
    s.firstExtra[1] = 4;
    s.secondExtra[0] = 0xFF;
    s.secondExtra[1] = 4;
    s.interval = 2;
    s.method = 1;
    s.retransmissions = 5;
    s.hardware = Hardware();
    s.head = Head("Q1");
    s.user = User();
    EXPECT_TRUE(SameBytes(StationBytes(ctrl), Expected(s)));
    EXPECT_EQ(ctrl.GetStationSize(), c.size);
    // The joined text is also stored back into the object, but just for a device that is present;
    // an absent one keeps its old text.
    EXPECT_EQ(ctrl.m_strAnalog1Text, c.first ? "Acme - Turbidity" : "AI#1");
    EXPECT_EQ(ctrl.m_strAnalog2Text, c.second ? "Acme - Oxygen" : "AI#2");
}

INSTANTIATE_TEST_SUITE_P(Cases, StationDevices,
                         ::testing::Values(DeviceCase{"NoDevice", false, false, 1024},
                                           DeviceCase{"FirstDevice", true, false, 1024},
                                           DeviceCase{"SecondDeviceOnly", false, true, 1024},
                                           DeviceCase{"BothDevices", true, true, 1042}),
                         [](const auto& info) { return std::string(info.param.name); });

// Table entries are fixed per device, but blocks are packed without gaps, so entry 2 here points
// to the first free word.
TEST_F(StationRecord, SecondDeviceAloneFollowsTheInstrumentBlock)
{
    CXqCtrl ctrl;
    ctrl.m_bAnalog2Present = true;
    ASSERT_TRUE(ctrl.BuildStation(ByteView(User())));
    const ByteView rec = ctrl.GetStationView();
    EXPECT_EQ(rec.U16(52), 2);
    // Entry 2 starts at byte 150, and its block offset lies 44 bytes further on.
    EXPECT_EQ(rec.U16(150 + 44), 502);
    EXPECT_EQ(rec.U8(2 * 502), '@');
    EXPECT_EQ(rec.U8(2 * 502 + 12), 3);
    EXPECT_EQ(rec.U16(54 + 48 + 44), 0);   // entry 1 stays empty
}

// A device number without a matching definition is no error: the build succeeds, the text stays as
// it was, and the byte taken from the definition's m_nMid remains 0. Calling BuildStation without
// a user record is allowed too.
TEST_F(StationRecord, DevicesWithoutDefinitionsKeepTheirOwnTexts)
{
    CXqCtrl ctrl;
    ctrl.m_bAnalog1Present = true;
    ctrl.m_nAnalog1Pid = 9;
    ASSERT_TRUE(ctrl.BuildStation());
    EXPECT_EQ(ctrl.m_strAnalog1Text, "AI#1");
    EXPECT_EQ(ctrl.GetStationView().Text(102 + 6, 16), "AI#1");
    EXPECT_EQ(ctrl.GetStationView().U8(102 + 2), 0);
}

struct HeadIdCase {
    const char* name;
    std::string serial;
    bool useHeadId;
    std::string stationName;
    std::int32_t stationId;
};

class StationHeadId : public StationRecord, public ::testing::WithParamInterface<HeadIdCase> {};

// With the switch on, the serial becomes the station name and its first run of digits becomes the
// id. Both are checked in the object and in the record, where the id keeps just its low 16 bits:
// the saturated 2147483647 is stored as 0xFFFF.
TEST_P(StationHeadId, TakesNameAndIdFromTheHeadSerial)
{
    const HeadIdCase& c = GetParam();
    CXqCtrl ctrl;
    ctrl.m_nStationId = 77;
    ctrl.m_bUseHeadId = c.useHeadId;
    ASSERT_TRUE(ctrl.SetHeadConfig(ByteView(Head(c.serial))));
    ASSERT_TRUE(ctrl.BuildStation(ByteView(User())));
    EXPECT_EQ(ctrl.m_strStationName, c.stationName);
    EXPECT_EQ(ctrl.m_nStationId, c.stationId);
    EXPECT_EQ(ctrl.GetStationView().Text(20, 16), c.stationName);
    EXPECT_EQ(ctrl.GetStationView().U16(12), static_cast<WORD>(c.stationId));
}

// "A12B34" gives 12 because reading stops at the 'B'. A serial without digits leaves the id at 77,
// and an empty serial still replaces the name. Twelve nines exceed 32 bits and must stop at the
// maximum instead of wrapping.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationHeadId,
    ::testing::Values(HeadIdCase{"LettersThenDigits", "QMR1234", true, "QMR1234", 1234},
                      HeadIdCase{"DigitsStopAtTheFirstOther", "A12B34", true, "A12B34", 12},
                      HeadIdCase{"NoDigitsKeepsTheId", "QMRABC", true, "QMRABC", 77},
                      HeadIdCase{"EmptySerial", "", true, "", 77},
                      HeadIdCase{"TwelveCharactersAtMost", "ABCDEFGHIJKL", true, "ABCDEFGHIJKL", 77},
                      HeadIdCase{"LongDigitRunSaturates", "999999999999", true, "999999999999", INT32_MAX},
                      HeadIdCase{"SwitchedOff", "QMR1234", false, "Head ID", 77}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused build must not leave the earlier, still plausible record in place, because it could be
// sent by mistake. The object's own values stay as they were.
TEST_F(StationRecord, RefusedUserRecordLeavesOnlyAClearedRecord)
{
    Bytes badSum = User();
    badSum[100] ^= 1;
    Bytes badId = User();
    badId[1] = 0x04;
    // The checksum is renewed here and for the wrong size below, so that the id or the size is the
    // sole reason for refusal.
    PutChecksum(badId, 256);
    Bytes badSize = User();
    Put16(badSize, 2, 255);
    PutChecksum(badSize, 256);
    const Bytes user = User();
    const Bytes shortRecord(user.begin(), user.begin() + 510);

    for (const Bytes& bad : {badSum, badId, badSize, shortRecord}) {
        CXqCtrl ctrl;
        ctrl.m_strStationName = "Kept";
        ASSERT_TRUE(ctrl.SetHeadConfig(ByteView(Head("QMR55"))));
        EXPECT_FALSE(ctrl.BuildStation(ByteView(bad)));
        // The head serial was available, so this shows that the name is not taken from it before
        // the user record has been accepted.
        EXPECT_EQ(ctrl.m_strStationName, "Kept");
        EXPECT_EQ(ctrl.GetUserConfig(), (std::array<BYTE, 512>{}));
        // ASSERT ends the test at the first non-zero byte instead of reporting thousands of them.
        for (BYTE b : ctrl.GetStation())
            ASSERT_EQ(b, 0);
    }
}

// A wrong checksum, a missing byte and a record of another kind are each refused, and the held
// copy stays zero until a valid record arrives.
TEST_F(StationRecord, HeldRecordsAreCheckedBeforeTheyAreKept)
{
    CXqCtrl ctrl;
    Bytes hw = Hardware();
    hw[20] ^= 0x40;
    EXPECT_FALSE(ctrl.SetHardwareConfig(ByteView(hw)));
    EXPECT_FALSE(ctrl.SetHardwareConfig(ByteView(Hardware()).Sub(0, 47)));
    EXPECT_FALSE(ctrl.SetHardwareConfig(ByteView(Head("X"))));
    EXPECT_EQ(ctrl.GetHardwareConfig(), (std::array<BYTE, 48>{}));
    EXPECT_TRUE(ctrl.SetHardwareConfig(ByteView(Hardware())));
    EXPECT_EQ(Bytes(ctrl.GetHardwareConfig().begin(), ctrl.GetHardwareConfig().end()), Hardware());
}

// A built record as the instrument returns it: 2250 bytes, the record
// checksum repeated in the last word.
Bytes AsReadBack(const CXqCtrl& built)
{
    // Needs a record that was built: word 0 holds its length and must be at least 1 for the
    // position of its checksum to make sense.
    Bytes rec = StationBytes(built);
    const std::size_t words = ByteView(rec).U16(0);
    Put16(rec, 2248, ByteView(rec).U16(2 * (words - 1)));
    return rec;
}

// Sends one object's record through the read-back form into a second object and expects the
// values, the three embedded records and the blocks to match. The values differ from the defaults
// where possible, so a field that was never read shows up.
TEST_F(StationRecord, ReadBackRecordGivesItsValuesAndRecords)
{
    CXqCtrl built;
    built.m_bUseHeadId = false;
    built.m_strStationName = "ExactlySixteen!!";   // fills the field; the interval follows it
    built.m_nStationId = 4321;
    built.m_nInstrumentId = 9;
    built.m_strInstrumentType = "Profiler";
    built.m_bAnalog1Present = true;
    built.m_bAnalog2Present = true;
    built.m_nAnalog1Pid = 2;
    built.m_nAnalog2Pid = 3;
    built.m_nConfigInterval = 15;
    built.m_nRetransmissions = 2;
    built.m_nMethod = 1;
    ASSERT_TRUE(built.SetHardwareConfig(ByteView(Hardware())));
    ASSERT_TRUE(built.SetHeadConfig(ByteView(Head("QMR7"))));
    ASSERT_TRUE(built.BuildStation(ByteView(User())));

    CXqCtrl read;
    // Presence is not taken from the record. It has to be set before SetStation, because it
    // decides whether the device blocks are taken over.
    read.m_bAnalog1Present = true;
    read.m_bAnalog2Present = true;
    ASSERT_TRUE(read.SetStation(ByteView(AsReadBack(built))));
    EXPECT_EQ(read.m_strStationName, "ExactlySixteen!!");
    EXPECT_EQ(read.m_nStationId, 4321);
    EXPECT_EQ(read.m_nInstrumentId, 9);
    EXPECT_EQ(read.m_strInstrumentType, "Profiler");
    EXPECT_EQ(read.m_nAnalog1Id, 2);
    EXPECT_EQ(read.m_nAnalog2Id, 3);
    EXPECT_EQ(read.m_strAnalog1Text, "AI#1");
    EXPECT_EQ(read.m_nAnalog1Pid, 2);
    EXPECT_EQ(read.m_nAnalog2Pid, 3);
    EXPECT_EQ(read.m_nConfigInterval, 15);
    EXPECT_EQ(read.m_nRetransmissions, 2);
    EXPECT_EQ(read.m_nMethod, 1);
    EXPECT_EQ(Bytes(read.GetHardwareConfig().begin(), read.GetHardwareConfig().end()), Hardware());
    EXPECT_EQ(Bytes(read.GetHeadConfig().begin(), read.GetHeadConfig().end()), Head("QMR7"));
    EXPECT_EQ(Bytes(read.GetUserConfig().begin(), read.GetUserConfig().end()), User());
    EXPECT_EQ(read.GetStationSize(), 1042);
    // Block 0 is the instrument and blocks 1 and 2 are the devices, the same numbering as the
    // table entries.
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(read.GetBlock(b), built.GetBlock(b)) << "block " << b;
}

TEST_F(StationRecord, DeviceBlocksAreTakenOnlyForPresentDevices)
{
    CXqCtrl built;
    built.m_bAnalog1Present = true;
    ASSERT_TRUE(built.BuildStation(ByteView(User())));
    // An instrument block with real records is needed for the read to succeed.
    CXqCtrl withRecords;
    withRecords.m_bAnalog1Present = true;
    ASSERT_TRUE(withRecords.SetHardwareConfig(ByteView(Hardware())));
    ASSERT_TRUE(withRecords.SetHeadConfig(ByteView(Head("H"))));
    ASSERT_TRUE(withRecords.BuildStation(ByteView(User())));

    // The record does contain a device block, yet the read succeeds and the block is skipped,
    // leaving its buffer zero.
    CXqCtrl read;   // no device present
    ASSERT_TRUE(read.SetStation(ByteView(AsReadBack(withRecords))));
    EXPECT_EQ(read.GetBlock(1), (CXqCtrl::BlockBuffer{}));
}

// Damages of a read-back record; each must be refused.
struct HostileCase {
    const char* name;
    void (*damage)(Bytes&);
    bool keepsNothing;   // refused before anything is taken over
};

// Renews the checksum in the last word of the 2250 bytes, the one the reader checks, so that a
// case fails for its own damage and not for a stale sum.
void FixEnd(Bytes& r)
{
    const std::size_t words = ByteView(r).U16(0);
    // Skips word counts that are zero or reach beyond the buffer, where the sum would read outside
    // the bytes.
    if (words >= 1 && (words - 1) * 2 <= 2248)
        Put16(r, 2248, CalcChecksum(ByteView(r), static_cast<int>(words - 1)));
}

// Offsets and lengths count words, and the 2250 bytes hold 1125 of them. A block at word 800
// starts inside but ends at 1202. A length of 0x8000 words is 65536 bytes, which would wrap to 0
// in 16-bit arithmetic. The last three cases hit the block at byte 200: its bytes 20, 100 and 500
// lie in the hardware, head and user records.
std::vector<HostileCase> HostileCases()
{
    return {
        {"BlockTagInsteadOfStationTag", [](Bytes& r) { r[3] = 'C'; FixEnd(r); }, true},
        {"ChecksumWrong", [](Bytes& r) { r[2248] ^= 1; }, true},
        {"WordCountBeyondTheBytes", [](Bytes& r) { Put16(r, 0, 1126); }, true},
        {"WordCountHuge", [](Bytes& r) { Put16(r, 0, 0xFFFF); Put16(r, 2248, 0); }, true},
        {"WordCountZero", [](Bytes& r) { Put16(r, 0, 0); Put16(r, 2248, 0xB58C); }, true},
        {"BlockCountAboveThree", [](Bytes& r) { Put16(r, 52, 4); FixEnd(r); }, true},
        {"InstrumentBlockOffsetOutside", [](Bytes& r) { Put16(r, 98, 1100); FixEnd(r); }, true},
        {"InstrumentBlockLongerThanItsBuffer", [](Bytes& r) { Put16(r, 100, 523); FixEnd(r); }, true},
        {"InstrumentBlockReachesPastTheEnd", [](Bytes& r) { Put16(r, 98, 800); FixEnd(r); }, true},
        {"DeviceBlockOffsetOutside", [](Bytes& r) { Put16(r, 102 + 44, 0xFFFF); FixEnd(r); }, true},
        {"DeviceBlockLengthHuge", [](Bytes& r) { Put16(r, 150 + 46, 0x8000); FixEnd(r); }, true},
        {"HardwareChecksumWrong", [](Bytes& r) { r[200 + 20] ^= 1; FixEnd(r); }, false},
        {"HeadChecksumWrong", [](Bytes& r) { r[200 + 100] ^= 1; FixEnd(r); }, false},
        {"UserChecksumWrong", [](Bytes& r) { r[200 + 500] ^= 1; FixEnd(r); }, false},
    };
}

class StationHostile : public StationRecord, public ::testing::WithParamInterface<HostileCase> {};

// Starts from a good record with both devices, applies one damage, and reads it into an object
// that expects both devices, so that the device entries are examined too.
TEST_P(StationHostile, IsRefused)
{
    CXqCtrl built;
    built.m_bUseHeadId = false;
    built.m_strStationName = "Remote";
    built.m_bAnalog1Present = true;
    built.m_bAnalog2Present = true;
    ASSERT_TRUE(built.SetHardwareConfig(ByteView(Hardware())));
    ASSERT_TRUE(built.SetHeadConfig(ByteView(Head("QMR7"))));
    ASSERT_TRUE(built.BuildStation(ByteView(User())));
    Bytes rec = AsReadBack(built);
    GetParam().damage(rec);

    CXqCtrl read;
    read.m_bAnalog1Present = true;
    read.m_bAnalog2Present = true;
    // Taken before the read, so an early refusal can be shown to leave the whole buffer unchanged.
    const Bytes before = StationBytes(read);
    EXPECT_FALSE(read.SetStation(ByteView(rec)));
    if (GetParam().keepsNothing) {
        EXPECT_EQ(StationBytes(read), before);
        EXPECT_EQ(read.m_strStationName, "Head ID");
    } else {
        // Refused at the instrument block: the record's values were taken over.
        EXPECT_EQ(read.m_strStationName, "Remote");
    }
    // The word count comes from the record, so even after a refusal the reported size must not
    // exceed the buffer.
    EXPECT_LE(read.GetStationSize(), 2250);
}

INSTANTIATE_TEST_SUITE_P(Cases, StationHostile, ::testing::ValuesIn(HostileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// One byte less than 2250 is already refused, although the built record itself is shorter, and an
// empty view is refused as well.
TEST_F(StationRecord, ShortBufferIsRefused)
{
    CXqCtrl built;
    ASSERT_TRUE(built.BuildStation(ByteView(User())));
    const Bytes rec = AsReadBack(built);
    CXqCtrl read;
    EXPECT_FALSE(read.SetStation(ByteView(rec).Sub(0, 2249)));
    EXPECT_FALSE(read.SetStation(ByteView()));
}

TEST_F(StationRecord, ShortInstrumentBlockDoesNotReuseAnOlderBlock)
{
    // The reader once built a full instrument block; a record whose
    // instrument block is one word long must not pass on that old content.
    CXqCtrl built;
    ASSERT_TRUE(built.SetHardwareConfig(ByteView(Hardware())));
    ASSERT_TRUE(built.SetHeadConfig(ByteView(Head("QMR7"))));
    ASSERT_TRUE(built.BuildStation(ByteView(User())));
    Bytes rec = AsReadBack(built);
    // Byte 100 is the length in the instrument's table entry. One word covers just the '@' and
    // 'C', so the embedded records are not part of the block.
    Put16(rec, 100, 1);
    FixEnd(rec);

    // The copy does not bring along the held records, so they are set again before the build that
    // fills the reader's own block. That block equals the one in the record, so stale content
    // would look fully valid.
    CXqCtrl read = built;
    ASSERT_TRUE(read.SetHardwareConfig(ByteView(Hardware())));
    ASSERT_TRUE(read.SetHeadConfig(ByteView(Head("QMR7"))));
    ASSERT_TRUE(read.BuildStation(ByteView(User())));
    EXPECT_FALSE(read.SetStation(ByteView(rec)));
}

// Copying transfers the settings, the device definitions and the finished station record. It
// leaves out the held hardware and user records and the block buffers, so a copy needs its records
// set again before it can build the same content.
TEST_F(StationRecord, AssignmentCopiesValuesAndRecordButNotHeldRecords)
{
    CXqCtrl source;
    source.m_bUseHeadId = false;
    source.m_strStationName = "Source";
    source.m_nRetransmissions = 9;
    source.m_bAnalog1Present = true;
    CDeviceDefinition def;
    def.m_nPid = 4;
    source.m_deviceDefs.Add(def);
    ASSERT_TRUE(source.SetHardwareConfig(ByteView(Hardware())));
    ASSERT_TRUE(source.BuildStation(ByteView(User())));

    CXqCtrl target;
    target = source;
    EXPECT_EQ(target.m_strStationName, "Source");
    EXPECT_EQ(target.m_nRetransmissions, 9);
    EXPECT_TRUE(target.m_bAnalog1Present);
    EXPECT_EQ(target.m_deviceDefs.GetCount(), 1u);
    EXPECT_EQ(target.GetStation(), source.GetStation());
    // The source holds real data in these places, so zeros here prove that they were not copied.
    EXPECT_EQ(target.GetHardwareConfig(), (std::array<BYTE, 48>{}));
    EXPECT_EQ(target.GetUserConfig(), (std::array<BYTE, 512>{}));
    EXPECT_NE(target.GetBlock(0), source.GetBlock(0));

    // The copy constructor is checked separately from the assignment and has to carry over the
    // record and the name as well.
    const CXqCtrl copy(source);
    EXPECT_EQ(copy.GetStation(), source.GetStation());
    EXPECT_EQ(copy.m_strStationName, "Source");
}

}  // namespace
