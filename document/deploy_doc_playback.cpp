// Playback of a recorded data file: the link's playback worker reads the
// file's records at the playback rate and announces each to the main window,
// which hands it to OnNewData as if the instrument had sent it. The commands
// choose the file and the rate, prepare the worker (it starts paused), run,
// pause, step, stop and rewind it; the data-record window lists the file's
// measurements and shows a chosen one; Show Last shows the newest data file.
// The file mark and the mounting height belong here too: both use the small
// dialogs of the playback group.
#include <algorithm>
#include <cmath>

#include "document/deploy_doc.h"
#include "document/file_dialog_start.h"
#include "platform/string_table.h"

namespace {

// The playback rates the dialog accepts, in ms between records.
constexpr int kMinPlaybackRate = 1;
constexpr int kMaxPlaybackRate = 3600000;

// Head configuration words 11-14 of the head whose scour profile has its
// fixed beam geometry.
bool HasFixedScourGeometry(const CXqConf& conf)
{
    return conf.GetHeadWord(11) == 450 && conf.GetHeadWord(12) == 200 && conf.GetHeadWord(13) == 300 &&
           conf.GetHeadWord(14) == 100;
}

}  // namespace

void CDeployDoc::OnOpenFile()
{
    std::string path;
    if (!Files().OpenFile(plat::LoadString(IDS_PLAYBACK_SELECT_FILE), plat::LoadString(IDS_CONN_DISK_FILES_FILTER),
                          m_settings.playbackFile, path))
        return;
    m_settings.playbackFile = path;
    OnDataRecord();
}

void CDeployDoc::OnDataRecord()
{
    if (m_settings.playbackFile.empty()) {
        OnOpenFile();
        return;
    }
    if (m_bDataRecordOpen) {
        Dialogs().ActivateDataRecord();
        return;
    }
    Frame().BeginWaitCursor();
    m_bDataRecordOpen = Dialogs().OpenDataRecord(*this, m_settings.playbackFile);
    Frame().EndWaitCursor();
}

void CDeployDoc::ShowDataRecord(std::uint64_t position)
{
    LoadLastDataFromFile(m_settings.playbackFile, position);
    m_nDataRecordPos = position;
    Views().SetGraphTimeSpan(m_settings.timeSpan);
    Views().RedrawAllGraphs();
    UpdateViewsForRecord(0x20);
    UpdateViewsForRecord(0x34);
    m_bLatestFileMode = 0;
}

void CDeployDoc::OnDataRecordClosed()
{
    m_bDataRecordOpen = false;
}

void CDeployDoc::OnShowLast()
{
    const bool wasSet = m_bLatestFileMode != 0;
    m_bLatestFileMode = wasSet ? 0 : 1;
    if (wasSet)
        return;
    Frame().BeginWaitCursor();
    const bool loaded = LoadLatestFile(m_strDownloadFolder);
    Frame().EndWaitCursor();
    if (!loaded)
        return;
    Views().SetGraphTimeSpan(m_settings.timeSpan);
    Views().RedrawAllGraphs();
    UpdateViewsForRecord(0x20);
    UpdateViewsForRecord(0x34);
}

void CDeployDoc::OnPlaybackFile()
{
    // A rate never set (0) or out of the dialog's range opens with the rate
    // the link plays at now, so that OK alone is accepted.
    const int rate = m_settings.playbackRate;
    PlaybackModel model{m_settings.playbackFile,
                        rate >= kMinPlaybackRate && rate <= kMaxPlaybackRate
                            ? rate
                            : static_cast<int>(std::clamp<DWORD>(m_comm.m_playbackInterval, kMinPlaybackRate,
                                                                 kMaxPlaybackRate))};
    if (Dialogs().RunPlayback(model) != DialogResult::OK)
        return;
    // The field is typed text: "~/..." is the home folder, as in the file dialogs.
    m_settings.playbackFile = HomeExpanded(model.path);
    m_settings.playbackRate = model.rate;
    if (!m_comm.LoadSetupFromFile(m_settings.playbackFile)) {
        // A file that could not be opened has been named with the reason
        // already; "no configuration" would add nothing to it.
        if (!m_comm.m_setupFileUnopened || !m_comm.m_showErrors)
            ShowMessage(IDS_PLAYBACK_CONFIG_FAILED);
        return;
    }
    LoadConfigFromInstrument(false);
    m_scour.Setup(m_config.NumberOfCells, m_config.NumberOfBeams, HasFixedScourGeometry(m_comm.m_conf));
    Views().SetGraphTimeSpan(m_settings.timeSpan);
    Views().ApplyGraphSettings(0);
    UpdateAllViews(0);
    if (!StartPlayback())
        ShowMessage(IDS_PLAYBACK_START_FAILED);
    Frame().SetStatusPaneText(1, m_settings.playbackFile);
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_PLAYBACK_READY));
}

