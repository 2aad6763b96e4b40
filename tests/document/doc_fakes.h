// Scripted stand-ins for the document's seams, and a document built on an
// in-memory settings store that opens no serial port.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "document/deploy_doc.h"
#include "document/data_conversion.h"
#include "document/recorder_dialogs.h"
#include "platform/settings.h"
#include "support/scripted.h"

namespace apptest {

class FakeFrame : public DocFrame {
public:
    void SetStatusPaneText(int pane, const std::string& text) override { panes[pane] = text; }
    void SetStatusPaneTextColor(const std::string& text, COLORREF, COLORREF) override { panes[1] = text; }
    void ResetStatusPaneColor() override { panes[1].clear(); }
    void SetDocumentTitle(const std::string& t) override { title = t; }
    void SetTimer(int id, unsigned ms) override { timers[id] = static_cast<int>(ms); }
    void KillTimer(int id) override { timers[id] = -1; }
    bool TimerArmed(int id) const override { return timers[id] >= 0; }
    void BeginWaitCursor() override { ++waitCursors; }
    void EndWaitCursor() override {}
    // The link's busy notices, with the thread each came on.
    void LinkBusy() override
    {
        std::lock_guard<std::mutex> lock(busyMutex);
        busyThreads.push_back(std::this_thread::get_id());
    }
    int waitCursors = 0;
    std::mutex busyMutex;
    std::vector<std::thread::id> busyThreads;
    void SetLargeButtons(bool large) override { largeButtons.push_back(large); }
    void RedrawAll() override { ++redraws; }
    void PostCommand(UINT id) override { posted.push_back(id); }
    void EnsureMinimumWidth(bool flag) override { widened.push_back(flag); }
    // The companion program's mark in the title.
    void SetTitleSuffix(const std::string& suffix) override { titleSuffix = suffix; }
    std::string titleSuffix;
    // The link's progress window (null: none, as without a screen).
    plat::Progress* LinkProgress() override { return progress; }
    plat::Progress* progress = nullptr;

    std::string panes[4];
    std::string title;
    int timers[3] = {-1, -1, -1};
    std::vector<bool> largeButtons;
    std::vector<UINT> posted;
    std::vector<bool> widened;
    int redraws = 0;
};

// ---- Progress of long link operations
// The link's progress window as a test sees it: the positions the bar took
// since it last opened, its messages and titles, how often it opened and
// closed, and a person who presses Cancel once the bar has come to
// cancelAtPos (0: never), or at every look with keepPressing. A press counts
// only while Cancel can be pressed, as on the screen; the "OK" that ends an
// upgrade is pressed at once.
class RecordingProgress : public plat::Progress {
public:
    bool Open() override
    {
        ++opens;
        open = true;
        enabled = true;
        button = "Cancel";
        positions.clear();
        moves.clear();
        return true;
    }
    void Close() override
    {
        ++closes;
        open = false;
    }
    void SetRange(int l, int u) override
    {
        lower = l;
        upper = u;
        ranges.emplace_back(l, u);
    }
    void SetStep(int s) override { step = s; }
    void StepIt() override { Move(pos + step); }
    void SetPos(int p) override { Move(p); }
    int GetPos() const override { return pos; }
    void SetMessage(const std::string& text) override { messages.push_back(text); }
    void SetPercentText(const std::string&) override {}
    void SetButtonText(const std::string& text) override { button = text; }
    void SetCaption(const std::string& text) override { captions.push_back(text); }
    void SetCancelEnabled(bool e) override { enabled = e; }
    bool CancelEnabled() const override { return enabled; }
    bool CheckCancel() override
    {
        ++checks;
        if (open && !messages.empty() && (lookedAt.empty() || lookedAt.back() != messages.back()))
            lookedAt.push_back(messages.back());
        const auto now = std::chrono::steady_clock::now();
        if (open && checks > 1)
            longestGap = std::max(longestGap, now - lastCheck);
        lastCheck = now;
        if (button == "OK")
            return true;
        const bool wants = keepPressing || (cancelAtPos > 0 && pos >= cancelAtPos && presses == 0);
        if (!wants)
            return false;
        if (!enabled) {
            ++refusedPresses;
            return false;
        }
        ++presses;
        return true;
    }
    // The positions the bar took while its range ended at upper.
    std::vector<int> PositionsUpTo(int upperEnd) const
    {
        std::vector<int> out;
        for (const auto& [u, p] : moves)
            if (u == upperEnd)
                out.push_back(p);
        return out;
    }
    // The bar never goes back while the window is open (a position past the
    // end shows as the end, as on the screen).
    bool Rising() const
    {
        for (std::size_t i = 1; i < positions.size(); ++i)
            if (std::min(positions[i], upper) < std::min(positions[i - 1], upper))
                return false;
        return true;
    }

