// The deployment summary of a plan and an instrument, its short companion
// form, the inductive-coupler test against the simulated instrument, the
// deployment log and the printout of the summary from the main window.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPrinter>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/main_frame.h"
#include "config/record_helpers.h"
#include "document/online_fixture.h"
#include "support/gui_app.h"
#include "support/time_fixtures.h"
#include "views/data_views.h"

namespace {

using testsupport::Bytes;
using testsupport::MakeSystemTime;

// The result of the conversion is not checked. The value is preset to 0.0, so a calendar time that
// cannot be converted gives whatever the converter leaves in d. The tests pass only valid dates.
double Ole(int year, int month, int day, int hour, int minute, int second)
{
    double d = 0.0;
    plat::SystemTimeToOleDate(MakeSystemTime(year, month, day, hour, minute, second), d);
    return d;
}

// N is deduced from the array, so the helper fits a fixed text field of any length. Zeroing the
// whole field first removes the tail of a longer earlier text: BAY2 written over HARB01 leaves no
// trailing 01. At most N - 1 characters are copied, so the field always ends in a zero byte and
// longer text is cut.
template <std::size_t N>
void SetText(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N - 1));
}

// Instrument records: a profiler with the inductive modem and the SD-card
// data logger, whose recorder size word is extended by the logger's bits.
CXqConf ModemLoggerInstrument(WORD status = 0x3C18, WORD recorderUnits = 32, WORD options = 0x1000)
{
    testsupport::HardwareFields hw;
    hw.identification = "LBX 1234";
    hw.tallorId = 4711;
    hw.tallorFirmware = "1.07";
    // The default 0x3C18 sets bits 3, 4 and 10 to 13. The cases below show what hangs on them:
    // with 0x0008 the recorder size is no longer extended, and with 0x0210 the card lines stay but
    // inserted, ready, supported and SDHC all turn negative while write protection turns on.
    hw.status = status;
    // The size counts in units of 64 KB: 32 units alone print as 2 MB. With the logger present the
    // option word 0x1000 adds 65536 units, so 65568 units print as 4098 MB.
    hw.recorderSize = recorderUnits;
    hw.options = options;
    hw.firmwareVersion = "3.41";
    testsupport::HeadFields head;
    head.serial = "LBX1234";
    CXqConf conf;
    // EXPECT is needed here because ASSERT expands to a plain return, which does not compile in a
    // function that returns a value. A rejected configuration is reported, and the test still goes
    // on with the object.
    EXPECT_TRUE(conf.SetAllConfig(testsupport::BuildHardwareConfig(hw), testsupport::BuildHeadConfig(head),
                                  testsupport::BuildUserConfig()));
    return conf;
}

// A document with a complete plan, the instrument above and its readings.
struct SummaryDoc {
    // The beam angle is global to the process, so it is reset before the plan is filled and again
    // in the destructor; a value left by one test cannot reach the numbers of the next. The
    // members, the date formatter among them, are already in place when this body runs.
    SummaryDoc()
    {
        ResetGlobalBeamAngle();
        CDeployDoc& d = f.Make();
        CConfig& p = d.m_config;
        SetText(p.DeploymentName, "HARB01");
        SetText(p.Comment, "North pier");
        p.DeploymentStart = Ole(2025, 6, 1, 12, 0, 0);
        p.InstrumentType = CConfig::kQumo;
        p.Frequency = 1000000.0;
        p.ProfileInterval = 600;
        p.NumberOfCells = 20;
        // Cell size and blanking distance are not printed as they are stored: the expected text
        // has 0.91 for this 1.0 and 0.45 for the 50.0 below. Both lines in kGolden must follow if
        // the conversion changes.
        p.CellSize = 1.0;
        p.AverageInterval = 120;
        p.BlankingDistance = 50.0;
        p.MeasurementLoad = 80;
        p.PowerLevel = 1;
        p.WavesEnabled = 1;
        p.WaveSamples = 1024;
        p.WaveInterval = 3600;
        p.WaveSamplingRateCode = 1;
        p.WaveIceMode = 0;
        p.WaveSuvMode = 1;
        p.WaveCellPositionMode = 0;
        // This is an exact binary tie at two decimals, and the expected 0.13 demands that it round
        // up. The assumed duration of 30.25 does the same at one decimal and must print as 30.3.
        // Formatting that rounds ties to even would give 0.12 and 30.2.
        p.WaveCellSize = 0.125;
        p.WaveZlrWindowStart = 1.5;
        p.WaveZlrWindowSize = 2.25;
        p.WaveZlrFindFirstPeak = 1;
        p.WaveZlrQualityThreshold = 40;
        p.CompassUpdateRate = 1;
        p.CoordinateSystem = 0;
        p.SoundSpeedFixed = 0;
        p.SoundSpeedSetting = 1500.0;
        p.SalinitySetting = 35.0;
        p.AnalogInput1 = 3;
        p.AnalogInput2 = 0;
        p.AnalogOutputPower = 1;
        p.FileWrapping = 0;
        p.WpEnabled = 1;
        p.WpDistanceFromBottom = 0.5;
        p.WpBandSeparation = 0.1;
        p.WpWaveParameters = 1;
        p.WpBandParameters = 0;
        p.WpEnergySpectra = 1;
        p.WpFourierCoefficients = 0;
        p.WpSerialOutput = 1;
        p.WpOutputNmea = 1;
        p.AssumedDuration = 30.25;
        p.BatteryUtilization = 42.26;
        p.MemoryRequired = 12.34;
        p.VerticalPrecision = 1.04;
        p.HorizontalPrecision = 0.7;
        p.ImmEnabled = 1;
        p.ImmDeviceId = 7;
        p.ImmPowerLow = 1;
        p.ImmAsciiFormat = 0;
        p.VerticalRange = 18.3;
        d.m_settings.tellTale = 1;
        d.m_settings.acousticModem = 0;
        d.m_settings.serialOutput = 1;
        d.m_settings.link.baudRate = 9600;
        d.m_settings.dataFolder = "/data/harbour";
        d.m_sensor.m_battery = 13.24;
        // The free space is held in bytes: 1572864 / 1048576 = 1.5, printed with three decimals as
        // 1.500.
        d.m_nRecorderFree = 1572864;
        d.m_comm.m_conf = ModemLoggerInstrument();
        // The modem's reply is repeated in the summary as it stands, below the line "IMM
        // configuration:". It brings its own line end.
        d.m_comm.m_immReply = "DeviceID='7'\r\n";
        // Drops whatever the set-up may have recorded, so that the prompt counts in the tests
        // start from zero.
        f.prompt.Clear();
    }
    ~SummaryDoc() { ResetGlobalBeamAngle(); }

