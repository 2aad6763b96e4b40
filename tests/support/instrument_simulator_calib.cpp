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

// A sensor calibration's configuration: user word 29 with bit 5 (serial
// output, which every online plan has too) and user word 8 set to what the
// calibrations measure (1, 256 or 25000), which no online plan of this
// simulator's instrument uses as its averaging interval.
constexpr int kFlagsWordByte = 58;
constexpr BYTE kSensorOnlyBit = 0x20;
constexpr int kMeasureWordByte = 16;

bool IsCalibrationConfig(const std::string& user)
{
    if (user.size() <= kFlagsWordByte || (static_cast<BYTE>(user[kFlagsWordByte]) & kSensorOnlyBit) == 0)
        return false;
    const int measure =
        static_cast<BYTE>(user[kMeasureWordByte]) | (static_cast<BYTE>(user[kMeasureWordByte + 1]) << 8);
    return measure == 1 || measure == 0x100 || measure == 25000;
}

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
        const std::string user = sim.User();
        const bool sensorOnly = IsCalibrationConfig(user);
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
