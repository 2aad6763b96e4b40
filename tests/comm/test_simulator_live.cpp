// The simulated instrument a person meets first (qumo-sim): it streams what
// the configuration written to it asks for, with believable values.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "config/cconfig.h"
#include "comm/serial_port.h"
#include "comm/xq_comm.h"
#include "data/waves/wave_data_ex.h"
#include "config/xq_conf.h"
#include "platform/process.h"
#include "support/instrument_simulator_live.h"
#include "support/simulated_instrument.h"
#include "support/wave_burst_stream.h"
#include "support/wave_synth.h"

namespace {

using testsupport::InstrumentSimulator;
using testsupport::LivePlan;

// A plan as the program writes it: its user record into the simulator.
void WritePlan(InstrumentSimulator& sim, int cells, double cellSize, int interval, int coordinates, bool waves,
               int waveRateCode = 1)
{
    CConfig plan;
    plan.SetDefaults();
    plan.SetInstrument(3, CConfig::kQumo, 0, 1000000.0);
    plan.NumberOfCells = static_cast<std::uint16_t>(cells);
    plan.CellSize = cellSize;
    plan.ProfileInterval = static_cast<std::uint16_t>(interval);
    plan.CoordinateSystem = coordinates;
    plan.WavesEnabled = waves ? 1 : 0;
    plan.WaveSamples = 512;
    plan.WaveSamplingRateCode = waveRateCode;  // 0: 1 Hz, 1: 2 Hz
    plan.WaveInterval = 600;
    CXqConf holder;
    holder.SetDefaults(CConfig::kQumo);
    plan.StoreToConf(holder);
    holder.UpdateUserChecksum();
    sim.SetConfiguration(sim.Hardware(), sim.Head(), std::string(holder.User().begin(), holder.User().end()));
}

struct Item {
    double at;   // instrument seconds
    std::string bytes;
};

// The first n items of a start, with their times, made without waiting.
std::vector<Item> FirstItems(InstrumentSimulator& sim, std::size_t n)
{
    InstrumentSimulator::Stream stream = testsupport::LiveStreamSource({})(sim);
    EXPECT_TRUE(static_cast<bool>(stream.next));
    std::vector<Item> items;
    double at = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        std::string item;
        double gap = 0.0;
        if (!stream.next(i, item, gap))
            break;
        items.push_back({at, item});
        at += gap;
    }
    return items;
}

unsigned U8(const std::string& s, std::size_t at)
{
    return static_cast<unsigned char>(s.at(at));
}
unsigned U16(const std::string& s, std::size_t at)
{
    return U8(s, at) | (U8(s, at + 1) << 8);
}
int I16(const std::string& s, std::size_t at)
{
    return static_cast<std::int16_t>(U16(s, at));
}
int Bcd(const std::string& s, std::size_t at)
{
    return static_cast<int>((U8(s, at) >> 4) * 10 + (U8(s, at) & 15));
}

// A 0x20 profile: velocities (mm/s) from byte 118, beam by beam, then the
// amplitudes.
int Velocity(const std::string& p, int beams, int cells, int beam, int cell)
{
    (void)beams;
    return I16(p, 118 + 2 * static_cast<std::size_t>(beam * cells + cell));
}
int Amplitude(const std::string& p, int beams, int cells, int beam, int cell)
{
    return static_cast<int>(U8(p, 118 + 2 * static_cast<std::size_t>(beams * cells) +
                                      static_cast<std::size_t>(beam * cells + cell)));
}

TEST(LiveSimulator, FollowsThePlanWrittenToIt)
{
    struct Case {
        int cells;
        double cellSize;
        int interval;
        int coordinates;
    } cases[] = {{40, 0.5, 1, 0}, {20, 1.0, 60, 2}, {7, 2.0, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        testsupport::SimulatedInstrument inst(testsupport::LineKind::InProcess);
        WritePlan(inst.Sim(), c.cells, c.cellSize, c.interval, c.coordinates, false);
        const LivePlan plan = testsupport::LivePlanFromRecords(inst.Sim().Hardware(), inst.Sim().Head(),
                                                               inst.Sim().User());
        EXPECT_EQ(plan.cells, c.cells);
        EXPECT_EQ(plan.beams, 3);
        EXPECT_DOUBLE_EQ(plan.cellSize, c.cellSize);
        EXPECT_DOUBLE_EQ(plan.interval, c.interval);
        EXPECT_EQ(plan.coordinates, c.coordinates);
        EXPECT_FALSE(plan.waves);

        const auto items = FirstItems(inst.Sim(), 3);
        ASSERT_EQ(items.size(), 3u);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string& p = items[i].bytes;
            EXPECT_EQ(U8(p, 0), 0xA5u);
            EXPECT_EQ(U8(p, 1), 0x20u);
            // The size word counts the structure's words.
            EXPECT_EQ(p.size(), 2u * U16(p, 2));
            EXPECT_DOUBLE_EQ(items[i].at, static_cast<double>(i) * c.interval);
        }
    }
}