    CDeployDoc& Doc() { return *f.doc; }
    // Passes a fixed current time, which keeps the "Current time" line constant and lets whole
    // texts be compared. The summary is left in the document's m_strSummary, which is also what
    // the deployment log writes, so the log tests call this before WriteDeploymentLog.
    std::string Build()
    {
        Doc().BuildDeploymentSummary(Ole(2025, 5, 30, 8, 15, 30));
        return Doc().m_strSummary;
    }

    // The order of these members matters: dates refers to iso and must be declared after it. They
    // are destroyed in reverse, so the formatter scope ends before the formatter does, and the
    // fixture with the document goes last.
    apptest::DocFixture f;
    testsupport::IsoDateFormatter iso;
    testsupport::DateFormatterScope dates{iso};
};

// The complete expected text, compared byte for byte, including the padding of the labels and the
// CR LF line ends. The numbers come from the plan in SummaryDoc, so a change there has to be
// carried over here and into the excerpts of the value cases.
const char* const kGolden =
    "============================================================\r\n"
    "Deployment   : HARB01\r\n"
    "Current time : 2025-05-30 08:15:30\r\n"
    "Start at     : 2025-06-01 12:00:00\r\n"
    "Comment:\r\n"
    "North pier\r\n"
    "------------------------------------------------------------\r\n"
    "Profile interval      (s) : 600\r\n"
    "Number of cells           : 20\r\n"
    "Cell size             (m) : 0.91\r\n"
    "Average interval      (s) : 120\r\n"
    "Blanking distance     (m) : 0.45\r\n"
    "Measurement load      (%) : 80\r\n"
    "Power level               : HIGH-\r\n"
    "Number of wave samples    : 1024\r\n"
    "Wave interval         (s) : 3600\r\n"
    "Wave sampling rate   (Hz) : 2\r\n"
    "Wave ZLR Ice mode         : DISABLED\r\n"
    "Wave ZLR SUV mode         : ENABLED\r\n"
    "Wave cell size        (m) : 0.13\r\n"
    "Wave ZLR window start (m) : 1.50\r\n"
    "Wave ZLR window size  (m) : 2.25\r\n"
    "Wave ZLR find first peak  : ENABLED\r\n"
    "Wave ZLR qual. threshold  : 40\r\n"
    "Compass upd. rate     (s) : 1\r\n"
    "Coordinate System         : ENU\r\n"
    "Speed of sound      (m/s) : MEASURED\r\n"
    "Salinity            (ppt) : 35\r\n"
    "Analog input 1            : PROFILE & WAVE\r\n"
    "Analog input 2            : NONE\r\n"
    "Analog input power out    : ENABLED\r\n"
    "File wrapping             : OFF\r\n"
    "TellTale                  : ON\r\n"
    "Acoustic modem            : OFF\r\n"
    "Serial output             : ON\r\n"
    "Baud rate                 : 9600\r\n"
    "------------------------------------------------------------\r\n"
    "Onboard wave processing   : ENABLED\r\n"
    "Distance from bottom  (m) : 0.50\r\n"
    "Band separation freq (Hz) : 0.10\r\n"
    "Wave parameters           : ENABLED\r\n"
    "Wave band parameters      : DISABLED\r\n"
    "Energy density spectra    : ENABLED\r\n"
    "Fourier coefficients      : DISABLED\r\n"
    "Serial output             : ENABLED\r\n"
    "Output format             : NMEA\r\n"
    "------------------------------------------------------------\r\n"
    "Assumed duration   (days) : 30.3\r\n"
    "Battery utilization   (%) : 42.3\r\n"
    "Battery level         (V) : 13.2\r\n"
    "Recorder size        (MB) : 4098\r\n"
    "Recorder free space  (MB) : 1.500\r\n"
    "Memory required      (MB) : 12.3\r\n"
    "Vertical vel. prec (cm/s) : 1.0\r\n"
    "Horizon. vel. prec (cm/s) : 0.7\r\n"
    "------------------------------------------------------------\r\n"
    "Instrument ID             : LBX 1234\r\n"
    "Head ID                   : LBX1234\r\n"
    "Firmware version          : 3.41\r\n"
    "------------------------------------------------------------\r\n"
    "Inductive modem           : ENABLED\r\n"
    "Device ID                 : 7\r\n"
    "Transmit power level      : LOW\r\n"
    "Data format               : BINARY\r\n"
    "Coupler test              : Test 1 and 2 cancelled\r\n"
    "Coupler impedance         : Test ignored (Z = -1)\r\n"
    "\r\n"
    "IMM configuration:\r\n"
    "DeviceID='7'\r\n"
    "Tallor ID                 : 4711\r\n"
    "Tallor firmware version   : 1.07\r\n"
    "------------------------------------------------------------\r\n"
    "SD Card Inserted          : YES\r\n"
    "SD Card Ready             : YES\r\n"
    "SD Card Write protected   : NO\r\n"
    "SD Card Supported         : YES\r\n"
    "SD Card Type              : SDHC\r\n"
    "------------------------------------------------------------\r\n"
    "QUMO ZLR Version 2.00.02\r\n"
    "Deployment software of Velmar.\r\n"
    "============================================================\r\n";

