// The logic of the deployment-planning sheet and its seven pages, without
// widgets: what each control shows, the unit mappings between the controls
// and the plan, the enable and show rules, and the edit cycle that writes a
// page into the plan, recalculates it and shows the recomputed plan again.
//
// A page keeps one member per control in the units the control shows. The
// widget page (plan_page_widget.h) builds its controls from Controls(),
// exchanges them with the members through the dialog data exchange, applies
// State() after every change and forwards the control notifications to
// OnCommand. Tests drive the same logic with a host that does nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/cconfig.h"
#include "config/device_definitions.h"
#include "config/xq_ctrl.h"

// Command-line switches that shape the sheet.
struct PlanSwitches {
    bool advanced = true;       // the application sets it at every start
    bool station = false;       // "z": the Station page
    bool advancedWaves = false; // "qm": the advanced wave-processing page
    bool expert = false;        // a switch beginning with "x": the hardware pages
    bool ovi = false;           // "ovi": the recorder-module controls
    bool freeSamples = false;   // "ws": the sample count can be typed
    bool diagnostics = false;   // "diag": the diagnostics-mode box
};

// Control ids shared by the pages: the sheet's buttons and the results group.
namespace planid {
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kStart = 109;
constexpr int kUpdate = 110;
constexpr int kApply = 12321;
constexpr int kDuration = 1016;
constexpr int kDepth = 1400;
constexpr int kBattery = 1123;
constexpr int kMemory = 1124;
constexpr int kVertPrecision = 1301;
constexpr int kHorizPrecision = 1133;
constexpr int kCompassRate = 1150;
constexpr int kPowerText = 1148;
constexpr int kUpdateFrom = 1091;  // "Update from Standard" / "Update from Advanced"
}  // namespace planid

// How a control shows its member.
enum class PlanKind {
    Integer,     // edit with a whole number (int member)
    Short,       // edit with a 16-bit whole number (int member)
    Number,      // edit with a double
    Text,        // edit with a text
    Check,       // check box (int member 0/1)
    DropList,    // drop-down list: the selected index (-1 none)
    ComboEdit,   // editable combo box: its text
    Radio,       // first button of a radio group: the index of the checked one
    Slider,      // slider position
    Spin,        // up/down buttons beside an edit (no member)
    Button,      // push button (no member)
    Label,       // a static text with its own id
};

struct PlanControl {
    int id = 0;
    PlanKind kind = PlanKind::Integer;
    std::string label;              // the label before the control (or the control's own text)
    int* intValue = nullptr;
    double* doubleValue = nullptr;
    std::string* textValue = nullptr;
    bool hasRange = false;
    double lo = 0.0, hi = 0.0;      // value range of edits; slider range
    int maxChars = 0;               // text length limit (0 none)
    const std::vector<std::string>* items = nullptr;  // list entries
    std::vector<int> group;         // Radio: the buttons' ids in order
    std::vector<std::string> groupLabels;
    int buddy = 0;                  // Spin: the edit it belongs to
    bool stepsBuddy = false;        // Spin: steps the edit's number itself (within its range)
    bool results = false;           // shown in the "Deployment planning" group
    bool beside = false;            // shown beside the control of the row before, without a label
    bool loadOnly = false;          // shown, never read back
    std::string section;            // starts a new group box with this title
};

struct PlanControlState {
    bool enabled = true;
    bool visible = true;
    bool readOnly = false;
};

// Notifications a control sends to its page.
enum class PlanNotify { Clicked, SelChange, Change, KillFocus, Spin, Released };

// What a page needs of its window.
class PlanPageHost {
public:
    virtual ~PlanPageHost() = default;
    // True reads the controls into the members (false after a validation
    // message); false writes the members into the controls.
    virtual bool UpdateData(bool save) = 0;
    virtual void SetModified(bool modified) = 0;
    // Gives the focus to the page after a message.
    virtual void FocusPage() {}
};

// A host that does nothing: the logic's members are the controls.
class NullPlanPageHost : public PlanPageHost {
public:
    bool UpdateData(bool) override { return true; }
    void SetModified(bool m) override { modified = m; }
    bool modified = false;
};