TEST(LiveSimulator, RecordsCarryTheClockAHealthyBatteryAndCleanStatus)
{
    testsupport::SimulatedInstrument inst(testsupport::LineKind::InProcess);
    WritePlan(inst.Sim(), 40, 0.5, 60, 0, false);
    // The program set the clock to 2026-03-04 05:06:07.
    inst.Sim().SetClockBytes(std::string("\x06\x07\x04\x05\x26\x03", 6));
    const auto items = FirstItems(inst.Sim(), 3);
    ASSERT_EQ(items.size(), 3u);
    // The third profile, two minutes later.
    const std::string& p = items[2].bytes;
    EXPECT_EQ(Bcd(p, 4), 8);   // minute
    EXPECT_EQ(Bcd(p, 5), 7);   // second
    EXPECT_EQ(Bcd(p, 6), 4);   // day
    EXPECT_EQ(Bcd(p, 7), 5);   // hour
    EXPECT_EQ(Bcd(p, 8), 26);  // year
    EXPECT_EQ(Bcd(p, 9), 3);   // month
    EXPECT_EQ(U16(p, 10), 0u);                 // no error bits
    EXPECT_NEAR(U16(p, 14) / 10.0, 13.2, 0.2);  // battery, V
    // The wake-up state of an alarm, not a bad power; head up; attitude in range.
    EXPECT_EQ(U8(p, 25) & 0x3D, 0x30u);
    EXPECT_NEAR(I16(p, 20) / 10.0, 1.5, 1.0);   // pitch
    EXPECT_NEAR(I16(p, 22) / 10.0, -0.8, 1.0);  // roll
    const double pressure = (U8(p, 24) * 65536.0 + U16(p, 26)) * 0.001;
    EXPECT_GT(pressure, 10.0);
    EXPECT_LT(pressure, 13.0);
    EXPECT_NEAR(I16(p, 28) / 100.0, 12.5, 0.5);  // temperature
}

TEST(LiveSimulator, CurrentShearsWithHeightTurnsWithTheTideAndEchoesFade)
{
    LivePlan plan;
    plan.cells = 20;
    plan.cellSize = 0.5;
    plan.coordinates = 0;
    const SYSTEMTIME start{2026, 6, 0, 1, 12, 0, 0, 0};
    // Averages over many profiles take the noise out.
    auto mean = [&](double t0, int beam, int cell, bool amplitude) {
        std::uint32_t noise = 3;
        double sum = 0.0;
        for (int k = 0; k < 50; ++k) {
            const std::string p = testsupport::LiveProfile(plan, start, t0 + k, noise);
            sum += amplitude ? Amplitude(p, 3, 20, beam, cell) : Velocity(p, 3, 20, beam, cell);
        }
        return sum / 50.0;
    };
    auto speed = [&](double t0, int cell) { return std::hypot(mean(t0, 0, cell, false), mean(t0, 1, cell, false)); };
    auto direction = [&](double t0, int cell) {
        return std::atan2(mean(t0, 0, cell, false), mean(t0, 1, cell, false)) * 180.0 / 3.14159265358979;
    };
    // Faster up in the water than near the bed.
    EXPECT_GT(speed(0.0, 18), speed(0.0, 0) + 20.0);
    EXPECT_GT(speed(0.0, 18), 150.0);
    EXPECT_LT(speed(0.0, 18), 600.0);
    // A quarter of a tide later the current points elsewhere (the direction
    // turns once a tide: about 90 degrees).
    double turn = std::fabs(direction(3.1 * 3600.0, 10) - direction(0.0, 10));
    if (turn > 180.0)
        turn = 360.0 - turn;
    EXPECT_NEAR(turn, 90.0, 15.0);
    // The echo weakens with range.
    EXPECT_GT(mean(0.0, 0, 0, true), mean(0.0, 0, 10, true) + 5.0);
    EXPECT_GT(mean(0.0, 0, 10, true), mean(0.0, 0, 19, true) + 5.0);
    // Noise: two profiles a second apart differ.
    std::uint32_t noise = 3;
    EXPECT_NE(testsupport::LiveProfile(plan, start, 0.0, noise), testsupport::LiveProfile(plan, start, 0.0, noise));
}

