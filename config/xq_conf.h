// The instrument's configuration records and their holder.
//
// The instrument describes itself and its deployment in four framed records
// (see structures.h): hardware (id 0x05, also 0xFD; 24 words), head (id 0x04;
// 112 words), extended head (id 0x90; 48 words) and user configuration (id
// 0x00; 256 words). CXqConf holds one copy of each as plain little-endian byte
// arrays, derives the instrument type from them, fills defaults, and answers
// every question about the instrument through small accessors. Word n of a
// record is at byte offset 2n.
//
// The accessors read the held records as they stand; none checks the sync
// byte or the checksum. Only the installers (SetAllConfig, SetHardwareConfig,
// SetExtHeadConfig) check records before taking them over.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/structures.h"

enum InstrumentType : std::int32_t {
    kInstrumentCorvane = 0,           // current meter
    kInstrumentStilon = 1,
    kInstrumentCorvaneProfiler = 2,
    kInstrumentQumo = 3,              // also the type when nothing else matches
    kInstrumentRavik = 4,
    kInstrumentMeridane = 5,
    kInstrumentPointelo = 6,
};

// Start command codes of user word 232.
enum StartCommand : WORD {
    kStartSensorsOnly = 0,
    kStartSerialOutput = 1,
    kStartSerialOutputWithRecorder = 2,
    kStartRecorderDeployment = 3,
    kStartAppend = 4,
    kStartTest = 5,
    kStartProbeCheck = 6,
    kStartRangeCheck = 7,
    kStartStageCheck = 8,
    kStartSdi12 = 9,
    kStartSingleWaveBurst = 10,
    kStartNone = 20,
};

// Firmware option codes of hardware word 15.
constexpr WORD kFirmwareOptionWaveProcessing = 0x89AB;
constexpr WORD kFirmwareOptionIce = 0xC7A4;
constexpr WORD kFirmwareOptionZlr = 0x4321;
constexpr WORD kFirmwareOptionHighResolution = 0x6767;
constexpr WORD kFirmwareOptionMeridaneAlternative = 0x5678;

class CXqConf {
public:
    static constexpr std::size_t kHardwareSize = 48;
    static constexpr std::size_t kHeadSize = 224;
    static constexpr std::size_t kExtHeadSize = 96;
    static constexpr std::size_t kUserSize = 512;

    static constexpr BYTE kHardwareId = 0x05;
    static constexpr BYTE kHardwareId2 = 0xFD;
    static constexpr BYTE kHeadId = 0x04;
    static constexpr BYTE kExtHeadId = 0x90;
    static constexpr BYTE kUserId = 0x00;

    using HardwareConfig = std::array<BYTE, kHardwareSize>;
    using HeadConfig = std::array<BYTE, kHeadSize>;
    using ExtHeadConfig = std::array<BYTE, kExtHeadSize>;
    using UserConfig = std::array<BYTE, kUserSize>;

    // Instrument type 0, checksums enforced, Pointelo option 0, all records zero.
    CXqConf();
    virtual ~CXqConf();
    CXqConf(const CXqConf&) = default;
    CXqConf& operator=(const CXqConf&) = default;

    // ---- Held records ------------------------------------------------------
    // Direct access for the owners that copy records in and out whole (the
    // configuration transfer, files, the planning model).
    HardwareConfig& Hardware() { return m_hardware; }
    const HardwareConfig& Hardware() const { return m_hardware; }
    HeadConfig& Head() { return m_head; }
    const HeadConfig& Head() const { return m_head; }
    ExtHeadConfig& ExtHead() { return m_extHead; }
    const ExtHeadConfig& ExtHead() const { return m_extHead; }
    UserConfig& User() { return m_user; }
    const UserConfig& User() const { return m_user; }

    // Word n of a record (0 when n lies outside it; writes outside do nothing).
    WORD GetUserWord(int n) const;
    void SetUserWord(int n, WORD value);
    WORD GetHardwareWord(int n) const;
    void SetHardwareWord(int n, WORD value);
    WORD GetHeadWord(int n) const;
    void SetHeadWord(int n, WORD value);

