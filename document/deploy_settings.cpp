/*
 * Loads and saves the document's settings in a store of named sections, and turns fonts,
 * wave-processing parameters and port names into stored texts and back. Load gives missing entries
 * a default and replaces many out-of-range numbers; Save writes under the same names, so an
 * entry's name and its kind, text or integer, must stay the same in both. Fonts and processing
 * parameters are one-line lists whose order is fixed by a pair of format and parse functions.
 * Auxiliary devices, the CT sensor, analog inputs and exports have subsections of their own.
 */
#include "document/deploy_settings.h"

#include <cctype>
#include <cmath>
#include <string_view>

#include "document/text_scan.h"
#include "platform/format.h"

namespace {

std::int32_t AtoI(const std::string& text)
{
    return static_cast<std::int32_t>(plat::AtoI(text));
}

// The kinds of stored values: numbers in texts, and integers.
struct Section {
    // Held by reference: a Section must not outlive its store, and copies of it write to the same
    // one.
    plat::SettingsStore& store;
    std::string name;

    std::string Text(const char* entry, const char* def) { return store.GetProfileString(name, entry, def); }
    std::int32_t IntText(const char* entry, const char* def) { return AtoI(Text(entry, def)); }
    double DoubleText(const char* entry, const char* def) { return plat::AtoF(Text(entry, def)); }
    // Integer entries go through other store calls than texts, so an entry read with Int is
    // written with PutInt, and one read with IntText with PutIntText.
    std::int32_t Int(const char* entry, int def) { return store.GetProfileInt(name, entry, def); }
    // Numbers with a range: a stored value outside it (edited by hand, or
    // left by a damaged file) takes the default, which the next save writes.
    std::int32_t IntText(const char* entry, const char* def, long low, long high)
    {
        // The range is tested before the value is cut to 32 bits. For a port of 1 to 65535 with
        // default "23", a stored "70000" gives 23, not the nearest bound. The default itself is
        // not tested, so it must lie in the range.
        const long value = plat::AtoI(Text(entry, def));
        return static_cast<std::int32_t>(value >= low && value <= high ? value : plat::AtoI(def));
    }
    double DoubleText(const char* entry, const char* def, double low, double high)
    {
        const double value = plat::AtoF(Text(entry, def));
        // A NaN or an infinity takes the default as well.
        return std::isfinite(value) && value >= low && value <= high ? value : plat::AtoF(def);
    }
    std::int32_t Int(const char* entry, int def, int low, int high)
    {
        // The call with two arguments picks the plain overload above, which reads without a range.
        const std::int32_t value = Int(entry, def);
        return value >= low && value <= high ? value : def;
    }

    void PutText(const char* entry, const std::string& value) { store.WriteProfileString(name, entry, value); }
    void PutIntText(const char* entry, std::int32_t value) { PutText(entry, plat::Format("%d", value)); }
    void PutInt(const char* entry, std::int32_t value) { store.WriteProfileInt(name, entry, value); }
};

// The Section comes by value because its methods are not const and the callers pass temporaries.
// The default for ignoring time discrepancies is a parameter since the offline and online exports
// differ in it.
void LoadExport(Section s, ExportOptions& o, int ignoreDefault)
{
    o.fileTypes = s.Int("FileTypes", 20481);
    o.velocityTime = s.Int("VelocityTime", 1);
    o.interpolate = s.Int("Interpolate", 1);
    o.analogInputScaling = s.Int("AnalogInputScaling", 0);
    o.ignoreTimeDiscrepancies = s.Int("IgnoreTimeDiscrepancies", ignoreDefault);
    o.delimiter = s.Text("Delimiter", ";");
}

void SaveExport(Section s, const ExportOptions& o)
{
    s.PutInt("FileTypes", o.fileTypes);
    s.PutInt("VelocityTime", o.velocityTime);
    s.PutInt("Interpolate", o.interpolate);
    s.PutInt("AnalogInputScaling", o.analogInputScaling);
    s.PutInt("IgnoreTimeDiscrepancies", o.ignoreTimeDiscrepancies);
    s.PutText("Delimiter", o.delimiter);
}

// Numbers start at 1, so device n lies in array slot n - 1; the first key ends in "\Devices\Aux1".
std::string AuxKey(const std::string& section, int n)
{
    return section + plat::Format("\\Devices\\Aux%d", n);
}

// Ranges of the stored numbers: those the dialogs accept, and for baud
// rates what a serial line can be set to.
constexpr long kMinBaudRate = 300;
constexpr long kMaxBaudRate = 4000000;
constexpr long kMaxTimeoutSeconds = 3600;
// 366 days are 31622400 seconds, which fits the 32-bit field.
constexpr long kMaxTimeSpanSeconds = 366L * 86400;
// 1024 times 1024 megabytes, one terabyte.
constexpr double kMaxPartMegabytes = 1048576.0;

}  // namespace

