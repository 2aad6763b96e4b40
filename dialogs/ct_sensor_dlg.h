// "Serial CT Sensor Configuration": the port, model and averaging of a
// serial CT sensor; "Configure and Start" wakes and starts the sensor and the
// values it sends are shown until the dialog closes. The dialog owns the
// sensor's session (CCtSensorSession), which every way of closing stops.
#pragma once

#include <string>
#include <vector>

#include "dialogs/ct_sensor_logic.h"
#include "dialogs/dialog_base.h"
#include "dialogs/queued_target.h"

class CCTSensorConfigDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int {
        kPort = 1029,
        kSensor = 1035,
        kAverage = 1418,
        kBaudRate = 1037,
        kConductivityLabel = 1419,
        kConductivity = 1412,
        kTemperatureLabel = 1420,
        kTemperature = 1413,
        kSalinityLabel = 1421,
        kSalinity = 1414,
        kTest = 1417,
        kConfigureStart = 1371,
    };
    static constexpr int kBaudRates[10] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

    explicit CCTSensorConfigDlg(QWidget* parent = nullptr);
    ~CCTSensorConfigDlg() override;

    // The ports of the list, set by the opener.
    std::vector<std::string> m_ports;
    // Inputs, and after Done outputs.
    std::string m_strPort;
    int m_nBaudRate = 9600;
    int m_nSensor = 0;
    int m_nAverage = 1;
    // Shown values.
    std::string m_strConductivity = "0.0000";
    std::string m_strTemperature = "0.0000";
    std::string m_strSalinity = "0.0000";
    int m_bTest = 0;

    CCtSensorSession& Session() { return m_session; }

    // Takes the controls' values into the members and sets the averaging
    // range of the chosen model.
    void ReadControls();
    // Shows the latest sample.
    void OnAuxData();

public slots:
    void OnOK() override;
    void OnCancel() override;
    void OnConfigureStart();

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void SetAverageRange();

    CCtSensorSession m_session;
    QueuedMessageTarget m_target;
};
