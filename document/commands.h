// The program's commands: one table with id, menu text (with its "&" and
// accelerator), status prompt, handler and enable rule, the menu tree that
// places them, and the toolbar. Plain C++; the main frame makes QActions of
// it. A command whose handler is not set yet stays in the menus, disabled.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

class CDeployDoc;
class CCmdLineInfo;

namespace cmd {

// Command ids.
enum : UINT {
    // File.
    kFileNew = 57600,
    kFileOpen = 57601,
    kFileSave = 57603,
    kFileSaveAs = 57604,
    kFilePrintSetup = 57606,
    kFilePrint = 57607,
    kFilePrintPreview = 57609,
    kFileMru1 = 57616,
    kFileMru8 = 57623,
    kAppAbout = 57664,
    kAppExit = 57665,
    kAppAbout2 = 32832,
    // Communication.
    kSerialPort = 32771,
    kTerminal = 32772,
    kConnect = 32915,
    kModem = 32848,
    kDialModem = 32849,
    kHangUp = 32850,
    // Configuration.
    kFirmwareUpgrade = 32778,
    kSensorHead = 32779,
    kTallorUpgrade = 32970,
    // Probe, gain table and CT sensor (Configuration menu).
    kPointeloProbe = 32902,
    kGainTable = 32903,
    kSerialCtSensor = 32900,
    // Deployment.
    kUseExisting = 32831,
    kLoadFromInstrument = 32830,
    kLoadFromFile = 32828,
    kStartRecorderDeployment = 32774,
    kStopRecorderDeployment = 32804,
    kStartSdi12Mode = 32876,
    kRecorderDataRetrieval = 32775,
    kDataConversion = 32776,
    kSdMemoryCard = 32968,
    kEraseRecorder = 32777,
    kViewLog = 32843,
    // Online.
    kStartDataCollection = 32780,
    kStopDataCollection = 32781,
    kDiskRecording = 32782,
    kStartDiskRecording = 32783,
    kStopDiskRecording = 32784,
    kStartWithRecorder = 32806,
    kSetClock = 32808,
    kStartRangeCheck = 32838,
    kStartTest = 32889,
    kStartSingleWaveBurst = 32901,
    kStartSensors = 32911,
    kSetPressureOffset = 32875,
    kCompassCalibration = 32897,
    kMagnetometerCalibration = 32898,
    kTemperatureCalibration = 32899,
    // Instrument checks outside the menus (accelerators only).
    kStartProbeCheck = 32834,
    kStartStageCheck = 32869,
    kStartDistanceCheck = 32904,
    kSetZeroPressure = 32895,   // no menu item
    // Playback.
    kOpenFile = 32863,
    kDataRecord = 32864,
    kShowLast = 32865,
    kPlaybackFile = 33006,
    kStopAndRewind = 33007,
    kPlay = 33009,
    kPause = 33010,
    kStep = 33011,
    // Data-file mark (Online).
    kMark = 32886,
    // Auxiliary devices (Communication).
    kAuxDevices = 32883,
    // Processing.
    kWaveProcessing = 32862,
    kMounting = 32866,
    kUlkProcessing = 32885,
    // Companion program.
    kStartBrinemarDeployment = 32980,
    kStartBrinemarProgram = 32981,
    // View.
    kViewToolbar = 59392,
    kViewStatusBar = 59393,
    kLargeButtons = 32800,
    kFormat = 32870,
    kColorBlue = 32945,
    kColorGray = 32946,
    kColorWhite = 32947,
    kColorBlack = 32948,
    kAnalogInputs = 32939,
    kFilter = 32833,   // no menu item
    kViewReset = 33026,
    // Help.
    kQuickGuide = 32881,
    kReleaseNotes = 32969,
    kWebPage = 32896,
    kSupportPage = 33013,
};

// Who carries a command out: the document through the table's handler, or
// the main frame / application itself (window, layout, About, Exit).
enum class Route { Document, Frame };

using Handler = void (*)(CDeployDoc& doc, UINT id);
using Rule = bool (*)(const CDeployDoc& doc);

struct Command {
    UINT id;
    const char* text;    // menu text with "&"; "\t" and the accelerator follow where it has one
    const char* accel;   // key sequence in Qt's portable form ("Ctrl+G"), or empty
    Route route;
    Handler handler;     // null: not built yet, the command stays disabled
    Rule enable;         // null: always enabled
    Rule check;          // null: no check mark
};

// Every command of the menus and the toolbar.
const std::vector<Command>& Commands();
const Command* FindCommand(UINT id);

// Whether a document command is enabled now: it has a handler and its rule
// allows it.
bool IsEnabled(const Command& command, const CDeployDoc& doc);
bool IsChecked(const Command& command, const CDeployDoc& doc);

// The menu tree.
struct MenuNode {
    enum Kind { Item, Separator, Popup, RecentFiles } kind;
    UINT id = 0;               // Item
    const char* text = "";     // Popup
    std::vector<MenuNode> children;
};
const std::vector<MenuNode>& MainMenu();

// Toolbar buttons in order; 0 is a separator.
const std::vector<UINT>& ToolbarButtons();

// Whether an item of the menus is shown under the switches given: optional
// items appear only with their switch; some never appear in this program.
bool IsItemShown(UINT id, const CCmdLineInfo& switches);
// Whether a top-level menu is shown ("P&rocessing" with the wave-processing
// switch, "&Brinemar" when the companion program is installed).
bool IsTopMenuShown(const std::string& text, const CCmdLineInfo& switches, bool brinemarInstalled);

// The text of a menu item without "&" and accelerator ("Start Data Collection").
std::string PlainText(const char* menuText);

}  // namespace cmd
