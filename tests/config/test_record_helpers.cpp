/*
 * Exercises the small helpers that build message texts, fill and search byte fields, and convert
 * between distances along a beam and vertical ones. Most tests run a local table of inputs and
 * expected results through one helper, with the edge inputs as rows of the same table. The text
 * helpers are checked for exact output and for staying inside the length they are given. The
 * distance helpers also depend on a process-wide beam angle, so those tests set or reset it before
 * they convert anything, and a scope object puts the default back afterwards.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "config/record_helpers.h"
#include "platform/string_table.h"

namespace {

// Restores the process-wide beam angle after a test that changes it.
class BeamAngleScope {
public:
    // Goes back to the default angle, not to the one in force when the object was made. As a
    // destructor it also runs when a failed assertion leaves the test early.
    ~BeamAngleScope() { ResetGlobalBeamAngle(); }
};

}  // namespace

// A known code gives its own text and ignores the id. An unknown code gives the general text,
// followed by the string of the id if there is one. Code 0 means no error and stays empty even
// with a valid id.
TEST(ErrorText, KnownUnknownAndAppendedTexts)
{
    const std::string extra = "\r\rThe configuration may be invalid.\rPlease check your configuration parameters.";
    // Pins the resource string first. If it were missing, the row for code 25 with id 2305 would
    // fail for a reason that has nothing to do with GetErrorText.
    ASSERT_EQ(plat::LoadString(2305), extra);
    struct Case {
        std::int16_t code;
        unsigned id;
        std::string expected;
    } cases[] = {
        {0, 0, ""},
        {0, 2305, ""},
        {9, 0, "\r[9] Invalid cell size."},
        {9, 2305, "\r[9] Invalid cell size."},   // the id is used only for unknown codes
        {25, 2305, "\r[25] Unkown error." + extra},
        {-1, 0, "\r[-1] Unkown error."},
        {-1, 65000, "\r[-1] Unkown error."},    // no such string
        {1, 0, "\r[1] Invalid frequency in head file."},
        {31, 0, "\r[31] Inductive modem is not supported\rtogether with raw magnetometer data."},
        {138, 0, "\r[138] Tallor communication problem when reading production configuration.\nPress Connect to restore communication."},
        {147, 0, "\r[147] Baud rate too low."},
        {204, 0, "\r[204] Invalid checksum in head file."},
        {402, 0, "\r[402] Invalid IMU data format.Only dAng dVel Orient is supported."},
        {25, 0, "\r[25] Unkown error."},
        {148, 0, "\r[148] Unkown error."},
        {-32768, 0, "\r[-32768] Unkown error."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetErrorText(c.code, c.id), c.expected) << c.code << "/" << c.id;
}

// Id 0 and a null text both add nothing, so callers can leave out any part without a stray
// separator. The longer form alternates between string ids and plain texts.
TEST(ErrorText, ComposeLeavesOutEmptyParts)
{
    const std::string title = plat::LoadString(57344);
    const std::string extra = plat::LoadString(2305);
    // With an empty title the comparisons below could not tell a title that was added from one
    // that was left out.
    ASSERT_FALSE(title.empty());
    EXPECT_EQ(ComposeMessage(57344, " - ", 2305), title + " - " + extra);
    EXPECT_EQ(ComposeMessage(0, "x", 0), "x");
    EXPECT_EQ(ComposeMessage(57344, nullptr, 0), title);
    EXPECT_EQ(ComposeMessage(0, nullptr, 0), "");
    EXPECT_EQ(ComposeMessage5(57344, "a", 2305, "b", 57344), title + "a" + extra + "b" + title);
    EXPECT_EQ(ComposeMessage5(0, nullptr, 2305, nullptr, 0), extra);
}

// Only the low eight bits count, highest bit first: 0x1FF is cut to 0xFF and gives eight ones, and
// 0xFF00 gives eight zeros. The text keeps its leading zeros.
TEST(TextHelpers, ByteToBinaryText)
{
    struct Case {
        unsigned value;
        const char* expected;
    } cases[] = {{0x05, "00000101"}, {0x1FF, "11111111"}, {0x00, "00000000"}, {0x80, "10000000"}, {0xFF00, "00000000"}};
    for (const auto& c : cases)
        EXPECT_EQ(ByteToBinaryText(c.value), c.expected) << c.value;
}

// The field is always filled to its full width, so no old bytes remain behind a short text. A text
// of six or more characters leaves no room for a zero byte, so whoever reads the field must limit
// the read by its length.
TEST(TextHelpers, CopyToFieldFillsWithZeros)
{
    struct Case {
        std::string text;
        std::vector<BYTE> expected;
    } cases[] = {
        {"AB", {'A', 'B', 0, 0, 0, 0}},
        {"NONAME", {'N', 'O', 'N', 'A', 'M', 'E'}},      // full: no terminator
        {"TOOLONGNAME", {'T', 'O', 'O', 'L', 'O', 'N'}},
        {"", {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The six-byte field sits between two guard bytes. The filler 0xEE is not zero, so bytes
        // that were skipped differ from bytes that were cleared.
        std::vector<BYTE> buf(8, 0xEE);
        CopyToField(buf.data() + 1, c.text, 6);
        EXPECT_EQ(buf[0], 0xEE) << c.text;
        EXPECT_EQ(buf[7], 0xEE) << c.text << ": wrote past the field";
        EXPECT_EQ(std::vector<BYTE>(buf.begin() + 1, buf.begin() + 7), c.expected) << c.text;
    }
}

// The first match wins, and it must lie wholly inside the given length: OK starts at offset 2 and
// needs 4 bytes, so a length of 3 finds nothing. An empty pattern matches at the start, even in an
// empty range, while a null pattern matches nowhere.
TEST(TextHelpers, FindPattern)
{
    const std::string range = "xxOKyyO";
    const auto* start = reinterpret_cast<const BYTE*>(range.data());
    struct Case {
        const char* pattern;
        std::size_t length;
        long expected;   // offset, -1 for not found
    } cases[] = {
        {"OK", range.size(), 2},
        {"", range.size(), 0},
        {"OK", 3, -1},            // the range ends inside the pattern
        {"OK", 4, 2},
        {"O", range.size(), 2},
        {"OZ", range.size(), -1}, // first byte is the range's last byte
        {"xxOKyyOO", range.size(), -1},   // longer than the range
        {"yyO", range.size(), 4},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        const BYTE* hit = FindPattern(start, c.pattern, c.length);
        // Turns the null result into -1, so hits and misses compare as one number.
        const long at = hit ? static_cast<long>(hit - start) : -1;
        EXPECT_EQ(at, c.expected) << c.pattern << " in " << c.length;
    }
    EXPECT_EQ(FindPattern(start, nullptr, range.size()), nullptr);
    // Exactly-sized heap range: a search must not read past it.
    std::vector<BYTE> exact{'a', 'b', 'O'};
    // The last byte matches the first one of the pattern, which tempts the search to look at the
    // byte behind the range. This overload returns an offset, with -1 for no match, instead of a
    // pointer.
    EXPECT_EQ(FindPattern(ByteView(exact), "OK"), -1);
}

// Two forms are accepted: an N at the very start followed by a digit, or the marker Z-Izuvu
// further inside. The marker begins at offset 2 and is seven characters long, so a count of 8 cuts
// off its end. A count of zero or less gives false.
TEST(TextHelpers, BTrackText)
{
    struct Case {
        std::string chars;
        int count;
        bool expected;
    } cases[] = {
        {"N1234567", 8, true},
        {"N 234567", 8, false},
        {"QN123456", 8, false},
        {"ABZ-Izuvu12", 11, true},
        {"ABZ-Izuvu12", 8, false},           // cut before the marker ends
        {std::string("AB\0Z-Izuvu", 10), 10, false},   // the text ends at the zero byte
        {"N", 1, false},
        {"N5", 0, false},
        {"N5", -3, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBTrackText(c.chars.data(), c.count), c.expected) << c.chars << "/" << c.count;
}

// At 25 degrees the cosine is 0.90631, so 10 along the beam is 9.06 vertically, and 10 vertically
// is 10 / 0.90631 = 11.03 along the beam.
TEST(BeamDistances, DefaultAngle)
{
    // Has to come before the table, because its rows call the conversions while the array is being
    // built.
    ResetGlobalBeamAngle();
    EXPECT_DOUBLE_EQ(GetGlobalBeamAngle(), 25.0);
    struct Case {
        const char* name;
        double value, expected;
    } cases[] = {
        {"BeamToVertical 10", BeamToVertical(10.0), 9.06},
        {"VerticalToBeam 10", VerticalToBeam(10.0), 11.03},
        {"BeamToVertical -10", BeamToVertical(-10.0), -9.06},
        {"VerticalToBeam 0", VerticalToBeam(0.0), 0.0},
        {"digits 3", BeamToVerticalDigits(3, 10.0), 9.063},
        {"digits 0", BeamToVerticalDigits(0, 10.0), 9.0},
        {"negative digits count as 0", BeamToVerticalDigits(-2, 10.0), 9.0},
        {"fine", VerticalToBeamFine(10.0), 11.03378},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.value, c.expected) << c.name;
}

// The angle is read at the time of the call: 10 x cos 20 = 9.397 gives 9.40, and after the reset
// the same call gives 9.06 again.
TEST(BeamDistances, FollowTheProcessWideAngle)
{
    BeamAngleScope restore;
    SetGlobalBeamAngle(20.0);
    EXPECT_DOUBLE_EQ(BeamToVertical(10.0), 9.40);
    EXPECT_DOUBLE_EQ(VerticalToBeam(10.0), 10.64);
    ResetGlobalBeamAngle();
    EXPECT_DOUBLE_EQ(BeamToVertical(10.0), 9.06);
}

// 0.125 and 2.5 are exact in binary, so these rows are true ties and would come out as 0.12 and -2
// if ties went to the even digit. Values beyond the 32-bit integer range stop at its limits, NaN
// becomes 0, and negative digits count as 0.
TEST(BeamDistances, RoundingHalfAwayFromZero)
{
    struct Case {
        double value;
        int digits;
        double expected;
    } cases[] = {
        {0.125, 2, 0.13},  {-0.125, 2, -0.13}, {1.5, 0, 2.0},  {-2.5, 0, -3.0}, {2.49, 0, 2.0},
        {0.5, -1, 1.0},    {1e12, 0, 2147483647.0},            {-1e12, 0, -2147483648.0},
        {NAN, 2, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundHalfAwayFromZero(c.value, c.digits), c.expected) << c.value << " to " << c.digits;
}