bool CDeployDoc::StartPlayback()
{
    if (m_bPlayback || m_comm.WorkerRunning() || m_comm.m_running)
        return true;
    m_bPlayback = 1;
    if (m_settings.playbackRate > 0)
        m_comm.m_playbackInterval = static_cast<DWORD>(m_settings.playbackRate);
    m_comm.m_playbackFile.Close();
    if (m_settings.playbackFile.empty()) {
        if (m_comm.m_showErrors)
            ShowMessage(IDS_PLAYBACK_NO_FILE);
        m_bPlayback = 0;
        return false;
    }
    if (!m_comm.m_playbackFile.Open(m_settings.playbackFile, plat::BinaryFile::ModeRead)) {
        if (m_comm.m_showErrors)
            plat::GetPrompt().MessageBox(plat::LoadString(IDS_COULD_NOT_OPEN) + m_settings.playbackFile + "\r\r" +
                                         m_comm.m_playbackFile.LastError().Reason());
        m_bPlayback = 0;
        return false;
    }
    m_comm.m_playbackPos = 0;
    // The worker waits at its pause point before its first record, so Play
    // (or Step) decides what is played first.
    if (!m_comm.StartPlayback(true)) {
        m_comm.m_playbackFile.Close();
        m_bPlayback = 0;
        return false;
    }
    m_comm.PausePlayback();
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_PLAYBACK_READY));
    return true;
}

void CDeployDoc::OnPlay()
{
    // Nothing plays when the playback cannot start: the status stays.
    if (!StartPlayback())
        return;
    // Only a paused worker goes back to the remembered position: one that
    // plays owns the file, and a second Play must not replay its records.
    if (m_comm.m_playbackFile.IsOpen() && m_comm.m_paused) {
        m_comm.m_playbackFile.Seek(static_cast<std::int64_t>(m_comm.m_playbackPos));
        m_comm.m_paused = 0;
        m_comm.m_resumeEvent.Set();
    }
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_PLAYBACK_RUNNING));
}

void CDeployDoc::OnPause()
{
    m_comm.PausePlayback();
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_PLAYBACK_PAUSED));
}

void CDeployDoc::OnStep()
{
    m_comm.PausePlayback();
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_PLAYBACK_PAUSED));
    m_comm.StepPlayback();
}

void CDeployDoc::OnPlaybackEnd()
{
    // Also when paused: the stop wakes the worker from its pause at once.
    m_comm.StopPlayback();
    m_bPlayback = 0;
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_PLAYBACK_READY));
}

void CDeployDoc::OnStopAndRewind()
{
    OnPlaybackEnd();
    Views().ClearAllGraphs();
}

void CDeployDoc::OnMark()
{
    FileMarkModel model;
    if (Dialogs().RunFileMark(model) != DialogResult::OK)
        return;
    m_comm.WriteTextRecord(model.tag);
    // The next record recorded starts a new numbered file mark, so the
    // converted data and the ASCII recording count the marks set by hand.
    m_comm.m_fileMarkWritten = 0;
}

void CDeployDoc::OnMounting()
{
    // The stored single-precision height, shown as the number that was
    // typed (0.45, not 0.449999988).
    MountingModel model{std::round(static_cast<double>(m_settings.procPar.mountingHeight) * 1e6) / 1e6};
    if (Dialogs().RunMounting(model) != DialogResult::OK)
        return;
    m_settings.procPar.mountingHeight = static_cast<float>(model.height);
    m_procPar = m_settings.procPar;
    m_procPar.method = m_comm.SupportsZLR() ? 4 : 3;
    m_waveData.SetupProcessing(m_procPar);
    const bool loaded = m_bLatestFileMode ? LoadLatestFile(m_strDownloadFolder)
                                          : LoadLastDataFromFile(m_settings.playbackFile, 0);
    if (!loaded)
        return;
    UpdateViewsForRecord(0x20);
    UpdateViewsForRecord(0x34);
}
