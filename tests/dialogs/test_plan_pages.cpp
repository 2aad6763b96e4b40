// The planning pages' logic without a screen: unit mappings, enable rules,
// the edit cycle and the closing protocol against the real recalculation.
#include <gtest/gtest.h>

#include <cmath>

#include "config/error_message.h"
#include "config/record_helpers.h"
#include "dialogs/plan_pages.h"
#include "support/plan_fixtures.h"
#include "support/scripted.h"

namespace {

using testsupport::PromptScope;
using testsupport::ScriptedPrompt;

class PlanPagesTest : public ::testing::Test {
protected:
    testsupport::PlanGlobalsReset globals;

    // A Qumo plan as the document sets it up.
    static CConfig Plan(double frequency = 1000000.0)
    {
        CConfig plan;
        plan.SetDefaults();
        plan.SetInstrument(3, CConfig::kQumo, 0, frequency);
        ResetErrorMessage();
        return plan;
    }

    // Points the page at the plan, initialises it and shows it.
    static void Open(CPlanPage& page, CConfig& plan, const PlanSwitches& switches = {})
    {
        page.m_pConfig = &plan;
        page.SetSwitches(switches);
        page.OnInitDialog();
        page.OnSetActive();
    }

    ScriptedPrompt prompt;
    PromptScope scope{prompt};
};

TEST_F(PlanPagesTest, UnitMappings)
{
    // Blanking: 0.43 m shown at 25 degrees is 47 cm along the beam, shown again as 0.45 m.
    EXPECT_EQ(planmap::BlankingStored(0.43), 47.0);
    EXPECT_NEAR(planmap::BlankingShown(47.0), 0.45, 1e-12);
    EXPECT_NEAR(planmap::BlankingShown(0.0), 0.0, 1e-12);
    // Cell size: shown vertically to 0.01, stored along the beam to 0.01.
    EXPECT_NEAR(planmap::CellSizeShown(1.0), 0.91, 1e-12);
    EXPECT_NEAR(planmap::CellSizeStored(0.91), 1.0, 1e-12);

    struct {
        int level, position, stored;
    } power[] = {{0, 2, 0}, {1, 1, 1}, {2, 0, 2}, {3, 0, 2}};
    for (const auto& c : power) {
        EXPECT_EQ(planmap::PowerSliderPosition(c.level), c.position) << c.level;
        EXPECT_EQ(planmap::PowerLevelOfSlider(c.position), c.stored) << c.level;
    }
    struct {
        int bins, position, stored;
    } smoothing[] = {{8, 1, 16}, {16, 1, 16}, {20, 2, 32}, {32, 2, 32}, {64, 3, 64}, {65, 4, 128}, {128, 4, 128}};
    for (const auto& c : smoothing) {
        EXPECT_EQ(planmap::SmoothingPosition(c.bins), c.position) << c.bins;
        EXPECT_EQ(planmap::SmoothingBins(c.position), c.stored) << c.bins;
    }
    struct {
        int code, index;
    } spectrum[] = {{0, 0}, {1, 1}, {3, 2}, {2, 3}};
    for (const auto& c : spectrum) {
        EXPECT_EQ(planmap::SpectrumIndex(c.code), c.index);
        EXPECT_EQ(planmap::SpectrumCode(c.index), c.code);
    }
    EXPECT_EQ(planmap::SpectrumIndex(7), 3);  // unknown codes show "Optimized"

    // Configuration output rate 90 s is 1 minute, shown again as 60 s.
    EXPECT_EQ(planmap::ConfigRateStored(90), 1);
    EXPECT_EQ(planmap::ConfigRateShown(1), 60);
    // Block size: 30 bytes is one unit (24 bytes), 100 bytes four units (96 bytes).
    EXPECT_EQ(planmap::BlockUnitsStored(30), 1);
    EXPECT_EQ(planmap::BlockBytesShown(1), 24);
    EXPECT_EQ(planmap::BlockUnitsStored(100), 4);
    EXPECT_EQ(planmap::BlockBytesShown(4), 96);

    std::int32_t id = 7;
    EXPECT_TRUE(planmap::StationIdFromSerial("ABC 1234", id));
    EXPECT_EQ(id, 1234);
    EXPECT_FALSE(planmap::StationIdFromSerial("ABC", id));
    EXPECT_EQ(id, 1234);
    EXPECT_TRUE(planmap::StationIdFromSerial("Q99999999999", id));
    EXPECT_EQ(id, INT32_MAX);

    struct {
        double hz;
        int index;
    } frequency[] = {{400000, 0}, {409999, 0}, {410000, 1}, {609999, 1}, {610000, 2}, {2000000, 2}};
    for (const auto& c : frequency)
        EXPECT_EQ(planmap::FrequencyIndex(c.hz), c.index) << c.hz;

    EXPECT_EQ(planmap::LoggerModeText(true, 30), "Stm 30s");
    EXPECT_EQ(planmap::LoggerModeText(false, 5), "Dwl 5s");
}

TEST_F(PlanPagesTest, WaveIntervalSpinStepsByProfileInterval)
{
    EXPECT_EQ(planmap::StepWaveInterval(3600, 600, 1), 4200u);
    EXPECT_EQ(planmap::StepWaveInterval(3600, 600, -1), 3000u);
    // Down never goes below one profile interval.
    EXPECT_EQ(planmap::StepWaveInterval(700, 600, -1), 600u);
    EXPECT_EQ(planmap::StepWaveInterval(600, 600, -1), 600u);
    // A profile interval of 0 in a loaded plan counts as 1 for the spin position.
    EXPECT_EQ(planmap::WaveSpinPosition(3600, 0), 3600);
    EXPECT_EQ(planmap::WaveSpinPosition(3600, 600), 6);

    CConfig plan = Plan();
    CZezozurPpg page;
    Open(page, plan);
    page.m_nWaveInterval = static_cast<int>(plan.ProfileInterval);
    page.OnCommand(CZezozurPpg::kWaveSpin, PlanNotify::Spin, -1);
    EXPECT_GE(plan.WaveInterval, plan.ProfileInterval);

    plan.ProfileInterval = 0;
    page.LoadFromConfig();  // a damaged plan loads without dividing by zero
    EXPECT_EQ(page.m_nWaveSpinPos, static_cast<int>(plan.WaveInterval));
}

TEST_F(PlanPagesTest, StandardSamplingRateFollowsFrequency)
{
    struct {
        double frequency;
        const char* first;
        bool enabled;
    } cases[] = {{400000, "0.75 Hz", false}, {600000, "1 Hz", false}, {1000000, "1 Hz", true}};
    for (const auto& c : cases) {
        CConfig plan = Plan(c.frequency);
        CZezozurPpg page;
        Open(page, plan);
        EXPECT_EQ(page.m_rates[0], c.first) << c.frequency;
        EXPECT_EQ(page.State(CZezozurPpg::kWaveRate).enabled, c.enabled) << c.frequency;
        if (c.frequency < 400010) {
            EXPECT_EQ(page.m_nWaveRate, 0);
        }
    }
}

TEST_F(PlanPagesTest, StandardSampleListAndContinuous)
{
    CConfig plan = Plan();
    plan.WaveSamples = 4096;
    CZezozurPpg page;
    Open(page, plan);
    // A count not listed and no count of the plan's own: five entries, nothing selected.
    EXPECT_EQ(page.m_sampleList.size(), 5u);
    EXPECT_EQ(page.m_nSampleIndex, -1);
    // Leaving the page keeps the count instead of replacing it.
    EXPECT_TRUE(page.OnKillActive(false, false, false));
    EXPECT_EQ(plan.WaveSamples, 4096);

    plan.CustomWaveSamples = 4096;
    page.OnSetActive();
    ASSERT_EQ(page.m_sampleList.size(), 6u);
    EXPECT_EQ(page.m_sampleList[5], "4096");
    EXPECT_EQ(page.m_nSampleIndex, 5);

    // Choosing an entry stores its count.
    page.m_nSampleIndex = 3;
    page.OnCommand(CZezozurPpg::kSampleList, PlanNotify::SelChange);
    EXPECT_EQ(plan.WaveSamples, 2048);

    // With a free sample count, unchecking Continuous with no samples sets 1024.
    PlanSwitches ws;
    ws.freeSamples = true;
    CZezozurPpg free;
    plan.WaveSamples = 0;
    Open(free, plan, ws);
    EXPECT_EQ(free.m_bContinuous, 1);
    EXPECT_FALSE(free.State(CZezozurPpg::kSampleEdit).enabled);
    free.m_bContinuous = 0;
    free.OnCommand(CZezozurPpg::kContinuous, PlanNotify::Clicked);
    EXPECT_EQ(plan.WaveSamples, 1024);
    EXPECT_TRUE(free.State(CZezozurPpg::kSampleEdit).enabled);
    // A typed count reaches the plan when the combo loses the focus.
    free.m_strSamples = "3000";
    free.OnCommand(CZezozurPpg::kSampleEdit, PlanNotify::KillFocus);
    EXPECT_EQ(plan.WaveSamples, 3000);
}

TEST_F(PlanPagesTest, StandardBatteryPackAndWaveRules)
{
    CConfig plan = Plan();
    CZezozurPpg page;
    Open(page, plan);
    ASSERT_EQ(page.m_packNames.size(), 5u);
    EXPECT_EQ(page.m_packNames.back(), "Other (see Help)");

    page.m_nBatteryPack = 2;  // "Lithium"
    page.OnCommand(CZezozurPpg::kBatteryPack, PlanNotify::SelChange);
    EXPECT_EQ(plan.BatteryCapacity, 1800.0);
    EXPECT_TRUE(page.State(CZezozurPpg::kBatteryCapacity).readOnly);

    page.m_nBatteryPack = 4;  // "Other (see Help)": editable with the plan's own capacity
    page.OnCommand(CZezozurPpg::kBatteryPack, PlanNotify::SelChange);
    EXPECT_FALSE(page.State(CZezozurPpg::kBatteryCapacity).readOnly);
    EXPECT_EQ(page.m_dBatteryCapacity, 1800.0);
    page.m_dBatteryCapacity = 777.0;
    page.OnEditKillFocus();
    EXPECT_EQ(plan.BatteryCapacity, 777.0);

    EXPECT_TRUE(page.State(CZezozurPpg::kIceMode).enabled);
    page.m_bWaves = 0;
    page.OnCommand(CZezozurPpg::kWaves, PlanNotify::Clicked);
    EXPECT_EQ(plan.WavesEnabled, 0);
    for (int id : {CZezozurPpg::kIceMode, CZezozurPpg::kWaveRate, CZezozurPpg::kWaveInterval, CZezozurPpg::kSuvMode})
        EXPECT_FALSE(page.State(id).enabled) << id;

    // Other instrument types have their own list.
    EXPECT_EQ(BatteryPacksFor(1).size(), 7u);
    EXPECT_EQ(BatteryPacksFor(1)[4].capacity, 165.0);
}

TEST_F(PlanPagesTest, StandardFrequencyChangeAsksFirst)
{
    CConfig plan = Plan(1000000);
    CZezozurPpg page;
    Open(page, plan);
    plan.NumberOfCells = 30;
    page.LoadFromConfig();

    // Cancel takes only the frequency.
    prompt.QueueAnswer(IDCANCEL);
    page.m_nFrequencyIndex = 1;
    page.OnCommand(CZezozurPpg::kFrequency, PlanNotify::SelChange);
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text,
              "Please note that changing the frequency will\rreset the configuration to default settings.");
    EXPECT_EQ(plan.Frequency, 600000.0);
    EXPECT_EQ(plan.NumberOfCells, 30);