TEST(LiveSimulator, StreamsWaveBurstsWhenThePlanHasWaves)
{
    testsupport::SimulatedInstrument inst(testsupport::LineKind::InProcess);
    WritePlan(inst.Sim(), 20, 1.0, 60, 0, true);
    const LivePlan plan = testsupport::LivePlanFromRecords(inst.Sim().Hardware(), inst.Sim().Head(), inst.Sim().User());
    ASSERT_TRUE(plan.waves);
    EXPECT_EQ(plan.waveSamples, 512);
    EXPECT_DOUBLE_EQ(plan.waveRate, 2.0);
    EXPECT_DOUBLE_EQ(plan.waveInterval, 600.0);

    // 512 samples at 2 Hz take 256 s; the profiles due meanwhile (60 to 240 s)
    // are not measured, the next comes at 300 s.
    const auto items = FirstItems(inst.Sim(), 600);
    int headers = 0, samples = 0, profiles = 0;
    double headerAt = -1.0, lastSampleAt = -1.0;
    ASSERT_GT(items.back().at, 600.0);
    for (const Item& i : items) {
        if (i.at >= 600.0)
            break;   // the next burst
        const unsigned id = U8(i.bytes, 1);
        if (id == 0x31) {
            ++headers;
            headerAt = i.at;
        } else if (id == 0x30) {
            ++samples;
            lastSampleAt = i.at;
        } else if (id == 0x20) {
            ++profiles;
        }
    }
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(samples, 512);
    EXPECT_DOUBLE_EQ(headerAt, 30.0);
    EXPECT_DOUBLE_EQ(lastSampleAt, 30.0 + 511 / 2.0);
    EXPECT_EQ(profiles, 6);   // 0, 300, 360, 420, 480, 540
    // No profile comes between the header and the last sample: the program
    // takes a profile after samples as the end of the burst.
    for (const Item& i : items) {
        if (U8(i.bytes, 1) == 0x20) {
            EXPECT_FALSE(i.at >= headerAt && i.at <= lastSampleAt) << i.at;
        }
    }
    // Times never go backwards.
    for (std::size_t k = 1; k < items.size(); ++k)
        EXPECT_GE(items[k].at, items[k - 1].at);
}

// A burst's sea is sampled at the plan's rate: the samples streamed are the
// synthetic sea's at that rate, one sampling period apart (a sea made at 2 Hz
// and processed at the plan's 1 Hz came out with twice its periods).
TEST(LiveSimulator, WaveBurstsAreSampledAtThePlansRate)
{
    const struct {
        int code;
        double rate;
    } cases[] = {{0, 1.0}, {1, 2.0}};  // 0.75 Hz is for heads below 410 kHz
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        testsupport::SimulatedInstrument inst(testsupport::LineKind::InProcess);
        WritePlan(inst.Sim(), 20, 1.0, 60, 0, true, c.code);
        EXPECT_DOUBLE_EQ(
            testsupport::LivePlanFromRecords(inst.Sim().Hardware(), inst.Sim().Head(), inst.Sim().User()).waveRate,
            c.rate);

        testsupport::WaveBurstStream expected;
        expected.sea.rate = c.rate;
        expected.samples = 512;
        const std::vector<std::string> burst = testsupport::WaveBurstItems(expected);
        std::vector<Item> samples;
        for (const Item& i : FirstItems(inst.Sim(), 600)) {
            if (U8(i.bytes, 1) == 0x30 && samples.size() < 512)
                samples.push_back(i);
        }
        ASSERT_EQ(samples.size(), 512u);
        EXPECT_DOUBLE_EQ(samples[511].at - samples[0].at, 511 / c.rate);
        for (std::size_t k = 0; k < samples.size(); ++k)
            ASSERT_EQ(samples[k].bytes, burst[k + 1]) << "sample " << k;
    }
}