    int lower = 0, upper = 100, step = 10, pos = 0;
    bool open = false, enabled = true, keepPressing = false;
    int opens = 0, closes = 0, checks = 0, presses = 0, refusedPresses = 0, cancelAtPos = 0;
    std::string button;
    std::vector<int> positions;
    // Each position with the upper end of the range it was taken in.
    std::vector<std::pair<int, int>> moves;
    std::vector<std::pair<int, int>> ranges;
    // The longest time between two looks at the open window.
    std::chrono::steady_clock::duration longestGap{};
    std::chrono::steady_clock::time_point lastCheck{};
    std::vector<std::string> messages, captions;
    // The texts the window showed when it was looked at, in turn (a text
    // looked at again and again counts once).
    std::vector<std::string> lookedAt;

private:
    void Move(int p)
    {
        pos = p;
        if (open) {
            positions.push_back(p);
            moves.emplace_back(upper, p);
        }
    }
};

// A prompt in front of another that notes, for every message, whether the
// link's window was open when it showed: a question never sits on a busy
// window.
class WindowWatchingPrompt : public plat::Prompt {
public:
    WindowWatchingPrompt(plat::Prompt& inner, const RecordingProgress& window) : inner_(inner), window_(window) {}
    int MessageBox(const std::string& text, UINT flags, const std::string& caption) override
    {
        shown.emplace_back(text, window_.open);
        return inner_.MessageBox(text, flags, caption);
    }
    // The messages shown while the window was open.
    std::vector<std::string> OverTheWindow() const
    {
        std::vector<std::string> out;
        for (const auto& [text, open] : shown)
            if (open)
                out.push_back(text);
        return out;
    }
    std::vector<std::pair<std::string, bool>> shown;

private:
    plat::Prompt& inner_;
    const RecordingProgress& window_;
};

class FakeViews : public DocViews {
public:
    void UpdateAllViews(long hint) override { hints.push_back(hint); }
    void ApplyGraphSettings(int) override { ++graphSettings; }
    void ApplyProbeColorScheme() override { ++probeColors; }
    void SetDataViewFont(const LogFont& font) override { fonts.push_back(font); }
    void UpdateActiveDataView() override { ++dataViewUpdates; }
    // Instrument checks: the right pane's switches and the records the probe
    // view was given.
    void ShowProbeView(int kind, int mode) override
    {
        paneSwitches.emplace_back(kind, mode);
        probeShown = kind == kRightPaneProbe;
    }
    void AddProbeData(int id) override { probeRecords.push_back(id); }
    bool ProbeViewShown() const override { return probeShown; }
    void ShowWaveBurstTabs() override { ++waveBurstTabs; }
    std::vector<std::pair<int, int>> paneSwitches;
    std::vector<int> probeRecords;
    bool probeShown = false;
    int waveBurstTabs = 0;
    void RefreshAnalogInputs() override { ++analogRefreshes; }
    int analogRefreshes = 0;

