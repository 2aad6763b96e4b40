// The page base of the planning sheet, the unit mappings and the sheet model.
#include "dialogs/plan_pages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "config/error_message.h"
#include "config/plan_math.h"
#include "config/record_helpers.h"
#include "platform/format.h"
#include "platform/prompt.h"

namespace planmap {

// The limits lie 10 kHz above the nominal values, so a value slightly off still finds its entry:
// 405000 gives 0 and 600000 gives 1. Anything from 610000 up gives 2.
int FrequencyIndex(double hz)
{
    if (hz < 410000.0)
        return 0;
    if (hz < 610000.0)
        return 1;
    return 2;
}

double FrequencyOfIndex(int index)
{
    switch (index) {
    case 0:
        return 400000.0;
    case 1:
        return 600000.0;
    default:
        return 1000000.0;
    }
}

double CellSizeShown(double alongBeamM) { return BeamToVertical(alongBeamM); }

double CellSizeStored(double shownM) { return VerticalToBeam(shownM); }

// Projects the distance along the beam onto the vertical and shows it in metres as a multiple of
// 0.05. A vertical distance of 0.43 m is 8.6 steps, which becomes 9 steps or 0.45 m.
double BlankingShown(double alongBeamCm)
{
    const double vertical = planmath::ToStep(alongBeamCm * 0.01 * std::cos(GetGlobalBeamAngle() * M_PI / 180.0), 2);
    return planmath::HalfAway(vertical / 0.05) * 0.05;
}

// Goes back along the beam, in whole centimetres. As the shown value was snapped to 0.05 m,
// loading and storing can move the plan's value slightly.
double BlankingStored(double shownM)
{
    const double c = std::cos(GetGlobalBeamAngle() * M_PI / 180.0);
    return planmath::HalfAway(planmath::Div(shownM, c) * 100.0);
}

// Level and slider run in opposite directions, so level 0 is position 2. The formula is its own
// inverse, and values outside 0 to 2 are clamped first.
int PowerSliderPosition(int level) { return 2 - std::clamp(level, 0, 2); }

int PowerLevelOfSlider(int position) { return 2 - std::clamp(position, 0, 2); }

// Takes the next larger step: 48 bins give position 3, which is stored as 64. Anything above 64
// ends at position 4, or 128 bins.
int SmoothingPosition(int bins)
{
    if (bins <= 16)
        return 1;
    if (bins <= 32)
        return 2;
    if (bins <= 64)
        return 3;
    return 4;
}

int SmoothingBins(int position)
{
    switch (position) {
    case 1:
        return 16;
    case 2:
        return 32;
    case 3:
        return 64;
    default:
        return 128;
    }
}

// Codes 2 and 3 swap places on the page: code 3 is index 2, and code 2 is index 3. An unknown code
// also lands on index 3 and is stored back as 2. SpectrumCode must remain the exact inverse.
int SpectrumIndex(int code)
{
    switch (code) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 3:
        return 2;
    default:
        return 3;
    }
}

int SpectrumCode(int index)
{
    switch (index) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 3;
    default:
        return 2;
    }
}

// Multiplies in 64 bits and then clamps, since 35791395 minutes would already exceed a 32-bit int
// in seconds.
int ConfigRateShown(int minutes) { return static_cast<int>(std::clamp<long long>(minutes * 60LL, INT32_MIN, INT32_MAX)); }

// Whole minutes only: 90 seconds are stored as 1, and less than 60 as 0.
int ConfigRateStored(int seconds) { return seconds / 60; }

int BlockBytesShown(int units) { return units * 24; }

// Rounds down to units of 24 bytes and stores at least one. 100 bytes become 4 units, which are
// shown as 96.
int BlockUnitsStored(int bytes) { return bytes < 48 ? 1 : bytes / 24; }

