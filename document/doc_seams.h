// The document's ways to the person and the screen. The document is plain
// C++; the Qt program implements these in app/, views/ and dialogs/, tests
// implement them with scripted fakes. Message boxes go through plat::Prompt.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "document/color_scheme.h"
#include "document/deploy_settings.h"
#include "config/cconfig.h"
#include "config/device_definitions.h"
#include "config/xq_ctrl.h"
#include "platform/prompt.h"
#include "platform/win_types.h"

class CXqComm;

// How a modal dialog ended.
enum class DialogResult { OK, Cancel, Start, Update };

// Standard file dialogs. filter: pairs "description | patterns;" separated by
// " | " and ended by " ||", as the program's filters are written.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // An existing file; false when the person cancelled.
    virtual bool OpenFile(const std::string& title, const std::string& filter, const std::string& initialPath,
                          std::string& path) = 0;
    // A file to write; defaultExt (".dep") is added when the name has none.
    virtual bool SaveFile(const std::string& title, const std::string& filter, const std::string& defaultExt,
                          const std::string& initialPath, std::string& path) = 0;
    // A folder; the initial folder when the person cancelled.
    virtual std::string BrowseForFolder(const std::string& title, const std::string& initialFolder) = 0;
};

// The modal dialogs the document opens: one call per dialog, on a plain
// model that the dialog edits; the document copies the model back only
// after OK (or Start/Update where a dialog has them). Every call has a
// default that ends as Cancel, so fakes implement only what a test uses.
struct AboutModel {
    std::string title;    // "QUMO ZLR"
    std::string version;  // "Version 2.00.02"
};

// The planning sheet: working copies of the plan and the station record, the
// switches that add its pages, and what its pages show of the instrument.
// Start is the sheet's start command (109), Update its "Update" button (110).
struct PlanningModel {
    CConfig config;
    CXqCtrl station;
    bool switchZ = false;         // the Station page
    bool switchQm = false;        // the advanced wave-processing page
    bool expert = false;          // the hardware pages
    bool ovi = false;             // the recorder-module controls
    bool freeSamples = false;     // "ws": the sample count can be typed
    bool diagnostics = false;     // "diag"
    bool oviModule = false;       // the instrument answered through the recorder module
    const CDeviceDefinitions* deviceDefs = nullptr;
    std::string headSerial;       // the instrument's head serial number
};

// The set-clock dialog: date and time of day (date values), the PC-time box,
// and whether it asks before a deployment ("Yes" / "No").
struct SetClockModel {
    int deployment = 0;
    double date = 0.0;
    double timeOfDay = 0.0;
    int usePcTime = 1;
};

// The disk-recording file settings: base name and folder, the files written,
// the size limit and what happens at it. waveProcessing shows the wave
// spectrum box.
struct DiskFilesModel {
    std::string baseName;
    int binary = 0;
    int ascii = 0;
    int waveSpectrum = 0;
    int marker = 0;
    int autoName = 0;
    int maxSize = 0;
    std::uint32_t maxLength = 0;
    int unit = 0;        // 0 samples, 1 hours, 2 minutes, 3 seconds
    int onMaxSize = 0;   // 0 create a new file, 1 stop recording
    int append = 0;
    bool waveProcessing = false;
};

// The serial-port settings: the port (a device path, chosen or typed), the
// link's rate and the recorder/upgrade rate, the read time-out (s), the
// USB-serial latency (ms), the break kind, the baud-rate search and the SD
// card. locked: the port is in use, so the port and both rate lists cannot
// change. fastDriver: the port's adapter takes the highest rates (and has a
// latency timer); expert and ovi are the switches that widen the dialog.
struct CommModel {
    std::string port;
    int baudRate = 9600;
    int highBaudRate = 115200;
    int locked = 0;
    int hardBreak = 0;
    int latency = 2;
    int timeout = 1;
    int search = 1;
    int sdCard = 0;
    int rts = 0;
    bool fastDriver = false;
    bool expert = false;
    bool ovi = false;
};

