// The simulated instrument's sensor streams: a pressure sensor with a
// reading chosen per start, and a magnetometer turned about its Z axis.
#include <algorithm>
#include <cmath>
#include <memory>

#include "support/config_builders.h"
#include "support/instrument_simulator.h"

namespace testsupport {

namespace {

// Structures of a pressure stream per start (about one ensemble a 50 ms).
constexpr int kPressureItems = 400;
constexpr double kPressureItemsPerSecond = 20.0;

std::int16_t Counts(double v)
{
    return static_cast<std::int16_t>(std::clamp(std::round(v), -32768.0, 32767.0));
}

// Single-cell velocity data (id 0x01, three beams) carrying a pressure.
std::string VelocityWithPressure(double dbar)
{
    Bytes s = MakeStructureOfLength(0x01, 42);
    std::fill(s.begin() + 4, s.end() - 2, BYTE{0});
    const auto milli = static_cast<std::uint32_t>(std::lround(std::max(0.0, dbar) * 1000.0));
    s[24] = static_cast<BYTE>((milli >> 16) & 0xFF);
    PutWord(s, 26, static_cast<WORD>(milli & 0xFFFF));
    PutWord(s, 16, 15000);   // sound speed
    FixChecksum(s);
    return AsString(s);
}

// Stage data (id 0x42) carrying a pressure in its 16-bit field.
std::string StageWithPressure(double dbar)
{
    Bytes s = MakeStructureOfLength(0x42, 36);
    std::fill(s.begin() + 4, s.end() - 2, BYTE{0});
    PutWord(s, 10, static_cast<WORD>(std::clamp(std::lround(dbar * 1000.0), 0L, 65535L)));
    PutWord(s, 16, 15000);
    FixChecksum(s);
    return AsString(s);
}

// A sensor record (id 0x02) with a magnetometer sample.
std::string MagnetometerRecord(std::int16_t x, std::int16_t y, std::int16_t z, bool down, double pitch, double roll)
{
    Bytes s = MakeStructureOfLength(0x02, 32);
    std::fill(s.begin() + 4, s.end() - 2, BYTE{0});
    PutWord(s, 4, 132);   // battery 13.2 V, as the live profiles begin
    PutWord(s, 8, static_cast<WORD>(Counts(pitch * 10)));
    PutWord(s, 10, static_cast<WORD>(Counts(roll * 10)));
    s[12] = down ? 1 : 0;
    PutWord(s, 18, static_cast<WORD>(x));
    PutWord(s, 20, static_cast<WORD>(y));
    PutWord(s, 22, static_cast<WORD>(z));
    FixChecksum(s);
    return AsString(s);
}

// The head's magnetometer calibration block (words 75 to 90) as the first
// calibration step leaves it: the unit matrix and no offsets.
bool MagnetometerBlockIsReset(const std::string& head)
{
    for (int w = 75; w <= 90; ++w) {
        const std::size_t at = static_cast<std::size_t>(w) * 2;
        if (head.size() < at + 2)
            return false;
        const unsigned value = static_cast<unsigned char>(head[at]) | (static_cast<unsigned char>(head[at + 1]) << 8);
        const bool diagonal = w == 75 || w == 79 || w == 83;
        if (value != (diagonal ? 0x7FFFu : 0u))
            return false;
    }
    return true;
}

}  // namespace

void InstrumentSimulator::SetStreamSource(StreamSource source)
{
    std::lock_guard<std::mutex> lock(mutex_);
    streamSource_ = std::move(source);
}

std::vector<std::string> InstrumentSimulator::UserAtStarts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return userAtStarts_;
}

void InstrumentSimulator::SetPressureReadings(const std::vector<double>& dbar, bool stageRecords)
{
    auto next = std::make_shared<std::size_t>(0);
    SetStreamSource([dbar, stageRecords, next](InstrumentSimulator& sim) {
        Stream stream;
        double reading = std::nan("");
        {
            std::lock_guard<std::mutex> lock(sim.mutex_);
            sim.userAtStarts_.push_back(sim.user_);
            if (!dbar.empty())
                reading = dbar[std::min(*next, dbar.size() - 1)];
            ++*next;
        }
        if (std::isnan(reading))
            return stream;
        const std::string item = stageRecords ? StageWithPressure(reading) : VelocityWithPressure(reading);
        stream.items.assign(1, item);
        stream.repeat = kPressureItems;
        stream.itemsPerSecond = kPressureItemsPerSecond;
        return stream;
    });
}

void InstrumentSimulator::SetMagnetometerTurn(const MagTurn& turn)
{
    // Head writes seen at the previous turn.
    auto writesSeen = std::make_shared<std::size_t>(0);
    SetStreamSource([turn, writesSeen](InstrumentSimulator& sim) {
        bool down = turn.down;
        {
            std::lock_guard<std::mutex> lock(sim.mutex_);
            sim.userAtStarts_.push_back(sim.user_);
            if (turn.followSteps) {
                down = *writesSeen != sim.headWrites_.size() && MagnetometerBlockIsReset(sim.head_);
                *writesSeen = sim.headWrites_.size();
            }
        }
        // Turned over (Z-axis down), the sensor's y and z axes point the
        // other way.
        const double flip = turn.followSteps && down ? -1.0 : 1.0;
        Stream stream;
        // The levelling rotation (rows) for pitch p and roll r; the sensor
        // sees the level field through its transpose.
        const double p = turn.pitch * M_PI / 180.0, r = turn.roll * M_PI / 180.0;
        const double cp = std::cos(p), sp = std::sin(p), cr = std::cos(r), sr = std::sin(r);
        const double t[9] = {cp, -sp * sr, -cr * sp, 0.0, cr, -sr, sp, sr * cp, cr * cp};
        const int n = std::max(1, turn.samplesPerTurn);
        for (int k = 0; k < n; ++k) {
            const double a = 2.0 * M_PI * k / n;
            const double level[3] = {turn.horizontal * std::cos(a), flip * turn.horizontal * std::sin(a),
                                     flip * turn.vertical};
            double f[3];
            for (int i = 0; i < 3; ++i)
                f[i] = t[i] * level[0] + t[3 + i] * level[1] + t[6 + i] * level[2];
            stream.items.push_back(MagnetometerRecord(
                Counts(turn.offset[0] + turn.gain[0] * f[0] + turn.zIntoX * f[2]),
                Counts(turn.offset[1] + turn.gain[1] * f[1]), Counts(turn.offset[2] + turn.gain[2] * f[2]), down,
                turn.pitch, turn.roll));
        }
        stream.repeat = static_cast<unsigned>(std::max(1, turn.turns));
        stream.itemsPerSecond = turn.itemsPerSecond;
        return stream;
    });
}

}  // namespace testsupport