// Thirteen numbers, then the face name. The name comes last because it may hold blanks, which
// would otherwise split it. ParseLogFont relies on this order.
std::string FormatLogFont(const LogFont& f)
{
    return plat::Format("%d %d %d %d %d %d %d %d %d %d %d %d %d %s", f.height, f.width, f.escapement, f.orientation,
                        f.weight, f.italic, f.underline, f.strikeOut, f.charSet, f.outPrecision, f.clipPrecision,
                        f.quality, f.pitchAndFamily, f.faceName.c_str());
}

// All or nothing for the numbers: if one of the thirteen cannot be read, the whole fallback font
// is returned, never a mix of both.
LogFont ParseLogFont(const std::string& text, const LogFont& fallback)
{
    if (text.empty())
        return fallback;
    TextScanner scan(text);
    long v[13] = {};
    for (long& value : v)
        if (!scan.Int(value))
            return fallback;
    // Starting from the fallback keeps its face name when the text ends after the numbers.
    LogFont f = fallback;
    f.height = static_cast<std::int32_t>(v[0]);
    f.width = static_cast<std::int32_t>(v[1]);
    f.escapement = static_cast<std::int32_t>(v[2]);
    f.orientation = static_cast<std::int32_t>(v[3]);
    f.weight = static_cast<std::int32_t>(v[4]);
    // The order here must follow the text: v[5] goes to italic, the last one, v[12], to
    // pitchAndFamily.
    std::uint8_t* bytes[8] = {&f.italic, &f.underline, &f.strikeOut, &f.charSet,
                              &f.outPrecision, &f.clipPrecision, &f.quality, &f.pitchAndFamily};
    for (int i = 0; i < 8; ++i)
        *bytes[i] = static_cast<std::uint8_t>(v[5 + i]);
    // The face is the rest after the thirteenth number and its one blank, as
    // written: a face may itself start with digits, signs or blanks.
    if (scan.Expect(' ') && scan.Position() < text.size())
        f.faceName = text.substr(scan.Position(), LogFont::kMaxFaceName);
    return f;
}

std::string FormatLinkAddress(const LinkSettings& link)
{
    if (link.linkType == 1)
        return plat::Format("%s:%d", link.ipAddress.c_str(), link.ipPort);
    if (link.linkType == 2)
        return plat::Format("%d", link.ipPort);
    return link.serialPort;
}

std::string FormatServiceLinkName(const LinkSettings& link)
{
    if (link.linkType == 1)
        return plat::Format("TCPClient:%s:%d", link.ipAddress.c_str(), link.ipPort);
    if (link.linkType == 2)
        return plat::Format("TCPServer:%d", link.ipPort);
    return "Serial:" + link.serialPort;
}

