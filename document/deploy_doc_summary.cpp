// The deployment summary the person confirms before a deployment starts, its
// short form for a companion-service deployment, the inductive-coupler test
// that precedes a deployment with the inductive modem, and the deployment log
// that keeps every summary of a deployment file.
#include <cstring>
#include <initializer_list>

#include "document/deploy_doc.h"
#include "config/plan_math.h"
#include "config/record_helpers.h"
#include "config/structures.h"
#include "data/writers/header_text.h"
#include "platform/calendar.h"
#include "platform/file.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

// The rules carry their own CR LF because they are appended directly and not through Line().
const char* const kRuleDouble = "============================================================\r\n";
const char* const kRuleSingle = "------------------------------------------------------------\r\n";

// A value line: the label (with its " : ") and the value.
void Line(std::string& out, const char* label, const std::string& value)
{
    // The label is written as given, so the caller supplies the " : " and the padding that keeps
    // the values in one column. An empty label writes the value alone, as for the comment text and
    // the program title.
    out += label;
    out += value;
    out += "\r\n";
}

const char* OnOff(bool on)
{
    return on ? "ON" : "OFF";
}

const char* YesNo(bool on)
{
    return on ? "YES" : "NO";
}

// The text of a code from its table; a code outside the table as its number.
std::string CodeText(int code, std::initializer_list<const char*> texts)
{
    // Both ends are checked before indexing, so a code from a damaged or newer plan still prints.
    // With the coordinate table {"ENU", "XYZ", "Beam"}, 2 gives "Beam" and 3 gives "3".
    if (code >= 0 && static_cast<std::size_t>(code) < texts.size())
        return texts.begin()[code];
    return plat::Format("%d", code);
}

std::string DateText(double date)
{
    return hdr::DateTimeText(plat::OleDateTime(date));
}

// A zero-terminated text field of the plan.
template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    // strnlen stops at N, so a field filled to its last byte without a terminator is taken whole
    // and nothing beyond it is read.
    return std::string(field, strnlen(field, N));
}

// Wave samples per second as the instrument takes them.
double WaveSamplingRate(const CConfig& plan)
{
    // This test comes before the rate code and overrides it: a kQumo plan at 400000 with code 1
    // gives 0.75, not 2.0.
    if (plan.InstrumentType == CConfig::kQumo && plan.Frequency < 410000.0)
        return 0.75;
    switch (plan.WaveSamplingRateCode) {
    case 1: return 2.0;
    case 2: return 0.75;
    default: return 1.0;
    }
}

}  // namespace

// ---- Summary -----------------------------------------------------------------

void CDeployDoc::BuildDeploymentSummary(double now)
{
    // Each part appends to m_strSummary, so the text must be emptied first: a recorder start with
    // the inductive modem builds the summary twice. The parts read the battery voltage, free space
    // and coupler results as they were last stored and query nothing for them, so a caller that
    // wants current values must fetch them before this call.
    m_strSummary.clear();
    BuildSummaryHeader(now);
    BuildSummaryProfile();
    BuildSummarySensors();
    BuildSummarySystem();
}

// The reference is to m_strSummary itself: printing replaces the text of an earlier summary, and
// the next build changes what the caller holds. Copy it if it must outlast that.
const std::string& CDeployDoc::BuildSummaryForPrinting()
{
    // The time comes from this computer's clock, so no link is needed. The deployment commands
    // pass the instrument's clock instead.
    double now = 0.0;
    plat::SystemTimeToOleDate(plat::GetClock().LocalNow(), now);
    BuildDeploymentSummary(now);
    return m_strSummary;
}

void CDeployDoc::BuildSummaryHeader(double now)
{
    std::string& s = m_strSummary;
    s += kRuleDouble;
    Line(s, "Deployment   : ", FieldText(m_config.DeploymentName));
    Line(s, "Current time : ", DateText(now));
    Line(s, "Start at     : ", DateText(m_config.DeploymentStart));
    s += "Comment:\r\n";
    // A comment of several lines goes in unchanged, its later lines starting at the left margin.
    Line(s, "", FieldText(m_config.Comment));
    s += kRuleSingle;
}

