#include "document/deploy_doc.h"
#include "config/plan_math.h"

#include <sys/stat.h>

#include <filesystem>

#include "document/recent_files.h"
#include "brinemarapi.h"
#include "config/dep_file.h"
#include "config/record_helpers.h"
#include "platform/file.h"
#include "platform/format.h"
#include "platform/prompt.h"
#include "platform/string_table.h"

namespace {

// The file name of a path, for the document's title.
std::string FileTitle(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CDeployDoc::CDeployDoc(DocAppInfo app, DocSeams seams) : m_app(std::move(app)), m_seams(seams)
{
    if (m_app.cmdInfo == nullptr)
        m_app.cmdInfo = &m_noSwitches;
    if (m_seams.files == nullptr)
        m_seams.files = &m_nullFiles;
    if (m_seams.dialogs == nullptr)
        m_seams.dialogs = &m_nullDialogs;
    if (m_seams.frame == nullptr)
        m_seams.frame = &m_nullFrame;
    if (m_seams.views == nullptr)
        m_seams.views = &m_nullViews;
    m_strTitle = plat::LoadString(IDS_UNTITLED);
    // Every long operation of the link shows the frame's progress window.
    m_comm.SetProgress(Frame().LinkProgress());
    // Every exchange on this (the GUI) thread shows the wait cursor, unless
    // the progress window is up and shows the operation itself.
    m_comm.SetActivityNotice([this] {
        if (!m_comm.ProgressCreated())
            Frame().LinkBusy();
    });

    m_config.SetDefaults();
    m_comm.m_conf.SetDefaults(CConfig::kQumo);
    m_lastConf.SetDefaults(0);

    // The link keeps its own copies of the station, beta and dvl switches.
    m_comm.m_stationMode = Switches().m_bSwitchZ ? 1 : 0;
    m_comm.m_switchBeta = Switches().m_bSwitchBeta ? 1 : 0;
    m_comm.m_switchDvl = Switches().m_bSwitchDvl ? 1 : 0;

    // The receive buffer; its event character is the structures' sync byte.
    m_comm.SetBufferSize(8192, m_comm.m_wakeMode, 0xA5);
    if (Switches().m_nBufferBytes > 8192)
        m_comm.SetBufferSize(static_cast<DWORD>(Switches().m_nBufferBytes), m_comm.m_wakeMode, 0xA5);

    LoadSettings();

    // The communication test and its three numbers.
    m_comm.m_commTest = Switches().m_bCommTest ? 1 : 0;
    m_comm.m_commTestA = Switches().m_nCommTestA;
    m_comm.m_commTestB = Switches().m_nCommTestB;
    m_comm.m_commTestC = Switches().m_nCommTestC;

    m_deviceDefs.Load(m_app.definitionsFolder + "device_definitions.xml");
    m_station.m_deviceDefs = m_deviceDefs;

    SetDefaults();
    // What was loaded counts as written (SaveSettingsIfChanged).
    m_savedSettings = SettingsSnapshot();

    SetAppInfo(m_app.brinemarFolder.c_str());
}

CDeployDoc::~CDeployDoc()
{
    // The link closes after the document's seams are gone.
    m_comm.SetActivityNotice({});
    SaveSettings();
}

plat::SettingsStore& CDeployDoc::Store() const
{
    return m_seams.settings != nullptr ? *m_seams.settings : plat::GetSettings();
}

void CDeployDoc::ShowMessage(unsigned stringId, UINT flags) const
{
    plat::GetPrompt().MessageBox(plat::LoadString(stringId), flags);
}

void CDeployDoc::SetDefaults()
{
    SetGlobalBeamAngle(kDefaultBeamAngle);
    m_strDownloadFolder.clear();
    m_bCommLogOpen = false;

    m_bAutoStarted = 0;
    m_bCollecting = 0;
    m_bPlayback = 0;
    m_bCheckRunning = 0;
    m_bDiskRecording = 0;
    m_bRefreshDue = 0;
    m_bLatestFileMode = 1;
    m_bListenOnly = 0;
    m_bBrinemarRunning = 0;
    m_bResumed = 0;
    m_current.Reset();
    m_sensor.Reset();
    m_ins.Reset();
    m_current2.Reset();
    m_sensor2.Reset();

    const CCmdLineInfo& sw = Switches();
    if (!sw.m_bOvi)
        m_settings.sdMemoryCard = 0;
    // The fixed rate is the link's for this run only: the person's stored
    // "BaudSearch" stays as it was for the runs without the switch.
    m_comm.m_fixedBaud = sw.m_bFixedBaud ? 1 : 0;
    if (!sw.m_bExpert && m_settings.sdMemoryCard) {
        m_settings.link.baudRate = 115200;
        m_settings.link.highBaudRate = 115200;
        m_settings.baudSearch = 0;
    }
    if (sw.m_bSwitchDa)
        m_settings.baudSearch = 0;
    m_comm.m_readerSwitchWl = sw.m_bSwitchWl ? 1 : 0;
    if (sw.m_bSwitchSo)
        m_settings.serialOutput = 1;
    m_comm.m_autoConnect = BaudSearchOn() ? 1 : 0;

    // The command time-out is also the port's read time-out when it opens.
    m_comm.m_cmdTimeout = static_cast<DWORD>(m_settings.link.commTimeout) * 1000;
    m_comm.m_readConstant = m_comm.m_cmdTimeout;

    SetConfigDefaults();

    if (sw.m_bSwitchZ) {
        m_config.WpOutputNmea = 0;
        m_config.WpSerialOutput = 1;
    }
}

void CDeployDoc::SetConfigDefaults()
{
    const CCmdLineInfo& sw = Switches();
    m_config.SetDefaults();
    // The beam count of the link's current user configuration (user word 9).
    m_config.SetInstrument(static_cast<int>(m_comm.m_conf.GetUserWord(9)), CConfig::kQumo, 0,
                           static_cast<double>(m_settings.frequency));
    m_config.AppOption28 = sw.m_bWaveSamples ? 1 : 0;
    m_config.AppOption40 = sw.m_bOvi ? 1 : 0;
    m_config.CustomWaveSamples = sw.m_nWaveSamples;
    if (sw.m_bSwitchB4) {
        m_config.AppOption1246 = 1;
        if (sw.m_bProduction)
            m_config.NumberOfBeams = 4;
    } else {
        m_config.AppOption1246 = 0;
    }
    m_config.ProfilerFourBeams = sw.m_bSwitchDist ? 1 : 0;
    m_config.Recalculate();
    // The display filters start again for the new plan.
    Reset();
}

std::string CDeployDoc::GetLinkText(int baudRate) const
{
    const LinkSettings& link = m_settings.link;
    const std::string where = link.linkType != 0 ? FormatLinkAddress(link)
                                                 : plat::Format("%s - %d", link.serialPort.c_str(), baudRate);
    return where + plat::Format(" - %ds", link.commTimeout);
}

void CDeployDoc::SetPathName(const std::string& given, bool addToRecent)
{
    // The document keeps its file's full path: a name given relative to the
    // folder the program started in still names that file's folder later
    // (Save As opens there).
    std::string path = given;
    if (!path.empty() && path.front() != '/') {
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(path, ec);
        if (!ec)
            path = full.lexically_normal().string();
    }
    m_strPathName = path;
    SetTitle(FileTitle(path));
    if (addToRecent && m_seams.recent != nullptr && !path.empty())
        m_seams.recent->Add(path);
}

void CDeployDoc::SetTitle(const std::string& title)
{
    m_strTitle = title;
    Frame().SetDocumentTitle(title);
}

void CDeployDoc::UpdateAllViews(long hint)
{
    Views().UpdateAllViews(hint);
}

bool CDeployDoc::OnNewDocument()
{
    SetDefaults();
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_STATE_DISCONNECTED));
    Frame().SetStatusPaneText(3, GetLinkText(m_settings.link.baudRate));
    m_bLatestFileMode = 0;
    m_strPathName.clear();
    SetTitle(plat::LoadString(IDS_UNTITLED));
    m_bModified = false;
    UpdateAllViews(m_config.NumberOfCells);
    return true;
}