// Takes the first run of digits in the text, so "AB 1234-5" gives 1234. Without a digit it returns
// false and leaves id untouched.
bool StationIdFromSerial(const std::string& serial, std::int32_t& id)
{
    const auto digit = std::find_if(serial.begin(), serial.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (digit == serial.end())
        return false;
    long long value = 0;
    // Capping at each digit keeps a long run from overflowing; the result stays at the largest
    // 32-bit value.
    for (auto it = digit; it != serial.end() && std::isdigit(static_cast<unsigned char>(*it)); ++it)
        value = std::min<long long>(value * 10 + (*it - '0'), std::numeric_limits<std::int32_t>::max());
    id = static_cast<std::int32_t>(value);
    return true;
}

std::string LoggerModeText(bool stream, int seconds) { return plat::Format(stream ? "Stm %ds" : "Dwl %ds", seconds); }

// A delta of 1 adds a profile interval and any other delta subtracts one, but not below a single
// interval: with 600, going down from 600 stays at 600. Signed 64-bit arithmetic keeps the
// subtraction from wrapping as it would in unsigned.
std::uint32_t StepWaveInterval(std::uint32_t interval, int profileInterval, int delta)
{
    const std::int64_t p = profileInterval;
    const std::int64_t i = interval;
    const std::int64_t next = delta == 1 ? i + p : std::max(p, i - p);
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(next, 0, UINT32_MAX));
}

int WaveSpinPosition(std::uint32_t waveInterval, int profileInterval)
{
    // A profile interval of zero or less counts as 1, which avoids a division by zero.
    return static_cast<int>(waveInterval / static_cast<std::uint32_t>(profileInterval > 0 ? profileInterval : 1));
}

}  // namespace planmap

// The two lists differ in length and order, so an index is valid only for the instrument type it
// was chosen for: index 2 is Lithium in the first and Lithium-Ion in the second.
std::vector<BatteryPack> BatteryPacksFor(int instrumentType)
{
    if (instrumentType == 3 || instrumentType == 5)
        return {{"Alkaline", 540}, {"2 * Alkaline", 1080}, {"Lithium", 1800}, {"2 * Lithium", 3600},
                {"Other (see Help)", 540}};
    return {{"Alkaline", 50},        {"2 * Alkaline", 100}, {"Lithium-Ion", 50},      {"2 * Lithium-Ion", 100},
            {"Lithium", 165},        {"2 * Lithium", 330},  {"Other (see Help)", 50}};
}

// ---------------------------------------------------------------------------

CPlanPage::CPlanPage() : m_host(&m_nullHost) {}

CPlanPage::~CPlanPage() = default;

// An id without an entry gets the shared default state, so a page registers only the controls that
// deviate from it.
const PlanControlState& CPlanPage::State(int id) const
{
    static const PlanControlState kDefault;
    auto it = m_states.find(id);
    return it == m_states.end() ? kDefault : it->second;
}

// The three setters create the entry on first use and change one flag, leaving the other two as
// they were.
void CPlanPage::Enable(int id, bool on) { m_states[id].enabled = on; }
void CPlanPage::Show(int id, bool on) { m_states[id].visible = on; }
void CPlanPage::ReadOnly(int id, bool on) { m_states[id].readOnly = on; }

// Finish setting up the returned entry before the next Add, because a growing table may move its
// entries.
PlanControl& CPlanPage::Add(int id, PlanKind kind, std::string label)
{
    PlanControl c;
    c.id = id;
    c.kind = kind;
    c.label = std::move(label);
    m_controls.push_back(std::move(c));
    return m_controls.back();
}

// The limits are kept in any case but are checked only if ranged is set.
PlanControl& CPlanPage::AddInt(int id, std::string label, int& value, double lo, double hi, bool ranged)
{
    PlanControl& c = Add(id, PlanKind::Integer, std::move(label));
    c.intValue = &value;
    c.hasRange = ranged;
    c.lo = lo;
    c.hi = hi;
    return c;
}

PlanControl& CPlanPage::AddShort(int id, std::string label, int& value)
{
    PlanControl& c = Add(id, PlanKind::Short, std::move(label));
    c.intValue = &value;
    return c;
}

PlanControl& CPlanPage::AddNumber(int id, std::string label, double& value)
{
    PlanControl& c = Add(id, PlanKind::Number, std::move(label));
    c.doubleValue = &value;
    return c;
}

PlanControl& CPlanPage::AddCheck(int id, std::string label, int& value)
{
    PlanControl& c = Add(id, PlanKind::Check, std::move(label));
    c.intValue = &value;
    return c;
}

PlanControl& CPlanPage::AddList(int id, std::string label, int& index, const std::vector<std::string>& items)
{
    PlanControl& c = Add(id, PlanKind::DropList, std::move(label));
    c.intValue = &index;
    c.items = &items;
    return c;
}

PlanControl& CPlanPage::AddRadio(std::string label, int& index, std::vector<int> ids, std::vector<std::string> texts)
{
    // The first button's id also names the whole row, so the list must not be empty. It is read
    // here before the list is moved into the entry.
    PlanControl& c = Add(ids.front(), PlanKind::Radio, std::move(label));
    c.intValue = &index;
    c.group = std::move(ids);
    c.groupLabels = std::move(texts);
    return c;
}

