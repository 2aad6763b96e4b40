// Online data collection: the start, the attach to a running instrument and
// the stop; the disk recording of the stream with its wave result files; the
// communication log.
#include <cstring>
#include <filesystem>

#include "document/deploy_doc.h"
#include "config/plan_math.h"
#include "comm/protocol_values.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

std::string DateTimeText(const SYSTEMTIME& t)
{
    return plat::GetDateFormatter().ShortDate(t) + plat::Format(" %02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
}

// The wave result file of a data file: its path up to the last "." + ".wap".
std::string WapPath(const std::string& dataPath)
{
    // A dot counts as the start of an extension only after the last slash: "/data/run.qmr" becomes
    // "/data/run.wap", while "/data.1/run" becomes "/data.1/run.wap".
    const std::size_t dot = dataPath.rfind('.');
    const std::size_t slash = dataPath.rfind('/');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExt ? dataPath.substr(0, dot) : dataPath) + ".wap";
}

}  // namespace

void CDeployDoc::OnStartDataCollection()
{
    // A plan with waves processed on board is refused here, unless the collection is being
    // resumed.
    if (m_config.WpEnabled != 0 && !m_bResumed) {
        // An automatic start is tried once, like a start that fails later:
        // the timer would otherwise bring the same refusal every period.
        if (Switches().AutoStart())
            Frame().KillTimer(1);
        ShowMessage(IDS_ONLINE_ONBOARD_WAVES_ON);
        return;
    }
    StartCollection(kStartSerialOutput);
}

