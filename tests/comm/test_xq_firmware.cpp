// Firmware upgrades of the instrument (boot loader, CRC or read-back,
// boot and reconnect) and of its data logger, against the simulator.
#include <gtest/gtest.h>

#include "comm/xq_comm.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/string_table.h"
#include "support/config_builders.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"
#include "support/temp_dir.h"

using testsupport::Bytes;
using testsupport::InstrumentSimulator;
using testsupport::LineKind;
using testsupport::SimulatedInstrument;

namespace {

// Length of the instrument's part of a firmware file including its 2-byte check word, hence the
// images of kSection - 2 bytes below. Logger firmware, if there is any, begins at this offset.
constexpr std::size_t kSection = CXqComm::kFirmwareSectionBytes;
// Hardware status: data logger fitted, SD card inserted and of a known type.
constexpr WORD kLoggerStatus = 0x10 | 0x400 | 0x2000;

std::string S(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Repeatable test data: the same seed gives the same bytes, so a test can build the expected image
// again instead of keeping it. The unsigned arithmetic wraps by definition, and each byte is taken
// from bits 16 to 23 of the new seed.
std::string Pattern(std::size_t n, std::uint32_t seed)
{
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return s;
}

// Low byte first, as the word stands in the file and on the line: 0x1234 becomes 34 12.
std::string WordString(std::uint16_t w)
{
    return std::string{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
}

// An image with its check word (CRC exclusive-or key) behind it.
std::string WithCheckWord(const std::string& image, std::uint16_t key = 0)
{
    // With a key of 0 the plain CRC is stored. With a CRC of 0x1234 and a key of 0x00FF the word
    // is 0x12CB and the file ends in CB 12. The cast is needed because the exclusive-or yields an
    // int.
    return image + WordString(static_cast<std::uint16_t>(InstrumentSimulator::Crc16(image) ^ key));
}

// Runs whole firmware upgrades against a simulated instrument. The link is not identified through
// Connect; SetUp puts it by hand into the condition of an identified instrument in command mode at
// 115200 baud. A test writes a firmware file, tells the simulator how many bytes to expect, starts
// the upgrade, and compares what the simulator stored and booted. The user's side is played by a
// scripted prompt and by a progress window that can also cancel.
class Firmware : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 1048576 bytes, set before the line is connected. The read-back of an image arrives
        // through this queue.
        link.m_inQueueSize = 1 << 20;
        ASSERT_TRUE(inst.Connect(link));
        link.SetReadTimeouts(0, 0, 300);
        // The tests still read the upgrade's messages from the prompt, so those are shown whatever
        // this setting is.
        link.m_showErrors = 0;
        link.m_state = protocol::kStateCommand;
        link.m_linkBaud = 115200;
        link.m_identified = 1;
        link.m_breakToCommandMode = 1;
        SetHardware(0);
        link.SetProgress(&progress);
    }

    // The link and the simulator get the same hardware block. The link reconnects after an upgrade
    // and may read the configuration again; with differing blocks it would then see another
    // instrument than the test prepared.
    void SetHardware(WORD status)
    {
        testsupport::HardwareFields hw;
        hw.recorderSize = 4;
        hw.status = status;
        const Bytes hardware = testsupport::BuildHardwareConfig(hw);
        std::copy(hardware.begin(), hardware.end(), link.m_conf.Hardware().begin());
        // Has to follow the copy, because the classification is drawn from the configuration just
        // put in place.
        link.m_conf.ClassifyInstrument();
        inst.Sim().SetConfiguration(S(hardware), S(testsupport::BuildHeadConfig()),
                                    S(testsupport::BuildUserConfig()));
    }

    // Uses EXPECT because ASSERT can only be used in functions that return void. An existing file
    // of the same name is replaced, which the tests that loop over cases rely on.
    std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(plat::BinaryFile::WriteAll(path, content.data(), content.size()));
        return path;
    }

    std::string LastMessage() const
    {
        return prompt.History().empty() ? std::string() : prompt.History().back().text;
    }

