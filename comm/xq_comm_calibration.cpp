// Sensor calibration: the pressure sensor's zero (the self-running
// sequence, and the steps of the dialog-driven calibration, by the head
// coefficient A0 or, where the instrument keeps the offset itself, by the
// offset commands "OG" and "OS"), and the compass and magnetometer
// calibration (start, result, store) around the collector the online
// reader feeds.
#include <algorithm>
#include <cmath>

#include "comm/link_wait.h"
#include "comm/word_values.h"
#include "comm/xq_comm.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

const std::string& Text(unsigned id)
{
    return plat::LoadString(id);
}

// The range of offsets the instrument takes with "OS".
constexpr int kOffsetLowest = -11000;
constexpr int kOffsetHighest = -9000;
// Largest offset correction a calibration sends.
constexpr double kLargestCorrection = 0x7FFF;

// Head word 2 bit 10: the instrument keeps the pressure offset itself.
constexpr WORD kOffsetInInstrument = 1u << 10;
// Head words of the pressure coefficients.
constexpr int kA1Multiplier = 60;
constexpr int kA1Word = 61;
constexpr int kA0Word = 62;
constexpr double kA0Largest = 65535.0;
// The head's magnetometer calibration block: words 75-90, of which the
// collector uses the first twelve (75, 79 and 83 are the matrix diagonal).
constexpr int kMagFirstWord = 75;
constexpr int kMagLastWord = 90;
constexpr WORD kUnitDiagonal = 0x7FFF;

// User words of the short sensor measurement.
constexpr WORD kUserW29Bit1 = 1u << 1;
constexpr WORD kUserW29Bit5 = 1u << 5;
constexpr WORD kUserW29Bit7 = 1u << 7;
constexpr WORD kUserW10Bits01 = 0x0003;
constexpr WORD kUserW34Bit14 = 1u << 14;
// Size word of a structure: bytes 2-3.
constexpr std::size_t kSizeWordAt = 2;
// The ensemble's pressure while no reading has come.
constexpr double kNoReading = -9999.0;

// The size word of a latest-structure area: 0 marks it absent.
bool HasStructure(const std::array<BYTE, 2082>& area)
{
    return (area[kSizeWordAt] | area[kSizeWordAt + 1]) != 0;
}

}  // namespace

bool CXqComm::PressureCoefficients(double& a0, double& a1)
{
    m_conf.UpdateHeadChecksum();
    a0 = m_conf.GetHeadWord(kA0Word);
    const double multiplier = m_conf.GetHeadWord(kA1Multiplier);
    a1 = multiplier != 0.0 ? m_conf.GetHeadWord(kA1Word) * multiplier : m_conf.GetHeadWord(kA1Word);
    return a1 != 0.0;
}

bool CXqComm::SendPressureOffset(int offset)
{
    if (offset < kOffsetLowest || offset > kOffsetHighest)
        return false;
    // The acknowledge is awaited; the instrument's answer is not checked.
    SendCommand(TRUE, m_cmdTimeout, BuildCommand("OS", {static_cast<WORD>(static_cast<std::int16_t>(offset))}),
                nullptr, 0, TRUE);
    m_pressOffset = static_cast<short>(offset);
    return true;
}

BOOL CXqComm::SetPressureOffset(double measured, double reference)
{
    if ((m_conf.GetHeadWord(2) & kOffsetInInstrument) != 0)
        return WritePressureOffset(measured, reference);
    if (m_pressCalDone)
        return TRUE;
    double a0 = 0.0, a1 = 0.0;
    if (!PressureCoefficients(a0, a1))
        return FALSE;
    double d = 1.0;   // a shift step while the sensor reads nothing
    const bool finalStep = measured > 0.0;
    if (finalStep) {
        if (reference <= 0.0)
            reference += 0.001;
        m_pressCalDone = 1;
        d = reference - measured;
    }
    double next = a0 - d * 1000.0 * 4096.0 / a1;
    if (a0 == 0x3333 && m_pressCalAttempts == 0 && !finalStep)
        next = 0.0;   // start from the bottom of the range
    ++m_pressCalAttempts;
    if (std::isnan(next) || std::fabs(next) > kA0Largest || next < 0.0)
        m_pressCalDone = 0;
    if (std::isnan(next) || next < 0.0)
        next = 0.0;
    m_conf.SetHeadWord(kA0Word, static_cast<WORD>(std::min(kA0Largest, std::round(next))));
    // Stopping, writing the head and starting again take seconds.
    LinkWait wait(*this, IDS_PRESSURE_OFFSET_TITLE, IDS_SETTING_PRESSURE_OFFSET);
    const bool stopped = StopMeasuring() != FALSE;
    const bool written = stopped && WriteHeadConfig("", TRUE) != FALSE;
    return written && StartOnline() ? TRUE : FALSE;
}

