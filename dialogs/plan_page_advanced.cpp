// The planning page "Advanced".
#include "dialogs/plan_pages.h"

// Declares the controls of the page and the members they exchange values with. The analog lists
// and the enabled states depend on the configuration, so they are settled later, in
// LoadFromConfig, EnableAdvancedControls and UpdateControls.
CZezozurAdvancedPpg::CZezozurAdvancedPpg()
{
    m_coordSystems = {"ENU", "XYZ", "Beam"};
    AddInt(kAverageInterval, "A&verage interval (s):", m_nAverageInterval, 1, 65535, true).section = "Current profile";
    AddNumber(kBlanking, "&Blanking distance (m):", m_dBlanking);
    AddInt(kCompassInterval, "&Compass upd. rate (s):", m_nCompassInterval, 1, 65535, true);
    AddShort(kLoad, "Measurement &load (%):", m_nMeasurementLoad);
    AddCheck(kAuto, "Aut&o", m_bAutoLoad);
    AddList(kCoordSystem, "Coordi&nate system:", m_nCoordSystem, m_coordSystems);
    // The slider gets its value pointer and its range by hand. Its three positions 0 to 2 are not
    // power levels: planmap converts them in both directions when the page loads and writes.
    PlanControl& power = Add(kPower, PlanKind::Slider, "Power level (Low - High)");
    power.intValue = &m_nPowerPosition;
    power.lo = 0;
    power.hi = 2;
    AddCheck(kFileWrap, "&File wrapping", m_bFileWrap);
    // The position in the list is the mode value: 0 is Measured and 1 is Fixed, which is what
    // LoadFromConfig, WriteToConfig and UpdateControls test for.
    AddRadio("Speed of sound", m_nSoundSpeedMode, {kMeasured, kFixed}, {"&Measured", "Fi&xed (m/s):"}).section =
        "Speed of sound";
    AddNumber(kSoundSpeed, "Fixed (m/s):", m_dSoundSpeed);
    AddNumber(kSalinity, "&Salinity (ppt):", m_dSalinity);
    AddCheck(kStaticMode, "Waves - static mode", m_bStaticMode).section = "Wave cell";
    AddNumber(kVelocityCell, "Velocit&y cell size (m):", m_dVelocityCellSize);
    AddNumber(kZlrStart, "ZLR &window start (m):", m_dZlrWindowStart);
    AddNumber(kZlrSize, "ZLR window si&ze (m):", m_dZlrWindowSize);
    AddCheck(kFirstPeak, "Find first pea&k", m_bFindFirstPeak);
    AddInt(kZlrThreshold, "ZLR thr&eshold:", m_nZlrThreshold, 0, 255, true);
    AddList(kInput1, "Input &1:", m_nAnalogInput1, m_analogItems).section = "Analog inputs";
    AddList(kInput2, "Input &2:", m_nAnalogInput2, m_analogItems);
    AddCheck(kOutputPower, "Ou&tput power", m_bOutputPower);
    AddCheck(kDiagnostics, "Di&agnostics mode", m_bDiagnosticMode);
    Add(planid::kUpdateFrom, PlanKind::Button, "Up&date from Standard");
    AddResults(false, false);
}

// The wave entries are left out here because m_bWaves is not known before LoadFromConfig;
// FillAnalogLists adds them then.
void CZezozurAdvancedPpg::OnInitDialog()
{
    CPlanPage::OnInitDialog();
    m_analogItems = {"NONE", "PROFILE"};
    Show(kDiagnostics, m_switches.diagnostics);
}

// Rebuilds the choices from m_bWaves and then repairs the two selections, so m_bWaves and both
// inputs must be set before the call. Calling it again with the same values changes nothing.
void CZezozurAdvancedPpg::FillAnalogLists()
{
    m_analogItems = {"NONE", "PROFILE"};
    if (m_bWaves) {
        m_analogItems.push_back("WAVE");
        m_analogItems.push_back("PROFILE & WAVE");
    }
    const int count = static_cast<int>(m_analogItems.size());
    // An index the shorter list no longer holds falls back to NONE. With waves off the count is 2,
    // so a stored 3 (PROFILE & WAVE) becomes 0, while 1 (PROFILE) stays.
    if (m_nAnalogInput1 < 0 || m_nAnalogInput1 >= count)
        m_nAnalogInput1 = 0;
    if (m_nAnalogInput2 < 0 || m_nAnalogInput2 >= count)
        m_nAnalogInput2 = 0;
}