    // OK loads that frequency's defaults.
    prompt.QueueAnswer(IDOK);
    page.m_nFrequencyIndex = 0;
    page.OnCommand(CZezozurPpg::kFrequency, PlanNotify::SelChange);
    EXPECT_EQ(plan.Frequency, 400000.0);
    EXPECT_EQ(plan.NumberOfCells, 40);
    EXPECT_EQ(plan.ProfileInterval, 900);
    EXPECT_EQ(page.m_nCells, 40);

    // Choosing the frequency the plan has asks nothing.
    page.OnCommand(CZezozurPpg::kFrequency, PlanNotify::SelChange);
    EXPECT_EQ(prompt.Count(), 2u);
}

TEST_F(PlanPagesTest, StandardSwitchesShowControls)
{
    CConfig plan = Plan();
    plan.AppOption40 = 1;
    plan.LoggerStream = 1;
    plan.LoggerSeconds = 45;
    {
        CZezozurPpg page;
        Open(page, plan);
        for (int id : {CZezozurPpg::kDataLogger, CZezozurPpg::kLoggerMode, CZezozurPpg::kUseHardware,
                       CZezozurPpg::kSampleEdit, CZezozurPpg::kContinuous})
            EXPECT_FALSE(page.State(id).visible) << id;
        EXPECT_TRUE(page.State(CZezozurPpg::kSampleList).visible);
    }
    PlanSwitches all;
    all.ovi = true;
    all.expert = true;
    CZezozurPpg page;
    page.m_bOviModule = true;
    Open(page, plan, all);
    EXPECT_FALSE(page.State(CZezozurPpg::kDataLogger).enabled);
    EXPECT_TRUE(page.State(CZezozurPpg::kLoggerMode).visible);
    EXPECT_EQ(page.m_strLoggerMode, "Stm 45s");

    // Unchecking the data logger clears file wrapping.
    plan.FileWrapping = 1;
    page.m_bDataLogger = 0;
    page.OnCommand(CZezozurPpg::kDataLogger, PlanNotify::Clicked);
    EXPECT_EQ(plan.FileWrapping, 0);
    EXPECT_EQ(plan.AppOption40, 0);
    EXPECT_FALSE(page.State(CZezozurPpg::kLoggerMode).visible);
}

