// The automatic resume of a collection at start-up and the refresh of the
// views from the newest data file of the data folder, by timer 1 and by the
// companion program's results notice.
#include "document/commands.h"
#include "document/deploy_doc.h"
#include "platform/string_table.h"

namespace {

// The modem's download number that makes the periodic task reload the
// newest data file.
constexpr const char* kLatestFileNumber = "fpHd";

}  // namespace

bool CDeployDoc::BaudSearchOn() const
{
    return m_settings.baudSearch != 0 && !Switches().m_bFixedBaud && !m_bResumeConnecting;
}

void CDeployDoc::OnResumeCollection()
{
    if (m_bCollecting)
        return;
    // The instrument was left at the rate it measures with: it is not
    // searched for at other rates (and not moved) while resuming.
    m_bResumeConnecting = true;
    m_comm.m_autoConnect = 0;
    Connect(true, false, false);
    m_bResumeConnecting = false;
    m_bResumed = 1;
    if (IsRunningState(m_comm.m_state)) {
        Frame().SetStatusPaneText(2, plat::LoadString(IDS_ONLINE_RESUMING));
        Frame().PostCommand(cmd::kStartDataCollection);
    } else if (m_comm.IsOpen()) {
        // Nothing to resume: the link is not left open behind the person.
        Disconnect();
    }
    m_comm.m_autoConnect = BaudSearchOn() ? 1 : 0;
}

bool CDeployDoc::ReloadLatestFile()
{
    ForgetLatestFile();
    if (!LoadLatestFile(m_strDownloadFolder))
        return false;
    UpdateViewsForRecord(0x20);
    UpdateViewsForRecord(0x34);
    return true;
}

bool CDeployDoc::RefreshLatestFileByTimer()
{
    if (m_settings.number != kLatestFileNumber || !m_bLatestFileMode)
        return false;
    return ReloadLatestFile();
}

void CDeployDoc::OnResultsUpdatedNotice()
{
    SaveDeploymentName();
    ForgetLatestFile();
    if (m_bLatestFileMode)
        ReloadLatestFile();
}