// The program's link decodes the simulator's first burst and the wave
// library gives back the sea it was made from, directions included: the
// simulator's head carries the beam matrix of the synthesised head (with an
// all-zero matrix every direction came out as "no data", -9).
TEST(LiveSimulator, WaveBurstsProcessIntoTheSeaTheyWereMadeFrom)
{
    testsupport::SimulatedInstrument inst(testsupport::LineKind::InProcess);
    testsupport::SetUpLiveInstrument(inst.Sim(), {});
    WritePlan(inst.Sim(), 20, 1.0, 60, 0, true, 0);  // 512 samples at 1 Hz

    CXqComm link;
    const std::string hardware = inst.Sim().Hardware(), head = inst.Sim().Head(), user = inst.Sim().User();
    std::copy(hardware.begin(), hardware.end(), link.m_conf.Hardware().begin());
    std::copy(head.begin(), head.end(), link.m_conf.Head().begin());
    std::copy(user.begin(), user.end(), link.m_conf.User().begin());
    link.SetupRecords();
    auto wave = std::make_unique<CWaveDataEx>();
    wave->Copy(link.m_waveData);
    int samples = 0;
    for (const Item& i : FirstItems(inst.Sim(), 700)) {
        const unsigned id = U8(i.bytes, 1);
        if ((id == 0x31 && samples == 0) || (id == 0x30 && samples < 512)) {
            ASSERT_TRUE(wave->Decode(nullptr, ByteView::OfText(i.bytes), true));
            samples += id == 0x30 ? 1 : 0;
        }
    }
    ASSERT_EQ(samples, 512);
    XqProcPar par = swelltest::DefaultProcPar(3);
    par.lowFreqMax = 0.5f;
    par.highFreqMax = 1.0f;
    wave->SetupProcessing(par);
    wave->ProcessBurst();
    ASSERT_TRUE(wave->m_resultsValid);
    const XqWavePar& p = wave->m_wavePar;
    const swelltest::SeaState sea = testsupport::LiveOptions{}.sea;
    EXPECT_EQ(p.errorCode & 0x10u, 0u) << std::hex << p.errorCode;
    EXPECT_NEAR(p.hm0, sea.hs, 0.15 * sea.hs);
    EXPECT_NEAR(p.tp, sea.tp, 0.10 * sea.tp);
    const double off = std::fabs(std::fmod(p.meanDir - sea.fromDeg + 540.0, 360.0) - 180.0);
    EXPECT_LT(off, 15.0) << p.meanDir;
}

// qumo-sim plays the live data and the calibration readings on one line:
// the readings go only to a calibration's configuration, although an online
// plan asks for serial output (user word 29 bit 5) just as a calibration does.
TEST(LiveSimulator, OnlinePlanGetsLiveDataCalibrationGetsReadings)
{
    for (bool calibration : {false, true}) {
        SCOPED_TRACE(calibration ? "calibration" : "online plan");
        testsupport::SimulatedInstrument inst(testsupport::LineKind::InProcess);
        InstrumentSimulator& sim = inst.Sim();
        sim.SetStreamSource(testsupport::LiveStreamSource({}));
        sim.SetCalibrationStreams({}, {});
        CConfig plan;
        plan.SetDefaults();
        plan.SetInstrument(3, CConfig::kQumo, 0, 1000000.0);
        CXqConf holder;
        holder.SetDefaults(CConfig::kQumo);
        plan.StoreToConf(holder);
        holder.SetUserWord(29, static_cast<WORD>(holder.GetUserWord(29) | 0x0020));
        if (calibration) {
            // What the calibration dialogs write: a one-second measurement.
            holder.SetUserWord(8, 1);
            holder.SetUserWord(19, 1);
        }
        holder.UpdateUserChecksum();
        sim.SetConfiguration(sim.Hardware(), sim.Head(), std::string(holder.User().begin(), holder.User().end()));

        CSerialPort port;
        ASSERT_TRUE(inst.Connect(port));
        sim.StartMeasuringNow();
        // The first structure's sync byte and id.
        for (int i = 0; i < 600 && port.QueuedBytes() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        unsigned char head[2] = {};
        DWORD got = 0;
        ASSERT_TRUE(port.Read(head, 2, got));
        ASSERT_EQ(got, 2u);
        EXPECT_EQ(head[0], 0xA5);
        EXPECT_EQ(head[1], calibration ? 0x01 : 0x20);
    }
}

}  // namespace