// Goes from connecting through the checks, the configuration and the clocks to the start command
// for the mode. m_bCollecting is set at the end, so a start given up on the way does not count as
// a running collection.
void CDeployDoc::StartCollection(WORD mode)
{
    // A prepared or running playback holds the link's worker: it ends first,
    // so the online reader can start.
    if (m_bPlayback)
        OnPlaybackEnd();
    // Cleared once the check in OnStartDataCollection has read it, so it lets a single start
    // through.
    m_bResumed = 0;
    if (Switches().AutoStart()) {
        m_bAutoStarted = 1;
        Frame().KillTimer(1);
    }
    if (Switches().m_bListenSwitch)
        m_bListenOnly = 1;
    // Listening skips the connect, the configuration write and the start command; the reader
    // simply takes what arrives on the line.
    if (m_bListenOnly) {
        StartReaderOnly();
        m_comm.m_conf.SetUserWord(232, mode);
        UpdateAllViews(0);
        return;
    }
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_ONLINE_CONNECTING));
    if (!Connect(true, mode == kStartSerialOutput, false)) {
        // The instrument was left measuring: attach as a reader, and hand the
        // recording to the companion program when it is installed.
        if (IsRunningState(m_comm.m_state) && m_comm.IsOpen() && StartReaderOnly()) {
            if (!HandOverRecording(true))
                return;
            Frame().SetStatusPaneText(2, plat::LoadString(IDS_ONLINE_COLLECTING));
            if (m_app.brinemarInstalled) {
                plat::GetClock().Sleep(1000);
                StartBrinemarProgram();
            }
        }
        UpdateAllViews(0);
        return;
    }
    // From here on the link is open, so a refusal has to disconnect before it returns.
    if (!CheckBaudRate()) {
        Disconnect();
        return;
    }
    const bool tallor = m_comm.m_conf.HasTallor();
    // Asked when the instrument has the wave option but the plan leaves it off. Any answer but yes
    // gives the start up.
    if (tallor && m_comm.m_conf.GetHardwareWord(15) == kFirmwareOptionWaveProcessing && m_config.WpEnabled == 0 &&
        plat::GetPrompt().MessageBox(plat::LoadString(IDS_ONLINE_ONBOARD_WAVES_OFF), MB_YESNO) != IDYES) {
        Disconnect();
        return;
    }
    // File wrapping is turned off for this mode in the plan and in the link's configuration alike,
    // before the configuration is written, so the two agree.
    if (mode == kStartSerialOutputWithRecorder && tallor && m_config.FileWrapping == 1) {
        ShowMessage(IDS_ONLINE_WRAP_DISABLED);
        m_config.FileWrapping = 0;
        m_comm.m_conf.SetUserWord(23, 0);
    }
    if (!WriteStartConfiguration(mode))
        return;
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_ONLINE_STARTING));
    if (mode == kStartSensorsOnly) {
        m_config.SamplingRateCode = 10;
        m_settings.timeSpan = 10;
    }
    else
        m_settings.timeSpan = std::max(m_settings.timeSpan, 4 * static_cast<int>(m_config.ProfileInterval));
    Views().ApplyGraphSettings(0);
    UpdateAllViews(0);
    Reset();
    // The two clocks are read one right after the other, so the pair belongs to nearly the same
    // moment. Setting the instrument's clock comes after that and uses the PC time just read.
    m_tStartInstrument = m_comm.GetClock();
    plat::SystemTimeToOleDate(plat::GetClock().LocalNow(), m_tStartPc);
    if (m_bAutoStarted && Switches().m_bSetClockAtStart)
        m_comm.SetClockFromDate(m_tStartPc);

    BOOL started = FALSE;
    if (mode == kStartSerialOutputWithRecorder)
        started = m_comm.StartOnlineRecording();
    else if (mode == kStartSingleWaveBurst || mode == kStartSensorsOnly)
        started = m_comm.StartMeasurement(mode);
    else
        started = m_comm.StartOnline();
    if (!started) {
        // For these two modes the link's error text is shown here, provided the link is set to
        // show errors and has one.
        if ((mode == kStartSingleWaveBurst || mode == kStartSensorsOnly) && m_comm.m_showErrors &&
            !m_comm.m_errorText.empty())
            plat::GetPrompt().MessageBox(m_comm.m_errorText, MB_OK);
        Disconnect();
        return;
    }
    if (mode == kStartSingleWaveBurst) {
        // Samples left from earlier would otherwise count towards the single burst. The reader may
        // already be adding samples, hence the lock.
        plat::CriticalSectionLock lock(m_comm.m_dataLock);
        m_comm.m_waveData.ClearBurst();
    }
    if (m_bAutoStarted && Switches().m_bAutoDiskRecording && !m_strDiskFile.empty()) {
        m_comm.m_binaryOutput = m_settings.binaryFormat;
        m_comm.m_asciiOutput = m_settings.asciiFormat;
        m_comm.m_asciiReopen = Switches().m_bSwitchFs;
        // Waits one profile interval but at most five seconds before recording: an interval of 2
        // waits 2000 ms, one of 600 waits 5000 ms.
        plat::GetClock().Sleep(1000u * std::min<unsigned>(m_config.ProfileInterval, 5));
        OnStartDiskRecording();
    }
    m_bCollecting = 1;
    m_layoutNoted = false;
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_ONLINE_COLLECTING));
    UpdateAllViews(0);
}

// Starts the reader without sending a start command. It serves listening and the attach to an
// instrument already measuring; a failure disconnects and returns false.
bool CDeployDoc::StartReaderOnly()
{
    const LinkSettings& link = m_settings.link;
    ShowLinkText(link.baudRate);
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_ONLINE_STARTING));
    Views().ApplyGraphSettings(0);
    // The plan is stored into a copy, so the link's own configuration is not overwritten by it
    // before the check.
    CXqConf plan(m_comm.m_conf);
    m_config.StoreToConf(plan);
    m_comm.CheckConfiguration(plan, planmath::ToInt32(m_config.Frequency / 1000.0));
    // When attaching after a failed connect the port is already open and keeps its present
    // settings; otherwise it is opened and configured from the link settings.
    if (!m_comm.IsOpen()) {
        if (!m_comm.Open(PortFromSetting(link.serialPort))) {
            Disconnect();
            return false;
        }
        m_openedPort = link.serialPort;
        m_comm.Configure(static_cast<DWORD>(link.baudRate), link.dataBits, link.parity, link.stopBits,
                         link.flowControl, m_comm.m_readConstant, m_comm.m_writeConstant);
    }
    if (!m_comm.StartReaderOnly()) {
        Disconnect();
        return false;
    }
    m_bCollecting = 1;
    m_layoutNoted = false;
    Frame().SetStatusPaneText(2, plat::LoadString(IDS_ONLINE_COLLECTING));
    return true;
}

