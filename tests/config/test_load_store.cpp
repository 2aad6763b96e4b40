// Loading a plan from configuration records and storing it into them: store
// then load keeps every field the records carry, for every family; single
// word and bit codings that a round trip cannot show; damaged records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/cconfig.h"
#include "config/error_message.h"
#include "config/structures.h"
#include "config/xq_conf.h"
#include "platform/calendar.h"
#include "support/plan_fixtures.h"
#include "support/scripted.h"

using namespace testsupport;

namespace {

// Midnight gives a whole number of days, which is why the season dates can be compared exactly.
double OleDate(int year, int month, int day)
{
    return plat::OleDateTime(year, month, day, 0, 0, 0).GetDate();
}

// Silent prompt and a clock fixed in November 2023 for every test.
class LoadStoreTest : public ::testing::Test {
protected:
    // The error message lives outside the fixture, so it is cleared on both sides of a test to
    // keep one test's text from turning up in the next.
    void SetUp() override { ResetErrorMessage(); }
    void TearDown() override { ResetErrorMessage(); }

    // Members are built in the order they are declared and destroyed in reverse. The prompt and
    // the clock therefore have to stand before the scopes that refer to them, so that each scope
    // ends while its object still exists.
    ScriptedPrompt prompt;
    PromptScope promptScope{prompt};
    // Milliseconds since 1970. Season dates are stored without a year, and the expected results of
    // loading them take 2023 from this clock, so moving it to another year changes those tests.
    ManualClock clock{1700000000000LL};   // 2023-11-14
    ClockScope clockScope{clock};
};

// A plan of the family after SetDefaults, the flags that select its variant,
// SetInstrument, and edits of its settings (the derived settings are kept).
CConfig MakePlan(const HolderSpec& h, const std::function<void(CConfig&)>& before,
                 const std::function<void(CConfig&)>& edit)
{
    CConfig p;
    p.SetDefaults();
    // A case may pass nullptr for a callback; it becomes an empty std::function, which tests as
    // false and must not be called.
    if (before)
        before(p);
    // The variant flags have to be in place by now, because this call sets up the plan for the
    // family and its variant. The holder gives its frequency in kHz while the plan works in Hz,
    // hence the factor of 1000.
    p.SetInstrument(h.beams, h.family, 0, h.frequencyKHz * 1000.0);
    p.KeepExtraRegisters = 1;
    // The edits run last, so nothing in this function can overwrite them. Recalculate is left to
    // the caller and may still adjust them.
    if (edit)
        edit(p);
    return p;
}

// Fields every family carries in its user record.
const std::vector<std::string> kCommonFields = {
    "T1", "T1Lag2", "T2", "T3", "T4", "T5", "NumberOfPings", "NumberOfBeams", "ContinuousProfile",
    "UserWord229", "Word34Bit2", "UserWord190", "CoordinateSystem", "AssumedDuration", "FileWrapping",
    "AnalogInput1", "AnalogInput2"};

// One plan, the instrument it is stored for, and the fields to compare afterwards. The cases fill
// this struct by position, so a new member in the middle shifts the meaning of every initializer
// below. The three callbacks differ only in when they run, and a value placed in the wrong one can
// be replaced by a later step.
struct RoundTripCase {
    const char* name;
    HolderSpec holder;
    std::function<void(CConfig&)> before;        // mode flags, before SetInstrument
    std::function<void(CConfig&)> edit;          // settings, before the recalculation
    std::function<void(CConfig&)> registers;     // register-area values, after it
    std::vector<std::string> fields;             // carried exactly
    std::vector<std::pair<std::string, double>> approx;   // carried to a register's resolution
    std::vector<std::string> notCommon;          // common fields this family does not carry
};

// Families 0 to 6 appear at least once, and families 2, 3 and 5 come back with other variants. The
// field lists also name settings that no callback touches, such as SynchronousPings; those hold
// whatever the setup and the recalculation produced. That works because the test compares one plan
// with another and needs no expected numbers here.
std::vector<RoundTripCase> RoundTripCases()
{
    std::vector<RoundTripCase> cases;

    // The holder starts with family, frequency in kHz and number of beams. SalinitySetting is
    // compared with a tolerance, since it is a fraction that passes through an integer word and
    // may come back with a tiny floating-point difference.
    cases.push_back({"CorvaneMeter", {0, 2000, 3},
                     nullptr,
                     [](CConfig& p) {
                         p.ProfileInterval = 900;
                         p.AverageInterval = 30;
                         p.SoundSpeedFixed = 1;
                         p.SoundSpeedSetting = 1490.0;
                         p.SalinitySetting = 30.5;
                         p.PowerLevel = 2;
                         p.CompassUpdateRate = 2;
                         p.DiagnosticsEnabled = 1;
                         p.DiagnosticsInterval = 86400;
                         p.DiagnosticsSamples = 30;
                         p.Flag1270 = 1;
                         p.Flag72 = 1;
                         p.SerialCtSensor = 1;
                         p.AnalogInput1 = 1;
                         p.AnalogInput2 = 1;
                         p.AnalogOutputPower = 1;
                         p.CoordinateSystem = 1;
                         p.FileWrapping = 1;
                         p.UserWord190 = 55;
                         p.AssumedDuration = 45.0;
                     },
                     nullptr,
                     {"ProfileInterval", "AverageInterval", "SoundSpeedFixed", "SoundSpeedSetting", "PowerLevel",
                      "CompassUpdateRate", "AnalogOutputPower", "DiagnosticsEnabled", "DiagnosticsInterval",
                      "DiagnosticsSamples", "Flag1270", "Flag72", "SerialCtSensor", "UserWord32", "UserWord33",
                      "SynchronousPings"},
                     {{"SalinitySetting", 1e-9}},
                     {}});

    // RegisterA, RegisterB and the two halves of word 13 are not edited here. They come out of the
    // setup and the recalculation, and the comparison shows that the record returns them as they
    // were when stored.
    cases.push_back({"Stilon", {1, 6000, 3},
                     nullptr,
                     [](CConfig& p) {
                         p.VelocityRangeCode = 5;
                         p.SamplingRateCode = 4;
                         p.BurstMode = 1;
                         p.BurstSamples = 256;
                         p.Mode580 = 1;
                         p.Mode584 = 1;
                         p.StilonFlag1254 = 1;
                         p.StilonOutputCode = 2;
                         p.StilonFlag1162 = 1;
                         p.StilonFlag1166 = 1;
                         p.PowerLevel = 2;
                         p.CoordinateSystem = 2;
                         p.SoundSpeedFixed = 1;
                         p.SoundSpeedSetting = 1500.0;
                         p.SalinitySetting = 20.0;
                         p.CompassUpdateRate = 4;
                     },
                     nullptr,
                     {"RegisterA", "RegisterB", "ProfileInterval", "AverageInterval", "SamplingRateCode",
                      "VelocityRangeCode", "BurstMode", "BurstSamples", "SoundSpeedFixed", "SoundSpeedSetting",
                      "PowerLevel", "Mode580", "Mode584", "CompassUpdateRate", "AnalogOutputPower", "StilonFlag1254",
                      "StilonOutputCode", "StilonWord13Low", "StilonWord13High", "StilonFlag1162", "StilonFlag1166",
                      "SynchronousPings"},
                     {{"SalinitySetting", 1e-9}},
                     {}});

    // This family uses both callbacks: the settings go in before the recalculation, and the
    // register values follow it so that it cannot replace them.
    cases.push_back({"Pointelo", {6, 10000, 3, 0, 0, "3.41", "", {{99, 150}}},
                     nullptr,
                     [](CConfig& p) {
                         p.VelocityRangeCode = 4;
                         p.SamplingRateCode = 16;
                         p.Mode580 = 1;
                         p.Mode584 = 2;
                         p.PointeloFlag1234 = 0;
                         p.PointeloFlag1238 = 0;
                         p.PointeloFlag1242 = 1;
                         p.BurstMode = 1;
                         p.BurstSamples = 100;
                         p.StilonFlag1162 = 1;
                         p.PowerLevel = 3;
                     },
                     [](CConfig& p) {
                         p.PointeloReg1930 = 1;
                         p.PointeloReg1934 = 1;
                         p.PointeloReg1946 = 1;
                         p.PointeloReg1950 = 1;
                         p.PointeloReg1960 = 1;
                         p.PointeloReg1968 = 1;
                         p.PointeloReg1972 = 1;
                         p.PointeloReg1956 = 2;
                         p.PointeloReg1954 = 7;
                         // Four different numbers in neighbouring fields, so that two words
                         // exchanged in either the store or the load show up as a difference. The
                         // flags above, all set to 1, could not reveal such a swap among
                         // themselves.
                         p.PointeloReg1938 = 201;
                         p.PointeloReg1940 = 202;
                         p.PointeloReg1942 = 203;
                         p.PointeloReg1944 = 204;
                     },
                     {"RegisterA", "RegisterB", "PointeloReg1976", "PointeloReg1978", "PointeloReg1930",
                      "PointeloFlag1238", "PointeloReg1946", "PointeloReg1934", "PointeloReg1938", "PointeloReg1940",
                      "PointeloReg1942", "PointeloReg1944", "PointeloReg1950", "PointeloReg1954", "PointeloReg1956",
                      "PointeloReg1968", "PointeloReg1960", "PointeloReg1972", "AverageInterval", "SamplingRateCode",
                      "VelocityRangeCode", "PowerLevel", "SoundSpeedFixed", "SoundSpeedSetting", "PointeloFlag1234",
                      "Mode580", "Mode584", "BurstMode", "BurstSamples", "ProfileInterval", "AnalogOutputPower",
                      "CompassUpdateRate", "StilonFlag1162", "StilonFlag1166", "PointeloFlag1242"},
                     {{"SalinitySetting", 1e-9}},
                     // Word 10 bit 3 carries a register of this family instead.
                     {}});

    // CellSize is allowed 0.01 of difference and RavikValue618 only 1e-9: the first comes back to
    // the resolution of a register, while the second must survive with all of its three decimals.
    cases.push_back({"Ravik", {4, 1000, 3},
                     nullptr,
                     [](CConfig& p) {
                         p.ProfileInterval = 600;
                         p.AverageInterval = 60;
                         p.WavesEnabled = 0;
                         p.RavikWord220 = 70;
                         p.RavikWord221 = 160;
                         p.RavikValue1150 = 2;
                         p.RavikValue618 = 1.234;
                         p.DiagnosticsEnabled = 1;
                         p.DiagnosticsInterval = 86400;
                         p.DiagnosticsSamples = 12;
                         p.SoundSpeedFixed = 1;
                     },
                     nullptr,
                     {"RavikReg1740", "RavikReg1742", "RavikReg1778", "ProfileInterval", "AverageInterval",
                      "NumberOfCells", "WavesEnabled", "RavikWord220", "RavikWord221", "RavikValue1150",
                      "DiagnosticsEnabled", "DiagnosticsInterval", "DiagnosticsSamples", "SoundSpeedFixed",
                      "SoundSpeedSetting", "PowerLevel", "CompassUpdateRate", "UserWord32", "UserWord33",
                      "SynchronousPings"},
                     {{"RavikValue618", 1e-9}, {"CellSize", 0.01}},
                     {}});

    // The record keeps only day and month of the two season dates, and loading adds the year of
    // the test clock. Both dates must therefore lie in 2023 as well as after 14 November, or the
    // exact comparison of Season2Start and Season3Start fails.
    cases.push_back({"SeasonalMeridane", {5, 300, 3},
                     nullptr,
                     [](CConfig& p) {
                         p.ProfileInterval = 1200;
                         p.AverageInterval = 60;
                         p.DiagnosticsEnabled = 1;
                         p.DiagnosticsInterval = 86400;
                         p.DiagnosticsSamples = 25;
                         p.SeasonalSchedule = 1;
                         // After the test clock's today, so validation keeps them.
                         p.Season2Start = OleDate(2023, 11, 25);
                         p.Season2Interval = 1800;
                         p.Season3Start = OleDate(2023, 12, 7);
                         p.Season3Interval = 2400;
                         p.MeridaneReg2076 = 1;
                         p.MeridaneReg2080 = 7;
                     },
                     [](CConfig& p) { p.MeridaneReg1880 = 1; },
                     {"ProfileInterval", "NumberOfCells", "AverageInterval", "DiagnosticsEnabled",
                      "DiagnosticsInterval", "DiagnosticsSamples", "SeasonalSchedule", "Season2Start",
                      "Season2Interval", "Season3Start", "Season3Interval", "MeridaneReg2076", "MeridaneReg2080",
                      "MeridaneReg1880", "UserWord32", "UserWord33", "SynchronousPings"},
                     {{"CellSize", 0.01}},
                     {}});

    // The same family and frequency as the case before. The variant has to be chosen on both
    // sides: the option in the holder describes the instrument, and AltMeridaneMode, set before
    // SetInstrument, makes the plan match it.
    cases.push_back({"MeridaneAlternative", {5, 300, 3, kFirmwareOptionMeridaneAlternative},
                     [](CConfig& p) { p.AltMeridaneMode = 1; },
                     nullptr,
                     [](CConfig& p) {
                         p.MeridaneReg1822 = 1;
                         p.MeridaneReg1826 = 0;
                         p.MeridaneReg1830 = 2;
                         p.MeridaneReg1782 = 1;
                         p.MeridaneReg1794 = 1;
                         p.MeridaneReg1810 = 1;
                         // A negative value among the registers. The record consists of unsigned
                         // words, so -5 is held as 65531 and the load has to bring the sign back
                         // for the exact comparison to pass.
                         p.MeridaneReg1814 = -5;
                         p.MeridaneReg1818 = 9;
                         p.MeridaneReg1850 = 11;
                         p.MeridaneReg1854 = 12;
                         p.MeridaneValue1834 = 12.0;
                         p.MeridaneValue1842 = 30.0;
                     },
                     {"AltMeridaneMode", "MeridaneReg1822", "MeridaneReg1826", "MeridaneReg1830", "MeridaneReg1782",
                      "MeridaneReg1786", "MeridaneReg1790", "MeridaneReg1794", "MeridaneReg1798", "MeridaneReg1802",
                      "MeridaneReg1806", "MeridaneReg1810", "MeridaneReg1814", "MeridaneReg1818", "MeridaneReg1850",
                      "MeridaneReg1854", "MeridaneReg1858", "MeridaneReg1860", "MeridaneReg1862", "ProfileInterval",
                      "NumberOfCells"},
                     // One step of the distance words with the plan's single ping.
                     {{"MeridaneValue1834", 0.043}, {"MeridaneValue1842", 4.34}, {"CellSize", 0.01}},
                     {}});

    // The value 0x0008 in the holder stands for an instrument with an inductive modem. Without it
    // the store leaves the modem settings out, and the four Imm fields listed below would not come
    // back.
    cases.push_back({"CorvaneProfiler", {2, 1000, 3, 0, 0x0008, "3.41"},
                     nullptr,
                     [](CConfig& p) {
                         p.ProfileInterval = 900;
                         p.NumberOfCells = 30;
                         p.PowerLevel = 1;
                         p.WavesEnabled = 1;
                         p.WaveSamplingRateCode = 1;
                         p.WaveSamples = 2048;
                         p.WaveInterval = 3600;
                         p.SoundSpeedFixed = 1;
                         p.ImmEnabled = 1;
                         p.ImmDeviceId = 17;
                         p.ImmPowerLow = 1;
                         p.ImmAsciiFormat = 1;
                     },
                     [](CConfig& p) { p.ProfilerReg1980 = 1; },
                     {"ZCellT1", "ZCellT2", "ZCellT3", "WaveT1", "WaveT2", "WaveT3", "WaveWord224", "WaveWord225",
                      "ProfilerReg1980", "AverageInterval", "CompassUpdateRate", "PowerLevel", "ZCellPowerLevel",
                      "SoundSpeedFixed", "SoundSpeedSetting", "WavesEnabled", "WaveSamplingRateCode", "WaveSamples",
                      "WaveInterval", "WavePowerLevel", "ProfileInterval", "NumberOfCells", "ProfilerSubType",
                      "BurstSamples", "ImmEnabled", "ImmDeviceId", "ImmPowerLow", "ImmAsciiFormat",
                      "AnalogOutputPower", "UserWord32", "UserWord33", "SynchronousPings"},
                     {{"CellSize", 0.01}, {"SalinitySetting", 1e-9}},
                     {}});

    // With no edits and no register values, this case compares what the four-beam flag alone leads
    // to. The flag has to be set before SetInstrument, which is still given the holder's three
    // beams; that is why the plan and the record disagree on the beam count.
    cases.push_back({"CorvaneProfilerFourBeams", {2, 600, 3},
                     [](CConfig& p) { p.ProfilerFourBeams = 1; },
                     nullptr,
                     nullptr,
                     {"ProfilerFourBeams", "ProfilerReg1894", "ProfilerReg1892", "ProfilerReg1906[0]",
                      "ProfilerReg1906[4]", "ProfilerReg1906[11]", "ProfileInterval", "NumberOfCells"},
                     {{"CellSize", 0.01}},
                     // The record holds the four beams the pings use.
                     {"NumberOfBeams"}});

    // The option in the holder and the HighResolution flag go together, as in the other variants.
    // The tolerance for CellSize is 0.0001 here instead of 0.01, so this variant must carry the
    // cell size a hundred times more finely than the standard profiler.
    cases.push_back({"CorvaneProfilerHighResolution", {2, 1000, 3, kFirmwareOptionHighResolution},
                     [](CConfig& p) { p.HighResolution = 1; },
                     [](CConfig& p) {
                         p.ProfileInterval = 600;
                         p.VelocityRangeMode = 0;
                         p.ProfilerValue2016 = 1.5;
                         p.ExtendedVelocityRange = 1;
                         p.BurstMode = 1;
                         p.BurstSamples = 256;
                         p.SamplingRateCode = 1;
                     },
                     nullptr,
                     {"HighResolution", "BlankingLag2", "ReceiveLag2", "RegisterA", "RegisterB",
                      "ExtendedVelocityRange", "AverageInterval", "ProfilerValue2016", "VelocityRangeMode", "BurstMode",
                      "BurstSamples", "SamplingRateCode", "ProfilerReg2036", "ProfilerReg2040", "NumberOfCells",
                      "ZCellPowerLevel", "PowerLevel", "CompassUpdateRate", "SynchronousPings"},
                     {{"CellSize", 0.0001}},
                     {}});

    // The holder has the option for this variant, and ZlrCapable and ZlrCells are compared
    // although no callback sets them. The long list covers two groups of settings, those for the
    // wave measurement and the Wp ones for wave processing, which share one user record and must
    // not overwrite each other's words.
    cases.push_back({"Qumo", {3, 600, 3, kFirmwareOptionZlr},
                     nullptr,
                     [](CConfig& p) {
                         p.ProfileInterval = 1200;
                         p.WaveInterval = 7200;
                         p.WaveSamples = 2048;
                         p.WaveSamplingRateCode = 1;
                         p.WaveCellPositionMode = 1;
                         p.WaveCellPercent = 85;
                         p.WaveZlrFindFirstPeak = 1;
                         p.WaveSuvMode = 1;
                         p.WaveIceMode = 1;
                         p.WaveZlrQualityThreshold = 80;
                         p.QumoWord12 = 1;
                         p.SoundSpeedFixed = 1;
                         p.SoundSpeedSetting = 1480.0;
                         p.SalinitySetting = 0.0;
                         p.CoordinateSystem = 2;
                         p.AnalogInput1 = 3;
                         p.AnalogOutputPower = 1;
                         p.WpEnabled = 1;
                         p.WpDistanceFromBottom = 0.7;
                         p.WpBandSeparation = 0.15;
                         p.WpWord210Bit0 = 1;
                         p.WpEnergySpectra = 1;
                         p.WpFourierCoefficients = 1;
                         p.WpBandParameters = 1;
                         p.WpOutputNmea = 1;
                         p.WpSerialOutput = 1;
                         p.WpMethod = 2;
                         // Frequencies are stored in thousandths, so 0.03, 0.02 and 0.45 become
                         // 30, 20 and 450. Values that fall on whole steps are what allows a
                         // tolerance of 1e-9; something like 0.0305 would not come back that
                         // closely.
                         p.WpStartFrequency = 0.03;
                         p.WpFrequencyStep = 0.02;
                         p.WpEndFrequency = 0.45;
                         // Both offsets are negative to exercise the sign as well as the scale:
                         // the pressure offset is stored in thousandths, giving -250, and the
                         // compass offset in tenths, giving -125.
                         p.WpPressureOffset = -0.25;
                         p.WpCompassOffset = -12.5;
                         p.WpSpectrumSource = 1;
                         p.WpSmoothingBins = 32;
                         p.WpSensorMask = 7;
                     },
                     nullptr,
                     {"ProfileInterval", "NumberOfCells", "AverageInterval", "WavesEnabled", "WaveSamplingRateCode",
                      "WaveRateRegister", "WaveSamples", "WaveInterval", "SoundSpeedFixed", "SoundSpeedSetting",
                      "PowerLevel", "CompassUpdateRate", "AnalogOutputPower", "WaveCellPositionMode",
                      "WaveCellPercent", "WavePowerLevel", "WaveZlrFindFirstPeak", "WaveSuvMode", "WaveIceMode",
                      "WaveT1", "WaveT2", "WaveT3", "WaveWord34Bit0", "WaveWord34Bit1", "WaveWord226",
                      "WaveZlrQualityThreshold", "ZlrCells", "QumoWord12", "ZlrCapable", "UserWord32", "UserWord33",
                      "WpEnabled", "WpWord210Bit0", "WpEnergySpectra", "WpFourierCoefficients", "WpBandParameters",
                      "WpOutputNmea", "WpSerialOutput", "WpMethod", "WpSpectrumSource", "WpSmoothingBins",
                      "WpSensorMask", "SynchronousPings"},
                     {{"CellSize", 0.01}, {"SalinitySetting", 1e-9}, {"WpDistanceFromBottom", 1e-9},
                      {"WpBandSeparation", 1e-9}, {"WpStartFrequency", 1e-9}, {"WpFrequencyStep", 1e-9},
                      {"WpEndFrequency", 1e-9}, {"WpPressureOffset", 1e-9}, {"WpCompassOffset", 1e-9},
                      {"WaveCellSize", 0.01}},
                     {}});

    // The platform is again stated twice, by the text in the holder and by the flag in the plan.
    // The plan's flag has to precede SetInstrument.
    cases.push_back({"QumoVl4rx", {3, 600, 3, 0, 0, "3.41", "VL4RXW12"},
                     [](CConfig& p) { p.Vl4rxPlatform = 1; },
                     [](CConfig& p) {
                         p.WaveSamplingRateCode = 2;
                         p.WaveRateRegister = 300;
                     },
                     nullptr,
                     {"Vl4rxPlatform", "ZlrCapable", "WaveSamplingRateCode", "WaveRateRegister", "ProfileInterval",
                      "WaveSamples", "WaveInterval", "SynchronousPings"},
                     {{"CellSize", 0.01}},
                     {}});

    return cases;
}

TEST_F(LoadStoreTest, StoreThenLoadKeepsEveryCarriedField)
{
    // Every case goes through the same steps: build the plan, recalculate, set the register
    // values, store, load into a fresh plan and compare. The trace names the case in any failure
    // message, since all of them share these lines.
    for (const RoundTripCase& c : RoundTripCases()) {
        SCOPED_TRACE(c.name);
        CConfig p = MakePlan(c.holder, c.before, c.edit);
        // The recalculation returns -1 when it rejects a plan, and the message then tells why. A
        // failed ASSERT leaves the whole test, so the cases after it do not run.
        ASSERT_NE(p.Recalculate(), -1) << TakeErrorMessage();
        if (c.registers)
            c.registers(p);

        // The holder is built from the same specification as the plan. Its family is checked
        // before storing, because a holder taken for another instrument would make every later
        // difference misleading.
        CXqConf conf = MakeHolderFor(c.holder);
        ASSERT_EQ(conf.GetInstrumentType(), c.holder.family);
        p.StoreToConf(conf);

        // The second plan gets defaults only and no SetInstrument call, so its family and
        // frequency can come from nowhere but the records.
        CConfig q;
        q.SetDefaults();
        q.LoadFromConf(conf, 0);
        EXPECT_EQ(q.InstrumentType, c.holder.family);
        EXPECT_EQ(q.Frequency, c.holder.frequencyKHz * 1000.0);
        EXPECT_EQ(q.FollowRegisters, 0);
        EXPECT_EQ(q.KeepExtraRegisters, 1);

        // The common fields less the exceptions of this case, followed by its own fields. A name
        // that is wrongly listed as an exception is silently left unchecked.
        std::vector<std::string> fields;
        for (const std::string& f : kCommonFields)
            if (std::find(c.notCommon.begin(), c.notCommon.end(), f) == c.notCommon.end())
                fields.push_back(f);
        fields.insert(fields.end(), c.fields.begin(), c.fields.end());
        // DiffFields returns an empty string when the plans agree. Comparing against that text,
        // and not a bool, makes a failure print the differences themselves.
        EXPECT_EQ(DiffFields(p, q, fields), "");
        // One call per name, because each approximate field has its own tolerance.
        for (const auto& [name, tolerance] : c.approx)
            EXPECT_EQ(DiffFields(p, q, {name}, tolerance), "");
    }
}

// The second argument of LoadFromConf ends up in FollowRegisters. The round trip passes 0 and
// expects 0; this is the other half, where 1 has to survive the load.
TEST_F(LoadStoreTest, LoadLeavesTheFollowFlagAsAsked)
{
    CConfig p;
    p.SetDefaults();
    p.SetInstrument(3, CConfig::kQumo, 0, 600000.0);
    CXqConf conf = MakeHolderFor({3, 600, 3});
    p.StoreToConf(conf);
    CConfig q;
    q.SetDefaults();
    q.LoadFromConf(conf, 1);
    EXPECT_EQ(q.FollowRegisters, 1);
}

// Records full of zeros (and a head without frequency or beams) load as
// those values without a crash, for every family, and every figure stays finite.
TEST_F(LoadStoreTest, ZeroRecordsLoadWithoutCrashAndStayFinite)
{
    struct Variant {
        int family;
        WORD option;
    };
    // Family and option together select the layout that is read, so the variants with an option
    // are listed beside the plain ones. The last entry sets all option bits at once, a combination
    // that matches none of the single options.
    const Variant variants[] = {{0, 0}, {1, 0}, {2, 0}, {2, kFirmwareOptionHighResolution}, {3, 0},
                                {3, kFirmwareOptionZlr}, {4, 0}, {5, 0}, {5, kFirmwareOptionMeridaneAlternative},
                                {6, 0}, {3, 0xFFFF}};
    for (const Variant& v : variants) {
        for (bool zeroHead : {false, true}) {
            SCOPED_TRACE(testing::Message() << "family " << v.family << " option " << v.option << " zero head "
                                            << zeroHead);
            CXqConf conf = MakeHolderFor({v.family, 1000, 3, v.option});
            // Only the user record is cleared. The family and the option stay as the holder was
            // built, so the load still takes the branch meant for this variant and meets zeros
            // there.
            std::fill(conf.User().begin(), conf.User().end(), BYTE{0});
            if (zeroHead) {
                // Word 3 is the head frequency in kHz and word 110 the number of beams. Both can
                // end up as divisors, so they are cleared in a second pass, apart from the user
                // record.
                conf.SetHeadWord(3, 0);
                conf.SetHeadWord(110, 0);
            }
            CConfig q;
            q.SetDefaults();
            q.LoadFromConf(conf, 1);
            // The result is ignored on purpose: a plan made of zeros may well be rejected. What
            // counts is that the calculation ends and that no division by zero leaves an infinity
            // or a NaN in a field.
            q.Recalculate();
            for (const auto& [name, value] : PlanFieldValues(q))
                EXPECT_TRUE(std::isfinite(value)) << name;
        }
    }
}

TEST_F(LoadStoreTest, HeadOf200KHzLoadsAs190AndIsRewritten)
{
    // Loading writes to the holder here: the frequency word changes from 200 to 190, and the head
    // must still pass IsStructureValid afterwards. A caller cannot rely on LoadFromConf leaving
    // the records as they were, and code that changes a head word has to keep the structure valid.
    CXqConf conf = MakeHolderFor({5, 200, 3});
    CConfig q;
    q.SetDefaults();
    q.LoadFromConf(conf, 0);
    EXPECT_EQ(q.Frequency, 190000.0);
    EXPECT_EQ(conf.GetHeadWord(3), 190);
    EXPECT_TRUE(IsStructureValid(ByteView(conf.Head())));
}

TEST_F(LoadStoreTest, AssumedDurationOfZeroWordIsThirtyDays)
{
    CXqConf conf = MakeHolderFor({3, 600, 3});
    CConfig q;
    q.SetDefaults();
    // One plan is loaded twice, so the 12 days of the second pass have to replace the 30 of the
    // first. A zero word means that no duration was recorded, not a duration of zero days.
    for (const auto& [word, days] : std::vector<std::pair<WORD, double>>{{0, 30.0}, {12, 12.0}}) {
        conf.SetUserWord(187, word);
        q.LoadFromConf(conf, 0);
        EXPECT_EQ(q.AssumedDuration, days) << word;
    }
}

// Word 218 bit 6 follows the head frequency unless the instrument is on the
// VL4RX platform, where it follows the wave sampling-rate code.
TEST_F(LoadStoreTest, QumoWaveRateBitFollowsFrequencyOffTheVl4rxPlatform)
{
    struct Case {
        bool vl4rx;
        WORD kHz;
        int code;
        bool bit0;
        bool bit6;
    };
    // Bit 0 is set for code 1 on either platform. Bit 6 has two sources: off the VL4RX platform it
    // is set at 400 kHz whatever the code, and on it for code 2 whatever the frequency. The entry
    // with VL4RX, 400 kHz and code 0 therefore expects both bits clear, while the same values off
    // the platform expect bit 6.
    const Case cases[] = {
        {false, 600, 2, false, false}, {false, 400, 0, false, true}, {false, 400, 1, true, true},
        {false, 1000, 1, true, false}, {true, 600, 2, false, true},  {true, 400, 0, false, false},
        {true, 1000, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vl4rx " << c.vl4rx << " kHz " << c.kHz << " code " << c.code);
        CConfig p;
        p.SetDefaults();
        // The plan's flag and the text given to the holder below have to agree, as in the round
        // trip. There is no recalculation, so the code reaches the store exactly as the case sets
        // it.
        p.Vl4rxPlatform = c.vl4rx ? 1 : 0;
        p.SetInstrument(3, CConfig::kQumo, 0, c.kHz * 1000.0);
        p.WaveSamplingRateCode = c.code;
        CXqConf conf = MakeHolderFor({3, c.kHz, 3, 0, 0, "3.41", c.vl4rx ? "VL4RXW12" : ""});
        p.StoreToConf(conf);
        EXPECT_EQ((conf.GetUserWord(218) & 0x01) != 0, c.bit0);
        EXPECT_EQ((conf.GetUserWord(218) & 0x40) != 0, c.bit6);
    }
}

TEST_F(LoadStoreTest, QumoStoresWaveProcessingSettingsInTheirWords)
{
    CConfig p;
    p.SetDefaults();
    p.SetInstrument(3, CConfig::kQumo, 0, 600000.0);
    p.WpStartFrequency = 0.04;
    p.WpFrequencyStep = 0.01;
    p.WpEndFrequency = 0.4;
    p.WpPressureOffset = -1.5;
    p.WpCompassOffset = 3.7;
    p.WpSmoothingBins = 16;
    CXqConf conf = MakeHolderFor({3, 600, 3});
    p.StoreToConf(conf);

    // Frequencies and the pressure offset are held in thousandths and the compass offset in
    // tenths: 0.04 becomes 40, -1.5 becomes -1500 and 3.7 becomes 37. A negative value is kept as
    // its 16-bit two's complement, so -1500 is the word 64036. Several values are expected in two
    // words, for example -1500 in both 205 and 178, and a change to one of them has to reach the
    // other.
    const std::pair<int, WORD> expected[] = {
        {193, 40}, {195, 40}, {197, 10}, {194, 400}, {212, 400}, {196, 810}, {211, 810},
        {205, static_cast<WORD>(-1500)}, {178, static_cast<WORD>(-1500)}, {199, 37}, {177, 37},
        {200, 16}, {201, 16},
        // Untouched defaults of the processing block.
        {172, 30}, {176, 50},
    };
    for (const auto& [word, value] : expected)
        EXPECT_EQ(conf.GetUserWord(word), value) << "word " << word;
}

TEST_F(LoadStoreTest, NameAndCommentAreCutToTheirFields)
{
    CConfig p;
    p.SetDefaults();
    p.SetInstrument(3, CConfig::kQumo, 0, 600000.0);
    // A plan read from a file may have no terminator in either array.
    std::memset(p.DeploymentName, 'N', sizeof p.DeploymentName);
    // The arrays are filled to their last byte, so reading either one as a C string would run on
    // past its end.
    std::memset(p.Comment, 'C', sizeof p.Comment);
    CXqConf conf = MakeHolderFor({3, 600, 3});
    p.StoreToConf(conf);

    EXPECT_EQ(conf.GetDeploymentName(), "NNNNNN");
    EXPECT_EQ(conf.GetComments(), std::string(80, 'C'));
    // The store also changes the plan: it puts a terminator after the sixth character of the name
    // and after the eightieth of the comment. The plan can be used as ordinary text from then on.
    EXPECT_EQ(p.DeploymentName[6], '\0');
    EXPECT_EQ(p.Comment[80], '\0');
    // The start time that follows the name is the plan's, not name bytes.
    EXPECT_NE(conf.User()[46], 'N');
}

TEST_F(LoadStoreTest, StoreWritesTheStartTimeAndLeavesTheChecksumToTheSender)
{
    CConfig p;
    p.SetDefaults();
    p.SetInstrument(3, CConfig::kQumo, 0, 600000.0);
    // Day, month, hour, minute, second and the last two digits of the year are all different, so
    // an exchange of any two bytes is noticed.
    p.DeploymentStart = plat::OleDateTime(2024, 3, 5, 6, 7, 8).GetDate();
    CXqConf conf = MakeHolderFor({3, 600, 3});
    p.StoreToConf(conf);
    // BCD clock: minute, second, day, hour, year, month.
    const BYTE expected[6] = {0x07, 0x08, 0x05, 0x06, 0x24, 0x03};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(conf.User()[48 + i], expected[i]) << i;
    // Word 255 is the place of the checksum. It stays zero after the store, so a record taken
    // straight from here is not complete until the sender fills it in.
    EXPECT_EQ(conf.GetUserWord(255), 0);
}

TEST_F(LoadStoreTest, StilonWithoutSecondRegisterStoresZeroRatios)
{
    CConfig p;
    p.SetDefaults();
    p.SetInstrument(3, CConfig::kStilon, 0, 0.0);
    p.Recalculate();
    // Cleared after the recalculation, which could otherwise fill it in again. With a zero here
    // there is nothing to form a ratio with, and the three words must hold 0 instead of the result
    // of a division by zero.
    p.RegisterB = 0;
    CXqConf conf = MakeHolderFor({1, 6000, 3});
    p.StoreToConf(conf);
    for (int w : {221, 222, 223})
        EXPECT_EQ(conf.GetUserWord(w), 0) << w;
}

TEST_F(LoadStoreTest, MeridaneSeasonDatesFromBcdWords)
{
    // The high byte is the month and the low byte the day, so 0x0415 is 15 April. The two dates
    // are handled in order: when the second season cannot be formed, a correct third one such as
    // 0x1001 is not taken either, but a bad third date does not undo the second.
    struct Case {
        WORD w213;
        WORD w215;
        double season2;   // expected; NaN: unchanged
        double season3;
    };
    // NaN marks a date that must stay as it was. It never compares equal to anything, itself
    // included, so the checks below have to ask isnan.
    const double unchanged = std::nan("");
    const Case cases[] = {
        {0x0415, 0x1031, OleDate(2023, 4, 15), OleDate(2023, 10, 31)},
        // A byte above 0x98 reads as 99: no such day, so both stay.
        {0x0499, 0x1001, unchanged, unchanged},
        {0x9901, 0x1001, unchanged, unchanged},
        // Only the third season cannot be formed.
        {0x0101, 0x0231, OleDate(2023, 1, 1), unchanged},
        {0x0229, 0x0301, unchanged, unchanged},   // 2023 has no 29 February
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.w213 << " " << c.w215);
        CConfig p;
        p.SetDefaults();
        p.SetInstrument(3, CConfig::kMeridane, 0, 300000.0);
        CXqConf conf = MakeHolderFor({5, 300, 3});
        // The store comes first to give a complete user record; done after the two SetUserWord
        // calls, it would write the plan's own dates over them.
        p.StoreToConf(conf);
        conf.SetUserWord(213, c.w213);
        conf.SetUserWord(215, c.w215);
        CConfig q;
        q.SetDefaults();
        // Two recognizable values that none of the dates can produce. They are set after
        // SetDefaults, which could replace them, and they differ so that a mix-up of the seasons
        // shows.
        q.Season2Start = 1.0;
        q.Season3Start = 2.0;
        q.LoadFromConf(conf, 0);
        EXPECT_EQ(q.Season2Start, std::isnan(c.season2) ? 1.0 : c.season2);
        EXPECT_EQ(q.Season3Start, std::isnan(c.season3) ? 2.0 : c.season3);
    }
}

// Day in the low byte, month in the high byte, both as two BCD digits.
TEST_F(LoadStoreTest, MeridaneSeasonDatesStoreAsBcdDayAndMonth)
{
    struct Case {
        double season2, season3;
        WORD w213, w215;
    };
    // Each digit takes four bits, so 25 November is 0x1125. The year is dropped: 29 February 2024
    // is stored as 0x0229, a word that the test above cannot load, because its clock stands in
    // 2023.
    const Case cases[] = {
        {OleDate(2023, 11, 25), OleDate(2023, 12, 7), 0x1125, 0x1207},
        {OleDate(2024, 2, 29), OleDate(2024, 10, 31), 0x0229, 0x1031},
        {OleDate(2024, 1, 9), OleDate(2024, 6, 30), 0x0109, 0x0630},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.w213 << " " << c.w215);
        CConfig p;
        p.SetDefaults();
        p.SetInstrument(3, CConfig::kMeridane, 0, 300000.0);
        p.SeasonalSchedule = 1;
        p.Season2Start = c.season2;
        p.Season3Start = c.season3;
        CXqConf conf = MakeHolderFor({5, 300, 3});
        p.StoreToConf(conf);
        EXPECT_EQ(conf.GetUserWord(213), c.w213);
        EXPECT_EQ(conf.GetUserWord(215), c.w215);
        // Bit 4 of word 34 records that the seasonal schedule is on; the date words alone do not
        // say so.
        EXPECT_NE(conf.GetUserWord(34) & 0x0010, 0);
    }
}