// The terminal and the serial CT sensor set-up.
class CXqComm;
class DocFrame;
// The terminal talks over the document's link, which the document has opened;
// it writes the link state into the frame's status pane 2.
struct TerminalModel {
    CXqComm* link = nullptr;
    DocFrame* frame = nullptr;
    FileDialogs* files = nullptr;
};
// The CT sensor's port (a device path), rate, model (0 the SI model, else the
// SM model) and the samples it averages.
struct CtSensorModel {
    std::string port;
    int baudRate = 9600;
    int sensorModel = 0;
    int average = 10;
};

// Playback and processing dialogs: the data file and the rate (ms between
// records) of a playback, the tag of a data-file mark, the time constant of
// the display filter and the mounting height (m) of the wave processing.
struct PlaybackModel {
    std::string path;
    int rate = 0;
};
struct FileMarkModel {
    std::string tag;
};
struct FilterModel {
    double timeConstant = 0.0;
};
struct MountingModel {
    double height = 0.0;
};

class CDeployDoc;

// The auxiliary devices: a copy of the settings' slot count and slots.
struct AuxDevicesModel {
    int count = 0;
    std::array<AuxDeviceSlot, DeploySettings::kMaxAuxDevices> devices{};
};
// Start With Recorder: the deployment name (6 characters) and comment (80).
struct StartRecModel {
    std::string name;
    std::string comment;
};

// Sensor calibration dialogs: they take over the connected link while they
// run (its records come to them) and stop the instrument when they close.
// colors: the document's display colours in chart form; files: where the
// dialogs ask for the files they write.
struct CalibrationModel {
    CXqComm* comm = nullptr;
    const SchemeColors* colors = nullptr;
    FileDialogs* files = nullptr;
    bool expert = false;       // "x": the compass dialog offers Reset axis scaling
    bool showSave = false;     // the head configuration export ("mag")
    bool production = false;   // "prod": the pressure dialog shows the head's pressure words
};

// The scaling of the two analog inputs, in the order the settings keep it:
// conversions (0 none, 1 oxygen saturation to mg/l), labels, units, the
// sensor range (V), the engineering range and the offset of each input.
struct AnalogInputsModel {
    int conversion1 = 0, conversion2 = 0;
    std::string label1, label2, unit1, unit2;
    double sensorMin1 = 0.0, sensorMax1 = 5.0, sensorMin2 = 0.0, sensorMax2 = 5.0;
    double unitMin1 = 0.0, unitMax1 = 65535.0, unitMin2 = 0.0, unitMax2 = 65535.0;
    double offset1 = 0.0, offset2 = 0.0;
};

// Recorder deployment: the deployment dialog (start, name, comment and the
// three outputs, each with whether the person may change it), the summary
// to confirm, and the SDI-12 start. textEntry asks for the variant whose
// start is a text field (startDate then holds the whole start); a host that
// cannot create the picker dialog sets notCreated and returns Cancel.
struct DeploymentOutputs {
    bool tellTaleAllowed = true;
    bool tellTale = false;
    bool modemAllowed = true;
    bool modem = false;
    bool serialAllowed = true;
    bool serial = false;
};
struct DeploymentModel {
    int startMode = 0;        // 0 "Start At:", 1 "Start Now!"
    double startDate = 0.0;   // date value: the day (the whole start with textEntry)
    double startTime = 0.0;   // date value: its time of day
    std::string name;         // at most 6 characters
    std::string comment;      // at most 80 characters
    DeploymentOutputs outputs;
    bool textEntry = false;
    bool notCreated = false;
};

// A text shown read-only for confirmation; OK is the confirming button.
struct ConfirmModel {
    std::string text;
    std::string confirmCaption = "Confirm";
};

