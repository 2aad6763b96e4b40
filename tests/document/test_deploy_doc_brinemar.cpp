// The companion-service deployment against the simulated instrument, with a
// stand-in companion client (answering by its verb) and a stand-in service
// manager: the start time offered, the data file names, the order of the
// client's calls with their arguments, the program started with its argument
// vector, cancel and clock failures, the hand-over of an instrument found
// measuring, and the service link stopped when it holds the port.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "online_fixture.h"
#include "platform/calendar.h"
#include "service_link/service_manager.h"
#include "support/companion_standin.h"
#include "support/instrument_simulator.h"
#include "support/time_fixtures.h"

using apptest::S;
using testsupport::CompanionFolder;
using Args = std::vector<std::string>;

namespace {

double Ole(int y, int mo, int d, int h, int mi, int s)
{
    return plat::OleDateTime(y, mo, d, h, mi, s).GetDate();
}


// The service's state as the stand-in service manager reports it.
int g_serviceState = 4;
int ServiceState()
{
    return g_serviceState;
}

class Companion : public apptest::OnlineFixture {
protected:
    Companion()
    {
        program = companion.Install("Velmar.Brinemar.exe");
        g_serviceState = brinemar::kServiceRunning;
        // Launchers go to a folder of the test, not to the user's desktop.
        setenv("XDG_DESKTOP_DIR", desktop.Path().c_str(), 1);
        f.app.brinemarInstalled = true;
        f.app.brinemarService = true;
        f.app.brinemarFolder = companion.Folder() + "/";
        f.app.brinemarProgram = program;
    }
    ~Companion() override { unsetenv("XDG_DESKTOP_DIR"); }

    CDeployDoc& Make()
    {
        CDeployDoc& doc = OnlineFixture::Make();
        doc.m_serviceStatus = &ServiceState;
        return doc;
    }

    void Reply(const std::string& verb, const std::string& text) const
    {
        companion.SetOutputFor(CompanionFolder::kClient, verb, text);
    }
    Args ClientCall(std::size_t i) const
    {
        const auto runs = companion.Runs(CompanionFolder::kClient);
        return i < runs.size() ? runs[i].args : Args{};
    }

    // A document whose deployment dialog takes the data folder of the test.
    CDeployDoc& MakeDeploying()
    {
        CDeployDoc& doc = Make();
        doc.m_config.ProfileInterval = 600;
        data = dir.File("data");
        std::filesystem::create_directories(data);
        f.dialogs.brinemar = [this](BrinemarDeploymentModel& m) {
            m.dataFolder = data;
            m.startDate = m.startTime = Ole(2024, 5, 7, 10, 10, 0);
            m.comment = "Harbour";
            return DialogResult::OK;
        };
        f.dialogs.confirmKw = [](ConfirmKwModel&) { return DialogResult::OK; };
        f.prompt.QueueAnswer(IDNO);   // the plan is not saved
        return doc;
    }