void CDeployDoc::BuildSummaryProfile()
{
    const CConfig& p = m_config;
    std::string& s = m_strSummary;
    using plat::Format;
    Line(s, "Profile interval      (s) : ", Format("%d", p.ProfileInterval));
    Line(s, "Number of cells           : ", Format("%d", p.NumberOfCells));
    Line(s, "Cell size             (m) : ", Format("%.2lf", BeamToVertical(p.CellSize)));
    Line(s, "Average interval      (s) : ", Format("%d", p.AverageInterval));
    // The stored blanking distance is scaled by 0.01 to metres before the beam conversion, so 50
    // enters it as 0.5. The cell size is passed on unscaled.
    Line(s, "Blanking distance     (m) : ", Format("%.2lf", BeamToVertical(p.BlankingDistance * 0.01)));
    Line(s, "Measurement load      (%) : ", Format("%d", p.MeasurementLoad));
    // PowerLevelText is asked only for levels 0 to 3; another value is printed as its number, so
    // an odd plan stays visible.
    Line(s, "Power level               : ",
         p.PowerLevel >= 0 && p.PowerLevel <= 3 ? hdr::PowerLevelText(p.PowerLevel) : Format("%d", p.PowerLevel));
    // With waves off the part ends here, so the wave settings still held in the plan do not look
    // as if they applied.
    if (!p.WavesEnabled) {
        Line(s, "Wave data collection      : ", "DISABLED");
        return;
    }
    Line(s, "Number of wave samples    : ", Format("%d", p.WaveSamples));
    Line(s, "Wave interval         (s) : ", Format("%d", static_cast<int>(p.WaveInterval)));
    const double rate = WaveSamplingRate(p);
    // Below 410 kHz the rate has a fraction; above it is a whole number.
    Line(s, "Wave sampling rate   (Hz) : ",
         p.Frequency < 410000.0 ? Format("%.2lf", rate) : Format("%d", planmath::ToInt32(rate)));
    Line(s, "Wave ZLR Ice mode         : ", hdr::EnabledText(p.WaveIceMode != 0));
    Line(s, "Wave ZLR SUV mode         : ", hdr::EnabledText(p.WaveSuvMode != 0));
    // The wave cell settings apply to a static wave cell only.
    if (p.WaveCellPositionMode <= 0) {
        // Rounding comes before formatting because "%.2lf" alone can take an exact half to the
        // even digit, printing 0.125 as 0.12.
        Line(s, "Wave cell size        (m) : ", Format("%.2lf", RoundHalfAwayFromZero(p.WaveCellSize, 2)));
        Line(s, "Wave ZLR window start (m) : ", Format("%.2lf", p.WaveZlrWindowStart));
        Line(s, "Wave ZLR window size  (m) : ", Format("%.2lf", p.WaveZlrWindowSize));
        Line(s, "Wave ZLR find first peak  : ", hdr::EnabledText(p.WaveZlrFindFirstPeak != 0));
        Line(s, "Wave ZLR qual. threshold  : ", Format("%d", p.WaveZlrQualityThreshold));
    }
}

void CDeployDoc::BuildSummarySensors()
{
    const CConfig& p = m_config;
    std::string& s = m_strSummary;
    using plat::Format;
    // The two lines below swap roles. A measured speed prints as MEASURED together with the
    // salinity setting; a fixed speed prints its number and the salinity becomes N/A.
    const bool measured = p.SoundSpeedFixed == 0;
    Line(s, "Compass upd. rate     (s) : ", Format("%d", p.CompassUpdateRate));
    Line(s, "Coordinate System         : ", CodeText(p.CoordinateSystem, {"ENU", "XYZ", "Beam"}));
    Line(s, "Speed of sound      (m/s) : ",
         measured ? std::string("MEASURED") : Format("%d", planmath::ToInt32(p.SoundSpeedSetting)));
    Line(s, "Salinity            (ppt) : ",
         measured ? Format("%d", planmath::ToInt32(p.SalinitySetting)) : std::string("N/A"));
    // The list has a name so that its array lives until the function ends and can serve both
    // inputs. The order of the texts is the meaning of the codes 0 to 3.
    const std::initializer_list<const char*> inputs = {"NONE", "PROFILE", "WAVE", "PROFILE & WAVE"};
    Line(s, "Analog input 1            : ", CodeText(p.AnalogInput1, inputs));
    Line(s, "Analog input 2            : ", CodeText(p.AnalogInput2, inputs));
    Line(s, "Analog input power out    : ", hdr::EnabledText(p.AnalogOutputPower == 1));
}

