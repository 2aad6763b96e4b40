// The property page "Port": the serial port and its line settings (rate,
// data bits, parity, stop bits, flow control) of a link. The sheet that
// shows it sets the values and the port list before it opens and takes the
// values back after OK.
#pragma once

#include <string>
#include <vector>

#include "dialogs/dialog_base.h"
#include "dialogs/port_page_logic.h"

class CPortSettingsPpg : public DialogBase {
    Q_OBJECT
public:
    enum : int {
        kPort = 1029,
        kBaudRate = 1037,
        kDataBits = 1076,
        kStopBits = 1079,
        kParity = 1073,
        kFlowControl = 1085,
    };
    explicit CPortSettingsPpg(QWidget* parent = nullptr);

    // The machine's ports, in list order; set before the page opens.
    std::vector<std::string> m_ports;
    PortPageValues m_values;

public slots:
    // Stores the selections into the values.
    void OnOK() override;

protected:
    bool OnInitDialog() override;
};
