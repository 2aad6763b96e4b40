// The port page's lists against a link's settings (the parity entries and
// codes both ways) and the modem dialog's interval checks and refusals.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

#include "dialogs/modem_dlg.h"
#include "dialogs/port_page.h"
#include "platform/string_table.h"
#include "support/gui_app.h"
#include "support/scripted.h"

namespace {

QComboBox* Combo(QWidget* w, int id)
{
    return static_cast<QComboBox*>(FindControl(w, id));
}

TEST(PortPage, ParityEntriesAndCodesBothWays)
{
    // Entry shown -> the port's code.
    const struct {
        const char* entry;
        int code;
    } table[] = {{"None", 0}, {"Even", 2}, {"Odd", 1}, {"Mark", 3}, {"Space", 4}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(table[i].entry);
        EXPECT_STREQ(kPortPageParities[i], table[i].entry);
        EXPECT_EQ(ParityCodeOfIndex(i), table[i].code);
        EXPECT_EQ(ParityIndexOfCode(table[i].code), i);
    }
    EXPECT_EQ(ParityIndexOfCode(5), -1);
    EXPECT_EQ(ParityCodeOfIndex(-1), -1);
}

TEST(PortPage, ValuesFromAndBackToTheLinkSettings)
{
    testsupport::GuiApp();
    LinkSettings link;
    link.serialPort = "/dev/ttyUSB0";
    link.baudRate = 38400;
    link.dataBits = 7;
    link.parity = 1;        // odd
    link.stopBits = 2;
    link.flowControl = 1;

    CPortSettingsPpg page;
    page.m_ports = {"/dev/ttyS0", "/dev/ttyUSB0"};
    page.m_values = PortPageFromLink(link);
    page.InitDialog();
    EXPECT_EQ(Combo(&page, CPortSettingsPpg::kPort)->currentText(), "/dev/ttyUSB0");
    EXPECT_EQ(Combo(&page, CPortSettingsPpg::kBaudRate)->currentText(), "38400");
    EXPECT_EQ(Combo(&page, CPortSettingsPpg::kDataBits)->currentText(), "7");
    EXPECT_EQ(Combo(&page, CPortSettingsPpg::kParity)->currentText(), "Odd");
    EXPECT_EQ(Combo(&page, CPortSettingsPpg::kStopBits)->currentText(), "2");
    EXPECT_EQ(Combo(&page, CPortSettingsPpg::kFlowControl)->currentText(), "Hardware");

    // The person picks even parity, no flow control, the other port, 5 bits.
    Combo(&page, CPortSettingsPpg::kParity)->setCurrentIndex(1);
    Combo(&page, CPortSettingsPpg::kFlowControl)->setCurrentIndex(2);
    Combo(&page, CPortSettingsPpg::kPort)->setCurrentIndex(0);
    Combo(&page, CPortSettingsPpg::kDataBits)->setCurrentIndex(0);
    page.OnOK();
    PortPageToLink(page.m_values, link);
    EXPECT_EQ(link.serialPort, "/dev/ttyS0");
    EXPECT_EQ(link.baudRate, 38400);
    EXPECT_EQ(link.dataBits, 5);
    EXPECT_EQ(link.parity, 2);
    EXPECT_EQ(link.stopBits, 2);
    EXPECT_EQ(link.flowControl, 2);
}

TEST(PortPage, PortAndRateTheListsDoNotHold)
{
    testsupport::GuiApp();
    CPortSettingsPpg page;
    page.m_ports = {"/dev/ttyS0"};
    page.m_values.port = "/dev/ttyUSB7";
    page.m_values.baudRate = 230400;   // found by the baud-rate search
    page.InitDialog();
    EXPECT_EQ(Combo(&page, CPortSettingsPpg::kPort)->currentIndex(), -1);
    EXPECT_EQ(Combo(&page, CPortSettingsPpg::kBaudRate)->currentIndex(), -1);
    page.OnOK();
    // Looking at the page and pressing OK loses neither of them.
    EXPECT_EQ(page.m_values.port, "/dev/ttyUSB7");
    EXPECT_EQ(page.m_values.baudRate, 230400u);
}

ModemPlan Plan(unsigned profile, unsigned average, unsigned beams, unsigned cells)
{
    ModemPlan p;
    p.profileInterval = profile;
    p.averageInterval = average;
    p.beams = beams;
    p.cells = cells;
    p.frequency = 1000000.0;
    return p;
}

TEST(ModemDialog, IntervalChecksAgainstThePlan)
{
    ModemPlan waves = Plan(600, 60, 3, 20);
    waves.waves = true;
    waves.waveInterval = 600;
    waves.waveSamples = 400;
    waves.waveRateCode = 1;   // 2 Hz: a burst of 200 s
    ModemPlan slowWaves = waves;
    slowWaves.frequency = 400000.0;   // 0.75 Hz whatever the code: 533 s
    ModemPlan noProfile = Plan(0, 0, 3, 20);
    ModemPlan noBursts = waves;
    noBursts.waveInterval = 0;
    ModemPlan otherType = Plan(600, 60, 3, 20);
    otherType.instrumentType = 2;

    const struct {
        const char* name;
        ModemPlan plan;
        int minutes;
        int baud;
        std::vector<unsigned> messages;
    } cases[] = {
        // 420 s < 600 s, and no whole number of profiles.
        {"7 minutes of 600 s profiles", Plan(600, 60, 3, 20), 7, 9600, {IDS_MODEM_SHORTER, IDS_MODEM_NOT_MULTIPLE}},
        {"one profile a connection", Plan(600, 60, 3, 20), 10, 9600, {}},
        // 600 profiles of 1320 bytes take 917 s at 9600 baud; 5 s are spare.
        {"too much for the spare time", Plan(60, 55, 4, 100), 600, 9600, {IDS_MODEM_TOO_LONG}},
        {"an hour at 115200", Plan(60, 30, 4, 100), 60, 115200, {}},
        // 30 s spare: 53 profiles of 1320 bytes take 20.04 s + 10 s at 38400
        // baud, 52 take 19.66 s + 10 s.
        {"just too long at 38400", Plan(60, 30, 4, 100), 53, 38400, {IDS_MODEM_TOO_LONG}},
        {"just fits at 38400", Plan(60, 30, 4, 100), 52, 38400, {}},
        // 300 + 9660 bytes take 21.4 s; 340 s spare at 2 Hz, 7 s at 0.75 Hz.
        {"burst fits at 2 Hz", waves, 10, 9600, {}},
        {"burst too long at 0.75 Hz", slowWaves, 10, 9600, {IDS_MODEM_TOO_LONG}},
        {"zero profile interval", noProfile, 10, 9600, {IDS_MODEM_ZERO_INTERVAL}},
        {"zero burst interval", noBursts, 10, 9600, {IDS_MODEM_ZERO_INTERVAL}},
        {"zero rate", Plan(600, 60, 3, 20), 10, 0, {IDS_MODEM_ZERO_INTERVAL}},
        {"another instrument type", otherType, 7, 9600, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ModemIntervalMessages(c.plan, c.minutes, c.baud), c.messages);
    }
    // Bytes per profile are rounded up to an even number: (3 x 5 + 40) x 3 = 165 -> 166.
    EXPECT_EQ(ModemDownloadBytes(Plan(60, 0, 3, 5), 120), 332.0);
}

TEST(ModemDialog, FindingsKeepTheDialogOpenOnlyWhenAnsweredOk)
{
    testsupport::GuiApp();
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
    auto make = [](int autoDownload) {
        auto dlg = std::make_unique<CModemDlg>();
        dlg->m_plan = Plan(600, 60, 3, 20);
        dlg->m_autoDownload = autoDownload;
        dlg->m_connectInterval = 7;
        dlg->m_maxRedials = 3;
        dlg->m_dialTimeout = 60;
        dlg->m_redialWait = 10;
        dlg->InitDialog();
        return dlg;
    };

    // Without automatic download: no check, and the download controls are off.
    auto off = make(0);
    EXPECT_FALSE(FindControl(off.get(), CModemDlg::kConnectInterval)->isEnabled());
    off->OnOK();
    EXPECT_EQ(off->result(), IDOK);
    EXPECT_EQ(prompt.Count(), 0u);

    // Cancel to the first finding goes on to the next; OK to it keeps the dialog.
    auto on = make(1);
    EXPECT_TRUE(FindControl(on.get(), CModemDlg::kConnectInterval)->isEnabled());
    prompt.QueueAnswer(IDCANCEL);
    prompt.QueueAnswer(IDOK);
    on->OnOK();
    EXPECT_NE(on->result(), IDOK);
    ASSERT_EQ(prompt.Count(), 2u);
    EXPECT_EQ(prompt.History()[0].text, plat::LoadString(IDS_MODEM_SHORTER));
    EXPECT_EQ(prompt.History()[1].text, plat::LoadString(IDS_MODEM_NOT_MULTIPLE));

    // Cancel to every finding closes it with OK.
    prompt.Clear();
    prompt.QueueAnswer(IDCANCEL);
    prompt.QueueAnswer(IDCANCEL);
    on->OnOK();
    EXPECT_EQ(on->result(), IDOK);

    // The interval's box takes no 0: nothing below 1 reaches the checks.
    auto* interval = static_cast<QSpinBox*>(FindControl(on.get(), CModemDlg::kConnectInterval));
    interval->setValue(0);
    EXPECT_EQ(interval->value(), 1);
}

}  // namespace