TEST(DeploySummary, WholeSummaryOfAPlanWithModemAndLogger)
{
    SummaryDoc s;
    // Both coupler tests skipped: nothing is measured.
    s.f.prompt.QueueAnswer(IDCANCEL);
    // One queued answer for each of the two questions. Skipping is not a failure, so the test
    // returns true, and the summary then names both skips and shows the impedance as -1. No
    // connection is needed, since a skipped test sends no command.
    s.f.prompt.QueueAnswer(IDCANCEL);
    ASSERT_TRUE(s.Doc().TestInductiveCoupler());
    EXPECT_EQ(s.f.prompt.Count(), 2u);
    EXPECT_EQ(s.Build(), kGolden);
}

// The lines between the first line that starts with `from` and the next
// line that starts with `to` (both included); empty when `from` is missing.
std::string Excerpt(const std::string& text, const std::string& from, const std::string& to)
{
    // The search finds the label anywhere in the text, not just at the start of a line, so a
    // caller must pick a label whose first occurrence opens the wanted line. "Serial output", for
    // instance, occurs twice in the summary, and the first one is found.
    const std::size_t start = text.find(from);
    if (start == std::string::npos)
        return {};
    // The search begins at the start of the excerpt itself, so passing the same label twice yields
    // exactly that one line. The + 2 keeps the CR LF of the last line, and when the closing label
    // is missing the excerpt runs to the end of the text.
    const std::size_t next = text.find(to, start);
    const std::size_t end = next == std::string::npos ? text.size() : text.find("\r\n", next) + 2;
    return text.substr(start, end - start);
}