void CZezozurAdvancedPpg::LoadFromConfig()
{
    const CConfig& p = *m_pConfig;
    m_bWaves = p.WavesEnabled != 0;
    m_nAverageInterval = p.AverageInterval;
    m_dBlanking = planmap::BlankingShown(p.BlankingDistance);
    m_nCompassInterval = p.CompassUpdateRate;
    m_nMeasurementLoad = p.MeasurementLoad;
    m_bAutoLoad = p.MeasurementLoadAuto != 0;
    m_nCoordSystem = p.CoordinateSystem;
    m_nPowerPosition = planmap::PowerSliderPosition(p.PowerLevel);
    // The data logger option shows wrapping as checked whatever FileWrapping holds, so a later
    // WriteToConfig stores FileWrapping as 1.
    m_bFileWrap = p.FileWrapping == 1 || p.AppOption40 != 0;
    m_nSoundSpeedMode = p.SoundSpeedFixed ? 1 : 0;
    m_dSalinity = p.SalinitySetting;
    m_dSoundSpeed = p.SoundSpeedSetting;
    // Zero and negative modes count as static. WriteToConfig knows only 0 and 2, so a mode of 1 is
    // loaded as not static and written back as 2.
    m_bStaticMode = p.WaveCellPositionMode <= 0;
    m_dVelocityCellSize = p.WaveCellSize;
    m_dZlrWindowStart = p.WaveZlrWindowStart;
    m_dZlrWindowSize = p.WaveZlrWindowSize;
    m_bFindFirstPeak = p.WaveZlrFindFirstPeak != 0;
    m_nZlrThreshold = p.WaveZlrQualityThreshold;
    m_nAnalogInput1 = p.AnalogInput1;
    m_nAnalogInput2 = p.AnalogInput2;
    m_bOutputPower = p.AnalogOutputPower == 1;
    m_bDiagnosticMode = p.DiagnosticsEnabled != 0;
    // Has to come after the wave flag and both analog inputs are loaded, since it reads the first
    // and corrects the other two.
    FillAnalogLists();
    LoadResults();
}

// Copies the members back, converting the power level and the blanking distance with the
// counterparts of the functions used for loading. m_bWaves is not written: the Standard page owns
// that flag and this page only reads it.
void CZezozurAdvancedPpg::WriteToConfig()
{
    CConfig& p = *m_pConfig;
    p.PowerLevel = planmap::PowerLevelOfSlider(m_nPowerPosition);
    // The narrowing relies on the range 1 to 65535 given to the control in the constructor; the
    // compass interval below relies on the same range.
    p.AverageInterval = static_cast<std::uint16_t>(m_nAverageInterval);
    p.BlankingDistance = planmap::BlankingStored(m_dBlanking);
    p.CompassUpdateRate = static_cast<std::uint16_t>(m_nCompassInterval);
    p.MeasurementLoad = static_cast<std::int16_t>(m_nMeasurementLoad);
    p.MeasurementLoadAuto = m_bAutoLoad != 0;
    p.CoordinateSystem = m_nCoordSystem;
    p.FileWrapping = m_bFileWrap ? 1 : 0;
    p.SoundSpeedFixed = m_nSoundSpeedMode == 1;
    p.SalinitySetting = m_dSalinity;
    p.SoundSpeedSetting = m_dSoundSpeed;
    p.WaveCellPositionMode = m_bStaticMode ? 0 : 2;
    p.WaveCellSize = m_dVelocityCellSize;
    p.WaveZlrWindowStart = m_dZlrWindowStart;
    p.WaveZlrWindowSize = m_dZlrWindowSize;
    p.WaveZlrFindFirstPeak = m_bFindFirstPeak != 0;
    p.WaveZlrQualityThreshold = m_nZlrThreshold;
    // Output power means nothing without an analog input, so it is dropped when both are NONE.
    // This must stay ahead of the AnalogOutputPower line, which would otherwise store the old
    // check mark.
    if (m_nAnalogInput1 == 0 && m_nAnalogInput2 == 0)
        m_bOutputPower = 0;
    p.AnalogInput1 = m_nAnalogInput1;
    p.AnalogInput2 = m_nAnalogInput2;
    p.AnalogOutputPower = m_bOutputPower ? 1 : 0;
    p.DiagnosticsEnabled = m_bDiagnosticMode ? 1 : 0;
    WriteResults();
}

// Works in two passes. The first sets every listed control from the advanced flag, the second
// narrows five of them further, so the order of the loops matters: reversed, the first would
// enable again what the second had disabled.
void CZezozurAdvancedPpg::EnableAdvancedControls()
{
    const bool advanced = m_pConfig->KeepExtraRegisters != 0;
    for (int id : {kLoad, kAverageInterval, kBlanking, kCompassInterval, kMeasured, kFixed, kSoundSpeed, kSalinity,
                   kPower, kFileWrap, kDiagnostics, kCoordSystem, kAuto, kStaticMode, kVelocityCell, kZlrStart, kZlrSize,
                   kFirstPeak, kZlrThreshold, kInput1, kInput2, kOutputPower})
        Enable(id, advanced);
    // With the hardware settings these come from the Hardware page.
    const bool own = advanced && !m_pConfig->FollowRegisters;
    for (int id : {kBlanking, kLoad, kAuto, kVelocityCell, kZlrStart})
        Enable(id, own);
}

