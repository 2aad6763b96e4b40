/*
 * Builds and parses a fixed-size station record: a header with a three-entry directory, then an
 * instrument block and up to two device blocks. Build writes the blocks into m_blocks, copies them
 * into m_station, fills the header and directory, and computes the checksums last because they
 * cover everything before them. SetStation goes the other way, checking the received bytes before
 * it refreshes the members, the block buffers and the three held configuration records. Hardware
 * and head records must be installed before a build that takes a user record, since that build
 * embeds the held copies. Block offsets and lengths in the directory count 16-bit words, so the
 * code doubles them to get bytes.
 */
#include "config/xq_ctrl.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "config/record_helpers.h"
#include "platform/calendar.h"

namespace {

// Header fields of the station record (byte offsets).
constexpr std::size_t kTimeStamp = 6;
constexpr std::size_t kStationId = 12;
constexpr std::size_t kStationName = 20;
constexpr std::size_t kTextWidth = 16;
constexpr std::size_t kInterval = 36;
constexpr std::size_t kMethod = 38;
constexpr std::size_t kRetransmissions = 40;
constexpr std::size_t kBlockCount = 52;
constexpr std::size_t kDirectory = 54;
constexpr std::size_t kEntrySize = 48;
// Three 48-byte entries from byte 54 end exactly here: 54 + 3 * 48 = 198. Changing the entry size
// or count moves this field.
constexpr std::size_t kHeaderChecksum = 198;
constexpr std::size_t kEntries = 3;

// Fields of a directory entry (offsets inside the entry).
constexpr std::size_t kEntryText = 6;
constexpr std::size_t kEntrySecond = 22;
constexpr std::size_t kEntryOffset = 44;
constexpr std::size_t kEntryLength = 46;

// Fields of a configuration block.
constexpr std::size_t kBlockTime = 4;
constexpr std::size_t kBlockStation = 10;
constexpr std::size_t kBlockDevice = 12;
// The three records lie back to back: hardware takes 48 bytes (18-65), head 224 (66-289), and user
// starts at 290.
constexpr std::size_t kBlockHardware = 18;
constexpr std::size_t kBlockHead = 66;
constexpr std::size_t kBlockUser = 290;

// Only this hardware id is accepted here, whereas CXqConf::SetHardwareConfig also takes 0xFD.
constexpr BYTE kHardwareId = 0x05;
constexpr BYTE kHeadId = 0x04;
constexpr BYTE kUserId = 0x00;

// A configuration record: sync, id, size in words and a matching checksum
// over the words before the last.
bool IsRecord(ByteView bytes, BYTE id, WORD words)
{
    // The length test comes first so that the reads below stay inside the view. Longer input
    // passes, and the callers copy only the record's own size.
    if (!bytes.Has(0, static_cast<std::size_t>(words) * 2))
        return false;
    if (bytes.U8(0) != kStructureSync || bytes.U8(1) != id || bytes.U16(2) != words)
        return false;
    return CalcChecksum(bytes, words - 1) == bytes.Word(words - 1u);
}

std::size_t EntryAt(std::size_t entry)
{
    return kDirectory + entry * kEntrySize;
}

void PutTag(MutableByteView bytes, std::size_t offset, char a, char b)
{
    bytes.PutU8(offset, static_cast<BYTE>(a));
    bytes.PutU8(offset + 1, static_cast<BYTE>(b));
}

// A block's frame: "@C", length, time stamp, station ID, device ID.
void PutBlockHeader(MutableByteView block, WORD words, const BcdClock& t, std::int32_t stationId, std::int32_t deviceId)
{
    PutTag(block, 0, '@', 'C');
    block.PutU16(2, words);
    t.Write(block, kBlockTime);
    block.PutU16(kBlockStation, static_cast<WORD>(stationId));
    block.PutU8(kBlockDevice, static_cast<BYTE>(deviceId));
}

// Call this after the block's last content change, because the sum covers every word before the
// final one.
void PutBlockChecksum(MutableByteView block, WORD words)
{
    block.PutWord(words - 1u, CalcChecksum(block.View(), words - 1));
}

}  // namespace

CXqCtrl::CXqCtrl()
{
    BuildStation();
}

CXqCtrl::~CXqCtrl() = default;

// Delegating to the default constructor first gives the new object a built station and blocks
// before the assignment replaces the copied members.
CXqCtrl::CXqCtrl(const CXqCtrl& other) : CXqCtrl()
{
    *this = other;
}