TEST_F(PlanPagesTest, AdvancedAnalogInputsAndPower)
{
    CConfig plan = Plan();
    plan.KeepExtraRegisters = 1;
    plan.WavesEnabled = 0;
    plan.AnalogInput1 = 3;
    plan.AnalogInput2 = 1;
    plan.AnalogOutputPower = 1;
    plan.PowerLevel = 3;
    CZezozurAdvancedPpg page;
    page.m_pConfig = &plan;
    page.OnInitDialog();
    page.LoadFromConfig();
    // Without waves only "NONE" and "PROFILE"; index 3 shows as "NONE".
    EXPECT_EQ(page.m_analogItems, (std::vector<std::string>{"NONE", "PROFILE"}));
    EXPECT_EQ(page.m_nAnalogInput1, 0);
    EXPECT_EQ(page.m_nAnalogInput2, 1);
    // LOW shows the slider at Low and is saved back as LOW +.
    EXPECT_EQ(page.m_nPowerPosition, 0);
    page.OnSetActive();
    EXPECT_EQ(plan.PowerLevel, 2);
    EXPECT_TRUE(page.State(CZezozurAdvancedPpg::kOutputPower).enabled);

    // "NONE" for both inputs clears Output power.
    page.m_nAnalogInput2 = 0;
    page.OnCommand(CZezozurAdvancedPpg::kInput2, PlanNotify::SelChange);
    EXPECT_EQ(plan.AnalogOutputPower, 0);
    EXPECT_FALSE(page.State(CZezozurAdvancedPpg::kOutputPower).enabled);

    // With waves the lists have four entries.
    plan.WavesEnabled = 1;
    page.OnSetActive();
    EXPECT_EQ(page.m_analogItems.size(), 4u);
}

