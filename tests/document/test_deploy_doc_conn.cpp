// Connecting the document to the simulated instrument: the baud-rate search
// and the baud-rate questions, the instrument-type checks, the steps of the
// configuration write as the instrument receives them, and the serial-port
// settings command.
#include <gtest/gtest.h>

#include "config/error_message.h"
#include "online_fixture.h"

using apptest::Profile;
using apptest::S;

namespace
{

// Builds word n of a configuration record from its low byte at 2n and its high byte at 2n + 1. The
// bytes pass through BYTE first because a signed char of 0x80 or more would spread its sign over
// the high bits. The bytes 0x22 0x4E give 0x4E22, which is 20002. The caller must know that the
// string holds at least 2n + 2 bytes.
WORD UserWord(const std::string& user, int n)
{
    return static_cast<WORD>(static_cast<BYTE>(user[2 * n]) | (static_cast<BYTE>(user[2 * n + 1]) << 8));
}

using Conn = apptest::OnlineFixture;

// Both rows put the instrument at 9600 and the setting at 115200, so that only the search switch
// can explain the different outcome. A failed connection must leave the instrument's rate as it
// was.
TEST_F(Conn, BaudSearchFindsTheInstrumentAtItsRate)
{
    struct Case {
        const char* name;
        int search;
        bool connected;
        std::uint32_t rateAfter; // the instrument's rate afterwards
    } cases[] = {
        {"search on: found at 9600, moved to the setting's rate", 1, true, 115200},
        {"search off: no answer at the setting's rate", 0, false, 9600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed in each round: the first row leaves the simulator at 115200, where the second
        // would connect without any search.
        inst.Sim().SetBaudRate(9600);
        // The settings go into the store before Make(), so that the document built there starts
        // from them.
        f.store.WriteProfileString("Settings", "BaudRate", "115200");
        f.store.WriteProfileInt("Settings", "BaudSearch", c.search);
        CDeployDoc& doc = Make();
        EXPECT_EQ(doc.Connect(true, false, false), c.connected) << doc.m_comm.m_errorText;
        EXPECT_EQ(inst.Sim().BaudRate(), c.rateAfter);
        if (!c.connected) {
            EXPECT_EQ(LastMessage(), "Unable to connect to instrument!");
        }
        doc.Disconnect();
        EXPECT_FALSE(doc.m_comm.IsOpen());
        f.Close();
    }
}

// Strictness decides only whether the Stilon is refused: it gets the same message in both of its
// rows, but the link opens in the one that is not strict. The profiler is let through with a
// warning even when strict. The last row changes both the strictness and the head serial, so it
// does not tell which of the two silences that warning.
TEST_F(Conn, InstrumentTypes)
{
    struct Case {
        const char* name;
        const char* identification;
        const char* headSerial;
        bool strict;
        bool opened;
        const char* message; // "" none
        int altHead;
    } cases[] = {
        {"own type", "QMR 1234", "QMR1000", true, true, "", 0},
        {"Stilon, strict", "STI 1234", "QMR1000", true, false,
         "The QUMO ZLR program can not be used with the Stilon.\r\rPlease quit the application.", 0},
        {"Stilon, not strict", "STI 1234", "QMR1000", false, true,
         "The QUMO ZLR program can not be used with the Stilon.\r\rPlease quit the application.", 0},
        {"profiler, strict", "LBX 1234", "QMR1000", true, true,
         "The QUMO ZLR program should not be used with the Pelarox.", 0},
        {"profiler head variant", "LBX 1234", "A3P1000", false, true, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::HardwareFields hw;
        hw.identification = c.identification;
        hw.firmwareOption = kFirmwareOptionZlr;
        testsupport::HeadFields head;
        head.serial = c.headSerial;
        inst.Sim().SetConfiguration(S(testsupport::BuildHardwareConfig(hw)), S(testsupport::BuildHeadConfig(head)),
                                    inst.Sim().User());
        CDeployDoc& doc = Make();
        // Starts from 0 so that the 1 expected in the last row can only come from OpenLink.
        doc.m_config.AltHeadType = 0;
        // A current-meter plan widens the window as the link opens.
        doc.m_config.InstrumentType = 1;
        f.frame.widened.clear();
        EXPECT_EQ(doc.OpenLink(c.strict, false), c.opened);
        // Expected for the refused instrument too: the window is widened whether or not the link
        // is accepted in the end.
        EXPECT_FALSE(f.frame.widened.empty());
        EXPECT_EQ(LastMessage(), c.message);
        EXPECT_EQ(doc.m_config.AltHeadType, c.altHead);
        if (c.opened) {
            EXPECT_EQ(f.frame.panes[2], "Connected");
            EXPECT_EQ(f.frame.panes[3], inst.PortName() + " - 115200 - 1s");
            EXPECT_EQ(doc.m_config.HeadBeams, 3);
        }
        doc.Disconnect();
        f.Close();
    }
}

// A head's count from 1 to 4 is stored in HeadBeams, and the plan's NumberOfBeams is lowered to it
// but not raised. With a plan of 3, a head of 2 gives 2 and 2, while a head of 4 gives 3 and 4.
// The counts 0, 7 and 0xFFFF leave both at 3.
TEST_F(Conn, HeadBeamCountOutsideOneToFourLeavesThePlansBeams)
{
    struct Case {
        WORD headBeams;
        int planBeams;
        int headBeamsKept;
    } cases[] = {{2, 2, 2}, {4, 3, 4}, {0, 3, 3}, {7, 3, 3}, {0xFFFF, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headBeams);
        testsupport::HeadFields head;
        head.beams = c.headBeams;
        inst.Sim().SetConfiguration(inst.Sim().Hardware(), S(testsupport::BuildHeadConfig(head)), inst.Sim().User());
        CDeployDoc& doc = Make();
        // Both counts are set before OpenLink, to a value that no row's head has, so a count that
        // was taken over can be told from one left alone.
        doc.m_config.NumberOfBeams = 3;
        doc.m_config.HeadBeams = 3;
        ASSERT_TRUE(doc.OpenLink(true, false));
        EXPECT_EQ(doc.m_config.NumberOfBeams, c.planBeams);
        EXPECT_EQ(doc.m_config.HeadBeams, c.headBeamsKept);
        doc.Disconnect();
        f.Close();
    }
}

// The two rules differ. TellTale needs exactly 9600, so 19200 raises the question; the data logger
// needs at least 9600, so 19200 passes and 4800 does not. OK leads to 9600 in both cases, once
// downwards and once upwards.
TEST_F(Conn, BaudRateQuestionsAtTheStart)
{
    const std::string tellTale = "The serial port baud rate must be 9600\rwhen using TellTale or an acoustic modem.\r\r"
                                 "Press 'OK' to change it or 'Cancel' to\rinterrupt the deployment procedure.";
    const std::string tallor =
        "The serial port baud rate must\rbe 9600 or higher for Tallor systems.\r\rPress 'OK' to change it.";
    struct Case {
        const char* name;
        bool tellTale, tallorLogger;
        std::uint32_t rate;
        int answer; // to the question (0: none is asked)
        const std::string* question;
        bool collecting;
        std::uint32_t rateAfter;
    } cases[] = {
        {"TellTale at 19200, Cancel interrupts the start", true, false, 19200, IDCANCEL, &tellTale, false, 19200},
        {"TellTale at 19200, OK moves the link to 9600", true, false, 19200, IDOK, &tellTale, true, 9600},
        {"TellTale at 9600: nothing to ask", true, false, 9600, 0, nullptr, true, 9600},
        {"data logger at 4800, OK", false, true, 4800, IDOK, &tallor, true, 9600},
        {"data logger at 19200: fast enough", false, true, 19200, 0, nullptr, true, 19200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::HardwareFields hw;
        hw.firmwareOption = kFirmwareOptionZlr;
        // Bit 0x0010 of the hardware status is what makes the instrument count as one with a data
        // logger.
        hw.status = c.tallorLogger ? 0x0010 : 0;
        inst.Sim().SetConfiguration(S(testsupport::BuildHardwareConfig(hw)), inst.Sim().Head(), inst.Sim().User());
        inst.Sim().SetState(protocol::kStateCommand);
        inst.Sim().SetBaudRate(c.rate);
        inst.Sim().ClearLog();
        inst.Sim().SetStream({{S(Profile(1))}, 3, 20.0, 0, false});
        // The stored rate equals the simulator's, so the link is made without a search and a
        // different rate afterwards comes from the answer to the question.
        f.store.WriteProfileString("Settings", "BaudRate", std::to_string(c.rate));
        CDeployDoc& doc = Make();
        doc.m_settings.tellTale = c.tellTale ? 1 : 0;
        // The answer has to be waiting before the start, because the question is asked and
        // answered inside OnStartDataCollection.
        if (c.answer != 0)
            f.prompt.QueueAnswer(c.answer);
        doc.OnStartDataCollection();
        if (c.question != nullptr) {
            ASSERT_GE(f.prompt.Count(), 1u);
            // The first prompt is compared, not the last: the count above only promises at least
            // one, and the baud-rate question must come before anything else.
            EXPECT_EQ(f.prompt.History()[0].text, *c.question);
        } else {
            EXPECT_EQ(f.prompt.Count(), 0u) << LastMessage();
        }
        EXPECT_EQ(doc.m_bCollecting, c.collecting ? 1 : 0);
        // The simulator must have received a start exactly when the document says it collects, so
        // a cancelled question may not leave the instrument started.
        EXPECT_EQ(inst.Sim().LastStart().empty(), !c.collecting);
        EXPECT_EQ(inst.Sim().BaudRate(), c.rateAfter);
        // The document's setting follows the rate the link was moved to. After 19200 and OK both
        // the instrument and the setting hold 9600; after Cancel both still hold 19200.
        EXPECT_EQ(doc.m_settings.link.baudRate, static_cast<int>(c.rateAfter));
        EXPECT_EQ(doc.m_comm.IsOpen(), c.collecting);
        if (c.collecting) {
            EXPECT_GE(Pump(doc), 1);
            // Stopping asks for confirmation, so a Yes is queued before the call; the instrument
            // must then be back in its command state.
            f.prompt.QueueAnswer(IDYES);
            doc.OnStopDataCollection();
            EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
        }
        f.Close();
    }
}

// Checks the record from the far end: the words are read from what the simulator holds after a
// complete start, not from the document's own copy.
TEST_F(Conn, ConfigurationAsTheInstrumentReceivesIt)
{
    CDeployDoc& doc = Make();
    doc.m_settings.number = "5551234";
    inst.Sim().SetStream({{S(Profile(1))}, 0, 20.0, 0, false});
    doc.OnStartDataCollection();
    ASSERT_EQ(doc.m_bCollecting, 1) << LastMessage();
    const std::string user = inst.Sim().User();
    // 512 bytes are 256 words, so every index used below is inside the string; the highest, word
    // 232, takes bytes 464 and 465. The assertion stops the test before UserWord could read past a
    // shorter record.
    ASSERT_EQ(user.size(), 512u);
    EXPECT_EQ(UserWord(user, 29) & 0x0020, 0x0020); // serial output of the records
    EXPECT_EQ(UserWord(user, 29) & 0x2000, 0);      // no station record
    EXPECT_EQ(UserWord(user, 36), 20002);           // the program's software version
    EXPECT_EQ(UserWord(user, 232), kStartSerialOutput);
    EXPECT_EQ(doc.m_config.Word34Bit2, 1);
    EXPECT_EQ(doc.m_comm.m_phoneNumber, "5551234");
    EXPECT_EQ(doc.m_comm.m_stationMode, 0);
    EXPECT_EQ(inst.Sim().LastStationWriteBytes(), 0u);
    f.prompt.QueueAnswer(IDYES);
    doc.OnStopDataCollection();
}

// The z switch gives station mode only if word 232 held a recorder deployment before the write;
// with an online start there the result equals the plain row. The do switch leaves the station
// mode alone and clears Word34Bit2.
TEST_F(Conn, StationModeAndSwitches)
{
    struct Case {
        const char* name;
        bool z, doSwitch;
        WORD startBefore;
        int stationMode;
        WORD word29Bits;
        int word34Bit2;
    } cases[] = {
        {"plain", false, false, kStartRecorderDeployment, 0, 0x0020, 1},
        {"do", false, true, kStartRecorderDeployment, 0, 0x0020, 0},
        {"z before a recorder deployment", true, false, kStartRecorderDeployment, 1, 0x2020, 1},
        {"z before an online start", true, false, kStartSerialOutput, 0, 0x0020, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCmdLineInfo switches;
        switches.m_bSwitchZ = c.z ? 1 : 0;
        switches.m_bSwitchDo = c.doSwitch ? 1 : 0;
        // The application only points at this round's local switches, so the pointer is set before
        // Make() and put back to null at the end of the round, when the switches go out of scope.
        f.app.cmdInfo = &switches;
        inst.Sim().ClearLog();
        CDeployDoc& doc = Make();
        ASSERT_TRUE(doc.Connect(true, false, false)) << LastMessage();
        // Placed between Connect and WriteConfiguration because the write decides from the value
        // it finds in this word. The two z rows differ in nothing else.
        doc.m_comm.m_conf.SetUserWord(232, c.startBefore);
        ASSERT_TRUE(doc.WriteConfiguration()) << LastMessage();
        EXPECT_EQ(doc.m_comm.m_stationMode, c.stationMode);
        // The mask looks at two bits at once: 0x0020, set in all rows, and 0x2000, which joins it
        // only in station mode and makes 0x2020.
        EXPECT_EQ(doc.m_comm.m_conf.GetUserWord(29) & 0x2020, c.word29Bits);
        EXPECT_EQ(doc.m_config.Word34Bit2, c.word34Bit2);
        if (c.stationMode) {
            EXPECT_EQ(doc.m_config.WpSerialOutput, 1);
            EXPECT_EQ(doc.m_config.WpOutputNmea, 0);
        }
        ASSERT_TRUE(doc.SendConfiguration());
        // The station record goes instead of the user record.
        EXPECT_EQ(inst.Sim().CountOf("WS") > 0, c.stationMode == 1);
        // Together with the check above this demands exactly one kind of record for each mode;
        // sending both, or neither, fails.
        EXPECT_EQ(inst.Sim().CountOf("CC") > 0, c.stationMode == 0);
        doc.Disconnect();
        f.Close();
        f.app.cmdInfo = nullptr;
    }
}

// Earth coordinates need a compass: the instrument's check turns them into
// the instrument's own, and the plan and the views follow.
TEST_F(Conn, CoordinateSystemFollowsTheCheckedConfiguration)
{
    struct Case {
        const char* name;
        WORD sensorFlags;
        int after;
        bool refreshed;
    } cases[] = {{"with a compass", 0x0007, 0, false}, {"without a compass", 0x0001, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::HeadFields head;
        head.sensorFlags = c.sensorFlags;
        inst.Sim().SetConfiguration(inst.Sim().Hardware(), S(testsupport::BuildHeadConfig(head)), inst.Sim().User());
        CDeployDoc& doc = Make();
        ASSERT_TRUE(doc.Connect(true, false, false)) << LastMessage();
        doc.m_config.CoordinateSystem = 0;
        // The hints are emptied and the graph counter is remembered after Connect, so that only
        // refreshes caused by WriteConfiguration are counted.
        f.views.hints.clear();
        const int graphSettings = f.views.graphSettings;
        ASSERT_TRUE(doc.WriteConfiguration()) << LastMessage();
        EXPECT_EQ(doc.m_config.CoordinateSystem, c.after);
        EXPECT_EQ(doc.m_comm.m_conf.GetUserWord(16), c.after);
        // A refresh is recognised by its last hint, which carries the number of cells. The
        // emptiness test comes first because back() may not be called on an empty list.
        EXPECT_EQ(!f.views.hints.empty() && f.views.hints.back() == doc.m_config.NumberOfCells, c.refreshed);
        EXPECT_EQ(f.views.graphSettings > graphSettings, c.refreshed);
        doc.Disconnect();
        f.Close();
    }
}

// The planning model's text about a plan it could not take is shown for the
// head variant that needs it, once; otherwise the instrument's own checks
// speak.
TEST_F(Conn, PlanNoticeOfTheHeadVariant)
{
    for (int variant : {0, 1}) {
        SCOPED_TRACE(variant);
        CDeployDoc& doc = Make();
        ASSERT_TRUE(doc.Connect(true, false, false)) << LastMessage();
        doc.m_config.AltHeadType = variant;
        // Far above the limit of 96, so the planning model has something to say in both rounds;
        // only the head variant decides whether it is shown.
        doc.m_config.NumberOfCells = 1000;
        f.prompt.Clear();
        // The result is left unchecked on purpose of the test's subject: only the path of the text
        // matters here.
        doc.WriteConfiguration();
        const bool shown = f.prompt.Count() > 0 && f.prompt.History()[0].text == "The maximum number of cells is 96.";
        EXPECT_EQ(shown, variant == 1);
        // Shown means taken; otherwise the text waits for its next reader.
        EXPECT_EQ(TakeErrorMessage().empty(), variant == 1);
        doc.Disconnect();
        f.Close();
    }
}

// A running instrument: left to the companion program without a question
// when that is installed; with take-over the configuration of its newest
// recorder file is read, and a failed read is the link's note for the
// communication log.
TEST_F(Conn, RunningInstrument)
{
    struct Case {
        const char* name;
        bool companion;
        bool takeOver;
        bool fileConfigFails;
        std::size_t questions;
        const char* note; // "" none
    } cases[] = {
        {"companion installed: no question", true, false, false, 0, ""},
        {"asked, left running", false, false, false, 1, ""},
        {"take-over, file configuration unreadable", false, true, true, 1, "Unable to read file configuration!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inst.Sim().SetState(protocol::kStateMeasuring);
        inst.Sim().SetStream({{S(Profile(1))}, 0, 20.0, 0, false});
        // Faults outlive a round in the shared simulator, so they are cleared before the row
        // decides whether the file configuration is refused.
        inst.Sim().ClearFaults();
        testsupport::InstrumentSimulator::RecorderFile file;
        file.name = "DEP1";
        file.start = 0x7000;
        file.end = 0x8000;
        inst.Sim().SetFileEntry(0, file);
        if (c.fileConfigFails)
            inst.Sim().InjectFault({testsupport::InstrumentSimulator::Fault::Refuse, "FC", 3});
        f.app.brinemarInstalled = c.companion;
        CDeployDoc& doc = Make();
        // Throws away messages posted up to here, so that the note found below comes from this
        // Connect.
        owner.Drain();
        // Queued in every row, even where no question is expected; the prompt count, not the
        // answer, shows whether one was asked.
        f.prompt.QueueAnswer(IDNO);
        EXPECT_FALSE(doc.Connect(true, c.takeOver, false));
        EXPECT_EQ(f.prompt.Count(), c.questions);
        EXPECT_EQ(f.frame.panes[2], "Measuring...");
        EXPECT_TRUE(doc.m_comm.IsOpen());
        std::string note;
        for (const auto& m : owner.Drain())
            if (m.msg == WM_COMM_LOG && m.wParam == 1)
                note = reinterpret_cast<const char*>(m.lParam);
        EXPECT_EQ(note, c.note);
        doc.Disconnect();
        f.Close();
        f.app.brinemarInstalled = false;
    }
}

// OK while collecting still stores the new rate and keeps the port open, though the dialog is
// shown locked. Cancel leaves rate, break mode and search untouched. After OK the link kind is 0,
// even if a network link was stored before.
TEST_F(Conn, SerialPortCommand)
{
    struct Case {
        const char* name;
        const char* commType; // stored link kind before
        bool collecting;
        bool ok;
        const char* typedPort; // "" keeps the simulator's
        bool openAfter;
        std::string message;
    } cases[] = {
        {"network link before, OK", "1", false, true, "", true, ""},
        {"idle, Cancel", "0", false, false, "", true, ""},
        {"collecting: locked, kept open", "0", true, true, "", true, ""},
        // A port that does not open is not taken: the one that opened stays
        // the setting and is open again.
        {"a typed port that is not there", "0", false, true, "/nonexistent/ttyQ9", true,
         "Unable to open port.\r\r/nonexistent/ttyQ9: No such file or directory\r\r/nonexistent/ttyQ9 is not "
         "taken: the serial port stays " + inst.PortName() + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.store.WriteProfileString("Settings", "CommType", c.commType);
        f.store.WriteProfileString("Settings", "SerialPort", inst.PortName());
        f.store.WriteProfileString("Settings", "BaudRate", "115200");
        f.store.WriteProfileString("Settings", "Break", "2");
        f.store.WriteProfileInt("Settings", "BaudSearch", 1);
        CDeployDoc& doc = Make();
        if (c.collecting) {
            ASSERT_TRUE(doc.OpenPort());
            doc.m_bCollecting = 1;
        }
        f.dialogs.commSeen.clear();
        // Plays the person at the dialog: it edits the model in place, and the result tells the
        // command whether to use it. Cancel returns before any edit.
        f.dialogs.comm = [&](CommModel& m) {
            if (!c.ok)
                return DialogResult::Cancel;
            if (c.typedPort[0] != '\0')
                m.port = c.typedPort;
            m.baudRate = 57600;
            m.timeout = 3;
            // The typed-port case keeps the box as shown: break mode 2 is stored as 1.
            if (c.typedPort[0] == '\0')
                m.hardBreak = 1;
            m.search = 0;
            return DialogResult::OK;
        };
        doc.OnSerialPort();
        ASSERT_EQ(f.dialogs.commSeen.size(), 1u);
        // This copy was taken before the callback made its edits, which is why it still shows
        // 115200 and not 57600.
        const CommModel& seen = f.dialogs.commSeen[0];
        EXPECT_EQ(seen.port, inst.PortName());
        EXPECT_EQ(seen.baudRate, 115200);
        EXPECT_EQ(seen.hardBreak, 0); // break mode 2 is not the hard break
        EXPECT_EQ(seen.search, 1);
        EXPECT_EQ(seen.locked, c.collecting ? 1 : 0);
        EXPECT_EQ(LastMessage(), c.message);
        EXPECT_EQ(doc.m_comm.IsOpen(), c.openAfter);
        if (c.ok) {
            EXPECT_EQ(doc.m_settings.link.linkType, 0);
            EXPECT_EQ(doc.m_settings.link.baudRate, 57600);
            // Three outcomes: the hard break box ticked stores 0, the box left clear stores 1, and
            // Cancel keeps the 2 from the store.
            EXPECT_EQ(doc.m_comm.m_breakMode, c.typedPort[0] == '\0' ? 0 : 1);
            EXPECT_EQ(doc.m_comm.m_autoConnect, 0);
            EXPECT_TRUE(doc.IsModified());
            // Holds for the refused port as well: the other values from the dialog are taken, but
            // the port goes back to the one that opened.
            EXPECT_EQ(doc.m_settings.link.serialPort, inst.PortName());
            EXPECT_EQ(f.frame.panes[3], inst.PortName() + " - 57600 - 3s");
            if (!c.collecting && c.openAfter) {
                // The dialog's timeout is in seconds and the link's in milliseconds, so 3 becomes
                // 3000.
                EXPECT_EQ(doc.m_comm.m_cmdTimeout, 3000u);
            }
        } else {
            EXPECT_EQ(doc.m_settings.link.baudRate, 115200);
            EXPECT_EQ(doc.m_comm.m_breakMode, 2);
            EXPECT_EQ(doc.m_comm.m_autoConnect, 1);
        }
        // The flag was set by hand without a real start, so it is taken back by hand before the
        // document is disconnected and closed.
        doc.m_bCollecting = 0;
        doc.Disconnect();
        f.Close();
        f.prompt.Clear();
    }
}

// A port chosen in the settings that does not open, when none has opened
// yet: no port is set. The stored port that did not open at the start stays
// while the person leaves it as it is.
TEST_F(Conn, ARefusedPortWithoutOneThatOpenedLeavesNone)
{
    f.store.WriteProfileString("Settings", "SerialPort", "/nonexistent/ttyS0");
    CDeployDoc& doc = Make();  // the stored port did not open
    std::string typed;
    // The callback refers to the variable itself, so filling it later changes what the second
    // dialog returns without a new callback.
    f.dialogs.comm = [&](CommModel& m) {
        if (!typed.empty())
            m.port = typed;
        return DialogResult::OK;
    };
    f.prompt.Clear();
    doc.OnSerialPort();
    EXPECT_EQ(LastMessage(), "Unable to open port.\r\r/nonexistent/ttyS0: No such file or directory");
    EXPECT_EQ(doc.m_settings.link.serialPort, "/nonexistent/ttyS0");

    typed = "/nonexistent/ttyQ8";
    doc.OnSerialPort();
    EXPECT_EQ(LastMessage(), "Unable to open port.\r\r/nonexistent/ttyQ8: No such file or directory\r\r"
                             "/nonexistent/ttyQ8 is not taken: no serial port is set.");
    EXPECT_EQ(doc.m_settings.link.serialPort, "");
    EXPECT_FALSE(doc.m_comm.IsOpen());
}

} // namespace

namespace
{

// All link fields are filled once and only the kind changes, so each text must pick its own parts.
// The rate passed in appears only for kind 0; kind 1 shows address and port, kind 2 the port
// alone.
TEST(LinkText, ByLinkKind)
{
    apptest::DocFixture f;
    CDeployDoc& doc = f.Make();
    struct Case {
        int kind;
        const char* text;
    } cases[] = {{0, "/dev/ttyUSB0 - 9600 - 5s"}, {1, "10.0.0.7:4001 - 5s"}, {2, "4001 - 5s"}};
    doc.m_settings.link.serialPort = "/dev/ttyUSB0";
    doc.m_settings.link.ipAddress = "10.0.0.7";
    doc.m_settings.link.ipPort = 4001;
    doc.m_settings.link.commTimeout = 5;
    for (const Case& c : cases) {
        doc.m_settings.link.linkType = c.kind;
        EXPECT_EQ(doc.GetLinkText(9600), c.text);
    }
}

// With the fixed-rate switch the call reports success without touching the link. The second
// document, built without the switch, is the counterpart: the same call fails there because no
// port is open.
TEST(SetBaudRate, LeftAloneWithAFixedRate)
{
    CCmdLineInfo switches;
    switches.m_bFixedBaud = 1;
    apptest::DocFixture f(&switches);
    CDeployDoc& doc = f.Make();
    // No port is open: any attempt to change the rate would fail.
    EXPECT_TRUE(doc.SetBaudRate(19200));
    f.Close();
    apptest::DocFixture g;
    CDeployDoc& other = g.Make();
    EXPECT_FALSE(other.SetBaudRate(19200));
}

} // namespace

namespace
{

// The sensor record of an auxiliary instrument reaches the document while its
// reader's port is open; records of other kinds and empty slots are ignored.
TEST(AuxData, SensorRecordOfAnOpenReader)
{
    testsupport::SimulatedInstrument aux{testsupport::LineKind::Pty};
    // Declared before the fixture, so it outlives the document that only points to it.
    CXqComm reader;
    reader.m_sensorData.m_heading = 123.4;
    apptest::DocFixture f;
    CDeployDoc& doc = f.Make();
    doc.m_settings.aux[2].reader = &reader;
    struct Case {
        const char* name;
        int slot, kind;
        bool open;
        bool copied;
    } cases[] = {
        {"closed reader", 2, 0, false, false},       {"open reader", 2, 0, true, true},
        {"another kind", 2, 3, true, false},         {"an empty slot", 3, 0, true, false},
        {"a slot out of range", 10, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The port is opened once and stays open for the later rows; nothing closes it again, so
        // the row with the closed reader has to come first.
        if (c.open && !reader.IsOpen()) {
            ASSERT_TRUE(aux.Connect(reader));
        }
        // Cleared in each round; otherwise the 123.4 copied by the second row would still be there
        // and look like a copy in the rows after it.
        doc.m_sensor2.m_heading = 0.0;
        f.views.dataViewUpdates = 0;
        doc.OnAuxData(c.slot, c.kind);
        EXPECT_EQ(doc.m_sensor2.m_heading, c.copied ? 123.4 : 0.0);
        EXPECT_EQ(f.views.dataViewUpdates, c.copied ? 1 : 0);
    }
    doc.m_settings.aux[2].reader = nullptr;
}

} // namespace