// The Stilon beam factor: samples per average (word 8 / 512) over the time
// of one sample's pings (2 x word 5 x word 9 / 32768), halved with a second
// register, rounded half away from zero; worked out here as
// word 8 x 32 / (word 5 x word 9).
TEST_F(LoadStoreTest, StilonBeamFactorInWord227)
{
    struct Case {
        std::uint16_t average, t4, beams, registerB;
        WORD expected;
    };
    // The first row is 1024 x 32 / (64 x 3) = 170.67. The second shows that halving comes before
    // rounding, since half of the rounded 171 would give 86 and not 85. The third is 5 x 32 / 64 =
    // 2.5, where rounding to the even neighbour would give 2; the fourth, 1.5, gives 2 under both
    // rules.
    const Case cases[] = {
        {1024, 64, 3, 0, 171},   // 170.67
        {1024, 64, 3, 5, 85},    // halved: 85.33
        {5, 64, 1, 0, 3},        // 2.5 rounds away from zero
        {3, 64, 1, 0, 2},        // 1.5
        {4096, 128, 2, 0, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.average << " " << c.t4 << " " << c.beams << " " << c.registerB);
        CConfig p;
        p.SetDefaults();
        p.SetInstrument(3, CConfig::kStilon, 0, 0.0);
        p.Recalculate();
        // The four inputs are set after the recalculation so that it cannot replace them with
        // values of its own.
        p.AverageInterval = c.average;
        p.T4 = c.t4;
        p.NumberOfBeams = c.beams;
        p.RegisterB = c.registerB;
        CXqConf conf = MakeHolderFor({1, 6000, 3});
        p.StoreToConf(conf);
        // The inputs are checked in their words first. If one of them had been altered on the way,
        // a wrong factor would say nothing about the formula, so the test stops here.
        ASSERT_EQ(conf.GetUserWord(8), c.average);
        ASSERT_EQ(conf.GetUserWord(5), c.t4);
        ASSERT_EQ(conf.GetUserWord(9), c.beams);
        EXPECT_EQ(conf.GetUserWord(227), c.expected);
    }
}