TEST_F(PlanPagesTest, AdvancedBlankingRoundTripThroughThePlan)
{
    CConfig plan = Plan();
    plan.KeepExtraRegisters = 1;
    CZezozurAdvancedPpg page;
    Open(page, plan);
    page.m_dBlanking = 0.43;
    page.OnEditKillFocus();
    EXPECT_EQ(plan.BlankingDistance, 47.0);
    EXPECT_NEAR(page.m_dBlanking, 0.45, 1e-12);
}

TEST_F(PlanPagesTest, AdvancedWithoutAdvancedSettingsIsDisabledButRecalculates)
{
    CConfig plan = Plan();
    plan.KeepExtraRegisters = 0;
    plan.BatteryUtilization = -1.0;  // recomputed when the page is shown
    CZezozurAdvancedPpg page;
    Open(page, plan);
    for (const PlanControl& c : page.Controls()) {
        if (c.results || c.kind == PlanKind::Button)
            continue;
        EXPECT_FALSE(page.State(c.id).enabled) << c.id;
    }
    EXPECT_GE(plan.BatteryUtilization, 0.0);
    EXPECT_EQ(page.m_dBatteryUsage, plan.BatteryUtilization);

    // With advanced settings but hardware settings, blanking and load stay with the Hardware page.
    plan.KeepExtraRegisters = 1;
    plan.FollowRegisters = 1;
    page.OnSetActive();
    EXPECT_TRUE(page.State(CZezozurAdvancedPpg::kAverageInterval).enabled);
    EXPECT_FALSE(page.State(CZezozurAdvancedPpg::kBlanking).enabled);
    EXPECT_FALSE(page.State(CZezozurAdvancedPpg::kLoad).enabled);
}