// Turns a Windows port name into the Linux device path, in upper or lower case. Any other text,
// such as a path already converted, is returned unchanged, so applying this twice does no harm.
std::string PortFromSetting(const std::string& stored)
{
    if (stored.size() > 3 && (stored[0] == 'C' || stored[0] == 'c') && (stored[1] == 'O' || stored[1] == 'o') &&
        (stored[2] == 'M' || stored[2] == 'm')) {
        long long n = 0;
        // COM ports count from 1 and ttyS devices from 0: "COM3" becomes "/dev/ttyS2". "COM0",
        // "COM257" and names with no number after the prefix fall through unchanged.
        if (plat::ParseInt(std::string_view(stored).substr(3), n) && n >= 1 && n <= 256)
            return plat::Format("/dev/ttyS%lld", n - 1);
    }
    return stored;
}

// The same values, in the same order, as the default text that Load passes for "ZezoZurc"; change
// both together.
XqProcPar DefaultProcPar()
{
    XqProcPar p{};
    p.method = 3;
    p.lowFreqMin = 0.02f;
    p.lowFreqMax = 0.5f;
    p.highFreqMin = 0.02f;
    p.highFreqMax = 1.0f;
    p.freqStep = 0.01f;
    p.mountingHeight = 0.5f;
    p.directionOffset = 0.0f;
    p.crossSmoothing = 64;
    p.autoSmoothing = 64;
    p.spectrumType = 0;
    p.channelMask = 15;
    p.directionBins = 45;
    p.pressureOffset = 0.0f;
    p.directionTowards = 0;
    return p;
}

// Used when the stored text cannot be read. It differs from the defaults in the method alone, 4
// instead of 3.
XqProcPar FallbackProcPar()
{
    XqProcPar p = DefaultProcPar();
    p.method = 4;
    return p;
}

// Fifteen numbers in the order ParseProcPar reads them. Precision is lost on the way: frequencies
// keep four decimals, the mounting height and the two offsets two, so a height of 0.512 comes back
// as 0.51.
std::string FormatProcPar(const XqProcPar& p)
{
    return plat::Format("%d %.4f %.4f %.4f %.4f %.4f %.2f %.2f %d %d %d %d %d %.2f %d", static_cast<int>(p.method),
                        p.lowFreqMin, p.lowFreqMax, p.highFreqMin, p.highFreqMax, p.freqStep, p.mountingHeight,
                        p.directionOffset, p.crossSmoothing, p.autoSmoothing, static_cast<int>(p.spectrumType),
                        p.channelMask, p.directionBins, p.pressureOffset, p.directionTowards != 0 ? 1 : 0);
}

bool ParseProcPar(const std::string& text, XqProcPar& par)
{
    // Set before the first test, so that a caller who gets false still holds a complete set of
    // parameters.
    par = FallbackProcPar();
    if (text.empty())
        return false;
    long method = 0;
    // The method is checked on its own first, with a scanner of its own; only 1 to 5 is accepted.
    if (!TextScanner(text).Int(method) || method < 1 || method > 5)
        return false;
    // A new scanner starts again at the beginning, so the method is read a second time as ints[0].
    TextScanner scan(text);
    XqProcPar p{};
    long ints[6] = {};
    long flag = 0;
    // The && chain reads strictly from left to right and stops at the first number that fails, so
    // its order is the stored order. Moving a term would put values into the wrong fields without
    // an error.
    bool ok = scan.Int(ints[0]) && scan.Float(p.lowFreqMin) && scan.Float(p.lowFreqMax) &&
              scan.Float(p.highFreqMin) && scan.Float(p.highFreqMax) && scan.Float(p.freqStep) &&
              scan.Float(p.mountingHeight) && scan.Float(p.directionOffset) && scan.Int(ints[1]) &&
              scan.Int(ints[2]) && scan.Int(ints[3]) && scan.Int(ints[4]) && scan.Int(ints[5]) &&
              scan.Float(p.pressureOffset) && scan.Int(flag);
    if (!ok)
        return false;
    p.method = static_cast<std::uint32_t>(ints[0]);
    p.crossSmoothing = static_cast<std::int32_t>(ints[1]);
    p.autoSmoothing = static_cast<std::int32_t>(ints[2]);
    p.spectrumType = static_cast<std::uint32_t>(ints[3]);
    p.channelMask = static_cast<std::int32_t>(ints[4]);
    p.directionBins = static_cast<std::int32_t>(ints[5]);
    // A positive flag becomes 1, zero or a negative one 0.
    p.directionTowards = flag > 0 ? 1 : 0;
    // Copied only when all fifteen numbers were read; a text that breaks off halfway leaves the
    // fallback in par.
    par = p;
    return true;
}

