// "Temperature Calibration" (the readings against time, the correction of
// the head's temperature offset against a known temperature) and the two
// small scaling dialogs of the calibration graphs.
#pragma once

#include "dialogs/calib_dlg_base.h"
#include "dialogs/calib_logic.h"

class QLineEdit;
class QPushButton;

// "Scaling" of the pressure and temperature graphs: maximum and minimum,
// taken as entered.
class CTempScalingDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int { kMax = 1155, kMin = 1156 };
    explicit CTempScalingDlg(QWidget* parent = nullptr);
    double m_max = 0.0;
    double m_min = 0.0;

protected:
    void DoDataExchange(DataExchange& dx) override;
};

// The frame of the pressure and temperature windows, top to bottom: "Note:"
// with its text (wrapped), the group of controls, the graph (taking the
// height), and `besideDone` left of the "Done" button (IDOK), which it
// returns; the window starts 720 wide and `height` high.
class QGroupBox;
class QLabel;
QPushButton* LayOutTimePlotWindow(QWidget* dlg, QLabel* note, QGroupBox* group, QWidget* graph, QWidget* besideDone,
                                  int height);

// The menu commands of the pressure and temperature graphs: Clear starts the
// time axis afresh without points; Scaling asks for the range with
// CTempScalingDlg and applies it (false when the person cancelled).
void ClearTimePlot(calib::TimePlotLogic& logic);
bool AskTimePlotScaling(calib::TimePlotLogic& logic, QWidget* parent);

// "Scaling" of the compass and magnetometer graphs: one symmetric limit.
class CCalScalingDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int { kLimit = 1390 };
    explicit CCalScalingDlg(QWidget* parent = nullptr);
    double m_limit = 0.0;

protected:
    void DoDataExchange(DataExchange& dx) override;
};

class CTemperatureCalibDlg : public CCalibDialog {
    Q_OBJECT
public:
    enum : int { kKnown = 1405, kUnit = 1406, kStartStop = 1371, kWarning = 1386 };
    explicit CTemperatureCalibDlg(CXqComm* comm, QWidget* parent = nullptr);

    calib::TemperatureCalibLogic& Logic() { return logic_; }
    void OnStartStop();
    void Refresh();

public slots:
    void OnOK() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void OnClear() override;
    void OnScaling() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    calib::TemperatureCalibLogic logic_;
    QPushButton* startStop_;
};
