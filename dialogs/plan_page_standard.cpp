// The planning page "Standard".
#include <algorithm>

#include "config/error_message.h"
#include "dialogs/plan_pages.h"
#include "platform/format.h"
#include "platform/prompt.h"
#include "platform/string_table.h"

namespace {

// The position of an entry doubles as the sample code: OnCommand passes the index found in this
// list to CodeToWaveSamples. Reordering or inserting entries would therefore select other counts.
const char* const kSampleCounts[] = {"512", "1024", "1200", "2048", "2400"};

}  // namespace

// Declares the controls of the page. Several are alternatives or depend on program switches, so
// this only creates them; OnInitDialog decides what is visible and UpdateControls what can be
// used.
CZezozurPpg::CZezozurPpg()
{
    m_frequencies = {" 400 kHz", " 600 kHz", " 1 MHz"};
    // The first entry is only a default: UpdateControls changes it to 0.75 Hz for the lowest
    // frequency.
    m_rates = {"1 Hz", "2 Hz"};
    AddList(kFrequency, "&Frequency:", m_nFrequencyIndex, m_frequencies).section = "Instrument";
    AddCheck(kDataLogger, "OVI exten&ded", m_bDataLogger);
    Add(kDataLoggerLabel, PlanKind::Label, "data logger");
    AddInt(kProfileInterval, "&Profile interval (s):", m_nProfileInterval, 1, 65535, true).section = "Current profile";
    PlanControl& cells = AddShort(kCells, "&Number of cells:", m_nCells);
    cells.hasRange = true;
    cells.lo = 1;
    cells.hi = 96;
    // This spin steps its edit field by itself. The wave spin below has a buddy but no stepsBuddy,
    // because OnCommand calculates its steps from the profile interval.
    PlanControl& cellsSpin = Add(kCellsSpin, PlanKind::Spin, "");
    cellsSpin.buddy = kCells;
    cellsSpin.stepsBuddy = true;
    AddNumber(kCellSize, "Cell si&ze (m):", m_dCellSize);
    AddCheck(kWaves, "&Waves", m_bWaves).section = "Waves";
    AddList(kSampleList, "Num&ber of samples:", m_nSampleIndex, m_sampleList);
    // The sample count has two controls, a fixed list and an edit with suggestions. OnInitDialog
    // shows one of them, depending on the freeSamples switch.
    PlanControl& edit = Add(kSampleEdit, PlanKind::ComboEdit, "Num&ber of samples:");
    edit.textValue = &m_strSamples;
    edit.items = &m_sampleEdit;
    AddCheck(kContinuous, "&Continuous", m_bContinuous);
    AddList(kWaveRate, "Sampling &rate:", m_nWaveRate, m_rates);
    AddInt(kWaveInterval, "Interva&l (s):", m_nWaveInterval);
    Add(kWaveSpin, PlanKind::Spin, "").buddy = kWaveInterval;
    AddCheck(kIceMode, "&Ice mode", m_bIceMode);
    AddCheck(kSuvMode, "SU&V mode", m_bSuvMode);
    Add(kSuvLabel, PlanKind::Label, "(for sub-surface buoy)");
    AddCheck(kUseAdvanced, "Us&e Advanced Settings", m_bUseAdvanced).section = "Settings";
    AddCheck(kUseHardware, "Use &Hardware Settings", m_bUseHardware);
    AddList(kBatteryPack, "Battery pack:", m_nBatteryPack, m_packNames);
    PlanControl& capacity = AddNumber(kBatteryCapacity, "Battery capacity (Wh):", m_dBatteryCapacity);
    capacity.hasRange = true;
    capacity.lo = CConfig::kMinBatteryCapacity;
    capacity.hi = CConfig::kMaxBatteryCapacity;
    PlanControl& mode = Add(kLoggerMode, PlanKind::Text, "OVI Memory Card mode:");
    mode.textValue = &m_strLoggerMode;
    // The text is composed in LoadFromConfig from the logger settings and WriteToConfig does not
    // use it, so it is shown but cannot be edited.
    mode.loadOnly = true;
    ReadOnly(kLoggerMode, true);
    AddResults(true, true);
}

void CZezozurPpg::OnInitDialog()
{
    CPlanPage::OnInitDialog();
    if (m_switches.ovi) {
        // With the module present the data logger is checked and locked; without it the user may
        // choose.
        Enable(kDataLogger, !m_bOviModule);
        if (m_bOviModule)
            m_bDataLogger = 1;
    } else {
        for (int id : {kDataLogger, kDataLoggerLabel, kLoggerModeLabel, kLoggerMode})
            Show(id, false);
    }
    Show(kUseAdvanced, m_switches.advanced);
    if (!m_switches.expert) {
        for (int id : {kUseHardware, kLoggerModeLabel, kLoggerMode})
            Show(id, false);
    }
    Show(kSampleList, !m_switches.freeSamples);
    Show(kSampleEdit, m_switches.freeSamples);
    Show(kContinuous, m_switches.freeSamples);
    FillPacks();
}