    // A pseudo-terminal: the kernel holds the writer back while the
    // instrument takes in a whole firmware image.
    SimulatedInstrument inst{LineKind::Pty};
    CXqComm link;
    testsupport::ScriptedPrompt prompt;
    // Takes a reference to prompt, so prompt has to be declared before it.
    testsupport::PromptScope promptScope{prompt};
    testsupport::PressOkProgress progress;
    testsupport::TempDir dir;
};

TEST_F(Firmware, FullUpgradeSendsWholeBlocksThenOnlyTheCrcAndReconnects)
{
    const std::string image = Pattern(kSection - 2, 7);
    const std::string path = Write("fluxora341.bin", WithCheckWord(image));
    // The second argument says whether a check word follows the image. The count is that of the
    // image alone.
    inst.Sim().SetFirmwareUpload(image.size(), true);

    ASSERT_TRUE(link.UpgradeFirmware(path, 115200)) << LastMessage();

    EXPECT_EQ(inst.Sim().FirmwareReceived(), image);
    EXPECT_EQ(inst.Sim().Boots(), 1);
    EXPECT_EQ(link.m_state, protocol::kStateCommand);
    EXPECT_EQ(inst.Sim().CountOf("FO"), 1u);
    EXPECT_EQ(inst.Sim().CountOf("FW"), 0u);
    // "UG", the 64 blocks of the image as they stand, then only the plain
    // CRC (the file's 2-byte remainder), and the CRC asked for again.
    std::string line;
    for (const auto& a : inst.Sim().Arrivals())
        line += a.bytes;
    // Looked up as one unbroken run, so an extra byte between the blocks, the CRC and the "CR"
    // would fail the test. The arrivals are joined first because one block may be read in several
    // pieces.
    const std::string expected = "UG" + image + WordString(InstrumentSimulator::Crc16(image)) + "CR";
    EXPECT_NE(line.find(expected), std::string::npos);
    // The boot loader is given 250 ms between the blocks and the CRC.
    const auto sleeps = inst.Clock().Sleeps();
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 250u), sleeps.end());
    EXPECT_EQ(progress.upper_, 64);
    EXPECT_EQ(progress.pos_, 64);
    EXPECT_EQ(progress.messages.back(), "Successful firmware upgrade!");
}

