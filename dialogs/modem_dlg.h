// "Modem Connection": the modem's dialling settings and the automatic
// download (interval, redials, time-outs, folders, recorder address). With
// automatic download on, OK checks the interval against the deployment plan
// (ModemIntervalMessages) and each finding may keep the dialog open.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/dialog_base.h"
#include "dialogs/modem_logic.h"

class CModemDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int {
        kAutoDownload = 1195,
        kConnectInterval = 1179,
        kMaxRedials = 1183,
        kPhoneNumber = 1178,
        kDialTimeout = 1185,
        kDownloadFolder = 1020,
        kInitString = 1187,
        kRedialWait = 1188,
        kExportAscii = 1352,
        kAsciiFolder = 1023,
        kRecorderAddress = 1624,
        kBrowseDownload = 1206,
        kBrowseAscii = 1209,
        kOptions = 1618,
    };
    explicit CModemDlg(QWidget* parent = nullptr);

    // The plan the interval is checked against and the link's rate; set by the opener.
    ModemPlan m_plan;
    int m_nBaudRate = 9600;

    int m_autoDownload = 0;
    int m_connectInterval = 0;
    int m_maxRedials = 0;
    std::string m_phoneNumber;
    int m_dialTimeout = 0;
    std::string m_downloadFolder;
    std::string m_initString;
    int m_redialWait = 0;
    int m_exportAscii = 0;
    std::string m_asciiFolder;
    std::uint32_t m_convertOptions = 0;
    std::uint32_t m_convertValue1 = 1, m_convertValue2 = 1, m_convertValue3 = 0, m_convertValue4 = 1;
    std::string m_convertSeparator = ";";
    // The "wp" switch: the options offer the wave-processing outputs.
    bool m_waveProcessing = false;
    unsigned m_recorderAddress = 0;

public slots:
    void OnOK() override;
    void OnAutomaticDownload();
    // The conversion options of the automatic downloads.
    void OnOptions();

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void BrowseFolder(int editId);
};
