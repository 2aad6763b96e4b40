/*
 * The working part of the compass, magnetometer, pressure and temperature calibrations, kept apart
 * from their windows. A run follows one path: a break and a start through the link, records
 * arriving in OnNewRecord and going into a plot, then a stop and, where the user agrees, a result
 * stored in the instrument. The magnetic runs use the link's compass collector. The pressure and
 * temperature runs instead write a temporary user configuration, so they first save the user's own
 * and must put it back when they end. Link data shared with other threads is read under
 * m_dataLock.
 */
#include "dialogs/calib_logic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "comm/link_wait.h"
#include "comm/word_values.h"
#include "config/matrix.h"
#include "config/structures.h"
#include "platform/format.h"
#include "platform/prompt.h"
#include "platform/string_table.h"

namespace calib {

namespace {

// User words (16-bit, by index) the sensor-only measurement changes.
constexpr int kStartWord = 8;          // what the start command measures
constexpr int kPingWord = 10;          // bits 0-1: ping kind
constexpr int kSensorWord = 16;        // 0: no sensor interval
constexpr int kAverageWord = 19;
constexpr int kFlagsWord = 29;         // bits 1 and 7 cleared, bit 5 set
constexpr int kModeWord = 34;          // bit 14 cleared
constexpr int kWaveWord = 226;
constexpr int kDiagnosticsWord = 218;
// Head words.
constexpr int kHeadFlagsWord = 2;
constexpr WORD kHeadNoSensorInterval = 1u << 1;
constexpr WORD kHeadOffsetInInstrument = 1u << 10;
constexpr int kA2Word = 60, kA1Word = 61, kA0Word = 62;
constexpr int kTempOffsetWord = 66;
constexpr int kTempScaleWord = 98;
constexpr int kMagFirstWord = 75;
// The hardware record's firmware option of the wave instruments.
constexpr int kOptionWord = 15;
constexpr WORD kWaveOption = 0x6767;

// Date values count days, so one second is 1/86400; a window of 60 seconds becomes about 0.000694.
constexpr double kSecond = 1.0 / 86400.0;
constexpr double kMagScale = 100.0;   // counts shown as counts / 100
constexpr double kNoData = chart::kNoData;

const std::string& Text(unsigned id)
{
    return plat::LoadString(id);
}

int Ask(unsigned id)
{
    return plat::GetPrompt().MessageBox(Text(id), MB_YESNO | MB_ICONQUESTION);
}

void Say(const std::string& text, UINT flags = MB_OK | MB_ICONEXCLAMATION)
{
    plat::GetPrompt().MessageBox(text, flags);
}

// Tests whether a value can be held in a signed 16-bit word: 32767 and -32768 pass, 32768 and NaN
// do not. Callers test before they cast, since casting a value out of range is undefined.
bool FitsWord(double v)
{
    return !std::isnan(v) && v >= std::numeric_limits<std::int16_t>::min() &&
           v <= std::numeric_limits<std::int16_t>::max();
}

// Clears first and sets afterwards, so a bit named in both masks ends up set. With clear 0x0003
// and set 0x0002, the word 0x0007 becomes 0x0004 and then 0x0006.
void SetBits(CXqConf& c, int word, WORD clear, WORD set)
{
    c.SetUserWord(word, static_cast<WORD>((c.GetUserWord(word) & ~clear) | set));
}

}  // namespace

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double RoundHalfAway(double v)
{
    return std::round(v);
}

bool IsValidUserBackup(const CXqConf::UserConfig& b, bool checksumsEnforced)
{
    // Bytes 2 and 3 are read low byte first, so 0x00 and 0x01 make 0x100. A backup that was never
    // filled and holds only zeros fails at the first byte.
    if (b[0] != 0xA5 || b[1] != 0 || (b[2] | (b[3] << 8)) != 0x100)
        return false;
    if (!checksumsEnforced)
        return true;
    // The stored checksum sits in bytes 510 and 511, low byte first.
    const WORD stored = static_cast<WORD>(b[510] | (b[511] << 8));
    return CalcChecksum(ByteView(b.data(), b.size()), 255) == stored;
}

// Changes the configuration in memory only; the caller saves the user's own before this and writes
// the result afterwards. An instrument type outside the range returns false before anything is
// changed, so there is nothing to undo. The range test relies on the order of the type constants.
bool PrepareSensorOnlyConfig(CXqComm& comm, bool withHardware)
{
    CXqConf& c = comm.m_conf;
    const int type = comm.m_instrumentType;
    if (type < kInstrumentCorvane || type > kInstrumentPointelo)
        return false;
    // A sensor interval of zero would give no sensor data, so it becomes 1, unless the head's flag
    // says otherwise. An interval the user has set is kept.
    if ((c.GetHeadWord(kHeadFlagsWord) & kHeadNoSensorInterval) == 0 && c.GetUserWord(kSensorWord) == 0)
        c.SetUserWord(kSensorWord, 1);
    switch (type) {
    case kInstrumentStilon:
        c.SetUserWord(kStartWord, 0x100);
        c.SetUserWord(kWaveWord, 0);
        break;
    case kInstrumentPointelo:
        c.SetUserWord(kStartWord, 25000);
        c.SetUserWord(kWaveWord, 0);
        break;
    default:
        c.SetUserWord(kAverageWord, 1);
        c.SetUserWord(kStartWord, 1);
        // 0x0082 is bits 1 and 7 together.
        SetBits(c, kFlagsWord, 0x0082, 0);
        SetBits(c, kPingWord, 0x0003, 0x0002);
        SetBits(c, kModeWord, 0x4000, 0);
        c.ResetUserWords172To212();
        // Only a pressure run asks for this hardware test; a temperature run leaves the wave word
        // as it is here.
        if (withHardware && c.GetHardwareWord(kOptionWord) == kWaveOption)
            c.SetUserWord(kWaveWord, 0);
        break;
    }
    // Applies to all the accepted types, so it stands after the switch.
    SetBits(c, kFlagsWord, 0, 0x0020);
    return true;
}

void RestoreUserBackup(CXqComm& comm, bool writeToInstrument)
{
    // The run's configuration was a copy: put the person's own one back.
    const CXqConf::UserConfig& backup = comm.m_userConfigBackup;
    // A backup that fails the test is ignored: the configuration in memory stays and nothing is
    // written.
    if (!IsValidUserBackup(backup, comm.m_conf.ChecksumsEnforced()))
        return;
    comm.m_conf.User() = backup;
    // Callers pass false when the run's configuration could not be written, and then only the copy
    // in memory is put back.
    if (writeToInstrument)
        comm.WriteConfig();
}

// Tells whether the collector's result can be stored in 16-bit head words, and is asked before
// anything is sent. It works out the scaled and rounded values without changing the configuration.
bool MagResultFitsWords(const CCompassCalib& collector, const CXqConf& conf)
{
    constexpr double kMatrixUnit = 32767.0;
    // A compass result without axis scaling skips the matrix test. An element of 1.0 scales to
    // 32767 and just fits, while 1.1 gives 36044 and is refused.
    if (collector.m_nMode != CCompassCalib::kCompass || collector.m_bScaleAxes)
        for (double m : collector.m_matrix)
            if (!FitsWord(RoundHalfAway(kMatrixUnit * m)))
                return false;
    if (collector.m_nMode == CCompassCalib::kCompass) {
        // The offsets correct what the words hold, in the calibrated axes.
        double v[3] = {collector.m_offset[0], collector.m_offset[1], 0.0};
        collector.TransformOffsets(v);
        for (int j = 0; j < 2; ++j) {
            // The word is read as signed, so 0xFFFF counts as -1. The new offset is taken from the
            // one held: with 100 held and a transformed offset of 1.5, the word becomes 100 - 150
            // = -50.
            const auto held = static_cast<std::int16_t>(conf.GetHeadWord(kMagFirstWord + 9 + j));
            if (!FitsWord(held - RoundHalfAway(kMagScale * v[j])))
                return false;
        }
        return true;
    }
    // Here the offsets are tested on their own, without the words now held: an offset of 2.0
    // becomes -200.
    for (double o : collector.m_offset)
        if (!FitsWord(-RoundHalfAway(kMagScale * o)))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Compass and magnetometer plots

MagPlotLogic::MagPlotLogic(CXqComm* comm, FileDialogs* files, int subsets, unsigned waitTitle)
    : comm_(comm), files_(files), waitTitle_(waitTitle)
{
    plot.SetSubsetCount(subsets);
    plot.SetPointCount(kRingSize);
    for (int s = 0; s < subsets; ++s)
        plot.At(s).lineType = chart::LineType::Points;
    // Passes the starting limits on to the plot's scales, so that members and plot agree from the
    // beginning.
    SetLimits(xMin, xMax, yMin, yMax);
}

// The one place where the limits change, which keeps the members and the plot's fixed scales
// equal. A zoom is undone because it would go on showing a part of the old range.
void MagPlotLogic::SetLimits(double x0, double x1, double y0, double y1)
{
    xMin = x0;
    xMax = x1;
    yMin = y0;
    yMax = y1;
    plot.xScale = {chart::ScaleMode::Fixed, xMin, xMax};
    plot.yScale = {chart::ScaleMode::Fixed, yMin, yMax};
    plot.UndoZoom();
}

void MagPlotLogic::ClearPlot()
{
    plot.ClearCells();
    pointCounter = 0;
}

// Widens the axis along the longer side so that a count takes about the same number of pixels both
// ways and a circle looks round. In a 640 by 480 area with yMax 40, x becomes 640 * 40 / 480,
// rounded to 53, and y stays at 40. The size is remembered so that later changes of scale can
// repeat this; a size of zero or less is ignored.
void MagPlotLogic::SquareAxes(int widthPx, int heightPx)
{
    if (widthPx <= 0 || heightPx <= 0)
        return;
    lastWidth_ = widthPx;
    lastHeight_ = heightPx;
    if (heightPx <= widthPx) {
        const double x = RoundHalfAway(widthPx * yMax / heightPx);
        SetLimits(-x, x, yMin, yMax);
    } else {
        const double y = RoundHalfAway(heightPx * xMax / widthPx);
        SetLimits(xMin, xMax, -y, y);
    }
}

double MagPlotLogic::ScalingLimit() const
{
    // The smaller limit is the one SquareAxes did not widen: with 53 and 40 the scale offered is
    // 40.
    return std::min(std::fabs(yMax), std::fabs(xMax));
}

void MagPlotLogic::ApplyScaling(double limit)
{
    // A scale set by the user must hold, so StorePoint stops widening the axes until a new run
    // scales itself again.
    followData_ = false;
    const double a = std::fabs(limit);
    SetLimits(-a, a, -a, a);
    SquareAxes(lastWidth_, lastHeight_);
}

CSensorData MagPlotLogic::TakeSensorRecord()
{
    CSensorData s;
    {
        // The whole record is copied under the lock, so heading, tilt and field come from the same
        // measurement, and the lock is not held while they are formatted and drawn.
        plat::CriticalSectionLock lock(comm_->m_dataLock);
        s = comm_->m_sensorData;
    }
    return s;
}

// The field comes in separately from the record because the magnetometer's raw view passes
// recalculated values. It is in counts, so 1234 is shown as 12.34.
void MagPlotLogic::ShowLive(const CSensorData& s, double x, double y, double z)
{
    live.heading = plat::Format("%.1lf", s.m_heading);
    live.pitch = plat::Format("%.1lf", s.m_pitch);
    live.roll = plat::Format("%.1lf", s.m_roll);
    live.mx = plat::Format("%.2lf", x / kMagScale);
    live.my = plat::Format("%.2lf", y / kMagScale);
    live.mz = plat::Format("%.2lf", z / kMagScale);
}

namespace {
// A point this close to an edge widens the axes (1.2 times the reach, so the
// widened axes keep it clear of the edge).
constexpr double kEdgeMargin = 1.1;
}  // namespace

// Puts one point into each subset at the same index and adjusts the axes if needed. With a limit
// of 50, a coordinate of 46 counts as outside because 46 * 1.1 = 50.6, and the axes widen to 1.2 *
// 46, rounded to 55. SquareAxes then has to run again, as SetLimits makes both axes alike.
void MagPlotLogic::StorePoint(const double* xs, const double* ys, double r)
{
    double reach = 0.0;
    bool outside = false;
    for (int s = 0; s < plot.SubsetCount(); ++s) {
        plot.SetCell(s, pointCounter, static_cast<float>(xs[s]), static_cast<float>(ys[s]));
        reach = std::max({reach, std::fabs(xs[s]), std::fabs(ys[s])});
        // Within a tenth of the limit of an edge counts as beyond it: a point
        // on the frame is drawn cut in half.
        outside = outside || std::fabs(xs[s]) * kEdgeMargin > std::min(-xMin, xMax) ||
                  std::fabs(ys[s]) * kEdgeMargin > std::min(-yMin, yMax);
    }
    // The first point of a run sets the scale from its distance r: 20 gives limits of 24. A field
    // so weak that the limit rounds to zero leaves the axes unchanged, since a range of no width
    // can't be drawn.
    if (pointCounter == 0 && autoscalePending) {
        autoscalePending = false;
        followData_ = true;
        const double limit = RoundHalfAway(1.2 * r);
        if (limit > 0.0) {
            SetLimits(-limit, limit, -limit, limit);
            SquareAxes(lastWidth_, lastHeight_);
        }
    } else if (outside && followData_) {
        // The field of a turn is seldom centred on the first point: the axes
        // widen (both alike, so the circle stays round) to take in a point
        // beyond them, until the person sets a scale.
        const double limit = RoundHalfAway(1.2 * reach);
        SetLimits(-limit, limit, -limit, limit);
        SquareAxes(lastWidth_, lastHeight_);
    }
    // The index wraps to 0 after the last cell, so new points replace the oldest.
    pointCounter = (pointCounter + 1) % kRingSize;
}

bool MagPlotLogic::SaveHeadConfig()
{
    std::string path;
    // Without file dialogs, or when the user cancels, the result is false with no message; only a
    // failed write is reported.
    if (files_ == nullptr ||
        !files_->SaveFile(Text(IDS_CALIB_SAVE_TITLE), Text(IDS_MAINT_BIN_FILTER), "bin", {}, path))
        return false;
    // The checksum is renewed before the bytes are written, so the file matches the settings it
    // holds.
    comm_->m_conf.UpdateHeadChecksum();
    const CXqConf::HeadConfig& head = comm_->m_conf.Head();
    plat::FileError error;
    if (!plat::BinaryFile::WriteAll(path, head.data(), head.size(), &error)) {
        Say(error.Text());
        return false;
    }
    return true;
}

// Returns true only when the calibration has been stored in the instrument. Declining, having no
// new result, a result out of range and a failed transfer all return false, and callers then keep
// their result and step.
bool MagPlotLogic::UpdateInstrument(bool calculated)
{
    if (Ask(IDS_CALIB_UPDATE_INSTRUMENT) != IDYES)
        return false;
    // Without a new result the collector holds the instrument's own
    // calibration; storing it would add its offsets a second time.
    if (!calculated) {
        Say(Text(IDS_CALIB_NO_RESULT));
        return false;
    }
    if (!MagResultFitsWords(comm_->m_compassCalib, comm_->m_conf)) {
        Say(Text(IDS_CALIB_RESULT_RANGE));
        return false;
    }
    bool stored;
    {
        // The inner block ends the wait before a message box opens.
        LinkWait wait(*comm_, waitTitle_, IDS_STORING_CALIBRATION);
        stored = comm_->StoreMagCalibration() != FALSE;
    }
    if (stored) {
        Say(Text(IDS_CALIB_WRITTEN), MB_OK | MB_ICONINFORMATION);
    } else {
        // The link has shown its own error when it shows errors.
        std::string text = Text(IDS_CALIB_NOT_WRITTEN);
        if (!comm_->m_showErrors && !comm_->m_errorText.empty())
            text += "\r\r" + comm_->m_errorText;
        Say(text);
    }
    return stored;
}

// Starting and stopping take seconds (the break, the instrument's answer,
// the end of the stream): the progress window shows them and the dialog
// keeps painting.
bool MagPlotLogic::StartRun(int mode, BOOL tilt, int resetScaling)
{
    LinkWait wait(*comm_, waitTitle_, IDS_STARTING_CALIBRATION);
    comm_->SendBreak();
    return comm_->StartMagCalibration(mode, tilt, resetScaling, 0) != FALSE;
}

void MagPlotLogic::StopRun()
{
    LinkWait wait(*comm_, waitTitle_, IDS_STOPPING_COLLECTION);
    comm_->StopMeasuring();
}

void MagPlotLogic::Close()
{
    // The stop is sent whether or not a run is marked as running.
    StopRun();
    running = false;
}

// ---------------------------------------------------------------------------
// Compass

CompassCalibLogic::CompassCalibLogic(CXqComm* comm, FileDialogs* files)
    : MagPlotLogic(comm, files, 1, IDS_COMPASS_CAL_TITLE)
{
    plot.subtitle = "Horizontal field";
    plot.xLabel = "X (counts)";
    plot.yLabel = "Y (counts)";
}

std::string CompassCalibLogic::Title() const
{
    return "Compass Calibration - [Head: " + comm_->m_conf.GetHeadSerialNumber() + "]";
}

std::string CompassCalibLogic::OffsetText(int axis) const
{
    return plat::Format(" %.3lf ", result.offsets[static_cast<std::size_t>(axis)]);
}

std::string CompassCalibLogic::MatrixText(int element) const
{
    return plat::Format(" %.3lf ", result.matrix[static_cast<std::size_t>(element)]);
}

std::string CompassCalibLogic::MaxErrorText() const
{
    // Until a run has been stopped there is no error to show. After that the text is never below
    // 1.0, so a computed 0.3 appears as "1.0".
    if (!hasResult_)
        return "N/A";
    return plat::Format("%.1f", std::max(1.0, result.maxError));
}

void CompassCalibLogic::ClearResult()
{
    result.matrix.fill(0.0);
    result.offsets.fill(0.0);
}

// Starts a compass run; holding Ctrl also offers a log of the raw records. Cancelling the file
// choice, or a log that fails to open, does not prevent the run. The log is opened before the run
// starts so that it can take the first record.
bool CompassCalibLogic::Start(bool ctrlHeld)
{
    ClearResult();
    if (ctrlHeld && files_ != nullptr) {
        std::string path;
        if (files_->SaveFile(Text(IDS_CALIB_LOG_TITLE), Text(IDS_CALIB_LOG_FILTER), "log", {}, path) &&
            !rawLog_.Open(path))
            Say(rawLog_.LastError().Text());
    }
    ClearPlot();
    if (!StartRun(CCompassCalib::kCompass, tiltTransform ? TRUE : FALSE, resetAxisScaling ? 1 : 0)) {
        // No records will come, so the log is closed again.
        rawLog_.Close();
        return false;
    }
    running = true;
    pointCounter = 0;
    result.samples = 0;
    // The scale is fitted only to the point stored at index 0, so this flag and the counter are
    // set together.
    autoscalePending = true;
    return true;
}

void CompassCalibLogic::Stop()
{
    // Collecting ends before the calculation, which then works on a finished set of samples.
    StopRun();
    const bool calculated = comm_->m_compassCalib.Calculate() != FALSE;
    comm_->m_calibrationMode = 0;
    comm_->GetCalibrationResult(result.matrix, result.offsets, result.samples, result.badSamples, result.maxError);
    hasResult_ = true;
    rawLog_.Close();
    running = false;
    // The result is shown before the question, so the user can judge it before deciding to store
    // it.
    if (onResult)
        onResult();
    // Once stored, the result is cleared; if declined or failed, it stays.
    if (UpdateInstrument(calculated))
        ClearResult();
}

bool CompassCalibLogic::OnNewRecord(int kind)
{
    if (kind != 2)
        return false;
    const CSensorData s = TakeSensorRecord();
    ShowLive(s, s.m_magX, s.m_magY, s.m_magZ);
    // The log keeps the field in unscaled counts, while the plot below gets counts / 100.
    if (rawLog_.IsOpen())
        rawLog_.Write(plat::Format("%d %d %d %.2lf %.2lf %.2lf\n", s.m_magX, s.m_magY, s.m_magZ, s.m_heading,
                                   s.m_pitch, s.m_roll));
    const double x = s.m_magX / kMagScale, y = s.m_magY / kMagScale;
    StorePoint(&x, &y, std::sqrt(x * x + y * y));
    return true;
}

// ---------------------------------------------------------------------------
// Magnetometer

MagnetometerCalibLogic::MagnetometerCalibLogic(CXqComm* comm, FileDialogs* files)
    : MagPlotLogic(comm, files, 3, IDS_MAG_CAL_TITLE)
{
    plot.subtitle = "Components";
    plot.yLabel = "(counts)";
    // The labels follow the pairs OnNewRecord stores: x with y, x with z, y with z.
    plot.SetLabels({"Mxy", "Mxz", "Myz"});
    plot.SetColors({0xFF00FF00, 0xFF00FFFF, 0xFFFF00FF});
    ResetToIdentity();
}

std::string MagnetometerCalibLogic::Title() const
{
    return "Magnetometer Calibration - [Head: " + comm_->m_conf.GetHeadSerialNumber() + "]";
}

std::string MagnetometerCalibLogic::Instruction() const
{
    if (step == kStepDown)
        return "Rotate the instrument slowly at least 360 degrees around the Z-axis with the Z-axis pointing DOWN.";
    if (step == kStepUp)
        return "Rotate the instrument slowly at least 360 degrees around the Z-axis with the Z-axis pointing UP.";
    return {};
}

std::string MagnetometerCalibLogic::ResultText(int index) const
{
    // Indices 0 to 8 are the matrix row by row and 9 to 11 the offsets, so index 10 shows
    // offsets[1].
    const double v = index < 9 ? result.matrix[static_cast<std::size_t>(index)]
                               : result.offsets[static_cast<std::size_t>(index - 9)];
    return plat::Format(" %.3lf ", v);
}

std::string MagnetometerCalibLogic::SamplesText() const
{
    return plat::Format(" %d", static_cast<int>(result.samples));
}

std::vector<int> MagnetometerCalibLogic::HighlightedFields() const
{
    // The numbers are indices as ResultText takes them. The step with Z up marks the first two
    // matrix rows and all three offsets.
    switch (step) {
    case kStepUp: return {0, 1, 2, 3, 4, 5, 9, 10, 11};
    case kStepY: return {6, 8};
    case kStepX: return {7};
    default: return {};
    }
}

void MagnetometerCalibLogic::ResetToIdentity()
{
    result.matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    result.offsets.fill(0.0);
}

void MagnetometerCalibLogic::OnStep(int index)
{
    // The index is limited to the known steps. Steps other than the first keep the result of the
    // step before.
    step = std::clamp(index, 0, static_cast<int>(kShowRaw));
    // Step 1 starts from the unit calibration.
    if (step == kStepDown)
        ResetToIdentity();
}

bool MagnetometerCalibLogic::Start()
{
    ClearPlot();
    // The step number is passed on as the collector's mode.
    if (!StartRun(step, 0, 0))
        return false;
    running = true;
    pointCounter = 0;
    result.samples = 0;
    autoscalePending = true;
    // Only the two rotation steps need a certain orientation, so only they check the first record
    // and clear the earlier error.
    if (step == kStepDown || step == kStepUp) {
        firstRecordCheck = true;
        orientationError = false;
    }
    return true;
}

// Ends the current step. Only the two rotation steps calculate: the first shows its result and
// moves on to the second, and the second offers to store the result and then moves on to the
// views. The other steps just stop the stream.
void MagnetometerCalibLogic::Stop()
{
    running = false;
    StopRun();
    if (step != kStepDown && step != kStepUp)
        return;
    const bool calculated = comm_->m_compassCalib.Calculate() != FALSE;
    comm_->m_calibrationMode = 0;
    double quality = 0.0;
    comm_->GetCalibrationResult(result.matrix, result.offsets, result.samples, result.badSamples, quality);
    if (onResult)
        onResult();
    if (result.badSamples != 0)
        Say(Text(IDS_CALIB_BAD_SAMPLES));
    if (step == kStepDown) {
        // After an orientation error the step stays where it is, so the rotation can be repeated
        // the right way round.
        if (!orientationError)
            step = kStepUp;
        return;
    }
    // Without a stored calibration the step does not advance, and the inverse for the raw view
    // stays as it was.
    if (!UpdateInstrument(calculated))
        return;
    PrepareReverse();
    step = std::min(step + 1, static_cast<int>(kShowProcessed));
}

// Inverts the matrix just stored so that ReverseSample can undo it. The elements are kept row by
// row, as in the result.
void MagnetometerCalibLogic::PrepareReverse()
{
    try {
        const math::matrix<double> m(3, 3, result.matrix.data());
        const math::matrix<double> inv = m.Inverse();
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t c = 0; c < 3; ++c)
                inverse_[r * 3 + c] = inv(r, c);
    } catch (const math::matrix_error&) {
        // A matrix without an inverse leaves the raw view as it was.
    }
}

// Undoes the calibration in the reverse order: the offsets come off first, then the inverse matrix
// is applied. Samples are in counts and offsets in hundreds of counts, hence the factor: an offset
// of 1.5 turns 400 into 250 before the matrix.
void MagnetometerCalibLogic::ReverseSample(double& x, double& y, double& z) const
{
    const double v[3] = {x - kMagScale * result.offsets[0], y - kMagScale * result.offsets[1],
                         z - kMagScale * result.offsets[2]};
    double out[3];
    for (int r = 0; r < 3; ++r)
        out[r] = inverse_[r * 3] * v[0] + inverse_[r * 3 + 1] * v[1] + inverse_[r * 3 + 2] * v[2];
    x = out[0];
    y = out[1];
    z = out[2];
}

bool MagnetometerCalibLogic::OnNewRecord(int kind)
{
    if (kind != 2)
        return false;
    const CSensorData s = TakeSensorRecord();
    double x = s.m_magX, y = s.m_magY, z = s.m_magZ;
    if (step == kShowRaw)
        ReverseSample(x, y, z);
    ShowLive(s, x, y, z);
    // Only the first record of a run is tested. Status bit 0 set is taken as Z pointing down. A
    // mismatch is only noted here, and TakePendingError hands it over later, so no message box
    // opens while a record is being handled.
    if (firstRecordCheck) {
        firstRecordCheck = false;
        const bool down = (s.m_status & 1u) != 0;
        if (step == kStepDown && !down)
            pendingError_ = kOrientationDown;
        else if (step == kStepUp && down)
            pendingError_ = kOrientationUp;
    }
    x /= kMagScale;
    y /= kMagScale;
    z /= kMagScale;
    const double xs[3] = {x, x, y}, ys[3] = {y, z, z};
    StorePoint(xs, ys, std::sqrt(x * x + y * y + z * z));
    return true;
}

int MagnetometerCalibLogic::TakePendingError()
{
    // Reading the code clears it, so one mismatch is reported once.
    const int code = pendingError_;
    pendingError_ = 0;
    return code;
}

void MagnetometerCalibLogic::OnCommError(int code)
{
    // An error ends the orientation check in any case. Only codes above 1000 count as orientation
    // errors, which make Stop stay on the first step.
    firstRecordCheck = false;
    if (code <= 1000)
        return;
    orientationError = true;
    if (code == kOrientationDown)
        Say(Text(IDS_CALIB_ORIENT_DOWN));
    else if (code == kOrientationUp)
        Say(Text(IDS_CALIB_ORIENT_UP));
}

// ---------------------------------------------------------------------------
// Time plots

TimePlotLogic::TimePlotLogic(CXqComm* comm, double windowSeconds, double stepSeconds, unsigned waitTitle)
    : comm_(comm), window_(windowSeconds * kSecond), step_(stepSeconds * kSecond), waitTitle_(waitTitle)
{
    plot.dateX = true;
    plot.xLabel = "Time";
    plot.SetSubsetCount(1);
    plot.SetPointCount(kPoints);
    plot.At(0).color = 0xFF00FF00;
}

void TimePlotLogic::ApplyYScale()
{
    plot.yScale = {chart::ScaleMode::Fixed, yMin, yMax};
    // While zoomed, the plot shows the zoom's own y range, so the zoom has to be set again for the
    // new scale to be seen.
    if (plot.Zoom())
        plot.ZoomTo({windowStart, windowEnd, yMin, yMax});
}

// Starts the visible window at the present time and zooms to it. StoreReading later moves this
// zoom along while the scale behind it keeps the older points.
void TimePlotLogic::ResetTimeAxis(double now)
{
    windowStart = now;
    windowEnd = now + window_;
    plot.xScale = {chart::ScaleMode::Fixed, windowStart, windowEnd};
    plot.yScale = {chart::ScaleMode::Fixed, yMin, yMax};
    plot.ZoomTo({windowStart, windowEnd, yMin, yMax});
    pointCounter = 0;
}

void TimePlotLogic::ClearPoints()
{
    plot.ClearCells();
    pointCounter = 0;
}

void TimePlotLogic::ApplyScaling(double minimum, double maximum)
{
    yMin = minimum;
    yMax = maximum;
    ApplyYScale();
}

// Saves the user's configuration, changes the copy in memory, writes it and starts measuring. The
// checksum is renewed before the backup is taken, because RestoreUserBackup may refuse a backup
// whose checksum does not match.
bool TimePlotLogic::StartSensorRun(bool pressure)
{
    // The break, the configuration and the start take seconds.
    LinkWait wait(*comm_, waitTitle_, IDS_STARTING_CALIBRATION);
    comm_->SendBreak();
    comm_->m_conf.UpdateUserChecksum();
    comm_->m_userConfigBackup = comm_->m_conf.User();
    if (pressure) {
        // The link's offset steps start afresh.
        comm_->m_pressOffset = 0;
        comm_->m_pressCalAttempts = 0;
        comm_->m_pressCalDone = 0;
        comm_->m_pressCalFailed = 0;
    }
    // A refused instrument type has left the configuration unchanged, so nothing is put back here.
    if (!PrepareSensorOnlyConfig(*comm_, pressure))
        return false;
    const bool written = comm_->WriteConfig() != FALSE;
    // If the write worked and only the start failed, the instrument already holds the run's
    // settings, so the backup is written to it too.
    if (!written || !comm_->StartOnline()) {
        // Nothing runs: the person's configuration goes back.
        RestoreUserBackup(*comm_, written);
        return false;
    }
    return true;
}

void TimePlotLogic::StopSensorRun(bool restore)
{
    LinkWait wait(*comm_, waitTitle_, restore ? IDS_STOPPING_AND_RESTORING : IDS_STOPPING_COLLECTION);
    comm_->StopMeasuring();
    if (restore)
        RestoreUserBackup(*comm_, true);
}

void TimePlotLogic::StoreReading(double now, double value)
{
    if (pointCounter >= kPoints - 1) {
        // Full: the oldest points make room for new ones.
        for (auto* cells : {&plot.At(0).x, &plot.At(0).y}) {
            // Moving towards the front is valid although the ranges overlap, because the target
            // starts before the source. The freed cells at the end are marked as having no data,
            // so old points are not drawn twice.
            std::move(cells->begin() + kDropPoints, cells->end(), cells->begin());
            std::fill(cells->end() - kDropPoints, cells->end(), kNoData);
        }
        pointCounter -= kDropPoints;
    }
    plot.SetCell(0, pointCounter, now, static_cast<float>(value));
    ++pointCounter;
    // With a window of 60 seconds and steps of 12, the first reading past 60 moves the view to 12
    // to 72 seconds. Moving in steps keeps the plot from shifting at each reading.
    if (now > windowEnd) {
        windowEnd += step_;
        windowStart = windowEnd - window_;
        const double first = pointCounter > 1 ? plot.At(0).x[1] : windowStart;
        // The scale reaches back to stored points older than the window, while the zoom shows the
        // window alone.
        plot.xScale = {chart::ScaleMode::Fixed, std::min(first, windowStart), windowEnd};
        plot.ZoomTo({windowStart, windowEnd, yMin, yMax});
    }
}

// ---------------------------------------------------------------------------
// Pressure offset

PressureCalibLogic::PressureCalibLogic(CXqComm* comm, bool production)
    : TimePlotLogic(comm, 60.0, 12.0, IDS_PRESSURE_OFFSET_TITLE), production_(production)
{
    plot.yLabel = "dbar";
    plot.title = "Ready...";
    plot.subtitle = "              Pressure: -.--- dbar||";
}

std::string PressureCalibLogic::Title() const
{
    return "Set Pressure Offset - [Head: " + comm_->m_conf.GetHeadSerialNumber() + "]";
}

double PressureCalibLogic::LimitDepth(double value)
{
    // NaN is caught first because clamp's comparisons would let it through. Otherwise -5 becomes 0
    // and 40000 becomes 30000.
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, 0.0, 30000.0);
}