TEST_F(PlanPagesTest, AdvancedUpdateFromStandardKeepsTheFlag)
{
    CConfig plan = Plan();
    CConfig derived = plan;
    plan.KeepExtraRegisters = 1;
    CZezozurAdvancedPpg page;
    Open(page, plan);
    page.m_nAverageInterval = 100;
    page.m_nCompassInterval = 33;
    page.OnEditKillFocus();
    ASSERT_EQ(plan.AverageInterval, 100);

    page.OnCommand(planid::kUpdateFrom, PlanNotify::Clicked);
    EXPECT_EQ(plan.KeepExtraRegisters, 1);
    EXPECT_EQ(plan.AverageInterval, derived.AverageInterval);
    EXPECT_EQ(plan.CompassUpdateRate, derived.CompassUpdateRate);
    EXPECT_EQ(page.m_nAverageInterval, derived.AverageInterval);
}

TEST_F(PlanPagesTest, AdvancedToggles)
{
    CConfig plan = Plan();
    plan.KeepExtraRegisters = 1;
    CZezozurAdvancedPpg page;
    Open(page, plan);
    ASSERT_TRUE(page.m_bAutoLoad);
    EXPECT_TRUE(page.State(CZezozurAdvancedPpg::kLoad).readOnly);
    // Turning Auto off makes the load editable without a recalculation.
    page.OnCommand(CZezozurAdvancedPpg::kAuto, PlanNotify::Clicked);
    EXPECT_FALSE(page.State(CZezozurAdvancedPpg::kLoad).readOnly);
    EXPECT_EQ(plan.MeasurementLoadAuto, 1);
    page.m_nMeasurementLoad = 50;
    page.OnEditKillFocus();
    EXPECT_EQ(plan.MeasurementLoadAuto, 0);

    // Fixed speed of sound: its edit editable, salinity read-only.
    page.m_nSoundSpeedMode = 1;
    page.OnCommand(CZezozurAdvancedPpg::kFixed, PlanNotify::Clicked);
    EXPECT_FALSE(page.State(CZezozurAdvancedPpg::kSoundSpeed).readOnly);
    EXPECT_TRUE(page.State(CZezozurAdvancedPpg::kSalinity).readOnly);

    // Static mode off: the wave-cell edits read-only, Find first peak disabled.
    ASSERT_FALSE(page.m_bStaticMode);
    page.OnCommand(CZezozurAdvancedPpg::kStaticMode, PlanNotify::Clicked);
    EXPECT_EQ(plan.WaveCellPositionMode, 0);
    EXPECT_FALSE(page.State(CZezozurAdvancedPpg::kVelocityCell).readOnly);
    EXPECT_TRUE(page.State(CZezozurAdvancedPpg::kFirstPeak).enabled);
    page.OnCommand(CZezozurAdvancedPpg::kStaticMode, PlanNotify::Clicked);
    EXPECT_EQ(plan.WaveCellPositionMode, 2);
    EXPECT_TRUE(page.State(CZezozurAdvancedPpg::kVelocityCell).readOnly);
    EXPECT_FALSE(page.State(CZezozurAdvancedPpg::kFirstPeak).enabled);
}

