#include "support/instrument_simulator_live.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <numbers>

#include "config/cconfig.h"
#include "config/instrument_clock.h"
#include "config/xq_conf.h"
#include "support/data_builders.h"
#include "support/wave_burst_stream.h"
#include "support/wave_synth.h"

namespace testsupport {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTidePeriod = 12.42 * 3600.0;   // the semidiurnal tide, s
constexpr double kBeamTilt = 25.0 * kPi / 180.0;

// Uniform noise in [-1, 1) from a small generator the caller keeps.
double Noise(std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
}

SYSTEMTIME After(const SYSTEMTIME& start, double seconds)
{
    return plat::UnixMsToSystemTime(plat::SystemTimeToUnixMs(start) + static_cast<std::int64_t>(std::floor(seconds)) * 1000);
}

template <typename T>
T Clamp(double value, double low, double high)
{
    return static_cast<T>(std::lround(std::clamp(value, low, high)));
}

ByteView View(const std::string& s)
{
    return ByteView::OfText(s);
}

}  // namespace

LivePlan LivePlanFromRecords(const std::string& hardware, const std::string& head, const std::string& user)
{
    LivePlan plan;
    CXqConf conf;
    conf.SetDefaults(CConfig::kQumo);
    if (!conf.SetAllConfig(View(hardware), View(head), View(user)))
        return plan;
    CConfig config;
    config.SetDefaults();
    config.LoadFromConf(conf, 0);
    if (config.NumberOfBeams >= 1 && config.NumberOfBeams <= 4)
        plan.beams = config.NumberOfBeams;
    if (config.NumberOfCells >= 1 && config.NumberOfCells <= 128)
        plan.cells = config.NumberOfCells;
    if (config.CellSize > 0.0 && config.CellSize < 100.0)
        plan.cellSize = config.CellSize;
    if (config.BlankingDistance >= 0.0 && config.BlankingDistance < 10000.0)
        plan.blanking = config.BlankingDistance / 100.0;
    if (config.ProfileInterval >= 1)
        plan.interval = config.ProfileInterval;
    if (config.CoordinateSystem >= 0 && config.CoordinateSystem <= 2)
        plan.coordinates = config.CoordinateSystem;
    plan.waves = config.WavesEnabled != 0 && config.WaveSamples > 0 && config.WaveInterval > 0;
    if (plan.waves) {
        plan.waveSamples = std::min<int>(config.WaveSamples, 8192);
        plan.waveInterval = config.WaveInterval;
        plan.waveRate = config.WaveSamplingRateCode == 0 ? 1.0 : config.WaveSamplingRateCode == 2 ? 0.75 : 2.0;
    }
    return plan;
}