// Listening, a link that cannot be opened, an idle instrument and a measuring one are told apart
// here. Each closes files and link in its own way and then meets the others at EndCollectionState;
// a declined stop leaves earlier.
void CDeployDoc::OnStopDataCollection()
{
    // In listen-only mode the instrument is not told to stop; the files are closed and the line is
    // let go.
    if (m_bListenOnly) {
        StopDiskRecording();
        Disconnect();
    } else if (!m_comm.IsOpen() && !OpenLink(true, false)) {
        StopDiskRecording();
        Disconnect();
        ShowMessage(IDS_PLAN_UNABLE_TO_CONNECT);
    } else {
        // The reader holds the line while it runs; the instrument is still
        // measuring then.
        const WORD state = m_comm.WorkerRunning() ? static_cast<WORD>(protocol::kStateMeasuring) : m_comm.m_state;
        // An instrument that is no longer measuring needs neither question nor stop command.
        if (!IsRunningState(state) && !m_bCheckRunning) {
            StopDiskRecording();
            Disconnect();
        } else {
            if (!m_bCheckRunning) {
                const int answer =
                    plat::GetPrompt().MessageBox(plat::LoadString(IDS_ONLINE_ASK_STOP), MB_YESNO);
                Frame().RedrawAll();
                // Anything but yes returns before the state flags are cleared, so collection and
                // recording go on.
                if (answer != IDYES) {
                    UpdateAllViews(0);
                    return;
                }
            }
            Frame().SetStatusPaneText(2, plat::LoadString(IDS_ONLINE_STOPPING));
            BOOL stopped = FALSE;
            {
                // The stop takes seconds (the reader ends, the instrument
                // answers the break): the window shows it and keeps painting.
                LinkWait wait(m_comm, IDS_STOP_COLLECTION_TITLE, IDS_STOPPING_COLLECTION);
                // The reader is stopped before the files are closed, so records arriving until
                // then can still be written.
                stopped = m_comm.StopMeasuring();
                StopDiskRecording();
            }
            // The times are reported for these start commands, which the link's configuration
            // still holds after the stop.
            const WORD word = m_comm.m_conf.GetStartCommand();
            if (stopped && (word == kStartNone || word == kStartRecorderDeployment ||
                            word == kStartSerialOutputWithRecorder))
                ReportDeploymentStopped();
            // The rate is set back while the link is still open, so it has to come before
            // Disconnect.
            if (stopped && static_cast<DWORD>(m_settings.link.baudRate) != m_comm.m_baudRate)
                SetBaudRate(m_settings.link.baudRate);
            Disconnect();
        }
    }
    // The graph tabs come back after a check, on every way out of the stop.
    EndCollectionState();
    UpdateAllViews(0);
}

void CDeployDoc::EndCollectionState()
{
    // Tested before the flags below are cleared, because a running check is one of the two reasons
    // to bring the graphs back.
    if (m_bCheckRunning || Views().ProbeViewShown())
        Views().ShowProbeView(kRightPaneGraphs, 0);
    m_bAutoStarted = 0;
    m_bCollecting = 0;
    m_bCheckRunning = 0;
    m_bBrinemarRunning = 0;
}

void CDeployDoc::ReportDeploymentStopped()
{
    // The instrument's clock is asked first; the PC time and the clock difference are taken from
    // the link after that call.
    const double instrument = m_comm.GetClock();
    SYSTEMTIME pc{}, inst{};
    plat::OleDateToSystemTime(m_comm.m_pcTimeAtClock.GetDate(), pc);
    plat::OleDateToSystemTime(instrument, inst);
    plat::GetPrompt().MessageBox(plat::Format(plat::LoadString(IDS_ONLINE_DEPLOYMENT_STOPPED).c_str(),
                                              DateTimeText(pc).c_str(), DateTimeText(inst).c_str(),
                                              m_comm.m_clockDifference),
                                 MB_OK);
}