// Each case changes one aspect of the standard plan and compares only the lines around it.
// Choosing labels on both sides of the affected lines also proves that lines which should vanish
// are gone, as with the wave lines between "Power level" and "Compass".
TEST(DeploySummary, ValueCases)
{
    struct Case {
        const char* name;
        std::function<void(CDeployDoc&)> change;
        const char* from;      // the excerpt compared: from this label ...
        const char* to;        // ... to the line of this label
        const char* expected;
    } cases[] = {
        {"wave collection off: one line, no wave lines",
         [](CDeployDoc& d) { d.m_config.WavesEnabled = 0; }, "Power level", "Compass",
         "Power level               : HIGH-\r\n"
         "Wave data collection      : DISABLED\r\n"
         "Compass upd. rate     (s) : 1\r\n"},
        {"following wave cell: no static wave-cell lines",
         [](CDeployDoc& d) { d.m_config.WaveCellPositionMode = 2; }, "Wave ZLR SUV", "Compass",
         "Wave ZLR SUV mode         : ENABLED\r\n"
         "Compass upd. rate     (s) : 1\r\n"},
        {"fixed sound speed, no salinity; codes outside the tables as numbers",
         [](CDeployDoc& d) {
             d.m_config.SoundSpeedFixed = 1;
             // The expected 1498 shows that the fraction is cut off, not rounded to 1499.
             d.m_config.SoundSpeedSetting = 1498.7;
             d.m_config.CoordinateSystem = 2;
             d.m_config.AnalogInput1 = 1;
             // Code 7 has no text of its own and is printed as the bare number, so an unknown
             // setting stays visible in the summary.
             d.m_config.AnalogInput2 = 7;
             d.m_config.AnalogOutputPower = 2;
         },
         "Coordinate", "Analog input power",
         "Coordinate System         : Beam\r\n"
         "Speed of sound      (m/s) : 1498\r\n"
         "Salinity            (ppt) : N/A\r\n"
         "Analog input 1            : PROFILE\r\n"
         "Analog input 2            : 7\r\n"
         "Analog input power out    : DISABLED\r\n"},
        {"battery not read: no level, no free space",
         [](CDeployDoc& d) { d.m_sensor.m_battery = 0.009; }, "Battery level", "Recorder free",
         "Battery level         (V) : --\r\n"
         "Recorder size        (MB) : 4098\r\n"
         "Recorder free space  (MB) : --\r\n"},
        {"recorder size 0", [](CDeployDoc& d) { d.m_comm.m_conf = ModemLoggerInstrument(0x3C18, 0, 0); },
         "Recorder size", "Recorder free",
         "Recorder size        (MB) : --\r\n"
         "Recorder free space  (MB) : --\r\n"},
        {"without the logger the size word is not extended",
         [](CDeployDoc& d) { d.m_comm.m_conf = ModemLoggerInstrument(0x0008, 32, 0x1000); }, "Recorder size",
         "Recorder size", "Recorder size        (MB) : 2\r\n"},
        {"the recorder module's card size",
         [](CDeployDoc& d) {
             // The module's file information holds the capacity in bytes 8 to 15, lowest byte
             // first. 8 << 30 is 0x200000000, so only byte 12 becomes nonzero, with the value 2.
             // The result, 8192 MB, replaces the 4098 MB that the hardware record would give.
             d.m_comm.m_oviPresent = 1;
             const std::uint64_t capacity = 8ull << 30;
             for (int k = 0; k < 8; ++k)
                 d.m_comm.m_oviFileInfo[static_cast<std::size_t>(8 + k)] = static_cast<BYTE>(capacity >> (8 * k));
         },
         "Recorder size", "Recorder size", "Recorder size        (MB) : 8192\r\n"},
        {"onboard wave processing off",
         [](CDeployDoc& d) { d.m_config.WpEnabled = 0; }, "Onboard", "Assumed",
         "Onboard wave processing   : DISABLED\r\n"
         "------------------------------------------------------------\r\n"
         "Assumed duration   (days) : 30.3\r\n"},
        {"modem disabled: no coupler lines, no modem configuration",
         [](CDeployDoc& d) {
             // The skip code 3 and the modem's reply are still in the document, yet neither may
             // appear: the enabled flag of the plan decides, not what is left over from an earlier
             // test. The impedance reads N/A instead of a number.
             d.m_config.ImmEnabled = 0;
             d.m_nCouplerCancel = 3;
         },
         "Inductive modem", "Tallor ID",
         "Inductive modem           : DISABLED\r\n"
         "Device ID                 : 7\r\n"
         "Transmit power level      : LOW\r\n"
         "Data format               : BINARY\r\n"
         "Coupler impedance         : N/A\r\n"
         "Tallor ID                 : 4711\r\n"},
        {"a measured coupler",
         [](CDeployDoc& d) {
             // -1 means that neither test was skipped, so the "Coupler test" line is absent. With
             // an empty reply the configuration block goes too, and the Tallor lines follow the
             // impedance directly.
             d.m_nCouplerCancel = -1;
             d.m_nCouplerZ = 1520;
             d.m_comm.m_immReply.clear();
         },
         "Data format", "Tallor ID",
         "Data format               : BINARY\r\n"
         "Coupler impedance         : Z = 1520\r\n"
         "Tallor ID                 : 4711\r\n"},
        {"test 2 skipped after test 1 measured",
         [](CDeployDoc& d) {
             d.m_nCouplerCancel = 2;
             d.m_nCouplerZ = d.m_nCouplerZ1 = 150;
         },
         "Coupler test", "Coupler impedance",
         "Coupler test              : Test 2 cancelled\r\n"
         "Coupler impedance         : Z = 150\r\n"},
        {"no modem, no logger",
         [](CDeployDoc& d) { d.m_comm.m_conf = ModemLoggerInstrument(0, 32, 0); }, "Firmware", "QUMO",
         "Firmware version          : 3.41\r\n"
         "------------------------------------------------------------\r\n"
         "QUMO ZLR Version 2.00.02\r\n"},
        {"logger card without the SDHC, inserted and ready bits",
         [](CDeployDoc& d) { d.m_comm.m_conf = ModemLoggerInstrument(0x0210, 32, 0); }, "SD Card Inserted",
         "SD Card Type",
         "SD Card Inserted          : NO\r\n"
         "SD Card Ready             : NO\r\n"
         "SD Card Write protected   : YES\r\n"
         "SD Card Supported         : NO\r\n"
         "SD Card Type              : SD\r\n"},
    };
    // A new document for each case keeps the changes apart. The skip code is set to 3 before the
    // change runs, so that cases which do not touch the coupler start from the same state as
    // kGolden and a case can still override it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SummaryDoc s;
        s.Doc().m_nCouplerCancel = 3;
        c.change(s.Doc());
        EXPECT_EQ(Excerpt(s.Build(), c.from, c.to), c.expected);
    }
}

