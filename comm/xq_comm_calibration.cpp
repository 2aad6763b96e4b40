// Sensor calibration: one step of the pressure calibration in the form
// where the instrument keeps the offset itself ("OG", "OS").
#include <cmath>

#include "comm/xq_comm.h"
#include "platform/string_table.h"

namespace {

// The range of offsets the instrument takes with "OS".
constexpr int kOffsetLowest = -11000;
constexpr int kOffsetHighest = -9000;

}  // namespace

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
