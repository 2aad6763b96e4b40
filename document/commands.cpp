/*
 * Describes the program's commands as data and answers what a menu or toolbar needs to know about
 * them. Commands() holds a row per command with its label, shortcut, route, handler, enable rule
 * and tick rule; MainMenu() and ToolbarButtons() refer to rows by id, and FindCommand() leads from
 * the id to the row. IsEnabled() and IsChecked() put a row's rules to the document's state, while
 * IsItemShown() and IsTopMenuShown() decide from the command-line switches and the companion
 * program's presence what appears. The lists are built on first use and stay unchanged, so
 * pointers into them remain valid.
 */
#include "document/commands.h"

#include "document/cmd_line_info.h"
#include "document/deploy_doc.h"

namespace cmd {
namespace {

// Enable rules.
bool SdiMode(const CDeployDoc& d)
{
    // The plan's SDI-12 mode flag (block offset 1198).
    return d.m_config.SerialCtSensor == 1;
}
// Leaves the SDI-12 flag out of account, so commands with this rule, among them kStartSdi12Mode
// and kStopRecorderDeployment, stay available while that mode is set.
bool Idle(const CDeployDoc& d)
{
    return d.m_bCollecting == 0;
}
// Stricter than Idle: with SerialCtSensor at 1 and no collection running, kStartDataCollection is
// off while kStartSensors, which uses Idle, is still on.
bool StartRule(const CDeployDoc& d)
{
    return !SdiMode(d) && d.m_bCollecting == 0;
}
// Does not ask whether a collection is running, so OnStopDataCollection can be reached with
// m_bCollecting at 0.
bool StopCollectionRule(const CDeployDoc& d)
{
    return !SdiMode(d);
}
// Exact opposite of DiskRecording below, so one of the start and stop recording commands is
// enabled at a time, never both.
bool NotDiskRecording(const CDeployDoc& d)
{
    return d.m_bDiskRecording == 0;
}
// Also governs kMark, so a mark can be asked for only while a recording is on.
bool DiskRecording(const CDeployDoc& d)
{
    return d.m_bDiskRecording != 0;
}
// Any one of the three conditions is enough to hold back both New and Open: a running collection,
// an open data record, or a nonzero autoDownload setting. Save and Save As have no such rule.
bool FileNewOpenRule(const CDeployDoc& d)
{
    return d.m_bCollecting == 0 && !d.m_bDataRecordOpen && d.m_settings.autoDownload == 0;
}
// StartRule with one more condition: a plan whose WpEnabled is not 0 also turns the single burst
// off.
bool SingleWaveBurstRule(const CDeployDoc& d)
{
    return d.m_bCollecting == 0 && d.m_config.WpEnabled == 0 && !SdiMode(d);
}
// The worker of m_comm is tested apart from the collection flag, so the command is held back while
// the worker runs even when m_bCollecting is 0. A playback already under way holds it back too.
bool PlaybackFileRule(const CDeployDoc& d)
{
    return d.m_bCollecting == 0 && !d.m_comm.WorkerRunning() && d.m_bPlayback == 0;
}
// Applies to kDialModem only. kHangUp has no rule, so it can still be chosen once m_keepPortOpen
// is set.
bool DialModemRule(const CDeployDoc& d)
{
    return d.m_comm.m_keepPortOpen == 0 && d.m_bCollecting == 0;
}

// Check marks.
bool LatestFileMode(const CDeployDoc& d)
{
    // Ticks kShowLast; the item is a switch whose state lives in the document.
    return d.m_bLatestFileMode != 0;
}
bool LargeButtons(const CDeployDoc& d)
{
    return d.m_bLargeButtons != 0;
}
// A tick rule is a plain function taking just the document, so the scheme to compare with is fixed
// as a template argument, giving one function per menu row. An index outside 0 to 3 ticks none of
// the four rows, although SchemeTable would draw it as Black.
template <int Scheme>
bool SchemeIs(const CDeployDoc& d)
{
    return d.m_nColorScheme == Scheme;
}

// Handlers.
void FileNew(CDeployDoc& d, UINT)
{
    // The handlers give the document's methods the one signature the table needs: a document and
    // the id of the command chosen.
    d.OnFileNew();
}
void FileOpen(CDeployDoc& d, UINT)
{
    d.OnFileOpen();
}
void FileSave(CDeployDoc& d, UINT)
{
    d.OnFileSave();
}
void FileSaveAs(CDeployDoc& d, UINT)
{
    d.OnFileSaveAs();
}
// The one handler that passes the id on. The four colour rows share it, and OnColorScheme learns
// from the id which scheme was picked.
void ColorScheme(CDeployDoc& d, UINT id)
{
    d.OnColorScheme(id);
}
void LargeButtonsCmd(CDeployDoc& d, UINT)
{
    d.OnLargeButtons();
}
void FormatCmd(CDeployDoc& d, UINT)
{
    d.OnFormat();
}
void UseExisting(CDeployDoc& d, UINT)
{
    d.OnUseExisting();
}
void LoadFromInstrument(CDeployDoc& d, UINT)
{
    d.OnLoadFromInstrument();
}
void EraseRecorder(CDeployDoc& d, UINT)
{
    d.OnEraseRecorder();
}
void LoadFromFile(CDeployDoc& d, UINT)
{
    d.OnLoadFromFile();
}
void SetClockCmd(CDeployDoc& d, UINT)
{
    d.OnSetClock();
}
void SerialPortCmd(CDeployDoc& d, UINT)
{
    d.OnSerialPort();
}
void ConnectCmd(CDeployDoc& d, UINT)
{
    d.OnConnect();
}
void FirmwareUpgradeCmd(CDeployDoc& d, UINT)
{
    d.OnFirmwareUpgrade();
}
// Serves kSensorHead and kPointeloProbe alike; the id is dropped, so both rows do exactly the
// same.
void SensorHeadCmd(CDeployDoc& d, UINT)
{
    d.OnSensorHeadCommand();
}
// Terminal, probe, gain table and CT sensor.
void TerminalCmd(CDeployDoc& d, UINT)
{
    d.OnTerminal();
}
void GainTableCmd(CDeployDoc& d, UINT)
{
    d.OnGainTable();
}
void SerialCtSensorCmd(CDeployDoc& d, UINT)
{
    d.OnSerialCTSensor();
}
void StartCollectionCmd(CDeployDoc& d, UINT)
{
    d.OnStartDataCollection();
}
void StopCollectionCmd(CDeployDoc& d, UINT)
{
    d.OnStopDataCollection();
}
void DiskRecordingCmd(CDeployDoc& d, UINT)
{
    d.OnDiskRecording();
}
void StartDiskRecordingCmd(CDeployDoc& d, UINT)
{
    d.OnStartDiskRecording();
}
// Goes to StopDiskRecording directly, so choosing the command does the same as a call to that
// method from elsewhere.
void StopDiskRecordingCmd(CDeployDoc& d, UINT)
{
    d.StopDiskRecording();
}
// Recorder deployment.
void StartRecorderDeploymentCmd(CDeployDoc& d, UINT)
{
    d.OnStartRecorderDeployment();
}
void StartSdi12ModeCmd(CDeployDoc& d, UINT)
{
    d.OnStartSDI12Mode();
}
void StopRecorderDeploymentCmd(CDeployDoc& d, UINT)
{
    d.OnStopRecorderDeployment();
}
// Recorder data retrieval and the SD card.
void RecorderDataRetrievalCmd(CDeployDoc& d, UINT)
{
    d.OnRecorderDataRetrieval();
}
void SdMemoryCardCmd(CDeployDoc& d, UINT)
{
    d.OnSdMemoryCard();
}
void DataConversionCmd(CDeployDoc& d, UINT)
{
    d.OnDataConversion();
}

// Playback, data record, file mark and mounting.
void OpenFileCmd(CDeployDoc& d, UINT)
{
    d.OnOpenFile();
}
void DataRecordCmd(CDeployDoc& d, UINT)
{
    d.OnDataRecord();
}
void ShowLastCmd(CDeployDoc& d, UINT)
{
    d.OnShowLast();
}
void PlaybackFileCmd(CDeployDoc& d, UINT)
{
    d.OnPlaybackFile();
}
void PlayCmd(CDeployDoc& d, UINT)
{
    d.OnPlay();
}
void PauseCmd(CDeployDoc& d, UINT)
{
    d.OnPause();
}
void StepCmd(CDeployDoc& d, UINT)
{
    d.OnStep();
}
void StopAndRewindCmd(CDeployDoc& d, UINT)
{
    d.OnStopAndRewind();
}
void MarkCmd(CDeployDoc& d, UINT)
{
    d.OnMark();
}
void MountingCmd(CDeployDoc& d, UINT)
{
    d.OnMounting();
}
// The wave-processing window.
void WaveProcessingCmd(CDeployDoc& d, UINT)
{
    // The menu item for this sits in a popup that IsTopMenuShown reveals only when
    // m_bZezoZurcessing is set, which the "wp" switch does.
    d.OnZezoZurcessing();
}
// Instrument checks and the other online starts.
void StartWithRecorderCmd(CDeployDoc& d, UINT)
{
    d.OnStartWithRecorder();
}
void StartProbeCheckCmd(CDeployDoc& d, UINT)
{
    d.OnStartProbeCheck();
}
void StartRangeCheckCmd(CDeployDoc& d, UINT)
{
    d.OnStartRangeCheck();
}
void StartStageCheckCmd(CDeployDoc& d, UINT)
{
    d.OnStartStageCheck();
}
void StartTestCmd(CDeployDoc& d, UINT)
{
    d.OnStartTest();
}
void StartSingleWaveBurstCmd(CDeployDoc& d, UINT)
{
    d.OnStartSingleWaveBurst();
}
// Shared by kStartSensors and kStartDistanceCheck, which differ in label and shortcut but reach
// the same method.
void StartSensorsCmd(CDeployDoc& d, UINT)
{
    d.OnStartSensors();
}

// Auxiliary devices and the modem dial commands.
void AuxDevicesCmd(CDeployDoc& d, UINT)
{
    d.OnAuxDevices();
}
// Serves both kDialModem and kHangUp. The id is not passed on, so OnDialModem cannot tell from the
// call which of the two was chosen.
void DialModemCmd(CDeployDoc& d, UINT)
{
    d.OnDialModem();
}
// Sensor calibration and analog inputs.
void SetPressureOffsetCmd(CDeployDoc& d, UINT)
{
    d.OnSetPressureOffset();
}
void SetZeroPressureCmd(CDeployDoc& d, UINT)
{
    d.OnSetZeroPressure();
}
void CompassCalibrationCmd(CDeployDoc& d, UINT)
{
    d.OnCompassCalibration();
}
void MagnetometerCalibrationCmd(CDeployDoc& d, UINT)
{
    d.OnMagnetometerCalibration();
}
void TemperatureCalibrationCmd(CDeployDoc& d, UINT)
{
    d.OnTemperatureCalibration();
}
void AnalogInputsCmd(CDeployDoc& d, UINT)
{
    d.OnAnalogInputs();
}
void FilterCmd(CDeployDoc& d, UINT)
{
    d.OnFilter();
}
// Companion-service deployment.
void StartBrinemarDeploymentCmd(CDeployDoc& d, UINT)
{
    d.OnStartBrinemarDeployment();
}
// Has no enable rule in the table, unlike the deployment command above, which waits until no
// collection is running.
void StartBrinemarProgramCmd(CDeployDoc& d, UINT)
{
    d.OnStartBrinemarProgram();
}

// Other document commands: modem settings, Ulk processing, data-logger
// upgrade, deployment log, help documents and web pages.
void ModemCmd(CDeployDoc& d, UINT)
{
    d.OnModem();
}
void UlkProcessingCmd(CDeployDoc& d, UINT)
{
    d.OnUlkProcessing();
}
void TallorUpgradeCmd(CDeployDoc& d, UINT)
{
    d.OnTallorUpgrade();
}
void ViewLogCmd(CDeployDoc& d, UINT)
{
    d.OnViewLog();
}
void QuickGuideCmd(CDeployDoc& d, UINT)
{
    d.OnQuickGuide();
}
void ReleaseNotesCmd(CDeployDoc& d, UINT)
{
    d.OnReleaseNotes();
}
void WebPageCmd(CDeployDoc& d, UINT)
{
    d.OnWebPage();
}
void SupportPageCmd(CDeployDoc& d, UINT)
{
    d.OnSupportPage();
}

// Short names for the table's route column. Rows marked D need a handler here; rows marked F have
// none and are told apart by their route in IsEnabled.
constexpr Route D = Route::Document;
constexpr Route F = Route::Frame;

}  // namespace

// The columns are id, menu text, shortcut, route, handler, enable rule and tick rule. A null
// enable rule means no restriction and a null tick rule means no tick. A shortcut is written
// twice, after the tab in the menu text and again in its own column, as in "&New\tCtrl+N" and
// "Ctrl+N", so a change must be made in both places.
const std::vector<Command>& Commands()
{
    // Being a local static, the table is built on the first call and shared by later ones. The
    // pointers FindCommand returns depend on it never being copied or changed.
    static const std::vector<Command> table = {
        // File.
        {kFileNew, "&New\tCtrl+N", "Ctrl+N", D, FileNew, FileNewOpenRule, nullptr},
        {kFileOpen, "&Open...\tCtrl+O", "Ctrl+O", D, FileOpen, FileNewOpenRule, nullptr},
        {kFileSave, "&Save\tCtrl+S", "Ctrl+S", D, FileSave, nullptr, nullptr},
        {kFileSaveAs, "Save &As...", "", D, FileSaveAs, nullptr, nullptr},
        {kFilePrint, "&Print...\tCtrl+P", "Ctrl+P", F, nullptr, nullptr, nullptr},
        {kFilePrintPreview, "Print Pre&view", "", F, nullptr, nullptr, nullptr},
        {kFilePrintSetup, "P&rint Setup...", "", F, nullptr, nullptr, nullptr},
        {kAppExit, "E&xit", "", F, nullptr, nullptr, nullptr},
        // Communication.
        {kSerialPort, "&Serial Port...\tAlt+S", "Alt+S", D, SerialPortCmd, nullptr, nullptr},
        {kTerminal, "&Terminal Emulator...\tAlt+T", "Alt+T", D, TerminalCmd, Idle, nullptr},
        {kConnect, "&Connect\tAlt+C", "Alt+C", D, ConnectCmd, Idle, nullptr},
        {kModem, "&Modem...", "", D, ModemCmd, nullptr, nullptr},
        {kDialModem, "&Dial Modem", "", D, DialModemCmd, DialModemRule, nullptr},
        {kHangUp, "&Hang Up", "", D, DialModemCmd, nullptr, nullptr},
        {kAuxDevices, "&Auxilary Devices...", "", D, AuxDevicesCmd, Idle, nullptr},
        // Configuration.
        {kFirmwareUpgrade, "&Firmware Upgrade...", "", D, FirmwareUpgradeCmd, Idle, nullptr},
        {kSensorHead, "Sensor &Head...", "", D, SensorHeadCmd, Idle, nullptr},
        {kTallorUpgrade, "&Tallor FW Upgrade...", "", D, TallorUpgradeCmd, Idle, nullptr},
        // Probe, gain table and CT sensor.
        {kPointeloProbe, "&Pointelo Probe...", "", D, SensorHeadCmd, Idle, nullptr},
        {kGainTable, "&Gain Table...", "", D, GainTableCmd, Idle, nullptr},
        {kSerialCtSensor, "Serial &CT Sensor...", "", D, SerialCtSensorCmd, Idle, nullptr},
        // Deployment.
        {kUseExisting, "Use &Existing\tCtrl+D", "Ctrl+D", D, UseExisting, nullptr, nullptr},
        {kLoadFromInstrument, "Load From &Instrument", "", D, LoadFromInstrument, Idle, nullptr},
        {kLoadFromFile, "Load From &File...", "", D, LoadFromFile, nullptr, nullptr},
        {kStartRecorderDeployment, "&Start Recorder Deployment...", "", D, StartRecorderDeploymentCmd, Idle, nullptr},
        {kStartSdi12Mode, "Start S&DI-12 Mode...", "", D, StartSdi12ModeCmd, Idle, nullptr},
        {kStopRecorderDeployment, "S&top Recorder Deployment", "", D, StopRecorderDeploymentCmd, Idle, nullptr},
        {kRecorderDataRetrieval, "Recorder Data &Retrieval...\tCtrl+A", "Ctrl+A", D, RecorderDataRetrievalCmd, Idle, nullptr},
        {kDataConversion, "Data &Conversion...", "", D, DataConversionCmd, nullptr, nullptr},
        {kSdMemoryCard, "OVI &Data Logger...", "", D, SdMemoryCardCmd, Idle, nullptr},
        {kEraseRecorder, "&Erase Recorder...", "", D, EraseRecorder, Idle, nullptr},
        {kViewLog, "&View Log", "", D, ViewLogCmd, nullptr, nullptr},
        // Online.
        {kStartDataCollection, "&Start Data Collection\tCtrl+G", "Ctrl+G", D, StartCollectionCmd, StartRule, nullptr},
        {kStartWithRecorder, "Start &With Recorder", "", D, StartWithRecorderCmd, StartRule, nullptr},
        {kStopDataCollection, "St&op Data Collection\tCtrl+H", "Ctrl+H", D, StopCollectionCmd, StopCollectionRule, nullptr},
        {kDiskRecording, "&Disk Recording...", "", D, DiskRecordingCmd, nullptr, nullptr},
        {kStartDiskRecording, "Start Disk &Recording\tCtrl+R", "Ctrl+R", D, StartDiskRecordingCmd, NotDiskRecording, nullptr},
        {kStopDiskRecording, "Stop Disk R&ecording\tCtrl+T", "Ctrl+T", D, StopDiskRecordingCmd, DiskRecording, nullptr},
        {kMark, "Mar&k...\tF7", "F7", D, MarkCmd, DiskRecording, nullptr},
        {kSetClock, "Set &Clock...", "", D, SetClockCmd, StartRule, nullptr},
        {kStartRangeCheck, "Start R&ange Check", "", D, StartRangeCheckCmd, StartRule, nullptr},
        {kStartTest, "Start &Test", "", D, StartTestCmd, StartRule, nullptr},
        {kStartSingleWaveBurst, "St&art Single Wave Burst ", "", D, StartSingleWaveBurstCmd, SingleWaveBurstRule, nullptr},
        {kStartSensors, "Start Se&nsors", "", D, StartSensorsCmd, Idle, nullptr},
        {kSetPressureOffset, "Set &Pressure Offset...", "", D, SetPressureOffsetCmd, StartRule, nullptr},
        {kCompassCalibration, "Co&mpass Calibration...", "", D, CompassCalibrationCmd, StartRule, nullptr},
        {kMagnetometerCalibration, "Ma&gnetometer Calibration...", "", D, MagnetometerCalibrationCmd, StartRule, nullptr},
        {kTemperatureCalibration, "Temperat&ure Calibration...", "", D, TemperatureCalibrationCmd, StartRule, nullptr},
        {kSetZeroPressure, "Set Zero Pressure", "", D, SetZeroPressureCmd, Idle, nullptr},
        // Instrument checks reached by their accelerators only.
        {kStartProbeCheck, "Start Pro&be Check\tCtrl+L", "Ctrl+L", D, StartProbeCheckCmd, Idle, nullptr},
        {kStartStageCheck, "Start Sta&ge Check", "", D, StartStageCheckCmd, Idle, nullptr},
        {kStartDistanceCheck, "St&art Distance Check\tCtrl+K", "Ctrl+K", D, StartSensorsCmd, Idle, nullptr},
        // Playback.
        {kOpenFile, "&Open File...", "", D, OpenFileCmd, Idle, nullptr},
        {kDataRecord, "&Data Record...", "", D, DataRecordCmd, Idle, nullptr},
        {kShowLast, "Show &Last", "", D, ShowLastCmd, Idle, LatestFileMode},
        {kPlaybackFile, "Playback &File...", "", D, PlaybackFileCmd, PlaybackFileRule, nullptr},
        {kPlay, "&Play", "", D, PlayCmd, Idle, nullptr},
        {kPause, "P&ause", "", D, PauseCmd, Idle, nullptr},
        {kStep, "&Step", "", D, StepCmd, Idle, nullptr},
        {kStopAndRewind, "Stop and &Rewind", "", D, StopAndRewindCmd, Idle, nullptr},
        // Processing.
        {kWaveProcessing, "&Wave Processing...", "", D, WaveProcessingCmd, nullptr, nullptr},
        {kMounting, "&Mounting...", "", D, MountingCmd, nullptr, nullptr},
        {kUlkProcessing, "&ULK Processing...", "", D, UlkProcessingCmd, nullptr, nullptr},
        // Companion program.
        {kStartBrinemarDeployment, "Start Brinemar &Deployment...", "", D, StartBrinemarDeploymentCmd, Idle, nullptr},
        {kStartBrinemarProgram, "Start Brinemar", "", D, StartBrinemarProgramCmd, nullptr, nullptr},
        // View.
        {kViewToolbar, "&Toolbar", "", F, nullptr, nullptr, nullptr},
        {kViewStatusBar, "&Status Bar", "", F, nullptr, nullptr, nullptr},
        {kLargeButtons, "&Large Buttons", "", D, LargeButtonsCmd, nullptr, LargeButtons},
        {kFormat, "&Format...", "", D, FormatCmd, nullptr, nullptr},
        {kColorBlue, "Blue", "", D, ColorScheme, nullptr, SchemeIs<kSchemeBlue>},
        {kColorGray, "Gray", "", D, ColorScheme, nullptr, SchemeIs<kSchemeGray>},
        {kColorWhite, "White", "", D, ColorScheme, nullptr, SchemeIs<kSchemeWhite>},
        {kColorBlack, "Black", "", D, ColorScheme, nullptr, SchemeIs<kSchemeBlack>},
        {kAnalogInputs, "Analog Inputs...", "", D, AnalogInputsCmd, nullptr, nullptr},
        {kFilter, "F&ilter...", "", D, FilterCmd, nullptr, nullptr},
        {kViewReset, "&Reset", "", F, nullptr, nullptr, nullptr},
        // Help.
        {kQuickGuide, "&Quick Guide (PDF)", "", D, QuickGuideCmd, nullptr, nullptr},
        {kReleaseNotes, "&Release Notes", "", D, ReleaseNotesCmd, nullptr, nullptr},
        {kWebPage, "Velmar on the &Web", "", D, WebPageCmd, nullptr, nullptr},
        {kSupportPage, "Support and &Manuals", "", D, SupportPageCmd, nullptr, nullptr},
        {kAppAbout, "&About QUMO...", "", F, nullptr, nullptr, nullptr},
    };
    return table;
}

// Returns null for an id that has no row, so callers must check before using the result.
const Command* FindCommand(UINT id)
{
    // Goes through the rows in order; were an id entered twice, the first row would win and the
    // second would never be found.
    for (const Command& c : Commands())
        if (c.id == id)
            return &c;
    return nullptr;
}

// Works from the row and the document's state only. It does not consult IsItemShown, so a command
// hidden from the menu can still count as enabled.
bool IsEnabled(const Command& command, const CDeployDoc& doc)
{
    // A document command with nothing to call is never enabled. Frame rows have a null handler by
    // design and must be let through, or kFilePrint and kAppExit would be off for good.
    if (command.route == Route::Document && command.handler == nullptr)
        return false;
    // The null test comes first because many rows have no rule. For kStartDiskRecording with
    // m_bDiskRecording at 1 the rule runs and gives false.
    return command.enable == nullptr || command.enable(doc);
}

// Rows without a tick rule give false. That includes kViewToolbar and kViewStatusBar, whatever the
// state of those bars.
bool IsChecked(const Command& command, const CDeployDoc& doc)
{
    return command.check != nullptr && command.check(doc);
}

// The tree covers the whole menu regardless of switches; whoever shows it has to ask IsItemShown
// for items and IsTopMenuShown for the top popups.
const std::vector<MenuNode>& MainMenu()
{
    using N = MenuNode;
    // An item carries just its id; the label, shortcut and rules are in the command's row, so a
    // label is changed there and not here.
    auto I = [](UINT id) { return N{N::Item, id, "", {}}; };
    // Id 0 stands for no command here, as it does in the toolbar list.
    const N S{N::Separator, 0, "", {}};
    // Popups can be nested, as "&Planning" is within "&Deployment". The children are taken by
    // value and moved into the node, so the node owns its whole subtree.
    auto P = [](const char* text, std::vector<N> children) { return N{N::Popup, 0, text, std::move(children)}; };
    // Built once, on the first call. The texts of the top popups also serve as keys in
    // IsTopMenuShown: if "P&rocessing" were renamed here alone, it would no longer match and would
    // be shown at all times.
    static const std::vector<MenuNode> menu = {
        P("&File", {I(kFileNew), I(kFileOpen), I(kFileSave), I(kFileSaveAs), S, I(kFilePrint),
                    I(kFilePrintPreview), I(kFilePrintSetup), S, N{N::RecentFiles, 0, "Recent File", {}}, S,
                    I(kAppExit)}),
        P("&Communication", {I(kSerialPort), I(kTerminal), I(kConnect), I(kAuxDevices), S, I(kModem), I(kDialModem), I(kHangUp)}),
        P("Co&nfiguration", {I(kFirmwareUpgrade), I(kSensorHead), I(kTallorUpgrade), S, I(kPointeloProbe),
                             I(kGainTable), S, I(kSerialCtSensor)}),
        P("&Deployment",
          {P("&Planning", {I(kUseExisting), I(kLoadFromInstrument), I(kLoadFromFile)}), S,
           I(kStartRecorderDeployment), I(kStartSdi12Mode), I(kStopRecorderDeployment), S, I(kRecorderDataRetrieval),
           I(kDataConversion), I(kSdMemoryCard), I(kEraseRecorder), S, I(kViewLog)}),
        P("&Online", {I(kStartDataCollection), I(kStartWithRecorder), I(kStopDataCollection), S, I(kDiskRecording),
                      I(kStartDiskRecording), I(kStopDiskRecording), I(kMark), S, I(kSetClock), S, I(kStartRangeCheck),
                      I(kStartTest), I(kStartSingleWaveBurst), I(kStartSensors), S, I(kSetPressureOffset),
                      I(kCompassCalibration), I(kMagnetometerCalibration), I(kTemperatureCalibration)}),
        P("&Playback", {I(kOpenFile), I(kDataRecord), I(kShowLast), S, I(kPlaybackFile), I(kPlay), I(kPause),
                        I(kStep), I(kStopAndRewind)}),
        P("P&rocessing", {I(kWaveProcessing), I(kMounting), I(kUlkProcessing)}),
        P("&Brinemar", {I(kStartBrinemarDeployment)}),
        P("&View", {I(kViewToolbar), I(kViewStatusBar), I(kLargeButtons), S, I(kFormat),
                    P("Color scheme", {I(kColorBlue), I(kColorGray), I(kColorWhite), I(kColorBlack)}),
                    I(kAnalogInputs), S, I(kViewReset)}),
        P("&Help", {I(kQuickGuide), I(kReleaseNotes), S, I(kWebPage), I(kSupportPage), S, I(kAppAbout)}),
    };
    return menu;
}

// Button order from left to right; a 0 is a gap between groups and not a command, so it must not
// be looked up as one.
const std::vector<UINT>& ToolbarButtons()
{
    static const std::vector<UINT> buttons = {
        kFileNew, kFileOpen, kFileSave, 0, kFilePrint, 0, kConnect, kTerminal, 0, kUseExisting,
        kStartBrinemarDeployment, kStartRecorderDeployment, kStopRecorderDeployment, kRecorderDataRetrieval,
        kDataConversion, 0, kStartDataCollection, kStartWithRecorder, kStopDataCollection, 0, kDiskRecording,
        kStartDiskRecording, kStopDiskRecording, 0, kAppAbout,
    };
    return buttons;
}

// Decides visibility from the command line alone, so the answer for an id stays the same while the
// switches do. Whether a visible item can be used is left to IsEnabled.
bool IsItemShown(UINT id, const CCmdLineInfo& s)
{
    switch (id) {
    case kStartTest: return s.m_bExpert != 0;
    case kMagnetometerCalibration: return s.m_bSwitchMag != 0;
    // Falls through to the next case: both items need the "prod" switch, so "-prod" reveals the
    // two together.
    case kTemperatureCalibration:
    case kStartSensors: return s.m_bProduction != 0;
    case kSdMemoryCard: return s.m_bOvi != 0;
    // The data-logger upgrade and the modem settings are for the expert.
    case kTallorUpgrade:
    case kModem:
    case kDialModem:
    case kHangUp: return s.m_bExpert != 0;
    // Never shown in this program's menus.
    case kViewReset:
    case kLargeButtons: return false;
    // Ids not listed are shown, so a new command needs a case here only if it is to be hidden.
    default: return true;
    }
}

// Takes the popup's text because popups have no id of their own. The two tested here depend on
// different things: one on a switch, the other on what the caller found installed.
bool IsTopMenuShown(const std::string& text, const CCmdLineInfo& s, bool brinemarInstalled)
{
    // The comparison is exact and includes the ampersand, so the text must be spelt as in
    // MainMenu.
    if (text == "P&rocessing")
        return s.m_bZezoZurcessing != 0;
    if (text == "&Brinemar")
        return brinemarInstalled;
    return true;
}

// Gives the bare name of a command from its menu text: "&Open...\tCtrl+O" becomes "Open". The
// pointer must not be null, as it is read at once.
std::string PlainText(const char* menuText)
{
    std::string out;
    // Stops at the tab, which drops the shortcut. Each ampersand is left out, so a doubled one
    // would leave nothing behind.
    for (const char* p = menuText; *p != '\0' && *p != '\t'; ++p)
        if (*p != '&')
            out += *p;
    // Spaces go before the dots are looked for, since a space after them would hide them from the
    // next test. This also turns "St&art Single Wave Burst " into "Start Single Wave Burst".
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    // The length must exceed 3, so a text made up of the three dots alone is kept and not emptied.
    if (out.size() > 3 && out.compare(out.size() - 3, 3, "...") == 0)
        out.resize(out.size() - 3);
    return out;
}

}  // namespace cmd
