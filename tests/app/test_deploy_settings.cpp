// The settings record: defaults in their stored formats, the fall-backs of
// unreadable values, fonts, device slots, sections per running copy.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include "document/deploy_settings.h"
#include "app/qt_platform.h"
#include "support/temp_dir.h"

namespace {

// Loads DeploySettings from prepared texts and checks both the fields and the text that the next
// save writes. A stored text is parsed by Load, replaced by a default where it is unreadable or
// out of range, and formatted again by Save, so a bad value is corrected in the store after one
// round. The first test goes through a file on disk to see the formats as stored; the others that
// need a store keep it in memory. MessageFont gives Load a fixed font to fall back on, which keeps
// the expected font texts independent of the machine.
LogFont MessageFont()
{
    LogFont f;
    f.height = -12;
    f.weight = 400;
    f.faceName = "Message Sans";
    return f;
}

// Ends with a slash because the expected data folder is this text with "Data" directly behind it.
const char* const kFolder = "/home/u/.local/share/Velmar/QUMO ZLR/";

TEST(DeploySettings, FirstRunWritesTheDefaultsInTheirFormats)
{
    testsupport::TempDir dir;
    const std::string ini = dir.File("qumo.ini");
    {
        // This store goes out of scope before the file is opened again below, so the checks run
        // through a newly opened store and not through the object that wrote the values.
        QtSettingsStore store(QString::fromStdString(ini));
        DeploySettings s;
        s.Load(store, "Settings", kFolder, MessageFont());
        // With no entry stored at all the built-in record counts as usable. An entry that is
        // present but empty does not, as the processing-parameter test shows.
        EXPECT_TRUE(s.procParUsable);
        s.Save(store, "Settings");
    }
    QtSettingsStore store(QString::fromStdString(ini));
    struct Value {
        const char* section;
        const char* entry;
        const char* text;
    };
    // Needs a name of its own: the table below keeps pointers into this string, and a temporary
    // would be gone before the loop reads them.
    const std::string dataFolder = std::string(kFolder) + "Data";
    // The texts are compared character by character, so the number of decimals is part of the
    // check: "5.00" for the time constant, "1.000000" for the scales. The mounting height appears
    // twice, as the seventh number of "ZezoZurc" and in its own entry. The first-run record begins
    // with method 3, whereas the fallback for an unreadable record begins with 4.
    const Value values[] = {
        {"Settings", "Frequency", "1000000"},
        {"Settings", "CommType", "0"},
        {"Settings", "IPAddress", "127.0.0.1"},
        {"Settings", "IPPort", "23"},
        {"Settings", "SerialPort", "/dev/ttyS0"},
        {"Settings", "BaudRate", "9600"},
        {"Settings", "CommTimeout", "1"},
        {"Settings", "HighBaudRate", "115200"},
        {"Settings", "Break", "1"},
        {"Settings", "BaudSearch", "1"},
        {"Settings", "TimeSpan", "30"},
        {"Settings", "TimeConst", "5.00"},
        {"Settings", "IncludeHeader", "1"},
        {"Settings", "MaxFileSize", "1.38"},
        {"Settings", "DiskFile", ""},
        {"Settings", "MaxLength", "10000"},
        {"Settings", "AutoDownload", "0"},
        {"Settings", "Interval", "30"},
        {"Settings", "Config", "ATM0&D2"},
        {"Settings", "ModemTimeout", "60"},
        {"Settings", "DataFolder", dataFolder.c_str()},
        {"Settings", "AsciiFolder", dataFolder.c_str()},
        {"Settings", "HistoryTimeSpan", "7"},
        {"Settings", "TabFont2", "-12 0 0 0 400 0 0 0 0 0 0 0 0 Message Sans"},
        {"Settings", "ColorScheme", "2"},
        {"Settings", "ZezoZurc", "3 0.0200 0.5000 0.0200 1.0000 0.0100 0.50 0.00 64 64 0 15 45 0.00 0"},
        {"Settings", "Mounting", "0.50"},
        {"Settings\\CTSensor", "CommPort", "/dev/ttyS0"},
        {"Settings\\CTSensor", "Timeout", "9600"},
        {"Settings\\CTSensor", "AverageInterval", "10"},
        {"Settings\\AnalogInput", "Scale1", "1.000000"},
        {"Settings\\AnalogScaling", "Label1", "Analog In1"},
        {"Settings\\AnalogScaling", "Unit2", "counts"},
        {"Settings\\AnalogScaling", "SensorMax1", "5.000000"},
        {"Settings\\AnalogScaling", "UnitMax2", "65535.000000"},
        {"Settings\\OfflineExport", "FileTypes", "20481"},
        {"Settings\\OfflineExport", "IgnoreTimeDiscrepancies", "1"},
        {"Settings\\OnlineExport", "IgnoreTimeDiscrepancies", "0"},
        {"Settings\\OnlineExport", "Delimiter", ";"},
    };
    // "<missing>" comes back only for an entry that was never written. That keeps "DiskFile",
    // which must be present but empty, apart from an absent one.
    for (const Value& v : values)
        EXPECT_EQ(store.GetProfileString(v.section, v.entry, "<missing>"), v.text) << v.section << " " << v.entry;
    // No device slot was written.
    EXPECT_EQ(store.GetProfileString("Settings\\Devices\\Aux1", "Type", "<missing>"), "<missing>");
}

TEST(DeploySettings, ProcessingParametersFallBackWhenUnreadable)
{
    struct Case {
        const char* zezo;
        const char* mounting;
        bool usable;
        unsigned method;
        float mountingHeight;
    };
    // A record needs fifteen numbers and a method in range: 0, 6 or a fourteenth number as the
    // last one gives the fallback record with method 4 and height 0.5. The seventh number is the
    // height, 1.25, and a readable "Mounting" entry overrides it with 2.75. An unreadable one,
    // "deep", marks the parameters unusable but keeps the record's method 2 and height 1.25.
    const Case cases[] = {
        {"2 0.03 0.4 0.03 0.8 0.02 1.25 10 32 32 1 7 90 0.5 1", "", true, 2, 1.25f},
        {"2 0.03 0.4 0.03 0.8 0.02 1.25 10 32 32 1 7 90 0.5 1", "2.75", true, 2, 2.75f},
        {"2 0.03 0.4 0.03 0.8 0.02 1.25 10 32 32 1 7 90 0.5 1", "deep", false, 2, 1.25f},
        {"0 0.03 0.4 0.03 0.8 0.02 1.25 10 32 32 1 7 90 0.5 1", "", false, 4, 0.5f},
        {"6 0.03 0.4 0.03 0.8 0.02 1.25 10 32 32 1 7 90 0.5 1", "", false, 4, 0.5f},
        {"2 0.03 0.4 0.03 0.8 0.02 1.25 10 32 32 1 7 90 0.5", "", false, 4, 0.5f},
        {"", "", false, 4, 0.5f},
    };
    for (const Case& c : cases) {
        // A new store for each case, so that nothing from the previous record can stand in for a
        // value that failed to load.
        plat::MemorySettingsStore store;
        store.WriteProfileString("Settings", "ZezoZurc", c.zezo);
        store.WriteProfileString("Settings", "Mounting", c.mounting);
        DeploySettings s;
        s.Load(store, "Settings", kFolder, MessageFont());
        EXPECT_EQ(s.procParUsable, c.usable) << c.zezo << " / " << c.mounting;
        EXPECT_EQ(s.procPar.method, c.method) << c.zezo;
        EXPECT_FLOAT_EQ(s.procPar.mountingHeight, c.mountingHeight) << c.zezo << " / " << c.mounting;
    }
    // A readable record keeps every field; the flag is 1 for any positive number.
    XqProcPar p;
    // The two smoothing values differ here, 32 and 16, so that swapping them would show; in the
    // table above both are 32. The last number, 3, is read as the flag 1.
    ASSERT_TRUE(ParseProcPar("2 0.03 0.4 0.03 0.8 0.02 1.25 10 32 16 1 7 90 0.5 3", p));
    EXPECT_EQ(p.crossSmoothing, 32);
    EXPECT_EQ(p.autoSmoothing, 16);
    EXPECT_EQ(p.spectrumType, 1u);
    EXPECT_EQ(p.channelMask, 7);
    EXPECT_EQ(p.directionBins, 90);
    EXPECT_FLOAT_EQ(p.pressureOffset, 0.5f);
    EXPECT_EQ(p.directionTowards, 1);
    // The fallback record is what the next save writes.
    EXPECT_EQ(FormatProcPar(FallbackProcPar()),
              "4 0.0200 0.5000 0.0200 1.0000 0.0100 0.50 0.00 64 64 0 15 45 0.00 0");
}

TEST(DeploySettings, FontsFromTheirText)
{
    const LogFont m = MessageFont();
    struct Case {
        const char* text;
        std::int32_t height;
        std::uint8_t italic;
        const char* face;
    };
    // The thirteen numbers are taken together or not at all: with twelve, even the height -15 is
    // dropped for the message font's -12. With thirteen and no face, the numbers count and only
    // the face comes from the message font. A longer face is cut to 31 characters. Exactly one
    // blank separates it from the numbers, so a second blank belongs to the name.
    const Case cases[] = {
        {"", -12, 0, "Message Sans"},
        {"-15 0 0 0 700 1 0 0 0 0 0 0", -12, 0, "Message Sans"},  // twelve numbers only
        {"-15 0 0 0 700 1 0 0 0 0 0 0 0", -15, 1, "Message Sans"},
        {"-15 0 0 0 700 1 0 0 0 0 0 0 0 Courier New Bold", -15, 1, "Courier New Bold"},
        {"-15 0 0 0 700 1 0 0 0 0 0 0 0 A Face Name Far Longer Than Thirty One Characters", -15, 1,
         "A Face Name Far Longer Than Thi"},
        // Faces that start like a number or with a blank keep every character.
        {"-15 0 0 0 700 1 0 0 0 0 0 0 0 12 Point Mono", -15, 1, "12 Point Mono"},
        {"-15 0 0 0 700 1 0 0 0 0 0 0 0 -Dash Sans", -15, 1, "-Dash Sans"},
        {"-15 0 0 0 700 1 0 0 0 0 0 0 0  Spaced", -15, 1, " Spaced"},
    };
    for (const Case& c : cases) {
        LogFont f = ParseLogFont(c.text, m);
        EXPECT_EQ(f.height, c.height) << c.text;
        EXPECT_EQ(f.italic, c.italic) << c.text;
        EXPECT_EQ(f.faceName, c.face) << c.text;
    }
    // Faces beginning with a digit or a plus sign could be taken for a fourteenth number. Writing
    // the font out and reading it back must give an equal font.
    for (const char* face : {"Courier New", "3270 Condensed", "+1 Mono"}) {
        LogFont f = ParseLogFont(std::string("-15 0 0 0 700 1 0 0 0 0 0 0 0 ") + face, m);
        EXPECT_EQ(f.faceName, face);
        EXPECT_EQ(ParseLogFont(FormatLogFont(f), m), f) << face;
    }
}

TEST(DeploySettings, DeviceSlotsAreConsecutiveAndAtMostTen)
{
    plat::MemorySettingsStore store;
    store.WriteProfileString("Settings\\Devices\\Aux1", "Type", "3");
    store.WriteProfileString("Settings\\Devices\\Aux1\\SerialPort", "CommPort", "COM4");
    store.WriteProfileString("Settings\\Devices\\Aux1\\SerialPort", "BaudRate", "19200");
    // Leaves a gap at slot 2. Loading stops at the first missing slot, so this one is not counted
    // although its type is stored.
    store.WriteProfileString("Settings\\Devices\\Aux3", "Type", "5");
    DeploySettings s;
    s.Load(store, "Settings", kFolder, MessageFont());
    ASSERT_EQ(s.auxCount, 1);
    EXPECT_EQ(s.aux[0].type, 3);
    // The stored "COM4" is converted to the fourth serial port, which is numbered from 0 and so
    // ends in 3. The flow control was not stored and takes its default, 2.
    EXPECT_EQ(s.aux[0].link.serialPort, "/dev/ttyS3");
    EXPECT_EQ(s.aux[0].link.baudRate, 19200);
    EXPECT_EQ(s.aux[0].link.flowControl, 2);
    // Slot 3 stays until a save with fewer slots deletes it.
    EXPECT_TRUE(store.Contains("Settings\\Devices\\Aux3", "Type"));
    // The gap is filled by a second slot. The save then writes slots 1 and 2 with their port
    // values and removes slot 3, which would otherwise become consecutive and be loaded next time.
    s.auxCount = 2;
    s.aux[1].type = 7;
    s.Save(store, "Settings");
    EXPECT_TRUE(store.Contains("Settings\\Devices\\Aux2\\SerialPort", "CommPort"));
    EXPECT_FALSE(store.Contains("Settings\\Devices\\Aux3", "Type"));
    // "Type" present without its port values: the defaults.
    store.Remove("Settings\\Devices\\Aux2\\SerialPort");
    DeploySettings again;
    again.Load(store, "Settings", kFolder, MessageFont());
    ASSERT_EQ(again.auxCount, 2);
    EXPECT_EQ(again.aux[1].type, 7);
    // The default port of the second slot is /dev/ttyS1, not the /dev/ttyS0 that the main link
    // takes by default.
    EXPECT_EQ(again.aux[1].link.serialPort, "/dev/ttyS1");
    EXPECT_EQ(again.aux[1].link.baudRate, 9600);
    EXPECT_EQ(again.aux[1].link.commTimeout, 1);
    EXPECT_EQ(again.aux[1].link.latencyTimer, 8);
    EXPECT_EQ(again.aux[1].link.dataBits, 8);

    // Hand-edited settings with twelve consecutive slots load ten.
    plat::MemorySettingsStore many;
    // A type alone is enough for a slot to count; the port values may be absent.
    for (int n = 1; n <= 12; ++n)
        many.WriteProfileString("Settings\\Devices\\Aux" + std::to_string(n), "Type", "1");
    DeploySettings ten;
    ten.Load(many, "Settings", kFolder, MessageFont());
    EXPECT_EQ(ten.auxCount, DeploySettings::kMaxAuxDevices);
}

TEST(DeploySettings, EachRunningCopyHasItsOwnSection)
{
    plat::MemorySettingsStore store;
    store.WriteProfileString("Settings", "BaudRate", "38400");
    DeploySettings second;
    second.Load(store, "Settings1", kFolder, MessageFont());
    // The second copy gets the default 9600, not the 38400 of the first: a section without an
    // entry does not look into "Settings" for it.
    EXPECT_EQ(second.link.baudRate, 9600);
    second.link.baudRate = 57600;
    // The save must leave the first copy's rate as it was, which the next two checks compare side
    // by side.
    second.Save(store, "Settings1");
    EXPECT_EQ(store.GetProfileString("Settings", "BaudRate"), "38400");
    EXPECT_EQ(store.GetProfileString("Settings1", "BaudRate"), "57600");
}

TEST(DeploySettings, StoredValuesThatAreIgnoredOrConverted)
{
    plat::MemorySettingsStore store;
    store.WriteProfileInt("Settings", "AutoDownload", 1);
    store.WriteProfileString("Settings", "TimeConst", "2.5x");
    store.WriteProfileString("Settings", "BaudRate", "fast");
    DeploySettings s;
    s.Load(store, "Settings", kFolder, MessageFont());
    // The stored 1 is not taken over; the document starts with automatic download off each time.
    EXPECT_EQ(s.autoDownload, 0);
    // The number at the start of the text counts and the rest, "x", is dropped.
    EXPECT_DOUBLE_EQ(s.timeConst, 2.5);
    // No digits give 0, which no line runs at: the default rate.
    EXPECT_EQ(s.link.baudRate, 9600);

    // A filter time constant outside the filter dialog's range takes the default.
    for (const auto& [stored, loaded] : {std::pair{"nan", 5.0}, {"-1", 5.0}, {"65535.5", 5.0}, {"1e308", 5.0},
                                         {"65535", 65535.0}, {"0", 0.0}}) {
        // Both ends of the range, 0 and 65535, are accepted, and 65535.5 is already outside. "nan"
        // needs care in a range check, since every ordered comparison with it is false. The same
        // object is loaded each time, so a rejected value must really set 5.0 again and not just
        // leave the field alone.
        store.WriteProfileString("Settings", "TimeConst", stored);
        s.Load(store, "Settings", kFolder, MessageFont());
        EXPECT_EQ(s.timeConst, loaded) << stored;
    }

    // A frequency no instrument has falls back to the default; others stay.
    for (const auto& [stored, loaded] : {std::pair{"0", 1000000}, {"-600000", 1000000}, {"x", 1000000},
                                         {"2000000", 2000000}, {"600000", 600000}}) {
        store.WriteProfileString("Settings", "Frequency", stored);
        s.Load(store, "Settings", kFolder, MessageFont());
        EXPECT_EQ(s.frequency, loaded) << stored;
    }
}

TEST(DeploySettings, ValuesOutsideTheirRangesTakeTheDefaultAndAreWrittenBackAsIt)
{
    struct Case {
        const char* section;
        const char* entry;
        // A string rather than a pointer, because one case builds its text of 300 digits at run
        // time.
        std::string stored;
        const char* saved;   // what the next save writes
    } cases[] = {
        {"Settings", "BaudRate", "0", "9600"},
        {"Settings", "BaudRate", "-9600", "9600"},
        {"Settings", "BaudRate", "230400", "230400"},
        {"Settings", "HighBaudRate", "99999999999", "115200"},
        {"Settings", "CommTimeout", "999999999", "1"},
        {"Settings", "CommTimeout", "0", "1"},
        {"Settings", "CommTimeout", "3600", "3600"},
        {"Settings", "ConnectTimeout", "-5", "5"},
        {"Settings", "LatencyTimer", "0", "8"},
        {"Settings", "IPPort", "70000", "23"},
        {"Settings", "CommType", "7", "0"},
        {"Settings", "Break", "3", "1"},
        {"Settings", "TimeSpan", "-1215752191", "30"},
        {"Settings", "TimeSpan", "86400", "86400"},
        {"Settings", "TimeConst", "nan", "5.00"},
        {"Settings", "TimeConst", "inf", "5.00"},
        {"Settings", "TimeConst", "-1", "5.00"},
        {"Settings", "TimeConst", "12.5", "12.50"},
        {"Settings", "MaxFileSize", std::string(300, '9'), "1.38"},
        {"Settings", "MaxFileSize", "0", "1.38"},
        {"Settings", "MaxFileSize", "2.5", "2.50"},
        {"Settings", "HistoryTimeSpan", "0", "7"},
        {"Settings", "Interval", "-30", "30"},
        {"Settings", "ModemTimeout", "0", "60"},
        {"Settings\\CTSensor", "BaudRate", "0", "9600"},
    };
    for (const Case& c : cases) {
        // Cuts the value to 20 characters, so the 300-digit case does not flood the trace.
        SCOPED_TRACE(std::string(c.entry) + "=" + c.stored.substr(0, 20));
        plat::MemorySettingsStore store;
        // Only the entry under test is stored. All others are absent and load as defaults, so the
        // result depends on this one text.
        store.WriteProfileString(c.section, c.entry, c.stored);
        DeploySettings s;
        s.Load(store, "Settings", kFolder, MessageFont());
        // Saving straight after loading shows that the default replaces the bad text in the store.
        // Values in range, such as a rate of 230400 or a time span of 86400, come back unchanged.
        s.Save(store, "Settings");
        EXPECT_EQ(store.GetProfileString(c.section, c.entry, "<missing>"), c.saved);
    }
    // The command time-out in milliseconds stays what the setting says.
    plat::MemorySettingsStore store;
    store.WriteProfileString("Settings", "CommTimeout", "4294968");   // x 1000 wraps 32 bits to 704
    DeploySettings s;
    s.Load(store, "Settings", kFolder, MessageFont());
    // The stored time-out is refused while loading and becomes the default of 1 second, so the
    // product is 1000 and the multiplication cannot wrap.
    EXPECT_EQ(static_cast<std::uint32_t>(s.link.commTimeout) * 1000u, 1000u);
}

TEST(DeploySettings, PortNamesAndLinkTexts)
{
    // A COM name counts from 1 and the device from 0, so "COM3" becomes /dev/ttyS2; small letters
    // are accepted as well. "COM0" would need a device numbered -1 and stays as it is, like "COMx"
    // and names that are device paths already.
    const std::pair<const char*, const char*> ports[] = {
        {"COM1", "/dev/ttyS0"}, {"COM3", "/dev/ttyS2"},     {"com2", "/dev/ttyS1"},
        {"COM0", "COM0"},       {"COMx", "COMx"},           {"/dev/ttyUSB0", "/dev/ttyUSB0"},
    };
    for (const auto& [stored, port] : ports)
        EXPECT_EQ(PortFromSetting(stored), port) << stored;

    // All address fields are filled at once, so each link kind has to pick its own and ignore the
    // others.
    LinkSettings link;
    link.serialPort = "/dev/ttyUSB1";
    link.ipAddress = "10.0.0.7";
    link.ipPort = 4001;
    // The service name is the address with a prefix for the kind. A server listens and needs no
    // partner address, so kind 2 uses the port 4001 alone, while kind 1 joins address and port
    // with a colon.
    const std::tuple<int, const char*, const char*> kinds[] = {
        {0, "/dev/ttyUSB1", "Serial:/dev/ttyUSB1"},
        {1, "10.0.0.7:4001", "TCPClient:10.0.0.7:4001"},
        {2, "4001", "TCPServer:4001"},
    };
    for (const auto& [type, address, service] : kinds) {
        link.linkType = type;
        EXPECT_EQ(FormatLinkAddress(link), address);
        EXPECT_EQ(FormatServiceLinkName(link), service);
    }
}

}  // namespace