// The text for a code depends on type and frequency as well as on the code. The same code 0 on the
// planned type gives 0.75 at 400 kHz and 1 at 410 kHz, which puts 410 kHz itself on the upper side
// of the limit. The code 9, which is outside the table, falls back to 1.00.
TEST(DeploySummary, WaveSamplingRate)
{
    struct Case {
        std::int32_t type;
        double frequency;
        std::int32_t field;
        const char* value;
    } cases[] = {
        {CConfig::kCorvaneMeter, 400000.0, 2, "0.75"},
        {CConfig::kCorvaneMeter, 400000.0, 1, "2.00"},
        {CConfig::kCorvaneMeter, 400000.0, 9, "1.00"},
        {CConfig::kQumo, 400000.0, 0, "0.75"},   // the planned type below 410 kHz
        {CConfig::kQumo, 1000000.0, 1, "2"},
        {CConfig::kQumo, 410000.0, 0, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::Format("type %d, %.0f Hz, field %d", c.type, c.frequency, c.field));
        SummaryDoc s;
        s.Doc().m_config.InstrumentType = c.type;
        s.Doc().m_config.Frequency = c.frequency;
        s.Doc().m_config.WaveSamplingRateCode = c.field;
        EXPECT_EQ(Excerpt(s.Build(), "Wave sampling", "Wave sampling"),
                  std::string("Wave sampling rate   (Hz) : ") + c.value + "\r\n");
    }
}

// Building twice must give the same text, which fails if a build appends to the old summary. The
// position 62 is the opening rule of 60 characters plus its CR LF, so the new name stands in the
// second line with nothing left in front of it.
TEST(DeploySummary, RebuiltWholeEachTime)
{
    SummaryDoc s;
    const std::string first = s.Build();
    EXPECT_EQ(s.Build(), first);
    SetText(s.Doc().m_config.DeploymentName, "BAY2");
    const std::string second = s.Build();
    EXPECT_EQ(second.find("HARB01"), std::string::npos);
    EXPECT_EQ(second.find("Deployment   : BAY2\r\n"), 62u);
}

// The argument is the local start time; the UTC line matches the start stored in the plan, 12:00.
// Further comment lines are indented by two tabs to stand under the first, and an empty comment
// still keeps its label and tabs.
TEST(DeploySummary, CompanionDescription)
{
    SummaryDoc s;
    SetText(s.Doc().m_config.Comment, "North pier\r\nsecond mooring");
    EXPECT_EQ(s.Doc().BuildBrinemarSummary(Ole(2025, 6, 1, 14, 0, 0)),
              "Start time (local):\t\t2025-06-01 14:00:00\r\n"
              "Start time (UTC):\t\t2025-06-01 12:00:00\r\n"
              "Data folder:\t\t/data/harbour\r\n"
              "Measurement interval (s):\t600\r\n"
              "Profile range (m):\t\t18.30\r\n"
              "Wave data collection:\tENABLED\r\n"
              "Comment:\t\tNorth pier\r\n\t\tsecond mooring\r\n");
    s.Doc().m_config.WavesEnabled = 0;
    SetText(s.Doc().m_config.Comment, "");
    const std::string text = s.Doc().BuildBrinemarSummary(Ole(2025, 6, 1, 14, 0, 0));
    EXPECT_NE(text.find("Wave data collection:\tDISABLED\r\nComment:\t\t\r\n"), std::string::npos) << text;
}

// ---- Coupler test on the simulated instrument ------------------------------------

const char* const kTest1 =
    "Inductive coupler impedance test 1.\r\rFully open the coupler.\r\rPress OK to start the test\ror Cancel to skip "
    "to test 2.";
const char* const kHarness = "Inductive coupler test failed.\r\rThis indicates a broken harness.";
const char* const kTest2 =
    "Inductive coupler impedance test 2.\r\rClose the coupler.\r\rPress OK to start the test\ror Cancel to skip.";
const char* const kClosed =
    "Inductive coupler test failed.\r\rThis is either caused by the inductive coupler\rnot being fully closed or a "
    "broken coupler.";

