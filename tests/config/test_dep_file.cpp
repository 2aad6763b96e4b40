// Deployment files: what a stored file holds, the byte-exact store/load round
// trip, the checksum's coverage, the refused and suspicious files (a file
// refused for a value names the field and the value), and the plans at the
// ends of their entries, which load back.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "config/cconfig.h"
#include "config/dep_file.h"
#include "platform/string_table.h"
#include "tests/support/scripted.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// These texts are compared character by character with what the string table returns, so the
// carriage returns used as line breaks are part of the expectation.
const char kOtherInstrumentText[] = "The configuration is for a different\rinstrument type.\rUsing default settings.";
const char kInvalidFileText[] = "Invalid configuration file!\rUsing default settings";
const char kOtherVersionText[] =
    "Warning!\r\rThe configuration file was made\rwith a different software version.\rPlease check your settings.";

// A family-3 plan with some values in it.
CConfig QumoPlan()
{
    // Block id 122 and instrument type 3 are what the loader accepts by default; the other values
    // only need to be recognisable after a round trip. The spare words are set so that a writer or
    // reader that dropped them would be caught. NORTH1 with its terminator fills the seven bytes
    // of the name field exactly, so a longer name must not be copied here.
    CConfig plan;
    plan.BlockId = 122;
    plan.InstrumentType = 3;
    plan.Frequency = 600000.0;
    plan.CellSize = 2.0;
    plan.NumberOfCells = 20;
    plan.AverageInterval = 60;
    plan.BlankingDistance = 50.0;
    plan.Spare88[10] = 0xBEEF;
    plan.Spare2994[238] = 0x1234;
    std::strcpy(plan.DeploymentName, "NORTH1");
    std::strcpy(plan.Comment, "mooring at the harbour mouth");
    return plan;
}

