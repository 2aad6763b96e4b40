// "Set Pressure Offset" (the pressure against time while the link adjusts
// the sensor's zero) and "Set Zero Pressure" (the confirmation before the
// self-running zero calibration).
#pragma once

#include "dialogs/calib_dlg_base.h"
#include "dialogs/calib_logic.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CPressureCalibDlg : public CCalibDialog {
    Q_OBJECT
public:
    enum : int { kDepth = 1545, kUnit = 1544, kStartStop = 1371, kProduction = 1546 };
    CPressureCalibDlg(CXqComm* comm, bool production, QWidget* parent = nullptr);

    calib::PressureCalibLogic& Logic() { return logic_; }
    void OnStartStop();
    void OnDepthKillFocus();
    void UpdateStatus();

public slots:
    void OnOK() override;
    void OnCancel() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void OnClear() override;
    void OnScaling() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    calib::PressureCalibLogic logic_;
    QLineEdit* depth_;
    QPushButton* startStop_;
    QLabel* production_;
};

class CZeroPressureDlg : public DialogBase {
    Q_OBJECT
public:
    explicit CZeroPressureDlg(QWidget* parent = nullptr);
};
