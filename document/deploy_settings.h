// The program's persistent settings: one record with every value that
// outlives a run, loaded from and saved to the settings store in the
// section of the running copy ("Settings" or "Settings<n>") and its
// sub-sections. Texts hold numbers where the stored value is a text; the
// formats and defaults are those the stored files have always had.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/settings.h"
#include "swellcore.h"

// A font as stored: thirteen numbers and the face name.
struct LogFont {
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::string faceName;  // at most 31 characters
    static constexpr std::size_t kMaxFaceName = 31;

    bool operator==(const LogFont&) const = default;
};

// The stored text of a font, and the font read from one (the fallback when
// the text gives fewer than thirteen numbers; its face name when the text has
// none).
std::string FormatLogFont(const LogFont& font);
LogFont ParseLogFont(const std::string& text, const LogFont& fallback);

// The settings of one link (instrument, auxiliary device or CT sensor).
struct LinkSettings {
    static constexpr std::size_t kMaxName = 19;
    std::int32_t linkType = 0;        // 0 serial port, 1 TCP client, 2 TCP server
    std::int32_t connectTimeout = 5;
    std::int32_t commTimeout = 1;     // seconds
    std::int32_t latencyTimer = 8;    // ms
    std::string ipAddress = "127.0.0.1";
    std::int32_t ipPort = 23;
    std::string serialPort = "/dev/ttyS0";
    std::int32_t baudRate = 9600;
    std::int32_t highBaudRate = 115200;
    std::uint8_t dataBits = 8;
    std::uint8_t parity = 0;
    std::uint8_t stopBits = 0;
    std::uint8_t flowControl = 2;
    std::int32_t rtsControl = 0;
};

// The text that names the link's far end: "host:port" for a TCP client, the
// port number for a TCP server, else the serial port.
std::string FormatLinkAddress(const LinkSettings& link);
// The companion service's name for the same link.
std::string FormatServiceLinkName(const LinkSettings& link);

// A serial port name as stored. Older settings name ports "COMn"; they are
// read as the device path of the n-th serial port ("/dev/ttyS<n-1>").
std::string PortFromSetting(const std::string& stored);

// Column and processing options of a data conversion.
struct ExportOptions {
    std::int32_t fileTypes = 0x5001;
    std::int32_t velocityTime = 1;
    std::int32_t interpolate = 1;
    std::int32_t analogInputScaling = 0;
    std::int32_t ignoreTimeDiscrepancies = 1;
    std::string delimiter = ";";
};

class CXqComm;

struct AuxDeviceSlot {
    std::int32_t type = 0;
    // The device's reader while it runs (not stored; owned by the code that
    // starts the auxiliary devices).
    CXqComm* reader = nullptr;
    LinkSettings link;
};

// The processing parameters' defaults and the record used when the stored
// text cannot be read.
XqProcPar DefaultProcPar();
XqProcPar FallbackProcPar();
std::string FormatProcPar(const XqProcPar& par);
// Reads the stored text; false (and par the fallback) when it cannot be used.
bool ParseProcPar(const std::string& text, XqProcPar& par);

struct DeploySettings {
    // Main section.
    std::int32_t frequency = 1000000;
    LinkSettings link;
    std::int32_t breakMode = 1;
    std::int32_t baudSearch = 1;
    std::int32_t serialOutput = 0;
    std::int32_t tellTale = 0;
    std::int32_t acousticModem = 0;
    std::int32_t sdMemoryCard = 0;
    std::int32_t timeSpan = 30;
    double timeConst = 5.0;
    std::int32_t fileSplit = 0;
    std::int32_t includeHeader = 1;
    double maxFileSize = 1.38;
    std::string diskFile;
    std::int32_t binaryFormat = 1;
    std::int32_t asciiFormat = 1;
    std::int32_t waveSpectrum = 0;
    std::int32_t autoName = 0;
    std::int32_t maxSize = 0;
    std::int32_t maxLength = 10000;
    std::int32_t maxSizeUnit = 0;
    std::int32_t onMaxSize = 0;
    std::int32_t append = 0;
    std::int32_t fileMark = 0;
    std::string playbackFile;
    std::int32_t playbackRate = 0;
    std::int32_t playbackInterval = 0;
    std::int32_t autoDownload = 0;  // saved, never loaded
    std::int32_t startTime = 0;
    std::int32_t interval = 30;
    std::int32_t redial = 3;
    std::int32_t redialDelay = 10;
    std::string number;
    std::string modemConfig = "ATM0&D2";
    std::int32_t modemTimeout = 60;
    std::string dataFolder;
    std::string asciiFolder;
    std::string deployment;
    std::int32_t address = 0;
    std::int32_t historyTimeSpan = 7;
    LogFont tabFont;
    LogFont graphFont;
    LogFont logFont;
    std::int32_t colorScheme = 2;
    XqProcPar procPar = DefaultProcPar();
    // The processing record was read whole and its mounting height too, so
    // the wave processing may take it.
    bool procParUsable = true;

    // Sub-sections.
    static constexpr int kMaxAuxDevices = 10;
    std::int32_t auxCount = 0;
    std::array<AuxDeviceSlot, kMaxAuxDevices> aux{};
    LinkSettings ctLink;
    std::int32_t ctSensor = 0;
    std::int32_t ctAverage = 10;
    std::int32_t ctTimeout = 9600;
    double chartScale1 = 1.0, chartScale2 = 1.0, chartOffset1 = 0.0, chartOffset2 = 0.0;
    std::int32_t conversion1 = 0, conversion2 = 0;
    std::string label1 = "Analog In1", label2 = "Analog In2";
    std::string unit1 = "counts", unit2 = "counts";
    double sensorMin1 = 0.0, sensorMax1 = 5.0, sensorMin2 = 0.0, sensorMax2 = 5.0;
    double unitMin1 = 0.0, unitMax1 = 65535.0, unitMin2 = 0.0, unitMax2 = 65535.0;
    double scalingOffset1 = 0.0, scalingOffset2 = 0.0;
    ExportOptions offlineExport;
    ExportOptions onlineExport{0x5001, 1, 1, 0, 0, ";"};

    // programFolder ends with "/"; messageFont is the system's message font.
    void Load(plat::SettingsStore& store, const std::string& section, const std::string& programFolder,
              const LogFont& messageFont);
    void Save(plat::SettingsStore& store, const std::string& section) const;
    // Only the deployment name and the recorder address.
    void SaveDeploymentName(plat::SettingsStore& store, const std::string& section) const;
};