TEST_F(PlanPagesTest, WaveProcessingPage)
{
    CConfig plan = Plan();
    plan.WpOutputNmea = 1;
    plan.WpSerialOutput = 0;
    PlanSwitches z;
    z.station = true;
    CZezozurProcessingPpg page;
    Open(page, plan, z);
    // A station always streams binary output; storing writes it into the plan.
    EXPECT_EQ(page.m_nOutputFormat, 0);
    EXPECT_EQ(page.m_bSerialOutput, 1);
    EXPECT_EQ(plan.WpOutputNmea, 0);
    EXPECT_EQ(plan.WpSerialOutput, 1);
    for (int id : {CZezozurProcessingPpg::kSerialOutput, CZezozurProcessingPpg::kBinary, CZezozurProcessingPpg::kNmea})
        EXPECT_FALSE(page.State(id).enabled) << id;

    // Without waves the onboard-processing box is disabled.
    CConfig still = Plan();
    still.WavesEnabled = 0;
    CZezozurProcessingPpg other;
    Open(other, still);
    EXPECT_FALSE(other.State(CZezozurProcessingPpg::kOnboard).enabled);

    // With waves and onboard processing, the outputs are enabled and the wave parameters only shown.
    CConfig onboard = Plan();
    CZezozurProcessingPpg third;
    Open(third, onboard);
    EXPECT_TRUE(third.State(CZezozurProcessingPpg::kOnboard).enabled);
    EXPECT_FALSE(third.State(CZezozurProcessingPpg::kDistance).enabled);
    third.m_bOnboardWaves = 1;
    third.OnCommand(CZezozurProcessingPpg::kOnboard, PlanNotify::Clicked);
    EXPECT_EQ(onboard.WpEnabled, 1);
    EXPECT_TRUE(third.State(CZezozurProcessingPpg::kDistance).enabled);
    EXPECT_FALSE(third.State(CZezozurProcessingPpg::kWaveParams).enabled);
}

TEST_F(PlanPagesTest, AdvancedWaveProcessingPage)
{
    CConfig plan = Plan();
    plan.KeepExtraRegisters = 1;
    plan.WpEnabled = 1;
    plan.WpSpectrumSource = 2;
    plan.WpSmoothingBins = 20;
    plan.WpSensorMask = 0xF5;
    CZezozurAdvancedProcessingPpg page;
    page.m_pConfig = &plan;
    page.OnInitDialog();
    page.LoadFromConfig();
    EXPECT_EQ(page.m_nSpectrum, 3);  // "Optimized (ZLR primary)"
    EXPECT_EQ(page.m_nSmoothing, 2);
    EXPECT_EQ(page.m_bBeam[0], 1);
    EXPECT_EQ(page.m_bBeam[1], 0);
    EXPECT_EQ(page.m_bBeam[2], 1);
    page.OnSetActive();
    EXPECT_EQ(plan.WpSensorMask, 0x5);  // bits above beam 4 are cleared
    EXPECT_TRUE(page.State(CZezozurAdvancedProcessingPpg::kZlrBased).enabled);

    page.m_nSpectrum = 2;  // "ZLR based"
    page.m_nSmoothing = 4;
    page.OnCommand(CZezozurAdvancedProcessingPpg::kSmoothing, PlanNotify::Released);
    EXPECT_EQ(plan.WpSmoothingBins, 32);  // the slider alone does not store
    page.OnCommand(CZezozurAdvancedProcessingPpg::kBeam4, PlanNotify::Clicked);
    EXPECT_EQ(plan.WpSpectrumSource, 3);
    EXPECT_EQ(plan.WpSmoothingBins, 128);

    plan.WpEnabled = 0;
    page.OnSetActive();
    for (const PlanControl& c : page.Controls()) {
        if (!c.results) {
            EXPECT_FALSE(page.State(c.id).enabled) << c.id;
        }
    }
}