// Answers the coupler questions in order; with each answer it sets the
// impedance the instrument reports next (-1 leaves it).
class CouplerPrompt : public plat::Prompt {
public:
    // The impedance is set while the question is being answered, so it is in force for the
    // measurement that follows that answer.
    struct Step {
        int answer;
        int impedance;
    };
    CouplerPrompt(testsupport::InstrumentSimulator& sim, std::vector<Step> steps) : sim_(sim), steps_(std::move(steps))
    {
    }
    int MessageBox(const std::string& text, UINT flags, const std::string&) override
    {
        shown.push_back(text);
        // Only the button set is kept; icon and default-button flags are masked off, so the
        // comparison does not depend on them.
        types.push_back(flags & MB_TYPEMASK);
        // Once the script is used up, further questions are answered with Cancel. The text is
        // already recorded by then, so an unexpected question shows up as a difference in the list
        // of texts.
        if (next_ >= steps_.size())
            return IDCANCEL;
        const Step step = steps_[next_++];
        if (step.impedance >= 0)
            sim_.SetImpedance(static_cast<std::uint16_t>(step.impedance));
        return step.answer;
    }
    std::vector<std::string> shown;
    std::vector<UINT> types;

private:
    testsupport::InstrumentSimulator& sim_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

using Coupler = apptest::OnlineFixture;

// The values pin both limits: an open coupler passes at 199 and fails at 200, a closed one passes
// at 1400 and fails at 1399. The skip code is -1 for none, 1 or 2 for a single test and 3 for
// both. Retry measures again without repeating the opening question, and only Abort makes the
// result false.
TEST_F(Coupler, PromptPathsAndImpedances)
{
    struct Case {
        const char* name;
        std::vector<CouplerPrompt::Step> steps;
        bool result;
        std::vector<std::string> shown;
        // z1 keeps the reading of test 1, while z holds the latest one kept: 199 and then 1400 end
        // as z1 = 199, z = 1400. An aborted test 2 leaves its 800 in z, but an ignored one leaves
        // z at -1 although 1399 was measured. The reading is a signed 16-bit number, so 0xFF9C
        // becomes 65436 - 65536 = -100.
        int cancel, z, z1;
        std::size_t measured;
    } cases[] = {
        {"both pass (199 open, 1400 closed)", {{IDOK, 199}, {IDOK, 1400}}, true, {kTest1, kTest2}, -1, 1400, 199, 2},
        {"open coupler fails, retried, passes",
         {{IDOK, 200}, {IDRETRY, 120}, {IDOK, 1500}}, true, {kTest1, kHarness, kTest2}, -1, 1500, 120, 3},
        {"open coupler fails, aborted", {{IDOK, 900}, {IDABORT, -1}}, false, {kTest1, kHarness}, -1, 900, 900, 1},
        {"open coupler fails, ignored, test 2 skipped",
         {{IDOK, 900}, {IDIGNORE, -1}, {IDCANCEL, -1}}, true, {kTest1, kHarness, kTest2}, 2, 900, 900, 1},
        {"a negative reading passes test 1", {{IDOK, 0xFF9C}, {IDCANCEL, -1}}, true, {kTest1, kTest2}, 2, -100, -100, 1},
        {"test 1 skipped, closed coupler fails, ignored",
         {{IDCANCEL, -1}, {IDOK, 1399}, {IDIGNORE, -1}}, true, {kTest1, kTest2, kClosed}, 1, -1, -1, 1},
        {"closed coupler fails, retried, passes",
         {{IDOK, 10}, {IDOK, 800}, {IDRETRY, 1600}}, true, {kTest1, kTest2, kClosed}, -1, 1600, 10, 3},
        {"closed coupler fails, aborted",
         {{IDOK, 10}, {IDOK, 800}, {IDABORT, -1}}, false, {kTest1, kTest2, kClosed}, -1, 800, 10, 2},
        {"both skipped", {{IDCANCEL, -1}, {IDCANCEL, -1}}, true, {kTest1, kTest2}, 3, -1, -1, 0},
    };
    CDeployDoc& doc = Make();
    ASSERT_TRUE(doc.Connect(true, false, false)) << LastMessage();
    // The questions are asked only when the plan enables the modem; without this line the cases
    // would return true with no prompt at all.
    doc.m_config.ImmEnabled = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What an earlier test left must not show through.
        doc.m_nCouplerCancel = 1;
        doc.m_nCouplerZ = doc.m_nCouplerZ1 = 4321;
        // The log is emptied for each case so that the count of CT commands covers this case
        // alone. That count is what shows that a retry really measured again and that a skipped
        // test measured nothing.
        inst.Sim().ClearLog();
        CouplerPrompt prompt(inst.Sim(), c.steps);
        // Declared after the prompt it refers to, so the scope ends first and the replaced prompt
        // is back before this one is destroyed.
        testsupport::PromptScope scope(prompt);
        EXPECT_EQ(doc.TestInductiveCoupler(), c.result);
        EXPECT_EQ(prompt.shown, c.shown);
        for (std::size_t k = 0; k < prompt.shown.size(); ++k) {
            const bool failure = prompt.shown[k] == kHarness || prompt.shown[k] == kClosed;
            EXPECT_EQ(prompt.types[k], failure ? MB_ABORTRETRYIGNORE : MB_OKCANCEL) << k;
        }
        EXPECT_EQ(doc.m_nCouplerCancel, c.cancel);
        EXPECT_EQ(doc.m_nCouplerZ, c.z);
        EXPECT_EQ(doc.m_nCouplerZ1, c.z1);
        EXPECT_EQ(inst.Sim().CountOf("CT"), c.measured);
    }
    // With the modem off there is nothing to test and nothing is asked.
    doc.m_config.ImmEnabled = 0;
    inst.Sim().ClearLog();
    // An empty script: any question would be recorded and answered with Cancel.
    CouplerPrompt prompt(inst.Sim(), {});
    testsupport::PromptScope scope(prompt);
    EXPECT_TRUE(doc.TestInductiveCoupler());
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(inst.Sim().CountOf("CT"), 0u);
    doc.Disconnect();
}