// The unit mappings of the pages, one place each.
namespace planmap {
// Frequency list: index 0 below 410000 Hz, 1 below 610000 Hz, else 2.
int FrequencyIndex(double hz);
double FrequencyOfIndex(int index);
// Cell size along the beam shown vertically (to 0.01) and stored back.
double CellSizeShown(double alongBeamM);
double CellSizeStored(double shownM);
// Blanking in cm along the beam shown as vertical metres on a 0.05 grid,
// and stored back as whole centimetres along the beam.
double BlankingShown(double alongBeamCm);
double BlankingStored(double shownM);
// Power-level slider: position 2 HIGH, 1 HIGH -, 0 LOW + (LOW shows as 0).
int PowerSliderPosition(int level);
int PowerLevelOfSlider(int position);
// Smoothing slider 1-4 and the FFT bins 16, 32, 64, 128.
int SmoothingPosition(int bins);
int SmoothingBins(int position);
// Spectrum-source radios (pressure, velocity, ZLR, optimized) and codes.
int SpectrumIndex(int code);
int SpectrumCode(int index);
// Configuration output rate: minutes shown as seconds, seconds stored as minutes.
int ConfigRateShown(int minutes);
int ConfigRateStored(int seconds);
// Data-output block size: 24-byte units shown as bytes; bytes stored as units.
int BlockBytesShown(int units);
int BlockUnitsStored(int bytes);
// Station number from a head serial number: the decimal number from its
// first digit on; false when the serial has no digit.
bool StationIdFromSerial(const std::string& serial, std::int32_t& id);
// "Stm %ds" / "Dwl %ds".
std::string LoggerModeText(bool stream, int seconds);
// Wave-interval spin: one profile interval up, or down to no less than one.
std::uint32_t StepWaveInterval(std::uint32_t interval, int profileInterval, int delta);
// A profile interval of 0 counts as 1 where the page divides by it.
int WaveSpinPosition(std::uint32_t waveInterval, int profileInterval);
}  // namespace planmap

struct BatteryPack {
    std::string name;
    double capacity;
};
// The packs offered for an instrument type; the last is "Other (see Help)".
std::vector<BatteryPack> BatteryPacksFor(int instrumentType);

// ---------------------------------------------------------------------------
// The page base: members of the results group and the shared edit cycle.
// ---------------------------------------------------------------------------
class CPlanPage {
public:
    CPlanPage();
    virtual ~CPlanPage();
    CPlanPage(const CPlanPage&) = delete;
    CPlanPage& operator=(const CPlanPage&) = delete;

    virtual std::string Title() const = 0;
    virtual int TemplateId() const = 0;

    void SetHost(PlanPageHost* host) { m_host = host ? host : &m_nullHost; }
    void SetSwitches(const PlanSwitches& s) { m_switches = s; }

    // The edit cycle.
    virtual void OnInitDialog();
    virtual void OnSetActive();
    // Leaving the page or closing the sheet. closing: the sheet closes with
    // OK, Apply, Update or Start. enterDown: the Enter key caused it;
    // focusOnOkOrCancel: the focus is on OK or Cancel. False keeps the page.
    bool OnKillActive(bool closing, bool enterDown, bool focusOnOkOrCancel);
    void OnEditKillFocus();
    void OnApply();
    void OnCancel();
    // A control's notification; delta is the spin step.
    virtual void OnCommand(int id, PlanNotify what, int delta = 0);

    // Plan to members; members to plan with recalculation (Recalculate's result).
    virtual void LoadFromConfig() = 0;
    int StoreToConfig();
    virtual void UpdateControls() {}

    const std::vector<PlanControl>& Controls() const { return m_controls; }
    const PlanControlState& State(int id) const;
    const std::map<int, PlanControlState>& States() const { return m_states; }

    CConfig* m_pConfig = nullptr;
    bool m_bCancelled = false;

    // The results group.
    double m_dDuration = 0.0;
    double m_dDepth = 0.0;
    double m_dBatteryUsage = 0.0;
    double m_dMemoryMB = 0.0;
    double m_dVertPrecision = 0.0;
    double m_dHorizPrecision = 0.0;
    int m_nCompassRate = 0;
    std::string m_strPowerLevel;

protected:
    // Writes the page's members into the plan (before the recalculation).
    virtual void WriteToConfig() = 0;
    // Reads list selections that the data exchange does not carry.
    virtual void ReadSelections() {}
    // Whether StoreToConfig runs UpdateControls after reloading.
    virtual bool HasUpdateControls() const { return true; }

    // Control table building.
    PlanControl& Add(int id, PlanKind kind, std::string label);
    PlanControl& AddInt(int id, std::string label, int& value, double lo = 0, double hi = 0, bool ranged = false);
    PlanControl& AddShort(int id, std::string label, int& value);
    PlanControl& AddNumber(int id, std::string label, double& value);
    PlanControl& AddCheck(int id, std::string label, int& value);
    PlanControl& AddList(int id, std::string label, int& index, const std::vector<std::string>& items);
    // A radio group: its buttons' ids and texts; the member is the checked index.
    PlanControl& AddRadio(std::string label, int& index, std::vector<int> ids, std::vector<std::string> texts);
    // Rows of register counts (0-65535) each with its read-only distance in cm.
    void AddCountRows(const int (*ids)[2], const char* const* labels, int rows, int* counts, double* cm);
    // The results group; extras: the compass-rate and power-level fields.
    void AddResults(bool depthEditable, bool extras);

