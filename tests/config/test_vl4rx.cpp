// Import of the VL4RX configuration structure (id 0xB0) into the hardware,
// head and user records of a configuration holder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/cconfig.h"
#include "config/error_message.h"
#include "config/structures.h"
#include "config/xq_conf.h"
#include "support/config_builders.h"
#include "support/scripted.h"

using namespace testsupport;

namespace {

// Input for BuildVl4rx; the defaults describe a valid three-beam structure, so a test sets only
// the fields it is about. Word n sits at byte 2n, for example word 25 at byte 50.
struct Vl4rxFields {
    std::string serial = "VX123456";
    WORD frequencyKHz = 1000;
    std::vector<WORD> matrix = std::vector<WORD>(16);   // words 9-24
    WORD coordinateSystem = 1;   // word 25
    WORD profileInterval = 600;  // word 26
    WORD averageInterval = 60;   // word 27
    WORD beams = 3;              // word 28
    WORD cells = 20;             // word 29
    WORD blanking = 500;         // word 30, 0.1 cm vertical
    WORD cellSize = 1000;        // word 31, 0.1 cm vertical
};

// A 33-word structure with a valid checksum in word 32.
Bytes BuildVl4rx(const Vl4rxFields& f)
{
    Bytes s(66, 0);
    s[0] = 0xA5;
    s[1] = 0xB0;
    PutWord(s, 2, 33);
    PutWord(s, 4, f.frequencyKHz);
    // The text has bytes 6 to 17, 12 in all, and the matrix starts right behind it at byte 18. A
    // 12-character serial therefore leaves no room for a terminator.
    PutText(s, 6, f.serial, 12);
    for (int i = 0; i < 16; ++i)
        PutWord(s, 18 + 2 * i, f.matrix[i]);
    PutWord(s, 50, f.coordinateSystem);
    PutWord(s, 52, f.profileInterval);
    PutWord(s, 54, f.averageInterval);
    PutWord(s, 56, f.beams);
    PutWord(s, 58, f.cells);
    PutWord(s, 60, f.blanking);
    PutWord(s, 62, f.cellSize);
    // Has to come after the last PutWord: a byte changed later, as in the refusal cases, no longer
    // agrees with word 32.
    FixChecksum(s);
    return s;
}

// Each value names its own source position, 100 + 4 * row + column in the four-wide layout, so a
// copied word shows where it came from: 106 is row 1, column 2.
std::vector<WORD> CountingMatrix()
{
    std::vector<WORD> m(16);
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<WORD>(100 + i);
    return m;
}

class Vl4rxTest : public ::testing::Test {
protected:
    void TearDown() override { ResetErrorMessage(); }
    ScriptedPrompt prompt;
    // Each scope is built from the member above it and members are destroyed in reverse order, so
    // the scopes end before the prompt and clock they use; keep the declaration order.
    PromptScope promptScope{prompt};
    ManualClock clock;
    ClockScope clockScope{clock};
};

TEST_F(Vl4rxTest, BuildsTheThreeRecordsOfAProfiler)
{
    Vl4rxFields f;
    f.matrix = CountingMatrix();
    const Bytes s = BuildVl4rx(f);
    CConfig plan;
    plan.SetDefaults();
    CXqConf conf;
    ASSERT_TRUE(plan.ImportVl4rxBlock(s, conf, true));

    EXPECT_EQ(conf.GetInstrumentType(), kInstrumentCorvaneProfiler);
    EXPECT_TRUE(IsStructureValid(ByteView(conf.Hardware())));
    EXPECT_EQ(conf.GetSerialNumber().substr(0, 5), "VL4RX");
    EXPECT_EQ(conf.GetHardwareWord(9), 7);

    EXPECT_TRUE(IsStructureValid(ByteView(conf.Head())));
    EXPECT_EQ(conf.GetHeadWord(3), 1000);
    EXPECT_EQ(conf.GetHeadWord(110), 3);
    EXPECT_EQ(conf.GetHeadSerialNumber().substr(0, 8), "VX123456");
    // Three beams: the 3 x 3 part of the four-beam layout.
    const WORD expected[9] = {100, 101, 102, 104, 105, 106, 108, 109, 110};
    // Head word 15 + i takes source word 4 * (i / 3) + i % 3. For i = 5 that is 4 + 2 = 6, value
    // 106; the fourth column (103, 107, 111) and the fourth row are left out.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(conf.GetHeadWord(15 + i), expected[i]) << i;

    // The plan is the profiler plan of the structure's settings, stored.
    EXPECT_EQ(plan.InstrumentType, CConfig::kCorvaneProfiler);
    EXPECT_EQ(plan.Frequency, 1000000.0);
    EXPECT_EQ(plan.ProfileInterval, 600);
    EXPECT_EQ(plan.NumberOfCells, 20);
    EXPECT_EQ(plan.CoordinateSystem, 1);
    EXPECT_EQ(plan.KeepExtraRegisters, 1);
    EXPECT_EQ(plan.FollowRegisters, 0);
    // 50 cm and 100 cm vertical along a 25-degree beam.
    EXPECT_NEAR(plan.BlankingDistance, 55.17, 1e-9);
    // The factor is the rounded 1.1034, not the exact 1 / cos(25 degrees) = 1.10338, which the
    // 1e-9 tolerance would reject. Blanking stays in cm, 500 * 0.1 * 1.1034 = 55.17, while the
    // cell size becomes metres, 1000 * 0.1 / 100 * 1.1034.
    EXPECT_NEAR(plan.CellSize, 1.1034, 1e-9);
    EXPECT_EQ(conf.GetUserWord(19), 600);
    EXPECT_EQ(conf.GetUserWord(17), 20);
    EXPECT_EQ(conf.GetUserWord(16), 1);
    EXPECT_EQ(conf.GetUserWord(2), plan.T1);
}

TEST_F(Vl4rxTest, BeamCountSelectsTheMatrixLayout)
{
    struct Case {
        WORD beams;
        WORD headBeams;
        int copied;   // matrix words copied
    };
    // Only exactly three beams take the 3 x 3 copy; fewer beams build a
    // three-beam head but copy the whole four-beam layout.
    const Case cases[] = {{3, 3, 9}, {2, 3, 16}, {0, 3, 16}, {4, 4, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beams);
        Vl4rxFields f;
        f.matrix = CountingMatrix();
        f.beams = c.beams;
        CConfig plan;
        plan.SetDefaults();
        CXqConf conf;
        ASSERT_TRUE(plan.ImportVl4rxBlock(BuildVl4rx(f), conf, true));
        EXPECT_EQ(conf.GetHeadWord(110), c.headBeams);
        if (c.copied == 16) {
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(conf.GetHeadWord(15 + i), 100 + i) << i;
        }
        EXPECT_TRUE(IsStructureValid(ByteView(conf.Head())));
    }
}

TEST_F(Vl4rxTest, RefusesOtherStructuresAndChangesNothing)
{
    const Bytes good = BuildVl4rx({});
    struct Case {
        const char* name;
        Bytes bytes;
        // Whether the import verifies the checksum. It is off for damage that must be refused in
        // any case, so the refusal cannot come from the checksum.
        bool check;
    };
    std::vector<Case> cases;
    {
        Bytes b = good;
        b[0] = 0xA6;
        cases.push_back({"sync", b, false});
    }
    {
        Bytes b = good;
        b[1] = 0xB1;
        cases.push_back({"id", b, false});
    }
    {
        Bytes b = good;
        b.push_back(0);
        b.push_back(0);
        // Length, size word and checksum all agree with 34 words, so the one reason left to refuse
        // is that the size is not 33.
        PutWord(b, 2, 34);
        FixChecksum(b);
        cases.push_back({"34 words", b, false});
    }
    {
        Bytes b = good;
        b[64] ^= 0x01;
        cases.push_back({"checksum", b, true});
    }
    // 64 bytes drop the checksum word while the size word still says 33.
    cases.push_back({"short", Bytes(good.begin(), good.begin() + 64), false});
    cases.push_back({"empty", Bytes{}, false});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConfig plan;
        plan.SetDefaults();
        std::array<std::uint8_t, CConfig::kBlockSize> before{}, after{};
        plan.Encode(before);
        CXqConf conf;
        const CXqConf untouched = conf;
        EXPECT_FALSE(plan.ImportVl4rxBlock(c.bytes, conf, c.check));
        plan.Encode(after);
        EXPECT_EQ(before, after);
        EXPECT_EQ(conf.Hardware(), untouched.Hardware());
        EXPECT_EQ(conf.Head(), untouched.Head());
        EXPECT_EQ(conf.User(), untouched.User());
    }
}

