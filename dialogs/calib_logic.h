// What the sensor calibration dialogs do, without widgets: the compass and
// magnetometer runs around the link's collector with their live plot of the
// field, the pressure-offset run that lets the link adjust the sensor's zero,
// and the temperature run that corrects the head's temperature offset
// against a known temperature. The dialogs (compass_calib_dlg.h,
// pressure_calib_dlg.h, temperature_calib_dlg.h) show these and pass the
// person's actions and the link's records on; tests drive them directly
// against the simulated instrument.
//
// Questions and messages go through plat::Prompt, files through FileDialogs.
// The link belongs to the command that opened the dialog; the logic only
// starts and stops measurements on it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "comm/xq_comm.h"
#include "document/doc_seams.h"
#include "platform/file.h"
#include "chart/chart_model.h"

namespace calib {

// Rounds half away from zero (the calibration's rounding).
double RoundHalfAway(double v);

// A user record fit to be put back into the link: sync 0xA5, id 0, 256
// words, and a correct checksum where the link enforces checksums.
bool IsValidUserBackup(const CXqConf::UserConfig& backup, bool checksumsEnforced);

// The link's user record prepared for a measurement of the pressure and
// temperature sensors only (by the link's instrument type); false, with
// nothing changed, for a type it does not know. withHardware: a hardware
// record with the wave option also clears the user word of byte 452.
bool PrepareSensorOnlyConfig(CXqComm& comm, bool withHardware);

// The end of a sensor-only run: the backup put back into the link when it is
// a valid record and, when written, also into the instrument, so that the
// instrument is left with the configuration it had before the run.
void RestoreUserBackup(CXqComm& comm, bool writeToInstrument);

// Whether the collector's result fits the instrument's twelve calibration
// words as they are now (the collector would otherwise clamp it).
bool MagResultFitsWords(const CCompassCalib& collector, const CXqConf& conf);

// The texts of a sensor record the magnetometer dialogs show.
struct LiveTexts {
    std::string mx = "0.00", my = "0.00", mz = "0.00";
    std::string heading = "0.0", pitch = "0.0", roll = "0.0";
};

// The collector's result as the dialogs show it.
struct MagResult {
    std::array<double, 9> matrix{};
    std::array<double, 3> offsets{};
    std::size_t samples = 0;
    int badSamples = 0;
    double maxError = 0.0;
};

// The common part of the compass and magnetometer runs: the field plot
// (a ring of points in one or three subsets, autoscaled on the first point
// of a run), square axes, the symmetric scaling, the head export.
class MagPlotLogic {
public:
    static constexpr int kRingSize = 5000;

    // waitTitle: the title of the progress window while the instrument
    // starts, stops or takes a result.
    MagPlotLogic(CXqComm* comm, FileDialogs* files, int subsets, unsigned waitTitle);
    virtual ~MagPlotLogic() = default;

    chart::ChartModel plot;
    // The axis limits (counts / 100).
    double xMin = -10.0, xMax = 10.0, yMin = -10.0, yMax = 10.0;
    int pointCounter = 0;
    bool autoscalePending = true;
    bool running = false;
    LiveTexts live;
    // Called when a stopped run's result is there, before any question, so
    // that the person sees what they are asked to write.
    std::function<void()> onResult;

    // Every point to no data; the counter to 0.
    void ClearPlot();
    // The plot's drawing area in pixels: the axis limits are widened so that
    // one count takes as many pixels across as up.
    void SquareAxes(int widthPx, int heightPx);
    // The limit the scaling dialog opens with, and what it gives back.
    double ScalingLimit() const;
    void ApplyScaling(double limit);
    // "Sa&ve...": the link's head record (checksum recomputed) written to a
    // ".bin" file; a file that cannot be written is reported.
    bool SaveHeadConfig();
    // "&Done" or the close box: the instrument stops.
    void Close();