bool PressureCalibLogic::Start(double now)
{
    if (!StartSensorRun(true))
        return false;
    running = true;
    started_ = true;
    // The axis starts one dbar either side of the entered depth, so 10 shows 9 to 11.
    yMin = depth - 1.0;
    yMax = depth + 1.0;
    ResetTimeAxis(now);
    ClearPoints();
    return true;
}

bool PressureCalibLogic::AskCancel()
{
    // Records keep arriving while the question is open. The flag stops OnNewRecord from changing
    // the offset before the user has answered.
    questionOpen = true;
    const bool yes = Ask(IDS_CALIB_CONFIRM_CANCEL) == IDYES;
    questionOpen = false;
    return yes;
}

bool PressureCalibLogic::StopOrCancel()
{
    // A run whose offset is found stops without a question. Otherwise the user must confirm, and
    // false means that the run goes on.
    if (!OffsetFound() && !AskCancel())
        return false;
    StopSensorRun(true);
    comm_->m_pressCalAttempts = 0;
    // Kept for the titles, which need to tell a finished run from a cancelled one after running is
    // false.
    offsetFound_ = OffsetFound();
    running = false;
    return true;
}

void PressureCalibLogic::OnNewRecord(int id, double now)
{
    double p;
    {
        plat::CriticalSectionLock lock(comm_->m_dataLock);
        // This type takes its pressure from the measurement data, and only for records of kind
        // 0x10. The others use the sensor data for any kind.
        if (comm_->m_conf.GetInstrumentType() == kInstrumentStilon) {
            if (id != 0x10)
                return;
            p = comm_->m_currentData.m_pressure;
        } else {
            p = comm_->m_sensorData.m_pressure;
        }
    }
    lastPressure = p;
    // The range widens on the side that was passed: with 9 to 11, a reading of 11.4 moves the top
    // to 12.4.
    if (p > yMax || p < yMin) {
        if (p > yMax)
            yMax = p + 1.0;
        if (p < yMin)
            yMin = p - 1.0;
        ApplyYScale();
    }
    StoreReading(now, p);
    // The offset is adjusted only when the point count is even, so after a start the second
    // reading is the first to be used.
    if (running && pointCounter % 2 == 0 && !questionOpen)
        comm_->SetPressureOffset(lastPressure, depth);
}