// Reloads the members each time the page comes to the front, because other pages edit the same
// configuration. The controls are refreshed last, after the store and the list refill, so that
// they show the final member values.
void CZezozurAdvancedPpg::OnSetActive()
{
    LoadFromConfig();
    EnableAdvancedControls();
    StoreToConfig();
    FillAnalogLists();
    m_host->UpdateData(false);
}

// Derives the state of dependent controls from the current members and the configuration. Members
// must be up to date first, either loaded or read from the controls.
void CZezozurAdvancedPpg::UpdateControls()
{
    // Nothing is enabled here that the advanced-settings flag keeps disabled.
    const bool advanced = m_pConfig->KeepExtraRegisters != 0;
    ReadOnly(kLoad, m_bAutoLoad != 0);
    // Exactly one of the two fields is editable: mode 1 opens the fixed speed and locks the
    // salinity, mode 0 does the reverse.
    ReadOnly(kSoundSpeed, m_nSoundSpeedMode != 1);
    ReadOnly(kSalinity, m_nSoundSpeedMode == 1);
    const bool staticCell = m_bStaticMode && m_bWaves;
    for (int id : {kVelocityCell, kZlrStart, kZlrSize})
        ReadOnly(id, !staticCell);
    Enable(kFirstPeak, advanced && staticCell);
    Enable(kStaticMode, advanced && m_bWaves);
    ReadOnly(kZlrThreshold, !m_bFindFirstPeak);
    Enable(kOutputPower, advanced && (m_nAnalogInput1 != 0 || m_nAnalogInput2 != 0));
    Enable(kCoordSystem, advanced && !m_pConfig->WaveSuvMode);
    // While the data logger option is set the user cannot uncheck wrapping, in line with
    // LoadFromConfig, which then always shows it checked.
    Enable(kFileWrap, advanced && !m_pConfig->AppOption40);
    Show(kDiagnostics, m_switches.diagnostics);
}

void CZezozurAdvancedPpg::UpdateFromStandard()
{
    UpdateFromDerived(*this, *m_pConfig, &CConfig::KeepExtraRegisters);
    // The slider member holds a position and not the level, so it is derived again from the
    // updated configuration before the controls are refreshed.
    m_nPowerPosition = planmap::PowerSliderPosition(m_pConfig->PowerLevel);
    m_host->UpdateData(false);
    m_host->SetModified(true);
}

void CZezozurAdvancedPpg::OnCommand(int id, PlanNotify what, int delta)
{
    if (what == PlanNotify::Clicked) {
        switch (id) {
        // The member is flipped directly instead of being read from the check box. Switching Auto
        // on also runs ReadStoreShow; switching it off only unlocks the load field and marks the
        // page modified.
        case kAuto:
            m_bAutoLoad = !m_bAutoLoad;
            ReadOnly(kLoad, m_bAutoLoad != 0);
            if (m_bAutoLoad) {
                ReadStoreShow(false);
            }
            m_host->SetModified(true);
            return;
        case kFirstPeak:
            m_bFindFirstPeak = !m_bFindFirstPeak;
            ReadOnly(kZlrThreshold, !m_bFindFirstPeak);
            if (m_bFindFirstPeak)
                ReadStoreShow(false);
            m_host->SetModified(true);
            return;
        case kStaticMode: {
            m_bStaticMode = !m_bStaticMode;
            for (int c : {kVelocityCell, kZlrStart, kZlrSize, kZlrThreshold})
                ReadOnly(c, !m_bStaticMode);
            Enable(kFirstPeak, m_bStaticMode && m_pConfig->KeepExtraRegisters);
            ReadStoreShow();
            return;
        }
        // Only marks the page modified; neither the member nor the configuration changes at this
        // point.
        case kFileWrap:
            m_host->SetModified(true);
            return;
        case kMeasured:
        case kFixed:
            // After a failed read m_nSoundSpeedMode may not match the buttons, so the dependent
            // fields are left as they were. The page counts as modified either way.
            if (m_host->UpdateData(true))
                UpdateControls();
            m_host->SetModified(true);
            return;
        case planid::kUpdateFrom:
            UpdateFromStandard();
            return;
        case kDiagnostics:
        case kOutputPower:
            ReadStoreShow();
            return;
        default:
            break;
        }
    }
    // Selection changes of all lists end here and do not reach the base class.
    if (what == PlanNotify::SelChange) {
        if (id == kCoordSystem)
            ReadStoreShow(false);
        else
            ReadStoreShow();
        return;
    }
    // The power level is stored when the slider is let go; its other notifications go on to the
    // base class.
    if (what == PlanNotify::Released && id == kPower) {
        ReadStoreShow();
        return;
    }
    CPlanPage::OnCommand(id, what, delta);
}