// Reads a little-endian word. There is no range check, so offset + 1 must lie inside the vector.
std::uint16_t Word(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

void PutWord(Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    // Low byte first: 20002 is 0x4E22 and is stored as 0x22, 0x4E.
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// 0xB58C plus the words at bytes 0-3453, modulo 65536.
std::uint16_t FileChecksum(const Bytes& bytes)
{
    // The sum is kept in 32 bits and cut to 16 at the end. It takes 1727 words of at most 65535,
    // about 113 million in all, so it cannot overflow on the way.
    std::uint32_t sum = 0xB58C;
    for (std::size_t offset = 0; offset < 3454; offset += 2)
        sum += Word(bytes, offset);
    return static_cast<std::uint16_t>(sum);
}

// The checksum's own bytes lie behind the summed range, so writing it does not change the sum.
// Call this after the last change to the image, or a test may see a checksum failure in place of
// the one it is after.
void FixChecksum(Bytes& bytes) { PutWord(bytes, 3472, FileChecksum(bytes)); }

// A real field written at its block offset, little-endian, with the checksum fixed.
void PutReal(Bytes& bytes, std::size_t offset, double value)
{
    std::uint64_t bits = 0;
    // Copying the bit pattern keeps NaN and infinity as they are, and taking the bytes by shifts
    // gives the same file order on any host. The offsets need no alignment: the real at byte 1090
    // is not on a multiple of eight.
    std::memcpy(&bits, &value, sizeof bits);
    for (std::size_t i = 0; i < 8; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    FixChecksum(bytes);
}

// A 32-bit whole-number field written at its block offset, with the checksum fixed.
void PutInt32(Bytes& bytes, std::size_t offset, std::int32_t value)
{
    // The unsigned copy makes the shifts well defined for negative values; -1 becomes four bytes
    // of 0xFF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    FixChecksum(bytes);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Bytes ReadBytes(const std::string& path)
{
    const std::string text = testsupport::TempDir::Read(path);
    return Bytes(text.begin(), text.end());
}

std::string WriteBytes(const testsupport::TempDir& dir, const std::string& name, const Bytes& bytes)
{
    return dir.Write(name, std::string(bytes.begin(), bytes.end()));
}

// Also serves to compare two plans: equal blocks mean that every stored field agrees, without a
// comparison for each one.
Bytes Encoded(const CConfig& plan)
{
    std::array<std::uint8_t, CConfig::kBlockSize> block{};
    plan.Encode(block);
    return Bytes(block.begin(), block.end());
}

// A stored file's bytes.
Bytes StoredImage()
{
    testsupport::TempDir dir;
    CConfig plan = QumoPlan();
    const std::string path = dir.File("plan.dep");
    // A store failure is only recorded here, since a function with a result cannot use ASSERT; the
    // callers would then work on whatever could be read.
    EXPECT_TRUE(StoreDepFile(path, plan));
    return ReadBytes(path);
}

TEST(DepFile, StoredFileHoldsTheBlockWithVersionAndChecksum)
{
    testsupport::TempDir dir;
    CConfig plan = QumoPlan();
    // A value that storing must replace. StoreDepFile writes the current version and the checksum
    // into the plan as well as into the file, which is why it takes a plan it can change.
    plan.SoftwareVersion = 7;
    const std::string path = dir.File("plan.dep");
    ASSERT_TRUE(StoreDepFile(path, plan));

    const Bytes file = ReadBytes(path);
    ASSERT_EQ(file.size(), CConfig::kBlockSize);
    EXPECT_EQ(plan.SoftwareVersion, 20002);
    EXPECT_EQ(Word(file, 18), 20002);
    EXPECT_EQ(Word(file, 3472), FileChecksum(file));
    EXPECT_EQ(plan.Checksum, Word(file, 3472));
    EXPECT_EQ(file[0], 0xE0);
    EXPECT_EQ(file[1], 0xDF);
    EXPECT_EQ(file[2], 0x6C);
    EXPECT_EQ(file[3], 0x00);
    // Holds only because the plan was updated by the store: encoding it again gives the version
    // and checksum that went to disk.
    EXPECT_EQ(file, Encoded(plan));
}

TEST(DepFile, StoreAndLoadRoundTripByteForByte)
{
    testsupport::TempDir dir;
    CConfig plan = QumoPlan();
    const std::string first = dir.File("first.dep");
    ASSERT_TRUE(StoreDepFile(first, plan));

    CConfig loaded;
    ASSERT_EQ(LoadDepFile(first, loaded), DepLoadStatus::Loaded);
    EXPECT_EQ(std::string(loaded.DeploymentName), "NORTH1");
    EXPECT_EQ(loaded.Spare88[10], 0xBEEF);
    EXPECT_EQ(loaded.Spare2994[238], 0x1234);

    const std::string second = dir.File("second.dep");
    ASSERT_TRUE(StoreDepFile(second, loaded));
    // Comparing whole files also covers the bytes that no named check above looks at.
    EXPECT_EQ(ReadBytes(second), ReadBytes(first));
}

TEST(DepFile, ReaderIgnoresTheLeadBytes)
{
    testsupport::TempDir dir;
    Bytes image = StoredImage();
    image[0] = 0x11;
    image[1] = 0x22;
    image[2] = 0x33;
    image[3] = 0x44;
    // The reader does not judge the lead bytes, but they are part of the checksummed range, so
    // changing them without this would be refused as a bad checksum.
    FixChecksum(image);
    CConfig plan;
    ASSERT_EQ(LoadDepFile(WriteBytes(dir, "lead.dep", image), plan), DepLoadStatus::Loaded);
    const Bytes again = Encoded(plan);
    EXPECT_EQ(again[0], 0xE0);
    // The range runs on to the checksum, which was worked out with the altered lead bytes. Encode
    // therefore has to write the checksum as it was loaded and not work out a new one; only the
    // lead bytes are put back to their fixed values.
    EXPECT_TRUE(std::equal(again.begin() + 4, again.end(), image.begin() + 4));
}

// The checksum covers bytes 0-3453: a change there is refused (a change of
// the instrument type is refused as another family), a change in bytes
// 3454-3471 is not noticed.
TEST(DepFile, ChecksumCoverage)
{
    const Bytes stored = StoredImage();
    ASSERT_EQ(CheckDepImage(stored), DepLoadStatus::Loaded);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        Bytes image = stored;
        // Flipping the lowest bit changes the word by 1 or by 256, never by a multiple of 65536,
        // so a flip in the covered range cannot cancel out of the sum.
        image[i] ^= 0x01;
        DepLoadStatus expected = DepLoadStatus::InvalidFile;
        // The 32-bit instrument type fills these four bytes. The checksum is wrong as well after
        // the flip, so this result also shows that the family is judged before the checksum.
        if (i >= 6 && i <= 9)
            expected = DepLoadStatus::WrongInstrumentType;
        else if (i >= 3454 && i <= 3471)
            expected = DepLoadStatus::Loaded;
        ASSERT_EQ(CheckDepImage(image), expected) << "byte " << i;
    }

    // The same through files.
    testsupport::TempDir dir;
    // The two sides of the boundary, 3453 as the last covered byte and 3454 as the first uncovered
    // one, with one further byte inside each area.
    for (std::size_t i : {std::size_t{3454}, std::size_t{3471}, std::size_t{4}, std::size_t{3453}}) {
        Bytes image = stored;
        image[i] ^= 0x80;
        CConfig plan;
        const DepLoadStatus expected = i >= 3454 ? DepLoadStatus::Loaded : DepLoadStatus::InvalidFile;
        EXPECT_EQ(LoadDepFile(WriteBytes(dir, "flip.dep", image), plan), expected) << "byte " << i;
    }
}

TEST(DepFile, RefusedAndSuspiciousFiles)
{
    struct Case {
        const char* what;
        // Works on a private copy of a good image. Cases that should get past the checksum have to
        // restore it themselves; PutReal and PutInt32 do so on each call, PutWord does not.
        std::function<void(Bytes&)> damage;
        DepLoadStatus status;
        const char* text;
        // Cases that leave this out expect an empty text, which holds for loaded files and for
        // files refused over their family, id, length or checksum.
        const char* problem = "";   // the field and value a refused file is refused for
    };
    // The order of the checks decides cases with two faults: a wrong family wins over a bad
    // checksum, and a bad value wins over the warning about another version. In the latter case
    // the version is written first, because PutReal then fixes the checksum for both changes.
    // Length counts only downwards: a short file is refused, while extra bytes behind the block
    // are ignored. The limits in brackets belong to the expected text, so changing a limit in the
    // loader means changing it here too.
    const Case cases[] = {
        {"another family", [](Bytes& b) { b[6] = 1; FixChecksum(b); }, DepLoadStatus::WrongInstrumentType,
         kOtherInstrumentText},
        {"another family and a bad checksum", [](Bytes& b) { b[6] = 1; }, DepLoadStatus::WrongInstrumentType,
         kOtherInstrumentText},
        {"another block id", [](Bytes& b) { PutWord(b, 4, 121); FixChecksum(b); }, DepLoadStatus::InvalidFile,
         kInvalidFileText},
        {"a wrong checksum", [](Bytes& b) { PutWord(b, 3472, static_cast<std::uint16_t>(Word(b, 3472) + 1)); },
         DepLoadStatus::InvalidFile, kInvalidFileText},
        {"one byte short", [](Bytes& b) { b.pop_back(); }, DepLoadStatus::InvalidFile, kInvalidFileText},
        {"empty", [](Bytes& b) { b.clear(); }, DepLoadStatus::InvalidFile, kInvalidFileText},
        {"another version", [](Bytes& b) { PutWord(b, 18, 20001); FixChecksum(b); },
         DepLoadStatus::LoadedOtherVersion, kOtherVersionText},
        {"bytes after the block", [](Bytes& b) { b.insert(b.end(), 50, 0x77); }, DepLoadStatus::Loaded, ""},
        // Real fields a valid checksum does not make sound.
        {"a NaN frequency", [](Bytes& b) { PutReal(b, 10, kNaN); }, DepLoadStatus::InvalidFile, kInvalidFileText,
         "Frequency = nan (not finite)"},
        {"a sound speed of 1e10 m/s", [](Bytes& b) { PutReal(b, 1090, 1e10); }, DepLoadStatus::InvalidFile,
         kInvalidFileText, "SoundSpeedSetting = 1e+10 (0 to 2000)"},
        {"a NaN salinity", [](Bytes& b) { PutReal(b, 1098, kNaN); }, DepLoadStatus::InvalidFile, kInvalidFileText,
         "SalinitySetting = nan (not finite)"},
        {"a Z-cell blanking of -4.7e306 cm", [](Bytes& b) { PutReal(b, 2166, -4.7e306); },
         DepLoadStatus::InvalidFile, kInvalidFileText, "ZCellBlanking = -4.7e+306 (at most 1e+09 in size)"},
        {"an infinite cell size", [](Bytes& b) { PutReal(b, 588, std::numeric_limits<double>::infinity()); },
         DepLoadStatus::InvalidFile, kInvalidFileText, "CellSize = inf (not finite)"},
        {"cells of 2e9 m", [](Bytes& b) { PutReal(b, 588, 2e9); }, DepLoadStatus::InvalidFile, kInvalidFileText,
         "CellSize = 2000000000 (at most 1e+09 in size)"},
        {"a bad real in a file of another version", [](Bytes& b) { PutWord(b, 18, 20001); PutReal(b, 1090, kNaN); },
         DepLoadStatus::InvalidFile, kInvalidFileText, "SoundSpeedSetting = nan (not finite)"},
        {"a sound speed of 1480 m/s", [](Bytes& b) { PutReal(b, 1090, 1480.0); }, DepLoadStatus::Loaded, ""},
        // Each range just passed.
        {"a frequency of 100 MHz and one Hz", [](Bytes& b) { PutReal(b, 10, 1e8 + 1.0); }, DepLoadStatus::InvalidFile,
         kInvalidFileText, "Frequency = 100000001 (0 to 100000000)"},
        {"a sound speed of 2000.5 m/s", [](Bytes& b) { PutReal(b, 1090, 2000.5); }, DepLoadStatus::InvalidFile,
         kInvalidFileText, "SoundSpeedSetting = 2000.5 (0 to 2000)"},
        {"a salinity of 100.5 ppt", [](Bytes& b) { PutReal(b, 1098, 100.5); }, DepLoadStatus::InvalidFile,
         kInvalidFileText, "SalinitySetting = 100.5 (0 to 100)"},
        // The power level: 0 (high) to 3 (low).
        {"the power level 3", [](Bytes& b) { PutInt32(b, 1082, 3); }, DepLoadStatus::Loaded, ""},
        {"the power level 4", [](Bytes& b) { PutInt32(b, 1082, 4); }, DepLoadStatus::InvalidFile, kInvalidFileText,
         "PowerLevel = 4 (0 to 3)"},
        {"the power level -1", [](Bytes& b) { PutInt32(b, 1082, -1); }, DepLoadStatus::InvalidFile, kInvalidFileText,
         "PowerLevel = -1 (0 to 3)"},
        {"the power level at its type's top", [](Bytes& b) { PutInt32(b, 1082, 2147483647); },
         DepLoadStatus::InvalidFile, kInvalidFileText, "PowerLevel = 2147483647 (0 to 3)"},
        // A worked-out figure may be as large as an absurd entry makes it.
        {"a battery use of 2147483647 %", [](Bytes& b) { PutReal(b, 2916, 2147483647.0); }, DepLoadStatus::Loaded, ""},
        {"a NaN battery use", [](Bytes& b) { PutReal(b, 2916, kNaN); }, DepLoadStatus::InvalidFile, kInvalidFileText,
         "BatteryUtilization = nan (not finite)"},
    };

    const Bytes stored = StoredImage();
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = stored;
        c.damage(image);
        CConfig plan;
        // Differs from the 600000 in the stored file, so it shows whether the plan was replaced or
        // left alone.
        plan.Frequency = 123.0;
        const Bytes before = Encoded(plan);

        std::string problem;
        const DepLoadStatus status = LoadDepFile(WriteBytes(dir, "case.dep", image), plan, CConfig::kQumo, &problem);
        EXPECT_EQ(status, c.status);
        // A clean load maps to an empty text, so there is nothing to show the user.
        EXPECT_EQ(plat::LoadString(DepLoadMessageId(status)), c.text);
        EXPECT_EQ(problem, c.problem);
        // True for a file of another version too: that status is a warning, and the plan has been
        // filled in.
        if (IsDepLoaded(status))
            EXPECT_EQ(plan.Frequency, 600000.0);
        else
            EXPECT_EQ(Encoded(plan), before) << "a refused file must leave the plan";
    }
}

// What the program writes it reads back: plans at the ends of what their
// entries take (the longest duration, the smallest battery, a head of 1 Hz,
// cells of 10 km) make figures far beyond any instrument's, and their files
// still load.
TEST(DepFile, PlansAtTheEndsOfTheirEntriesAreReadBack)
{
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope(prompt);
    struct Case {
        const char* what;
        double frequency;
        // Runs after SetDefaults and SetInstrument so that they cannot overwrite the extreme
        // entries, and before Recalculate so that the derived figures are worked out from them.
        std::function<void(CConfig&)> edit;
    };
    const Case cases[] = {
        {"the longest duration on the smallest battery", 1000000.0,
         [](CConfig& p) {
             p.AssumedDuration = CConfig::kMaxAssumedDuration;
             p.BatteryCapacity = CConfig::kMinBatteryCapacity;
         }},
        {"a head of 1 Hz for the longest duration on the smallest battery", 1.0,
         [](CConfig& p) {
             p.AssumedDuration = CConfig::kMaxAssumedDuration;
             p.BatteryCapacity = CConfig::kMinBatteryCapacity;
         }},
        {"a head of 1 Hz", 1.0, [](CConfig&) {}},
        {"cells of 10 km", 1000000.0, [](CConfig& p) { p.CellSize = 10000.0; }},
    };
    for (const Case& c : cases) {
        for (int family = 0; family <= 6; ++family) {
            SCOPED_TRACE(std::string(c.what) + ", family " + std::to_string(family));
            CConfig plan;
            plan.SetDefaults();
            plan.SetInstrument(3, family, 0, c.frequency);
            c.edit(plan);
            plan.Recalculate();
            std::array<std::uint8_t, CConfig::kBlockSize> image{};
            // Builds the image in memory, so the value checks run without going through the file
            // system.
            BuildDepImage(plan, image);
            std::string problem;
            // The family is passed on because the default check accepts only family 3; the problem
            // text names the offending field if a limit proves too tight.
            EXPECT_EQ(CheckDepImage(image, family, &problem), DepLoadStatus::Loaded) << problem;
        }
    }
}

// The figures the loader lets be of any finite size are read by nothing in
// a recalculation: a plan holding a huge one recalculates to the plan
// without it in every other field.
TEST(DepFile, FiguresOfAnySizeAreReadByNothing)
{
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope(prompt);
    for (int family = 0; family <= 6; ++family) {
        for (int keep = 0; keep <= 1; ++keep) {
            CConfig reference;
            reference.SetDefaults();
            reference.SetInstrument(3, family, 0, 1000000.0);
            reference.KeepExtraRegisters = keep;
            reference.Recalculate();
            std::vector<std::string> unbounded;
            // The loader itself is asked which real fields have no size limit: 1e300 is finite but
            // beyond any range, so an empty answer means that only finiteness is required. A field
            // whose limit is lifted later joins this test without an edit here.
            reference.VisitFields([&](const char* name, std::size_t, const auto& field) {
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, double>) {
                    if (DepFieldValueProblem(name, 1e300).empty())
                        unbounded.push_back(name);
                }
            });
            // Without this an empty list would let the loops below pass without testing anything.
            ASSERT_FALSE(unbounded.empty());
            // The plan under test starts from the reference and is recalculated once more, so it
            // must be compared with a reference that has had the same second pass. A figure that
            // still moves on that pass then makes no false difference.
            CConfig again = reference;
            again.Recalculate();
            for (const std::string& target : unbounded) {
                SCOPED_TRACE("family " + std::to_string(family) + ", keep " + std::to_string(keep) + ", " + target);
                auto setTarget = [&target](CConfig& p, double value) {
                    p.VisitFields([&](const char* name, std::size_t, auto& field) {
                        // The visitor is called with fields of several types. The compile-time
                        // test drops the assignment for those that are not double, such as the
                        // text arrays, for which it would not compile.
                        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, double>) {
                            if (target == name)
                                field = value;
                        }
                    });
                };
                CConfig plan = reference;
                setTarget(plan, 1e300);
                plan.Recalculate();
                // The target is set to zero on both sides, so it does not matter whether the
                // recalculation replaced the huge value or left it. A remaining difference means
                // that some other field was worked out from it.
                setTarget(plan, 0.0);
                CConfig expected = again;
                setTarget(expected, 0.0);
                EXPECT_EQ(Encoded(plan), Encoded(expected));
            }
        }
    }
}

