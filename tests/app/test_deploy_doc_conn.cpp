// Connecting the document to the simulated instrument: the baud-rate search
// and the baud-rate questions, the instrument-type checks, the steps of the
// configuration write as the instrument receives them, and the serial-port
// settings command.
#include <gtest/gtest.h>

#include "online_fixture.h"

using apptest::Profile;
using apptest::S;

namespace {

// Runs the document's connection and configuration commands against a simulated instrument and
// compares the document's state, the messages shown, and what the instrument received or was set
// to. All tests but one loop over a table: a pass prepares the simulator and the stored settings,
// builds a new document with Make, runs the command, checks, and closes the document so the next
// pass starts afresh. Settings are stored before Make because the document starts from them.
// UserWord reads the received user record as 16-bit words, low byte first, so word 29 is bytes 58
// and 59.
WORD UserWord(const std::string& user, int n)
{
    return static_cast<WORD>(static_cast<BYTE>(user[2 * n]) | (static_cast<BYTE>(user[2 * n + 1]) << 8));
}

using Conn = apptest::OnlineFixture;

TEST_F(Conn, BaudSearchFindsTheInstrumentAtItsRate)
{
    struct Case {
        const char* name;
        int search;
        bool connected;
        std::uint32_t rateAfter;   // the instrument's rate afterwards
    } cases[] = {
        {"search on: found at 9600, moved to the setting's rate", 1, true, 115200},
        {"search off: no answer at the setting's rate", 0, false, 9600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again in every pass, because a successful search leaves the instrument at 115200.
        // With the setting at 115200 and the instrument at 9600, a plain attempt gets no answer,
        // and only the search can succeed.
        inst.Sim().SetBaudRate(9600);
        // The search ends with a break, which leaves the instrument in command mode.
        inst.Sim().SetBreakKeepsCommandMode(true);
        f.store.WriteProfileString("Settings", "BaudRate", "115200");
        f.store.WriteProfileInt("Settings", "BaudSearch", c.search);
        CDeployDoc& doc = Make();
        EXPECT_EQ(doc.Connect(true, false, false), c.connected) << doc.m_comm.m_errorText;
        EXPECT_EQ(inst.Sim().BaudRate(), c.rateAfter);
        if (!c.connected) {
            EXPECT_EQ(LastMessage(), "Unable to connect to instrument!");
        }
        // Also runs after a failed connection, and the port must be closed in both cases.
        doc.Disconnect();
        EXPECT_FALSE(doc.m_comm.IsOpen());
        f.Close();
    }
}

TEST_F(Conn, InstrumentTypes)
{
    // The message and the refusal are separate results. The first three letters of the
    // identification choose the type: STI shows its message in both modes but is refused only when
    // strict, while LBX in strict mode shows a message and still opens. With a head serial
    // beginning with A3P, the LBX row opens without a message and sets the alternative head type.
    struct Case {
        const char* name;
        const char* identification;
        const char* headSerial;
        bool strict;
        bool opened;
        const char* message;   // "" none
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
        // The same option in every row, so that the rows differ only in identification, head
        // serial and strictness.
        hw.firmwareOption = kFirmwareOptionZlr;
        testsupport::HeadFields head;
        head.serial = c.headSerial;
        // The simulator's present user record is passed back unchanged; only the hardware and head
        // records are replaced.
        inst.Sim().SetConfiguration(S(testsupport::BuildHardwareConfig(hw)), S(testsupport::BuildHeadConfig(head)),
                                    inst.Sim().User());
        CDeployDoc& doc = Make();
        // Cleared first, so that the 1 expected in the last row can only have been set by
        // OpenLink.
        doc.m_config.AltHeadType = 0;
        EXPECT_EQ(doc.OpenLink(c.strict, false), c.opened);
        EXPECT_EQ(LastMessage(), c.message);
        EXPECT_EQ(doc.m_config.AltHeadType, c.altHead);
        if (c.opened) {
            EXPECT_EQ(f.frame.panes[2], "Connected");
            EXPECT_EQ(f.frame.panes[3], inst.PortName() + " - 115200");
            EXPECT_EQ(doc.m_config.HeadBeams, 3);
        }
        doc.Disconnect();
        f.Close();
    }
}

TEST_F(Conn, TellTaleAsksForItsBaudRate)
{
    struct Case {
        const char* name;
        int answer;
        bool collecting;
        std::uint32_t rateAfter;
    } cases[] = {
        {"Cancel interrupts the start", IDCANCEL, false, 19200},
        {"OK moves the link to 9600", IDOK, true, 9600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Instrument and setting agree at 19200, so the link itself would work and the question
        // comes from the TellTale setting alone. The log is cleared so that a start found later
        // belongs to this pass.
        inst.Sim().SetBaudRate(19200);
        inst.Sim().ClearLog();
        inst.Sim().SetStream({{S(Profile(1))}, 0, 20.0, 0, false});
        f.store.WriteProfileString("Settings", "BaudRate", "19200");
        CDeployDoc& doc = Make();
        doc.m_settings.tellTale = 1;
        // Queued before the command, because the question is asked and answered inside
        // OnStartDataCollection.
        f.prompt.QueueAnswer(c.answer);
        doc.OnStartDataCollection();
        // Guards the access to the first history entry. More messages may follow the question, so
        // the count is a lower bound.
        ASSERT_GE(f.prompt.Count(), 1u);
        EXPECT_EQ(f.prompt.History()[0].text,
                  "The serial port baud rate must be 9600\rwhen using TellTale or an acoustic modem.\r\r"
                  "Press 'OK' to change it or 'Cancel' to\rinterrupt the deployment procedure.");
        EXPECT_EQ(doc.m_bCollecting, c.collecting ? 1 : 0);
        EXPECT_EQ(inst.Sim().LastStart().empty(), !c.collecting);
        // Instrument and document setting must end at the same rate. After OK both are at 9600;
        // after Cancel both stay at 19200, no start was sent and the port is closed again.
        EXPECT_EQ(inst.Sim().BaudRate(), c.rateAfter);
        EXPECT_EQ(doc.m_settings.link.baudRate, static_cast<int>(c.rateAfter));
        EXPECT_EQ(doc.m_comm.IsOpen(), c.collecting);
        if (c.collecting) {
            // Stopping asks for confirmation, so the answer has to be waiting before the call.
            f.prompt.QueueAnswer(IDYES);
            doc.OnStopDataCollection();
        }
        f.Close();
    }
}

TEST_F(Conn, ConfigurationAsTheInstrumentReceivesIt)
{
    CDeployDoc& doc = Make();
    // Set on the document before the start, which carries it over to m_comm, where it is checked
    // below.
    doc.m_settings.number = "5551234";
    inst.Sim().SetStream({{S(Profile(1))}, 0, 20.0, 0, false});
    doc.OnStartDataCollection();
    ASSERT_EQ(doc.m_bCollecting, 1) << LastMessage();
    const std::string user = inst.Sim().User();
    // 512 bytes are 256 words, so the highest word read below, 232, lies in bytes 464 and 465. The
    // assertion keeps UserWord from reading past the end of a shorter record.
    ASSERT_EQ(user.size(), 512u);
    EXPECT_EQ(UserWord(user, 29) & 0x0020, 0x0020);   // serial output of the records
    EXPECT_EQ(UserWord(user, 29) & 0x2000, 0);        // no station record
    EXPECT_EQ(UserWord(user, 36), 20002);             // the program's software version
    EXPECT_EQ(UserWord(user, 232), kStartSerialOutput);
    EXPECT_EQ(doc.m_config.Word34Bit2, 1);
    EXPECT_EQ(doc.m_comm.m_phoneNumber, "5551234");
    EXPECT_EQ(doc.m_comm.m_stationMode, 0);
    EXPECT_EQ(inst.Sim().LastStationWriteBytes(), 0u);
    f.prompt.QueueAnswer(IDYES);
    doc.OnStopDataCollection();
}

TEST_F(Conn, StationModeAndSwitches)
{
    // Each switch acts on its own part. "do" only clears Word34Bit2. "z" selects station mode and
    // adds bit 0x2000 to word 29, but only if word 232 held a recorder deployment before; with an
    // online start already there it changes nothing.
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
        f.app.cmdInfo = &switches;
        // The counts of "WS" and "CC" at the end of the pass must not include commands from an
        // earlier row.
        inst.Sim().ClearLog();
        CDeployDoc& doc = Make();
        ASSERT_TRUE(doc.Connect(true, false, false)) << LastMessage();
        // Placed between Connect and WriteConfiguration, because WriteConfiguration decides on
        // station mode from the start word it finds here.
        doc.m_comm.m_conf.SetUserWord(232, c.startBefore);
        ASSERT_TRUE(doc.WriteConfiguration()) << LastMessage();
        EXPECT_EQ(doc.m_comm.m_stationMode, c.stationMode);
        // The mask 0x2020 keeps the serial output bit 0x0020 and the station record bit 0x2000, so
        // one comparison shows both. The first is expected in every row.
        EXPECT_EQ(doc.m_comm.m_conf.GetUserWord(29) & 0x2020, c.word29Bits);
        EXPECT_EQ(doc.m_config.Word34Bit2, c.word34Bit2);
        if (c.stationMode) {
            EXPECT_EQ(doc.m_config.WpSerialOutput, 1);
            EXPECT_EQ(doc.m_config.WpOutputNmea, 0);
        }
        // WriteConfiguration above prepares the records in memory; this call sends them, so the
        // instrument's command counts are looked at only after it.
        ASSERT_TRUE(doc.SendConfiguration());
        // The station record goes instead of the user record.
        EXPECT_EQ(inst.Sim().CountOf("WS") > 0, c.stationMode == 1);
        EXPECT_EQ(inst.Sim().CountOf("CC") > 0, c.stationMode == 0);
        doc.Disconnect();
        f.Close();
        // The switches are local to this pass, so the application's pointer to them is taken back
        // before they go.
        f.app.cmdInfo = nullptr;
    }
}

TEST_F(Conn, SerialPortCommand)
{
    struct Case {
        const char* name;
        const char* commType;   // stored link kind before
        bool collecting;
        bool ok;
        const char* typedPort;   // "" keeps the simulator's
        bool openAfter;
        const char* message;
    } cases[] = {
        {"network link before, OK", "1", false, true, "", true, ""},
        {"idle, Cancel", "0", false, false, "", true, ""},
        {"collecting: locked, kept open", "0", true, true, "", true, ""},
        {"a typed port that is not there", "0", false, true, "/nonexistent/ttyQ9", false, "Unable to open port."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All values are stored again in each row, so that every document starts from the same
        // link apart from the kind under test.
        f.store.WriteProfileString("Settings", "CommType", c.commType);
        f.store.WriteProfileString("Settings", "SerialPort", inst.PortName());
        f.store.WriteProfileString("Settings", "BaudRate", "115200");
        f.store.WriteProfileString("Settings", "Break", "2");
        f.store.WriteProfileInt("Settings", "BaudSearch", 1);
        CDeployDoc& doc = Make();
        if (c.collecting) {
            ASSERT_TRUE(doc.OpenPort());
            // Set by hand on an open port instead of running a whole start, since the command only
            // needs to find the document collecting. It is put back to 0 before Disconnect.
            doc.m_bCollecting = 1;
        }
        f.dialogs.commSeen.clear();
        // Plays the user's part in the dialog: Cancel returns with the model untouched, OK changes
        // the fields first. The values differ from the stored ones, so a field that was not taken
        // over shows.
        f.dialogs.comm = [&](CommModel& m) {
            if (!c.ok)
                return DialogResult::Cancel;
            if (c.typedPort[0] != '\0')
                m.port = c.typedPort;
            m.baudRate = 57600;
            m.timeout = 3;
            m.hardBreak = 1;
            m.search = 0;
            return DialogResult::OK;
        };
        doc.OnSerialPort();
        ASSERT_EQ(f.dialogs.commSeen.size(), 1u);
        const CommModel& seen = f.dialogs.commSeen[0];
        EXPECT_EQ(seen.port, inst.PortName());
        // The recorded model holds what the dialog was given, before the changes above: still
        // 115200, not 57600.
        EXPECT_EQ(seen.baudRate, 115200);
        EXPECT_EQ(seen.hardBreak, 0);   // break mode 2 is not the hard break
        EXPECT_EQ(seen.search, 1);
        EXPECT_EQ(seen.locked, c.collecting ? 1 : 0);
        EXPECT_EQ(LastMessage(), c.message);
        EXPECT_EQ(doc.m_comm.IsOpen(), c.openAfter);
        // OK stores a serial link whatever kind was set before, even while collecting. A hard
        // break becomes break mode 0, and search off clears m_autoConnect. The port that could not
        // be opened is still kept in the settings and shown in the pane.
        if (c.ok) {
            EXPECT_EQ(doc.m_settings.link.linkType, 0);
            EXPECT_EQ(doc.m_settings.link.baudRate, 57600);
            EXPECT_EQ(doc.m_comm.m_breakMode, 0);
            EXPECT_EQ(doc.m_comm.m_autoConnect, 0);
            EXPECT_TRUE(doc.IsModified());
            EXPECT_EQ(f.frame.panes[3], (c.typedPort[0] ? std::string(c.typedPort) : inst.PortName()) + " - 57600");
            if (!c.collecting && c.openAfter) {
                // The dialog's 3 seconds arrive as 3000 milliseconds. Checked only where the port
                // was opened by this command and collection is not running.
                EXPECT_EQ(doc.m_comm.m_cmdTimeout, 3000u);
            }
        } else {
            EXPECT_EQ(doc.m_settings.link.baudRate, 115200);
            // The dialog showed mode 2 as "not hard", yet Cancel must keep 2 and not rewrite it
            // from that two-way choice.
            EXPECT_EQ(doc.m_comm.m_breakMode, 2);
            EXPECT_EQ(doc.m_comm.m_autoConnect, 1);
        }
        doc.m_bCollecting = 0;
        doc.Disconnect();
        f.Close();
        // LastMessage in the next row must not find the message of this one.
        f.prompt.Clear();
    }
}

}  // namespace
