// The deployment document: the single document of the program and the
// controller of everything the person does with the instrument. It owns the
// plan (the ".dep" content), the station record, the device definitions,
// the instrument link and the persistent settings, keeps the run flags that
// decide which commands are enabled, and carries out the document commands.
//
// It is plain C++: it reaches the person only through plat::Prompt and the
// seams of doc_seams.h, so every handler runs in a test without a screen.
// Its implementation is split by topic:
//   deploy_doc.cpp           construction, defaults, new/open/save/close, ".dep"
//   deploy_doc_settings.cpp  loading, handing on and saving the settings
//   deploy_doc_view.cpp      colour scheme, table font, toolbar size
//   deploy_doc_plan.cpp      deployment planning and set-clock commands
//   deploy_doc_link.cpp      the connection steps the instrument commands share
//   deploy_doc_online.cpp    online collection, disk recording, communication log
//   deploy_doc_newdata.cpp   the records arriving from the instrument
//   deploy_doc_summary.cpp   deployment summary, coupler test, deployment log
//   deploy_doc_checks.cpp    instrument checks and the other online starts
//   deploy_doc_recorder.cpp  recorder deployment start and stop, SDI-12 mode
//   deploy_doc_brinemar.cpp  companion-service deployment and hand-over
//   deploy_doc_calib.cpp     sensor calibration commands, analog-input scaling
//   deploy_doc_term.cpp      the terminal and the serial CT sensor commands
//   deploy_doc_retrieval.cpp recorder data retrieval and the SD-card listing
//   deploy_doc_help.cpp      deployment log, help documents and web pages
//   deploy_doc_modem.cpp     modem settings
//   deploy_doc_ulk.cpp       Ulk load processing
//   deploy_doc_tallor.cpp    the data logger's firmware upgrade
//   deploy_doc_waveproc.cpp  the wave-processing window, the last burst processed again
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "document/cmd_line_info.h"
#include "document/color_scheme.h"
#include "document/deploy_settings.h"
#include "document/desktop_opener.h"
#include "document/doc_seams.h"
#include "document/ulk_processing.h"
#include "document/wave_processing.h"
#include "comm/link_wait.h"
#include "comm/xq_comm.h"
#include "config/cconfig.h"
#include "config/device_definitions.h"
#include "config/xq_conf.h"
#include "config/xq_ctrl.h"
#include "data/records/analog_input.h"
#include "data/records/current_data.h"
#include "data/records/data_record.h"
#include "data/records/ins_data.h"
#include "data/records/sensor_data.h"
#include "data/waves/wave_data_ex.h"
#include "data/waves/wave_history.h"
#include "platform/file.h"
#include "platform/sync.h"

class RecentFileList;

// Instrument checks: the check index (the probe view's mode) and the start
// mode the instrument gets for it (kStartNone for an unknown index).
enum CheckIndex : int { kCheckProbe = 0, kCheckRange = 1, kCheckStage = 2, kCheckTest = 3 };
WORD CheckStartMode(int check);

// The instrument runs a deployment: measuring, data retrieval or the
// confirmation after a break.
bool IsRunningState(WORD state);

// The companion configuration file beside a deployment file: the extension
// of its file name replaced by ".pcf" ("site.a.dep" -> "site.a.pcf").
std::string CompanionConfigPath(const std::string& depPath);

// What the document takes from the application object.
struct DocAppInfo {
    const CCmdLineInfo* cmdInfo = nullptr;  // null: no switches
    int instance = 0;
    std::string title = "QUMO ZLR";
    std::string version = "Version 2.00.02";
    std::uint16_t softwareVersion = 20002;
    // The per-user data folder of the program, ending with "/" (the data
    // folders' defaults lie under it).
    std::string programFolder;
    // The folder of the program file, ending with "/" (device definitions).
    std::string definitionsFolder;
    // The system's message font (the fonts' fallback).
    LogFont messageFont;
    // The companion program's folder, whether it is installed and whether
    // its service program is there.
    std::string brinemarFolder;
    bool brinemarInstalled = false;
    bool brinemarService = false;
    // The companion online program (empty: none to start).
    std::string brinemarProgram;
};