    // Playback: the graph tabs' time span, redraws and clears, and the graph
    // refreshes of arriving records.
    void SetGraphTimeSpan(int seconds) override { timeSpans.push_back(seconds); }
    void RedrawAllGraphs() override { ++graphRedraws; }
    void ClearAllGraphs() override { ++graphClears; }
    void UpdateCurrentGraphs() override { ++currentGraphUpdates; }
    void UpdateWaveGraphs() override { ++waveGraphUpdates; }
    std::vector<int> timeSpans;
    int graphRedraws = 0;
    int graphClears = 0;
    int currentGraphUpdates = 0;
    int waveGraphUpdates = 0;

    std::vector<long> hints;
    int dataViewUpdates = 0;
    int graphSettings = 0;
    int probeColors = 0;
    std::vector<LogFont> fonts;
};

class FakeDialogs : public DialogHost {
public:
    DialogResult ChooseFont(LogFont& font) override
    {
        ++fontDialogs;
        if (!chooseFont)
            return DialogResult::Cancel;
        font = chosenFont;
        return DialogResult::OK;
    }
    bool chooseFont = false;
    LogFont chosenFont;
    int fontDialogs = 0;

    // The planning sheet: what it saw, and how it edits and ends (Cancel when not set).
    DialogResult RunPlanning(PlanningModel& model) override
    {
        planningSeen.push_back(model);
        return planning ? planning(model) : DialogResult::Cancel;
    }
    std::function<DialogResult(PlanningModel&)> planning;
    std::vector<PlanningModel> planningSeen;

    // The set-clock dialog: what it was given, and how it ends.
    DialogResult RunSetClock(SetClockModel& model) override
    {
        setClockSeen.push_back(model);
        return setClock ? setClock(model) : DialogResult::Cancel;
    }
    std::function<DialogResult(SetClockModel&)> setClock;
    std::vector<SetClockModel> setClockSeen;

    // The serial-port and disk-recording file settings: what they were
    // given, and how they edit and end.
    DialogResult RunComm(CommModel& model) override
    {
        commSeen.push_back(model);
        return comm ? comm(model) : DialogResult::Cancel;
    }
    std::function<DialogResult(CommModel&)> comm;
    std::vector<CommModel> commSeen;
    DialogResult RunDiskFiles(DiskFilesModel& model) override
    {
        diskFilesSeen.push_back(model);
        return diskFiles ? diskFiles(model) : DialogResult::Cancel;
    }
    std::function<DialogResult(DiskFilesModel&)> diskFiles;
    std::vector<DiskFilesModel> diskFilesSeen;
    // Start With Recorder: what it was given, and how it edits and ends.
    DialogResult RunStartRec(StartRecModel& model) override
    {
        startRecSeen.push_back(model);
        return startRec ? startRec(model) : DialogResult::Cancel;
    }
    std::function<DialogResult(StartRecModel&)> startRec;
    std::vector<StartRecModel> startRecSeen;