std::string LiveProfile(const LivePlan& plan, const SYSTEMTIME& start, double t, std::uint32_t& noiseState)
{
    const double tide = std::sin(2.0 * kPi * t / kTidePeriod);
    const double swell = std::sin(2.0 * kPi * t / 8.0);

    ProfileFields f;
    f.id = 0x20;
    f.beams = plan.beams;
    f.cells = plan.cells;
    SensorBlock& s = f.sensor;
    s.clock = After(start, t);
    s.error = 0;
    // 13.2 V, falling by a tenth of a volt every two hours.
    s.battery = Clamp<WORD>(132.0 - t / 7200.0, 90.0, 132.0);
    s.soundSpeedOrAnalog2 = 15000;
    const double heading = 123.4 + 2.0 * std::sin(2.0 * kPi * t / 300.0) + 0.2 * Noise(noiseState);
    s.heading = Clamp<WORD>(heading * 10.0, 0.0, 3599.0);
    s.pitch = Clamp<std::int16_t>((1.5 + 0.4 * swell + 0.05 * Noise(noiseState)) * 10.0, -900.0, 900.0);
    s.roll = Clamp<std::int16_t>((-0.8 + 0.3 * std::sin(2.0 * kPi * t / 8.0 + 1.0) + 0.05 * Noise(noiseState)) * 10.0,
                                 -900.0, 900.0);
    // About 11.5 m of water above the head, a 0.8 m tide and a little swell.
    const double depth = 11.5 + 0.8 * tide;
    s.pressure = Clamp<DWORD>((depth + 0.15 * swell + 0.005 * Noise(noiseState)) * 1000.0, 0.0, 16777215.0);
    // The wake-up state of an alarm, the head looking up, nothing wrong.
    s.status = 0x30;
    s.temperature = Clamp<std::int16_t>((12.5 + 0.2 * tide + 0.01 * Noise(noiseState)) * 100.0, -500.0, 4000.0);

    // A rotary tidal current: its direction turns once a tide, its speed
    // swells and ebbs, and it slows towards the bed (one-seventh power law).
    const double direction = 2.0 * kPi * t / kTidePeriod + 0.6;
    const double speed = 0.35 + 0.15 * tide;
    const double headingRad = heading * kPi / 180.0;
    f.velocity.assign(static_cast<std::size_t>(plan.beams), std::vector<std::int16_t>(plan.cells, 0));
    f.amplitude.assign(static_cast<std::size_t>(plan.beams), std::vector<BYTE>(plan.cells, 0));
    for (int c = 0; c < plan.cells; ++c) {
        const double range = plan.blanking + (c + 0.5) * plan.cellSize;   // along the beam
        const double height = range * std::cos(kBeamTilt);
        const bool inWater = height < depth;
        const double shear = inWater ? std::pow(std::max(height, 0.05) / depth, 1.0 / 7.0) : 0.0;
        const double east = speed * shear * std::sin(direction);
        const double north = speed * shear * std::cos(direction);
        const double up = 0.0;
        const double noise = inWater ? 0.02 : 0.3;
        double v[4] = {};
        if (plan.coordinates == 0) {
            v[0] = east;
            v[1] = north;
            v[2] = up;
        } else {
            // The instrument's own axes: X along its heading.
            const double x = east * std::sin(headingRad) + north * std::cos(headingRad);
            const double y = east * std::cos(headingRad) - north * std::sin(headingRad);
            if (plan.coordinates == 1) {
                v[0] = x;
                v[1] = y;
                v[2] = up;
            } else {
                for (int b = 0; b < plan.beams; ++b) {
                    const double azimuth = 2.0 * kPi * b / plan.beams;
                    v[b] = (x * std::cos(azimuth) + y * std::sin(azimuth)) * std::sin(kBeamTilt) +
                           up * std::cos(kBeamTilt);
                }
            }
        }
        // The echo weakens with range (spreading and absorption) down to the
        // noise floor, and is lost beyond the surface.
        const double echo = inWater ? 178.0 - 20.0 * std::log10(std::max(range, 0.3)) - 3.0 * range : 30.0;
        for (int b = 0; b < plan.beams; ++b) {
            f.velocity[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)] =
                Clamp<std::int16_t>((v[b] + noise * Noise(noiseState)) * 1000.0, -32000.0, 32000.0);
            f.amplitude[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)] =
                Clamp<BYTE>(std::max(echo, 30.0) + 2.0 * Noise(noiseState), 0.0, 255.0);
        }
    }
    const Bytes bytes = BuildProfile(f);
    return std::string(bytes.begin(), bytes.end());
}