// A slow horizontal velocity range switches the high-resolution timing words
// to the finer scale: bit 4 of word 29 and ten times the value in word 234.
TEST_F(LoadStoreTest, ProfilerHighResolutionSlowRangeScalesTimingWords)
{
    CConfig p;
    p.SetDefaults();
    // Set before SetInstrument and matched by the option in the holder, since the timing words
    // belong to the high-resolution variant.
    p.HighResolution = 1;
    p.SetInstrument(3, CConfig::kCorvaneProfiler, 0, 1000000.0);
    CXqConf conf = MakeHolderFor({2, 1000, 3, kFirmwareOptionHighResolution});

    p.HorizontalVelocityRange = 1.0;
    p.StoreToConf(conf);
    const WORD coarse = conf.GetUserWord(234);
    EXPECT_EQ(conf.GetUserWord(29) & 0x10, 0);

    // The same plan and holder are used again, so the second store has to replace the words of the
    // first and set the bit. The two ranges, 1.0 and 0.4, lie on either side of the limit; the
    // test does not fix where exactly it is.
    p.HorizontalVelocityRange = 0.4;
    p.StoreToConf(conf);
    EXPECT_NE(conf.GetUserWord(29) & 0x10, 0);
    // The coarse word is a whole number and may be off by up to one unit, which grows to ten after
    // the scaling. An exact comparison would fail on that rounding alone.
    EXPECT_NEAR(conf.GetUserWord(234), 10.0 * coarse, 10.0);
    EXPECT_EQ(conf.GetUserWord(235), 32768);
    EXPECT_EQ(conf.GetUserWord(236), 16384);
}