// Copies the station bytes, settings and device definitions. The block buffers and the held
// hardware, head and user records are not copied, so the target keeps its own.
CXqCtrl& CXqCtrl::operator=(const CXqCtrl& other)
{
    if (this == &other)
        return *this;
    m_station = other.m_station;
    m_bUseHeadId = other.m_bUseHeadId;
    m_strStationName = other.m_strStationName;
    m_nStationId = other.m_nStationId;
    m_nInstrumentId = other.m_nInstrumentId;
    m_strInstrumentType = other.m_strInstrumentType;
    m_bAnalog1Present = other.m_bAnalog1Present;
    m_bAnalog2Present = other.m_bAnalog2Present;
    m_nAnalog1Id = other.m_nAnalog1Id;
    m_nAnalog2Id = other.m_nAnalog2Id;
    m_strAnalog1Text = other.m_strAnalog1Text;
    m_strAnalog2Text = other.m_strAnalog2Text;
    m_nAnalog1Pid = other.m_nAnalog1Pid;
    m_nAnalog2Pid = other.m_nAnalog2Pid;
    m_nConfigInterval = other.m_nConfigInterval;
    m_nRetransmissions = other.m_nRetransmissions;
    m_nMethod = other.m_nMethod;
    m_deviceDefs = other.m_deviceDefs;
    return *this;
}

// A rejected record leaves the held one unchanged, because the copy happens only after every check
// in IsRecord. The head and user setters work the same way.
bool CXqCtrl::SetHardwareConfig(ByteView bytes)
{
    if (!IsRecord(bytes, kHardwareId, kHardwareBytes / 2))
        return false;
    std::memcpy(m_hardware.data(), bytes.data(), kHardwareBytes);
    return true;
}

bool CXqCtrl::SetHeadConfig(ByteView bytes)
{
    if (!IsRecord(bytes, kHeadId, kHeadBytes / 2))
        return false;
    std::memcpy(m_head.data(), bytes.data(), kHeadBytes);
    return true;
}

bool CXqCtrl::SetUserConfig(ByteView bytes)
{
    if (!IsRecord(bytes, kUserId, kUserBytes / 2))
        return false;
    std::memcpy(m_user.data(), bytes.data(), kUserBytes);
    return true;
}

// Builds without configuration records: the instrument block gets only its frame and checksum, and
// its area in the station stays zero although the directory still describes it.
bool CXqCtrl::BuildStation()
{
    return Build(nullptr);
}

bool CXqCtrl::BuildStation(ByteView userRecord)
{
    return Build(&userRecord);
}