// Keeps m_packs and m_packNames parallel, so the index selected in the list also finds the pack
// and its capacity. A page without a configuration yet gets the packs of the default instrument
// type.
void CZezozurPpg::FillPacks()
{
    m_packs = BatteryPacksFor(m_pConfig ? m_pConfig->InstrumentType : CConfig::kQumo);
    m_packNames.clear();
    for (const BatteryPack& p : m_packs)
        m_packNames.push_back(p.name);
}

void CZezozurPpg::FillSampleLists()
{
    m_sampleList.assign(std::begin(kSampleCounts), std::end(kSampleCounts));
    m_sampleEdit = m_sampleList;
    // A custom count becomes the sixth entry, index 5, of the fixed list only. The edit needs no
    // such entry, since any number can be typed there.
    if (m_pConfig->CustomWaveSamples != 0)
        m_sampleList.push_back(plat::Format("%d", m_pConfig->CustomWaveSamples));
}

// Fills the members from the configuration. The packs and the sample lists come first, because the
// sample index below is checked against the size of the list.
void CZezozurPpg::LoadFromConfig()
{
    const CConfig& p = *m_pConfig;
    // Covers a load that happens before OnInitDialog has filled the packs.
    if (m_packs.empty())
        FillPacks();
    FillSampleLists();
    m_nFrequencyIndex = planmap::FrequencyIndex(p.Frequency);
    m_bDataLogger = p.AppOption40 != 0;
    m_nProfileInterval = p.ProfileInterval;
    m_nCells = static_cast<std::int16_t>(p.NumberOfCells);
    m_nCellsSpinPos = m_nCells;
    m_dCellSize = planmap::CellSizeShown(p.CellSize);
    m_bWaves = p.WavesEnabled != 0;
    m_nSamples = p.WaveSamples;
    // In the configuration a sample count of 0 means continuous sampling; there is no separate
    // flag for it.
    m_bContinuous = p.WaveSamples == 0;
    {
        // With five entries a code of 5 selects nothing; once a custom count has been added it
        // selects that sixth entry.
        const int code = WaveSamplesToCode(static_cast<std::int16_t>(p.WaveSamples));
        // A count that is not listed selects nothing when the list has no sixth entry.
        m_nSampleIndex = code < static_cast<int>(m_sampleList.size()) ? code : -1;
    }
    m_strSamples = plat::Format("%d", p.WaveSamples);
    m_nWaveRate = p.WaveSamplingRateCode;
    // The interval is unsigned in the configuration but an int on the page, so values above
    // INT32_MAX are capped instead of turning negative.
    m_nWaveInterval = static_cast<int>(std::min<std::uint32_t>(p.WaveInterval, INT32_MAX));
    m_nWaveSpinPos = planmap::WaveSpinPosition(p.WaveInterval, p.ProfileInterval);
    m_bIceMode = p.WaveIceMode != 0;
    m_bSuvMode = p.WaveSuvMode != 0;
    m_bUseAdvanced = p.KeepExtraRegisters != 0;
    m_bUseHardware = p.FollowRegisters != 0;
    m_nBatteryPack = p.Flag2420;
    m_dBatteryCapacity = p.BatteryCapacity;
    m_strLoggerMode = planmap::LoggerModeText(p.LoggerStream != 0, p.LoggerSeconds);
    LoadResults();
}

// Sets m_nSamples from whichever sample control is in use. WriteToConfig stores m_nSamples and not
// the selection, so a changed selection has to pass through here or through OnCommand first.
void CZezozurPpg::ReadSelections()
{
    if (m_switches.freeSamples) {
        m_nSamples = static_cast<int>(plat::AtoI(m_strSamples));
    } else if (m_nSampleIndex >= 0) {
        // Nothing selected (a count the list does not hold) keeps the count.
        m_nSamples = m_pConfig->CodeToWaveSamples(m_nSampleIndex);
    }
}

