/*
 * Judges whether a modem connection interval suits a deployment plan. ModemPlanOf first copies the
 * needed configuration values into a plain ModemPlan. ModemIntervalMessages then turns that plan,
 * the interval and the baud rate into message ids. It rejects zero intervals before calling
 * ModemDownloadBytes, which divides by the profile and wave intervals without testing them.
 */
#include "dialogs/modem_logic.h"

#include <algorithm>

#include "platform/string_table.h"

ModemPlan ModemPlanOf(const CConfig& c)
{
    ModemPlan p;
    p.instrumentType = c.InstrumentType;
    p.profileInterval = c.ProfileInterval;
    p.averageInterval = c.AverageInterval;
    p.beams = c.NumberOfBeams;
    p.cells = c.NumberOfCells;
    p.waves = c.WavesEnabled != 0;
    p.waveInterval = c.WaveInterval;
    // A negative count becomes 0 here; a bare cast would turn it into a huge unsigned number.
    p.waveSamples = c.WaveSamples > 0 ? static_cast<unsigned>(c.WaveSamples) : 0u;
    p.frequency = c.Frequency;
    p.waveRateCode = c.WaveSamplingRateCode;
    return p;
}

namespace {

double WaveRate(const ModemPlan& p)
{
    if (p.frequency < 410000.0)
        return 0.75;
    switch (p.waveRateCode) {
    case 1: return 2.0;
    case 2: return 0.75;
    default: return 1.0;
    }
}

}  // namespace

double ModemDownloadBytes(const ModemPlan& p, unsigned seconds)
{
    const unsigned profiles = std::max(1u, seconds / p.profileInterval);
    // With 3 beams and 21 cells this gives (63 + 40) * 3 = 309, which the next line rounds up to
    // the even 310.
    unsigned perProfile = (p.beams * p.cells + 40) * 3;
    perProfile += perProfile % 2;
    double bytes = static_cast<double>(perProfile) * profiles;
    if (p.waves) {
        const unsigned bursts = std::max(1u, seconds / p.waveInterval);
        bytes += static_cast<double>(p.waveSamples * 24 + 60) * bursts;
    }
    return bytes;
}

std::vector<unsigned> ModemIntervalMessages(const ModemPlan& p, int connectMinutes, int baudRate)
{
    if (p.instrumentType != 3)
        return {};
    if (p.profileInterval == 0 || (p.waves && p.waveInterval == 0) || baudRate <= 0 || connectMinutes <= 0)
        return {IDS_MODEM_ZERO_INTERVAL};
    const unsigned t = static_cast<unsigned>(connectMinutes) * 60u;
    const double bytes = ModemDownloadBytes(p, t);
    // Taken in double, because an averaging interval longer than the profile interval must give a
    // negative spare time and not an unsigned wrap.
    double spare = static_cast<double>(p.profileInterval) - static_cast<double>(p.averageInterval);
    if (p.waves && p.waveInterval <= p.profileInterval)
        spare -= p.waveSamples / WaveRate(p);
    std::vector<unsigned> messages;
    if (t < p.profileInterval)
        messages.push_back(IDS_MODEM_SHORTER);
    // Each byte costs 11 bit times, plus a fixed 10 s: 3000 bytes at 9600 baud need 3.4 + 10 =
    // 13.4 s of spare time.
    if (spare < bytes * 11.0 / baudRate + 10.0)
        messages.push_back(IDS_MODEM_TOO_LONG);
    if (t % p.profileInterval != 0)
        messages.push_back(IDS_MODEM_NOT_MULTIPLE);
    return messages;
}