bool CDeployDoc::LoadDeploymentFile(const std::string& path)
{
    // Nothing is read while a collection runs.
    if (m_bCollecting)
        return false;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    DepLoadStatus status = DepLoadStatus::InvalidFile;
    std::string problem;
    m_lastLoadRefused = true;
    // A deployment file is the block and nothing else: any other length is
    // not one, even when its first bytes would pass the checks.
    if (static_cast<std::uint64_t>(st.st_size) == CConfig::kBlockSize) {
        status = LoadDepFile(path, m_config, CConfig::kQumo, &problem);
    }
    m_lastLoadRefused = !IsDepLoaded(status);
    if (m_lastLoadRefused)
        SetConfigDefaults();
    // A file refused for a value names the field and the value.
    if (!problem.empty())
        plat::GetPrompt().MessageBox(plat::LoadString(DepLoadMessageId(status)) + "\r\r" + problem, MB_OK);
    else if (status != DepLoadStatus::Loaded)
        ShowMessage(DepLoadMessageId(status));

    if (m_config.DiagnosticsInterval == 0)
        m_config.DiagnosticsInterval = static_cast<std::int32_t>(m_config.DiagnosticsMinutes) * 60;
    if (!Switches().m_bExpert)
        m_config.FollowRegisters = 0;
    UpdateAllViews(m_config.NumberOfCells);
    return true;
}

std::string CompanionConfigPath(const std::string& depPath)
{
    std::size_t slash = depPath.find_last_of('/');
    std::size_t dot = depPath.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return depPath + ".pcf";
    return depPath.substr(0, dot) + ".pcf";
}