    void LoadResults();
    void WriteResults();

    void Enable(int id, bool on);
    void Show(int id, bool on);
    void ReadOnly(int id, bool on);
    bool IsEnabled(int id) const { return State(id).enabled; }

    // UpdateData(TRUE), store, UpdateData(FALSE), and SetModified(TRUE) when asked.
    void ReadStoreShow(bool modified = true);

    PlanPageHost* m_host;
    PlanSwitches m_switches;
    std::vector<PlanControl> m_controls;
    std::map<int, PlanControlState> m_states;

private:
    NullPlanPageHost m_nullHost;
};

// "Standard"
class CZezozurPpg : public CPlanPage {
public:
    // Control ids.
    enum : int {
        kFrequency = 1305, kDataLogger = 1533, kDataLoggerLabel = 1573, kProfileInterval = 1025,
        kCells = 1169, kCellsSpin = 1326, kCellSize = 1171, kWaves = 1205, kSampleList = 1122,
        kSampleEdit = 1126, kContinuous = 1447, kWaveRate = 1108, kWaveInterval = 1324, kWaveSpin = 1325,
        kIceMode = 1164, kSuvMode = 1429, kSuvLabel = 1601, kUseAdvanced = 1083, kUseHardware = 1140,
        kBatteryPack = 1564, kBatteryCapacity = 1017, kLoggerMode = 1151, kLoggerModeLabel = 1534,
    };
    // Whether the instrument answered as carrying the recorder module (set by the opener).
    bool m_bOviModule = false;

    CZezozurPpg();
    std::string Title() const override { return "Standard"; }
    int TemplateId() const override { return 177; }
    void OnInitDialog() override;
    void LoadFromConfig() override;
    void UpdateControls() override;
    void OnCommand(int id, PlanNotify what, int delta = 0) override;

    int m_nFrequencyIndex = 0;
    int m_bDataLogger = 0;
    int m_nProfileInterval = 0;
    int m_nCells = 0;
    double m_dCellSize = 0.0;
    int m_bWaves = 0;
    int m_nSampleIndex = -1;     // selection of the sample list
    std::string m_strSamples;    // text of the editable sample combo
    int m_bContinuous = 0;
    int m_nWaveRate = 0;         // sampling-rate index (selection of the rate list)
    int m_nSamples = 0;          // the sample count
    int m_nWaveInterval = 0;
    int m_bIceMode = 0;
    int m_bSuvMode = 0;
    int m_bUseAdvanced = 0;
    int m_bUseHardware = 0;
    int m_nBatteryPack = 0;
    double m_dBatteryCapacity = 0.0;
    std::string m_strLoggerMode;
    int m_nCellsSpinPos = 0;
    int m_nWaveSpinPos = 0;
    bool m_bPendingSpin = false;

    std::vector<std::string> m_frequencies;
    std::vector<std::string> m_rates;
    std::vector<std::string> m_sampleList;
    std::vector<std::string> m_sampleEdit;
    std::vector<std::string> m_packNames;
    std::vector<BatteryPack> m_packs;

protected:
    void WriteToConfig() override;
    void ReadSelections() override;

private:
    void FillPacks();
    void FillSampleLists();
    void OnFrequencyChange();
};

// "Advanced"
class CZezozurAdvancedPpg : public CPlanPage {
public:
    enum : int {
        kAverageInterval = 1003, kBlanking = 1129, kCompassInterval = 1058, kLoad = 1043, kAuto = 1069,
        kCoordSystem = 1190, kPower = 1089, kFileWrap = 1163, kMeasured = 1077, kFixed = 1080,
        kSalinity = 1062, kSoundSpeed = 1082, kStaticMode = 1409, kVelocityCell = 1192, kZlrStart = 1191,
        kZlrSize = 1408, kFirstPeak = 1407, kZlrThreshold = 1398, kInput1 = 1116, kInput2 = 1120,
        kOutputPower = 1288, kDiagnostics = 1343,
    };
    CZezozurAdvancedPpg();
    std::string Title() const override { return "Advanced"; }
    int TemplateId() const override { return 178; }
    void OnInitDialog() override;
    void OnSetActive() override;
    void LoadFromConfig() override;
    void UpdateControls() override;
    void OnCommand(int id, PlanNotify what, int delta = 0) override;