void CDeployDoc::BuildSummarySystem()
{
    const CConfig& p = m_config;
    const CXqConf& conf = m_comm.m_conf;
    std::string& s = m_strSummary;
    using plat::Format;

    // Wrapping is read from the plan, the three outputs below from the settings. Both must be
    // final before the build: the recorder start stores the dialog's choices and switches wrapping
    // off for a logger beforehand, so the person confirms what is really sent.
    Line(s, "File wrapping             : ", OnOff(p.FileWrapping == 1));
    Line(s, "TellTale                  : ", OnOff(m_settings.tellTale != 0));
    Line(s, "Acoustic modem            : ", OnOff(m_settings.acousticModem != 0));
    Line(s, "Serial output             : ", OnOff(m_settings.serialOutput != 0));
    Line(s, "Baud rate                 : ", Format("%d", m_settings.link.baudRate));

    BuildSummaryZezoZurcessing();

    // Duration, battery and recorder.
    const bool batteryRead = m_sensor.m_battery >= 0.01;
    s += kRuleSingle;
    Line(s, "Assumed duration   (days) : ", Format("%.1lf", RoundHalfAwayFromZero(p.AssumedDuration, 1)));
    Line(s, "Battery utilization   (%) : ", Format("%.1lf", p.BatteryUtilization));
    // A voltage under 0.01 counts as not read and shows as "--", not as an empty battery.
    Line(s, "Battery level         (V) : ", batteryRead ? Format("%.1lf", m_sensor.m_battery) : std::string("--"));
    std::uint64_t recorderBytes = conf.GetRecorderSize();
    if (m_comm.m_oviPresent) {
        // The recorder module's card: its capacity follows its free space.
        recorderBytes = 0;
        // The free space is the 64-bit value at offset 0 of the same block, read by the recorder
        // start. The size is zeroed first so that the instrument's own recorder size is not shown
        // for the card.
        ByteView(m_comm.m_oviFileInfo).ReadU64(8, recorderBytes);
    }
    const bool sized = recorderBytes != 0;
    // Whole megabytes, rounded down: 4000000 bytes show as 3. A size of zero means unknown and
    // also blanks the free space below.
    Line(s, "Recorder size        (MB) : ",
         sized ? Format("%lld", static_cast<long long>(recorderBytes / 1048576u)) : std::string("--"));
    // The free space needs the battery reading too, because the recorder start fetches the voltage
    // and then the free space. Without a reading, m_nRecorderFree may not come from an instrument
    // at all.
    Line(s, "Recorder free space  (MB) : ", sized && batteryRead
                                                ? Format("%.3lf", static_cast<double>(m_nRecorderFree) / 1048576.0)
                                                : std::string("--"));
    Line(s, "Memory required      (MB) : ", Format("%.1lf", p.MemoryRequired));
    Line(s, "Vertical vel. prec (cm/s) : ", Format("%.1lf", p.VerticalPrecision));
    Line(s, "Horizon. vel. prec (cm/s) : ", Format("%.1lf", p.HorizontalPrecision));

    // Identity of the instrument.
    s += kRuleSingle;
    Line(s, "Instrument ID             : ", conf.GetSerialNumber());
    Line(s, "Head ID                   : ", conf.GetHeadSerialNumber());
    // This line is left open here; the CR LF added just below ends it whether or not the modem
    // section follows.
    s += "Firmware version          : " + conf.GetFirmwareVersionWithOptions();

    // Inductive modem.
    s += "\r\n";
    // The section appears when the instrument has the modem, even if the plan leaves it off; the
    // plan's own switch then turns the impedance to N/A and hides the test lines.
    if (conf.HasImm()) {
        const bool enabled = p.ImmEnabled != 0;
        s += kRuleSingle;
        Line(s, "Inductive modem           : ", hdr::EnabledText(enabled));
        Line(s, "Device ID                 : ", Format("%d", p.ImmDeviceId));
        Line(s, "Transmit power level      : ", p.ImmPowerLow != 0 ? "LOW" : "HIGH");
        Line(s, "Data format               : ", p.ImmAsciiFormat != 0 ? "ASCII" : "BINARY");
        // The codes come from TestInductiveCoupler(): 1 and 2 name the cancelled test, 3 means
        // both, and -1 means none, which the range check keeps out of the table.
        if (enabled && m_nCouplerCancel >= 1 && m_nCouplerCancel <= 3) {
            static const char* const kCancelled[] = {"Test 1 cancelled", "Test 2 cancelled", "Test 1 and 2 cancelled"};
            Line(s, "Coupler test              : ", kCancelled[m_nCouplerCancel - 1]);
        }
        // A non-negative m_nCouplerZ is the latest measurement. Ignoring a failed test 2 resets it
        // to -1, and the open-coupler value is shown instead: 150 in test 1 and an ignored 900 in
        // test 2 give "Test ignored (Z = 150)". With test 1 skipped as well, that value is -1.
        std::string impedance;
        if (!enabled)
            impedance = "N/A";
        else if (m_nCouplerZ >= 0)
            impedance = Format("Z = %d", m_nCouplerZ);
        else
            impedance = Format("Test ignored (Z = %d)", m_nCouplerZ1);
        Line(s, "Coupler impedance         : ", impedance);
        // The recorder start empties the reply before its first build, so the configuration
        // appears only in the second one, after the start, and thus in the log but not in the text
        // being confirmed.
        if (enabled && !m_comm.m_immReply.empty())
            s += "\r\nIMM configuration:\r\n" + m_comm.m_immReply;
    }

    if (conf.HasTallor())
        BuildSummaryLogger();

    s += kRuleSingle;
    Line(s, "", m_app.title + " " + m_app.version);
    Line(s, "", plat::LoadString(IDS_SUMMARY_MAKER_NOTICE));
    s += kRuleDouble;
}