    // Waits for the online program's stand-in to have run once.
    std::vector<testsupport::StandinRun> ProgramRuns() const
    {
        for (int i = 0; i < 100 && companion.Runs("Velmar.Brinemar.exe").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return companion.Runs("Velmar.Brinemar.exe");
    }

    CompanionFolder companion;
    testsupport::TempDir desktop;
    std::string program;
    std::string data;
};

TEST(CompanionTimes, StartOfferedOnTheNextTenMinuteMark)
{
    struct {
        double now, offered;
    } cases[] = {
        {Ole(2024, 5, 7, 10, 3, 20), Ole(2024, 5, 7, 10, 10, 0)},
        {Ole(2024, 5, 7, 10, 10, 0), Ole(2024, 5, 7, 10, 10, 0)},
        {Ole(2024, 5, 7, 10, 10, 1), Ole(2024, 5, 7, 10, 20, 0)},
        {Ole(2024, 5, 7, 23, 55, 0), Ole(2024, 5, 8, 0, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CDeployDoc::NextTenMinutes(c.now), c.offered, 0.1 / 86400.0);
}

TEST_F(Companion, NextDataFileName)
{
    CDeployDoc& doc = Make();
    doc.m_settings.dataFolder = dir.File("names");
    std::filesystem::create_directories(doc.m_settings.dataFolder);
    EXPECT_EQ(doc.NextDataFileName(false), dir.File("names/data_0001"));
    EXPECT_EQ(doc.NextDataFileName(true), dir.File("names/data_0000"));
    for (const char* name : {"data_0003.qmr", "data_0012.qmr", "data_0099.txt", "data_12.qmr", "xdata_0500.qmr"})
        std::ofstream(dir.File(std::string("names/") + name)) << "x";
    EXPECT_EQ(doc.NextDataFileName(false), dir.File("names/data_0013"));
    EXPECT_EQ(doc.NextDataFileName(true), dir.File("names/data_0012"));
}

TEST_F(Companion, DeploymentHandsTheInstrumentToTheService)
{
    // The computer two hours ahead of UTC: the start entered as local time
    // reaches the instrument in UTC.
    testsupport::TimeZoneScope zone("XST-2");
    CDeployDoc& doc = MakeDeploying();
    const std::string port = inst.PortName();
    const std::string link = "Serial:" + port;
    // An earlier link of the same name, enabled and running: taken down first.
    Reply("count", "1\n");
    Reply("name", link + "\n");
    Reply("info", link + "\tTrue\tTrue\ta;b;c;d;DataFilePath" + data + "/data_0000.qmr\n");
    doc.OnStartBrinemarDeployment();

    // The instrument: clock, plan with serial output, recorder deployment.
    EXPECT_EQ(inst.Sim().LastStart().substr(0, 2), "SD");
    EXPECT_GE(inst.Sim().CountOf("SC"), 1u);
    EXPECT_STREQ(doc.m_config.DeploymentName, "Online");
    EXPECT_NEAR(doc.m_config.DeploymentStart, Ole(2024, 5, 7, 8, 10, 0), 0.5 / 86400.0);
    // Minute, second, day, hour, year and month in BCD.
    EXPECT_EQ(inst.Sim().User().substr(48, 6), std::string("\x10\x00\x07\x08\x24\x05", 6));
    ASSERT_EQ(f.dialogs.confirmKwSeen.size(), 1u);
    EXPECT_EQ(f.dialogs.confirmKwSeen[0].summary.rfind("Start time (local):\t\t05/07/2024 10:10:00\r\n", 0), 0u)
        << f.dialogs.confirmKwSeen[0].summary;
    EXPECT_EQ(f.dialogs.confirmKwSeen[0].details, doc.m_strSummary);

    // The data file got the configuration and was left to the service.
    EXPECT_EQ(doc.m_strDiskFile, data + "/data_0001");
    EXPECT_EQ(std::filesystem::file_size(data + "/data_0001.qmr"), 784u);
    EXPECT_FALSE(doc.m_comm.IsDataFileOpen());
    EXPECT_FALSE(doc.m_comm.IsOpen());   // the service takes the port
    EXPECT_EQ(doc.m_bCollecting, 0);
    EXPECT_EQ(doc.m_bBrinemarRunning, 1);

    // The client's calls, in order, each argument as it is.
    const Args expected[] = {
        {"count"},
        {"name", "0"},
        {"info", link},
        {"info", link},
        {"disable", link},
        {"stop", link},
        {"remove", link},
        {"create", "serial", port, "115200", data + "/data_0001.qmr", "disabled"},
        {"enable", link},
        {"start", link},
    };
    const auto runs = companion.Runs(CompanionFolder::kClient);
    ASSERT_EQ(runs.size(), std::size(expected));
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].args, expected[i]) << i;
    EXPECT_TRUE(companion.Runs(CompanionFolder::kService).empty());   // the service runs already

    // The online program with the data folder as its one argument, its
    // launcher on the desktop, and the mark in the title.
    const auto started = ProgramRuns();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].args, Args{data});
    EXPECT_EQ(f.frame.titleSuffix, " - [Brinemar running]");
    int launchers = 0;
    for (const auto& e : std::filesystem::directory_iterator(desktop.Path())) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find(':'), std::string::npos) << name;
        launchers += name.rfind("Brinemar ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(launchers, 1);
}