// The seams a document works through; null members take do-nothing ones.
struct DocSeams {
    FileDialogs* files = nullptr;
    DialogHost* dialogs = nullptr;
    DocFrame* frame = nullptr;
    DocViews* views = nullptr;
    plat::SettingsStore* settings = nullptr;  // null: plat::GetSettings()
    RecentFileList* recent = nullptr;
    // Opens files and web pages for the person (null: xdg-open, waited for).
    DesktopOpener* opener = nullptr;
};

// "Unable to open port." with the system's reason (the error number of the
// failed open) and, for a permission error, how to get the permission.
std::string PortOpenFailureText(const std::string& port, int err);

class CDeployDoc {
public:
    CDeployDoc(DocAppInfo app, DocSeams seams);
    virtual ~CDeployDoc();
    CDeployDoc(const CDeployDoc&) = delete;
    CDeployDoc& operator=(const CDeployDoc&) = delete;

    // ---- Document core (deploy_doc.cpp) -----------------------------------
    void SetDefaults();
    void SetConfigDefaults();
    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const std::string& path);
    virtual bool OnSaveDocument(const std::string& path);
    virtual void OnCloseDocument();
    // Asks to save a changed document: false when the person cancelled.
    bool SaveModified();
    // Opens a file as a document (command line, recent files, drop).
    bool OpenDocumentFile(const std::string& path);

    // Reads a ".dep" file into the plan, with the checks and messages of a
    // deployment file; false when nothing could be read.
    bool LoadDeploymentFile(const std::string& path);
    // Writes the plan as a ".dep" file (and the instrument configuration
    // beside it when a switch asks for one), each replacing its old file only
    // when written completely; false when it cannot be written, the file and
    // the reason in *error.
    bool StoreDeploymentFile(const std::string& path, plat::FileError* error = nullptr);

    // The text of the link in the status bar ("/dev/ttyS0 - 9600 - 1s": the
    // port and rate, or the network address, and the read time-out).
    std::string GetLinkText(int baudRate) const;

    const std::string& GetPathName() const { return m_strPathName; }
    const std::string& GetTitle() const { return m_strTitle; }
    void SetPathName(const std::string& path, bool addToRecent = true);
    void SetTitle(const std::string& title);
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    void UpdateAllViews(long hint);

    // File commands.
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();

    // ---- Settings (deploy_doc_settings.cpp) -------------------------------
    void LoadSettings();
    void SaveSettings();
    void SaveDeploymentName();
    // Writes the settings when they differ from what was last loaded or
    // written, so that a program that is killed loses nothing; true when
    // it wrote. The frame calls it after every command.
    bool SaveSettingsIfChanged();
    std::string SettingsSectionName() const;

    // ---- View options (deploy_doc_view.cpp) -------------------------------
    void ApplyColorScheme(int index);
    void OnColorScheme(UINT id);
    void OnLargeButtons();
    void OnFormat();

    // ---- Planning and set-clock commands (deploy_doc_plan.cpp) -------------
    // Runs the planning sheet on copies of the plan and the station record
    // and acts on how it ended.
    void OnDeploymentPlanning();
    void OnUseExisting();
    void OnLoadFromInstrument();
    void OnEraseRecorder();
    void OnLoadFromFile();
    // Reads, lets the person choose and sets the instrument clock. False only
    // when the instrument did not take the new time. deployment: asked
    // before a deployment starts ("Yes" / "No").
    BOOL SetClock(int deployment);
    void OnSetClock();

    // ---- Connection steps of the instrument commands (deploy_doc_link.cpp) --
    // Opens the link, brings the instrument into command mode and reads its
    // configuration; false (with its message) when that fails. A running
    // instrument that is left running keeps the link open. The progress
    // window shows the connect from the open port to the end of the checks;
    // it closes before every question and message.
    virtual bool Connect(bool strict, bool takeOver, bool askAlways);
    // Opens and configures the port and wakes the instrument, under the
    // progress window (connectWait: the caller's, ended before a message).
    virtual bool OpenLink(bool strict, bool takeOver, LinkWait* connectWait = nullptr);
    // Opens and configures the port of the link settings; false (with its
    // message, afterFailure added to it) when it cannot be opened.
    bool OpenPort(const std::string& afterFailure = {});
    // Copies the beam and cell values of the instrument read into the plan
    // (with the head variant flag when the link opens).
    void CopyInstrumentValues(bool atLinkOpen);
    // A plan of the current-meter families widens the window (for the data
    // logger's status texts).
    void WidenForPlanType();
    virtual void Disconnect();
    // Pane 3: the link text for the rate.
    void ShowLinkText(int baudRate);
    bool SetBaudRate(int baudRate);
    bool CheckBaudRate();
    virtual void LoadConfigFromInstrument(bool checkVersion);
    virtual bool WriteConfiguration();
    virtual bool SendConfiguration();

    // ---- Instrument maintenance commands (deploy_doc_maint.cpp) ------------
    // "Connect": checks the link to the instrument, shows what it answered
    // and closes the link again.
    void OnConnect();
    // "Firmware Upgrade...": a ".bin" file sent to the instrument's boot
    // loader after the person agreed to lose the recorder's data.
    void OnFirmwareUpgrade();
    // "Sensor Head..." and the probe upload: a head configuration file
    // written to the instrument, the recorder erased afterwards.
    void OnSensorHeadCommand();
    void OnSensorHead();
    // The gain table upload.
    void OnGainTable();
    // The port configured again at the settings' rate after an upload that
    // may have changed it.
    void ReconfigurePort();
    // Opens the link for an upload; when it fails the link is closed, the
    // person told and the port set back to the settings' rate.
    bool OpenLinkForUpload(bool strict);
    // "Serial Port...": the port settings dialog; the port is reopened
    // afterwards unless a collection holds it.
    void OnSerialPort();
    // "Terminal Emulator...": the terminal on the link, the port opened for
    // it when closed and closed afterwards unless a modem link keeps it.
    void OnTerminal();
    // "Serial CT Sensor...": the CT sensor set-up on its own port; the
    // instrument's port is closed first. Nothing during a collection.
    void OnSerialCTSensor();

    // ---- Recorder data retrieval and SD card (deploy_doc_retrieval.cpp) ----
    // Connects, runs the retrieval dialog (its split settings kept after
    // "Done") and disconnects.
    void OnRecorderDataRetrieval();
    // Connects, lists the recorder module's SD card and disconnects.
    void OnSdMemoryCard();
    // The data conversion dialog (deploy_doc_conversion.cpp).
    void OnDataConversion();

    // ---- Online collection and disk recording (deploy_doc_online.cpp) ------
    void OnStartDataCollection();
    void StartCollection(WORD mode);
    bool StartReaderOnly();
    void OnStopDataCollection();
    // The file settings dialog; true when it ended with OK or Start.
    bool OnDiskRecording();
    void OnStartDiskRecording();
    void StopDiskRecording();
    // The reader could not write into the recording files
    // (WM_RECORDING_FAILED): the recording stops with the file and the
    // system's reason said; the collection goes on.
    void OnRecordingFailed();
    // The port failed on every read for a while (WM_LINK_LOST with the
    // system's error number): the collection ends as after a failed command
    // and the person is told why.
    void OnLinkLost(int err);
    // The result files of the wave bursts beside the recording.
    void OpenWaveLogs(const std::string& dataPath);
    void CloseWaveLogs();
    // The wave history reads the results from the folder of the recording
    // (the folder of path; the current folder for a bare name).
    void SetWaveHistoryFolder(const std::string& path);

    // ---- New data (deploy_doc_newdata.cpp) ---------------------------------
    void OnNewData(int id);
    void UpdateViewsForRecord(int id);
    // The views a record just taken over refreshes, as bits: 1 data tabs,
    // 2 current graphs, 4 sensor graphs, 8 wave graphs.
    unsigned NewRecordRefresh(int id) const;
    void ShowWaveStatus();
    void UpdateCellSummary(const CCurrentData& profile);
    // Restarts the display filters and empties the records and views.
    virtual void Reset();
    // The 0-based index of the cell just below the surface for a pressure
    // and wave height; -1 when the plan has no cells.
    int SurfaceCellIndex(double pressure, double hm0) const;
    // Free bytes on the file system of a folder (the recording's own).
    virtual std::uint64_t FreeSpace(const std::string& folder) const;
    // Reads the records of a data file from a position (0: the whole file)
    // into the document's records, with the file's configuration and plan;
    // false when the file cannot be read (the records stay as they were).
    bool LoadLastDataFromFile(const std::string& path, std::uint64_t position);
    // The same for the newest non-empty ".qmr" file of the data folder;
    // path takes its name. False when there is none or it cannot be read.
    bool LoadLatestFile(std::string& path);
    void ForgetLatestFile() { m_strDownloadFolder.clear(); }
    // A record of the auxiliary device in slot index: kind 0 is its sensor
    // record, shown in the data tabs.
    void OnAuxData(int index, int kind);

    // ---- Playback (deploy_doc_playback.cpp) ---------------------------------
    // A recorded data file fed through the new-data path by the link's
    // playback worker; the data-record window; the file mark and mounting.
    void OnOpenFile();
    void OnDataRecord();
    void OnShowLast();
    void OnPlaybackFile();
    // Prepares the playback worker (paused); true when a playback is ready.
    bool StartPlayback();
    void OnPlay();
    void OnPause();
    void OnStep();
    void OnStopAndRewind();
    // The end of the file (or of a playback that is stopped): the worker is
    // woken, joined and the file closed.
    void OnPlaybackEnd();
    // The data-record window's choice: the measurement at a file position.
    void ShowDataRecord(std::uint64_t position);
    void OnDataRecordClosed();
    void OnMark();
    void OnMounting();
    // File position of the measurement last shown from the data file.
    std::uint64_t m_nDataRecordPos = 0;

    // ---- Wave processing (deploy_doc_waveproc.cpp) -------------------------
    // Opens the modeless wave-processing window preset from the processing
    // parameters, or brings the open one to the front.
    void OnZezoZurcessing();
    // The window's values become the processing parameters (and, with store,
    // the stored "ZezoZurc" and "Mounting" settings); the last wave burst is
    // processed again with them and the views show the new result. True when
    // a burst was processed again.
    bool ApplyZezoZurcessing(const WaveProcessingModel& model, bool store = false);
    void OnZezoZurcessingClosed();
    // The window is open.
    bool m_bZezoZurcessingOpen = false;
    // The last finished burst, kept while the next one is collected so that
    // new parameters can be applied to it.
    std::unique_ptr<CWaveData> m_lastBurst;
    void KeepLastBurst();

    // ---- Other commands (deploy_doc_other.cpp) ----------------------------
    // The auxiliary-device table edited on a copy, taken back after OK.
    void OnAuxDevices();
    // Dial Modem and Hang Up: the wait cursor only; no modem call is made.
    void OnDialModem();
    // The modem settings dialog; afterwards timer 1 runs every second while
    // the automatic download is on (deploy_doc_modem.cpp).
    void OnModem();
    // The Ulk load-processing settings, handed to the load record (deploy_doc_ulk.cpp).
    void OnUlkProcessing();
    UlkSettings m_ulkSettings;
    CUlkData m_ulk;
    // The data logger's firmware from a ".bin" file (deploy_doc_tallor.cpp).
    void OnTallorUpgrade();
    // The deployment log, the help documents and the maker's web pages,
    // opened in the desktop's application (deploy_doc_help.cpp).
    void OnViewLog();
    void OnQuickGuide();
    void OnReleaseNotes();
    void OnWebPage();
    void OnSupportPage();
    // The folder the help documents are looked for in.
    std::string HelpFolder() const;
    // The newest regular file of folder whose name ends in suffix (letter
    // case ignored; with nonEmpty, empty files are passed by); of two with the
    // same time the first found stays. Empty when there is none.
    static std::string NewestFileEndingWith(const std::string& folder, const std::string& suffix,
                                            bool nonEmpty = false);
    // Opens an existing file in the desktop's application; false after a
    // message when it is missing. A message also follows when the opener
    // cannot be started or ends with an error (it is waited for without
    // blocking).
    bool OpenForPerson(const std::string& path);
    // Opens a web address in the desktop's browser, with a message when it
    // cannot.
    void OpenWebPage(const std::string& address);
    // ---- Instrument checks and other starts (deploy_doc_checks.cpp) -------
    void OnStartWithRecorder();
    void OnStartSingleWaveBurst();
    // Start Sensors and Start Distance Check: the sensors-only collection.
    void OnStartSensors();
    void OnStartProbeCheck();
    void OnStartRangeCheck();
    void OnStartStageCheck();
    void OnStartTest();
    // Starts a check (CheckIndex) with the probe view in the right pane; a
    // failure after the connect closes the link and brings the graph tabs back.
    void RunCheck(int check);
    // Writes the plan and the start mode to the connected instrument; on a
    // failure the link is closed (with "Unable to write configuration!" when
    // the instrument refused it).
    bool WriteStartConfiguration(WORD mode);
    // The wait cursor for the life of a scope.
    struct WaitCursor {
        explicit WaitCursor(DocFrame& f) : frame(f) { frame.BeginWaitCursor(); }
        ~WaitCursor() { frame.EndWaitCursor(); }
        WaitCursor(const WaitCursor&) = delete;
        WaitCursor& operator=(const WaitCursor&) = delete;
        DocFrame& frame;
    };
    // ---- Sensor calibration and analog inputs (deploy_doc_calib.cpp) -------
    // Each calibration command connects, hands the link to its dialog for as
    // long as the dialog runs and disconnects afterwards, whatever happened.
    void OnSetPressureOffset();
    void OnSetZeroPressure();
    void OnCompassCalibration();
    void OnMagnetometerCalibration();
    void OnTemperatureCalibration();
    // The scaling of the two analog inputs, into the settings and the live scalers.
    void OnAnalogInputs();
    // The time constant of the tables' display filter; OK restarts the filters.
    void OnFilter();
    // The model the calibration dialogs get.
    CalibrationModel MakeCalibrationModel();

    // ---- Communication log (deploy_doc_online.cpp) -------------------------
    void AppendCommLog(const std::string& text, COLORREF color, int timeStamp);
    std::string CommLogName() const;

    // ---- Deployment summary and log (deploy_doc_summary.cpp) ---------------
    // Rebuilds m_strSummary (lines end in CR LF) with now (a date value) as
    // the current time: the instrument clock before a deployment starts, the
    // computer's clock when printing.
    void BuildDeploymentSummary(double now);
    // The summary built with the computer's clock, as the data views print it.
    const std::string& BuildSummaryForPrinting();
    // The short description of a companion-service deployment starting at
    // localStart (a date value).
    std::string BuildBrinemarSummary(double localStart) const;
    // The two impedance tests of the inductive coupler; false when the person
    // aborts the deployment.
    bool TestInductiveCoupler();
    // Appends the summary to the deployment's log file (m_strDeploymentLog).
    void WriteDeploymentLog();
    // The log file of the deployment: the document path with ".log" in place
    // of its extension, else the deployment name with ".log" in the current
    // folder.
    std::string DeploymentLogPath() const;

    // ---- Recorder deployment start and stop (deploy_doc_recorder.cpp) ------
    // The instrument started on its own recorder after every check and
    // question, the summary confirmed and the deployment log written.
    void OnStartRecorderDeployment();
    // The same for an instrument that a data logger polls over SDI-12.
    void OnStartSDI12Mode();
    // Stops a running instrument and reports its clock.
    void OnStopRecorderDeployment();
    // Asks whether to save the plan and saves it as a ".dep" file the person
    // chooses (proposedName + ".dep" offered), which becomes the document's
    // path; false (with its message) when the chosen file cannot be written.
    bool AskSaveDeployment(const std::string& proposedName);
    // "Deployment stopped!" with the computer's and the instrument's clock.
    void ReportDeploymentStopped();
    // The flags and views as after a collection: no run, no check, the graph
    // tabs back where a check replaced them.
    void EndCollectionState();
    // Writes the plan as a recorder deployment (serial output as set); on
    // failure the link is closed (with the message) and the result is false.
    bool WriteRecorderDeployment();
    // "Deployment failed!" with the hint for a full recorder or file table.
    static std::string DeploymentFailedText(std::uint64_t recorderFree, int files);
    // The SDI-12 address and bus of the last SDI-12 start (kept while the
    // program runs, not saved).
    char m_cSdi12Address = '0';
    int m_bSdi12Rs485 = 0;

    // ---- Companion-service deployment (deploy_doc_brinemar.cpp) -------------
    // The instrument started as a recorder deployment that streams, and
    // handed over to the companion service and its online program.
    void OnStartBrinemarDeployment();
    void OnStartBrinemarProgram();
    // Creates and starts the companion service's link for this deployment;
    // true when it runs (or there is no service to set up).
    bool SetUpBrinemarLink();
    // Marks the companion program running, starts it on the data folder and
    // puts its launcher on the desktop.
    void StartBrinemarProgram();
    // The next data file of the data folder without extension ("data_0013"
    // after "data_0012.qmr"), or the newest one with keepLast.
    std::string NextDataFileName(bool keepLast) const;
    // Points the recording at the companion data file and hands it over: to
    // the service (the file gets its header and is left to it) or to this
    // program's own disk recording.
    bool HandOverRecording(bool keepLast);
    // A time rounded up to the next whole ten minutes (seconds 0); a time on
    // a ten-minute mark stays.
    static double NextTenMinutes(double oleDate);
    // The companion service's state as the link library reports it
    // (1 stopped ... 4 running, 0 or less not installed or unknown); tests
    // stand in for the system's service manager through m_serviceStatus.
    int BrinemarServiceStatus() const;
    int (*m_serviceStatus)() = nullptr;

    // ---- Automatic resume and latest-file refresh (deploy_doc_resume.cpp) --
    // The resume at start-up ("rs"): connects without searching the baud
    // rate and, when the instrument is found measuring, marks the collection
    // as resumed and posts Start Data Collection. Nothing while collecting.
    void OnResumeCollection();
    // The baud-rate search the link uses: the "BaudSearch" setting, never
    // under the fixed-baud switch "am" nor during the resume's connect.
    bool BaudSearchOn() const;
    // Loads the newest data file of the data folder afresh and, when it was
    // read, refreshes the views of the profile and of the wave burst.
    bool ReloadLatestFile();
    // The periodic refresh of timer 1: in latest-file mode with the modem's
    // download number "fpHd", the newest data file is loaded afresh.
    bool RefreshLatestFileByTimer();
    // The companion program's notice that its results were updated
    // (wParam 0): the deployment name is saved and, in latest-file mode, the
    // newest data file is loaded afresh.
    void OnResultsUpdatedNotice();
    // The resume's connect runs without the baud-rate search.
    bool m_bResumeConnecting = false;

    // ---- Disk recording's file settings (deploy_doc_online.cpp) ------------
    // Runs the file settings dialog and takes its choices; false when it was
    // cancelled. start: it ended with "Start".
    bool RunDiskFilesDialog(bool& start);
    // The dialog for a recording start that has no name yet (or whose file
    // is not to be replaced): false when cancelled or the name stays empty
    // (the person is told why nothing is recorded).
    bool ChooseDiskFileToStart();

    // ---- Command-line switches --------------------------------------------
    const CCmdLineInfo& Switches() const { return *m_app.cmdInfo; }
    const DocAppInfo& App() const { return m_app; }

    // ---- Members -----------------------------------------------------------
    DeploySettings m_settings;

    // Run flags.
    int m_bAutoStarted = 0;
    int m_bCollecting = 0;
    int m_bPlayback = 0;
    int m_bCheckRunning = 0;
    int m_bDiskRecording = 0;
    int m_bRefreshDue = 0;
    int m_bLatestFileMode = 1;
    int m_bListenOnly = 0;
    int m_bBrinemarRunning = 0;
    int m_bResumed = 0;
    // The playback data-record window is open.
    bool m_bDataRecordOpen = false;
    // The last deployment file read was refused (the plan fell back to the defaults).
    bool m_lastLoadRefused = false;
    // The records' layout differs from the plan, and the person was told.
    bool m_layoutNoted = false;
    void NoteLayoutDifference();
    // The settings as last loaded or written (SettingsSnapshot's text).
    std::string m_savedSettings;
    std::string SettingsSnapshot() const;

    CConfig m_config;
    CDeviceDefinitions m_deviceDefs;
    CXqCtrl m_station;
    std::string m_strDeploymentLog;
    // The deployment summary and the state of the last coupler test: which
    // tests were skipped (-1 none, 1 test 1, 2 test 2, 3 both), the impedance
    // Z (-1 when ignored or not measured) and the impedance of test 1.
    std::string m_strSummary;
    int m_nCouplerCancel = -1;
    int m_nCouplerZ = -1;
    int m_nCouplerZ1 = -1;
    // Free bytes of the recorder, kept by the recorder deployment start.
    std::uint64_t m_nRecorderFree = 0;
    // The last records shown, of the instrument and of an auxiliary one.
    CCurrentData m_current;
    CSensorData m_sensor;
    CINSData m_ins;
    CScourData m_scour;
    // The wave burst being collected with its processing, and the wave
    // results read back from the daily result files.
    CWaveDataEx m_waveData;
    CWaveHistory m_waveHistory;
    // Scaling of analog inputs 1 and 2.
    std::array<CAnalogInput, 2> m_analog{};
    CCurrentData m_current2;
    CSensorData m_sensor2;
    std::string m_strDiskFile;
    std::string m_strDownloadFolder;
    double m_tStartPc = 0.0;
    double m_tStartInstrument = 0.0;
    CXqComm m_comm;
    CXqConf m_lastConf;

    // Online recording.
    std::int32_t m_nSplitLimit = 3600;
    std::int32_t m_nSamplesRecorded = 0;
    std::int64_t m_tRecordingStart = 0;
    std::int64_t m_tLastFreeSpaceCheck = 0;
    // The three-cell current summary of the last profile.
    struct CellSummary {
        double speed = 0.0;
        double direction = 0.0;
        double distance = 0.0;
    };
    std::array<CellSummary, 3> m_cellSummary{};
    // The last check structures as received.
    std::array<BYTE, 2062> m_probeRaw{};
    std::array<BYTE, 546> m_rangeRaw{};
    std::array<BYTE, 2082> m_stageRaw{};
    std::array<BYTE, 6148> m_testRaw{};
    // Display smoothing: one entry, then four groups of four beams.
    struct Filter {
        std::array<double, 3> value{};
        int first = 1;
        double oldWeight = 0.0;
        double newWeight = 1.0;
    };
    std::array<Filter, 17> m_filters{};
    alignas(8) XqProcPar m_procPar{};
    plat::BinaryFile m_commLogFile;

    // View options.
    int m_bLargeButtons = 0;
    int m_nColorScheme = kSchemeWhite;
    SchemeColors m_clrScheme{};
    SchemeColors m_clrSchemeChart{};