TEST_F(PlanPagesTest, StationPage)
{
    CConfig plan = Plan();
    plan.KeepExtraRegisters = 1;  // the analog inputs are advanced settings
    CXqCtrl station;
    CDeviceDefinitions defs;
    CDeviceDefinition a;
    a.m_nPid = 11;
    a.m_strManufacturer = "Maker";
    a.m_strProduct = "Turbidity";
    CDeviceDefinition b = a;
    b.m_nPid = 22;
    b.m_strProduct = "Oxygen";
    defs.Add(a);
    defs.Add(b);
    station.m_nAnalog1Pid = 22;
    station.m_nAnalog2Pid = 99;  // not among the definitions
    station.m_bUseHeadId = false;
    station.m_nConfigInterval = 60;

    CZezozurStationPpg page;
    page.m_pStation = &station;
    page.m_pDeviceDefs = &defs;
    page.m_strHeadSerial = "ABC 1234";
    Open(page, plan);
    EXPECT_EQ(page.m_devices, (std::vector<std::string>{"Maker - Turbidity", "Maker - Oxygen"}));
    EXPECT_EQ(page.m_nAnalog1Index, 1);
    EXPECT_EQ(page.m_nAnalog2Index, 0);
    EXPECT_EQ(station.m_nAnalog2Pid, 11);  // storing writes the first entry's identifier
    // No analog input chosen: both device rows disabled.
    for (int id : {CZezozurStationPpg::kAnalog1Id, CZezozurStationPpg::kAnalog1Type, CZezozurStationPpg::kAnalog2Id,
                   CZezozurStationPpg::kAnalog2Type})
        EXPECT_FALSE(page.State(id).enabled) << id;
    EXPECT_FALSE(page.State(CZezozurStationPpg::kBlockSize).visible);
    EXPECT_EQ(page.m_nConfigRate, 3600);

    page.m_nConfigRate = 90;
    page.m_nBlockSize = 100;
    page.m_bUseHeadId = 1;
    page.OnCommand(CZezozurStationPpg::kUseHeadId, PlanNotify::Clicked);
    EXPECT_EQ(station.m_nConfigInterval, 1);
    EXPECT_EQ(page.m_nConfigRate, 60);
    EXPECT_EQ(plan.UserWord190, 4);
    EXPECT_EQ(page.m_nBlockSize, 96);
    EXPECT_EQ(station.m_strStationName, "ABC 1234");
    EXPECT_EQ(station.m_nStationId, 1234);
    EXPECT_FALSE(page.State(CZezozurStationPpg::kStationId).enabled);

    // An empty head serial: the name is "Head ID" and the number is kept.
    page.m_strHeadSerial.clear();
    page.m_nStationId = 5;
    page.OnEditKillFocus();
    EXPECT_EQ(station.m_strStationName, "Head ID");
    EXPECT_EQ(station.m_nStationId, 5);

    plan.AnalogInput2 = 1;
    page.OnSetActive();
    EXPECT_TRUE(page.State(CZezozurStationPpg::kAnalog2Type).enabled);
    EXPECT_FALSE(page.State(CZezozurStationPpg::kAnalog1Type).enabled);
}

TEST_F(PlanPagesTest, HardwarePages)
{
    CConfig plan = Plan();
    CConfig computed = plan;
    plan.KeepExtraRegisters = 1;
    plan.FollowRegisters = 0;
    CZezozurXilinxPpg hardware;
    Open(hardware, plan);
    EXPECT_FALSE(hardware.State(CZezozurXilinxPpg::kT1).enabled);
    EXPECT_EQ(hardware.m_nT[0], computed.T1);

    plan.FollowRegisters = 1;
    hardware.OnSetActive();
    EXPECT_TRUE(hardware.State(CZezozurXilinxPpg::kT1).enabled);
    // A changed count updates its centimetre companion when the edit is left.
    const double before = hardware.m_dCm[0];
    hardware.m_nT[0] = hardware.m_nT[0] * 2;
    hardware.OnEditKillFocus();
    EXPECT_EQ(plan.T1, hardware.m_nT[0]);
    EXPECT_GT(hardware.m_dCm[0], before);

    // Update from Advanced keeps the flag and takes the computed registers.
    hardware.OnCommand(planid::kUpdateFrom, PlanNotify::Clicked);
    EXPECT_EQ(plan.FollowRegisters, 1);
    EXPECT_EQ(plan.T1, computed.T1);
    EXPECT_EQ(hardware.m_nT[0], computed.T1);

    CZezozurWaveHWPpg wave;
    Open(wave, plan);
    EXPECT_TRUE(wave.State(CZezozurWaveHWPpg::kCells).enabled);
    EXPECT_FALSE(wave.State(CZezozurWaveHWPpg::kDiagnostics).visible);
    wave.m_nCellPosition = 77;
    wave.OnCommand(CZezozurWaveHWPpg::kCellPosition, PlanNotify::KillFocus);
    EXPECT_NE(plan.WaveCellPercent, 77);  // taken at the next store
    wave.OnEditKillFocus();
    EXPECT_EQ(plan.WaveCellPercent, 77);
}

