// The serial-port settings dialog under the offscreen platform: the port
// list with a typed path, the rate lists by driver and mode, the SD-card
// box and the locked form.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>

#include "dialogs/comm_dlg.h"
#include "support/gui_app.h"
#include "support/scripted.h"

namespace {

using testsupport::GuiApp;
using testsupport::PromptScope;
using testsupport::ScriptedPrompt;

// Drives the serial-port dialog without a user: Prepare fills its public members, InitDialog
// carries them into the controls, and the tests then read the controls or change them. OnOK
// carries the choices back into the same members, which are checked last. Values that differ from
// the defaults of Prepare must therefore be set after Prepare and before InitDialog. The
// application object is made in SetUp, before a test body builds its first widget.
class CommDlgTest : public ::testing::Test {
protected:
    void SetUp() override { GuiApp(); }
    static void Prepare(CCommDlg& dlg)
    {
        dlg.m_ports = {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/serial/by-id/usb-Adapter_A1-if00-port0"};
        dlg.m_strPort = "/dev/ttyUSB0";
        dlg.m_nBaudRate = 9600;
        dlg.m_nHighBaudRate = 115200;
        dlg.m_nLatency = 2;
        dlg.m_nTimeout = 1;
    }
    static QComboBox* Box(QWidget* dlg, int id) { return qobject_cast<QComboBox*>(FindControl(dlg, id)); }

    ScriptedPrompt prompt;
    // Declared after prompt because it is built from it; members are destroyed in reverse order,
    // so prompt outlives the scope.
    PromptScope scope{prompt};
};

TEST_F(CommDlgTest, ListsByDriverAndMode)
{
    struct Case {
        bool fast, expert;
        int baud, recorder;
        // The fast driver alone lengthens just the recorder list, from 10 to 12 rates; expert mode
        // on top of it lengthens the baud list too.
        bool latencyShown;
    } cases[] = {{false, false, 10, 10, false}, {true, false, 10, 12, true}, {true, true, 12, 12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fast << c.expert);
        CCommDlg dlg;
        Prepare(dlg);
        dlg.m_bFastDriver = c.fast;
        dlg.m_bExpert = c.expert;
        dlg.InitDialog();
        EXPECT_EQ(dlg.m_cbBaud->count(), c.baud);
        EXPECT_EQ(dlg.m_cbRecorderBaud->count(), c.recorder);
        EXPECT_EQ(dlg.m_cbBaud->currentText(), "9600");
        EXPECT_EQ(dlg.m_cbRecorderBaud->currentText(), "115200");
        EXPECT_EQ(FindControl(&dlg, CCommDlg::kLatency)->isVisibleTo(&dlg), c.latencyShown);
        EXPECT_FALSE(FindControl(&dlg, CCommDlg::kRts)->isVisibleTo(&dlg));
        EXPECT_FALSE(FindControl(&dlg, CCommDlg::kSdCard)->isVisibleTo(&dlg));
        EXPECT_EQ(dlg.m_cbPort->count(), 3);
        // Prepare stores /dev/ttyUSB0, the second of its three ports, hence index 1.
        EXPECT_EQ(dlg.m_cbPort->currentIndex(), 1);
    }
}

TEST_F(CommDlgTest, PortChosenOrTyped)
{
    struct Case {
        const char* name;
        const char* stored;
        int pick;            // -1: keep; else the list item chosen
        const char* typed;   // nullptr: nothing typed
        const char* port;
    } cases[] = {
        {"stored and listed", "/dev/ttyUSB0", -1, nullptr, "/dev/ttyUSB0"},
        {"stored, gone from the list", "/dev/ttyUSB7", -1, nullptr, "/dev/ttyUSB7"},
        {"picked from the list", "/dev/ttyUSB7", 2, nullptr, "/dev/serial/by-id/usb-Adapter_A1-if00-port0"},
        {"a pseudo-terminal typed", "/dev/ttyUSB0", -1, " /dev/pts/7 ", "/dev/pts/7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCommDlg dlg;
        Prepare(dlg);
        dlg.m_strPort = c.stored;
        dlg.InitDialog();
        // Holds for /dev/ttyUSB7 as well: a stored port missing from the list still shows as the
        // edit text.
        EXPECT_EQ(dlg.m_cbPort->currentText().toStdString(), c.stored);
        if (c.pick >= 0)
            dlg.m_cbPort->setCurrentIndex(c.pick);
        // Setting the edit text leaves the current index on /dev/ttyUSB0, so the expected
        // /dev/pts/7 shows that OnOK goes by the text, with the surrounding blanks removed.
        if (c.typed != nullptr)
            dlg.m_cbPort->setEditText(QString::fromUtf8(c.typed));
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(dlg.m_strPort, c.port);
    }
}

TEST_F(CommDlgTest, RatesSdCardAndLock)
{
    // A stored rate the list does not offer keeps its value on OK.
    CCommDlg dlg;
    Prepare(dlg);
    dlg.m_nBaudRate = 600000;
    dlg.m_bOvi = true;
    dlg.InitDialog();
    // With no item selected there is no rate to read back, so OnOK has to leave 600000 alone.
    EXPECT_EQ(dlg.m_cbBaud->currentIndex(), -1);
    EXPECT_TRUE(FindControl(&dlg, CCommDlg::kSdCard)->isVisibleTo(&dlg));
    dlg.OnOK();
    EXPECT_EQ(dlg.m_nBaudRate, 600000);

    // The SD card sets both lists to 115200 and turns the search off; the
    // uncheck leaves them so.
    CCommDlg sd;
    Prepare(sd);
    sd.m_bOvi = true;
    // Starts switched on, so that the cleared search box below can only come from the SD-card
    // click.
    sd.m_bSearch = 1;
    sd.InitDialog();
    auto* box = qobject_cast<QAbstractButton*>(FindControl(&sd, CCommDlg::kSdCard));
    // A click toggles the box and also emits the clicked signal, which setChecked would not.
    box->click();
    EXPECT_EQ(sd.m_cbBaud->currentText(), "115200");
    EXPECT_EQ(sd.m_cbRecorderBaud->currentText(), "115200");
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(FindControl(&sd, CCommDlg::kSearch))->isChecked());
    box->click();
    EXPECT_EQ(sd.m_cbBaud->currentText(), "115200");
    sd.OnOK();
    EXPECT_EQ(sd.m_nBaudRate, 115200);
    EXPECT_EQ(sd.m_nHighBaudRate, 115200);
    EXPECT_EQ(sd.m_bSearch, 0);
    // The second click unchecked the box, so 0 is stored although both rates stay at 115200.
    EXPECT_EQ(sd.m_bSdCard, 0);

    // A port in use: the port and both lists are locked.
    CCommDlg locked;
    Prepare(locked);
    locked.m_bLocked = 1;
    locked.InitDialog();
    for (int id : {CCommDlg::kPort, CCommDlg::kBaud, CCommDlg::kRecorderBaud})
        EXPECT_FALSE(FindControl(&locked, id)->isEnabled()) << id;
    // The lock is partial: the timeout can still be changed.
    EXPECT_TRUE(FindControl(&locked, CCommDlg::kTimeout)->isEnabled());
}

}  // namespace
