// The deployment planning commands and the set-clock command of the document.
#include <algorithm>
#include <array>
#include <cmath>

#include "document/commands.h"
#include "document/deploy_doc.h"
#include "config/record_helpers.h"
#include "document/clock_time.h"
#include "platform/calendar.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

void Show(const std::string& text, UINT flags = MB_OK)
{
    plat::GetPrompt().MessageBox(text, flags);
}

// The platform's default date-time text of a date value.
std::string DateTimeText(double oleDate)
{
    SYSTEMTIME st{};
    // A value that cannot be converted gives an empty text. Otherwise the time follows the short
    // date with two digits per part, so 9:05:03 reads " 09:05:03".
    if (!plat::OleDateToSystemTimeSeconds(oleDate, st))
        return {};
    return plat::GetDateFormatter().ShortDate(st) +
           plat::Format(" %02u:%02u:%02u", static_cast<unsigned>(st.wHour), static_cast<unsigned>(st.wMinute),
                        static_cast<unsigned>(st.wSecond));
}

// Two plans that a deployment file would hold alike.
bool SamePlan(const CConfig& a, const CConfig& b)
{
    // The encoded blocks are compared, not the fields, so a difference that Encode does not write
    // does not count. Both arrays start zeroed, so bytes that Encode leaves alone compare equal.
    std::array<std::uint8_t, CConfig::kBlockSize> x{}, y{};
    a.Encode(x);
    b.Encode(y);
    return x == y;
}

}  // namespace

void CDeployDoc::OnDeploymentPlanning()
{
    const CCmdLineInfo& sw = Switches();
    // The recorder module or an SD memory card: the plan uses the extended data logger.
    if (m_comm.m_oviPresent || m_settings.sdMemoryCard)
        m_config.AppOption40 = 1;

    PlanningModel model;
    // Copied after AppOption40 is set, so SamePlan does not see that setting as a change made in
    // the dialog.
    model.config = m_config;
    model.station = m_station;
    // Cleared only in the dialog's copy: Cancel keeps the document's value, while accepting stores
    // what the copy holds.
    if (!sw.m_bExpert)
        model.config.FollowRegisters = 0;
    model.switchZ = sw.m_bSwitchZ != 0;
    model.switchQm = sw.m_bSwitchQm != 0;
    model.expert = sw.m_bExpert != 0;
    model.ovi = sw.m_bOvi != 0;
    model.freeSamples = sw.m_bWaveSamples != 0;
    model.diagnostics = sw.m_bDiagnostics != 0;
    model.oviModule = m_comm.m_oviPresent != 0;
    model.deviceDefs = &m_deviceDefs;
    model.headSerial = m_comm.m_conf.GetHeadSerialNumber();
    // Kept from before the dialog, because accepting replaces m_config.
    const std::uint16_t interval = m_config.ProfileInterval;

    const DialogResult result = Dialogs().RunPlanning(model);
    // OK, Start and Update all store the plan first; the last two then act on it.
    const bool accepted = result != DialogResult::Cancel;
    if (accepted) {
        if (m_bCollecting) {
            ShowMessage(IDS_PLAN_CHANGES_DISCARDED);
        } else {
            // The document differs from its file only when the plan did change.
            if (!SamePlan(m_config, model.config))
                SetModifiedFlag(true);
            m_config = model.config;
            m_station = model.station;
            Reset();
        }
    }
    // During a collection even Start and Update end here, with the document and its views
    // untouched.
    if (m_bCollecting)
        return;
    // The graph covers four profile intervals but at least 60: an interval of 10 gives 60, one of
    // 600 gives 2400. An unchanged interval keeps the current span.
    if (m_config.ProfileInterval != interval)
        m_settings.timeSpan = std::max(4 * static_cast<int>(m_config.ProfileInterval), 60);
    Views().ApplyGraphSettings(0);
    UpdateAllViews(m_config.NumberOfCells);

    if (result == DialogResult::Start) {
        // The collection starts as its menu command does.
        Frame().PostCommand(cmd::kStartDataCollection);
    } else if (result == DialogResult::Update) {
        if (!Connect(true, false, false))
            return;
        if (!WriteConfiguration()) {
            Disconnect();
            return;
        }
        // The instrument takes the plan without starting a measurement.
        m_comm.m_conf.SetUserWord(232, kStartNone);
        // On failure the link is closed before the message, so it is not held open while the box
        // waits for an answer.
        if (!SendConfiguration()) {
            Disconnect();
            ShowMessage(IDS_PLAN_UNABLE_TO_WRITE_CONFIGURATION);
        } else {
            // The link stays open after a successful update.
            ShowMessage(IDS_PLAN_CONFIGURED);
        }
    }
}