// ---- Deployment log ---------------------------------------------------------------

// Runs the test body in a folder of its own as the current folder.
class CurrentFolder {
public:
    // The old folder is read in the initializer list, before the body changes it. The current
    // folder belongs to the whole process, so an object of this class must be declared after the
    // temporary folder it enters; it then leaves before that folder object is destroyed.
    explicit CurrentFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

// A summary ends in CR LF, so two more line ends make two empty lines between entries. A file
// whose last line is unfinished gets three, the first of which closes that line. A new file starts
// directly with the entry.
TEST(DeployLog, AppendsEachDeploymentAfterTwoEmptyLines)
{
    const std::string crlf = "\r\n";
    struct Case {
        const char* name;
        const char* before;   // nullptr: no file yet
        const char* parting;  // between what was there and the first new entry
    } cases[] = {
        {"new file", nullptr, ""},
        {"an earlier entry", "old entry\r\n", "\r\n\r\n"},
        {"a file edited without a last line end", "old notes", "\r\n\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SummaryDoc s;
        testsupport::TempDir dir;
        if (c.before != nullptr)
            dir.Write("site.a.log", c.before);
        // Only the last extension is exchanged: site.a.dep is logged in site.a.log, not in
        // site.log.
        s.Doc().SetPathName(dir.File("site.a.dep"), false);
        const std::string first = s.Build();
        s.Doc().WriteDeploymentLog();
        EXPECT_EQ(s.Doc().m_strDeploymentLog, dir.File("site.a.log"));
        SetText(s.Doc().m_config.DeploymentName, "HARB02");
        const std::string second = s.Build();
        s.Doc().WriteDeploymentLog();
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty history.
        EXPECT_EQ(s.f.prompt.Count(), 0u) << s.f.prompt.History().front().text;
        const std::string before = c.before != nullptr ? c.before : "";
        EXPECT_EQ(testsupport::TempDir::Read(dir.File("site.a.log")),
                  before + c.parting + first + crlf + crlf + second);
    }
}

// The log stands beside the document and takes its name. The dot in v1.2 belongs to the folder and
// must not be taken for an extension, which would give v1.log. Without a document the deployment
// name is used in the current folder, and the stored path stays relative.
TEST(DeployLog, PathOfTheLog)
{
    struct Case {
        const char* document;   // relative to the test folder; "" none
        const char* name;
        const char* log;        // relative to the test folder
    } cases[] = {
        {"site.dep", "HARB01", "site.log"},
        {"v1.2/site", "HARB01", "v1.2/site.log"},
        {"", "HARB01", "HARB01.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        SummaryDoc s;
        testsupport::TempDir dir;
        std::filesystem::create_directory(dir.Path() / "v1.2");
        CurrentFolder here(dir.Path());
        if (c.document[0] != '\0')
            s.Doc().SetPathName(dir.File(c.document), false);
        SetText(s.Doc().m_config.DeploymentName, c.name);
        s.Build();
        s.Doc().WriteDeploymentLog();
        EXPECT_EQ(s.f.prompt.Count(), 0u);
        EXPECT_EQ(testsupport::TempDir::Read(dir.File(c.log)), s.Doc().m_strSummary);
        EXPECT_EQ(s.Doc().m_strDeploymentLog, c.document[0] != '\0' ? dir.File(c.log) : std::string(c.log));
    }
}

// A deployment name that carries a path is refused when it would name the log, even where the
// folder exists, as sub does here. These messages give the name without a system reason. A
// document's own folder may be anywhere, and there the failure of the system is reported.
TEST(DeployLog, RefusesWhatItCannotOpen)
{
    struct Case {
        const char* document;   // "" none
        const char* name;
        const char* message;
    } cases[] = {
        {"", "../ab", "../ab.log\rUnable to open file."},
        {"", "sub/x", "sub/x.log\rUnable to open file."},
        {"", "/tmp/", "/tmp/.log\rUnable to open file."},
        // The document keeps its file's full path: the log is named by it,
        // and what the system said of it follows.
        {"missing/site.dep", "HARB01", "<here>/missing/site.log\rUnable to open file.\rNo such file or directory"},
        {"sub/walled.dep", "HARB01", "<here>/sub/walled.log\rUnable to open file.\rIs a directory"},
    };
    testsupport::TempDir outer;
    // The current folder lies one level inside the temporary one, so that a log written through
    // ../ab would land in the outer folder, where the check at the end looks for it.
    std::filesystem::create_directory(outer.Path() / "here");
    std::filesystem::create_directory(outer.Path() / "here" / "sub");
    // A folder with the name of the log makes opening it fail with a definite reason, without
    // relying on file permissions.
    std::filesystem::create_directory(outer.Path() / "here" / "sub" / "walled.log");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SummaryDoc s;
        CurrentFolder here(outer.Path() / "here");
        if (c.document[0] != '\0')
            s.Doc().SetPathName(c.document, false);
        SetText(s.Doc().m_config.DeploymentName, c.name);
        s.Build();
        s.Doc().WriteDeploymentLog();
        // ASSERT stops the test here if no message came, since the history is indexed below.
        ASSERT_EQ(s.f.prompt.Count(), 1u);
        std::string message = c.message;
        // Searching backwards from position 0 is a test for the beginning of the text. The 6 is
        // the length of the marker, which gives way to the full path known only at run time.
        if (message.rfind("<here>", 0) == 0)
            message.replace(0, 6, (outer.Path() / "here").string());
        EXPECT_EQ(s.f.prompt.History()[0].text, message);
    }
    // Nothing was written outside the current folder, nor into a folder of it.
    EXPECT_FALSE(std::filesystem::exists(outer.Path() / "ab.log"));
    EXPECT_FALSE(std::filesystem::exists(outer.Path() / "here" / "sub" / "x.log"));
    const std::filesystem::path sub = outer.Path() / "here" / "sub";
    // The one entry allowed is the folder walled.log made above.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sub), std::filesystem::directory_iterator()), 1);
    EXPECT_TRUE(std::filesystem::is_empty(sub / "walled.log"));
}

// ---- Printing -----------------------------------------------------------------

TEST(DeploySummary, PrintedFromTheMainWindowWithTheComputerClock)
{
    // Qt needs its application object before any widget, font or printer is used, so this comes
    // first.
    testsupport::GuiApp();
    SummaryDoc s;
    testsupport::ManualClock clock;
    clock.Set(MakeSystemTime(2026, 1, 2, 3, 4, 5));
    // From here the program's clock stands still at the set time. The printed "Current time" can
    // then be checked exactly, and it differs from the time that Build passes, so a stale summary
    // would be noticed.
    testsupport::ClockScope clockScope(clock);
    CCmdLineInfo switches;
    FrameInfo info;
    info.switches = &switches;
    CMainFrame frame(info);
    frame.AttachDocument(&s.Doc());
    CDataTabbedView* tabs = frame.DataTabView();
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(tabs->summaryText);

    // What goes to the printer is the summary rebuilt at the moment of printing.
    const std::string printed = tabs->summaryText();
    EXPECT_EQ(printed, s.Doc().m_strSummary);
    const std::vector<std::string> lines = SummaryPrintLines(printed);
    ASSERT_EQ(lines.size(), 80u);
    EXPECT_EQ(lines[1], "Deployment   : HARB01");
    EXPECT_EQ(lines[2], "Current time : 2026-01-02 03:04:05");
    EXPECT_EQ(lines.back(), std::string(60, '='));

    testsupport::TempDir dir;
    const std::string path = dir.File("print.pdf");
    // An output name ending in .pdf makes QPrinter write a PDF file, so the test needs no printer
    // and can look into the result.
    frame.Printer().setOutputFileName(QString::fromStdString(path));
    ASSERT_TRUE(tabs->Print(frame.Printer(), 2));
    QFile pdf(QString::fromStdString(path));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.contains("/Count 2"));
    // Pages with text carry a font; blank pages have none.
    EXPECT_TRUE(bytes.contains("/FontFile")) << "blank pages";
    // The labels are padded with blanks: the printout uses the fixed-pitch
    // font so that the values stand in one column.
    const QString fixedFamily = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    // Font names in a PDF are written without blanks, so the blanks of the family name are removed
    // before the search.
    EXPECT_TRUE(bytes.contains(fixedFamily.toLatin1().replace(' ', ""))) << fixedFamily.toStdString();
    // The frame is declared after s and is destroyed first. Clearing the pointer keeps the
    // document from holding a window that is gone while it is torn down itself.
    s.Doc().m_comm.m_ownerWnd = nullptr;
}

}  // namespace