    int m_nAverageInterval = 0;
    double m_dBlanking = 0.0;    // shown, vertical metres
    int m_nCompassInterval = 0;
    int m_nMeasurementLoad = 0;
    int m_bAutoLoad = 0;
    int m_nCoordSystem = 0;
    int m_nPowerPosition = 0;
    int m_bFileWrap = 0;
    int m_nSoundSpeedMode = 0;   // radio index: 0 measured, 1 fixed
    double m_dSalinity = 0.0;
    double m_dSoundSpeed = 0.0;
    int m_bStaticMode = 0;
    double m_dVelocityCellSize = 0.0;
    double m_dZlrWindowStart = 0.0;
    double m_dZlrWindowSize = 0.0;
    int m_bFindFirstPeak = 0;
    int m_nZlrThreshold = 0;
    int m_nAnalogInput1 = 0;
    int m_nAnalogInput2 = 0;
    int m_bOutputPower = 0;
    int m_bDiagnosticMode = 0;
    int m_bWaves = 0;            // the plan's wave flag at the last load

    std::vector<std::string> m_coordSystems;
    std::vector<std::string> m_analogItems;

protected:
    void WriteToConfig() override;

private:
    void FillAnalogLists();
    void EnableAdvancedControls();
    void UpdateFromStandard();
};

// "Wave processing"
class CZezozurProcessingPpg : public CPlanPage {
public:
    enum : int {
        kOnboard = 1206, kDistance = 1550, kBandSeparation = 1551, kWaveParams = 1554, kBandParams = 1555,
        kEnergySpectra = 1430, kFourier = 1431, kSerialOutput = 1556, kBinary = 1553, kNmea = 1552,
        kMinBuffer = 1134, kMinBufferLabel = 1591,
    };
    CZezozurProcessingPpg();
    std::string Title() const override { return "Wave processing"; }
    int TemplateId() const override { return 291; }
    void LoadFromConfig() override;
    void UpdateControls() override;
    void OnCommand(int id, PlanNotify what, int delta = 0) override;

    int m_bOnboardWaves = 0;
    double m_dWaveDistance = 0.0;
    double m_dBandSeparation = 0.0;
    int m_bOutWaveParams = 0;
    int m_bOutBandParams = 0;
    int m_bOutEnergySpectra = 0;
    int m_bOutFourier = 0;
    int m_bSerialOutput = 0;
    int m_nOutputFormat = 0;     // radio index: 0 binary, 1 NMEA
    int m_nMinBuffer = 0;

protected:
    void WriteToConfig() override;
};

// "Advanced - Wave processing"
class CZezozurAdvancedProcessingPpg : public CPlanPage {
public:
    enum : int {
        kPressureOffset = 1566, kCompassOffset = 1567, kSuv = 1569, kMlmlr = 1570, kStartFrequency = 1557,
        kFrequencyStep = 1558, kEndFrequency = 1559, kPressureBased = 1560, kVelocityBased = 1571,
        kZlrBased = 1562, kOptimized = 1563, kSmoothing = 1045, kBeam1 = 1568, kBeam2 = 1468, kBeam3 = 1469,
        kBeam4 = 1470,
    };
    CZezozurAdvancedProcessingPpg();
    std::string Title() const override { return "Advanced - Wave processing"; }
    int TemplateId() const override { return 293; }
    void LoadFromConfig() override;
    void UpdateControls() override;
    void OnCommand(int id, PlanNotify what, int delta = 0) override;

    double m_dPressureOffset = 0.0;
    double m_dCompassOffset = 0.0;
    int m_nMethod = 0;           // radio index: 0 SUV, 1 MLMLR
    double m_dStartFrequency = 0.0;
    double m_dFrequencyStep = 0.0;
    double m_dEndFrequency = 0.0;
    int m_nSpectrum = 0;         // radio index: pressure, velocity, ZLR, optimized
    int m_nSmoothing = 1;        // slider position 1-4
    int m_bBeam[4] = {0, 0, 0, 0};

protected:
    void WriteToConfig() override;
};

// "Station"
class CZezozurStationPpg : public CPlanPage {
public:
    enum : int {
        kStationId = 1539, kName = 1538, kUseHeadId = 1572, kInstrumentId = 1026, kInstrumentType = 1027,
        kAnalog1Id = 1173, kAnalog1Type = 1110, kAnalog2Id = 1172, kAnalog2Type = 1109, kConfigRate = 1212,
        kBlockSize = 1214, kBlockSizeLabel = 1563, kMethod = 1543, kRetransmissions = 1213, kBytesPerBurst = 1134,
    };
    CZezozurStationPpg();
    std::string Title() const override { return "Station"; }
    int TemplateId() const override { return 288; }
    void OnInitDialog() override;
    void LoadFromConfig() override;
    void UpdateControls() override;
    void OnCommand(int id, PlanNotify what, int delta = 0) override;