void CDeployDoc::BuildSummaryZezoZurcessing()
{
    const CConfig& p = m_config;
    std::string& s = m_strSummary;
    s += kRuleSingle;
    Line(s, "Onboard wave processing   : ", hdr::EnabledText(p.WpEnabled != 0));
    // With processing off only the state line is written, as the remaining values would have no
    // effect.
    if (!p.WpEnabled)
        return;
    Line(s, "Distance from bottom  (m) : ", plat::Format("%.2f", p.WpDistanceFromBottom));
    Line(s, "Band separation freq (Hz) : ", plat::Format("%.2f", p.WpBandSeparation));
    Line(s, "Wave parameters           : ", hdr::EnabledText(p.WpWaveParameters != 0));
    Line(s, "Wave band parameters      : ", hdr::EnabledText(p.WpBandParameters != 0));
    Line(s, "Energy density spectra    : ", hdr::EnabledText(p.WpEnergySpectra != 0));
    Line(s, "Fourier coefficients      : ", hdr::EnabledText(p.WpFourierCoefficients != 0));
    Line(s, "Serial output             : ", hdr::EnabledText(p.WpSerialOutput != 0));
    Line(s, "Output format             : ", p.WpOutputNmea != 0 ? "NMEA" : "BINARY");
}

void CDeployDoc::BuildSummaryLogger()
{
    const CXqConf& conf = m_comm.m_conf;
    std::string& s = m_strSummary;
    // These values come from the configuration held in m_comm.m_conf; the card is not queried
    // here.
    Line(s, "Tallor ID                 : ", conf.GetTallorId());
    Line(s, "Tallor firmware version   : ", conf.GetTallorFirmwareVersion());
    s += kRuleSingle;
    Line(s, "SD Card Inserted          : ", YesNo(conf.IsSdInserted() != 0));
    Line(s, "SD Card Ready             : ", YesNo(conf.IsSdReady() != 0));
    Line(s, "SD Card Write protected   : ", YesNo(conf.IsSdWriteProtected() != 0));
    Line(s, "SD Card Supported         : ", YesNo(conf.IsSdSupported() != 0));
    // SD is also what a missing card shows, so this line means something only together with the
    // inserted line above.
    Line(s, "SD Card Type              : ", conf.IsSdhc() != 0 ? "SDHC" : "SD");
}

