// The terminal, the CT sensor set-up, the port page and the modem dialog.
#include "dialogs/ct_sensor_dlg.h"
#include "dialogs/modem_dlg.h"
#include "dialogs/port_page.h"
#include "dialogs/term_dlg.h"
#include "gallery.h"

// Shows the terminal in text and binary mode, the CT sensor and port pages, and the modem dialog,
// with no device opened by the entries. Values set before InitDialog are there when the controls
// are set up; what is added later, such as terminal text or sensor readings, has to be pushed to
// the screen by a further call.
GALLERY_ENTRY(terminal, "Terminal (a break, typed commands with echo, the instrument's answers)")
{
    auto dlg = std::make_unique<CTermDlg>();
    dlg->InitDialog();
    CTermREdit* pane = dlg->Pane();
    // Each append names its source, received or echoed. 0x06 is the ASCII acknowledge character,
    // sent here in pairs.
    pane->AppendText("\r\nConfirm:\r\n\x06\x06", CTermScreen::kReceived);
    pane->AppendText("MC", CTermScreen::kEcho);
    pane->AppendText("\x06\x06", CTermScreen::kReceived);
    pane->AppendText("ID", CTermScreen::kEcho);
    pane->AppendText("ZLR 1234\x06\x06", CTermScreen::kReceived);
    pane->AppendText("XX", CTermScreen::kEcho);
    // 0x15 is the ASCII negative acknowledge, so the command XX is shown as refused.
    pane->AppendText("\x15\x15", CTermScreen::kReceived);
    return dlg;
}

GALLERY_ENTRY(terminal_binary, "Terminal (binary mode: 20 bytes dumped, 16 a line)")
{
    auto dlg = std::make_unique<CTermDlg>();
    dlg->m_bBinaryMode = 1;
    dlg->InitDialog();
    // The pane has a binary flag of its own, which must be on before the bytes are appended.
    dlg->Pane()->m_bBinaryMode = true;
    std::string bytes;
    // The first byte, 0xA5, lies outside ASCII; the other 19 run from 0x31 to 0x43 and are
    // printable. At 16 a line this gives one full line and one of 4 bytes.
    for (int i = 0; i < 20; ++i)
        bytes += static_cast<char>(i == 0 ? 0xA5 : 0x30 + i);
    dlg->Pane()->AppendText(bytes, CTermScreen::kReceived);
    return dlg;
}

GALLERY_ENTRY(ct_sensor_dialog, "Serial CT Sensor Configuration (SBE 37-SM, a sample shown)")
{
    auto dlg = std::make_unique<CCTSensorConfigDlg>();
    dlg->m_ports = {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"};
    dlg->m_strPort = "/dev/ttyUSB1";
    dlg->m_nSensor = 1;
    dlg->m_nAverage = 4;
    dlg->InitDialog();
    CCTDData sample;
    sample.m_conductivity = 4.2914;
    sample.m_temperature = 15.0;
    // The sample sets conductivity and temperature only; the salinity text comes out of
    // SampleTexts.
    const CtSampleTexts texts = SampleTexts(sample);
    dlg->m_strConductivity = texts.conductivity;
    dlg->m_strTemperature = texts.temperature;
    dlg->m_strSalinity = texts.salinity;
    // The texts were assigned after InitDialog, so they need this call, with false meaning from
    // members to controls, to appear.
    dlg->UpdateData(false);
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(port_page, "Port (an auxiliary device's port, odd parity)")
{
    auto dlg = std::make_unique<CPortSettingsPpg>();
    dlg->m_ports = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"};
    dlg->m_values.port = "/dev/ttyUSB0";
    dlg->m_values.baudRate = 19200;
    dlg->m_values.dataBits = 7;
    dlg->m_values.parity = 1;
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(modem_dialog, "Modem Connection (automatic download every 60 minutes)")
{
    auto dlg = std::make_unique<CModemDlg>();
    dlg->m_autoDownload = 1;
    dlg->m_connectInterval = 60;
    dlg->m_maxRedials = 3;
    dlg->m_phoneNumber = "+47 5555 0100";
    dlg->m_dialTimeout = 60;
    // In the Hayes command set, M0 turns the speaker off and &D2 makes the modem hang up when DTR
    // drops.
    dlg->m_initString = "ATM0&D2";
    dlg->m_redialWait = 10;
    dlg->m_downloadFolder = "/home/user/data/download";
    dlg->m_exportAscii = 1;
    dlg->m_asciiFolder = "/home/user/data/ascii";
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}