bool PressureCalibLogic::OnOK(bool enterKey)
{
    // Enter does not close the dialog, so pressing it after typing a depth can't end the
    // calibration.
    if (enterKey)
        return false;
    if (running && !OffsetFound() && !AskCancel())
        return false;
    // A missing or failed offset brings a warning, but the dialog may still close. The text gets
    // an extra note for two instrument types when their diagnostics word is not zero.
    if (!OffsetFound() || comm_->m_pressCalFailed) {
        std::string text = Text(IDS_CALIB_PRESSURE_INCOMPLETE);
        const int type = comm_->m_conf.GetInstrumentType();
        if ((type == kInstrumentCorvaneProfiler || type == kInstrumentQumo) &&
            comm_->m_conf.GetUserWord(kDiagnosticsWord) != 0)
            text += Text(IDS_CALIB_WAVE_NOTE) + Text(IDS_CALIB_WAVE_NOTE2);
        text += Text(IDS_CALIB_NOT_DEPLOYED) + Text(IDS_CALIB_NOT_DEPLOYED2);
        Say(text);
    }
    return true;
}

void PressureCalibLogic::Close()
{
    // The configuration is put back only if a run is still on; StopOrCancel has already done so
    // for one that ended.
    StopSensorRun(running);
    running = false;
}

