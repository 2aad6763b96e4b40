// "Communication": the serial port (chosen from the machine's ports or typed
// as a device path), the link's baud rate, the recorder/upgrade rate, the
// read time-out, the USB-serial latency timer, the break kind, the baud-rate
// search and the SD-card option. The dialog only edits its members.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "dialogs/comm_dlg_rules.h"
#include "dialogs/dialog_base.h"

class QComboBox;

class CCommDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int {
        kPort = 1029,
        kSdCard = 1537,
        kTimeout = 1185,
        kBaud = 1037,
        kSearch = 1536,
        kRecorderLabel = 1450,
        kRecorderBaud = 1033,
        kRts = 1628,
        kHardBreak = 1312,
        kLatencyLabel = 1593,
        kLatency = 1186,
    };
    explicit CCommDlg(QWidget* parent = nullptr);

    std::string m_strPort;
    int m_nBaudRate = 9600;
    int m_nHighBaudRate = 115200;
    int m_bLocked = 0;
    QComboBox* m_cbPort = nullptr;
    QComboBox* m_cbBaud = nullptr;
    QComboBox* m_cbRecorderBaud = nullptr;
    int m_bHardBreak = 0;
    int m_nLatency = 2;
    int m_nTimeout = 1;
    int m_bSearch = 1;
    int m_bSdCard = 0;
    int m_bRts = 0;

    // Set by the opener: the machine's ports, whether the port's adapter
    // driver takes the highest rates (and has a latency timer), and the
    // expert and recorder-module switches.
    std::vector<std::string> m_ports;
    bool m_bFastDriver = false;
    bool m_bExpert = false;
    bool m_bOvi = false;

    // The rates the two lists offer, in list order.
    const SerialRateLists& Rates() const { return m_rates; }

public slots:
    void OnOK() override;
    void OnSdCard();

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    SerialRateLists m_rates;
};