void DeploySettings::Load(plat::SettingsStore& store, const std::string& section, const std::string& programFolder,
                          const LogFont& messageFont)
{
    Section s{store, section};
    frequency = s.IntText("Frequency", "1000000");
    // No instrument sends at 0 Hz: a stored 0 (left by a plan read from a file
    // without a head record) would refuse every later plan write.
    if (frequency <= 0)
        frequency = 1000000;
    // Held to the three kinds that FormatLinkAddress tells apart.
    link.linkType = s.IntText("CommType", "0", 0, 2);
    link.ipAddress = s.Text("IPAddress", "127.0.0.1");
    link.ipPort = s.IntText("IPPort", "23", 1, 65535);
    // A stored "COM3" is converted here, and the next Save writes "/dev/ttyS2" in its place.
    link.serialPort = PortFromSetting(s.Text("SerialPort", "/dev/ttyS0"));
    link.baudRate = s.IntText("BaudRate", "9600", kMinBaudRate, kMaxBaudRate);
    link.connectTimeout = s.IntText("ConnectTimeout", "5", 1, kMaxTimeoutSeconds);
    link.commTimeout = s.IntText("CommTimeout", "1", 1, kMaxTimeoutSeconds);
    link.latencyTimer = s.IntText("LatencyTimer", "8", 1, kMaxTimeoutSeconds);
    link.rtsControl = s.IntText("RtsControl", "0");
    link.highBaudRate = s.IntText("HighBaudRate", "115200", kMinBaudRate, kMaxBaudRate);
    breakMode = s.IntText("Break", "1", 0, 2);
    baudSearch = s.Int("BaudSearch", 1);
    serialOutput = s.Int("SerialOutput", 0);
    tellTale = s.Int("TellTale", 0);
    acousticModem = s.Int("AcousticModem", 0);
    sdMemoryCard = s.Int("SDMemoryCard", 0);
    timeSpan = s.IntText("TimeSpan", "30", 1, kMaxTimeSpanSeconds);
    timeConst = s.DoubleText("TimeConst", "5.00", 0.0, 65535.0);
    fileSplit = s.Int("FileSplit", 0);
    includeHeader = s.Int("IncludeHeader", 1);
    maxFileSize = s.DoubleText("MaxFileSize", "1.38", 0.01, kMaxPartMegabytes);
    diskFile = s.Text("DiskFile", "");
    binaryFormat = s.Int("BinaryFormat", 1);
    asciiFormat = s.Int("AsciiFormat", 1);
    waveSpectrum = s.Int("WaveSpectrum", 0);
    autoName = s.Int("AutoName", 0);
    maxSize = s.Int("MaxSize", 0);
    // The upper bound is the largest value that the 32-bit result can hold.
    maxLength = s.IntText("MaxLength", "10000", 1, 0x7FFFFFFF);
    maxSizeUnit = s.Int("MaxSizeUnit", 0, 0, 3);
    onMaxSize = s.Int("OnMaxSize", 0);
    append = s.Int("Append", 0);
    fileMark = s.Int("FileMark", 0);
    playbackFile = s.Text("PlaybackFile", "");
    playbackRate = s.Int("PlaybackRate", 0, 0, 3600000);
    playbackInterval = s.Int("PlaybackInterval", 0);
    autoDownload = 0;  // every run starts with the automatic download off
    startTime = s.IntText("StartTime", "0");
    interval = s.IntText("Interval", "30", 1, 144000);
    redial = s.IntText("Redial", "3", 1, 50);
    redialDelay = s.IntText("RedialDelay", "10", 1, kMaxTimeoutSeconds);
    number = s.Text("Number", "");
    modemConfig = s.Text("Config", "ATM0&D2");
    modemTimeout = s.IntText("ModemTimeout", "60", 1, kMaxTimeoutSeconds);
    // Joined without a separator, so the program folder has to end with one. Both the data and the
    // ASCII folder start from this default.
    const std::string dataDefault = programFolder + "Data";
    dataFolder = s.Text("DataFolder", dataDefault.c_str());
    asciiFolder = s.Text("AsciiFolder", dataDefault.c_str());
    deployment = s.Text("Deployment", "");
    address = s.Int("Address", 0);
    historyTimeSpan = s.IntText("HistoryTimeSpan", "7", 1, 65536);
    // An empty or unreadable font entry gives the message font; the two fonts below do the same.
    tabFont = ParseLogFont(s.Text("TabFont2", ""), messageFont);
    graphFont = ParseLogFont(s.Text("GraphFont2", ""), messageFont);
    logFont = ParseLogFont(s.Text("LogFont2", ""), messageFont);
    colorScheme = s.IntText("ColorScheme", "2");
    // This replaces the whole of procPar, including the mounting height, so it has to run before
    // "Mounting" is read.
    bool ok = ParseProcPar(s.Text("ZezoZurc", "3 0.02 0.5 0.02 1.0 0.01 0.5 0.0 64 64 0 15 45 0.0 0"), procPar);
    std::string mounting = s.Text("Mounting", "0.5");
    bool mountingRead = true;
    // The separate entry overrides the height in the parameter text. With "0.5" in the text and
    // "1.20" here, the height is 1.20; an empty entry leaves 0.5.
    if (!mounting.empty())
        mountingRead = TextScanner(mounting).Float(procPar.mountingHeight);
    // False tells that the stored parameters could not be read in full, even though procPar then
    // holds fallback values. Applying the wave-processing window sets it again.
    procParUsable = ok && mountingRead;

    // Auxiliary devices: consecutive slots, at most as many as the record holds.
    int n = 1;
    // The first slot without a type ends the list, and later ones are not looked at: with Aux1,
    // Aux2 and Aux4 stored, two devices are read.
    for (; n <= kMaxAuxDevices; ++n) {
        std::string key = AuxKey(section, n);
        std::string type = store.GetProfileString(key, "Type", "");
        if (type.empty())
            break;
        AuxDeviceSlot& slot = aux[static_cast<std::size_t>(n - 1)];
        // Cleared first, so that link fields not read below do not keep values from an earlier
        // load.
        slot = AuxDeviceSlot{};
        slot.type = AtoI(type);
        Section port{store, key + "\\SerialPort"};
        slot.link.serialPort = PortFromSetting(port.Text("CommPort", "/dev/ttyS1"));
        slot.link.baudRate = port.IntText("BaudRate", "9600", kMinBaudRate, kMaxBaudRate);
        slot.link.commTimeout = port.IntText("Timeout", "1", 1, kMaxTimeoutSeconds);
        slot.link.latencyTimer = port.IntText("LatencyTimer", "8", 1, kMaxTimeoutSeconds);
        slot.link.rtsControl = port.IntText("RtsControl", "0");
        slot.link.dataBits = static_cast<std::uint8_t>(port.IntText("DataBits", "8"));
        slot.link.parity = static_cast<std::uint8_t>(port.IntText("Parity", "0"));
        slot.link.stopBits = static_cast<std::uint8_t>(port.IntText("StopBits", "0"));
        slot.link.flowControl = static_cast<std::uint8_t>(port.IntText("FlowCtrl", "2"));
    }
    // n stands one past the last device read: 1 when there is none, and kMaxAuxDevices + 1 when
    // all slots are filled.
    auxCount = n - 1;
    // With all slots filled there is no ending slot to look at.
    if (n <= kMaxAuxDevices) {
        // The slot that ended the list: a key without a type is no device.
        std::string key = AuxKey(section, n);
        // The key goes only if its serial port subsection names no port either.
        if (store.GetProfileString(key + "\\SerialPort", "CommPort", "").empty())
            store.Remove(key);
    }

    Section ct{store, section + "\\CTSensor"};
    ctSensor = ct.IntText("CTSensor", "0");
    ctAverage = ct.IntText("AverageInterval", "10");
    // Reset before reading, because only the port and the baud rate of this link are stored.
    ctLink = LinkSettings{};
    ctLink.serialPort = PortFromSetting(ct.Text("CommPort", "/dev/ttyS0"));
    ctLink.baudRate = ct.IntText("BaudRate", "9600", kMinBaudRate, kMaxBaudRate);
    ctTimeout = ct.IntText("Timeout", "9600");
    // The line format of the CT sensor is fixed here, not stored, and Save writes no entries for
    // it. The values equal the defaults of the auxiliary ports.
    ctLink.dataBits = 8;
    ctLink.parity = 0;
    ctLink.stopBits = 0;
    ctLink.flowControl = 2;

    Section ai{store, section + "\\AnalogInput"};
    chartScale1 = ai.DoubleText("Scale1", "1.0");
    chartOffset1 = ai.DoubleText("Offset1", "0.0");
    chartScale2 = ai.DoubleText("Scale2", "1.0");
    chartOffset2 = ai.DoubleText("Offset2", "0.0");

    // "Offset1" and "Offset2" occur here and under "AnalogInput" with different meanings; only the
    // section name keeps them apart.
    Section sc{store, section + "\\AnalogScaling"};
    conversion1 = sc.IntText("Conversion1", "0");
    conversion2 = sc.IntText("Conversion2", "0");
    label1 = sc.Text("Label1", "Analog In1");
    label2 = sc.Text("Label2", "Analog In2");
    unit1 = sc.Text("Unit1", "counts");
    unit2 = sc.Text("Unit2", "counts");
    // These limits are read without a range check, so a minimum above its maximum is taken as
    // stored.
    sensorMin1 = sc.DoubleText("SensorMin1", "0.0");
    sensorMax1 = sc.DoubleText("SensorMax1", "5.0");
    sensorMin2 = sc.DoubleText("SensorMin2", "0.0");
    sensorMax2 = sc.DoubleText("SensorMax2", "5.0");
    unitMin1 = sc.DoubleText("UnitMin1", "0.0");
    unitMax1 = sc.DoubleText("UnitMax1", "65535.0");
    unitMin2 = sc.DoubleText("UnitMin2", "0.0");
    unitMax2 = sc.DoubleText("UnitMax2", "65535.0");
    scalingOffset1 = sc.DoubleText("Offset1", "0.0");
    scalingOffset2 = sc.DoubleText("Offset2", "0.0");

    // Offline exports ignore time discrepancies unless the store says otherwise; online exports do
    // not.
    LoadExport(Section{store, section + "\\OfflineExport"}, offlineExport, 1);
    LoadExport(Section{store, section + "\\OnlineExport"}, onlineExport, 0);
}