std::string PressureCalibLogic::ButtonText() const
{
    if (!running)
        return "&Start";
    return OffsetFound() ? "&Stop" : "&Cancel";
}

std::string PressureCalibLogic::GraphTitle() const
{
    if (running) {
        if (comm_->m_pressCalFailed)
            return "Calibration failed!";
        return OffsetFound() ? "Offset OK!" : "Collecting data...";
    }
    // The choice covers the whole condition: "Ready..." before the first run or after a found
    // offset, "Cancelled..." otherwise.
    return !started_ || offsetFound_ ? "Ready..." : "Cancelled...";
}

std::string PressureCalibLogic::GraphSubtitle() const
{
    // The placeholder stands where there is no run to report; after a cancelled run the last
    // pressure stays visible.
    if (!running && (!started_ || offsetFound_))
        return "              Pressure: -.--- dbar||";
    return plat::Format("              Pressure: %.3lf dbar||", lastPressure);
}

std::string PressureCalibLogic::ProductionLine() const
{
    if (!production_)
        return {};
    CXqConf& c = comm_->m_conf;
    // Although the method is const, this renews the head checksum in the link's configuration,
    // which it reaches through a pointer.
    c.UpdateHeadChecksum();
    const int a0 = c.GetHeadWord(kA0Word), a1 = c.GetHeadWord(kA1Word), a2 = c.GetHeadWord(kA2Word);
    // With this flag set, the offset is shown as a fourth value taken from the link.
    if ((c.GetHeadWord(kHeadFlagsWord) & kHeadOffsetInInstrument) != 0)
        return plat::Format("A0=%d A1=%d A2=%d A3=%d        ", a0, a1, a2, static_cast<int>(comm_->m_pressOffset));
    return plat::Format("A0=%d  A1=%d        ", a0, a1);
}