void CZezozurPpg::WriteToConfig()
{
    CConfig& p = *m_pConfig;
    p.Frequency = planmap::FrequencyOfIndex(m_nFrequencyIndex);
    p.AppOption40 = m_bDataLogger != 0;
    p.ProfileInterval = static_cast<std::uint16_t>(m_nProfileInterval);
    p.NumberOfCells = static_cast<std::uint16_t>(m_nCells);
    p.CellSize = planmap::CellSizeStored(m_dCellSize);
    p.WavesEnabled = m_bWaves != 0;
    // Continuous is stored as a count of 0, but only when free sample counts are switched on;
    // otherwise the check box is hidden and the count is kept.
    p.WaveSamples = m_bContinuous && m_switches.freeSamples ? 0 : m_nSamples;
    // The rate is held in two configuration fields, which are written together so that they stay
    // equal.
    p.WaveSamplingRateCode = m_nWaveRate;
    p.WaveRateRegister = m_nWaveRate;
    // A negative entry is stored as 0; cast directly it would become an interval of billions of
    // seconds.
    p.WaveInterval = static_cast<std::uint32_t>(std::max(m_nWaveInterval, 0));
    p.WaveIceMode = m_bIceMode != 0;
    p.WaveSuvMode = m_bSuvMode != 0;
    p.KeepExtraRegisters = m_bUseAdvanced != 0;
    p.FollowRegisters = m_bUseHardware != 0;
    p.Flag2420 = m_nBatteryPack;
    p.BatteryCapacity = m_dBatteryCapacity;
    WriteResults();
}

// Sets the enabled states from general to specific, later lines overriding earlier ones, so the
// order counts. It also changes members, the battery capacity and the rate selection, so callers
// that store must do so afterwards.
void CZezozurPpg::UpdateControls()
{
    const CConfig& p = *m_pConfig;
    const bool ws = m_switches.freeSamples;
    // Enabled first, because only continuous sampling below disables it and nothing else would
    // release it again.
    Enable(kProfileInterval, true);
    if (m_bWaves) {
        for (int id : {kWaveRate, kWaveInterval, kWaveSpin, kIceMode})
            Enable(id, true);
        const bool suv = !(m_bUseHardware && p.WpEnabled);
        Enable(kSuvMode, suv);
        Enable(kSuvLabel, suv);
        if (ws) {
            Enable(kSampleList, false);
            Enable(kContinuous, true);
            for (int id : {kSampleEdit, kProfileInterval, kWaveInterval, kWaveSpin})
                Enable(id, !m_bContinuous);
        } else {
            Enable(kSampleList, true);
        }
    } else {
        for (int id : {kWaveRate, kWaveInterval, kWaveSpin, kSuvMode, kSuvLabel, kIceMode, kContinuous, kSampleList,
                       kSampleEdit})
            Enable(id, false);
    }
    const bool loggerMode = m_switches.ovi && m_bDataLogger && m_switches.expert;
    Show(kLoggerModeLabel, loggerMode);
    Show(kLoggerMode, loggerMode);
    // Overrides the enabling in the waves branch: up to 610 kHz the sampling rate cannot be
    // chosen.
    if (p.Frequency <= 610000.0)
        Enable(kWaveRate, false);
    // The last pack in the list is the one with a free capacity. With four packs, indexes 0 to 2
    // lock the field and fill in their own capacity; index 3, or one outside the list, leaves it
    // editable.
    const int last = static_cast<int>(m_packs.size()) - 1;
    if (m_nBatteryPack >= 0 && m_nBatteryPack < last) {
        ReadOnly(kBatteryCapacity, true);
        m_dBatteryCapacity = m_packs[static_cast<std::size_t>(m_nBatteryPack)].capacity;
    } else {
        ReadOnly(kBatteryCapacity, false);
    }
    // At the lowest frequency the first rate reads 0.75 Hz and is forced as the selection,
    // whatever was chosen before. The frequency comes from the configuration and not from the
    // list, so a new choice counts only once it is there.
    if (p.Frequency < 400010.0) {
        m_rates[0] = "0.75 Hz";
        m_nWaveRate = 0;
    } else {
        m_rates[0] = "1 Hz";
    }
}

// Asks before a new frequency resets the plan. Picking the frequency already in the configuration
// skips the question and only refreshes the controls.
void CZezozurPpg::OnFrequencyChange()
{
    if (!m_host->UpdateData(true))
        return;
    const double frequency = planmap::FrequencyOfIndex(m_nFrequencyIndex);
    if (frequency != m_pConfig->Frequency) {
        if (plat::GetPrompt().MessageBox(plat::LoadString(IDS_PLAN_FREQUENCY_RESET), MB_OKCANCEL, {}) == IDOK) {
            // After the reset the members are stale, so they are loaded again before the controls
            // are updated; storing them here instead would write the old values over the new
            // defaults.
            m_pConfig->SetInstrument(m_pConfig->NumberOfBeams, m_pConfig->InstrumentType, 0, frequency);
            LoadFromConfig();
            UpdateControls();
        } else {
            // Declining skips the reset, not the selection: the members as just read from the
            // page, new frequency included, go on to the store.
            StoreToConfig();
        }
    }
    m_host->UpdateData(false);
    m_host->SetModified(true);
}