TEST_F(Vl4rxTest, WrongChecksumIsAcceptedWhenNotChecked)
{
    Bytes s = BuildVl4rx({});
    s[64] ^= 0x01;
    CConfig plan;
    plan.SetDefaults();
    CXqConf conf;
    EXPECT_TRUE(plan.ImportVl4rxBlock(s, conf, false));
    EXPECT_EQ(conf.GetInstrumentType(), kInstrumentCorvaneProfiler);
}

// The serial text has the room up to the matrix; a text filling it without
// a terminator is cut to what the head's serial field holds.
TEST_F(Vl4rxTest, SerialTextIsBounded)
{
    Vl4rxFields f;
    f.serial = "ABCDEFGHIJKL";
    // Both bytes of 0x4141 are 'A', so a read running past the serial field would go on collecting
    // letters from the matrix.
    f.matrix = std::vector<WORD>(16, 0x4141);
    CConfig plan;
    plan.SetDefaults();
    CXqConf conf;
    ASSERT_TRUE(plan.ImportVl4rxBlock(BuildVl4rx(f), conf, true));
    const std::string serial = conf.GetHeadSerialNumber();
    EXPECT_EQ(serial.substr(0, 11), "ABCDEFGHIJK");
    // The search starts at index 1 because the serial itself begins with 'A'; another one could
    // only come from the matrix.
    EXPECT_EQ(serial.find('A', 1), std::string::npos);
}

}  // namespace