    // Playback and processing dialogs: what they were given, and how they
    // edit and end; the data-record window's openings and activations.
    DialogResult RunPlayback(PlaybackModel& model) override
    {
        playbackSeen.push_back(model);
        return playback ? playback(model) : DialogResult::Cancel;
    }
    DialogResult RunFileMark(FileMarkModel& model) override
    {
        fileMarkSeen.push_back(model);
        return fileMark ? fileMark(model) : DialogResult::Cancel;
    }
    DialogResult RunFilter(FilterModel& model) override
    {
        filterSeen.push_back(model);
        return filter ? filter(model) : DialogResult::Cancel;
    }
    std::function<DialogResult(FilterModel&)> filter;
    std::vector<FilterModel> filterSeen;
    DialogResult RunMounting(MountingModel& model) override
    {
        mountingSeen.push_back(model);
        return mounting ? mounting(model) : DialogResult::Cancel;
    }
    bool OpenDataRecord(CDeployDoc&, const std::string& path) override
    {
        dataRecordOpened.push_back(path);
        return true;
    }
    void ActivateDataRecord() override { ++dataRecordActivated; }
    std::function<DialogResult(PlaybackModel&)> playback;
    std::vector<PlaybackModel> playbackSeen;
    std::function<DialogResult(FileMarkModel&)> fileMark;
    std::vector<FileMarkModel> fileMarkSeen;
    std::function<DialogResult(MountingModel&)> mounting;
    std::vector<MountingModel> mountingSeen;
    std::vector<std::string> dataRecordOpened;
    int dataRecordActivated = 0;
    // Sensor calibration dialogs and the analog inputs: which ran with what,
    // and what each does while it runs (ends as Cancel / OK when not set).
    using CalibHook = std::function<void(CalibrationModel&)>;
    DialogResult RunCompassCalib(CalibrationModel& m) override { return Calib("compass", compassCalib, m); }
    DialogResult RunMagnetometerCalib(CalibrationModel& m) override { return Calib("magnetometer", magCalib, m); }
    DialogResult RunPressureCalib(CalibrationModel& m) override { return Calib("pressure", pressureCalib, m); }
    DialogResult RunTemperatureCalib(CalibrationModel& m) override { return Calib("temperature", tempCalib, m); }
    DialogResult RunZeroPressure() override
    {
        calibSeen.push_back("zero");
        return zeroPressure;
    }
    DialogResult RunAnalogInputs(AnalogInputsModel& model) override
    {
        analogSeen.push_back(model);
        return analogInputs ? analogInputs(model) : DialogResult::Cancel;
    }
    DialogResult Calib(const char* name, const CalibHook& hook, CalibrationModel& m)
    {
        calibSeen.push_back(name);
        calibModels.push_back(m);
        if (hook)
            hook(m);
        return DialogResult::OK;
    }
    CalibHook compassCalib, magCalib, pressureCalib, tempCalib;
    DialogResult zeroPressure = DialogResult::Cancel;
    std::function<DialogResult(AnalogInputsModel&)> analogInputs;
    std::vector<std::string> calibSeen;
    std::vector<CalibrationModel> calibModels;
    std::vector<AnalogInputsModel> analogSeen;

    // Recorder deployment: the deployment dialog, the confirmation and the
    // SDI-12 start; what each was given, and how it edits and ends.
    DialogResult RunDeployment(DeploymentModel& model) override
    {
        deploymentSeen.push_back(model);
        return deployment ? deployment(model) : DialogResult::Cancel;
    }
    std::function<DialogResult(DeploymentModel&)> deployment;
    std::vector<DeploymentModel> deploymentSeen;
    DialogResult RunConfirm(ConfirmModel& model) override
    {
        confirmSeen.push_back(model);
        return confirm ? confirm(model) : DialogResult::Cancel;
    }
    std::function<DialogResult(ConfirmModel&)> confirm;
    std::vector<ConfirmModel> confirmSeen;
    DialogResult RunStartSdi12(Sdi12Model& model) override
    {
        sdi12Seen.push_back(model);
        return sdi12 ? sdi12(model) : DialogResult::Cancel;
    }
    std::function<DialogResult(Sdi12Model&)> sdi12;
    std::vector<Sdi12Model> sdi12Seen;
    // Recorder data retrieval and the SD card: the script works the model
    // while the dialog is open (it reads the lists itself, as the dialogs do
    // when they start) and says how the dialog ends.
    DialogResult RunDataRetrieval(DataRetrievalModel& model) override
    {
        ++retrievalRuns;
        return retrieval ? retrieval(model) : DialogResult::Cancel;
    }
    std::function<DialogResult(DataRetrievalModel&)> retrieval;
    int retrievalRuns = 0;
    DialogResult RunSdCard(SdCardModel& model) override
    {
        ++sdCardRuns;
        return sdCard ? sdCard(model) : DialogResult::OK;
    }
    std::function<DialogResult(SdCardModel&)> sdCard;
    int sdCardRuns = 0;
    DialogResult RunDataConversion(DataConversionModel& model) override
    {
        ++conversionRuns;
        return conversion ? conversion(model) : DialogResult::OK;
    }
    std::function<DialogResult(DataConversionModel&)> conversion;
    int conversionRuns = 0;
    // The conversion options: what they were given, and how they edit and
    // end (Cancel when not set).
    DialogResult RunCustomConvert(CustomConvertModel& model) override
    {
        customConvertSeen.push_back(model);
        return customConvert ? customConvert(model) : DialogResult::Cancel;
    }
    std::function<DialogResult(CustomConvertModel&)> customConvert;
    std::vector<CustomConvertModel> customConvertSeen;