// The companion-service deployment: the data folder, the start (local
// time: the day and its time of day) and the comment; then the short summary
// to confirm with the full one behind its "Details".
struct BrinemarDeploymentModel {
    std::string dataFolder;
    double startDate = 0.0;
    double startTime = 0.0;
    std::string comment;
};
struct ConfirmKwModel {
    std::string summary;
    std::string details;
};
// Why the companion data folder cannot take the data files, as the message
// to show; empty when it can. An empty folder, one that cannot be created (a
// missing folder is created here) or one in which no file can be written
// is refused.
std::string BrinemarFolderRefusal(const std::string& folder);

// The SDI-12 start: the one-character address and the RS-485 bus.
struct Sdi12Model {
    std::string address;
    int rs485 = 0;
};
// The recorder data retrieval and SD-card dialogs work on models that hold
// the instrument link (document/recorder_dialogs.h).
class DataRetrievalModel;
class SdCardModel;
class DataConversionModel;
struct CustomConvertModel;
// The wave-processing window's values (document/wave_processing.h).
struct WaveProcessingModel;

// Other document commands: the modem settings (with the plan and rate its
// OK checks the connection interval against) and the Ulk load processing.
struct ModemModel {
    CConfig config;
    int baudRate = 9600;
    bool waveProcessing = false;   // "wp": the conversion options offer the wave outputs
    int autoDownload = 0;
    int startTime = 0;
    int connectInterval = 30;   // minutes
    int maxRedials = 3;
    int redialWait = 10;        // s
    std::string phoneNumber;
    std::string initString;
    int dialTimeout = 60;       // s
    std::string dataFolder;
    std::string asciiFolder;
    int exportAscii = 0;
    int recorderAddress = 0;
    ExportOptions options;
};
struct UlkProcessingModel;

class DialogHost {
public:
    virtual ~DialogHost() = default;
    virtual DialogResult RunAbout(const AboutModel&) { return DialogResult::OK; }
    virtual DialogResult RunPlanning(PlanningModel&) { return DialogResult::Cancel; }
    virtual DialogResult RunSetClock(SetClockModel&) { return DialogResult::Cancel; }
    virtual DialogResult RunDiskFiles(DiskFilesModel&) { return DialogResult::Cancel; }
    virtual DialogResult RunComm(CommModel&) { return DialogResult::Cancel; }
    // The terminal and the CT sensor set-up.
    virtual DialogResult RunTerminal(TerminalModel&) { return DialogResult::Cancel; }
    virtual DialogResult RunCtSensor(CtSensorModel&) { return DialogResult::Cancel; }
    // Recorder deployment start.
    virtual DialogResult RunDeployment(DeploymentModel&) { return DialogResult::Cancel; }
    virtual DialogResult RunConfirm(ConfirmModel&) { return DialogResult::Cancel; }
    virtual DialogResult RunStartSdi12(Sdi12Model&) { return DialogResult::Cancel; }
    // Companion-service deployment.
    virtual DialogResult RunBrinemarDeployment(BrinemarDeploymentModel&) { return DialogResult::Cancel; }
    virtual DialogResult RunConfirmKw(ConfirmKwModel&) { return DialogResult::Cancel; }
    // The font dialog, screen fonts only.
    virtual DialogResult ChooseFont(LogFont&) { return DialogResult::Cancel; }
    // Playback and processing dialogs.
    virtual DialogResult RunPlayback(PlaybackModel&) { return DialogResult::Cancel; }
    virtual DialogResult RunFileMark(FileMarkModel&) { return DialogResult::Cancel; }
    virtual DialogResult RunFilter(FilterModel&) { return DialogResult::Cancel; }
    virtual DialogResult RunMounting(MountingModel&) { return DialogResult::Cancel; }
    // The modeless data-record window listing the measurements of a data
    // file; it shows the chosen one through the document and tells it when
    // it closes (CDeployDoc::ShowDataRecord, OnDataRecordClosed). False when
    // no window could be opened. ActivateDataRecord brings the open one to
    // the front.
    virtual bool OpenDataRecord(CDeployDoc&, const std::string& /*path*/) { return false; }
    virtual void ActivateDataRecord() {}
    // The auxiliary-device table.
    virtual DialogResult RunAuxDevices(AuxDevicesModel&) { return DialogResult::Cancel; }
    // Instrument checks: the start-with-recorder dialog.
    virtual DialogResult RunStartRec(StartRecModel&) { return DialogResult::Cancel; }
    // Sensor calibration and analog inputs.
    virtual DialogResult RunCompassCalib(CalibrationModel&) { return DialogResult::Cancel; }
    virtual DialogResult RunMagnetometerCalib(CalibrationModel&) { return DialogResult::Cancel; }
    virtual DialogResult RunPressureCalib(CalibrationModel&) { return DialogResult::Cancel; }
    virtual DialogResult RunTemperatureCalib(CalibrationModel&) { return DialogResult::Cancel; }
    // "Place the instrument in air and press OK."
    virtual DialogResult RunZeroPressure() { return DialogResult::Cancel; }
    virtual DialogResult RunAnalogInputs(AnalogInputsModel&) { return DialogResult::Cancel; }
    // Recorder data retrieval (ends with OK, "Done") and the SD-card listing.
    virtual DialogResult RunDataRetrieval(DataRetrievalModel&) { return DialogResult::Cancel; }
    virtual DialogResult RunSdCard(SdCardModel&) { return DialogResult::Cancel; }
    // The data conversion dialog (ends with "Done").
    virtual DialogResult RunDataConversion(DataConversionModel&) { return DialogResult::Cancel; }
    // The conversion options, shown before files of one kind are converted.
    virtual DialogResult RunCustomConvert(CustomConvertModel&) { return DialogResult::Cancel; }
    // Other document commands: the modem settings and the Ulk load processing.
    virtual DialogResult RunModem(ModemModel&) { return DialogResult::Cancel; }
    virtual DialogResult RunUlkProcessing(UlkProcessingModel&) { return DialogResult::Cancel; }
    // The modeless wave-processing window, preset with the model; its Apply
    // and OK go to CDeployDoc::ApplyZezoZurcessing, and it tells the document
    // when it closes (OnZezoZurcessingClosed). False when no window could be
    // opened. ActivateZezoZurcessing brings the open one to the front.
    virtual bool OpenZezoZurcessing(CDeployDoc&, const WaveProcessingModel&) { return false; }
    virtual void ActivateZezoZurcessing() {}
};