TEST_F(PlanPagesTest, PagesBySwitches)
{
    const auto titles = [](const CPlanSheetModel& m) {
        std::vector<std::string> t;
        for (const CPlanPage* p : m.Pages())
            t.push_back(p->Title());
        return t;
    };
    CPlanSheetModel plain;
    plain.AddPages({});
    EXPECT_EQ(titles(plain), (std::vector<std::string>{"Standard", "Advanced", "Wave processing"}));

    PlanSwitches all;
    all.station = true;
    all.advancedWaves = true;
    all.expert = true;
    CPlanSheetModel full;
    full.AddPages(all);
    EXPECT_EQ(titles(full), (std::vector<std::string>{"Standard", "Advanced", "Wave processing", "Station",
                                                      "Advanced - Wave processing", "Hardware",
                                                      "Hardware - Wave spectra"}));
    for (const CPlanPage* p : full.Pages())
        EXPECT_EQ(p->m_pConfig, &full.m_config);
    EXPECT_EQ(full.m_stationPage.m_pStation, &full.m_station);

    struct {
        int advanced, hardware, page;
    } initial[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 2}};
    for (const auto& c : initial) {
        full.m_config.KeepExtraRegisters = c.advanced;
        full.m_config.FollowRegisters = c.hardware;
        EXPECT_EQ(full.InitialPage(), c.page) << c.advanced << c.hardware;
    }
}

TEST_F(PlanPagesTest, ClosingProtocolAgainstRecalculate)
{
    CConfig plan = Plan();
    CZezozurPpg page;
    Open(page, plan);
    prompt.Clear();

    // A warning (a depth at which the wave data may degrade) changes pages
    // silently but is shown when the sheet closes.
    page.m_dDepth = 38.0;
    EXPECT_TRUE(page.OnKillActive(false, false, false));
    EXPECT_EQ(prompt.Count(), 0u);
    EXPECT_TRUE(page.OnKillActive(true, false, false));
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_EQ(prompt.History()[0].text,
              "Please be aware that the wave data quality\rmay be degraded at depths above 35.0 m.");
    EXPECT_TRUE(GetErrorMessage().empty());

    // An error is shown at every page change and keeps the page.
    prompt.Clear();
    page.m_dDepth = 20.0;
    page.m_nCells = 200;
    EXPECT_FALSE(page.OnKillActive(false, false, false));
    ASSERT_EQ(prompt.Count(), 1u);
    EXPECT_NE(prompt.History()[0].text.find("96"), std::string::npos);
    EXPECT_TRUE(GetErrorMessage().empty());

    // Enter recalculates and keeps the page unless the focus is on OK or Cancel.
    prompt.Clear();
    page.m_nCells = 10;
    EXPECT_FALSE(page.OnKillActive(false, true, false));
    EXPECT_EQ(plan.NumberOfCells, 10);
    EXPECT_TRUE(page.OnKillActive(true, true, true));
}

TEST_F(PlanPagesTest, CancelledPageIgnoresLostFocus)
{
    CConfig plan = Plan();
    CZezozurPpg page;
    Open(page, plan);
    const std::uint16_t cells = plan.NumberOfCells;
    page.OnCancel();
    page.m_nCells = cells + 5;
    page.OnEditKillFocus();
    EXPECT_EQ(plan.NumberOfCells, cells);
}

TEST_F(PlanPagesTest, CellsSpinStoresThroughItsEdit)
{
    CConfig plan = Plan();
    CZezozurPpg page;
    Open(page, plan);
    // A change of the edit alone only marks the page.
    page.m_nCells = 12;
    page.OnCommand(CZezozurPpg::kCells, PlanNotify::Change);
    EXPECT_NE(plan.NumberOfCells, 12);
    // After a spin step the edit's change stores.
    page.OnCommand(CZezozurPpg::kCellsSpin, PlanNotify::Spin, 1);
    page.m_nCells = 13;
    page.OnCommand(CZezozurPpg::kCells, PlanNotify::Change);
    EXPECT_EQ(plan.NumberOfCells, 13);
    EXPECT_FALSE(page.m_bPendingSpin);
}

}  // namespace