BOOL CXqComm::WritePressureOffset(double measured, double reference)
{
    if (m_pressCalDone)
        return TRUE;
    const double k = std::round((reference - measured) * 1000.0);
    if (std::isnan(k) || std::fabs(k) >= kLargestCorrection) {
        m_pressCalFailed = 1;
        return FALSE;
    }
    if (std::fabs(k) < 100) {
        m_pressCalFailed = 0;
        m_pressCalDone = 1;
        return TRUE;
    }
    // Stopping, sending the offset and starting again take seconds.
    LinkWait wait(*this, IDS_PRESSURE_OFFSET_TITLE, IDS_SETTING_PRESSURE_OFFSET);
    if (!StopMeasuring()) {
        m_pressCalFailed = 1;
        return FALSE;
    }
    if (!SendPressureOffset(GetPressOffset() + static_cast<int>(k))) {
        m_pressCalFailed = 1;
        m_pressCalDone = 1;
        m_errorId = IDS_INVALID_PRESSURE_OFFSET;
        m_errorText = Text(IDS_INVALID_PRESSURE_OFFSET);
    }
    ++m_pressCalAttempts;
    if (StartOnline())
        return TRUE;
    m_pressCalFailed = 1;
    return FALSE;
}

bool CXqComm::SetCalibrationUserConfig()
{
    CXqConf& c = m_conf;
    auto clear = [&c](int word, WORD bits) { c.SetUserWord(word, static_cast<WORD>(c.GetUserWord(word) & ~bits)); };
    switch (m_instrumentType) {
    case kInstrumentCorvane:
    case kInstrumentCorvaneProfiler:
    case kInstrumentQumo:
    case kInstrumentMeridane:
        c.SetUserWord(19, 10);
        c.SetUserWord(8, LoggerFitted() ? 2 : 1);
        c.SetUserWord(15, 10);
        clear(29, kUserW29Bit1);
        clear(10, kUserW10Bits01);
        c.SetUserWord(7, 1);
        clear(34, kUserW34Bit14);
        c.ResetUserWords172To212();
        break;
    case kInstrumentStilon:
        c.SetUserWord(8, 256);
        c.SetUserWord(226, 0);
        break;
    case kInstrumentRavik:
        c.SetUserWord(7, 2);
        c.SetUserWord(8, 2);
        c.SetUserWord(19, 10);
        c.SetUserWord(220, 2);
        clear(29, kUserW29Bit1);
        c.SetUserWord(29, static_cast<WORD>(c.GetUserWord(29) | kUserW29Bit7));
        clear(10, kUserW10Bits01);
        clear(34, kUserW34Bit14);
        c.ResetUserWords172To212();
        break;
    case kInstrumentPointelo:
        c.SetUserWord(8, 25000);
        c.SetUserWord(226, 0);
        break;
    default:
        return false;
    }
    c.SetUserWord(29, static_cast<WORD>(c.GetUserWord(29) | kUserW29Bit5));
    return true;
}