std::string CDeployDoc::BuildBrinemarSummary(double localStart) const
{
    // The text is built apart from m_strSummary, which keeps its full summary. The start is
    // printed twice: localStart as given, and the plan's DeploymentStart labelled UTC, so the
    // caller must have put UTC into the plan.
    const CConfig& p = m_config;
    std::string comment = FieldText(p.Comment);
    // Continuation lines of the comment line up under its first line.
    std::string indented;
    // Splits at each CR LF. For "a\r\nb" the first pass finds 1, adds "a" with a new line and two
    // tabs, and goes on at 3; the second finds no more and adds "b". An empty comment ends in the
    // first pass.
    for (std::size_t start = 0;;) {
        const std::size_t end = comment.find("\r\n", start);
        if (end == std::string::npos) {
            indented.append(comment, start, std::string::npos);
            break;
        }
        indented.append(comment, start, end - start);
        indented += "\r\n\t\t";
        // Skipping both characters leaves start at most at the comment's length, even when it ends
        // in CR LF, and append accepts that position and adds nothing.
        start = end + 2;
    }
    std::string s;
    s += "Start time (local):\t\t" + DateText(localStart) + "\r\n";
    s += "Start time (UTC):\t\t" + DateText(p.DeploymentStart) + "\r\n";
    s += "Data folder:\t\t" + m_settings.dataFolder + "\r\n";
    s += plat::Format("Measurement interval (s):\t%d\r\n", p.ProfileInterval);
    s += plat::Format("Profile range (m):\t\t%.2lf\r\n", p.VerticalRange);
    s += std::string("Wave data collection:\t") + (p.WavesEnabled ? "ENABLED\r\n" : "DISABLED\r\n");
    s += "Comment:\t\t" + indented + "\r\n";
    return s;
}

// ---- Inductive-coupler test ----------------------------------------------------

int CDeployDoc::MeasureCouplerImpedance()
{
    // The value is taken as signed 16 bits, so 0xFFFF becomes -1 and cannot pass the
    // closed-coupler limit as 65535 would.
    return static_cast<std::int16_t>(m_comm.GetIMMImpedance());
}

