/*
 * Checks how binary records are measured, summed and accepted: a 16-bit word checksum, bounded
 * byte views, tables that turn an id with its beam and cell counts into a length and back, and a
 * validity test that rests on them. The helpers first build a frame that is correct by its own
 * rule. A test then changes a byte, the size field or the length, so that a refusal can be traced
 * to that one change. Bytes that the checksum covers have to be set before it is stored, unless a
 * mismatch is what the case wants.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <vector>

#include "config/structures.h"
#include "support/config_builders.h"

using testsupport::Bytes;
using testsupport::MakeStructure;
using testsupport::MakeStructureOfLength;

namespace {

// The ids the validity test accepts, written out one by one.
const std::set<int> kAcceptedIds = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0F, 0x10, 0x11, 0x12,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x28, 0x29, 0x2A, 0x2B, 0x30, 0x31, 0x35,
    0x36, 0x39, 0x40, 0x41, 0x42, 0x50, 0x51, 0x60, 0x61, 0x62, 0x63, 0x65, 0x66, 0x67,
    0x68, 0x6A, 0x70, 0x71, 0x80, 0x81, 0xAE, 0xFD};

// The index n counts 16-bit words, not bytes: word 11 is bytes 22 and 23. In the plain framing one
// number serves twice, as the count of words summed and as the index of the word that receives the
// sum, because the checksum directly follows what it covers.
void SetWord(Bytes& b, std::size_t n, WORD v)
{
    testsupport::PutWord(b, 2 * n, v);
}

// A structure of the given id that is valid by its own framing rule (any id).
Bytes ValidFrameFor(int id)
{
    Bytes b;
    // These two ids have a fixed length of 24 bytes. Words 0 to 10 are summed and the result goes
    // into word 11, the last one, so the header bytes must be in place before the sum is taken.
    if (id == 0x10 || id == 0x36) {
        b = Bytes(24, 0x5C);   // bytes 2-3 are data for these ids
        b[0] = 0xA5;
        b[1] = static_cast<BYTE>(id);
        SetWord(b, 11, CalcChecksum(ByteView(b), 11));
    } else if (id == 0x51) {
        b = Bytes(10, 0x11);
        b[0] = 0xA5;
        b[1] = 0x51;
        b[2] = 0x00;   // p = 1, q = 1: 10 bytes
        // Words 0 to 3 are summed and the result goes into bytes 8 and 9. The lengths used in
        // these tests, 10, 30 and 86 bytes for p times q of 1, 6 and 20, fit 6 + 4pq.
        SetWord(b, 4, CalcChecksum(ByteView(b), 4));
    } else if (id == 0x35) {
        b = MakeStructureOfLength(0x35, 8);
        b.resize(10);
        // The checksum lies one word beyond the 8 bytes that the frame declares. Words 0 to 2 are
        // summed and the result goes into word 4, so word 3 is neither summed nor the place of the
        // checksum.
        SetWord(b, 4, CalcChecksum(ByteView(b), 3));
    } else {
        b = MakeStructureOfLength(static_cast<BYTE>(id), 8, 0x30);
    }
    return b;
}

}  // namespace

TEST(Checksum, SumsWordsFromTheSeed)
{
    // Words are little-endian, so these bytes are 0x4A74, and 0xB58C + 0x4A74 is 0x10000, which
    // leaves 0 in 16 bits. The three words below are 0x0001, 0xFFFF and 0x2010; their sum from the
    // seed wraps to 0xD59C.
    const Bytes one{0x74, 0x4A};
    const Bytes three{0x01, 0x00, 0xFF, 0xFF, 0x10, 0x20};
    struct Case {
        const char* name;
        Bytes bytes;
        int count;
        WORD expected;
    } cases[] = {
        {"no words", {}, 0, 0xB58C},
        {"negative count", three, -3, 0xB58C},
        {"wraps to zero", one, 1, 0x0000},
        {"three words", three, 3, static_cast<WORD>(0xB58C + 0x0001 + 0xFFFF + 0x2010)},
        {"first word only", three, 1, 0xB58D},
        // Words beyond the bytes given are not read.
        {"count beyond the view", three, 10, static_cast<WORD>(0xB58C + 0x0001 + 0xFFFF + 0x2010)},
        {"odd byte left out", Bytes{0x01, 0x00, 0x07}, 2, 0xB58D},
    };
    // With three bytes and a count of 2 there is one whole word, 0x0001, so the sum stops at
    // 0xB58D and the lone third byte does not enter as half a word.
    for (const auto& c : cases)
        EXPECT_EQ(CalcChecksum(ByteView(c.bytes), c.count), c.expected) << c.name;
}

TEST(ByteView, ReadsAreBoundedToTheView)
{
    // The view has eight bytes, so a two-byte read at 7 and a four-byte read at 5 or 6 would cross
    // its end. Such reads give the fallback value or leave the output variable as it was.
    const Bytes b{0x01, 0x02, 0x03, 0x04, 'a', 'b', 0, 'c'};
    ByteView v(b);
    EXPECT_EQ(v.U16(0), 0x0201);
    EXPECT_EQ(v.U32(0), 0x04030201u);
    EXPECT_EQ(v.U16(7, 0xBEEF), 0xBEEF);   // one byte short
    EXPECT_EQ(v.U32(6, 7u), 7u);
    DWORD d = 99;
    EXPECT_FALSE(v.ReadU32(5, d));
    EXPECT_EQ(d, 99u);
    // SIZE_MAX + 2 wraps to 1, which would look like an offset inside the view. The check
    // therefore cannot simply compare the sum with the size.
    EXPECT_FALSE(v.Has(SIZE_MAX, 2));       // no wrap-around of offset + count
    EXPECT_FALSE(v.Has(2, SIZE_MAX));
    EXPECT_EQ(v.Sub(6).size(), 2u);
    EXPECT_EQ(v.Sub(9, 4).size(), 0u);
    EXPECT_EQ(v.Sub(2, 100).size(), 6u);
    EXPECT_EQ(v.Text(4, 4), "ab");           // stops at the zero byte
    EXPECT_EQ(v.Text(7, 10), "c");           // cut at the end of the view
    // The word index is doubled to get a byte offset, and this index doubled wraps to 0. Without a
    // guard the call would return the first word, 0x0201, instead of the fallback 5.
    EXPECT_EQ(v.Word(SIZE_MAX / 2 + 1, 5), 5);

    Bytes w(4, 0);
    // The mutable view writes into w itself. A write that would cross the end returns false and
    // changes no byte, not even the part that would fit, so w holds just the one successful write,
    // low byte first.
    MutableByteView m(w);
    EXPECT_TRUE(m.PutU16(2, 0xA5B6));
    EXPECT_FALSE(m.PutU16(3, 0x1111));
    EXPECT_FALSE(m.PutU32(1, 0x11111111));
    EXPECT_EQ(w, (Bytes{0, 0, 0xB6, 0xA5}));
}

TEST(StructureSize, EveryRowOfTheTable)
{
    // Four beams, five cells: B and C enter differently in every formula.
    struct Row {
        // The id is not cut to a byte: 0x105 gives 0, while its low byte 0x05 has a row of 48
        // bytes. As an example of a row, 0x20 is 120 + 3 * 4 * 5 = 180.
        int id;
        int expected;
    } rows[] = {
        {0x00, 512}, {0x01, 44},  {0x02, 32},  {0x03, 6148}, {0x04, 224}, {0x05, 48},  {0x06, 36},
        {0x07, 30},  {0x08, 16},  {0x09, 20},  {0x0F, 0},    {0x10, 28},  {0x11, 28},  {0x12, 42},
        {0x20, 180}, {0x21, 92},  {0x22, 62},  {0x23, 48},   {0x24, 180}, {0x25, 150}, {0x26, 136},
        {0x28, 92},  {0x29, 140}, {0x2A, 136}, {0x2B, 136},  {0x30, 24},  {0x31, 60},  {0x35, 206},
        {0x36, 24},  {0x39, 120}, {0x40, 90},  {0x41, 54},   {0x42, 40},  {0x50, 42},  {0x51, 86},
        {0x60, 80},  {0x61, 48},  {0x62, 54},  {0x63, 72},   {0x65, 46},  {0x66, 76},  {0x67, 56},
        {0x68, 150}, {0x6A, 196}, {0x70, 80},  {0x71, 86},   {0x80, 44},  {0x81, 54},  {0xAE, 0},
        {0xFD, 48},
        // Outside the table.
        {0x0A, 0}, {0x13, 0}, {0x27, 0}, {0x2C, 0}, {0x64, 0}, {0x69, 0}, {0x90, 0}, {0xB0, 0},
        {0xFE, 0}, {0xFF, 0}, {0x100, 0}, {0x105, 0}, {-1, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(GetStructureSize(r.id, 4, 5), r.expected) << std::hex << "id 0x" << r.id;
}

TEST(StructureSize, OddLengthsRoundUpAndHostileGeometriesGiveZero)
{
    // Lengths are kept even because records are counted in 16-bit words. For 0x20 with 2^20 beams
    // and 2^20 cells the product is 2^40; cut to 32 bits it would be 0 and the result would pass
    // as a plausible 120 bytes.
    struct Case {
        int id, beams, cells, expected;
    } cases[] = {
        {0x07, 3, 5, 26},     // 25 rounded up
        {0x51, 2, 3, 30},
        {0x42, 0, 1, 36},     // 35 rounded up
        {0x07, -3, 5, 0},     // negative length
        {0x20, 1 << 20, 1 << 20, 0},   // beyond any structure
        {0x6A, INT_MAX, INT_MAX, 0},
        {0x01, INT_MIN, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetStructureSize(c.id, c.beams, c.cells), c.expected)
            << std::hex << "id 0x" << c.id << std::dec << " B " << c.beams << " C " << c.cells;
}

TEST(StructureSize, BeamsFromSize)
{
    // For some ids the count follows from the length, as in (44 - 32) / 3 = 4 for 0x01; for others
    // it is fixed and the length is ignored, as in 0x08 with length 999. For 0x20 the answer is 0,
    // since its length depends on beams and cells together. INT_MIN - 32 does not fit an int, so
    // the expected value is worked out in 64 bits.
    struct Case {
        int id, length, expected;
    } cases[] = {
        {0x01, 44, 4}, {0x08, 999, 1}, {0x09, 0, 2},  {0x10, 28, 4}, {0x20, 180, 0}, {0x21, 1, 3},
        {0x22, 1, 2},  {0x23, 1, 1},   {0x24, 1, 3},  {0x25, 1, 2},  {0x26, 1, 1},   {0x28, 1, 3},
        {0x29, 1, 3},  {0x2A, 1, 3},   {0x2B, 1, 3},  {0x40, 1, 2},  {0x70, 80, 4},  {0x80, 44, 4},
        {0x81, 54, 4}, {0x00, 512, 0}, {0x07, 30, 0}, {0x41, 54, 0}, {0xFD, 48, 0},
        {0x01, 0, -10},                 // truncates toward zero: -32 / 3
        {0x01, INT_MIN, (static_cast<long long>(INT_MIN) - 32) / 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetBeamsFromSize(c.id, c.length), c.expected) << std::hex << "id 0x" << c.id;
}

TEST(StructureSize, CellsFromSize)
{
    // This undoes the size formula: for 0x20, (180 - 120) / (3 * 4) = 5. Rounding is not undone:
    // the sizes of 0x42 fit 34 + C, so five cells make 39, stored as 40, and reading 40 back gives
    // 6.
    struct Case {
        int id, length, beams, expected;
    } cases[] = {
        {0x20, 180, 4, 5}, {0x21, 92, 4, 5}, {0x22, 62, 2, 5}, {0x23, 48, 1, 5}, {0x24, 180, 4, 5},
        {0x25, 150, 2, 5}, {0x26, 136, 1, 5}, {0x28, 92, 4, 5}, {0x29, 140, 4, 5}, {0x2A, 136, 4, 5},
        {0x2B, 136, 4, 5}, {0x40, 90, 4, 5}, {0x41, 54, 4, 5}, {0x42, 40, 4, 6},
        // Ids without a rule.
        {0x1F, 180, 4, 1}, {0x27, 180, 4, 1}, {0x43, 180, 4, 1}, {0x07, 30, 3, 1}, {0x01, 44, 4, 1},
        // A beam count below 1 does not divide.
        {0x20, 180, 0, 0}, {0x41, 54, -1, 0}, {0x2A, 136, INT_MIN, 0},
        {0x42, 40, 0, 6},  // the beam count takes no part
        {0x20, 100, 3, -2},   // (100 - 120) / 9 truncates toward zero
        {0x20, INT_MIN, 1, static_cast<int>((static_cast<long long>(INT_MIN) - 120) / 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetCellsFromSize(c.id, c.length, c.beams), c.expected)
            << std::hex << "id 0x" << c.id << std::dec << " S " << c.length << " B " << c.beams;
}

TEST(StructureValidity, AcceptedIdsAreExactlyTheListed)
{
    // Each frame is correct by the rule of its id, so a refusal here comes from the id alone. Both
    // functions are held to the same set, which means a new id has to be added to the set and to
    // both of them.
    for (int id = 0; id < 256; ++id) {
        const Bytes s = ValidFrameFor(id);
        EXPECT_EQ(IsStructureValid(ByteView(s)), kAcceptedIds.count(id) == 1) << std::hex << "id 0x" << id;
        EXPECT_EQ(IsKnownStructureId(id), kAcceptedIds.count(id) == 1) << std::hex << "id 0x" << id;
    }
}

TEST(StructureValidity, FramingRulesAndExceptions)
{
    // Size 3 (6 bytes) with a matching checksum: too short.
    Bytes six{0xA5, 0x02, 3, 0, 0, 0};
    // The checksum is right, so the case can fail for its length alone.
    SetWord(six, 2, CalcChecksum(ByteView(six), 2));
    // Size 4 with a matching checksum in its fourth word.
    Bytes eight = MakeStructureOfLength(0x02, 8);
    // 0x0F and 0xAE are tested by their size field though the table gives 0.
    Bytes text = MakeStructure(0x0F, Bytes(40, 'x'));
    Bytes ae = MakeStructureOfLength(0xAE, 14);
    // 0x90 and 0xB0 are refused even with a correct checksum.
    Bytes ext = MakeStructureOfLength(0x90, 96);
    Bytes b0 = MakeStructureOfLength(0xB0, 20);
    // 0x10: 24 bytes whatever bytes 2-3 hold.
    Bytes ten = ValidFrameFor(0x10);
    // Read as a size field these bytes would declare 65535 words. They are covered by the
    // checksum, so it has to be computed again after the change.
    ten[2] = 0xFF;
    ten[3] = 0xFF;
    SetWord(ten, 11, CalcChecksum(ByteView(ten), 11));
    // 0x51 with byte 2 = 0x09: p = 2, q = 3, 30 bytes, checksum in bytes 28-29.
    Bytes p51(30, 0x21);
    p51[0] = 0xA5;
    p51[1] = 0x51;
    p51[2] = 0x09;
    // Fourteen words, bytes 0 to 27, are summed. The short copy below loses one byte of the
    // checksum itself, and the long copy keeps the checksum at the same place.
    SetWord(p51, 14, CalcChecksum(ByteView(p51), 14));
    Bytes p51Long = p51;
    p51Long.resize(40, 0);   // extra bytes after the structure do not matter
    Bytes p51Short(p51.begin(), p51.end() - 1);
    // 0x35: the checksum stands in the word after the structure.
    Bytes w35 = MakeStructureOfLength(0x35, 206);   // checksum in the last word
    Bytes w35After = w35;
    w35After.resize(208);
    // The 206 bytes are words 0 to 102. The sum takes words 0 to 101 and is stored in word 103,
    // bytes 206 and 207, so word 102 is skipped. The truncated copy has 207 bytes and half of that
    // checksum.
    SetWord(w35After, 103, CalcChecksum(ByteView(w35After), 102));
    Bytes w35Truncated(w35After.begin(), w35After.end() - 1);
    // A size field larger than the bytes given.
    Bytes big = MakeStructureOfLength(0x02, 32);
    SetWord(big, 1, 200);
    // A flipped payload bit.
    Bytes flipped = MakeStructureOfLength(0x02, 32);
    // Byte 10 is the low byte of word 5, so flipping this bit moves the sum by 4 and the stored
    // checksum no longer matches.
    flipped[10] ^= 0x04;

    struct Case {
        const char* name;
        // The cases refer to the buffers above without copying them, so the buffers must outlive
        // the table, and a change made after the table is built would show in it.
        const Bytes& bytes;
        bool valid;
    } cases[] = {
        {"size 3", six, false},
        {"size 4", eight, true},
        {"text record 0x0F", text, true},
        {"0xAE by its size field", ae, true},
        {"0x90 refused", ext, false},
        {"0xB0 refused", b0, false},
        {"0x10 ignores bytes 2-3", ten, true},
        {"0x51 p=2 q=3", p51, true},
        {"0x51 with trailing bytes", p51Long, true},
        {"0x51 truncated", p51Short, false},
        {"0x35 checksum in its last word", w35, false},
        {"0x35 checksum after the structure", w35After, true},
        {"0x35 word after missing", w35Truncated, false},
        {"size beyond the bytes", big, false},
        {"damaged payload", flipped, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsStructureValid(ByteView(c.bytes)), c.valid) << c.name;
}

TEST(StructureValidity, EveryTruncationOfAValidStructureIsInvalid)
{
    const Bytes samples[] = {
        MakeStructureOfLength(0x01, 44), ValidFrameFor(0x10), ValidFrameFor(0x35), ValidFrameFor(0x51),
        testsupport::BuildUserConfig(), testsupport::BuildHeadConfig(),
    };
    for (const Bytes& full : samples) {
        ASSERT_TRUE(IsStructureValid(ByteView(full)));
        for (std::size_t n = 0; n < full.size(); ++n) {
            // Exactly n bytes on the heap, so the sanitizer sees any read past them.
            std::vector<BYTE> cut(full.begin(), full.begin() + static_cast<long>(n));
            EXPECT_FALSE(IsStructureValid(ByteView(cut))) << "id " << int(full[1]) << " cut at " << n;
            // A header that survives the cut may still declare more bytes than are left, so the
            // bound is the full length plus one word, not n.
            EXPECT_LE(StructureLength(ByteView(cut)), full.size() + 2);
        }
    }
}

TEST(StructureValidity, RandomBuffersNeverReadOutOfBounds)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> len(0, 300);
    int valid = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<BYTE> buf(static_cast<std::size_t>(len(rng)));
        for (auto& b : buf)
            b = static_cast<BYTE>(byte(rng));
        // On even rounds the buffer starts with 0xA5 and its size field is at most 255 words, so
        // the checks get further than they would with pure noise.
        if (buf.size() >= 4 && round % 2 == 0) {
            buf[0] = 0xA5;
            buf[3] = 0;   // size fields that mostly fit
        }
        if (IsStructureValid(ByteView(buf)))
            ++valid;
        const int id = buf.empty() ? round & 0xFF : buf[0];
        // This gives values from -5000 to 2419795, or minus the round number for buffers under two
        // bytes. The beam count s % 5 - 2 passes through zero and negative values. The results are
        // dropped; the calls just have to finish without a bad read.
        const int s = static_cast<int>(buf.size() > 1 ? (buf[1] << 8 | buf[0]) * 37 - 5000 : -round);
        (void)GetStructureSize(id, s, s / 7);
        (void)GetBeamsFromSize(id, s);
        (void)GetCellsFromSize(id, s, s % 5 - 2);
        (void)ByteSum16(ByteView(buf), s);
        (void)CalcChecksum(ByteView(buf), s);
        (void)StructureLength(ByteView(buf));
    }
    // Random bytes are almost never a valid structure.
    EXPECT_LT(valid, 100);
}

TEST(StructureHelpers, SetStructureChecksumFramesTheRecord)
{
    Bytes s(20, 0x33);
    s[0] = 0xA5;
    s[1] = 0x02;
    SetWord(s, 1, 10);
    EXPECT_FALSE(IsStructureValid(ByteView(s)));
    // The sum takes in 0x02A5, 0x000A and seven words of 0x3333 and comes to 0x1EA0, stored in
    // bytes 18 and 19.
    const WORD sum = SetStructureChecksum(MutableByteView(s));
    EXPECT_TRUE(IsStructureValid(ByteView(s)));
    EXPECT_EQ(ByteView(s).U16(18), sum);

    Bytes tooLong = s;
    SetWord(tooLong, 1, 11);   // declares 22 bytes, has 20
    const Bytes before = tooLong;
    // The declared size would put the checksum in bytes 20 and 21, past the end, so the call
    // returns 0 and leaves the record as it was.
    EXPECT_EQ(SetStructureChecksum(MutableByteView(tooLong)), 0);
    EXPECT_EQ(tooLong, before);
}

TEST(StructureHelpers, ImuPacketSizes)
{
    // Formats are compared as whole numbers: 0x1C3 has the low byte 0xC3 but gives 0, not 72.
    struct Case {
        int format, size;
    } cases[] = {{0xC3, 72}, {0xCC, 86}, {0xD2, 50}, {0xD3, 50}, {0xC4, 0}, {0x00, 0}, {0xD1, 0}, {-1, 0}, {0x1C3, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetImuRecordSize(c.format), c.size) << std::hex << c.format;
}

TEST(StructureHelpers, ByteSum16)
{
    // 300 * 255 is 76500, which leaves 10964 in 16 bits.
    const Bytes ff(300, 0xFF);
    const Bytes small{1, 2, 3, 250};
    struct Case {
        const char* name;
        const Bytes& bytes;
        int count;
        WORD expected;
    } cases[] = {
        {"zero count", small, 0, 0},
        {"negative count", small, -4, 0},
        {"plain", small, 4, 256},
        {"part", small, 2, 3},
        {"wraps", ff, 300, static_cast<WORD>(300 * 255)},
        {"count beyond the bytes", small, 1000, 256},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ByteSum16(ByteView(c.bytes), c.count), c.expected) << c.name;
}

TEST(StructureHelpers, NmeaChecksum)
{
    // The two digits are the XOR of the characters after the dollar sign: 0x41 ^ 0x42 = 0x03 for
    // AB. In the last case the two commas cancel out and the rest comes to 0x04.
    struct Case {
        std::string sentence, expected;
    } cases[] = {
        {"$AB", "$AB*03\n"},
        {"$", "$*00\n"},
        {"", "*00\n"},
        {"$\xC1", "$\xC1*C1\n"},          // 8-bit characters enter as they are
        {"$PVLM,1,2", "$PVLM,1,2*04\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppendNmeaChecksum(c.sentence), c.expected) << c.sentence;
}