    CXqCtrl* m_pStation = nullptr;
    // The document's device definitions and its instrument's head serial number.
    const CDeviceDefinitions* m_pDeviceDefs = nullptr;
    std::string m_strHeadSerial;

    int m_nStationId = 0;
    std::string m_strStationName;
    int m_bUseHeadId = 0;
    int m_nInstrumentId = 0;
    std::string m_strInstrumentType;
    int m_nAnalog1Id = 0;
    int m_nAnalog2Id = 0;
    int m_nAnalog1Index = -1;
    int m_nAnalog2Index = -1;
    int m_nConfigRate = 0;       // seconds
    int m_nBlockSize = 0;        // bytes
    int m_nMethod = 0;
    int m_nRetransmissions = 0;
    int m_nBytesPerBurst = 0;

    std::vector<std::string> m_devices;
    std::vector<std::int32_t> m_devicePids;
    std::vector<std::string> m_methods;

protected:
    void WriteToConfig() override;

private:
    int IndexOfPid(std::int32_t pid) const;
};

// "Hardware"
class CZezozurXilinxPpg : public CPlanPage {
public:
    enum : int {
        kT1 = 1044, kT1Cm = 1019, kT2 = 1047, kT2Cm = 1032, kT3 = 1050, kT3Cm = 1036, kT4 = 1051, kT4Cm = 1038,
        kT5 = 1054, kT5Cm = 1041, kBeams = 1004, kPings = 1007, kSingle = 1027, kContinuous = 1030,
    };
    CZezozurXilinxPpg();
    std::string Title() const override { return "Hardware"; }
    int TemplateId() const override { return 180; }
    void OnSetActive() override;
    void LoadFromConfig() override;
    void OnCommand(int id, PlanNotify what, int delta = 0) override;

    int m_nT[5] = {0, 0, 0, 0, 0};
    double m_dCm[5] = {0, 0, 0, 0, 0};
    int m_nBeams = 0;
    int m_nPings = 0;
    int m_nProfileMode = 0;

protected:
    void WriteToConfig() override;
    bool HasUpdateControls() const override { return false; }
};

// "Hardware - Wave spectra"
class CZezozurWaveHWPpg : public CPlanPage {
public:
    enum : int {
        kT1 = 1044, kT1Cm = 1019, kT2 = 1047, kT2Cm = 1032, kT3 = 1050, kT3Cm = 1036, kPings = 1007,
        kCells = 1401, kDiagnostics = 1343, kCellPosition = 1142,
    };
    CZezozurWaveHWPpg();
    std::string Title() const override { return "Hardware - Wave spectra"; }
    int TemplateId() const override { return 181; }
    void OnSetActive() override;
    void LoadFromConfig() override;
    void OnCommand(int id, PlanNotify what, int delta = 0) override;

    int m_nT[3] = {0, 0, 0};
    double m_dCm[3] = {0, 0, 0};
    int m_nZlrPings = 0;
    int m_nZlrCells = 0;
    int m_bDiagnosticMode = 0;
    int m_nCellPosition = 0;

protected:
    void WriteToConfig() override;
    bool HasUpdateControls() const override { return false; }
};

// Update from Standard / Advanced: the plan recomputes the values the flag
// hands over, and they become the plan's own while the flag stays as it was.
void UpdateFromDerived(CPlanPage& page, CConfig& plan, std::int32_t CConfig::*flag);

// The sheet's content without its window: the working plan and station
// record, the seven pages, which of them are added, and the first page.
class CPlanSheetModel {
public:
    CPlanSheetModel();

    // Points every page at the working copies and picks the pages the
    // switches add, in sheet order.
    void AddPages(const PlanSwitches& switches);
    const std::vector<CPlanPage*>& Pages() const { return m_added; }
    // The page index the sheet opens on.
    int InitialPage() const;

    CConfig m_config;
    CXqCtrl m_station;
    CZezozurPpg m_standard;
    CZezozurAdvancedPpg m_advanced;
    CZezozurProcessingPpg m_processing;
    CZezozurAdvancedProcessingPpg m_advancedProcessing;
    CZezozurStationPpg m_stationPage;
    CZezozurXilinxPpg m_hardware;
    CZezozurWaveHWPpg m_waveHardware;

private:
    std::vector<CPlanPage*> m_added;
};
