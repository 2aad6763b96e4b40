// Sensor calibration: the steps of the dialog-driven pressure calibration,
// by the head coefficient A0 or, where the instrument keeps the offset
// itself, by the offset commands ("OG", "OS").
#include <algorithm>
#include <cmath>

#include "comm/xq_comm.h"
#include "platform/string_table.h"

namespace {

// The range of offsets the instrument takes with "OS".
constexpr int kOffsetLowest = -11000;
constexpr int kOffsetHighest = -9000;

}  // namespace

namespace {

// Head word 2 bit 10: the instrument keeps the pressure offset itself.
constexpr WORD kOffsetInInstrument = 1u << 10;

}  // namespace

BOOL CXqComm::SetPressureOffset(double measured, double reference)
{
    if ((m_conf.GetHeadWord(2) & kOffsetInInstrument) != 0)
        return WritePressureOffset(measured, reference);
    if (m_pressCalDone)
        return TRUE;
    m_conf.UpdateHeadChecksum();
    const double a0 = m_conf.GetHeadWord(62);
    const double a1 = m_conf.GetHeadWord(60) != 0
                          ? static_cast<double>(m_conf.GetHeadWord(61)) * m_conf.GetHeadWord(60)
                          : static_cast<double>(m_conf.GetHeadWord(61));
    if (a1 == 0.0)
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
    if (std::isnan(next) || std::fabs(next) > 65535.0 || next < 0.0)
        m_pressCalDone = 0;
    if (std::isnan(next) || next < 0.0)
        next = 0.0;
    m_conf.SetHeadWord(62, static_cast<WORD>(std::min(65535.0, std::round(next))));
    const bool stopped = StopMeasuring() != FALSE;
    const bool written = stopped && WriteHeadConfig("", TRUE) != FALSE;
    return written && StartOnline() ? TRUE : FALSE;
}

BOOL CXqComm::WritePressureOffset(double measured, double reference)
{
    if (m_pressCalDone)
        return TRUE;
    const double k = std::round((reference - measured) * 1000.0);
    if (std::isnan(k) || std::fabs(k) >= 0x7FFF) {
        m_pressCalFailed = 1;
        return FALSE;
    }
    if (std::fabs(k) < 100) {
        m_pressCalFailed = 0;
        m_pressCalDone = 1;
        return TRUE;
    }
    if (!StopMeasuring()) {
        m_pressCalFailed = 1;
        return FALSE;
    }
    const int v = GetPressOffset() + static_cast<int>(k);
    if (v < kOffsetLowest || v > kOffsetHighest) {
        m_pressCalFailed = 1;
        m_pressCalDone = 1;
        m_errorId = IDS_INVALID_PRESSURE_OFFSET;
        m_errorText = plat::LoadString(IDS_INVALID_PRESSURE_OFFSET);
    } else {
        SendCommand(TRUE, m_cmdTimeout, BuildCommand("OS", {static_cast<WORD>(static_cast<std::int16_t>(v))}), nullptr,
                    0, TRUE);
        m_pressOffset = static_cast<short>(v);
    }
    ++m_pressCalAttempts;
    if (StartOnline())
        return TRUE;
    m_pressCalFailed = 1;
    return FALSE;
}