    CXqComm* Comm() const { return comm_; }

protected:
    // Takes the link's sensor record (under its lock) and fills the live texts.
    CSensorData TakeSensorRecord();
    // The live texts of a record with its magnetometer sample x, y, z (counts).
    void ShowLive(const CSensorData& s, double x, double y, double z);
    // Stores one point per subset at the counter, autoscales on the first
    // point of a run with radius r and widens the axes for a later point
    // beyond them (unless the person set a scale), and moves the counter on.
    void StorePoint(const double* xs, const double* ys, double r);
    void SetLimits(double x0, double x1, double y0, double y1);
    // "Update instrument?" after a run; on Yes the result of a calculation
    // that succeeded is written when it fits the words, and the person is
    // told whether it was. True when written.
    bool UpdateInstrument(bool calculated);
    // A calibration run begun: a break, then the run's start in the mode;
    // false when the link did not start it. Stops the instrument.
    bool StartRun(int mode, BOOL tilt, int resetScaling);
    // The instrument stopped.
    void StopRun();

    CXqComm* comm_;
    FileDialogs* files_;
    unsigned waitTitle_;
    int lastWidth_ = 0, lastHeight_ = 0;
    // The axes widen for points beyond them until a scale is set by hand.
    bool followData_ = true;
};

// "Compass Calibration": one turn about the vertical axis.
class CompassCalibLogic : public MagPlotLogic {
public:
    CompassCalibLogic(CXqComm* comm, FileDialogs* files);

    std::string Title() const;
    // The two options (Reset axis scaling only with the expert switch).
    bool tiltTransform = false;
    bool resetAxisScaling = false;

    MagResult result;
    // Texts of the result fields.
    std::string OffsetText(int axis) const;   // " %.3lf "
    std::string MatrixText(int element) const;
    std::string MaxErrorText() const;         // "N/A" before the first result

    // "&Start": with ctrlHeld a raw log file is asked for first. False when
    // the link did not start (it reported its own error).
    bool Start(bool ctrlHeld);
    // "&Stop": the result calculated and shown, "Update instrument?" asked.
    void Stop();
    // A record announced by the link (kind 2: a sensor record).
    bool OnNewRecord(int kind);

    bool HasResult() const { return hasResult_; }
    // Shows a result as a run's end does.
    void SetResult(const MagResult& r)
    {
        result = r;
        hasResult_ = true;
    }
    bool RawLogOpen() const { return rawLog_.IsOpen(); }

private:
    void ClearResult();
    bool hasResult_ = false;
    plat::TextFileWriter rawLog_;
};

// "Magnetometer Calibration": step 1 with the Z axis down, step 2 with it up.
class MagnetometerCalibLogic : public MagPlotLogic {
public:
    enum Step { kStepDown = 0, kStepUp = 1, kStepY = 2, kStepX = 3, kShowProcessed = 4, kShowRaw = 5 };
    static constexpr int kOrientationDown = 1001;
    static constexpr int kOrientationUp = 1002;

    MagnetometerCalibLogic(CXqComm* comm, FileDialogs* files);

    std::string Title() const;
    int step = kStepDown;
    bool firstRecordCheck = false;
    bool orientationError = false;
    MagResult result;
    std::string Instruction() const;
    std::string ResultText(int index) const;   // 0-8 matrix, 9-11 offsets: " %.3lf "
    std::string SamplesText() const;           // " %d"
    // The result fields drawn highlighted for the current step (indices as ResultText).
    std::vector<int> HighlightedFields() const;

    // A radio button chose another step.
    void OnStep(int index);
    bool Start();
    void Stop();
    // A record: kind 2 only. An orientation that does not fit the step is
    // left in PendingError for the dialog to report once the record is shown.
    bool OnNewRecord(int kind);
    int TakePendingError();
    // Link errors (codes up to 1000) are left to the link; the orientation
    // codes show their message and mark the step as failed.
    void OnCommError(int code);