// qumo-sim --firmware-image writes a file that the program sends and the
// simulator's boot loader (as qumo-sim sets it up) takes, for a plain name and
// for a name whose check word is kept under a key.
TEST_F(Firmware, TheSimulatorsOwnImageIsTaken)
{
    // Holds for both names: the key changes the check word in the file, not the length of the
    // image.
    inst.Sim().SetFirmwareUpload(kSection - 2, true);
    for (const char* name : {"fluxora341.bin", "fluxora341zezozurc.bin"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        plat::ProcessOptions options;
        options.timeoutMs = 30000;
        // The tool runs as a process of its own with a limit of 30 seconds, so a tool that hangs
        // fails the test instead of blocking it.
        const plat::ProcessResult tool = plat::RunProcess({QUMO_SIM_TOOL, "--firmware-image", path}, options);
        ASSERT_EQ(tool.exitCode, 0) << tool.err;
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(plat::BinaryFile::ReadAll(path, file));
        ASSERT_EQ(file.size(), kSection);
        // The file is checked apart from the upgrade first, so that a bad file from the tool is
        // not mistaken for a failed transfer.
        EXPECT_EQ(CXqComm::CheckFirmwareFile(file.data(), file.size(), CXqComm::FirmwareVariantKey(name, 3)),
                  CXqComm::FirmwareFileCheck::Ok);

        ASSERT_TRUE(link.UpgradeFirmware(path, 115200)) << LastMessage();
        // The last two bytes of the file are the check word and are not part of the image stored.
        EXPECT_EQ(inst.Sim().FirmwareReceived(), std::string(file.begin(), file.end() - 2));
        EXPECT_EQ(link.m_state, protocol::kStateCommand);
    }
}

TEST_F(Firmware, WithoutCrcCommandTheImageIsReadBackAndCompared)
{
    const std::string image = Pattern(4 * 4096 + 1024, 9);
    const std::string path = Write("FLUXORA341.bin", WithCheckWord(image));
    inst.Sim().SetFirmwareUpload(image.size(), true);
    // Leaves the "CR" query unanswered, which makes the link fall back to fetching the image with
    // "FW".
    inst.Sim().SetAnswersFirmwareCrc(false);

    ASSERT_TRUE(link.UpgradeFirmware(path, 115200)) << LastMessage();
    EXPECT_EQ(inst.Sim().CountOf("FW"), 1u);
    EXPECT_EQ(inst.Sim().FirmwareReceived(), image);
    // Twice the four whole 4096-byte blocks of the image, where the upgrade checked by CRC counts
    // each block once. The remaining 1024 bytes add no step.
    EXPECT_EQ(progress.upper_, 8);
    EXPECT_EQ(link.m_state, protocol::kStateCommand);
}

TEST_F(Firmware, ExactBlockMultipleSendsNoRemainderAndNoCheckWord)
{
    // Without a remainder the file has no check word either, so the file is accepted without a CRC
    // test and the simulator is told to expect none.
    const std::string image = Pattern(8 * 4096, 3);
    const std::string path = Write("FLUXORA341.bin", image);
    inst.Sim().SetFirmwareUpload(image.size(), false);

    ASSERT_TRUE(link.UpgradeFirmware(path, 115200)) << LastMessage();
    EXPECT_EQ(inst.Sim().FirmwareReceived(), image);
}

TEST_F(Firmware, BootLoaderFoundAt300BaudWhenTheBreakIsNotAnswered)
{
    const std::string image = Pattern(2 * 4096, 11);
    const std::string path = Write("FLUXORA341.bin", WithCheckWord(image));
    inst.Sim().SetFirmwareUpload(image.size(), true);
    // The instrument runs at 115200 until it enters its boot loader, which then listens at 300
    // only.
    inst.Sim().SetBootLoaderRate(300);

    ASSERT_TRUE(link.UpgradeFirmware(path, 115200)) << LastMessage();
    // The break at the link's rate went unheard, the one at 300 baud was answered.
    EXPECT_GT(inst.Sim().IgnoredBytes(), 0u);
    EXPECT_EQ(inst.Sim().FirmwareReceived(), image);
    EXPECT_EQ(inst.Sim().Boots(), 1);
    // The booted instrument is found again at the link's rate.
    EXPECT_EQ(link.m_baudRate, 115200u);
    EXPECT_EQ(inst.Sim().BaudRate(), 115200u);
    EXPECT_EQ(link.m_state, protocol::kStateCommand);
}

TEST_F(Firmware, BootLoaderThatNeverAnswersEndsWithTheBreakFailure)
{
    const std::string image = Pattern(2 * 4096, 12);
    const std::string path = Write("FLUXORA341.bin", WithCheckWord(image));
    inst.Sim().SetFirmwareUpload(image.size(), true);
    // Both breaks go unanswered, the one at the link's rate and the one at 300 baud.
    inst.Sim().InjectFault({InstrumentSimulator::Fault::NoAck, "break", 2, 0});

    EXPECT_FALSE(link.UpgradeFirmware(path, 115200));
    const std::string message = LastMessage();
    // rfind with position 0 can only match at the very start, so this tests how the message
    // begins; the text after it is left open.
    EXPECT_EQ(message.rfind("Command failed! (SendBreak)\rAcknowledge not received.", 0), 0u) << message;
    EXPECT_NE(message.find("\r\rPlease check the serial port connection."), std::string::npos) << message;
    EXPECT_EQ(inst.Sim().CountOf("UG"), 0u);
    // The link is left at the last rate tried. The instrument got no firmware block, as the
    // missing "UG" shows.
    EXPECT_EQ(link.m_baudRate, 300u);
    EXPECT_EQ(link.m_cmdTimeout, 1000u);
}

TEST_F(Firmware, InstrumentBootedAtAnotherRateIsSearchedFor)
{
    // The link runs at 57600 for the upgrade; the instrument boots at that
    // rate while the link goes back to its configured 115200.
    const std::string image = Pattern(2 * 4096, 13);
    const std::string path = Write("FLUXORA341.bin", WithCheckWord(image));
    inst.Sim().SetFirmwareUpload(image.size(), true);
    // Changes only the rate in use; m_linkBaud keeps the 115200 from SetUp, and that is the rate
    // the link returns to after the boot.
    ASSERT_TRUE(link.Configure(57600, 8, 0, 0, 2, 5, 1000));
    inst.Sim().SetBaudRate(57600);

    ASSERT_TRUE(link.UpgradeFirmware(path, 57600)) << LastMessage();
    EXPECT_EQ(inst.Sim().Boots(), 1);
    EXPECT_EQ(link.m_state, protocol::kStateCommand);
    // Found by the search and set to the link's rate again.
    EXPECT_EQ(link.m_linkBaud, 115200u);
    EXPECT_EQ(inst.Sim().BaudRate(), 115200u);
    // "BR" is the command that sets the rate. At least one is needed, because the instrument was
    // found at 57600 and ends up at 115200.
    EXPECT_GE(inst.Sim().CountOf("BR"), 1u);
}

TEST_F(Firmware, RefusedFilesSendNothing)
{
    // 4098 bytes: one block and its check word. The rows that use it unchanged are therefore
    // refused for their name and not for their content.
    const std::string good = WithCheckWord(Pattern(4096, 1));
    std::string badCrc = good;
    // Flips a single bit and keeps the length, so that nothing but the CRC can tell the file is
    // damaged.
    badCrc[10] ^= 0x40;
    const std::string pathText = "\rInvalid or corrupted file.";
    struct Case {
        const char* name;
        std::string content;
        std::string expected;   // after the path
    };
    const Case cases[] = {
        {"FLUXORA341.bin", Pattern(5000, 1), pathText},                // no whole pieces
        {"FLUXORA341.bin", good.substr(0, 100), pathText},              // shorter than one piece
        {"FLUXORA341.bin", WithCheckWord(Pattern(kSection - 2, 1)) + "xyz", pathText},   // logger part without a block
        {"CORVANE341.bin", good, "\ris not compatible with the hardware."},
        {"FLUXORA099.bin", good, "\ris not compatible with the hardware."},   // below the least version
        {"FLUXORA141.bin", good,
         "\ris not compatible with the midlife hardware.\r\rPlease upgrade with a version that\rstarts with 3.xx or above."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.content.size()));
        // Without this a row that shows no message would be judged by the message of the row
        // before it.
        prompt.Clear();
        const std::string path = Write(c.name, c.content);
        EXPECT_FALSE(link.UpgradeFirmware(path, 115200));
        EXPECT_EQ(LastMessage(), path + c.expected);
    }
    // A wrong check word is a file fault found before the boot loader is entered.
    prompt.Clear();
    EXPECT_FALSE(link.UpgradeFirmware(Write("FLUXORA341.bin", badCrc), 115200));
    EXPECT_EQ(LastMessage(), "CRC checksum differs!\rInvalid or corrupted file.");
    EXPECT_FALSE(link.UpgradeFirmware(dir.File("FLUXORA342.bin"), 115200));
    EXPECT_EQ(LastMessage(), dir.File("FLUXORA342.bin") + "\rFile not found.");
    // Counted over all the files above: no refusal may have put the instrument into its boot
    // loader.
    EXPECT_EQ(inst.Sim().CountOf("BL"), 0u);
    EXPECT_EQ(link.m_state, protocol::kStateCommand);
}