TEST_F(LoadStoreTest, ProfilerZCellPowerLevelInTopBitsOfWord10)
{
    // The level fills the two highest bits, so level 2 is 2 << 14 = 0x8000. Only values from 0 to
    // 3 fit, and the mask keeps the other bits of the word, which carry other settings, out of the
    // comparison.
    for (const auto& [level, bits] : std::vector<std::pair<int, WORD>>{{0, 0x0000}, {1, 0x4000}, {2, 0x8000}, {3, 0xC000}}) {
        CConfig p;
        p.SetDefaults();
        p.SetInstrument(3, CConfig::kCorvaneProfiler, 0, 1000000.0);
        p.ZCellPowerLevel = level;
        CXqConf conf = MakeHolderFor({2, 1000, 3});
        p.StoreToConf(conf);
        EXPECT_EQ(conf.GetUserWord(10) & 0xC000, bits) << level;
        CConfig q;
        q.SetDefaults();
        q.LoadFromConf(conf, 1);
        EXPECT_EQ(q.ZCellPowerLevel, level);
    }
}

// The inductive-modem settings travel only for instruments that have one.
TEST_F(LoadStoreTest, ModemSettingsOnlyWithAModem)
{
    // The plan asks for the modem both times and only the instrument differs. Bit 3 of the
    // holder's fifth value says whether there is one. Without it the store drops the request
    // silently: the enable bit 0x0200 of word 34 stays clear and word 191 holds 0 instead of the
    // device id 42.
    for (bool hasModem : {true, false}) {
        CConfig p;
        p.SetDefaults();
        p.SetInstrument(3, CConfig::kCorvaneMeter, 0, 0.0);
        p.ImmEnabled = 1;
        p.ImmDeviceId = 42;
        CXqConf conf = MakeHolderFor({0, 2000, 3, 0, static_cast<WORD>(hasModem ? 0x0008 : 0), "3.40"});
        p.StoreToConf(conf);
        EXPECT_EQ((conf.GetUserWord(34) & 0x0200) != 0, hasModem);
        EXPECT_EQ(conf.GetUserWord(191), hasModem ? 42 : 0);
    }
}

}  // namespace
