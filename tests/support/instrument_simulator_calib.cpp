// The simulated instrument during the sensor calibrations: a sensors-only
// start ("SS") streams a magnetometer turn, a start with the sensor-only
// user record streams pressure and temperature readings, any other start
// the stream set with SetStream.
#include <algorithm>
#include <cmath>

#include "support/config_builders.h"
#include "support/instrument_simulator.h"

namespace testsupport {

namespace {

WORD UserWord(const std::string& user, int word)
{
    const std::size_t at = static_cast<std::size_t>(word) * 2;
    if (user.size() < at + 2)
        return 0;
    return static_cast<WORD>(static_cast<BYTE>(user[at]) | (static_cast<BYTE>(user[at + 1]) << 8));
}

}  // namespace

// The program's sensor calibrations write a short sensor measurement before
// their start: an averaging interval (word 8) of one or two seconds with a
// profile interval (word 19) of 1 s (the calibration dialogs) or 10 s (the
// self-running pressure calibration), or the start words of the Stilon and
// Pointelo types with their wave word (226) cleared. A plan the person made
// averages far longer. (Word 29 bit 5, serial output, is set by every start
// and tells nothing.)
bool IsCalibrationUserRecord(const std::string& user)
{
    const WORD average = UserWord(user, 8);
    const WORD interval = UserWord(user, 19);
    if ((average == 1 || average == 2) && (interval == 1 || interval == 10))
        return true;
    return (average == 0x100 || average == 25000) && UserWord(user, 226) == 0;
}

namespace {

// Single-cell velocity data (id 0x01, three beams) with a pressure and a temperature.
std::string SensorReading(double dbar, double celsius)
{
    Bytes s = MakeStructureOfLength(0x01, 42);
    std::fill(s.begin() + 4, s.end() - 2, BYTE{0});
    const auto milli = static_cast<std::uint32_t>(std::lround(std::max(0.0, dbar) * 1000.0));
    s[24] = static_cast<BYTE>((milli >> 16) & 0xFF);
    PutWord(s, 26, static_cast<WORD>(milli & 0xFFFF));
    PutWord(s, 28, static_cast<WORD>(static_cast<std::int16_t>(std::lround(celsius * 100.0))));
    PutWord(s, 16, 15000);   // sound speed
    FixChecksum(s);
    return AsString(s);
}

}  // namespace

InstrumentSimulator::Stream InstrumentSimulator::StreamSet() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stream_;
}

InstrumentSimulator::Stream InstrumentSimulator::SensorReadingStream(const SensorReadings& r)
{
    Stream stream;
    if (r.repeat == 0)
        return stream;
    const int n = std::max(1, r.items);
    for (int k = 0; k < n; ++k) {
        const double wiggle = std::sin(2.0 * M_PI * k / n);
        stream.items.push_back(SensorReading(r.pressure + r.pressureWiggle * wiggle,
                                             r.temperature + r.temperatureWiggle * wiggle));
    }
    stream.repeat = r.repeat;
    stream.itemsPerSecond = r.itemsPerSecond;
    return stream;
}

void InstrumentSimulator::SetCalibrationStreams(const MagTurn& turn, const SensorReadings& readings)
{
    // Any other start keeps what was set up before: the source installed
    // then, or else the stream set.
    StreamSource other;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        other = streamSource_;
    }
    // The turn's own source gives the stream of one sensors-only start.
    SetMagnetometerTurn(turn);
    StreamSource magnetometer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        magnetometer = streamSource_;
    }
    SetStreamSource([magnetometer, other, readings](InstrumentSimulator& sim) {
        if (sim.LastStart() == "SS")
            return magnetometer(sim);
        const bool sensorOnly = IsCalibrationUserRecord(sim.User());
        if (sensorOnly) {
            std::lock_guard<std::mutex> lock(sim.mutex_);
            sim.userAtStarts_.push_back(sim.user_);
        }
        if (sensorOnly)
            return SensorReadingStream(readings);
        return other ? other(sim) : sim.StreamSet();
    });
}

}  // namespace testsupport
