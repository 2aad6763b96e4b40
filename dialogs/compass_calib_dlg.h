// "Compass Calibration" and "Magnetometer Calibration": the live field of
// the turning instrument, the run's result, and the choice to write it into
// the instrument. The logic is calib::CompassCalibLogic and
// calib::MagnetometerCalibLogic (calib_logic.h).
#pragma once

#include <array>
#include <utility>

#include "dialogs/calib_dlg_base.h"
#include "dialogs/calib_logic.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The live values of the magnetometer dialogs: Mx, My, Mz, heading, pitch, roll.
struct LiveFields {
    std::array<QLineEdit*, 6> edits{};
    void Show(const calib::LiveTexts& t);
};

// What the compass and magnetometer dialogs share: the live values of the
// turning instrument, the field graph kept square as the window changes size,
// the graph menu's Clear and Scaling, and the instrument stopped on closing.
class CMagCalibDialog : public CCalibDialog {
    Q_OBJECT
public:
    enum : int { kMx = 1382, kMy = 1383, kMz = 1384, kHeading = 1367, kPitch = 1368, kRoll = 1369 };

    // Shows the logic's texts and plot.
    virtual void Refresh() = 0;

protected:
    CMagCalibDialog(CXqComm* comm, QWidget* parent);
    virtual calib::MagPlotLogic& PlotLogic() = 0;

    // The live value fields in their "Magnetometer" and "Tilt" groups.
    std::pair<QGroupBox*, QGroupBox*> MakeLiveGroups();
    // The plot emptied and shown; the axes are squared once the window has its size.
    void ShowEmptyPlot();

    void OnDestroy() override;
    void OnClear() override;
    void OnScaling() override;
    void resizeEvent(QResizeEvent* event) override;

    LiveFields live_;

private:
    void SquareAxes();
};

class CCompassCalibDlg : public CMagCalibDialog {
    Q_OBJECT
public:
    enum : int {
        kOffsetX = 1355, kOffsetY = 1356, kK11 = 1362, kK22 = 1366,
        kMaxError = 1451, kWarning = 1386, kInstruction = 1379, kTilt = 1469, kResetScaling = 1475,
        kStartStop = 1371, kSave = 1388,
    };
    CCompassCalibDlg(CXqComm* comm, FileDialogs* files, QWidget* parent = nullptr);

    bool m_bShowSave = false;   // "Sa&ve..." shown
    bool m_bExpert = false;     // "&Reset axis scaling" offered

    calib::CompassCalibLogic& Logic() { return logic_; }
    // "&Start" / "&Stop"; ctrlHeld asks for a raw log file first.
    void OnStartStop(bool ctrlHeld);
    void OnSave();
    void Refresh() override;

protected:
    bool OnInitDialog() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    calib::MagPlotLogic& PlotLogic() override { return logic_; }

private:
    calib::CompassCalibLogic logic_;
    std::array<QLineEdit*, 5> results_{};   // dX, dY, K[1,1], K[2,2], max error
    QCheckBox* tilt_;
    QCheckBox* resetScaling_;
    QPushButton* startStop_;
    QPushButton* save_;
};

class CMagnetometerCalibDlg : public CMagCalibDialog {
    Q_OBJECT
public:
    enum : int {
        kStep1 = 1370, kStep2 = 1374, kStep3 = 1375, kStep4 = 1377, kProcessed = 1380, kRaw = 1376,
        kMatrixFirst = 1358, kOffsetX = 1355, kOffsetY = 1356, kOffsetZ = 1357, kSamples = 1389,
        kInstruction = 1379, kWarning = 1386, kSaveToDisk = 1387, kStartStop = 1371, kSave = 1388,
    };
    CMagnetometerCalibDlg(CXqComm* comm, FileDialogs* files, QWidget* parent = nullptr);

    bool m_bShowSave = false;

    calib::MagnetometerCalibLogic& Logic() { return logic_; }
    void OnStartStop();
    void OnStep(int index);
    void Refresh() override;

protected:
    bool OnInitDialog() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    calib::MagPlotLogic& PlotLogic() override { return logic_; }

private:
    calib::MagnetometerCalibLogic logic_;
    std::array<QLineEdit*, 12> results_{};   // matrix row by row, offsets
    QLineEdit* samples_;
    std::array<QRadioButton*, 6> steps_{};
    QPushButton* startStop_;
    QPushButton* save_;
};