// The main window as the document sees it.
class DocFrame {
public:
    virtual ~DocFrame() = default;
    // Pane 1 notices, pane 2 link state, pane 3 link text.
    virtual void SetStatusPaneText(int pane, const std::string& text) = 0;
    // Pane 1 in colours (text colour, background; 0x00BBGGRR).
    virtual void SetStatusPaneTextColor(const std::string& text, COLORREF textColor, COLORREF background) = 0;
    virtual void ResetStatusPaneColor() = 0;
    // The document's title ("Untitled", the file name); the frame composes
    // the window title from it.
    virtual void SetDocumentTitle(const std::string& title) = 0;
    // Timer 1 (automatic start, automatic download) repeats at the period
    // it was set with; timer 2 (clock synchronisation) is one-shot, re-armed
    // by its handler where needed.
    virtual void SetTimer(int id, unsigned ms) = 0;
    virtual void KillTimer(int id) = 0;
    virtual bool TimerArmed(int id) const = 0;
    // The wait cursor around work of the program's own (a computation, a
    // file read); the link's work shows it through LinkBusy.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // The link talks to the instrument on the GUI thread now: the wait
    // cursor shows until the program waits for the person again (its event
    // loop runs). Called at every exchange; the one place that shows the
    // link's busy state.
    virtual void LinkBusy() {}
    // Toolbar buttons of 36 x 36 (large) or 24 x 24 pixels.
    virtual void SetLargeButtons(bool large) = 0;
    // Redraws the whole window and all its children.
    virtual void RedrawAll() = 0;
    // Queues a command as if the person chose it.
    virtual void PostCommand(UINT id) = 0;
    // Widens the window to the width the wide status bar of the data
    // logger's instruments needs (only with flag set).
    virtual void EnsureMinimumWidth(bool /*flag*/) {}
    // A text after the window title (" - [Brinemar running]"); empty: none.
    virtual void SetTitleSuffix(const std::string& /*suffix*/) {}
    // ---- Progress of long link operations
    // The progress window that the link shows during its long operations
    // (baud-rate search, firmware and data-logger upgrades, uploads, erase,
    // calibration, recorder reads): a message line, a bar with its
    // percentage and Cancel. It stays in front of the main window and keeps
    // the program painting between the operation's steps; the document hands
    // it to its link for the link's whole life. Null: no window, the
    // operations run as before without one.
    virtual plat::Progress* LinkProgress() { return nullptr; }
};