InstrumentSimulator::StreamSource LiveStreamSource(const LiveOptions& options)
{
    return [options](InstrumentSimulator& sim) {
        struct State {
            LivePlan plan;
            SYSTEMTIME start{};
            std::uint32_t noise = 0;
            std::size_t profiles = 0;   // profiles sent
            int bursts = 0;             // bursts begun
            std::deque<std::pair<double, std::string>> burst;   // items of the running burst, with their times
            double now = 0.0;
            bool sampling = false;      // a burst has begun and not ended
        };
        auto state = std::make_shared<State>();
        state->plan = LivePlanFromRecords(sim.Hardware(), sim.Head(), sim.User());
        state->noise = options.seed;
        BcdClock clock;
        const std::string bytes = sim.ClockBytes();
        state->start = {2026, 6, 0, 1, 12, 0, 0, 0};
        if (clock.Read(View(bytes))) {
            SYSTEMTIME st{};
            BcdClockToSystemTime(0, st, clock);
            if (plat::IsValidSystemTime(st))
                state->start = st;
        }
        const double speed = options.speed > 0.0 ? options.speed : 1.0;
        const swelltest::SeaState sea = options.sea;

        InstrumentSimulator::Stream stream;
        stream.next = [state, speed, sea](std::size_t, std::string& item, double& gap) {
            State& st = *state;
            const LivePlan& plan = st.plan;
            // Bursts begin half a profile interval after their interval
            // starts, so that their header does not meet a profile.
            const double nextProfile = static_cast<double>(st.profiles) * plan.interval;
            if (plan.waves && st.burst.empty()) {
                const double burstStart = st.bursts * plan.waveInterval + plan.interval / 2.0;
                if (burstStart <= nextProfile) {
                    WaveBurstStream b;
                    b.sea = sea;
                    b.sea.seed = sea.seed + static_cast<unsigned>(st.bursts);
                    b.sea.rate = plan.waveRate;  // the sea sampled as the plan samples it
                    b.samples = plan.waveSamples;
                    b.clock = After(st.start, burstStart);
                    const std::vector<std::string> items = WaveBurstItems(b);
                    for (std::size_t i = 0; i < items.size(); ++i) {
                        // The header, then one sample each sampling period.
                        const double at = burstStart + (i == 0 ? 0.0 : (static_cast<double>(i) - 1.0) / plan.waveRate);
                        st.burst.emplace_back(at, items[i]);
                    }
                    ++st.bursts;
                }
            }
            // A burst, once begun, runs to its end: the instrument measures no
            // profile while it samples waves, and the profiles that fell due
            // meanwhile are not measured at all.
            double at;
            if (!st.burst.empty() && (st.sampling || st.burst.front().first <= nextProfile)) {
                at = st.burst.front().first;
                item = std::move(st.burst.front().second);
                st.burst.pop_front();
                st.sampling = !st.burst.empty();
                while (!st.sampling && static_cast<double>(st.profiles) * plan.interval < at)
                    ++st.profiles;
            } else {
                at = nextProfile;
                item = LiveProfile(plan, st.start, at, st.noise);
                ++st.profiles;
            }
            double following = static_cast<double>(st.profiles) * plan.interval;
            if (st.sampling)
                following = st.burst.front().first;
            else if (!st.burst.empty())
                following = std::min(following, st.burst.front().first);
            else if (plan.waves)
                following = std::min(following, st.bursts * plan.waveInterval + plan.interval / 2.0);
            gap = std::max(following - at, 0.0) / speed;
            return true;
        };
        return stream;
    };
}

HardwareFields LiveHardware(bool logger)
{
    HardwareFields hardware;
    hardware.firmwareOption = kFirmwareOptionZlr;
    hardware.recorderSize = static_cast<WORD>(kLiveRecorderBytes / 65536);
    if (logger)
        hardware.status = 0x10 | 0x400 | 0x2000;
    return hardware;
}

void SetUpLiveInstrument(InstrumentSimulator& sim, const LiveOptions& live)
{
    sim.SetClockRuns(true, live.speed);
    // Every start streams what the configuration then held, until a break.
    sim.SetStreamSource(LiveStreamSource(live));
    // The checks stream their own records.
    sim.SetCheckStreams(true);
    // Sensor calibrations: a head with pressure and temperature coefficients,
    // a slow turn of the magnetometer (one turn in nine seconds) for a
    // sensors-only start, pressure and temperature readings for the
    // calibrations' own measurement.
    HeadFields calibHead;
    calibHead.words = {{60, 0}, {61, 4096}, {62, 13107}, {66, 0}, {98, 32768}};
    // The beam matrix of the head its wave bursts are synthesised with: the
    // program's wave processing needs it for the beams' directions.
    const std::array<std::int16_t, 9> matrix = swelltest::SynthHeadMatrix();
    std::copy(matrix.begin(), matrix.end(), calibHead.matrix.begin());
    const Bytes head = BuildHeadConfig(calibHead);
    sim.SetConfiguration(sim.Hardware(), std::string(head.begin(), head.end()), sim.User());
    // The break banner and the head query name the head of that record.
    sim.SetHeadIdentification(calibHead.serial);
    InstrumentSimulator::MagTurn turn;
    turn.horizontal = 1000;
    turn.vertical = 400;
    turn.offset = {310, -190, 60};
    turn.gain = {1.08, 0.94, 1.0};
    turn.samplesPerTurn = 72;
    turn.turns = 1000;
    turn.itemsPerSecond = 8;
    // The operator turns the instrument over between the magnetometer
    // calibration's two steps, as the dialog asks.
    turn.followSteps = true;
    InstrumentSimulator::SensorReadings readings;
    readings.pressure = 10.35;
    readings.pressureWiggle = 0.01;
    readings.temperature = 21.5;
    readings.temperatureWiggle = 0.03;
    readings.items = 20;
    readings.repeat = 1000;
    readings.itemsPerSecond = 2;
    sim.SetCalibrationStreams(turn, readings);
}

}  // namespace testsupport