namespace {

std::string FirstItemOfAStart(InstrumentSimulator& sim)
{
    InstrumentSimulator::Stream stream = sim.StreamForStart();
    std::string item;
    double gap = 0.0;
    if (stream.next)
        stream.next(0, item, gap);
    else if (!stream.items.empty())
        item = stream.items.front();
    return item;
}

void SetUserWord(InstrumentSimulator& sim, int word, WORD value)
{
    std::string user = sim.User();
    user.at(static_cast<std::size_t>(word) * 2) = static_cast<char>(value & 0xFF);
    user.at(static_cast<std::size_t>(word) * 2 + 1) = static_cast<char>(value >> 8);
    sim.SetConfiguration(sim.Hardware(), sim.Head(), user);
}

// A link to the simulator, which is in command mode.
void OpenInCommandMode(testsupport::SimulatedInstrument& inst, CXqComm& link)
{
    ASSERT_TRUE(link.Open(inst.PortName())) << link.m_lastError;
    ASSERT_TRUE(link.Configure(9600, 8, 0, 0, 2, 5, 1000));
    link.m_showErrors = 0;
    link.m_state = protocol::kStateCommand;
}

}  // namespace

// qumo-sim as a person meets it: a plan started as the program starts it
// (serial output on, user word 29 bit 5) streams live profiles of that plan,
// while the short sensor measurement of a calibration gets the sensor
// readings.
TEST(LiveSimulator, AStartedPlanStreamsProfilesAndACalibrationItsReadings)
{
    testsupport::SimulatedInstrument inst(testsupport::LineKind::InProcess);
    InstrumentSimulator& sim = inst.Sim();
    testsupport::SetUpLiveInstrument(sim, {});
    WritePlan(sim, 40, 0.5, 600, 0, false);
    const std::string user = sim.User();
    SetUserWord(sim, 29, static_cast<WORD>(U16(user, 58) | 0x0020));

    const std::string profile = FirstItemOfAStart(sim);
    ASSERT_GE(profile.size(), 4u);
    EXPECT_EQ(U8(profile, 1), 0x20u);
    EXPECT_NEAR(U16(profile, 14) / 10.0, 13.2, 0.2);   // battery, V

    struct Case {
        WORD average, interval;
        unsigned id;
    };
    // Word 8 averaging seconds, word 19 profile interval.
    for (const Case& c : {Case{1, 1, 0x01}, Case{2, 10, 0x01}, Case{1, 60, 0x20}, Case{60, 600, 0x20}}) {
        SetUserWord(sim, 8, c.average);
        SetUserWord(sim, 19, c.interval);
        const std::string first = FirstItemOfAStart(sim);
        ASSERT_GE(first.size(), 2u);
        EXPECT_EQ(U8(first, 1), c.id) << c.average << "/" << c.interval;
    }
}

// What the program reads from qumo-sim outside the records agrees with
// them: the battery query in millivolts (the deployment checks read it so)
// at the voltage the first records carry, and one firmware version in the
// break banner and the hardware configuration.
TEST(LiveSimulator, BatteryAndFirmwareAgreeWithTheRecordsAndConfiguration)
{
    testsupport::SimulatedInstrument inst(testsupport::LineKind::InProcess);
    InstrumentSimulator& sim = inst.Sim();
    testsupport::SetUpLiveInstrument(sim, {});
    WritePlan(sim, 20, 1.0, 60, 0, false);
    const std::string user = sim.User();
    SetUserWord(sim, 29, static_cast<WORD>(U16(user, 58) | 0x0020));
    const std::string profile = FirstItemOfAStart(sim);
    ASSERT_GE(profile.size(), 16u);
    const double recordVolts = U16(profile, 14) / 10.0;

    CXqComm link;
    ASSERT_NO_FATAL_FAILURE(OpenInCommandMode(inst, link));
    const int millivolts = link.GetBattery();
    EXPECT_NEAR(millivolts * 0.001, recordVolts, 0.1);
    link.Close();

    const std::string hardware = sim.Hardware();
    ASSERT_GE(hardware.size(), 46u);
    std::string firmware = hardware.substr(42, 4);
    firmware.erase(firmware.find_last_not_of(std::string(" \0", 2)) + 1);
    EXPECT_NE(sim.CommandModeBanner().find("Firmware version " + firmware + "\r\n"), std::string::npos)
        << sim.CommandModeBanner();
}