    // The sample as the instrument measured it, before its calibration.
    void ReverseSample(double& x, double& y, double& z) const;

private:
    void ResetToIdentity();
    void PrepareReverse();
    std::array<double, 9> inverse_{1, 0, 0, 0, 1, 0, 0, 0, 1};
    int pendingError_ = 0;
};

// The time axis of the pressure and temperature plots: a window that moves
// on in steps as the readings come, and a ring of points whose oldest 250
// are dropped when it is full.
class TimePlotLogic {
public:
    static constexpr int kPoints = 2000;
    static constexpr int kDropPoints = 250;

    // waitTitle: the title of the progress window while the instrument stops.
    TimePlotLogic(CXqComm* comm, double windowSeconds, double stepSeconds, unsigned waitTitle);
    virtual ~TimePlotLogic() = default;

    chart::ChartModel plot;
    double yMin = -10.0, yMax = 40.0;
    double windowStart = 0.0, windowEnd = 0.0;   // date values
    int pointCounter = 0;

    // The window from now; the y scale fixed to yMin..yMax.
    void ResetTimeAxis(double now);
    void ClearPoints();
    void ApplyYScale();
    // The scaling dialog's minimum and maximum, taken as entered.
    void ApplyScaling(double minimum, double maximum);
    CXqComm* Comm() const { return comm_; }

protected:
    // Backs the user record up, prepares and writes the sensor-only record
    // and starts the measurement (pressure: the link's offset state reset,
    // the hardware record looked at); false, with the record put back, when
    // nothing runs.
    bool StartSensorRun(bool pressure);
    // Stops the measurement and, with restore, writes the person's user
    // record back: seconds for the instrument, under the link's window.
    void StopSensorRun(bool restore);
    // Stores a reading at time now and moves the window on when it passes its end.
    void StoreReading(double now, double value);
    CXqComm* comm_;
    double window_, step_;
    unsigned waitTitle_;
};

// "Set Pressure Offset".
class PressureCalibLogic : public TimePlotLogic {
public:
    PressureCalibLogic(CXqComm* comm, bool production);

    std::string Title() const;
    double depth = 0.0;          // m, 0 to 30000
    double lastPressure = 0.0;   // dbar
    bool running = false;
    bool questionOpen = false;

    // The depth edit lost the focus: the value held within 0 to 30000.
    static double LimitDepth(double value);
    // "&Start": false when nothing was started.
    bool Start(double now);
    // "&Stop" / "&Cancel": false when the person kept the run going.
    bool StopOrCancel();
    void OnNewRecord(int id, double now);
    // "&Done": false when the dialog stays open (Enter pressed, or a run the
    // person does not want to cancel).
    bool OnOK(bool enterKey);
    void Close();

    bool OffsetFound() const { return comm_->m_pressCalDone != 0; }
    // What UpdateStatus shows.
    std::string ButtonText() const;
    bool DepthReadOnly() const { return running; }
    std::string GraphTitle() const;
    std::string GraphSubtitle() const;
    std::string ProductionLine() const;   // empty without "prod"

private:
    bool AskCancel();
    bool production_;
    bool started_ = false;       // a run was started in this dialog
    bool offsetFound_ = false;   // when not running: the last run found it
    CXqConf::UserConfig backup_{};
};

// "Temperature Calibration".
class TemperatureCalibLogic : public TimePlotLogic {
public:
    explicit TemperatureCalibLogic(CXqComm* comm);

    std::string Title() const;
    double knownTemperature = 20.0;
    bool running = false;
    double lastTemperature = 0.0;
    int readingsThisRun = 0;

    bool Start(double now);
    // "&Stop": the instrument stopped and its configuration put back, then
    // "Update instrument?" corrects the head's offset on Yes.
    void Stop();
    void OnNewRecord(double now);
    bool OnOK(bool enterKey) const { return !enterKey; }
    void Close();

    std::string ButtonText() const { return running ? "&Stop" : "&Start"; }
    // The corrected offset word for a reading tm against the known
    // temperature tk, offset o and scale s; false when it cannot be made
    // (no scale, or outside the word) with the message id in why.
    static bool CorrectedOffset(double tm, double tk, int o, unsigned s, int& word, unsigned& why, double& value);

private:
    CXqConf::UserConfig backup_{};
};

}  // namespace calib