    // Recompute a record's checksum word (its last word) and return it.
    WORD UpdateHardwareChecksum();
    WORD UpdateHeadChecksum();
    WORD UpdateExtHeadChecksum();
    WORD UpdateUserChecksum();

    // ---- Holder state ------------------------------------------------------
    std::int32_t GetInstrumentType() const { return m_instrumentType; }
    void SetInstrumentType(std::int32_t type) { m_instrumentType = type; }
    // When set (the default) the installers refuse records whose checksum
    // word does not match.
    bool ChecksumsEnforced() const { return m_checksumsEnforced; }
    void SetChecksumsEnforced(bool enforced) { m_checksumsEnforced = enforced; }
    // Written by the planning model's store, read by the configuration checks.
    std::int32_t GetPointeloOption() const { return m_pointeloOption; }
    void SetPointeloOption(std::int32_t value) { m_pointeloOption = value; }

    // ---- Installers --------------------------------------------------------
    // Installs hardware (id 0x05 only), head and user records in that order,
    // each after its frame and (when enforced) checksum checks. The first
    // failing record stops it with false; those before it stay installed.
    // After all three the instrument type is classified again.
    bool SetAllConfig(ByteView hardware, ByteView head, ByteView user);
    // Hardware record of id 0x05 or 0xFD; classifies again when the held head
    // record is framed (A5 04).
    bool SetHardwareConfig(ByteView hardware);
    // Extended head record (id 0x90); classification is not touched.
    bool SetExtHeadConfig(ByteView extHead);

    // ---- Defaults and derived records --------------------------------------
    // The full default user record of an instrument type; also stores the
    // type. The checksum word stays 0. The start time is "now" from the
    // process clock.
    void SetDefaults(std::int32_t instrumentType);
    // Derives the type from the hardware identification and head serial
    // texts, stores and returns it (type 4 also sets user word 17).
    std::int32_t ClassifyInstrument();
    // A complete head record for the held instrument type: frequency, serial
    // (at most 11 characters and a terminator), transformation matrix, beams
    // and checksum. Returns the checksum.
    WORD SetDefaultHeadConfig(std::string_view serial, WORD frequencyKHz, WORD beams);
    // User words 38-127 from the salinity in word 37.
    void UpdateSoundSpeedTable();
    // Fixed defaults of user words 172-180 and 192-212.
    void ResetUserWords172To212();
    // The analog-input coding of user word 35.
    void GetAnalogInputs(int& mode1, int& mode2) const;
    WORD SetAnalogInputs(int mode1, int mode2);

    // ---- Raw user words ----------------------------------------------------
#define QUMO_USER_WORD(n) \
    WORD GetUserWord##n() const { return GetUserWord(n); }
    QUMO_USER_WORD(2) QUMO_USER_WORD(3) QUMO_USER_WORD(4) QUMO_USER_WORD(5) QUMO_USER_WORD(6)
    QUMO_USER_WORD(10) QUMO_USER_WORD(11) QUMO_USER_WORD(12) QUMO_USER_WORD(13) QUMO_USER_WORD(14)
    QUMO_USER_WORD(15) QUMO_USER_WORD(17) QUMO_USER_WORD(18) QUMO_USER_WORD(31) QUMO_USER_WORD(32)
    QUMO_USER_WORD(33) QUMO_USER_WORD(188) QUMO_USER_WORD(189) QUMO_USER_WORD(218) QUMO_USER_WORD(219)
    QUMO_USER_WORD(220) QUMO_USER_WORD(221) QUMO_USER_WORD(222) QUMO_USER_WORD(223) QUMO_USER_WORD(224)
    QUMO_USER_WORD(225) QUMO_USER_WORD(226) QUMO_USER_WORD(227) QUMO_USER_WORD(228) QUMO_USER_WORD(229)
    QUMO_USER_WORD(230) QUMO_USER_WORD(231) QUMO_USER_WORD(234) QUMO_USER_WORD(235) QUMO_USER_WORD(236)
    QUMO_USER_WORD(237) QUMO_USER_WORD(238) QUMO_USER_WORD(239) QUMO_USER_WORD(240) QUMO_USER_WORD(241)
    QUMO_USER_WORD(247) QUMO_USER_WORD(248) QUMO_USER_WORD(249) QUMO_USER_WORD(250) QUMO_USER_WORD(251)
    QUMO_USER_WORD(252) QUMO_USER_WORD(253) QUMO_USER_WORD(254)
#undef QUMO_USER_WORD