void CDeployDoc::OnUseExisting() { OnDeploymentPlanning(); }

void CDeployDoc::OnLoadFromInstrument()
{
    // This connection only tests whether the instrument can be reached and is closed before the
    // load. Without it, planning still opens, with the plan the document already holds.
    if (Connect(true, false, false)) {
        Disconnect();
        LoadConfigFromInstrument(true);
    } else {
        ShowMessage(IDS_PLAN_USING_EXISTING);
    }
    OnDeploymentPlanning();
}

void CDeployDoc::OnLoadFromFile()
{
    std::string path;
    if (!Files().OpenFile({}, plat::LoadString(IDS_DEP_FILTER), {}, path))
        return;
    // The document keeps its own path and title.
    if (!LoadDeploymentFile(path)) {
        Show(path + plat::LoadString(IDS_PLAN_FILE_NOT_FOUND));
        return;
    }
    OnDeploymentPlanning();
}

void CDeployDoc::OnEraseRecorder()
{
    if (m_bCollecting)
        return;
    // Asked before connecting, so any answer but Yes leaves the link alone.
    if (plat::GetPrompt().MessageBox(plat::LoadString(IDS_PLAN_SURE_TO_ERASE_RECORDER), MB_YESNO) != IDYES)
        return;
    if (!Connect(true, false, false))
        return;
    bool erased = false;
    {
        // The inner block ends the wait before Disconnect and the messages, because LinkWait
        // closes its progress window in its destructor.
        LinkWait wait(m_comm, IDS_ERASE_RECORDER_TITLE, IDS_ERASING_RECORDER);
        erased = m_comm.Format(TRUE) != 0;
    }
    Disconnect();
    if (!erased) {
        Show(plat::LoadString(IDS_PLAN_UNABLE_TO_ERASE_RECORDER) + m_comm.m_errorText);
        // Cleared once shown, so that a later message does not repeat it.
        m_comm.m_errorText.clear();
        return;
    }
    ShowMessage(IDS_PLAN_RECORDER_ERASED);
    UpdateAllViews(0);
}

// Returns FALSE only when setting the clock reports an error. TRUE also covers a failed connection
// and a cancelled dialog, so it does not prove that the clock was set.
BOOL CDeployDoc::SetClock(int deployment)
{
    BOOL result = TRUE;
    if (!Connect(true, false, false))
        return TRUE;
    SetClockModel model;
    model.deployment = deployment;
    model.date = model.timeOfDay = m_comm.GetClock();
    model.usePcTime = 1;
    if (Dialogs().RunSetClock(model) == DialogResult::OK) {
        m_comm.SetClockFromDate(ClockTimeToSet(model.usePcTime != 0, model.date, model.timeOfDay, OleNow()));
        if (m_comm.m_lastError == 0) {
            // Read back after setting, so the message shows the instrument's own time, not the
            // requested one.
            const double instrument = m_comm.GetClock();
            std::string text = plat::LoadString(IDS_PLAN_CLOCK_SET) + DateTimeText(instrument);
            if (Switches().m_bProduction)
                text += plat::Format(plat::LoadString(IDS_PLAN_CLOCK_DIFFERENCE).c_str(), m_comm.m_clockDifference,
                                     static_cast<int>(m_comm.m_pcFraction * 1000.0));
            Show(text);
        } else {
            result = FALSE;
        }
    }
    // Cancel, success and a failed set all pass here, so the link opened above is closed each
    // time.
    Disconnect();
    return result;
}

void CDeployDoc::OnSetClock() { SetClock(0); }