// The whole serial becomes the station name and its first run of digits the station ID. For
// example, "AB1234-5" gives ID 1234; a serial without digits leaves the ID as it was.
void CXqCtrl::TakeNameFromHead()
{
    // The head serial: bytes 10-21 of the head record, up to the first zero.
    const std::string serial = ByteView(m_head).Text(10, 12);
    m_strStationName = serial;
    const auto first = std::find_if(serial.begin(), serial.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (first == serial.end())
        return;
    std::int64_t value = 0;
    for (auto it = first; it != serial.end() && *it >= '0' && *it <= '9'; ++it) {
        value = value * 10 + (*it - '0');
        // Checked after each digit, so the 64-bit value cannot overflow; a run such as
        // 999999999999 stops at INT32_MAX.
        if (value > INT32_MAX) {
            value = INT32_MAX;
            break;
        }
    }
    m_nStationId = static_cast<std::int32_t>(value);
}

bool CXqCtrl::Build(const ByteView* userRecord)
{
    // Fields and directory entries that are not written below rely on this clearing. If the user
    // record is then refused, the station stays all zero.
    m_station.fill(0);
    const MutableByteView station(m_station);

    BcdClock t;
    // Local time is the default stamp; a user record replaces it below. The same stamp goes into
    // the header and every block.
    SystemTimeToBcdClock(t, plat::GetClock().LocalNow());

    if (userRecord != nullptr) {
        if (!SetUserConfig(*userRecord))
            return false;
        t.Read(ByteView(m_user), 48);   // the deployment's start time
        if (m_bUseHeadId)
            TakeNameFromHead();
    }

    // Instrument block.
    BlockBuffer& block1 = m_blocks[0];
    // PutBlockHeader rewrites bytes 0-12, so clearing can start at 13.
    std::fill(block1.begin() + 13, block1.end(), BYTE{0});
    const MutableByteView b1(block1);
    PutBlockHeader(b1, kInstrumentBlockWords, t, m_nStationId, m_nInstrumentId);
    if (userRecord != nullptr) {
        b1.PutBytes(kBlockHardware, ByteView(m_hardware));
        b1.PutBytes(kBlockHead, ByteView(m_head));
        b1.PutBytes(kBlockUser, ByteView(m_user));
    }
    PutBlockChecksum(b1, kInstrumentBlockWords);

    // Device blocks.
    const bool present[2] = {m_bAnalog1Present, m_bAnalog2Present};
    const std::int32_t ids[2] = {m_nAnalog1Id, m_nAnalog2Id};
    for (int d = 0; d < 2; ++d) {
        BlockBuffer& block = m_blocks[1 + d];
        // Cleared even when the device is absent, so the buffer never keeps a block from an
        // earlier build.
        block.fill(0);
        if (!present[d])
            continue;
        const MutableByteView b(block);
        PutBlockHeader(b, kDeviceBlockWords, t, m_nStationId, ids[d]);
        PutBlockChecksum(b, kDeviceBlockWords);
    }

    // Blocks in the record, one after the other.
    if (userRecord != nullptr)
        station.PutBytes(2u * kFirstBlockOffset, ByteView(block1.data(), kInstrumentBlockWords * 2u));
    // Counted in words. The instrument block's space is reserved even when its bytes were not
    // copied.
    WORD nextOffset = kFirstBlockOffset + kInstrumentBlockWords;
    WORD deviceOffsets[2] = {0, 0};
    for (int d = 0; d < 2; ++d) {
        if (!present[d])
            continue;
        // Only present devices advance the offset, so with the first device absent the second
        // one's block directly follows the instrument block, while its directory entry remains
        // number 2.
        deviceOffsets[d] = nextOffset;
        station.PutBytes(2u * nextOffset, ByteView(m_blocks[1 + d].data(), kDeviceBlockWords * 2u));
        nextOffset = static_cast<WORD>(nextOffset + kDeviceBlockWords);
    }

    // Header.
    PutTag(station, 2, '@', 'S');
    station.PutU16(4, 99);
    t.Write(station, kTimeStamp);
    station.PutU16(kStationId, static_cast<WORD>(m_nStationId));
    CopyToField(station.Sub(kStationName, kTextWidth), m_strStationName);
    station.PutU16(kInterval, static_cast<WORD>(m_nConfigInterval));
    station.PutU16(kMethod, static_cast<WORD>(m_nMethod));
    station.PutU16(kRetransmissions, static_cast<WORD>(m_nRetransmissions));
    station.PutU16(kBlockCount, static_cast<WORD>(1 + (present[0] ? 1 : 0) + (present[1] ? 1 : 0)));

    const std::size_t e0 = EntryAt(0);
    station.PutU8(e0 + 0, static_cast<BYTE>(m_nInstrumentId));
    station.PutU8(e0 + 1, 0);
    station.PutU8(e0 + 2, 1);
    station.PutU8(e0 + 3, 1);
    CopyToField(station.Sub(e0 + kEntryText, kTextWidth), m_strInstrumentType);
    station.PutU16(e0 + kEntryOffset, kFirstBlockOffset);
    station.PutU16(e0 + kEntryLength, kInstrumentBlockWords);

    if (present[0])
        WriteDeviceEntry(1, m_nAnalog1Id, m_nAnalog1Pid, m_strAnalog1Text, deviceOffsets[0], false);
    if (present[1])
        WriteDeviceEntry(2, m_nAnalog2Id, m_nAnalog2Pid, m_strAnalog2Text, deviceOffsets[1], true);

    // Lengths and checksums.
    const WORD words = static_cast<WORD>(GetStationSize() / 2);
    // The size is derived from the block count and entry lengths, so those must already be in the
    // station. The length word itself must precede the final checksum, which covers it.
    station.PutWord(0, words);
    // Sums 98 words from byte 2 to byte 197, leaving out the length word. It must be stored before
    // the closing checksum, which includes this field when it sums the record from byte 0.
    station.PutU16(kHeaderChecksum, CalcChecksum(ByteView(m_station).Sub(2), 98));
    station.PutWord(words - 1u, CalcChecksum(ByteView(m_station), words - 1));
    return true;
}

// Expects a cleared entry, since bytes 2, 4 and 5 are written only when a definition is found.
void CXqCtrl::WriteDeviceEntry(std::size_t entry, std::int32_t deviceId, std::int32_t pid, std::string& text,
                               WORD offset, bool second)
{
    const MutableByteView station(m_station);
    const std::size_t e = EntryAt(entry);
    station.PutU8(e + 0, static_cast<BYTE>(deviceId));
    station.PutU8(e + 1, static_cast<BYTE>(m_nInstrumentId));
    station.PutU8(e + 3, static_cast<BYTE>(pid));
    // The device's definition gives its names and values; without any
    // definition the entry keeps the device's own text and zero values.
    if (const CDeviceDefinition* def = m_deviceDefs.FindByPid(pid)) {
        // The text parameter refers to the caller's member, so the definition's name also replaces
        // the stored device text.
        text = def->m_strManufacturer + " - " + def->m_strProduct;
        station.PutU8(e + 2, static_cast<BYTE>(def->m_nMid));
        station.PutU8(e + 4, static_cast<BYTE>(def->m_nExtra[0]));
        station.PutU8(e + 5, static_cast<BYTE>(def->m_nExtra[1]));
    }
    CopyToField(station.Sub(e + kEntryText, kTextWidth), text);
    station.PutU16(e + kEntrySecond, second ? 1 : 0);
    station.PutU16(e + kEntryOffset, offset);
    station.PutU16(e + kEntryLength, kDeviceBlockWords);
}

int CXqCtrl::GetStationSize() const
{
    const ByteView station(m_station);
    // Limits the loop to the directory, whatever count the station holds.
    const std::size_t blocks = std::min<std::size_t>(station.U16(kBlockCount), kEntries);
    // 200 bytes of header including its checksum, plus 2 for the closing checksum. Entry lengths
    // are in words, so an entry of 50 adds 100 bytes.
    int size = 202;
    for (std::size_t i = 0; i < blocks; ++i)
        size += 2 * station.U16(EntryAt(i) + kEntryLength);
    size = std::max(size, kMinStationSize);
    return std::min(size, static_cast<int>(kStationBytes));
}

// The two analog-present flags are not read from the record. Set them beforehand, because they
// decide which device blocks are checked and copied.
bool CXqCtrl::SetStation(ByteView bytes)
{
    if (!bytes.Has(0, kStationBytes))
        return false;
    const ByteView record = bytes.Sub(0, kStationBytes);
    if (record.U8(2) != '@' || record.U8(3) != 'S')
        return false;

    // The checksum covers the words before the last word of the record; they
    // must lie before the checksum word at the end of the bytes received.
    const WORD words = record.Word(0);
    const std::size_t checksumAt = kStationBytes - 2;
    // A length of 0 would make the word count negative; a length of 1 sums no words.
    if (words < 1 || static_cast<std::size_t>(words - 1) * 2 > checksumAt)
        return false;
    if (CalcChecksum(record, words - 1) != record.U16(checksumAt))
        return false;

    // Every block that is read or counted must lie inside the record and fit
    // its buffer.
    const std::size_t count = record.U16(kBlockCount);
    if (count > kEntries)
        return false;
    const bool present[kEntries] = {true, m_bAnalog1Present, m_bAnalog2Present};
    for (std::size_t i = 0; i < kEntries; ++i) {
        // An entry beyond the count is still checked when its device is flagged present, because
        // copyBlock will read it later.
        if (i >= count && !present[i])
            continue;
        const std::size_t offset = 2u * record.U16(EntryAt(i) + kEntryOffset);
        const std::size_t length = 2u * record.U16(EntryAt(i) + kEntryLength);
        if (length > kBlockBufferBytes || !record.Has(offset, length))
            return false;
    }

    // Up to here a false return leaves the object untouched. The configuration checks further down
    // can still return false after the station and its fields have been replaced.
    std::memcpy(m_station.data(), record.data(), kStationBytes);
    const ByteView station(m_station);
    m_strStationName = station.Text(kStationName, kTextWidth);
    m_nStationId = station.U16(kStationId);
    m_nInstrumentId = station.U8(EntryAt(0));
    m_strInstrumentType = station.Text(EntryAt(0) + kEntryText, kTextWidth);
    m_nAnalog1Id = station.U8(EntryAt(1));
    m_nAnalog2Id = station.U8(EntryAt(2));
    m_strAnalog1Text = station.Text(EntryAt(1) + kEntryText, kTextWidth);
    m_strAnalog2Text = station.Text(EntryAt(2) + kEntryText, kTextWidth);
    m_nAnalog1Pid = station.U8(EntryAt(1) + 3);
    m_nAnalog2Pid = station.U8(EntryAt(2) + 3);
    m_nConfigInterval = station.U16(kInterval);
    m_nRetransmissions = station.U16(kRetransmissions);
    m_nMethod = station.U16(kMethod);

    auto copyBlock = [&](std::size_t entry, BlockBuffer& buffer) {
        const std::size_t offset = 2u * station.U16(EntryAt(entry) + kEntryOffset);
        const std::size_t length = 2u * station.U16(EntryAt(entry) + kEntryLength);
        // Bytes the block does not carry read as zero, never as an older block.
        buffer.fill(0);
        MutableByteView(buffer).PutBytes(0, station.Sub(offset, length));
    };

    copyBlock(0, m_blocks[0]);
    const ByteView block1(m_blocks[0]);
    // A station built without a user record has zeros here, so it fails the sync check and is
    // refused at this step.
    if (!SetHardwareConfig(block1.Sub(kBlockHardware, kHardwareBytes)))
        return false;
    if (!SetHeadConfig(block1.Sub(kBlockHead, kHeadBytes)))
        return false;
    if (!SetUserConfig(block1.Sub(kBlockUser, kUserBytes)))
        return false;

    // An absent device's buffer is left as it was.
    if (m_bAnalog1Present)
        copyBlock(1, m_blocks[1]);
    if (m_bAnalog2Present)
        copyBlock(2, m_blocks[2]);
    return true;
}