    // Companion-service deployment: its dialog and its confirmation.
    DialogResult RunBrinemarDeployment(BrinemarDeploymentModel& model) override
    {
        brinemarSeen.push_back(model);
        return brinemar ? brinemar(model) : DialogResult::Cancel;
    }
    std::function<DialogResult(BrinemarDeploymentModel&)> brinemar;
    std::vector<BrinemarDeploymentModel> brinemarSeen;
    DialogResult RunConfirmKw(ConfirmKwModel& model) override
    {
        confirmKwSeen.push_back(model);
        return confirmKw ? confirmKw(model) : DialogResult::Cancel;
    }
    std::function<DialogResult(ConfirmKwModel&)> confirmKw;
    std::vector<ConfirmKwModel> confirmKwSeen;
};

class FakeFiles : public FileDialogs {
public:
    bool OpenFile(const std::string&, const std::string&, const std::string& initial, std::string& path) override
    {
        openInitial.push_back(initial);
        path = openPath;
        return !openPath.empty();
    }
    bool SaveFile(const std::string&, const std::string&, const std::string&, const std::string& initial,
                  std::string& path) override
    {
        saveInitial.push_back(initial);
        path = savePath;
        return !savePath.empty();
    }
    std::string BrowseForFolder(const std::string&, const std::string& initial) override { return initial; }
    std::string openPath;
    std::string savePath;
    // The path each dialog was asked to open with.
    std::vector<std::string> openInitial;
    std::vector<std::string> saveInitial;
};

// Records the programs started to open something for the person and ends
// each at once: opened, unless its program is missing (not started; with
// startsNothing every program) or failing (exit 1 after a line of error
// output).
class RecordingOpener : public DesktopOpener {
public:
    void Start(const std::vector<std::string>& argv, Ended ended) override
    {
        started.push_back(argv);
        OpenerEnd end;
        end.started = !startsNothing && std::find(missing.begin(), missing.end(), argv.front()) == missing.end();
        const bool fails = std::find(failing.begin(), failing.end(), argv.front()) != failing.end();
        end.exitCode = end.started ? (fails ? 1 : 0) : -1;
        end.message = !end.started ? argv.front() + ": No such file or directory"
                      : fails      ? argv.front() + ": no method available for opening '" + argv.back() + "'"
                                   : "";
        ended(end);
    }
    // The targets (last arguments) in the order they were given.
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        for (const auto& argv : started)
            targets.push_back(argv.back());
        return targets;
    }
    std::vector<std::vector<std::string>> started;
    std::vector<std::string> missing;
    std::vector<std::string> failing;
    bool startsNothing = false;
};

// A document with fakes; its settings store names a port that does not exist
// unless the test set one.
struct DocFixture {
    explicit DocFixture(const CCmdLineInfo* switches = nullptr, bool presetPort = true)
    {
        if (presetPort && !store.Contains("Settings", "SerialPort"))
            store.WriteProfileString("Settings", "SerialPort", "/nonexistent/ttyS0");
        app.cmdInfo = switches;
        app.programFolder = "/home/u/.local/share/Velmar/QUMO ZLR/";
    }
    CDeployDoc& Make()
    {
        DocSeams seams{&files, &dialogs, &frame, &views, &store, nullptr};
        doc = std::make_unique<CDeployDoc>(app, seams);
        return *doc;
    }
    // Destroys the document (it saves the settings).
    void Close() { doc.reset(); }

    plat::MemorySettingsStore store;
    testsupport::ScriptedPrompt prompt;
    testsupport::PromptScope scope{prompt};
    FakeFrame frame;
    FakeViews views;
    FakeDialogs dialogs;
    FakeFiles files;
    DocAppInfo app;
    std::unique_ptr<CDeployDoc> doc;
};

}  // namespace apptest