bool CDeployDoc::TestInductiveCoupler()
{
    // False means that the person aborted, and the caller then closes the link and gives up the
    // start. A modem that is off, a cancelled test and an ignored failure all return true. The
    // link must already be open, since the impedance is measured over it.
    if (m_config.ImmEnabled == 0)
        return true;
    // Nothing of an earlier test stays: its values would read as this one's.
    m_nCouplerZ = -1;
    m_nCouplerCancel = -1;
    m_nCouplerZ1 = -1;
    plat::Prompt& prompt = plat::GetPrompt();
    constexpr UINT kFailed = MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION;

    // Test 1, coupler open: a low impedance shows the harness is whole.
    const bool skip1 = prompt.MessageBox(plat::LoadString(IDS_SUMMARY_COUPLER_TEST1), MB_OKCANCEL) != IDOK;
    if (skip1) {
        // Cancelling test 1 does not skip test 2; the code stays 1 unless that one is cancelled
        // too.
        m_nCouplerCancel = 1;
    } else {
        for (;;) {
            // Both fields take the value because test 2 overwrites m_nCouplerZ, while m_nCouplerZ1
            // keeps the open-coupler result for the summary. A retry replaces both.
            m_nCouplerZ = m_nCouplerZ1 = MeasureCouplerImpedance();
            // 199 passes and 200 raises the question.
            if (m_nCouplerZ < 200)
                break;
            const int answer = prompt.MessageBox(plat::LoadString(IDS_SUMMARY_COUPLER_HARNESS), kFailed);
            if (answer == IDRETRY)
                continue;
            // Ignoring keeps the high value and goes on to test 2; only an abort ends the whole
            // check.
            if (answer == IDIGNORE)
                break;
            return false;
        }
    }

    // Test 2, coupler closed: a high impedance shows it is closed and whole.
    if (prompt.MessageBox(plat::LoadString(IDS_SUMMARY_COUPLER_TEST2), MB_OKCANCEL) != IDOK) {
        // When only test 2 is cancelled, m_nCouplerZ still holds the value of test 1, and the
        // summary shows that one.
        m_nCouplerCancel = skip1 ? 3 : 2;
        return true;
    }
    for (;;) {
        m_nCouplerZ = MeasureCouplerImpedance();
        if (m_nCouplerZ >= 1400)
            return true;
        const int answer = prompt.MessageBox(plat::LoadString(IDS_SUMMARY_COUPLER_CLOSED), kFailed);
        if (answer == IDRETRY)
            continue;
        if (answer == IDIGNORE) {
            // The failed value is dropped so that the summary reports the test as ignored and not
            // as a normal impedance.
            m_nCouplerZ = -1;
            return true;
        }
        return false;
    }
}

// ---- Deployment log ------------------------------------------------------------

std::string CDeployDoc::DeploymentLogPath() const
{
    if (!m_strPathName.empty()) {
        // Only a dot of the file name starts its extension, not one of a folder.
        const std::size_t slash = m_strPathName.rfind('/');
        const std::size_t dot = m_strPathName.rfind('.');
        // "plans/run.dep" gives "plans/run.log", while "plans.v2/run" has its last dot before the
        // slash and gives "plans.v2/run.log".
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            return m_strPathName.substr(0, dot) + ".log";
        return m_strPathName + ".log";
    }
    // A plan without a document file is logged under its deployment name, relative to the current
    // folder.
    return FieldText(m_config.DeploymentName) + ".log";
}

void CDeployDoc::WriteDeploymentLog()
{
    // The path is stored before anything can fail, because the callers show it in their success
    // message. They call this only after the instrument has started, so a summary that was
    // declined is never logged; m_strSummary must be built by then.
    m_strDeploymentLog = DeploymentLogPath();
    const std::string& path = m_strDeploymentLog;
    // Without a document the deployment name (which a ".dep" file brings in)
    // names a file of the current folder and nothing else.
    const bool nameOnly = m_strPathName.empty() && path.find('/') == std::string::npos;
    plat::TextFileWriter file;
    if ((!m_strPathName.empty() || nameOnly) && file.Open(path, true)) {
        // Entries are parted by two empty lines, whatever the file ends with.
        if (file.Length() > 0) {
            // If the last byte cannot be read it stays zero, and the file is treated as one whose
            // last line is not ended.
            char last = '\0';
            plat::BinaryFile reader;
            if (reader.Open(path, plat::BinaryFile::ModeRead) && reader.Seek(-1, SEEK_END))
                reader.Read(&last, 1);
            // After a finished line two line ends make the two empty lines; an unfinished one
            // needs a third to end it first.
            file.Write(last == '\n' ? "\n\n" : "\n\n\n");
        }
        // The summary's lines end in CR LF already, as the file's do.
        file.Write(m_strSummary);
        // A failed close goes on to the message below, just as a failed open does.
        if (file.Close())
            return;
    }
    // A name refused above has no system reason; a file the system refused has.
    std::string text = path + plat::LoadString(IDS_DATA_UNABLE_TO_OPEN_OUTPUT);
    if (file.LastError().IsSet())
        text += "\r" + file.LastError().Reason();
    // The failure is only reported: the instrument is already running, so the caller carries on
    // and closes the link as usual.
    plat::GetPrompt().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}
