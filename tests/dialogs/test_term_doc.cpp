// The terminal and CT sensor commands of the document: the terminal on the
// simulated instrument (a break and typed commands at the link's rate, with
// either kind of break), the port opened for it and closed afterwards; the
// CT sensor set-up's settings in and out.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "comm/protocol_values.h"
#include "dialogs/term_screen.h"
#include "dialogs/term_session.h"
#include "document/doc_fakes.h"
#include "platform/string_table.h"
#include "support/scripted.h"
#include "support/simulated_instrument.h"

using testsupport::LineKind;
using testsupport::QueueMessageTarget;

namespace {

// Stands in for the real dialogs: counts the terminal runs, notes what it was handed and lets a
// test act through a callback. Without a callback the terminal ends with OK and the CT sensor
// dialog with Cancel.
class TermDialogs : public apptest::FakeDialogs {
public:
    DialogResult RunTerminal(TerminalModel& model) override
    {
        ++terminals;
        portOpenInDialog = model.link != nullptr && model.link->IsOpen();
        return terminal ? terminal(model) : DialogResult::OK;
    }
    DialogResult RunCtSensor(CtSensorModel& model) override
    {
        // A copy from before the callback edits the model, so ctSeen holds the values as the
        // document passed them.
        ctSeen.push_back(model);
        return ct ? ct(model) : DialogResult::Cancel;
    }
    std::function<DialogResult(TerminalModel&)> terminal;
    std::function<DialogResult(CtSensorModel&)> ct;
    int terminals = 0;
    bool portOpenInDialog = false;
    std::vector<CtSensorModel> ctSeen;
};

// What the terminal shows until the text appears (or time is up).
std::string ShowUntil(CTermSession& session, QueueMessageTarget& target, CTermScreen& screen, const std::string& text)
{
    // Time running out is not reported: the text shown so far is returned either way, and callers
    // find out by comparing it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    QueueMessageTarget::Message m{};
    while (screen.Utf8().find(text) == std::string::npos && std::chrono::steady_clock::now() < until)
        if (target.Take(m, 50))
            screen.Append(session.TakeReceived(), CTermScreen::kReceived);
    return screen.Utf8();
}

// Serial settings go into the store first and the document is built only in Make(), so a test can
// add further settings in between, as the CT sensor test does.
struct DocWithDialogs {
    explicit DocWithDialogs(const std::string& port, int rate, int breakMode)
    {
        f.store.WriteProfileString("Settings", "SerialPort", port);
        f.store.WriteProfileString("Settings", "BaudRate", std::to_string(rate));
        f.store.WriteProfileString("Settings", "Break", std::to_string(breakMode));
        f.store.WriteProfileString("Settings", "BaudSearch", "0");
    }
    CDeployDoc& Make()
    {
        // The document gets plain pointers to members of this struct. doc is declared last, so it
        // is destroyed before them.
        DocSeams seams{&f.files, &dialogs, &f.frame, &f.views, &f.store, nullptr};
        doc = std::make_unique<CDeployDoc>(f.app, seams);
        return *doc;
    }
    apptest::DocFixture f{nullptr, false};
    TermDialogs dialogs;
    std::unique_ptr<CDeployDoc> doc;
};

TEST(TerminalCommand, BreakAndCommandsReachTheInstrumentAtTheLinksRate)
{
    // A break mode of 0 is a hardware break, 1 a soft one. A pseudo-terminal does not carry a
    // hardware break, so that case uses the in-process line.
    const struct {
        const char* name;
        LineKind line;
        int rate;
        int breakMode;
    } cases[] = {
        {"soft break, 9600", LineKind::Pty, 9600, 1},
        {"soft break, 115200", LineKind::Pty, 115200, 1},
        {"hardware break, 38400", LineKind::InProcess, 38400, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::SimulatedInstrument inst(c.line);
        ASSERT_TRUE(inst.Ok());
        inst.Sim().SetBaudRate(static_cast<std::uint32_t>(c.rate));
        inst.Sim().SetState(protocol::kStateCommand);
        inst.Sim().SetIdentification("ZLR 1234");
        inst.Sim().SetBreakAnswer("\r\nConfirm:\r\n");
        DocWithDialogs d(inst.PortName(), c.rate, c.breakMode);
        CDeployDoc& doc = d.Make();
        // With the port closed beforehand, OnTerminal has to open it, and so also has to close it
        // afterwards.
        doc.m_comm.Close();

        std::string shown;
        d.dialogs.terminal = [&](TerminalModel& model) {
            EXPECT_EQ(model.link, &doc.m_comm);
            CTermSession session(model.link);
            QueueMessageTarget target;
            CTermScreen screen;
            EXPECT_TRUE(session.Start(&target));
            EXPECT_TRUE(session.SendBreak());
            // The answer to the break, then to each command, with its two
            // acknowledges; typed in lower case, sent in upper case.
            const std::string ack2 = "\u00b6\u00b6";
            // The pane shows CR LF as one line break and an acknowledge as a pilcrow, so the
            // simulated "\r\nConfirm:\r\n" becomes "\nConfirm:\n" followed by two marks.
            std::string expected = "\nConfirm:\n" + ack2;
            ShowUntil(session, target, screen, expected);
            for (const char* command : {"mc", "id"}) {
                const std::vector<BYTE> bytes = TermCommandBytes(command, false);
                EXPECT_TRUE(session.Send(bytes.data(), bytes.size()));
                // The expected text grows with each answer: "mc" brings two marks only, "id"
                // brings ZLR 1234 and two marks. Waiting for the whole text so far keeps the next
                // command from overtaking an answer.
                expected += (command[0] == 'i' ? "ZLR 1234" : "") + ack2;
                ShowUntil(session, target, screen, expected);
            }
            shown = screen.Utf8();
            // The reader posts to target, a local of this callback, so it has to stop before the
            // callback returns.
            EXPECT_TRUE(session.StopReader());
            return DialogResult::OK;
        };
        doc.OnTerminal();
        EXPECT_EQ(d.dialogs.terminals, 1);
        EXPECT_TRUE(d.dialogs.portOpenInDialog);
        EXPECT_EQ(shown, "\nConfirm:\n\u00b6\u00b6\u00b6\u00b6ZLR 1234\u00b6\u00b6");
        EXPECT_EQ(inst.Sim().State(), protocol::kStateCommand);
        // Exactly one break of the configured kind, which shows that the setting reached the link.
        if (c.breakMode == 0)
            EXPECT_EQ(inst.Sim().HardwareBreaks(), 1);
        else
            EXPECT_EQ(inst.Sim().SoftBreaks(), 1);
        // The port the terminal opened is closed again.
        EXPECT_FALSE(doc.m_comm.IsOpen());
    }
}

TEST(TerminalCommand, PortThatCannotOpenShowsNoTerminal)
{
    DocWithDialogs d("/nonexistent/ttyS9", 9600, 1);
    CDeployDoc& doc = d.Make();
    // Drops messages from building the document, so that the count below is the terminal's alone.
    d.f.prompt.Clear();
    doc.OnTerminal();
    EXPECT_EQ(d.dialogs.terminals, 0);
    ASSERT_EQ(d.f.prompt.Count(), 1u);
    EXPECT_EQ(d.f.prompt.History().back().text, plat::LoadString(IDS_UNABLE_TO_OPEN_PORT));
}

TEST(TerminalCommand, ModemLinkKeepsItsPortOpen)
{
    testsupport::SimulatedInstrument inst(LineKind::Pty);
    ASSERT_TRUE(inst.Ok());
    DocWithDialogs d(inst.PortName(), 115200, 1);
    CDeployDoc& doc = d.Make();
    // With this flag set the terminal leaves the port open when it ends; it is cleared again
    // before the document is destroyed.
    doc.m_comm.m_keepPortOpen = 1;
    doc.OnTerminal();
    EXPECT_EQ(d.dialogs.terminals, 1);
    EXPECT_TRUE(doc.m_comm.IsOpen());
    doc.m_comm.m_keepPortOpen = 0;
}

TEST(CtSensorCommand, SettingsInAndBackAfterDoneOnly)
{
    testsupport::SimulatedInstrument inst(LineKind::Pty);
    ASSERT_TRUE(inst.Ok());
    DocWithDialogs d(inst.PortName(), 115200, 1);
    d.f.store.WriteProfileString("Settings\\CTSensor", "CommPort", "/dev/ttyUSB3");
    d.f.store.WriteProfileString("Settings\\CTSensor", "BaudRate", "19200");
    d.f.store.WriteProfileString("Settings\\CTSensor", "CTSensor", "1");
    d.f.store.WriteProfileString("Settings\\CTSensor", "AverageInterval", "7");
    CDeployDoc& doc = d.Make();
    // Opened here so that the check further down can show the command closing it.
    ASSERT_TRUE(doc.m_comm.Open(inst.PortName()));

    // Cancel: seen with the stored values, nothing taken back; the
    // instrument's port was let go.
    doc.OnSerialCTSensor();
    ASSERT_EQ(d.dialogs.ctSeen.size(), 1u);
    EXPECT_EQ(d.dialogs.ctSeen[0].port, "/dev/ttyUSB3");
    EXPECT_EQ(d.dialogs.ctSeen[0].baudRate, 19200);
    EXPECT_EQ(d.dialogs.ctSeen[0].sensorModel, 1);
    EXPECT_EQ(d.dialogs.ctSeen[0].average, 7);
    EXPECT_FALSE(doc.m_comm.IsOpen());

    // Done: all four back, the long device path whole.
    const std::string longPath = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    // Each value differs from the stored one (rate 19200 to 9600, model 1 to 0, average 7 to 42),
    // so a field that was not taken back would show.
    d.dialogs.ct = [&](CtSensorModel& m) {
        m.port = longPath;
        m.baudRate = 9600;
        m.sensorModel = 0;
        m.average = 42;
        return DialogResult::OK;
    };
    doc.OnSerialCTSensor();
    EXPECT_EQ(doc.m_settings.ctLink.serialPort, longPath);
    EXPECT_EQ(doc.m_settings.ctLink.baudRate, 9600);
    EXPECT_EQ(doc.m_settings.ctSensor, 0);
    EXPECT_EQ(doc.m_settings.ctAverage, 42);

    // During a collection the command does nothing.
    doc.m_bCollecting = 1;
    // The count stays at the two earlier runs: the dialog is not even opened.
    doc.OnSerialCTSensor();
    EXPECT_EQ(d.dialogs.ctSeen.size(), 2u);
    doc.m_bCollecting = 0;
}

}  // namespace