// After a deployment handed to the companion service, whose file the
// program leaves alone, a recording of the program's own in the same run
// writes every record the instrument sends.
TEST_F(Companion, AnOwnRecordingAfterAHandOverWritesItsData)
{
    CDeployDoc& doc = MakeDeploying();
    Reply("count", "0\n");
    doc.OnStartBrinemarDeployment();
    ASSERT_EQ(doc.m_bBrinemarRunning, 1) << LastMessage();
    const std::string handed = data + "/data_0001.qmr";
    ASSERT_EQ(std::filesystem::file_size(handed), 784u);

    std::vector<std::string> items;
    for (int i = 0; i < 20; ++i)
        items.push_back(S(apptest::Profile(static_cast<std::int16_t>(i))));
    inst.Sim().SetState(protocol::kStateCommand);
    inst.Sim().HoldStream();
    inst.Sim().SetStream({items, 1, 200.0, 0, false});
    doc.m_settings.binaryFormat = 1;
    doc.m_settings.append = 0;
    doc.m_strDiskFile = dir.File("own");
    doc.OnStartDiskRecording();
    ASSERT_EQ(doc.m_bDiskRecording, 1);
    doc.OnStartDataCollection();
    ASSERT_EQ(doc.m_bCollecting, 1) << LastMessage();
    inst.Sim().ReleaseStream();
    EXPECT_GE(Pump(doc), 1);
    EXPECT_EQ(std::filesystem::file_size(dir.File("own.qmr")), 784 + items.size() * items[0].size());
    EXPECT_EQ(std::filesystem::file_size(handed), 784u);
    f.prompt.QueueAnswer(IDYES);
    doc.OnStopDataCollection();
    EXPECT_EQ(doc.m_bCollecting, 0);
}