// Makes two controls per row, an editable count and beside it a read-only distance. The arrays
// need at least as many elements as rows, and counts and cm must live as long as the page, since
// the entries point into them.
void CPlanPage::AddCountRows(const int (*ids)[2], const char* const* labels, int rows, int* counts, double* cm)
{
    for (int i = 0; i < rows; ++i) {
        PlanControl& c = AddInt(ids[i][0], labels[i], counts[i], 0, 65535, true);
        if (i == 0)
            c.section = "Time intervals (counts, cm)";
        PlanControl& distance = AddNumber(ids[i][1], "cm", cm[i]);
        distance.loadOnly = true;
        distance.beside = true;
        ReadOnly(ids[i][1], true);
    }
}

// Adds the planning block that pages share. Duration and, if allowed, depth are inputs; the other
// figures are marked loadOnly, so a save does not read them.
void CPlanPage::AddResults(bool depthEditable, bool extras)
{
    PlanControl& duration = AddNumber(planid::kDuration, "Assumed d&uration (days):", m_dDuration);
    duration.results = true;
    duration.hasRange = true;
    duration.lo = 0.0;
    duration.hi = 32768.0;
    duration.section = "Deployment planning";
    PlanControl& depth = AddNumber(planid::kDepth, "Es&timated depth (m):", m_dDepth);
    depth.results = true;
    ReadOnly(planid::kDepth, !depthEditable);
    struct Figure {
        int id;
        const char* label;
        double* value;
    };
    const Figure figures[] = {
        {planid::kBattery, "Battery utilization\r(% of capacity):", &m_dBatteryUsage},
        {planid::kMemory, "Memory required (MB):", &m_dMemoryMB},
        {planid::kVertPrecision, "Vertical vel. prec. (cm/s):", &m_dVertPrecision},
        {planid::kHorizPrecision, "Horizont. vel. prec. (cm/s):", &m_dHorizPrecision},
    };
    for (const Figure& f : figures) {
        PlanControl& c = AddNumber(f.id, f.label, *f.value);
        c.results = true;
        c.loadOnly = true;
        ReadOnly(f.id, true);
    }
    PlanControl& compass = AddInt(planid::kCompassRate, "Compass update rate (s):", m_nCompassRate);
    compass.results = true;
    compass.loadOnly = true;
    ReadOnly(planid::kCompassRate, true);
    PlanControl& power = Add(planid::kPowerText, PlanKind::Text, "Power level:");
    power.textValue = &m_strPowerLevel;
    power.results = true;
    power.loadOnly = true;
    ReadOnly(planid::kPowerText, true);
    // The two extra fields are hidden rather than left out, so loading works the same on pages
    // with and without them.
    if (!extras) {
        Show(planid::kCompassRate, false);
        Show(planid::kPowerText, false);
    }
}

void CPlanPage::LoadResults()
{
    const CConfig& p = *m_pConfig;
    m_dDuration = p.AssumedDuration;
    m_dDepth = p.EstimatedDepth;
    m_dBatteryUsage = p.BatteryUtilization;
    m_dMemoryMB = p.MemoryRequired;
    m_dVertPrecision = p.VerticalPrecision;
    m_dHorizPrecision = p.HorizontalPrecision;
    m_nCompassRate = p.CompassUpdateRate;
    m_strPowerLevel = CConfig::GetPowerLevelText(p.PowerLevel);
}

// Just the two inputs go back to the plan; the other figures are reloaded from it by LoadResults.
void CPlanPage::WriteResults()
{
    m_pConfig->AssumedDuration = m_dDuration;
    m_pConfig->EstimatedDepth = m_dDepth;
}

// Writes the members, recalculates, then loads them again so they hold what the plan made of them.
// The controls still show the old values until the caller runs UpdateData(false). The result of
// Recalculate goes to the caller.
int CPlanPage::StoreToConfig()
{
    WriteToConfig();
    const int result = m_pConfig->Recalculate();
    LoadFromConfig();
    if (HasUpdateControls())
        UpdateControls();
    return result;
}

void CPlanPage::ReadStoreShow(bool modified)
{
    // A refused value ends the round trip here, before anything is stored or shown again.
    if (!m_host->UpdateData(true))
        return;
    StoreToConfig();
    m_host->UpdateData(false);
    if (modified)
        m_host->SetModified(true);
}

