// The recorder deployment against the simulated instrument: the deployment
// dialog's presets, the power, recorder and start questions with their
// texts, the plan the instrument receives, the summary confirmed and the
// deployment log, the refusal with its reason, the SDI-12 start and the stop
// of a running deployment. Every way out leaves the link closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "comm/protocol_values.h"
#include "online_fixture.h"
#include "platform/calendar.h"
#include "support/config_builders.h"
#include "support/instrument_simulator.h"

using apptest::S;

namespace {

// The simulator's clock: 2024-05-06 07:08:09.
const double kInstrumentTime = plat::OleDateTime(2024, 5, 6, 7, 8, 9).GetDate();
// A recorder of 16 x 64 KiB: 1048576 - 0x7000 = 1019904 bytes free when empty.
constexpr std::uint64_t kEmptyFree = 1019904;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RecorderDeploy : public apptest::OnlineFixture {
protected:
    RecorderDeploy()
    {
        testsupport::HardwareFields hw;
        hw.firmwareOption = kFirmwareOptionZlr;
        hw.recorderSize = 16;
        inst.Sim().SetConfiguration(S(testsupport::BuildHardwareConfig(hw)), inst.Sim().Head(), inst.Sim().User());
        inst.Sim().SetBattery(13500);
    }

    // A document whose deployment dialog ends with OK on the given start,
    // saved as site.dep, with a plan that fits the empty recorder.
    CDeployDoc& MakeDeploying(int startMode = 0, double start = kInstrumentTime + 1.0)
    {
        CDeployDoc& doc = Make();
        doc.m_config.AssumedDuration = 10.0;
        doc.m_config.MemoryRequired = 0.5;
        f.dialogs.deployment = [startMode, start](DeploymentModel& m) {
            m.startMode = startMode;
            m.startDate = m.startTime = start;
            m.name = "SITE1";
            m.comment = "North mooring";
            return DialogResult::OK;
        };
        f.dialogs.confirm = [](ConfirmModel&) { return DialogResult::OK; };
        f.files.savePath = dir.File("site.dep");
        return doc;
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto& shown : f.prompt.History())
            out.push_back(shown.text);
        return out;
    }
    bool Asked(const std::string& start) const
    {
        for (const auto& shown : f.prompt.History())
            if (shown.text.rfind(start, 0) == 0)
                return true;
        return false;
    }
};