TEST(DepFile, MissingOrUnreadableFileIsInvalid)
{
    testsupport::TempDir dir;
    CConfig plan;
    EXPECT_EQ(LoadDepFile(dir.File("absent.dep"), plan), DepLoadStatus::InvalidFile);
    // A directory stands for a path that exists but cannot be read as a file. It gets the same
    // status as a missing one.
    EXPECT_EQ(LoadDepFile(dir.Path().string(), plan), DepLoadStatus::InvalidFile);
}

TEST(DepFile, LoadedTextsAreTerminatedInTheirLastByte)
{
    Bytes image = StoredImage();
    // Fills both text fields to their last byte with no terminator, the 7 bytes of the name being
    // followed directly by the 81 of the comment. Loading must give up the last character of each,
    // leaving 6 and 80; otherwise reading the name would run on into the comment.
    std::memset(&image[2224], 'N', 7);
    std::memset(&image[2231], 'c', 81);
    FixChecksum(image);
    testsupport::TempDir dir;
    CConfig plan;
    ASSERT_EQ(LoadDepFile(WriteBytes(dir, "texts.dep", image), plan), DepLoadStatus::Loaded);
    EXPECT_EQ(std::string(plan.DeploymentName), "NNNNNN");
    EXPECT_EQ(std::string(plan.Comment), std::string(80, 'c'));
}