// Most controls here return even for notifications they ignore, so the base class sees only the
// ids not listed and the changes that break out of the switch.
void CZezozurPpg::OnCommand(int id, PlanNotify what, int delta)
{
    switch (id) {
    // The check mark is not read or stored at this point; the page is only marked modified.
    case kUseAdvanced:
        if (what == PlanNotify::Clicked)
            m_host->SetModified(true);
        return;
    case kUseHardware:
        if (what == PlanNotify::Clicked && m_host->UpdateData(true)) {
            UpdateControls();
            StoreToConfig();
            m_host->UpdateData(false);
            m_host->SetModified(true);
        }
        return;
    case kFrequency:
        if (what == PlanNotify::SelChange)
            OnFrequencyChange();
        return;
    case kSampleList:
    case kSampleEdit:
        if (what == PlanNotify::SelChange && m_host->UpdateData(true)) {
            // Both controls are reduced to a sample code. For the edit the text is looked up, so
            // 1200 gives 2, and a text that is not in the list gives the list size, 5.
            const int index = id == kSampleList ? m_nSampleIndex
                                                : static_cast<int>(std::find(m_sampleEdit.begin(), m_sampleEdit.end(),
                                                                             m_strSamples) - m_sampleEdit.begin());
            m_nSamples = m_pConfig->CodeToWaveSamples(index);
            StoreToConfig();
            m_host->UpdateData(false);
            return;
        }
        // A typed count is taken over when the edit loses focus, not at every key.
        if (id == kSampleEdit && what == PlanNotify::KillFocus && m_host->UpdateData(true)) {
            m_nSamples = static_cast<int>(plat::AtoI(m_strSamples));
            StoreToConfig();
            m_host->UpdateData(false);
        }
        return;
    case kWaveRate:
        if (what == PlanNotify::SelChange && m_host->UpdateData(true)) {
            StoreToConfig();
            m_host->UpdateData(false);
        }
        return;
    case kBatteryPack:
        if (what == PlanNotify::SelChange && m_host->UpdateData(true)) {
            // Must run before the store: it copies the capacity of the chosen pack into
            // m_dBatteryCapacity, and the store would otherwise keep the capacity of the previous
            // pack.
            UpdateControls();
            StoreToConfig();
            m_host->UpdateData(false);
        }
        return;
    case kWaves:
    case kSuvMode:
    case kContinuous:
    case kIceMode:
        if (what == PlanNotify::Clicked && m_host->UpdateData(true)) {
            // A count of 0 would be read back as continuous, so once that box is unchecked a real
            // count, 1024, takes its place.
            if (!m_bContinuous && m_nSamples == 0)
                m_nSamples = 1024;
            StoreToConfig();
            m_host->UpdateData(false);
            m_host->SetModified(true);
        }
        return;
    case kDataLogger:
        if (what == PlanNotify::Clicked && m_host->UpdateData(true)) {
            // Compares the new check mark with the option still in the configuration, so it has to
            // come before the store overwrites it. Wrapping is cleared because the Advanced page
            // shows it checked while the logger option is set.
            if (!m_bDataLogger && m_pConfig->AppOption40)
                m_pConfig->FileWrapping = 0;
            StoreToConfig();
            m_host->UpdateData(false);
            m_host->SetModified(true);
        }
        return;
    case kWaveSpin:
        if (what == PlanNotify::Spin) {
            // A negative interval is raised to 0 before the unsigned step, and the result is
            // capped at INT32_MAX to fit the member.
            m_nWaveInterval = static_cast<int>(std::min<std::uint32_t>(
                planmap::StepWaveInterval(static_cast<std::uint32_t>(std::max(m_nWaveInterval, 0)), m_nProfileInterval,
                                          delta),
                INT32_MAX));
            StoreToConfig();
            m_host->UpdateData(false);
            m_host->SetModified(true);
        }
        return;
    case kCellsSpin:
        if (what == PlanNotify::Spin) {
            // The spin steps its edit; the edit's change then stores.
            m_bPendingSpin = true;
        }
        return;
    case kCellSize:
    case planid::kDuration:
    case kCells:
    case planid::kDepth:
    case kBatteryCapacity:
        if (what == PlanNotify::Change) {
            // Only a change caused by the spin is stored at once; typed text just marks the page
            // modified. The flag is cleared even when the read fails, so that a later typed change
            // is not mistaken for a spin step.
            if (m_bPendingSpin && m_host->UpdateData(true)) {
                StoreToConfig();
                m_host->UpdateData(false);
            }
            m_bPendingSpin = false;
            m_host->SetModified(true);
            return;
        }
        break;
    default:
        break;
    }
    CPlanPage::OnCommand(id, what, delta);
}