TEST_F(RecorderDeploy, StartAtWritesThePlanConfirmsAndLogs)
{
    CDeployDoc& doc = MakeDeploying(0, kInstrumentTime + 1.0 + 2.0 / 24 + 3.0 / 1440);
    doc.m_settings.serialOutput = 1;
    doc.m_nCouplerZ1 = 900;   // from an earlier start
    doc.OnStartRecorderDeployment();

    // The dialog was offered the plan's name and comment and all three outputs.
    ASSERT_EQ(f.dialogs.deploymentSeen.size(), 1u);
    EXPECT_TRUE(f.dialogs.deploymentSeen[0].outputs.tellTaleAllowed);
    EXPECT_TRUE(f.dialogs.deploymentSeen[0].outputs.serialAllowed);
    EXPECT_TRUE(f.dialogs.deploymentSeen[0].outputs.serial);
    EXPECT_EQ(doc.m_nCouplerZ1, -1);

    // Saved, confirmed, started with "SD", the log beside the ".dep".
    EXPECT_EQ(doc.GetPathName(), dir.File("site.dep"));
    EXPECT_TRUE(std::filesystem::exists(dir.File("site.dep")));
    ASSERT_EQ(f.dialogs.confirmSeen.size(), 1u);
    const std::string summary = f.dialogs.confirmSeen[0].text;
    EXPECT_NE(summary.find("Deployment   : SITE1\r\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Battery level         (V) : 13.5\r\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Recorder free space  (MB) : 0.973\r\n"), std::string::npos) << summary;
    EXPECT_EQ(inst.Sim().LastStart().substr(0, 2), "SD");
    EXPECT_EQ(doc.m_nRecorderFree, kEmptyFree);

    // The plan as the instrument holds it: a recorder deployment with the
    // serial output, name and comment.
    const std::string user = inst.Sim().User();
    auto word = [&user](int n) {
        return static_cast<unsigned>(static_cast<unsigned char>(user[2 * n]) |
                                     (static_cast<unsigned char>(user[2 * n + 1]) << 8));
    };
    EXPECT_EQ(word(232), static_cast<unsigned>(kStartRecorderDeployment));
    EXPECT_EQ(word(29) & 0x20u, 0x20u);
    const unsigned modeWithSerial = word(29);
    EXPECT_EQ(user.substr(40, 5), "SITE1");
    EXPECT_EQ(user.substr(256, 13), "North mooring");

    const std::string log = dir.File("site.log");
    EXPECT_EQ(ReadFile(log), doc.m_strSummary);
    EXPECT_EQ(f.prompt.History().back().text,
              "Successful deployment!\r\rData recording will start in 1 days,\r2 hours and 3 minutes from now.\r\r"
              "Deployment log file:\r" + log);
    EXPECT_FALSE(doc.m_comm.IsOpen());

    const std::string firstSummary = doc.m_strSummary;
    // A second deployment into the same log: parted by two empty lines; no
    // serial output clears its bit.
    inst.Sim().SetState(protocol::kStateCommand);
    f.prompt.Clear();
    f.prompt.QueueAnswer(IDNO);   // not saved again
    f.dialogs.deployment = [](DeploymentModel& m) {
        m.startMode = 0;
        m.startDate = m.startTime = kInstrumentTime - 1.0;
        m.outputs.serial = false;
        return DialogResult::OK;
    };
    doc.OnStartRecorderDeployment();
    EXPECT_EQ(f.prompt.History().back().text,
              "Successful deployment!\r\rData recording will start immediately.\r\rDeployment log file:\r" + log);
    EXPECT_EQ(static_cast<unsigned char>(inst.Sim().User()[58]) & 0x20u, 0u);
    // The serial output is that one bit of the mode word and no other.
    const std::string second = inst.Sim().User();
    const unsigned modeWithoutSerial =
        static_cast<unsigned char>(second[58]) | (static_cast<unsigned char>(second[59]) << 8);
    EXPECT_EQ(modeWithSerial, modeWithoutSerial | 0x20u);
    EXPECT_EQ(ReadFile(log), firstSummary + "\r\n\r\n" + doc.m_strSummary);

    // A start on the instrument's clock to the second starts at once.
    inst.Sim().SetState(protocol::kStateCommand);
    f.prompt.QueueAnswer(IDNO);
    f.dialogs.deployment = [](DeploymentModel& m) {
        m.startMode = 0;
        m.startDate = m.startTime = kInstrumentTime;
        return DialogResult::OK;
    };
    doc.OnStartRecorderDeployment();
    EXPECT_EQ(f.prompt.History().back().text,
              "Successful deployment!\r\rData recording will start immediately.\r\rDeployment log file:\r" + log);
}