TEST(DepFile, ReaderOfAnotherFamily)
{
    Bytes image = StoredImage();
    // Changes only the low byte of the instrument type, which is enough because the stored value 3
    // leaves the other three bytes zero.
    image[6] = 5;
    FixChecksum(image);
    EXPECT_EQ(CheckDepImage(image, 5), DepLoadStatus::Loaded);
    EXPECT_EQ(CheckDepImage(image), DepLoadStatus::WrongInstrumentType);
}

// A file whose real values are tiny (far below any divisor a plan can have)
// passes the load checks; the recalculated plan, its validation and its
// figures must still give finite numbers.
TEST(DepFile, TinyRealValuesGiveFiniteFigures)
{
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope(prompt);
    for (int family : {0, 2, 3, 5}) {
        CConfig reference;
        reference.SetDefaults();
        reference.SetInstrument(3, family, 0, family == 5 ? 600000.0 : 1000000.0);
        reference.Recalculate();
        std::vector<std::string> names;
        reference.VisitFields([&](const char* name, std::size_t, const auto& field) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, double>) {
                names.push_back(name);
            }
        });
        // One field at a time is made tiny while the rest keep ordinary values, so a failure
        // points at the field that caused it.
        for (const std::string& target : names) {
            // 4.9e-324 is the smallest positive double and 1 divided by it overflows to infinity;
            // 1 divided by 1e-300 is still finite, but multiplying that by 1e9 is not. Both are
            // greater than zero, so a guard against zero alone would not stop them.
            for (double tiny : {1.0e-300, 4.9e-324}) {
                CConfig plan = reference;
                plan.VisitFields([&](const char* name, std::size_t, auto& field) {
                    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, double>) {
                        if (target == name)
                            field = tiny;
                    }
                });
                std::array<std::uint8_t, CConfig::kBlockSize> image{};
                BuildDepImage(plan, image);
                CConfig loaded;
                loaded.SetDefaults();
                // Confirms that the tiny value gets past the loader, since otherwise the
                // calculations below would be tested with values that no file could bring in.
                ASSERT_EQ(CheckDepImage(image, family), DepLoadStatus::Loaded);
                ASSERT_TRUE(loaded.Decode(image));
                // Runs the calculations in turn on the decoded plan before looking at any field,
                // so a non-finite number left behind by one of them is seen whichever it was.
                loaded.Recalculate();
                loaded.Validate();
                loaded.CalcPerformance();
                loaded.VisitFields([&](const char* name, std::size_t, const auto& field) {
                    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, double>) {
                        // The assertion sits in a lambda and so returns only from the visit of
                        // this field. It does not leave the test, and several bad fields can be
                        // reported for one tiny value.
                        ASSERT_TRUE(std::isfinite(field))
                            << "family " << family << ": " << target << " = " << tiny << " gives " << name << " = "
                            << field;
                    }
                });
            }
        }
    }
}

TEST(DepFile, StoreReportsAFileThatCannotBeCreated)
{
    testsupport::TempDir dir;
    CConfig plan = QumoPlan();
    plat::FileError error;
    // The parent folder does not exist and storing must not create it. The failure has to arrive
    // both as the return value and in the error object, which is an optional argument.
    EXPECT_FALSE(StoreDepFile(dir.File("no-such-folder/plan.dep"), plan, &error));
    EXPECT_TRUE(error.IsSet());
}

}  // namespace