// Writes the current values, so defaults that Load put in place of missing or out-of-range entries
// become the stored ones. Nothing is checked here; the ranges are applied on the next Load.
void DeploySettings::Save(plat::SettingsStore& store, const std::string& section) const
{
    Section s{store, section};
    s.PutIntText("Frequency", frequency);
    s.PutIntText("CommType", link.linkType);
    s.PutText("IPAddress", link.ipAddress);
    s.PutIntText("IPPort", link.ipPort);
    s.PutText("SerialPort", link.serialPort);
    s.PutIntText("BaudRate", link.baudRate);
    s.PutIntText("ConnectTimeout", link.connectTimeout);
    s.PutIntText("CommTimeout", link.commTimeout);
    s.PutIntText("LatencyTimer", link.latencyTimer);
    s.PutIntText("RtsControl", link.rtsControl);
    s.PutIntText("HighBaudRate", link.highBaudRate);
    s.PutIntText("Break", breakMode);
    s.PutInt("BaudSearch", baudSearch);
    s.PutInt("SerialOutput", serialOutput);
    s.PutInt("TellTale", tellTale);
    s.PutInt("AcousticModem", acousticModem);
    s.PutInt("SDMemoryCard", sdMemoryCard);
    s.PutIntText("TimeSpan", timeSpan);
    // Two decimals are kept, so a time constant of 2.345 does not come back exactly.
    s.PutText("TimeConst", plat::Format("%.2lf", timeConst));
    s.PutInt("FileSplit", fileSplit);
    s.PutInt("IncludeHeader", includeHeader);
    // Two decimals match the lower bound of 0.01 in Load. A size of 0.004 would be written as
    // "0.00", fall below that bound and come back as 1.38.
    s.PutText("MaxFileSize", plat::Format("%.2lf", maxFileSize));
    s.PutText("DiskFile", diskFile);
    s.PutInt("BinaryFormat", binaryFormat);
    s.PutInt("AsciiFormat", asciiFormat);
    s.PutInt("WaveSpectrum", waveSpectrum);
    s.PutInt("AutoName", autoName);
    s.PutInt("MaxSize", maxSize);
    s.PutIntText("MaxLength", maxLength);
    s.PutInt("MaxSizeUnit", maxSizeUnit);
    s.PutInt("OnMaxSize", onMaxSize);
    s.PutInt("Append", append);
    s.PutInt("FileMark", fileMark);
    s.PutText("PlaybackFile", playbackFile);
    s.PutInt("PlaybackRate", playbackRate);
    s.PutInt("PlaybackInterval", playbackInterval);
    // Written, but Load does not read it back and starts from 0.
    s.PutInt("AutoDownload", autoDownload);
    s.PutIntText("StartTime", startTime);
    s.PutIntText("Interval", interval);
    s.PutIntText("Redial", redial);
    s.PutIntText("RedialDelay", redialDelay);
    s.PutText("Number", number);
    s.PutText("Config", modemConfig);
    s.PutIntText("ModemTimeout", modemTimeout);
    s.PutText("DataFolder", dataFolder);
    s.PutText("AsciiFolder", asciiFolder);
    s.PutText("Deployment", deployment);
    s.PutInt("Address", address);
    s.PutIntText("HistoryTimeSpan", historyTimeSpan);
    s.PutText("TabFont2", FormatLogFont(tabFont));
    s.PutText("GraphFont2", FormatLogFont(graphFont));
    s.PutText("LogFont2", FormatLogFont(logFont));
    s.PutIntText("ColorScheme", colorScheme);
    s.PutText("ZezoZurc", FormatProcPar(procPar));
    // The height is already the seventh number of the text above. It must be written here too,
    // since Load lets this entry win and an old one would undo a changed height.
    s.PutText("Mounting", plat::Format("%.2f", procPar.mountingHeight));

    // Held to 0 to kMaxAuxDevices, so that the loop below stays within the array.
    int count = auxCount < 0 ? 0 : auxCount > kMaxAuxDevices ? kMaxAuxDevices : auxCount;
    for (int n = 1; n <= count; ++n) {
        const AuxDeviceSlot& slot = aux[static_cast<std::size_t>(n - 1)];
        std::string key = AuxKey(section, n);
        Section k{store, key};
        // Load takes a slot as present when this entry is not empty; a type of 0 is written as "0"
        // and still counts as a device.
        k.PutIntText("Type", slot.type);
        Section port{store, key + "\\SerialPort"};
        port.PutText("CommPort", slot.link.serialPort);
        port.PutIntText("BaudRate", slot.link.baudRate);
        port.PutIntText("Timeout", slot.link.commTimeout);
        port.PutIntText("LatencyTimer", slot.link.latencyTimer);
        port.PutIntText("RtsControl", slot.link.rtsControl);
        port.PutIntText("DataBits", slot.link.dataBits);
        port.PutIntText("Parity", slot.link.parity);
        port.PutIntText("StopBits", slot.link.stopBits);
        port.PutIntText("FlowCtrl", slot.link.flowControl);
    }
    // Removes what a longer list left behind. After going from three devices to two, Aux3 would
    // otherwise still have a type, and the next Load would read it as a device again.
    for (int n = count + 1; n <= kMaxAuxDevices; ++n) {
        std::string key = AuxKey(section, n);
        store.Remove(key + "\\SerialPort");
        store.Remove(key);
    }

    // Only the port and the baud rate of the link are written; Load sets the line format itself.
    Section ct{store, section + "\\CTSensor"};
    ct.PutIntText("CTSensor", ctSensor);
    ct.PutIntText("AverageInterval", ctAverage);
    ct.PutText("CommPort", ctLink.serialPort);
    ct.PutIntText("BaudRate", ctLink.baudRate);
    ct.PutIntText("Timeout", ctTimeout);

    Section ai{store, section + "\\AnalogInput"};
    // This format keeps six decimals: a scale of 0.0000123 is stored as 0.000012. The sensor and
    // unit limits below are written the same way.
    ai.PutText("Scale1", plat::Format("%lf", chartScale1));
    ai.PutText("Offset1", plat::Format("%lf", chartOffset1));
    ai.PutText("Scale2", plat::Format("%lf", chartScale2));
    ai.PutText("Offset2", plat::Format("%lf", chartOffset2));

    Section sc{store, section + "\\AnalogScaling"};
    sc.PutIntText("Conversion1", conversion1);
    sc.PutIntText("Conversion2", conversion2);
    sc.PutText("Label1", label1);
    sc.PutText("Label2", label2);
    sc.PutText("Unit1", unit1);
    sc.PutText("Unit2", unit2);
    sc.PutText("SensorMin1", plat::Format("%lf", sensorMin1));
    sc.PutText("SensorMax1", plat::Format("%lf", sensorMax1));
    sc.PutText("SensorMin2", plat::Format("%lf", sensorMin2));
    sc.PutText("SensorMax2", plat::Format("%lf", sensorMax2));
    sc.PutText("UnitMin1", plat::Format("%lf", unitMin1));
    sc.PutText("UnitMax1", plat::Format("%lf", unitMax1));
    sc.PutText("UnitMin2", plat::Format("%lf", unitMin2));
    sc.PutText("UnitMax2", plat::Format("%lf", unitMax2));
    // The member is scalingOffset1, not chartOffset1, which has the same entry name under
    // "AnalogInput".
    sc.PutText("Offset1", plat::Format("%lf", scalingOffset1));
    sc.PutText("Offset2", plat::Format("%lf", scalingOffset2));

    // The section names must match those at the end of Load, or the two exports would swap or lose
    // their options.
    SaveExport(Section{store, section + "\\OfflineExport"}, offlineExport);
    SaveExport(Section{store, section + "\\OnlineExport"}, onlineExport);
}

// Stores the name and the address alone, so other changed settings stay unsaved until a full Save.
// Both entries are written with the same names and kinds as there.
void DeploySettings::SaveDeploymentName(plat::SettingsStore& store, const std::string& section) const
{
    Section s{store, section};
    s.PutText("Deployment", deployment);
    s.PutInt("Address", address);
}