TEST_F(Firmware, InTheBootLoaderTheFileNumberTellsTheHardwareGeneration)
{
    // An instrument already in its boot loader cannot tell its firmware
    // version: numbers up to 150 are the old generation, above it midlife,
    // and a file of the other generation is refused.
    const std::string midlife =
        "\ris not compatible with the midlife hardware.\r\rPlease upgrade with a version that\rstarts with 3.xx or above.";
    // 150 and 151 lie on either side of the limit; 199 and 341 show that the refusal ends again
    // for the newer files.
    struct Case {
        const char* name;
        bool accepted;
        std::string refusal;   // after the path
    } cases[] = {
        {"FLUXORA150.bin", true, ""},
        {"FLUXORA151.bin", false, midlife},
        {"FLUXORA199.bin", false, midlife},
        {"FLUXORA341.bin", true, ""},
        {"FLUXORA0.bin", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = Pattern(2 * 4096, 21);
        const std::string path = Write(c.name, WithCheckWord(image));
        // Set on both sides in each row, since an accepted file leaves the instrument booted and
        // the link in command mode.
        inst.Sim().SetState(protocol::kStateFirmwareUpgrade);
        inst.Sim().SetFirmwareUpload(image.size(), true);
        inst.Sim().ClearLog();
        link.m_state = protocol::kStateFirmwareUpgrade;
        prompt.Clear();
        // Boots are counted over the whole life of the simulator, so each row compares with the
        // count before it.
        const int bootsBefore = inst.Sim().Boots();
        if (c.accepted) {
            ASSERT_TRUE(link.UpgradeFirmware(path, 115200)) << LastMessage();
            EXPECT_EQ(inst.Sim().FirmwareReceived(), image);
            EXPECT_EQ(inst.Sim().Boots(), bootsBefore + 1);
            // Already in the boot loader: no "BL" is sent.
            EXPECT_EQ(inst.Sim().CountOf("BL"), 0u);
        } else {
            EXPECT_FALSE(link.UpgradeFirmware(path, 115200));
            EXPECT_EQ(LastMessage(), path + c.refusal);
            EXPECT_EQ(inst.Sim().CountOf("UG"), 0u);
            EXPECT_EQ(inst.Sim().Boots(), bootsBefore);
        }
    }
}

TEST_F(Firmware, VanishedPortEndsWithTheConnectionHintInUpgradeMode)
{
    const std::string image = Pattern(16 * 4096, 5);
    const std::string path = Write("FLUXORA341.bin", WithCheckWord(image));
    inst.Sim().SetFirmwareUpload(image.size(), true);
    // The port goes when the CRC is asked for, after the whole image has been sent. Without that
    // confirmation the firmware must not be booted, and the link has to stay in upgrade mode so
    // that the upgrade can be repeated.
    inst.Sim().InjectFault({InstrumentSimulator::Fault::Vanish, "CR", 1, 0});

    EXPECT_FALSE(link.UpgradeFirmware(path, 115200));
    const std::string message = LastMessage();
    EXPECT_EQ(message.rfind("Command failed!", 0), 0u) << message;
    EXPECT_NE(message.find("\r\rPlease check the serial port connection."), std::string::npos) << message;
    EXPECT_EQ(link.m_state, protocol::kStateFirmwareUpgrade);
    EXPECT_EQ(inst.Sim().Boots(), 0);
}

TEST_F(Firmware, CancelDuringTransferSaysWhatItLeftBehind)
{
    const std::string image = Pattern(16 * 4096, 6);
    const std::string path = Write("FLUXORA341.bin", WithCheckWord(image));
    inst.Sim().SetFirmwareUpload(image.size(), true);
    // Cancels when the progress stands at 3 of the image's 16 blocks, so the instrument holds only
    // part of the new firmware.
    progress.cancelAtPos = 3;

    EXPECT_FALSE(link.UpgradeFirmware(path, 115200));
    // The reason and what the cancel left in the instrument, without the
    // hints about cables and rates of a failed transfer.
    EXPECT_EQ(LastMessage(),
              "Firmware upgrade cancelled by user.\r\rThe instrument stays in firmware upgrade mode and its firmware may "
              "be\rincomplete: it cannot measure until a whole firmware file has been uploaded.\rRun Firmware Upgrade "
              "again before using the instrument.");
    EXPECT_EQ(link.m_state, protocol::kStateFirmwareUpgrade);
    EXPECT_EQ(inst.Sim().Boots(), 0);
}

TEST(FirmwareFile, VariantKeysAndChecks)
{
    // The case of the name does not matter. When a name holds both words, the ice key wins over
    // the waves key. The last row has type 0 and gets the standard key although its name contains
    // ICE.
    struct Case {
        const char* name;
        int type;
        WORD key;
    };
    const Case cases[] = {
        {"FLUXORA341.bin", 3, protocol::kFirmwareKeyStandard},
        {"fluxora_zezozurc341.bin", 3, protocol::kFirmwareKeyWaves},
        {"FLUXORA_ice341.bin", 3, protocol::kFirmwareKeyIce},
        {"FLUXORA_ZEZOZURC_ICE341.bin", 3, protocol::kFirmwareKeyIce},
        {"CORVANE_ICE341.bin", 0, protocol::kFirmwareKeyStandard},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CXqComm::FirmwareVariantKey(c.name, c.type), c.key) << c.name;

    using Check = CXqComm::FirmwareFileCheck;
    const std::string image = Pattern(2048, 2);
    const std::string withIce = WithCheckWord(image, protocol::kFirmwareKeyIce);
    auto check = [](const std::string& s, WORD key) {
        return CXqComm::CheckFirmwareFile(reinterpret_cast<const BYTE*>(s.data()), s.size(), key);
    };
    EXPECT_EQ(check(withIce, protocol::kFirmwareKeyIce), Check::Ok);
    // The same bytes that pass with the right key: a file offered under the wrong name looks just
    // like a damaged one.
    EXPECT_EQ(check(withIce, protocol::kFirmwareKeyStandard), Check::InstrumentCrc);
    EXPECT_EQ(check(image, 0), Check::Ok);   // whole pieces: nothing to check
    // Logger firmware behind a full section, with and without a good check word.
    const std::string section = WithCheckWord(Pattern(kSection - 2, 4));
    const std::string logger = WithCheckWord(Pattern(4096, 8));
    EXPECT_EQ(check(section + logger, 0), Check::Ok);
    std::string badLogger = section + logger;
    // The sixth byte of the logger's part. The instrument's part stays good, so the result has to
    // name the logger.
    badLogger[kSection + 5] ^= 1;
    EXPECT_EQ(check(badLogger, 0), Check::LoggerCrc);
}

// ---------------------------------------------------------------------------
// Data logger

class Logger : public Firmware {
protected:
    void SetUp() override
    {
        // The base class sets a hardware status of 0, so it has to run before the logger status is
        // put in.
        Firmware::SetUp();
        SetHardware(kLoggerStatus);
        // The tests below mean nothing unless the link takes the instrument for one with a logger.
        ASSERT_TRUE(link.m_conf.HasTallor());
    }
};

TEST_F(Logger, ThreeBlocksAreSentNumberedAndBootedWithCountAndCheckWord)
{
    struct Case {
        bool startInUpgradeMode;
        int restarts;
    };
    // A logger that is not yet in upgrade mode needs one restart to get there; one that already is
    // must not be restarted.
    for (const Case c : {Case{false, 1}, Case{true, 0}}) {
        SCOPED_TRACE(c.startInUpgradeMode);
        inst.Sim().SetLogger(false, c.startInUpgradeMode);
        const std::string image = Pattern(3 * 4096, 11);
        const std::string content = WithCheckWord(image);
        const std::string path = Write("tallor.bin", content);
        // The simulator's lists and counters run on over both rows, so the values before the
        // upgrade are kept for comparison.
        const int bootsBefore = static_cast<int>(inst.Sim().LoggerBoots().size());
        const int restartsBefore = inst.Sim().LoggerRestarts();

        ASSERT_TRUE(link.UpgradeLoggerFirmware(path, 115200)) << LastMessage();
        EXPECT_EQ(inst.Sim().LoggerRestarts() - restartsBefore, c.restarts);
        const auto boots = inst.Sim().LoggerBoots();
        ASSERT_EQ(static_cast<int>(boots.size()), bootsBefore + 1);
        // 3 * 4096: the check word in the file is not counted.
        EXPECT_EQ(boots.back().byteCount, 12288u);
        // The logger gets the file's last two bytes along with the boot command and not as a block
        // of its own.
        EXPECT_EQ(WordString(boots.back().checkWord), content.substr(content.size() - 2));
        EXPECT_EQ(link.m_state, protocol::kStateCommand);
    }
    // Both runs are in the list. The numbers start from 0 again for the second one.
    EXPECT_EQ(inst.Sim().LoggerBlocks(), (std::vector<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(inst.Sim().LoggerImage().substr(0, 3 * 4096), Pattern(3 * 4096, 11));
}

TEST_F(Logger, FailuresEndWithTheirText)
{
    const std::string path = Write("tallor.bin", WithCheckWord(Pattern(2 * 4096, 12)));
    // A logger that keeps asking to restart.
    inst.Sim().SetLogger(true);
    // The link gives up after kLoggerRestartLimit restarts instead of asking for ever, and sends
    // no block to a logger that is not ready.
    EXPECT_FALSE(link.UpgradeLoggerFirmware(path, 115200));
    EXPECT_EQ(LastMessage(), "Command failed! (Unable to enter Tallor firmware upgrade mode.)");
    EXPECT_EQ(inst.Sim().LoggerRestarts(), CXqComm::kLoggerRestartLimit);
    EXPECT_TRUE(inst.Sim().LoggerBlocks().empty());

    // A block without its acknowledge.
    inst.Sim().SetLogger(false, true);
    // Logger blocks go out with "UG" like the instrument's image, so the fault meets the first
    // block.
    inst.Sim().InjectFault({InstrumentSimulator::Fault::NoAck, "UG", 1, 0});
    EXPECT_FALSE(link.UpgradeLoggerFirmware(path, 115200));
    EXPECT_EQ(LastMessage(), "Command failed! (UpgradeFirmware)\rAcknowledge not received.");
    // An image that was not taken completely must not be booted.
    EXPECT_TRUE(inst.Sim().LoggerBoots().empty());

    // A file without one whole block is refused before anything is sent.
    const std::size_t before = inst.Sim().Commands().size();
    const std::string small = Write("small.bin", WithCheckWord(Pattern(4000, 1)));
    EXPECT_FALSE(link.UpgradeLoggerFirmware(small, 115200));
    EXPECT_EQ(LastMessage(), small + "\rInvalid or corrupted file.");
    EXPECT_EQ(inst.Sim().Commands().size(), before);
}

TEST_F(Logger, InstrumentFileWithLoggerFirmwareUpgradesBoth)
{
    const std::string image = Pattern(kSection - 2, 21);
    const std::string logger = Pattern(2 * 4096, 22);
    // The file is the full instrument section followed by the logger's 8192 bytes and their check
    // word. Each part has its own check word, and a single call upgrades both devices.
    const std::string path = Write("FLUXORA341.bin", WithCheckWord(image) + WithCheckWord(logger));
    inst.Sim().SetFirmwareUpload(image.size(), true);
    inst.Sim().SetLogger(false);

    ASSERT_TRUE(link.UpgradeFirmware(path, 115200)) << LastMessage();
    EXPECT_EQ(inst.Sim().FirmwareReceived(), image);
    EXPECT_EQ(inst.Sim().LoggerImage(), logger);
    ASSERT_EQ(inst.Sim().LoggerBoots().size(), 1u);
    EXPECT_EQ(inst.Sim().LoggerBoots()[0].byteCount, 8192u);
}

}  // namespace