    // ---- User-record accessors and encoders --------------------------------
    std::string GetDeploymentName() const;                  // bytes 40-45
    void SetDeploymentTime(double oleDate);                 // bytes 48-53 (NaN: invalid)
    DWORD GetDiagnosticsInterval() const;                   // bytes 54-57, seconds
    std::string GetComments() const;                        // bytes 256-335
    void GetUserWords234To237(DWORD& first, DWORD& second) const;   // bytes 468-471, 472-475
    WORD GetStartCommand() const;                           // word 232
    WORD GetCrcDownload() const;                            // word 233
    void SetSoundSpeed(double metresPerSecond);             // word 30
    void SetSalinity(double ppt);                           // word 37, then the table
    void SetUserWord219Milli(double value);
    void SetUserWord219Percent(std::int16_t percent);
    void SetUserWord222Distance(double distance);
    void SetUserWord226Distance(double distance);

    // ---- Hardware-record accessors -----------------------------------------
    std::string GetSerialNumber() const;                    // identification text
    std::string GetTallorId() const;
    std::string GetTallorFirmwareVersion() const;
    int GetImuModel() const;                                // 1: 3DM-CV5-25, 0: 3DM-GX3-25
    int IsSdWriteProtected() const;
    int IsSdInserted() const;
    int IsSdReady() const;
    int IsSdhc() const;
    int IsSdSupported() const;
    WORD GetAnalogIn1A1() const;
    WORD GetInternalCodeVersion() const;
    WORD GetHardwareRevision() const;
    int IsHighVelocityRange() const;
    int GetPowerOutput() const;                             // 1 battery, 2 12 V, 0 5 V
    int HasAnalogInputCalibration() const;                  // 0 or 8
    std::int16_t GetAnalogIn1A0() const;
    BYTE GetSyncDataOutDelay() const;
    BYTE GetSyncPowerDownDelay() const;
    WORD GetAnalogIn2A1() const;
    std::int16_t GetAnalogIn2A0() const;
    WORD GetSerialOutputDelay() const;
    WORD GetNumberOfResends() const;
    std::string GetFirmwareVersionString() const;

    // ---- Head-record accessors ---------------------------------------------
    int HasPressureSensor() const;
    int HasCompass() const;
    int HasTiltSensor() const;
    int HasImu() const;
    // kHz; a stored 200 is rewritten as 190 (and the head checksum recomputed).
    WORD GetHeadFrequency();
    std::string GetHeadSerialNumber() const;
    WORD GetNumberOfBeams() const;

    // ---- Derived values ----------------------------------------------------
    double GetFirmwareVersion() const;
    std::string GetFirmwareVersionWithOptions() const;
    bool HasZlr() const;
    bool HasImm() const;
    bool HasTallor() const;
    std::uint64_t GetRecorderSize() const;
    double GetBeamAngle() const;

    // The hardware identification text begins with "VL4RX".
    bool IsVl4rx() const;

private:
    char HeadSerialChar(int k) const;   // 1-based; 0 beyond the field

    std::int32_t m_instrumentType = 0;
    bool m_checksumsEnforced = true;
    std::int32_t m_pointeloOption = 0;
    HardwareConfig m_hardware{};
    HeadConfig m_head{};
    ExtHeadConfig m_extHead{};
    UserConfig m_user{};
};