// The mode word the instrument receives is the plan's own with the serial
// output bit as the deployment dialog chose it: the wave bit of a plan with
// waves off (and the other bits) stays as the plan has it.
TEST_F(RecorderDeploy, TheModeWordIsThePlansWithTheSerialOutputBit)
{
    struct Case {
        const char* name;
        int waves;
        bool serial;
    } cases[] = {
        {"waves off, serial output", 0, true},
        {"waves off, no serial output", 0, false},
        {"waves on, serial output", 1, true},
        {"waves on, no serial output", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inst.Sim().SetState(protocol::kStateCommand);
        CDeployDoc& doc = MakeDeploying();
        doc.m_config.WavesEnabled = c.waves;
        const bool serial = c.serial;
        f.dialogs.deployment = [serial](DeploymentModel& m) {
            m.startMode = 0;
            m.startDate = m.startTime = kInstrumentTime + 1.0;
            m.outputs.serial = serial;
            return DialogResult::OK;
        };
        doc.OnStartRecorderDeployment();
        ASSERT_EQ(f.prompt.History().back().text.rfind("Successful deployment!", 0), 0u)
            << f.prompt.History().back().text;

        CXqConf own(doc.m_comm.m_conf);
        doc.m_config.StoreToConf(own);
        const unsigned planned = own.GetUserWord(29);
        EXPECT_EQ((planned & 0x02u) != 0, c.waves != 0);
        const std::string user = inst.Sim().User();
        const unsigned sent = static_cast<unsigned char>(user[58]) | (static_cast<unsigned char>(user[59]) << 8);
        EXPECT_EQ(sent, (planned & ~0x20u) | (c.serial ? 0x20u : 0u));
        f.Close();
    }
}

TEST_F(RecorderDeploy, StartNowSetsTheInstrumentsTimeAndStarts)
{
    CDeployDoc& doc = MakeDeploying(1);
    f.prompt.QueueAnswer(IDNO);   // not saved: the log takes the deployment name
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    doc.OnStartRecorderDeployment();
    std::filesystem::current_path(previous);
    EXPECT_EQ(inst.Sim().LastStart().substr(0, 2), "SD");
    // The start time in the instrument's record is its own clock (bytes 48-53).
    EXPECT_EQ(inst.Sim().User().substr(48, 6), inst.Sim().ClockBytes());
    EXPECT_TRUE(std::filesystem::exists(dir.File("SITE1.log")));
    EXPECT_EQ(f.prompt.History().back().text.rfind("Successful deployment!\r\r", 0), 0u);
    EXPECT_FALSE(doc.m_comm.IsOpen());
}

// Every question answered No ends the command with the link closed and
// without the start command; the questions come with their texts.
TEST_F(RecorderDeploy, EachQuestionAnsweredNoClosesTheLink)
{
    struct Case {
        const char* name;
        std::uint16_t battery;      // mV
        int batteryPack;
        double memoryMB;
        const char* question;
    } cases[] = {
        {"external supply", 15000, 2, 0.5,
         "The instrument voltage indicates that it is\roperating off an external power supply."},
        {"used alkaline pack", 11000, 0, 0.5, "The battery voltage indicates a used\ralkaline battery pack."},
        // Free just below the need: 1019904 x 10 / 1020904 = 9.99 days.
        {"recorder space in days", 13500, 2, 1020904.0 / 1048576.0,
         "The deployment is planned for 10 day(s).\rRecorder free space is sufficient\rfor 9 days of operation "
         "(1019904 Bytes).\rFile wrapping is disabled.\r\rDo you want to continue?"},
        // Room for half a day.
        {"recorder space in hours", 13500, 2, 19.453125,
         "The deployment is planned for 10 day(s).\rRecorder free space is sufficient\rfor 12:00:00 hours of "
         "operation (1019904 Bytes).\rFile wrapping is disabled.\r\rDo you want to continue?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inst.Sim().SetBattery(c.battery);
        inst.Sim().ClearLog();
        CDeployDoc& doc = MakeDeploying();
        doc.m_config.Flag2420 = c.batteryPack;
        doc.m_config.MemoryRequired = c.memoryMB;
        f.prompt.QueueAnswer(IDNO);   // not saved
        f.prompt.QueueAnswer(IDNO);   // the question
        doc.OnStartRecorderDeployment();
        ASSERT_GE(f.prompt.Count(), 2u);
        EXPECT_EQ(f.prompt.History()[1].text.rfind(c.question, 0), 0u) << f.prompt.History()[1].text;
        EXPECT_EQ(f.prompt.Count(), 2u);
        EXPECT_EQ(inst.Sim().CountOf("CC"), 0u);
        EXPECT_EQ(inst.Sim().CountOf("SD"), 0u);
        EXPECT_FALSE(doc.m_comm.IsOpen());
        f.Close();
    }
}

TEST_F(RecorderDeploy, NoQuestionAtTheLimits)
{
    // 14.3 V is no external supply; 12.5 V is no used pack; a recorder that
    // holds the plan exactly asks nothing.
    for (std::uint16_t mv : {14300, 12500}) {
        inst.Sim().SetBattery(mv);
        inst.Sim().SetState(protocol::kStateCommand);
        CDeployDoc& doc = MakeDeploying();
        doc.m_config.MemoryRequired = static_cast<double>(kEmptyFree) / 1048576.0;
        doc.OnStartRecorderDeployment();   // saved as site.dep
        EXPECT_EQ(f.prompt.Count(), 2u) << mv << ": " << f.prompt.History()[1].text;
        EXPECT_EQ(f.prompt.History().back().text.rfind("Successful deployment!", 0), 0u);
        f.Close();
    }
}

TEST_F(RecorderDeploy, TheDialogOffersWhatThePlanAllows)
{
    struct Case {
        const char* name;
        int sdi12, imm, waves, wavesSerial, nmea, switchZ;
        DeploymentOutputs offered;   // with the settings TellTale and serial output on
    } cases[] = {
        {"plain", 0, 0, 0, 0, 0, 0, {true, true, true, false, true, true}},
        {"SDI-12", 1, 0, 0, 0, 0, 0, {false, false, false, false, false, false}},
        {"inductive modem", 0, 1, 0, 0, 0, 0, {false, false, false, false, false, false}},
        {"wave results streamed", 0, 0, 1, 1, 0, 0, {true, true, true, false, false, true}},
        {"wave results as NMEA", 0, 0, 1, 1, 1, 0, {false, false, true, false, false, true}},
        {"switch z", 0, 0, 0, 0, 0, 1, {false, false, true, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCmdLineInfo sw;
        sw.m_bSwitchZ = c.switchZ;
        f.app.cmdInfo = &sw;
        CDeployDoc& doc = Make();
        doc.m_settings.tellTale = 1;
        doc.m_settings.serialOutput = 1;
        doc.m_config.SerialCtSensor = c.sdi12;
        doc.m_config.ImmEnabled = c.imm;
        doc.m_config.WpEnabled = c.waves;
        doc.m_config.WpSerialOutput = c.wavesSerial;
        doc.m_config.WpOutputNmea = c.nmea;
        f.dialogs.deploymentSeen.clear();
        doc.OnStartRecorderDeployment();   // the dialog is cancelled
        ASSERT_EQ(f.dialogs.deploymentSeen.size(), 1u);
        const DeploymentModel& m = f.dialogs.deploymentSeen[0];
        EXPECT_EQ(m.startMode, 0);
        // The start offered is on a whole minute after now.
        SYSTEMTIME st{};
        ASSERT_TRUE(plat::OleDateToSystemTimeSeconds(m.startTime, st));
        EXPECT_EQ(st.wSecond, 0);
        EXPECT_EQ(m.outputs.tellTaleAllowed, c.offered.tellTaleAllowed);
        EXPECT_EQ(m.outputs.tellTale, c.offered.tellTale);
        EXPECT_EQ(m.outputs.modemAllowed, c.offered.modemAllowed);
        EXPECT_EQ(m.outputs.serialAllowed, c.offered.serialAllowed);
        EXPECT_EQ(m.outputs.serial, c.offered.serial);
        EXPECT_TRUE(inst.Sim().Commands().empty());
        f.Close();
        f.app.cmdInfo = nullptr;
    }
}

TEST_F(RecorderDeploy, CancelOfTheDialogOrTheSummary)
{
    // The dialog cancelled: nothing happens at all.
    CDeployDoc& doc = MakeDeploying();
    f.dialogs.deployment = nullptr;
    doc.OnStartRecorderDeployment();
    EXPECT_EQ(f.prompt.Count(), 0u);
    EXPECT_TRUE(inst.Sim().Commands().empty());

    // The summary cancelled: the configuration was written, nothing started,
    // the link is closed; the dialog's choices stay in the document.
    MakeDeploying();
    f.dialogs.confirm = nullptr;
    f.prompt.QueueAnswer(IDNO);
    f.doc->OnStartRecorderDeployment();
    EXPECT_GE(inst.Sim().CountOf("CC"), 1u);
    EXPECT_EQ(inst.Sim().CountOf("SD"), 0u);
    EXPECT_FALSE(f.doc->m_comm.IsOpen());
    EXPECT_STREQ(f.doc->m_config.DeploymentName, "SITE1");
    EXPECT_EQ(f.dialogs.confirmSeen.size(), 1u);
}

TEST_F(RecorderDeploy, RefusedStartShowsTheReasonAndTheRecorderHint)
{
    // 31 files: the recorder counts as full (no free entry), which the space
    // question and the failure say.
    for (int i = 0; i < 31; ++i)
        inst.Sim().SetFileEntry(i, {"F" + std::to_string(i), 0, 2 << 2, static_cast<std::uint32_t>(0x7000 + i * 16),
                                    static_cast<std::uint32_t>(0x7000 + i * 16 + 16)});
    inst.Sim().RefuseWithReason("SD", 3);
    CDeployDoc& doc = MakeDeploying();
    doc.m_comm.m_showErrors = 1;
    f.prompt.QueueAnswer(IDNO);    // not saved
    f.prompt.QueueAnswer(IDYES);   // go on with the recorder full
    doc.OnStartRecorderDeployment();
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_NE(texts[1].find("for 00:00:00 hours of operation (0 Bytes)"), std::string::npos) << texts[1];
    // The link's failure with the instrument's reason, then the deployment's.
    EXPECT_EQ(texts[2].rfind("Unable to enter data acquisition mode!", 0), 0u) << texts[2];
    EXPECT_NE(texts[2].find("[3] Processing time too small."), std::string::npos) << texts[2];
    EXPECT_EQ(texts.back(),
              "Deployment failed!\r\rThe recorder is full or near its capacity.\rPlease erase the recorder and "
              "restart the deployment.");
    EXPECT_FALSE(doc.m_comm.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(dir.File("site.log")));
}

TEST(RecorderDeployFailure, TheHintNamesAFullRecorderOrAFullFileTable)
{
    const std::string failed = "Deployment failed!";
    const std::string full =
        "\r\rThe recorder is full or near its capacity.\rPlease erase the recorder and restart the deployment.";
    const std::string fat = "\r\rThe recorder FAT is full.\rPlease erase the recorder and restart the deployment.";
    const struct {
        std::uint64_t free;
        int files;
        std::string text;
    } cases[] = {
        {0, 0, failed + full},
        {0, 31, failed + full},      // no space says more than a full table
        {4096, 31, failed + fat},    // space left, but no free entry
        {4096, 30, failed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDeployDoc::DeploymentFailedText(c.free, c.files), c.text) << c.free << " bytes, " << c.files;
}

TEST_F(RecorderDeploy, AClockThatCannotBeSetStopsBeforeAnythingIsWritten)
{
    CDeployDoc& doc = MakeDeploying();
    f.dialogs.setClock = [](SetClockModel&) { return DialogResult::OK; };
    inst.Sim().InjectFault({testsupport::InstrumentSimulator::Fault::Refuse, "SC", 5});
    f.prompt.QueueAnswer(IDNO);   // not saved
    doc.OnStartRecorderDeployment();
    EXPECT_EQ(LastMessage(), "Warning\rInstrument clock not set!");
    EXPECT_EQ(inst.Sim().CountOf("CC"), 0u);
    EXPECT_EQ(inst.Sim().CountOf("SD"), 0u);
    EXPECT_FALSE(doc.m_comm.IsOpen());
}

TEST_F(RecorderDeploy, OldFirmwareIsToldToKeepThePowerOn)
{
    testsupport::HardwareFields hw;
    hw.firmwareOption = kFirmwareOptionZlr;
    hw.recorderSize = 16;
    hw.firmwareVersion = "1.90";
    inst.Sim().SetConfiguration(S(testsupport::BuildHardwareConfig(hw)), inst.Sim().Head(), inst.Sim().User());
    CDeployDoc& doc = MakeDeploying();
    f.prompt.QueueAnswer(IDNO);   // not saved
    doc.OnStartRecorderDeployment();
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1],
              "The real time clock in this instrument\ronly retains the time for a few minutes,\rsufficient for "
              "replacing a battery pack.\rMake sure to keep the instrument powered\runtil the deployment is finished.");
    EXPECT_EQ(texts[2].rfind("Successful deployment!", 0), 0u);
}

TEST_F(RecorderDeploy, StartNowWhoseConfigurationWriteFailsStartsNothing)
{
    CDeployDoc& doc = MakeDeploying(1);
    doc.m_comm.m_showErrors = 1;
    // The plan is written; the write of the start time is refused.
    f.dialogs.confirm = [this](ConfirmModel&) {
        inst.Sim().InjectFault({testsupport::InstrumentSimulator::Fault::Refuse, "CC", 5});
        return DialogResult::OK;
    };
    f.prompt.QueueAnswer(IDNO);   // not saved
    doc.OnStartRecorderDeployment();
    const auto texts = Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Unable to write configuration!");
    EXPECT_EQ(texts.back(), "Deployment failed!");
    EXPECT_EQ(inst.Sim().CountOf("SD"), 0u);
    EXPECT_FALSE(doc.m_comm.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(dir.File("site.log")));
}

// The SD-card data logger: its own questions and the wrapping it cannot do.
TEST_F(RecorderDeploy, SdCardLoggerAsksAboutWavesAndErasingAndTurnsWrappingOff)
{
    auto install = [this](WORD firmwareOption, WORD recorderUnits) {
        testsupport::HardwareFields hw;
        hw.firmwareOption = firmwareOption;
        hw.recorderSize = recorderUnits;
        hw.status = 0x10;   // the data logger is fitted
        inst.Sim().SetConfiguration(S(testsupport::BuildHardwareConfig(hw)), inst.Sim().Head(),
                                    inst.Sim().User());
        inst.Sim().SetState(protocol::kStateCommand);
        inst.Sim().ClearLog();
    };

    // Wave-processing firmware with onboard processing off in the plan.
    install(kFirmwareOptionWaveProcessing, 16);
    CDeployDoc& doc = MakeDeploying();
    doc.m_config.WpEnabled = 0;
    f.prompt.QueueAnswer(IDNO);   // not saved
    f.prompt.QueueAnswer(IDNO);   // not without the onboard processing
    doc.OnStartRecorderDeployment();
    EXPECT_EQ(LastMessage(), "Onboard wave processing is not enabled.\r\rAre you sure you want to start?");
    EXPECT_EQ(inst.Sim().CountOf("CC"), 0u);
    EXPECT_FALSE(doc.m_comm.IsOpen());
    f.Close();

    // More than 1 GB with 15 files: erasing is advised.
    install(kFirmwareOptionZlr, 16385);
    for (int i = 0; i < 15; ++i)
        inst.Sim().SetFileEntry(i, {"F" + std::to_string(i), 0, 2 << 2, static_cast<std::uint32_t>(0x7000 + i * 16),
                                    static_cast<std::uint32_t>(0x7000 + i * 16 + 16)});
    MakeDeploying();
    f.prompt.QueueAnswer(IDNO);   // not saved
    f.prompt.QueueAnswer(IDNO);   // not without erasing
    f.doc->OnStartRecorderDeployment();
    EXPECT_EQ(LastMessage(), "The recorder should be erased to ensure\rall file segments are available for download\r"
                             "when recording more than 1 GB of data.\r\rDo you want to continue?");
    EXPECT_EQ(inst.Sim().CountOf("CC"), 0u);
    EXPECT_FALSE(f.doc->m_comm.IsOpen());
    f.Close();

    // Wrapping asked for: turned off in the plan and in the instrument.
    install(kFirmwareOptionZlr, 16);
    inst.Sim().ClearFileTable();
    MakeDeploying();
    f.doc->m_config.FileWrapping = 1;
    f.doc->m_config.KeepExtraRegisters = 1;   // the plan's own registers, not the family's
    f.prompt.QueueAnswer(IDNO);   // not saved
    f.doc->OnStartRecorderDeployment();
    // (The simulated logger has no card, so the start itself is refused.)
    const auto texts = Texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[1], "Note that wrap mode is not supported with\rSD card recorder and has been disabled.");
    EXPECT_EQ(f.doc->m_config.FileWrapping, 0);
    ASSERT_GE(inst.Sim().CountOf("CC"), 1u);
    const std::string user = inst.Sim().User();
    EXPECT_EQ(user[46] | user[47], 0);   // user word 23
}

TEST_F(RecorderDeploy, SdiModeStartsWithTheAddressAndLogsUnderItsName)
{
    CDeployDoc& doc = Make();
    f.dialogs.sdi12 = [](Sdi12Model& m) {
        m.address = "7";
        m.rs485 = 1;
        return DialogResult::OK;
    };
    f.dialogs.confirm = [](ConfirmModel&) { return DialogResult::OK; };
    f.prompt.QueueAnswer(IDNO);   // not saved
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    doc.OnStartSDI12Mode();
    std::filesystem::current_path(previous);
    // "DI" with the address character and the bus flag.
    EXPECT_EQ(inst.Sim().LastStart(), std::string("DI7\0\1\0", 6));
    EXPECT_STREQ(doc.m_config.DeploymentName, "SDI-12");
    EXPECT_TRUE(std::filesystem::exists(dir.File("SDI-12.log")));
    EXPECT_EQ(ReadFile(dir.File("SDI-12.log")).find("Deployment   : SDI-12\r\n"), 60u + 2u);
    EXPECT_EQ(f.prompt.History().back().text,
              "Successful deployment!\r\rInstrument in SDI-12 mode.\r\rPlease disconnect the instrument\rfrom the PC "
              "before proceeding.\r\rTo exit choose Stop Deployment.\r\rDeployment log file:\rSDI-12.log");
    EXPECT_FALSE(doc.m_comm.IsOpen());
    // The next start offers the address kept.
    inst.Sim().SetState(protocol::kStateCommand);
    f.dialogs.sdi12 = nullptr;
    doc.OnStartSDI12Mode();
    ASSERT_EQ(f.dialogs.sdi12Seen.size(), 2u);
    EXPECT_EQ(f.dialogs.sdi12Seen[1].address, "7");
    EXPECT_EQ(f.dialogs.sdi12Seen[1].rs485, 1);
}

TEST_F(RecorderDeploy, SdiModeRefusesANameThatIsNoFileName)
{
    CDeployDoc& doc = Make();
    f.dialogs.sdi12 = [](Sdi12Model&) { return DialogResult::OK; };
    for (const char* name : {"../x", "a\tb"}) {
        std::snprintf(doc.m_config.DeploymentName, sizeof doc.m_config.DeploymentName, "%s", name);
        f.prompt.Clear();
        doc.OnStartSDI12Mode();
        ASSERT_EQ(f.prompt.Count(), 1u);
        EXPECT_EQ(f.prompt.History()[0].text, "Please enter a valid deployment name.");
    }
    EXPECT_TRUE(inst.Sim().Commands().empty());
}

TEST_F(RecorderDeploy, StopARunningDeploymentReportsTheClocks)
{
    // In command mode: nothing to ask or say.
    CDeployDoc& doc = Make();
    doc.OnStopRecorderDeployment();
    EXPECT_EQ(f.prompt.Count(), 0u);
    EXPECT_FALSE(doc.m_comm.IsOpen());

    // Measuring: No leaves it measuring, Yes stops it and reports the clocks.
    inst.Sim().StartMeasuringNow();
    f.prompt.QueueAnswer(IDNO);
    doc.OnStopRecorderDeployment();
    EXPECT_EQ(f.prompt.History().back().text, "The instrument is collecting data.\rAre you sure you want to stop?");
    EXPECT_EQ(inst.Sim().State(), protocol::kStateMeasuring);
    EXPECT_FALSE(doc.m_comm.IsOpen());

    f.prompt.QueueAnswer(IDYES);
    doc.OnStopRecorderDeployment();
    EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
    EXPECT_EQ(f.prompt.History().back().text.rfind("Deployment stopped!\r\rComputer time: \t", 0), 0u);
    EXPECT_NE(f.prompt.History().back().text.find("\rInstrument time: \t"), std::string::npos);
    EXPECT_FALSE(doc.m_comm.IsOpen());
}

TEST_F(RecorderDeploy, StopWithoutAnInstrument)
{
    f.store.WriteProfileString("Settings", "SerialPort", dir.File("no-such-port"));
    CDeployDoc& doc = Make();
    doc.OnStopRecorderDeployment();
    ASSERT_GE(f.prompt.Count(), 1u);
    EXPECT_EQ(f.prompt.History().back().text, "Unable to connect to instrument!");
    EXPECT_FALSE(doc.m_comm.IsOpen());
}

}  // namespace