protected:
    plat::SettingsStore& Store() const;
    FileDialogs& Files() const { return *m_seams.files; }
    DialogHost& Dialogs() const { return *m_seams.dialogs; }
    DocFrame& Frame() const { return *m_seams.frame; }
    DocViews& Views() const { return *m_seams.views; }
    DesktopOpener& Opener() const { return m_seams.opener != nullptr ? *m_seams.opener : m_waitingOpener; }
    void ShowMessage(unsigned stringId, UINT flags = MB_OK) const;
    // Stops a running collection at close: the instrument is stopped unless
    // the person keeps it measuring; the link is closed in both cases.
    void CloseCollection();

    DocAppInfo m_app;
    DocSeams m_seams;
    CCmdLineInfo m_noSwitches;
    NullFileDialogs m_nullFiles;
    NullDialogHost m_nullDialogs;
    NullDocFrame m_nullFrame;
    NullDocViews m_nullViews;
    mutable WaitingOpener m_waitingOpener;
    // The serial port that opened last ("" none yet): a port refused in the
    // port settings gives way to it.
    std::string m_openedPort;
    std::string m_strPathName;
    std::string m_strTitle;
    bool m_bModified = false;
    bool m_bCommLogOpen = false;
    // Held while the newest data file is read.
    plat::CriticalSection m_downloadLock;

    // The blocks of the deployment summary, appended to m_strSummary.
    void BuildSummaryHeader(double now);
    void BuildSummaryProfile();
    void BuildSummarySensors();
    void BuildSummarySystem();
    void BuildSummaryZezoZurcessing();
    void BuildSummaryLogger();
    // One reading of the coupler impedance (signed).
    int MeasureCouplerImpedance();

private:
    // The compass and magnetometer commands around their dialog: the link
    // raised to 38400 baud (when raise), the dialog, the link set back.
    void RunMagDialog(bool compass, bool raise, bool restore);

    // Reads an opened-by-path data file into the records (the common part
    // of the two loaders).
    bool ReadDataFile(std::string path, std::uint64_t position);
};