void CPlanPage::OnInitDialog() { m_bCancelled = false; }

// Other pages work on the same plan, so the members are loaded afresh. The store that follows
// recalculates the figures before they are shown.
void CPlanPage::OnSetActive()
{
    LoadFromConfig();
    UpdateControls();
    StoreToConfig();
    m_host->UpdateData(false);
}

// Decides whether the page may be left; false keeps it open. The page is read and stored first, so
// the decision rests on the recalculated plan.
bool CPlanPage::OnKillActive(bool closing, bool enterDown, bool focusOnOkOrCancel)
{
    // A value the data exchange refuses has shown its message; the page stays.
    if (!m_host->UpdateData(true))
        return false;
    ReadSelections();
    const int result = StoreToConfig();
    // A negative result shows its message and keeps the page. A positive one is reported only when
    // the sheet is closing and does not hold it back.
    if (result != 0 && (result < 0 || closing)) {
        const std::string text = TakeErrorMessage();
        plat::GetPrompt().MessageBox(text, MB_OK, {});
        m_host->FocusPage();
        if (result < 0)
            return false;
    }
    // Enter pressed in a field just takes the value and refreshes the page; the sheet goes on only
    // if the focus is on OK or Cancel.
    if (enterDown) {
        m_host->UpdateData(false);
        if (!focusOnOkOrCancel)
            return false;
    }
    return m_host->UpdateData(true);
}

void CPlanPage::OnEditKillFocus()
{
    // Cancelling also takes the focus from an edit, and that must not validate or store the
    // abandoned value.
    if (m_bCancelled)
        return;
    if (m_host->UpdateData(true)) {
        StoreToConfig();
        m_host->UpdateData(false);
    }
}

void CPlanPage::OnApply() { m_host->SetModified(false); }

void CPlanPage::OnCancel() { m_bCancelled = true; }

// Common handling that pages fall back on. Clicks, selections and steps do nothing here, so a page
// that needs them has to handle them itself.
void CPlanPage::OnCommand(int id, PlanNotify what, int)
{
    (void)id;
    switch (what) {
    case PlanNotify::Change:
        m_host->SetModified(true);
        break;
    case PlanNotify::KillFocus:
        OnEditKillFocus();
        break;
    default:
        break;
    }
}

// Recalculates once with the flag at zero so the page can pick up the plan's derived values. The
// flag has to be restored before StoreToConfig, which writes those values back and recalculates
// under the user's setting.
void UpdateFromDerived(CPlanPage& page, CConfig& plan, std::int32_t CConfig::*flag)
{
    const std::int32_t kept = plan.*flag;
    plan.*flag = 0;
    plan.Recalculate();
    page.LoadFromConfig();
    plan.*flag = kept;
    page.StoreToConfig();
}

// ---------------------------------------------------------------------------

CPlanSheetModel::CPlanSheetModel()
{
    m_config.SetDefaults();
}

// Rebuilds the page list from the switches, so calling it again does not duplicate pages. The
// standard and processing pages are present in any case, and InitialPage counts positions in this
// order.
void CPlanSheetModel::AddPages(const PlanSwitches& switches)
{
    m_added.clear();
    m_added.push_back(&m_standard);
    if (switches.advanced)
        m_added.push_back(&m_advanced);
    m_added.push_back(&m_processing);
    if (switches.station)
        m_added.push_back(&m_stationPage);
    if (switches.advancedWaves)
        m_added.push_back(&m_advancedProcessing);
    if (switches.expert) {
        m_added.push_back(&m_hardware);
        m_added.push_back(&m_waveHardware);
    }
    // Pages that were not added also get the plan and the switches, so none is left without a plan
    // pointer.
    CPlanPage* all[] = {&m_standard,  &m_advanced, &m_processing,  &m_advancedProcessing,
                        &m_stationPage, &m_hardware, &m_waveHardware};
    for (CPlanPage* page : all) {
        page->m_pConfig = &m_config;
        page->SetSwitches(switches);
    }
    m_stationPage.m_pStation = &m_station;
}

// FollowRegisters wins over KeepExtraRegisters. The result is capped at the last page: with no
// switches there are two pages, so 2 becomes 1. AddPages has to run first, as an empty list would
// give -1.
int CPlanSheetModel::InitialPage() const
{
    int page = 0;
    if (m_config.KeepExtraRegisters)
        page = 1;
    if (m_config.FollowRegisters)
        page = 2;
    return std::min<int>(page, static_cast<int>(m_added.size()) - 1);
}