bool CDeployDoc::StoreDeploymentFile(const std::string& path, plat::FileError* error)
{
    m_config.SoftwareVersion = m_app.softwareVersion;
    if (!StoreDepFile(path, m_config, error))
        return false;
    const int mask = Switches().m_nConfigFileParts;
    if (mask == 0)
        return true;
    // The instrument configuration of the plan beside it, for the companion
    // program: the link's records with the plan's user record, checked and
    // corrected for the head frequency.
    CXqConf conf = m_comm.m_conf;
    m_config.StoreToConf(conf);
    if (conf.GetUserWord(36) == 0)
        conf.SetUserWord(36, m_app.softwareVersion);
    m_comm.CheckConfiguration(conf, planmath::ToInt32(m_config.Frequency / 1000.0));
    try {
        return m_comm.SaveConfigToFile(CompanionConfigPath(path), mask) != 0;
    } catch (const plat::FileException& e) {
        if (error)
            *error = e.Error();
        return false;
    }
}

bool CDeployDoc::OnOpenDocument(const std::string& path)
{
    if (m_bCollecting)
        return false;
    if (!LoadDeploymentFile(path)) {
        ShowMessage(IDS_FAILED_TO_OPEN_DOC, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_STATE_DISCONNECTED));
    Frame().SetStatusPaneText(3, GetLinkText(m_settings.link.baudRate));
    Reset();
    m_bLatestFileMode = 0;
    m_bModified = false;
    return true;
}

bool CDeployDoc::OnSaveDocument(const std::string& path)
{
    plat::FileError error;
    if (!StoreDeploymentFile(path, &error)) {
        // The old file is still whole; the person learns which file and why.
        plat::GetPrompt().MessageBox(plat::LoadString(IDS_FAILED_TO_SAVE_DOC) + "\r\r" + error.Text(),
                                     MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_bModified = false;
    return true;
}

void CDeployDoc::CloseCollection()
{
    if (!m_bCollecting)
        return;
    bool stop = m_bCheckRunning != 0;
    if (!stop)
        stop = plat::GetPrompt().MessageBox(plat::LoadString(IDS_ASK_STOP_COLLECTION), MB_YESNO) == IDYES;
    Frame().RedrawAll();
    if (stop && m_comm.IsOpen())
        m_comm.StopMeasuring();
    // With No the instrument keeps measuring; the reader stops in both cases.
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_STATE_DISCONNECTING));
    m_comm.StopWorker();
    StopDiskRecording();
    m_comm.Close();
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_STATE_DISCONNECTED));
    m_bCollecting = 0;
    m_bCheckRunning = 0;
}

void CDeployDoc::OnCloseDocument()
{
    // A playback, paused or not, is woken and joined before the window goes.
    if (m_bPlayback)
        OnPlaybackEnd();
    CloseCollection();
    m_bCommLogOpen = false;
}

bool CDeployDoc::SaveModified()
{
    if (!m_bModified)
        return true;
    std::string name = m_strPathName.empty() ? m_strTitle : m_strPathName;
    int answer = plat::GetPrompt().MessageBox(
        plat::Format(plat::LoadString(IDS_ASK_TO_SAVE).c_str(), name.c_str()), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDCANCEL)
        return false;
    if (answer == IDYES) {
        OnFileSave();
        return !m_bModified;
    }
    return true;
}

bool CDeployDoc::OpenDocumentFile(const std::string& path)
{
    if (m_bCollecting || !SaveModified())
        return false;
    if (!OnOpenDocument(path)) {
        if (m_seams.recent != nullptr)
            m_seams.recent->Remove(path);
        return false;
    }
    if (m_lastLoadRefused) {
        // A refused file runs on the default plan: the document is not that
        // file, so a later Save must not write over it.
        m_strPathName.clear();
        SetTitle(plat::LoadString(IDS_UNTITLED));
        return true;
    }
    SetPathName(path);
    return true;
}

void CDeployDoc::OnFileNew()
{
    if (!SaveModified())
        return;
    OnNewDocument();
}

void CDeployDoc::OnFileOpen()
{
    std::string path;
    if (!Files().OpenFile(plat::LoadString(IDS_DEP_OPEN_TITLE), plat::LoadString(IDS_DEP_FILTER), m_strPathName,
                          path))
        return;
    OpenDocumentFile(path);
}

void CDeployDoc::OnFileSave()
{
    if (m_strPathName.empty()) {
        OnFileSaveAs();
        return;
    }
    OnSaveDocument(m_strPathName);
}

void CDeployDoc::OnFileSaveAs()
{
    std::string initial = m_strPathName.empty() ? m_strTitle + ".dep" : m_strPathName;
    std::string path;
    if (!Files().SaveFile(plat::LoadString(IDS_DEP_SAVE_TITLE), plat::LoadString(IDS_DEP_FILTER), ".dep", initial,
                          path))
        return;
    if (OnSaveDocument(path))
        SetPathName(path);
}