// False means the dialog was cancelled. OK stores the choices without starting, while Start goes
// on to the recording when a name is given.
bool CDeployDoc::OnDiskRecording()
{
    bool start = false;
    if (!RunDiskFilesDialog(start))
        return false;
    if (start) {
        // "Start" without a name would only bring the same dialog back.
        if (m_strDiskFile.empty())
            ShowMessage(IDS_ONLINE_NO_DISK_FILE);
        else
            OnStartDiskRecording();
    }
    return true;
}

// Fills a model from the settings and stores it back after OK or Start. A cancel changes nothing
// and leaves start as the caller set it.
bool CDeployDoc::RunDiskFilesDialog(bool& start)
{
    DiskFilesModel model;
    model.baseName = m_strDiskFile;
    model.binary = m_settings.binaryFormat;
    model.ascii = m_settings.asciiFormat;
    model.waveSpectrum = m_settings.waveSpectrum;
    model.marker = m_settings.fileMark;
    model.autoName = m_settings.autoName;
    model.maxSize = m_settings.maxSize;
    model.maxLength = static_cast<std::uint32_t>(m_settings.maxLength);
    model.unit = m_settings.maxSizeUnit;
    model.onMaxSize = m_settings.onMaxSize;
    model.append = m_settings.append;
    model.waveProcessing = Switches().m_bZezoZurcessing != 0;
    const DialogResult result = Dialogs().RunDiskFiles(model);
    if (result != DialogResult::OK && result != DialogResult::Start)
        return false;
    // The data extension typed with the name is taken off; a ".qmr" inside a
    // folder's name is part of the path and stays.
    m_strDiskFile = model.baseName;
    const std::string ext = ".qmr";
    const std::size_t n = m_strDiskFile.size();
    // The end of the name alone is compared: "/d/run.qmr" becomes "/d/run", while "/d.qmr/run"
    // stays. The length test keeps the unsigned subtraction from wrapping around on a short name.
    if (n >= ext.size() && m_strDiskFile.compare(n - ext.size(), ext.size(), ext) == 0)
        m_strDiskFile.erase(n - ext.size());
    SetWaveHistoryFolder(m_strDiskFile);
    m_settings.diskFile = m_strDiskFile;
    m_settings.binaryFormat = model.binary;
    m_settings.asciiFormat = model.ascii;
    m_settings.waveSpectrum = model.waveSpectrum;
    m_settings.fileMark = model.marker;
    m_settings.autoName = model.autoName;
    m_settings.maxSize = model.maxSize;
    m_settings.maxLength = static_cast<std::int32_t>(model.maxLength);
    m_settings.maxSizeUnit = model.unit;
    m_settings.onMaxSize = model.onMaxSize;
    m_settings.append = model.append;
    // The link takes its outputs from its own members, so a new choice is passed on at once.
    m_comm.m_asciiOutput = m_settings.asciiFormat;
    m_comm.m_binaryOutput = m_settings.binaryFormat;
    m_comm.m_asciiReopen = Switches().m_bSwitchFs;
    start = result == DialogResult::Start;
    return true;
}

bool CDeployDoc::ChooseDiskFileToStart()
{
    // OK and "Start" both go on with this start; a name left empty is said.
    bool start = false;
    if (!RunDiskFilesDialog(start))
        return false;
    if (m_strDiskFile.empty()) {
        ShowMessage(IDS_ONLINE_NO_DISK_FILE);
        return false;
    }
    return true;
}