BOOL CXqComm::CalibratePressure(double reference, double& result)
{
    m_showErrors = 1;
    m_errorText.clear();
    {
        plat::CriticalSectionLock lock(m_dataLock);
        m_currentData.m_pressure = kNoReading;
    }
    result = 0.0;
    if (reference <= 0.0)
        reference += 0.001;
    bool success = false;
    std::string resultText;
    // The A0 the last "no reading" step set (shown with the offset form).
    int lastShiftA0 = 0;

    m_conf.UpdateUserChecksum();
    m_userConfigBackup = m_conf.User();
    double a0 = 0.0, a1 = 0.0;
    const bool haveA1 = PressureCoefficients(a0, a1);
    const bool ravik = m_instrumentType == kInstrumentRavik;

    // The measurement, attempt by attempt; leaves with success set or not.
    auto calibrate = [&]() {
        if (!haveA1)
            return;
        m_calSeconds = ravik ? 25 : 20;
        if (m_progress != nullptr) {
            CreateProgress(Text(IDS_ONLINE_CONNECTING), Text(IDS_PRESSURE_CAL_TITLE));
            m_progress->SetRange(0, static_cast<int>(m_calSeconds));
            m_progress->SetStep(1);
            m_progress->SetPos(0);
        }
        if (!SetCalibrationUserConfig() || !WriteConfig())
            return;
        const bool offsetInInstrument = (m_conf.GetHeadWord(2) & kOffsetInInstrument) != 0;
        for (int attempt = 0;; ++attempt) {
            if (ProgressCreated())
                m_progress->SetPos(5);
            {
                plat::CriticalSectionLock lock(m_dataLock);
                m_latest42[kSizeWordAt] = m_latest42[kSizeWordAt + 1] = 0;
            }
            ProgressMessage(Text(IDS_CALIBRATING) + plat::Format(Text(IDS_CALIBRATION_ATTEMPT).c_str(), attempt));
            if (!StartOnline())
                return;

            // Wait for a reading, one poll interval at a time, for at most
            // m_calSeconds intervals. The wait is real time: the data take
            // their time to come whatever clock the program runs on.
            bool reading = false;
            double p = 0.0;
            for (DWORD poll = 1;; ++poll) {
                m_calibrationWait.Wait(m_calPollMs);
                if (AskCancel())
                    return;
                ProgressStep();
                {
                    plat::CriticalSectionLock lock(m_dataLock);
                    reading = ravik ? HasStructure(m_latest42) : m_currentData.m_pressure != kNoReading;
                    p = m_currentData.m_pressure;
                }
                if (reading || poll >= m_calSeconds)
                    break;
            }
            if (!reading) {
                m_errorId = IDS_NO_PRESSURE_DATA;
                m_errorText = Text(IDS_NO_PRESSURE_DATA);
                return;
            }
            ProgressMessage(Text(IDS_CALIBRATING) + plat::Format(Text(IDS_CALIBRATION_READING).c_str(), p));
            if (!StopMeasuring())
                return;

            auto invalidOffset = [this]() {
                m_errorId = IDS_INVALID_PRESSURE_OFFSET;
                m_errorText = Text(IDS_INVALID_PRESSURE_OFFSET);
            };
            if (p > 0.0) {
                if (ProgressCreated())
                    m_progress->SetPos(static_cast<int>(m_calSeconds));
                ProgressMessage(Text(IDS_UPDATING_INSTRUMENT));
                const double d = (reference - p) * 1000.0;
                if (!offsetInInstrument) {
                    const double next = a0 - d * 4096.0 / a1;
                    if (!(std::fabs(next) <= kA0Largest && next >= 0.0)) {
                        invalidOffset();
                        return;
                    }
                    const double stored = std::round(next);
                    m_conf.SetHeadWord(kA0Word, static_cast<WORD>(stored));
                    // What is left of the difference after the rounding.
                    result = reference - ((p * 1000.0 * 4096.0 / a1 + a0) - stored) * 0.001 * a1 / 4096.0;
                    resultText = plat::Format(Text(IDS_CALIBRATION_DIFFERENCE).c_str(), result);
                    if (m_deepWaterEnabled)
                        resultText += plat::Format(Text(IDS_CALIBRATION_COEFFICIENTS).c_str(),
                                                   static_cast<int>(stored), static_cast<int>(a1));
                    if (std::fabs(result) < 1.0)
                        success = WriteHeadConfig("", TRUE) != FALSE;
                    return;
                }
                const double k = std::round(d);
                if (std::isnan(k) || std::fabs(k) >= kLargestCorrection) {
                    invalidOffset();
                    return;
                }
                if (std::fabs(k) > 100 && !SendPressureOffset(GetPressOffset() + static_cast<int>(k))) {
                    invalidOffset();
                    return;
                }
                result = d * 0.001;
                resultText = plat::Format(Text(IDS_CALIBRATION_DIFFERENCE).c_str(), result);
                if (m_deepWaterEnabled)
                    resultText += plat::Format(Text(IDS_CALIBRATION_COEFFICIENTS).c_str(), lastShiftA0,
                                               static_cast<int>(a1));
                success = true;
                return;
            }

            // The sensor reads nothing: lower A0 by one dbar and try again.
            ProgressMessage(Text(IDS_CALIBRATION_CONTINUING));
            a0 -= 4096000.0 / a1;
            if (!(std::fabs(a0) <= kA0Largest && a0 >= 0.0)) {
                invalidOffset();
                return;
            }
            m_conf.SetHeadWord(kA0Word, static_cast<WORD>(std::round(a0)));
            lastShiftA0 = static_cast<int>(std::round(a0));
            if (!WriteHeadConfig("", TRUE))
                return;
            plat::CriticalSectionLock lock(m_dataLock);
            m_currentData.m_pressure = kNoReading;
        }
    };
    calibrate();

    // The end: the instrument stopped and its user configuration restored,
    // whatever happened.
    const std::string errorText = m_errorText;
    StopMeasuring();
    if (ProgressCreated())
        m_progress->SetPos(static_cast<int>(m_calSeconds));
    InstallUser(ByteView(m_userConfigBackup.data(), m_userConfigBackup.size()));
    WriteConfig();
    m_calibrationText = success ? Text(IDS_CALIBRATION_SUCCESSFUL) + resultText
                                : Text(IDS_CALIBRATION_FAILED) + resultText + errorText;
    if (ProgressCreated()) {
        ProgressMessage(m_calibrationText);
        WaitForOk(true);
    }
    m_errorText = errorText;
    return success ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Compass and magnetometer calibration

CCompassCalib::Words CXqComm::GetCalibrationWords() const
{
    CCompassCalib::Words words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::int16_t>(m_conf.GetHeadWord(kMagFirstWord + static_cast<int>(i)));
    return words;
}

void CXqComm::LoadCompassCalibration()
{
    plat::CriticalSectionLock lock(m_dataLock);
    m_compassCalib.LoadFromInstrument(GetCalibrationWords());
}

void CXqComm::SetCalibrationWords(const CCompassCalib::Words& words)
{
    for (std::size_t i = 0; i < words.size(); ++i)
        m_conf.SetHeadWord(kMagFirstWord + static_cast<int>(i), static_cast<WORD>(words[i]));
}

BOOL CXqComm::StartMagCalibration(int kind, BOOL tilt, int scaleAxes, int option)
{
    m_conf.UpdateHeadChecksum();
    const bool unset = m_conf.GetHeadWord(kMagFirstWord) == 0;
    if (kind == CCompassCalib::kStepDown || (kind == CCompassCalib::kCompass && unset)) {
        // Back to the unit matrix and no offsets.
        for (int w = kMagFirstWord; w <= kMagLastWord; ++w)
            m_conf.SetHeadWord(w, 0);
        for (int w : {kMagFirstWord, kMagFirstWord + 4, kMagFirstWord + 8})
            m_conf.SetHeadWord(w, kUnitDiagonal);
        if (!WriteHeadConfig("", TRUE))
            return FALSE;
        LoadCompassCalibration();
    } else if (kind == CCompassCalib::kCompass) {
        LoadCompassCalibration();
    }
    {
        plat::CriticalSectionLock lock(m_dataLock);
        m_compassCalib.BeginRun(kind, scaleAxes != 0 ? TRUE : FALSE, option);
        m_tiltCompensation = tilt;
        m_coordTrans.SetTransformationMatrix(CCoordTrans::XYZ, CCoordTrans::ENU, m_conf, false);
    }
    m_calibrationMode = 1;
    if (!StartMeasurement(kStartSensorsOnly)) {
        // Nothing runs: an ordinary measurement later feeds no samples.
        m_calibrationMode = 0;
        ShowError(m_errorText);
        return FALSE;
    }
    return TRUE;
}

void CXqComm::GetCalibrationResult(std::array<double, 9>& matrix, std::array<double, 3>& offsets,
                                   std::size_t& stored, int& counted, double& quality)
{
    plat::CriticalSectionLock lock(m_dataLock);
    matrix = m_compassCalib.m_matrix;
    offsets = m_compassCalib.m_offset;
    stored = m_compassCalib.SampleCount();
    counted = m_compassCalib.m_nBadSamples;
    quality = m_compassCalib.m_dMaxError;
}

BOOL CXqComm::StoreMagCalibration()
{
    m_conf.UpdateHeadChecksum();
    CCompassCalib::Words words = GetCalibrationWords();
    {
        plat::CriticalSectionLock lock(m_dataLock);
        m_compassCalib.StoreToInstrument(words);
    }
    SetCalibrationWords(words);
    return WriteHeadConfig("", FALSE);
}

void CXqComm::FeedMagnetometer(bool calibrating)
{
    CSensorData& s = m_sensorData;
    const bool down = (s.m_status & 1u) != 0;
    // The tilt-compensated form belongs to a calibration run; an ordinary
    // measurement shows the sample with the down-looking axes turned.
    if (!calibrating || !m_tiltCompensation) {
        if (down) {
            s.m_magY = static_cast<std::int16_t>(-s.m_magY);
            s.m_magZ = static_cast<std::int16_t>(-s.m_magZ);
        }
    } else {
        m_conf.UpdateHeadChecksum();
        m_coordTrans.SetTransformationMatrix(CCoordTrans::XYZ, CCoordTrans::ENU, m_conf, down);
        m_coordTrans.Update(90.0, s.m_pitch, s.m_roll);
        double v[3] = {double(s.m_magX), double(s.m_magY), double(s.m_magZ)};
        m_coordTrans.Transform(v, v);
        s.m_magX = RoundToWord(v[0]);
        s.m_magY = RoundToWord(v[1]);
        s.m_magZ = RoundToWord(v[2]);
    }
    m_orientationDown = down ? 1 : 0;
    if (!calibrating)
        return;
    m_compassCalib.m_bFlipped = m_orientationDown;
    m_compassCalib.AddSample(s.m_magX, s.m_magY, s.m_magZ);
}