// qumo-sim's recorder is empty and takes the program's default plan, so a
// recorder deployment against it is not refused for space (a recorder of
// size 0 left "0 Bytes" free).
TEST(LiveSimulator, RecorderHoldsTheDefaultPlan)
{
    testsupport::SimulatedInstrument inst(testsupport::LineKind::InProcess);
    InstrumentSimulator& sim = inst.Sim();
    const testsupport::Bytes hw = testsupport::BuildHardwareConfig(testsupport::LiveHardware(false));
    sim.SetConfiguration(std::string(hw.begin(), hw.end()), sim.Head(), sim.User());
    testsupport::SetUpLiveInstrument(sim, {});

    CXqComm link;
    ASSERT_NO_FATAL_FAILURE(OpenInCommandMode(inst, link));
    ASSERT_TRUE(link.m_conf.SetAllConfig(ByteView::OfText(sim.Hardware()), ByteView::OfText(sim.Head()),
                                         ByteView::OfText(sim.User())));
    WORD files = 99;
    const std::uint64_t free = link.GetFreeRecorderSpace(files);
    EXPECT_EQ(files, 0);

    CConfig plan;
    plan.SetDefaults();
    plan.SetInstrument(3, CConfig::kQumo, 0, 1000000.0);
    plan.Recalculate();
    ASSERT_GT(plan.MemoryRequired, 0.0);
    EXPECT_GE(static_cast<double>(free), plan.MemoryRequired * 1048576.0);
}

// The break banner names the head whose record the configuration holds
// (the System tab's head number), not another one.
TEST(LiveSimulator, BannerNamesTheHeadOfTheConfiguration)
{
    testsupport::SimulatedInstrument inst(testsupport::LineKind::InProcess);
    InstrumentSimulator& sim = inst.Sim();
    testsupport::SetUpLiveInstrument(sim, {});
    const std::string hardware = sim.Hardware(), head = sim.Head(), user = sim.User();
    CXqConf conf;
    ASSERT_TRUE(conf.SetAllConfig(ByteView::OfText(hardware), ByteView::OfText(head), ByteView::OfText(user)));
    const std::string serial = conf.GetHeadSerialNumber();
    ASSERT_FALSE(serial.empty());
    EXPECT_NE(sim.CommandModeBanner().find(" / " + serial + "\r\n"), std::string::npos) << sim.CommandModeBanner();
}

// qumo-sim --help names every option of its usage line, one line each, and
// succeeds; an unknown option still fails with the usage.
TEST(LiveSimulator, HelpListsEveryOption)
{
    plat::ProcessOptions options;
    options.timeoutMs = 10000;
    const plat::ProcessResult help = plat::RunProcess({QUMO_SIM_TOOL, "--help"}, options);
    ASSERT_TRUE(help.started) << help.error;
    EXPECT_EQ(help.exitCode, 0);
    const std::string& text = help.out;
    const std::size_t usageEnd = text.find("\nPlays");
    ASSERT_NE(usageEnd, std::string::npos) << text;
    const std::string usage = text.substr(0, usageEnd);
    int named = 0;
    for (std::size_t at = usage.find("[--"); at != std::string::npos; at = usage.find("[--", at + 1)) {
        const std::size_t end = usage.find_first_of(" ]", at + 1);
        const std::string option = usage.substr(at + 1, end - at - 1);
        EXPECT_NE(text.find("\n  " + option + " "), std::string::npos) << option << " has no line of its own";
        ++named;
    }
    EXPECT_EQ(named, 12);

    const plat::ProcessResult bad = plat::RunProcess({QUMO_SIM_TOOL, "--no-such-option"}, options);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("usage: qumo-sim"), std::string::npos);
}