// ---------------------------------------------------------------------------
// Temperature

TemperatureCalibLogic::TemperatureCalibLogic(CXqComm* comm) : TimePlotLogic(comm, 30.0, 6.0, IDS_TEMP_CAL_TITLE)
{
    plot.title = "Temperature  0.00 deg C";
    plot.yLabel = "Degrees C";
}

std::string TemperatureCalibLogic::Title() const
{
    return "Temperature Calibration - [Head: " + comm_->m_conf.GetHeadSerialNumber() + "]";
}

bool TemperatureCalibLogic::Start(double now)
{
    if (!StartSensorRun(false))
        return false;
    running = true;
    readingsThisRun = 0;
    ResetTimeAxis(now);
    ClearPoints();
    return true;
}

// Works out the new offset word from the measured tm, the known tk, the present offset o and the
// scale s. With tm 20.5, tk 20.0, o 100 and s 32768, the error of 0.5 gives 0.5 * 100 * 65536 /
// 32768 = 100, so the word becomes 0. A zero scale is refused before the division. On a range
// failure value is still filled in, so that the message can name it.
bool TemperatureCalibLogic::CorrectedOffset(double tm, double tk, int o, unsigned s, int& word, unsigned& why,
                                            double& value)
{
    if (s == 0) {
        why = IDS_CALIB_TEMP_NO_SCALE;
        return false;
    }
    value = RoundHalfAway(o - (tm - tk) * 100.0 * 65536.0 / s);
    if (!FitsWord(value)) {
        why = IDS_CALIB_TEMP_OFFSET_RANGE;
        return false;
    }
    word = static_cast<int>(value);
    return true;
}

