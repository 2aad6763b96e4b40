// The online starts besides the plain Start Data Collection: with the
// recorder, a single wave burst, the sensors only, and the instrument checks
// (probe, range, stage, test) whose records the probe view draws in place of
// the graph tabs.
#include <algorithm>
#include <cstring>

#include "document/deploy_doc.h"
#include "platform/calendar.h"
#include "platform/string_table.h"

WORD CheckStartMode(int check)
{
    switch (check) {
    case kCheckProbe: return kStartProbeCheck;
    case kCheckRange: return kStartRangeCheck;
    case kCheckStage: return kStartStageCheck;
    case kCheckTest: return kStartTest;
    default: return kStartNone;
    }
}

namespace {

// Copies at most `limit` characters into a zero-terminated field.
template <std::size_t N>
void CopyField(char (&field)[N], const std::string& text, std::size_t limit)
{
    const std::size_t n = std::min({text.size(), limit, N - 1});
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), n);
}

}  // namespace

void CDeployDoc::OnStartWithRecorder()
{
    if (m_config.WpEnabled != 0 && !m_bResumed) {
        ShowMessage(IDS_ONLINE_ONBOARD_WAVES_ON);
        return;
    }
    StartRecModel model;
    model.name.assign(m_config.DeploymentName, strnlen(m_config.DeploymentName, sizeof m_config.DeploymentName - 1));
    model.comment.assign(m_config.Comment, strnlen(m_config.Comment, sizeof m_config.Comment - 1));
    if (Dialogs().RunStartRec(model) != DialogResult::OK)
        return;
    double now = 0.0;
    plat::SystemTimeToOleDate(plat::GetClock().LocalNow(), now);
    m_config.DeploymentStart = now;
    CopyField(m_config.DeploymentName, model.name, 6);
    CopyField(m_config.Comment, model.comment, 80);
    if (!SetClock(1)) {
        ShowMessage(IDS_CHECK_CLOCK_NOT_SET);
        return;
    }
    StartCollection(kStartSerialOutputWithRecorder);
}

void CDeployDoc::OnStartSingleWaveBurst()
{
    Views().ShowWaveBurstTabs();
    StartCollection(kStartSingleWaveBurst);
}

void CDeployDoc::OnStartSensors()
{
    StartCollection(kStartSensorsOnly);
}

void CDeployDoc::OnStartProbeCheck()
{
    if (!CheckBaudRate())
        return;
    RunCheck(kCheckProbe);
}

void CDeployDoc::OnStartRangeCheck()
{
    RunCheck(kCheckRange);
}

void CDeployDoc::OnStartStageCheck()
{
    RunCheck(kCheckStage);
}

void CDeployDoc::OnStartTest()
{
    RunCheck(kCheckTest);
}

bool CDeployDoc::WriteStartConfiguration(WORD mode)
{
    if (!WriteConfiguration()) {
        Disconnect();
        return false;
    }
    m_comm.m_conf.SetUserWord(232, mode);
    if (!SendConfiguration()) {
        Disconnect();
        ShowMessage(IDS_PLAN_UNABLE_TO_WRITE_CONFIGURATION);
        return false;
    }
    return true;
}

void CDeployDoc::RunCheck(int check)
{
    const WORD mode = CheckStartMode(check);
    if (mode == kStartNone)
        return;
    if (!Connect(true, false, false)) {
        // A check never attaches to an instrument left measuring: the link
        // is closed whatever state the failed connect left it in.
        if (m_comm.IsOpen())
            Disconnect();
        return;
    }
    if (!WriteStartConfiguration(mode))
        return;
    Views().ShowProbeView(kRightPaneProbe, check);
    m_comm.m_errorText.clear();
    if (!m_comm.StartMeasurement(mode)) {
        if (m_comm.m_showErrors && !m_comm.m_errorText.empty())
            plat::GetPrompt().MessageBox(m_comm.m_errorText, MB_OK);
        Disconnect();
        Views().ShowProbeView(kRightPaneGraphs, 0);
        return;
    }
    m_bCheckRunning = 1;
    m_bCollecting = 1;
    UpdateAllViews(0);
}
