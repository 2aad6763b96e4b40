// The station record of the data logger: a directory of the devices that
// make up the measuring station (the instrument and up to two auxiliary
// devices on the analog inputs) followed by one configuration block per
// device; the instrument's block carries its hardware, head and user
// records. CXqCtrl holds one record with the values it is built from,
// builds it from a user record and takes apart one read from the instrument.
//
// Record layout (little-endian, word n at byte 2n): word 0 length in words,
// "@S", 99, time stamp, station ID, station name (bytes 20-35), output
// interval, method, retransmissions, block count (bytes 52-53), three
// 48-byte directory entries from byte 54, header checksum (bytes 198-199),
// then the blocks at the word offsets their entries give, and the record
// checksum in the last word.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/device_definitions.h"
#include "config/instrument_clock.h"
#include "config/structures.h"

class CXqCtrl {
public:
    // Bytes the instrument returns for a stored station record.
    static constexpr std::size_t kStationBytes = 2250;
    static constexpr std::size_t kBlockBufferBytes = 1044;
    static constexpr std::size_t kHardwareBytes = 48;
    static constexpr std::size_t kHeadBytes = 224;
    static constexpr std::size_t kUserBytes = 512;
    // The smallest record the instrument takes, in bytes.
    static constexpr int kMinStationSize = 1024;
    // Word lengths of the blocks.
    static constexpr WORD kInstrumentBlockWords = 402;
    static constexpr WORD kDeviceBlockWords = 9;
    // Word offset of the first block.
    static constexpr WORD kFirstBlockOffset = 100;

    using StationRecord = std::array<BYTE, kStationBytes>;
    using BlockBuffer = std::array<BYTE, kBlockBufferBytes>;

    CXqCtrl();
    virtual ~CXqCtrl();
    // A copy is a new station record that is then assigned from the other.
    CXqCtrl(const CXqCtrl& other);
    // Copies the station record, the values it is built from and the device
    // list; the block buffers and the held records stay those of this one.
    CXqCtrl& operator=(const CXqCtrl& other);

    // Keeps a hardware record (sync 0xA5, id 0x05, 24 words, checksum);
    // false and nothing changed otherwise.
    bool SetHardwareConfig(ByteView bytes);
    // The same for a head record (id 0x04, 112 words) and a user record
    // (id 0x00, 256 words).
    bool SetHeadConfig(ByteView bytes);
    bool SetUserConfig(ByteView bytes);

    // Builds the station record without a user record: the instrument block
    // stays empty in the record.
    bool BuildStation();
    // Builds the station record from a user record; false when the user
    // record fails its checks (the station record is then all zeros).
    bool BuildStation(ByteView userRecord);

    // Byte length the record needs (and the length a write sends): 202 plus
    // twice the block lengths of the directory, at least 1024, at most the
    // record's room.
    int GetStationSize() const;

    // Takes apart a station record read from the instrument (2250 bytes).
    // False for a record that is not a station record, whose checksum does
    // not match, whose length, directory offsets or block lengths reach
    // outside the bytes received or the block buffers (nothing taken over),
    // or whose instrument block does not carry valid hardware, head and user
    // records (the record and its values are taken over by then).
    bool SetStation(ByteView bytes);

    const StationRecord& GetStation() const { return m_station; }
    ByteView GetStationView() const { return ByteView(m_station); }
    const BlockBuffer& GetBlock(int index) const { return m_blocks.at(static_cast<std::size_t>(index)); }
    const std::array<BYTE, kHardwareBytes>& GetHardwareConfig() const { return m_hardware; }
    const std::array<BYTE, kHeadBytes>& GetHeadConfig() const { return m_head; }
    const std::array<BYTE, kUserBytes>& GetUserConfig() const { return m_user; }

    // The values the record is built from.
    bool m_bUseHeadId = true;
    std::string m_strStationName = "Head ID";
    std::int32_t m_nStationId = 1;
    std::int32_t m_nInstrumentId = 1;              // low byte used
    std::string m_strInstrumentType = "Velmar - QUMO";
    bool m_bAnalog1Present = false;
    bool m_bAnalog2Present = false;
    std::int32_t m_nAnalog1Id = 2;                 // low byte used
    std::int32_t m_nAnalog2Id = 3;                 // low byte used
    std::string m_strAnalog1Text = "AI#1";
    std::string m_strAnalog2Text = "AI#2";
    std::int32_t m_nAnalog1Pid = 0;                // low byte used
    std::int32_t m_nAnalog2Pid = 0;                // low byte used
    std::int32_t m_nConfigInterval = 60;           // minutes; low 16 bits used
    std::int32_t m_nRetransmissions = 3;           // low 16 bits used
    std::int32_t m_nMethod = 0;                    // low 16 bits used
    CDeviceDefinitions m_deviceDefs;

private:
    bool Build(const ByteView* userRecord);
    void WriteDeviceEntry(std::size_t entry, std::int32_t deviceId, std::int32_t pid, std::string& text,
                          WORD offset, bool second);
    // Station ID from the digits of the head serial (saturating).
    void TakeNameFromHead();

    StationRecord m_station{};
    std::array<BlockBuffer, 3> m_blocks{};
    std::array<BYTE, kHardwareBytes> m_hardware{};
    std::array<BYTE, kHeadBytes> m_head{};
    std::array<BYTE, kUserBytes> m_user{};
};