void TemperatureCalibLogic::Stop()
{
    // The run ends and the user's configuration goes back before the question, so this happens
    // whatever the answer is.
    StopSensorRun(true);
    running = false;
    if (Ask(IDS_CALIB_UPDATE_INSTRUMENT) != IDYES)
        return;
    // Without a reading from this run, the link's temperature could be left from earlier and must
    // not be used.
    if (readingsThisRun == 0) {
        Say(Text(IDS_CALIB_TEMP_NO_READING));
        return;
    }
    double tm;
    {
        plat::CriticalSectionLock lock(comm_->m_dataLock);
        tm = comm_->m_sensorData.m_temperature;
    }
    CXqConf& c = comm_->m_conf;
    // The offset is signed and the scale is not: 0xFFF6 means -10 as an offset but 65526 as a
    // scale.
    const int o = static_cast<std::int16_t>(c.GetHeadWord(kTempOffsetWord));
    const unsigned s = c.GetHeadWord(kTempScaleWord);
    int word = 0;
    unsigned why = 0;
    double value = 0.0;
    if (!CorrectedOffset(tm, knownTemperature, o, s, word, why, value)) {
        // Only the range message has a place for the value; the other text is shown as it is.
        Say(why == IDS_CALIB_TEMP_OFFSET_RANGE ? plat::Format(Text(why).c_str(), value) : Text(why));
        return;
    }
    c.SetHeadWord(kTempOffsetWord, static_cast<WORD>(static_cast<std::int16_t>(word)));
    bool written;
    {
        LinkWait wait(*comm_, waitTitle_, IDS_STORING_CALIBRATION);
        written = comm_->WriteHeadConfig("", FALSE) != FALSE;
    }
    if (written)
        Say(Text(IDS_CALIB_TEMP_SUCCEEDED), MB_OK | MB_ICONINFORMATION);
}

void TemperatureCalibLogic::OnNewRecord(double now)
{
    {
        plat::CriticalSectionLock lock(comm_->m_dataLock);
        lastTemperature = comm_->m_sensorData.m_temperature;
    }
    // Only readings during a run count, since Stop uses the number to decide whether there is
    // anything to correct.
    if (running)
        ++readingsThisRun;
    StoreReading(now, lastTemperature);
    plot.title = plat::Format("Temperature  %.2lf deg C", lastTemperature);
}

void TemperatureCalibLogic::Close()
{
    // As with pressure, the configuration is put back only while a run is on, because Stop has
    // otherwise done it.
    StopSensorRun(running);
    running = false;
}

}  // namespace calib