// Settles the name, asks before replacing a file, works out the split limit and has the link open
// the files. It also serves the automatic restart after a split, which relies on automatic naming
// to get past the question.
void CDeployDoc::OnStartDiskRecording()
{
    m_nSamplesRecorded = 0;
    if (m_strDiskFile.empty() && !ChooseDiskFileToStart())
        return;
    std::string name = m_strDiskFile;
    // Ends when no such file can be opened or the person agrees to replace it; otherwise another
    // name is chosen and tried. The condition is read again each time, because the dialog may have
    // switched on automatic naming or appending.
    while (!m_settings.autoName && !m_settings.append) {
        plat::BinaryFile probe;
        if (!probe.Open(name + ".qmr", plat::BinaryFile::ModeRead))
            break;
        probe.Close();
        if (plat::GetPrompt().MessageBox(
                plat::Format(plat::LoadString(IDS_ONLINE_ASK_REPLACE).c_str(), (name + ".qmr").c_str()), MB_YESNO) ==
            IDYES)
            break;
        if (!ChooseDiskFileToStart())
            return;
        name = m_strDiskFile;
    }
    // Hours and minutes become seconds: a length of 2 gives 7200 for unit 1 and 120 for unit 2.
    // For unit 0 the length is a number of records and stays as it is.
    switch (m_settings.maxSizeUnit) {
    case 1: m_nSplitLimit = m_settings.maxLength * 3600; break;
    case 2: m_nSplitLimit = m_settings.maxLength * 60; break;
    default: m_nSplitLimit = m_settings.maxLength; break;
    }
    m_comm.m_binaryOutput = m_settings.binaryFormat;
    m_comm.m_asciiOutput = m_settings.asciiFormat;
    m_comm.m_asciiReopen = Switches().m_bSwitchFs;
    plat::FileError error;
    // On a failure the recording flag is not set, and the system's reason is added to the message
    // when there is one.
    if (!m_comm.OpenOnlineFiles(name, m_settings.autoName, m_settings.append, m_settings.fileMark, &error)) {
        std::string text = plat::LoadString(IDS_ONLINE_RECORDING_FAILED);
        if (error.IsSet())
            text += "\r\r" + error.Text();
        plat::GetPrompt().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Zero tells OnNewData to take the time of the next record as the start of this recording.
    m_tRecordingStart = 0;
    m_tLastFreeSpaceCheck = 0;
    // The wave logs are named after the path the link reports, which automatic naming can make
    // differ from the name asked for.
    if (Switches().m_bZezoZurcessing)
        OpenWaveLogs(m_comm.m_dataFilePath);
    m_bDiskRecording = 1;
    UpdateAllViews(0);
}

void CDeployDoc::SetWaveHistoryFolder(const std::string& path)
{
    // An empty name keeps the folder used before; a name without a folder means the current one.
    if (path.empty())
        return;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    m_waveHistory.m_folder = folder.empty() ? std::string(".") : folder.string();
}

void CDeployDoc::OpenWaveLogs(const std::string& dataPath)
{
    const std::string wap = WapPath(dataPath);
    SetWaveHistoryFolder(wap);
    // Replaces the four characters ".wap", so "/d/run.wap" leads to "/d/run.wds" beside it.
    const std::string wds = wap.substr(0, wap.size() - 4) + ".wds";
    // With Append on the result files are continued like the data file.
    const bool keep = Switches().m_bSwitchFs || m_settings.append;
    // Logs of an earlier recording are closed before the same records open new ones.
    CloseWaveLogs();
    // Opens one log under its record's lock. A failure is told and ends this log alone; the other
    // log and the data recording go on.
    auto open = [&](CDataRecord& record, const std::string& path) {
        plat::CriticalSectionLock lock(record.m_lock);
        if (!record.OpenLog(path, keep)) {
            ShowMessage(IDS_ONLINE_OPEN_FAILED);
            return;
        }
        // With "fs" each result is written by opening the file for it.
        if (Switches().m_bSwitchFs)
            record.m_logFile.Close();
    };
    open(m_waveData, wap);
    if (m_settings.waveSpectrum)
        open(m_waveData.m_spectrumLog, wds);
}

void CDeployDoc::CloseWaveLogs()
{
    // The casts give both pointers the common base type, without which the braced list has no
    // single type to loop over.
    for (CDataRecord* record : {static_cast<CDataRecord*>(&m_waveData), static_cast<CDataRecord*>(&m_waveData.m_spectrumLog)}) {
        plat::CriticalSectionLock lock(record->m_lock);
        record->CloseLog();
    }
}

// The stop paths call this whether or not a recording is running. The data files are closed first
// and the wave logs last.
void CDeployDoc::StopDiskRecording()
{
    m_comm.CloseDataFiles();
    m_bDiskRecording = 0;
    CloseWaveLogs();
}

void CDeployDoc::OnRecordingFailed()
{
    const plat::FileError failure = m_comm.TakeRecordingFailure();
    // Nothing to say when the failure was told already or a new recording
    // has started since.
    if (!failure.IsSet())
        return;
    // Files and flag are settled before the message box waits for an answer, so further records do
    // not meet a recording that has failed.
    StopDiskRecording();
    UpdateAllViews(0);
    // A system error code is turned into its text; with code 0 the stored cause is used instead.
    const std::string reason = failure.code != 0 ? std::string(std::strerror(failure.code)) : failure.cause;
    plat::GetPrompt().MessageBox(plat::Format(plat::LoadString(IDS_ONLINE_RECORDING_WRITE_FAILED).c_str(),
                                              failure.path.c_str(), reason.c_str()),
                                 MB_OK | MB_ICONEXCLAMATION);
}

// Cleans up after a lost connection much like a stop, but without a question or a command to the
// instrument. The message box comes last, when the files are closed and the state is settled.
void CDeployDoc::OnLinkLost(int err)
{
    // A notice from a reader that was stopped meanwhile (or from one before
    // a new start) is out of date.
    if (!m_bCollecting || m_comm.m_running)
        return;
    // The port name is taken before Disconnect lets the port go; both messages below use it.
    std::string where = m_comm.m_portName;
    if (err != 0)
        where += std::string(": ") + std::strerror(err);
    // Everything recorded so far stays in the files; the port is let go.
    StopDiskRecording();
    Disconnect();
    EndCollectionState();
    Frame().SetStatusPaneTextColor(plat::Format(plat::LoadString(IDS_ONLINE_LINK_LOST_PANE).c_str(), where.c_str()),
                                   0xFFFFFF, 0x0000FF);
    UpdateAllViews(0);
    plat::GetPrompt().MessageBox(plat::Format(plat::LoadString(IDS_ONLINE_LINK_LOST).c_str(), where.c_str()),
                                 MB_OK | MB_ICONEXCLAMATION);
}

// ---- Communication log -------------------------------------------------------

std::string CDeployDoc::CommLogName() const
{
    // The first instance uses the plain name. Others put their number in with at least two digits,
    // so instance 3 writes "Comm03.log" and instances do not share a file.
    return m_app.instance == 0 ? std::string("Comm.Log") : plat::Format("Comm%2.2d.log", m_app.instance);
}

void CDeployDoc::AppendCommLog(const std::string& text, COLORREF /*color: only a log view would use it*/,
                               int timeStamp)
{
    if (text.empty())
        return;
    // The log is opened at the first text and stays open. A failed open drops this text, and the
    // next one tries again.
    if (!m_commLogFile.IsOpen()) {
        const std::string name = CommLogName();
        if (!m_commLogFile.Open(name, plat::BinaryFile::ModeAppend)) {
            plat::GetPrompt().MessageBox(
                plat::Format(plat::LoadString(IDS_ONLINE_LOG_OPEN_FAILED).c_str(), name.c_str()), MB_OK);
            return;
        }
        // An empty line sets this session apart from what the file already held.
        if (m_commLogFile.Length() > 0)
            m_commLogFile.Write("\n");
    }
    std::string line = text;
    if (timeStamp) {
        // Carriage returns inside a stamped text become spaces to keep it on one line, so "A\rB"
        // is logged as "A B". A text that begins with one keeps its line breaks.
        if (line.find('\r') != 0) {
            for (char& c : line)
                if (c == '\r')
                    c = ' ';
        }
        line = DateTimeText(plat::GetClock().LocalNow()) + " - " + line + "\r\n";
    }
    Frame().SetStatusPaneText(1, line);
    m_commLogFile.Write(line);
    // The file stays open between calls, so each line is flushed at once instead of waiting for a
    // later close.
    m_commLogFile.Flush();
}