// What the right pane of the main window shows.
enum RightPane : int { kRightPaneProbe = 111, kRightPaneGraphs = 112 };

// The views (data tabs, graph tabs or probe view) as the document sees them.
class DocViews {
public:
    virtual ~DocViews() = default;
    // hint: 0 or the number of cells of the plan.
    virtual void UpdateAllViews(long hint) = 0;
    // The graph tabs re-apply the settings (colours, fonts, spans).
    virtual void ApplyGraphSettings(int flag) = 0;
    // The probe view (while a check runs) takes the new colours.
    virtual void ApplyProbeColorScheme() = 0;
    // The data tabs take a new table font.
    virtual void SetDataViewFont(const LogFont& font) = 0;
    // The visible data tab shows the document's latest records.
    virtual void UpdateActiveDataView() {}
    // The graph tabs redraw their current-profile, sensor or wave graphs.
    virtual void UpdateCurrentGraphs() {}
    virtual void UpdateSensorGraphs() {}
    virtual void UpdateWaveGraphs() {}
    // The right pane shows the probe view instead of the graph tabs.
    virtual bool ProbeViewShown() const { return false; }
    // The graph tabs: the time span (s) of the sweeps, a redraw of every
    // graph from the document's records, and every graph emptied.
    virtual void SetGraphTimeSpan(int /*seconds*/) {}
    virtual void RedrawAllGraphs() {}
    virtual void ClearAllGraphs() {}
    // Instrument checks: the right pane becomes the probe view set up for a
    // check index (kRightPaneProbe) or the graph tabs (kRightPaneGraphs);
    // the probe view draws the latest check record of an id; a single wave
    // burst shows the "Wave Header" and "Wave Vel" tabs.
    virtual void ShowProbeView(int /*kind*/, int /*mode*/) {}
    virtual void AddProbeData(int /*id*/) {}
    virtual void ShowWaveBurstTabs() {}
    // The analog-input chart and sweep take the new scaling; the data tabs redraw.
    virtual void RefreshAnalogInputs() {}
};

// Seams that do nothing, for a document without a screen.
class NullFileDialogs final : public FileDialogs {
public:
    bool OpenFile(const std::string&, const std::string&, const std::string&, std::string&) override { return false; }
    bool SaveFile(const std::string&, const std::string&, const std::string&, const std::string&,
                  std::string&) override
    {
        return false;
    }
    std::string BrowseForFolder(const std::string&, const std::string& initial) override { return initial; }
};

class NullDialogHost final : public DialogHost {};

class NullDocFrame final : public DocFrame {
public:
    void SetStatusPaneText(int, const std::string&) override {}
    void SetStatusPaneTextColor(const std::string&, COLORREF, COLORREF) override {}
    void ResetStatusPaneColor() override {}
    void SetDocumentTitle(const std::string&) override {}
    void SetTimer(int, unsigned) override {}
    void KillTimer(int) override {}
    bool TimerArmed(int) const override { return false; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    void SetLargeButtons(bool) override {}
    void RedrawAll() override {}
    void PostCommand(UINT) override {}
};

class NullDocViews final : public DocViews {
public:
    void UpdateAllViews(long) override {}
    void ApplyGraphSettings(int) override {}
    void ApplyProbeColorScheme() override {}
    void SetDataViewFont(const LogFont&) override {}
};