TEST_F(Companion, ServiceStartedOrInstalledFirst)
{
    struct Case {
        int state;
        int installExit;
        Args serviceRuns;
        const char* message;   // empty: the link is set up
    } cases[] = {
        {brinemar::kServiceStopped, 0, {"start"}, ""},
        {brinemar::kServiceUnknown, 0, {"install", "start"}, ""},
        {brinemar::kServiceUnknown, 1, {"install"}, "Service install failed!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        g_serviceState = c.state;
        companion.ClearLog(CompanionFolder::kService);
        companion.SetExit(CompanionFolder::kService, c.installExit);
        CDeployDoc& doc = Make();
        doc.m_settings.dataFolder = dir.Path().string();
        doc.m_strDiskFile = dir.File("data_0001");
        Reply("count", "0\n");
        const bool ok = doc.SetUpBrinemarLink();
        Args runs;
        for (const auto& r : companion.Runs(CompanionFolder::kService))
            runs.push_back(r.args.at(0));
        EXPECT_EQ(runs, c.serviceRuns);
        EXPECT_EQ(ok, std::string(c.message).empty());
        if (!ok) {
            EXPECT_EQ(LastMessage().rfind(c.message, 0), 0u) << LastMessage();
        }
        f.Close();
    }
}

TEST_F(Companion, AnotherLinkOnTheSameFolderStopsTheSetUp)
{
    CDeployDoc& doc = Make();
    doc.m_strDiskFile = dir.File("data_0001");
    Reply("count", "1\n");
    Reply("name", "TCPServer:4001\n");
    Reply("info", "TCPServer:4001\tTrue\tTrue\ta;b;c;d;DataFilePath" + dir.File("data_0000.qmr") + "\n");
    EXPECT_FALSE(doc.SetUpBrinemarLink());
    EXPECT_EQ(LastMessage(), "The data folder is already in use!");
    for (const auto& r : companion.Runs(CompanionFolder::kClient))
        EXPECT_NE(r.args.at(0), "create");
}

TEST_F(Companion, TcpLinksAreCreatedByTheirKind)
{
    struct Case {
        int linkType;
        Args create;
        const char* name;
    } cases[] = {
        {1, {"create", "tcpclient", "10.0.0.7", "4001", "", "disabled"}, "TCPClient:10.0.0.7:4001"},
        {2, {"create", "tcpserver", "4001", "", "disabled"}, "TCPServer:4001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        companion.ClearLog(CompanionFolder::kClient);
        CDeployDoc& doc = Make();
        doc.m_settings.link.linkType = c.linkType;
        doc.m_settings.link.ipAddress = "10.0.0.7";
        doc.m_settings.link.ipPort = 4001;
        doc.m_strDiskFile = dir.File("data_0002");
        Reply("count", "0\n");
        EXPECT_TRUE(doc.SetUpBrinemarLink());
        Args create = c.create;
        create[create.size() - 2] = dir.File("data_0002.qmr");
        const auto runs = companion.Runs(CompanionFolder::kClient);
        ASSERT_EQ(runs.size(), 5u);
        EXPECT_EQ(runs[1].args, (Args{"info", c.name}));
        EXPECT_EQ(runs[2].args, create);
        EXPECT_EQ(runs[4].args, (Args{"start", c.name}));
        f.Close();
    }
}

TEST_F(Companion, CancelAndClockFailureCloseTheLink)
{
    // Cancel at the confirmation: the plan stays written, nothing starts.
    CDeployDoc& doc = MakeDeploying();
    f.dialogs.confirmKw = nullptr;
    doc.OnStartBrinemarDeployment();
    EXPECT_GE(inst.Sim().CountOf("CC"), 1u);
    EXPECT_EQ(inst.Sim().CountOf("SD"), 0u);
    EXPECT_FALSE(doc.m_comm.IsOpen());
    EXPECT_EQ(LastMessage(), "The deployment was not started.\r\rThe configuration written to the instrument\r"
                             "stays in the instrument.");
    EXPECT_TRUE(companion.Runs(CompanionFolder::kClient).empty());
    f.Close();

    // The clock refused: nothing written, the link closed.
    inst.Sim().ClearLog();
    inst.Sim().InjectFault({testsupport::InstrumentSimulator::Fault::Refuse, "SC", 1});
    CDeployDoc& again = MakeDeploying();
    again.OnStartBrinemarDeployment();
    EXPECT_EQ(LastMessage(), "Warning\rInstrument clock not set!");
    EXPECT_EQ(inst.Sim().CountOf("CC"), 0u);
    EXPECT_FALSE(again.m_comm.IsOpen());
}

TEST_F(Companion, ShortIntervalAndRunningCollection)
{
    CDeployDoc& doc = Make();
    doc.m_config.ProfileInterval = 5;
    doc.OnStartBrinemarDeployment();
    EXPECT_EQ(LastMessage(), "The measurement interval must be\r10 seconds or higher for Brinemar deployments.\r\r"
                             "Please change your settings.");
    EXPECT_TRUE(f.dialogs.brinemarSeen.empty());

    // While collecting only the online program starts.
    doc.m_config.ProfileInterval = 600;
    doc.m_bCollecting = 1;
    doc.m_settings.dataFolder = dir.Path().string();
    doc.OnStartBrinemarDeployment();
    EXPECT_TRUE(f.dialogs.brinemarSeen.empty());
    EXPECT_EQ(ProgramRuns().size(), 1u);
    EXPECT_EQ(doc.m_bBrinemarRunning, 1);
    EXPECT_TRUE(inst.Sim().Commands().empty());
}

// A data folder the files cannot go to stops the deployment before any
// contact with the instrument: no file lands at the root of the file system.
TEST_F(Companion, UnusableDataFolderStopsBeforeTheInstrument)
{
    dir.Write("plain", "a file, not a folder");
    struct Case {
        std::string folder;
        std::string message;
    } cases[] = {
        {"", "Please choose a data folder:\rthe Brinemar data files need a folder of their own."},
        {" ", "Please choose a data folder:\rthe Brinemar data files need a folder of their own."},
        {dir.File("plain/data"), "The data folder\r" + dir.File("plain/data") + "\rcannot be created:\rNot a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        CDeployDoc& doc = MakeDeploying();
        f.dialogs.brinemar = [&](BrinemarDeploymentModel& m) {
            m.dataFolder = c.folder;
            return DialogResult::OK;
        };
        inst.Sim().ClearLog();
        doc.OnStartBrinemarDeployment();
        EXPECT_EQ(LastMessage(), c.message);
        EXPECT_TRUE(inst.Sim().Commands().empty());
        EXPECT_FALSE(doc.m_comm.IsOpen());
        EXPECT_EQ(doc.m_bBrinemarRunning, 0);
        f.Close();
    }
}

TEST_F(Companion, OnlineStartOnAMeasuringInstrumentHandsOver)
{
    inst.Sim().StartMeasuringNow();
    CDeployDoc& doc = Make();
    doc.m_settings.dataFolder = dir.File("live");
    std::filesystem::create_directories(doc.m_settings.dataFolder);
    std::ofstream(dir.File("live/data_0004.qmr")) << "";
    doc.OnStartDataCollection();
    // The newest file is kept and gets the header; the program starts.
    EXPECT_EQ(doc.m_strDiskFile, dir.File("live/data_0004"));
    EXPECT_EQ(std::filesystem::file_size(dir.File("live/data_0004.qmr")), 784u);
    EXPECT_EQ(doc.m_bCollecting, 1);
    EXPECT_EQ(f.frame.panes[2], "Collecting...");
    EXPECT_EQ(ProgramRuns().size(), 1u);
    EXPECT_EQ(doc.m_settings.append, 1);
    EXPECT_EQ(doc.m_settings.asciiFormat, 0);
    doc.m_comm.StopWorker();
}

TEST_F(Companion, ServiceLinkHoldingThePortIsStopped)
{
    // The port cannot be opened while the running service holds it: the
    // person is asked, and the service's link is stopped.
    f.store.WriteProfileString("Settings", "SerialPort", dir.File("held-port"));
    CDeployDoc& doc = Make();
    f.prompt.QueueAnswer(IDNO);
    EXPECT_FALSE(doc.OpenPort());
    EXPECT_EQ(f.prompt.History().at(0).text.rfind("Unable to open " + dir.File("held-port") +
                                                       ".\rA Brinemar Service Link is connected.",
                                                   0),
              0u);
    EXPECT_TRUE(companion.Runs(CompanionFolder::kClient).empty());

    f.prompt.Clear();
    f.prompt.QueueAnswer(IDYES);
    EXPECT_FALSE(doc.OpenPort());   // the port stays unusable here
    EXPECT_EQ(ClientCall(0), (Args{"stop", "Serial:" + dir.File("held-port")}));
    EXPECT_EQ(LastMessage(), "Unable to stop Brinemar Service Link.");

    // Without a running service the port's own failure is told.
    g_serviceState = brinemar::kServiceStopped;
    f.prompt.Clear();
    EXPECT_FALSE(doc.OpenPort());
    // The port's failure with the system's reason behind it.
    EXPECT_EQ(LastMessage(), "Unable to open port.\r\r" + dir.File("held-port") + ": No such file or directory");
}

}  // namespace
