// The recorder: its file table ("RF") with wrap-around, the configuration
// of each file ("FC"), the file list, free space and erase ("FO"), and the
// reading of recorder memory ("DC" with a CRC per block, "RD" without) into
// memory or into retrieved data files.
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "comm/xq_comm.h"
#include "config/instrument_clock.h"
#include "config/record_helpers.h"
#include "config/utilities.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace
{

const std::string& Text(unsigned id)
{
    return plat::LoadString(id);
}

// The checksum in InterpretFAT covers bytes 0 to 509 of this reply and sits in its last two bytes,
// at offset 510.
constexpr std::size_t kFatBytes = 512;
constexpr WORD kFatCheckXor = 0x21B7;
// ReadFileList reads at most this many bytes from the start of a file when it looks for the first
// record's clock.
constexpr std::size_t kFirstRecordBytes = 4096;
// 0xC000 is 49152 bytes, which is 48 times 1024, so a pass that starts on a 1024-byte boundary
// keeps each of its requests on one. It is also exactly 12 pieces of kNoCrcPiece.
constexpr std::uint64_t kNoCrcRequest = 0xC000;
constexpr std::size_t kNoCrcPiece = 4096;
constexpr int kBlockAttempts = 3;

DWORD U32(const std::array<BYTE, 16>& e, std::size_t at)
{
    return ByteView(e).U32(at);
}

void PutU32(std::array<BYTE, 16>& e, std::size_t at, DWORD value)
{
    MutableByteView(e).PutU32(at, value);
}

// The type is the upper six bits of byte 7 of a file table entry. Whatever is above 5 gets the
// extension of the default case, so the result is never null.
const char* TypeExtension(int type)
{
    switch (type) {
    case 0:
        return "";
    case 1:
        return ".TXT";
    case 2:
        return ".QMR";
    case 3:
        return ".CRV";
    case 4:
        return ".PRF";
    case 5:
        return ".QMB";
    default:
        return ".STI";
    }
}

// The six name bytes as a file-name part: up to the first zero byte, with
// path separators, control bytes and ".." replaced so that a path built from
// the name stays in its folder.
std::string SafeName(const BYTE* raw)
{
    std::string name;
    // The name field need not hold a zero byte, so the loop is bounded by its six bytes as well.
    for (int i = 0; i < 6 && raw[i] != 0; ++i) {
        const char c = static_cast<char>(raw[i]);
        const bool bad = c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 ||
                         static_cast<unsigned char>(c) == 0x7F;
        name.push_back(bad ? '_' : c);
    }
    // The search resumes where the last pair was replaced, so "..." becomes "__." and no two dots
    // stay side by side.
    for (std::size_t at = name.find(".."); at != std::string::npos; at = name.find("..", at))
        name.replace(at, 2, "__");
    return name;
}

// The records whose header marks the first data record of a file.
constexpr BYTE kFirstRecordIds[] = {0x01, 0x80, 0x06, 0x11, 0x12, 0x20, 0x21, 0x22, 0x23, 0x2A, 0x24,
                                    0x25, 0x26, 0x31, 0x40, 0x41, 0x28, 0x50, 0x70, 0x29, 0x81};

// CRC-16/XMODEM by table.
constexpr std::array<WORD, 256> MakeCrcTable()
{
    std::array<WORD, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        // The byte starts in the high half of the register and is shifted out bit by bit. For i =
        // 1 the first seven shifts give 0x8000 and the eighth drops that bit and applies the
        // polynomial, so entry 1 is 0x1021.
        WORD crc = static_cast<WORD>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<WORD>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}
constexpr std::array<WORD, 256> kCrcTable = MakeCrcTable();

} // namespace

// The CRC of a long run can be built in steps by passing the result of one call as the initial
// value of the next. With length 0 the initial value comes back unchanged; from 0, the single byte
// 0x01 gives 0x1021.
WORD CXqComm::Crc16(WORD initial, const BYTE* bytes, std::size_t length)
{
    WORD crc = initial;
    for (std::size_t i = 0; i < length; ++i)
        crc = static_cast<WORD>((crc << 8) ^ kCrcTable[((crc >> 8) ^ bytes[i]) & 0xFF]);
    return crc;
}

// ---------------------------------------------------------------------------
// File table

WORD CXqComm::ReadFAT(WORD* lastFileNumber)
{
    static const char* const name = " (ReadFAT)";
    // The caller's number is set to 0 first, then to m_lastFileNumber on either way out. The
    // return value tells the outcome: 0xFFFF is a failure, 0 an empty recorder.
    if (lastFileNumber != nullptr)
        *lastFileNumber = 0;
    std::array<BYTE, kFatBytes> table{};
    bool ok = false;
    if (m_state != protocol::kStateCommand && m_state != protocol::kStateDataRetrieval) {
        SetOperationFailure(name, IDS_NOT_IN_COMMAND_MODE);
    } else if (!SendCommand(TRUE, m_cmdTimeout + 1000, BuildCommand("RF"), table.data(), kFatBytes, TRUE)) {
        SetOperationFailure(name, IDS_ACK_NOT_RECEIVED);
    } else if (InterpretFAT(ByteView(table)) == 0xFFFF) {
        SetOperationFailure(name, IDS_CHECKSUM_ERROR);
    } else {
        ok = true;
    }
    if (!ok) {
        // After a failure the count is 0, but m_fileTable and m_lastFileNumber keep what the last
        // good table gave, because InterpretFAT changes them only once the checksum has passed.
        m_fileCount = 0;
        if (lastFileNumber != nullptr)
            *lastFileNumber = m_lastFileNumber;
        return 0xFFFF;
    }
    if (lastFileNumber != nullptr)
        *lastFileNumber = m_lastFileNumber;
    return m_fileCount;
}

// Goes through the entries from the newest to the oldest, copies the used ones to m_fileTable and
// stops at the oldest file that still has data. When the recorder has wrapped, that file's start
// address is moved to where the newest file ends, as the data before it has been overwritten.
// Returns the number of files, or 0xFFFF for a short table or a wrong checksum.
WORD CXqComm::InterpretFAT(ByteView table)
{
    if (!table.Has(0, kFatBytes))
        return 0xFFFF;
    WORD sum = 0;
    for (int w = 0; w < 255; ++w)
        sum = static_cast<WORD>(sum + table.Word(static_cast<std::size_t>(w)));
    // The stored word is the 16-bit sum of the 255 words before it, XORed with the constant: a sum
    // of 0x1234 must be stored as 0x3383. A reply of nothing but zeros fails the test, so it
    // cannot pass for an empty table.
    if (static_cast<WORD>(sum ^ kFatCheckXor) != table.U16(510))
        return 0xFFFF;
    for (auto& e : m_fileTable)
        e.fill(0);
    m_fileCount = 0;
    m_lastFileNumber = 0;
    DWORD reference = 0;
    bool passedWrap = false;
    const std::uint64_t recorderSize = m_conf.GetRecorderSize();
    // The order matters: the first used entry met gives the last file number, and the wrap logic
    // needs the newest end address before it judges older entries.
    for (int i = kFatEntries - 1; i >= 0; --i) {
        std::array<BYTE, 16> entry{};
        std::memcpy(entry.data(), table.data() + 16 * static_cast<std::size_t>(i), 16);
        const DWORD startAddress = U32(entry, 8);
        const DWORD endAddress = U32(entry, 12);
        // An end address of 0 marks an unused slot. It stays all zero in m_fileTable, which the
        // other methods rely on to skip it.
        if (endAddress == 0)
            continue;
        // File numbers count from 1, so the entry at index 4 is file 5, and 0 is left to mean that
        // there is no file.
        if (m_lastFileNumber == 0)
            m_lastFileNumber = static_cast<WORD>(i + 1);
        // Where the newest file ends, the oldest surviving one begins: taken
        // from the newest entry that lies inside the recorder, so that a
        // damaged entry cannot move a sound one out of it.
        if (reference == 0 && AddressesInRecorder(startAddress, endAddress))
            reference = endAddress;
        m_fileTable[static_cast<std::size_t>(i)] = entry;
        // With bit 0 and bit 1 set the entry is the oldest at once. With bit 0 alone it is the
        // oldest only if it starts at or before the reference; otherwise the wrap lies in this
        // file and older entries must be compared too. Entries without bit 0 are compared only
        // after such a file.
        const BYTE wrap = entry[7] & 3;
        bool oldest;
        if ((wrap & 1) != 0) {
            oldest = (wrap & 2) != 0 || startAddress <= reference;
            if (!oldest)
                passedWrap = true;
        } else {
            oldest = passedWrap && startAddress <= reference;
        }
        // Example: the newest file runs from 5000 round to 3000 with bit 0 set, so the reference
        // is 3000 and the walk goes on. The next, 4000 to 5000, starts after 3000 and is whole.
        // The next, 2000 to 4000, starts before 3000, so it is the oldest: its start becomes 3000
        // and the walk ends with three files.
        if (oldest) {
            // When the newest file ends right at the end of the recorder, the next byte in the
            // ring is the first one of the data area, so the oldest file begins there.
            if (recorderSize < (std::uint64_t{1} << 32) && reference >= recorderSize)
                reference = m_recorderDataStart;
            // A reference of 0 means that no entry so far had usable addresses; the start address
            // then stays as the instrument sent it.
            if (reference != 0)
                PutU32(m_fileTable[static_cast<std::size_t>(i)], 8, reference);
            ++m_fileCount;
            // Slots older than this one keep their zeros and so count as unused.
            break;
        }
        ++m_fileCount;
    }
    return m_fileCount;
}

BOOL CXqComm::ReadFileConfig(short index)
{
    static const char* const name = " (ReadFileConfig)";
    // The reply is three records back to back: hardware, head and user. Each carries its own
    // checksum.
    constexpr std::size_t kBytes = CXqConf::kHardwareSize + CXqConf::kHeadSize + CXqConf::kUserSize;
    std::array<BYTE, kBytes> reply{};
    DWORD reason = 0;
    if (index < 0 || index >= kFatEntries) {
        reason = IDS_INVALID_FAT_INDEX;
    } else if (m_state != protocol::kStateCommand && m_state != protocol::kStateDataRetrieval) {
        reason = IDS_NOT_IN_COMMAND_MODE;
    } else if (!SendCommand(TRUE, m_cmdTimeout + 1000, BuildCommand("FC", {static_cast<WORD>(index)}), reply.data(),
                            kBytes, TRUE)) {
        reason = IDS_ACK_NOT_RECEIVED;
    } else {
        const ByteView r(reply);
        const ByteView hw = r.Sub(0, CXqConf::kHardwareSize);
        const ByteView head = r.Sub(CXqConf::kHardwareSize, CXqConf::kHeadSize);
        const ByteView user = r.Sub(CXqConf::kHardwareSize + CXqConf::kHeadSize, CXqConf::kUserSize);
        // The last word of each record holds the checksum of all the words before it.
        auto sumOk = [](ByteView rec) {
            const int words = static_cast<int>(rec.size() / 2);
            return CalcChecksum(rec, words - 1) == rec.Word(static_cast<std::size_t>(words - 1));
        };
        // The identity of the first record is tested before the sums, so a reply that is not a
        // configuration is reported as a bad header and not as a checksum error.
        if (hw.U8(0) != kStructureSync || hw.U8(1) != CXqConf::kHardwareId || hw.U16(2) != 24) {
            reason = IDS_INVALID_DATA_HEADER;
        } else if (!sumOk(hw) || !sumOk(head) || !sumOk(user)) {
            reason = IDS_CHECKSUM_ERROR;
        } else {
            // The slot is written only after all three records have passed, so a failed call
            // leaves its former configuration whole. The file name and the first record clock in
            // the same slot are not touched here.
            FileInfo& info = m_fileInfo[static_cast<std::size_t>(index)];
            std::memcpy(info.hardware.data(), hw.data(), hw.size());
            std::memcpy(info.head.data(), head.data(), head.size());
            std::memcpy(info.user.data(), user.data(), user.size());
            return TRUE;
        }
    }
    if (reason == IDS_INVALID_FAT_INDEX) {
        m_errorId = reason;
        m_errorText = Text(reason);
    } else {
        SetOperationFailure(name, reason);
    }
    ShowError(m_errorText);
    return FALSE;
}

// Reads the file table anew and returns the bytes behind the highest file end. The result 0 stands
// for a full recorder, a full file table and a table that could not be read alike; lastFileNumber
// is set in each case.
std::uint64_t CXqComm::GetFreeRecorderSpace(WORD& lastFileNumber)
{
    const WORD count = ReadFAT(&lastFileNumber);
    if (count == 0xFFFF || lastFileNumber >= kFatEntries)
        return 0;
    const std::uint64_t size = m_conf.GetRecorderSize();
    // Without files the whole data area is free, which is the recorder size less the part before
    // m_recorderDataStart.
    if (count == 0 || lastFileNumber == 0)
        return size > m_recorderDataStart ? size - m_recorderDataStart : 0;
    // Bit 0 of byte 7 in the newest entry marks a wrapped recorder: new data then overwrites old
    // data, and there is no free stretch to report.
    if ((m_fileTable[lastFileNumber - 1u][7] & 1) != 0)
        return 0;
    std::uint64_t highest = 0;
    // The highest end is sought over all entries, not taken from the newest. With ends at 3000000
    // and 5000000 in a recorder of 8000000 bytes, 3000000 are free.
    for (int i = 0; i < lastFileNumber; ++i)
        highest = std::max<std::uint64_t>(highest, U32(m_fileTable[static_cast<std::size_t>(i)], 12));
    return highest > size ? 0 : size - highest;
}

bool CXqComm::AddressesInRecorder(std::uint64_t start, std::uint64_t end) const
{
    const std::uint64_t recorder = m_conf.GetRecorderSize();
    // A size of 0 means that the size is not known; addresses cannot be judged then and are
    // accepted.
    if (recorder == 0)
        return true;
    // The upper limit is included because an end address is the one after the last byte, so a file
    // may end exactly at the recorder size.
    auto inside = [&](std::uint64_t address) { return address >= m_recorderDataStart && address <= recorder; };
    return inside(start) && inside(end);
}

bool CXqComm::FileEntryInRecorder(WORD index) const
{
    if (index >= kFatEntries)
        return false;
    const auto& entry = m_fileTable[index];
    return AddressesInRecorder(U32(entry, 8), U32(entry, 12));
}

// Answers from m_fileTable and m_fileInfo and sends nothing, so ReadFileList has to run first for
// the name, comment and time to belong to the present table. It fails only for an index out of
// range.
BOOL CXqComm::GetFileInfo(WORD index, std::string& name, std::uint64_t& size, std::string& readOnly,
                          std::string& comment, double& firstRecordTime)
{
    if (index >= kFatEntries) {
        m_errorId = IDS_INVALID_FAT_INDEX;
        m_errorText = Text(IDS_INVALID_FAT_INDEX);
        ShowError(m_errorText);
        return FALSE;
    }
    const FileInfo& info = m_fileInfo[index];
    const auto& entry = m_fileTable[index];
    // The name field may be filled to its end without a zero byte, so the length is bounded by the
    // field.
    name.assign(info.name, strnlen(info.name, sizeof info.name));
    const std::uint64_t start = U32(entry, 8);
    const std::uint64_t end = U32(entry, 12);
    // An entry with addresses outside the recorder is still listed, with size 0.
    if (!FileEntryInRecorder(index)) {
        size = 0;
    } else if (end <= start && (entry[7] & 3) != 0) {
        // A wrapped file has one stretch up to the end of the recorder and one from the start of
        // the data area. With recorder size 1000000, data start 10000, start 900000 and end 50000
        // this gives 140000, that is 100000 plus 40000.
        const std::int64_t wrapped = static_cast<std::int64_t>(end + m_conf.GetRecorderSize()) -
                                     static_cast<std::int64_t>(start) - static_cast<std::int64_t>(m_recorderDataStart);
        // The sum is signed because it drops below zero when the recorder size is unknown and
        // counts as 0; the size is then reported as 0 and not as a huge unsigned number.
        size = static_cast<std::uint64_t>(std::max<std::int64_t>(wrapped, 0));
    } else {
        size = end > start ? end - start : 0;
    }
    comment = ByteView(info.user).Text(256, 60);
    // Bit 7 of byte 6 marks a file as read-only; Format counts the same bit after an erase.
    readOnly = (entry[6] & 0x80) != 0 ? "R-O" : "";
    BcdClock clock = BcdClock::FromBytes(info.firstRecordClock);
    firstRecordTime = BcdClockToDate(clock);
    return TRUE;
}

// For each used slot it reads the configuration, builds the display name and looks for the clock
// of the first record. A file that fails in one step keeps what it has and the loop goes on; only
// a cancel ends it. The count from ReadFAT is returned even then, so the list may be incomplete.
WORD CXqComm::ReadFileList()
{
    const WORD count = ReadFAT();
    if (count == 0xFFFF || count == 0)
        return count;
    // The old details go before the first slot is filled, since slot numbers may now belong to
    // other files.
    m_fileInfo.fill(FileInfo{});
    std::array<bool, kFatEntries> named{};
    // The probe runs once before the loop, so the same read command serves every file of the list.
    const bool useCrc = ProbeDataCommand() != FALSE;
    for (int i = 0; i < kFatEntries; ++i) {
        const auto& entry = m_fileTable[static_cast<std::size_t>(i)];
        const DWORD start = U32(entry, 8);
        const DWORD end = U32(entry, 12);
        if (end == 0)
            continue;
        const int type = entry[7] >> 2;
        // Type 1 is the text type, for which no configuration is requested.
        if (type != 1) {
            const BOOL show = m_showErrors;
            // Messages are switched off for this one call, and the caller's setting is put back
            // whatever the result.
            m_showErrors = 0;
            const BOOL ok = ReadFileConfig(static_cast<short>(i));
            m_showErrors = show;
            if (!ok && m_userCancelled)
                break;
        }
        // The first slot with a given six-byte name also names all later slots that share it, and
        // marks them, so the numbering runs through the whole group and is not started again.
        if (!named[static_cast<std::size_t>(i)]) {
            const std::string base = SafeName(entry.data());
            int counter = 0;
            for (int j = i; j < kFatEntries; ++j) {
                const auto& other = m_fileTable[static_cast<std::size_t>(j)];
                if (std::memcmp(other.data(), entry.data(), 6) != 0 || U32(other, 12) == 0)
                    continue;
                named[static_cast<std::size_t>(j)] = true;
                const int part = other[6] & 0x1F;
                // Entries without a part number are counted in slot order and get no extension;
                // the others use their own number and type. Two entries "SITE" with part 0 become
                // SITE01 and SITE02, and one with part 3 and type 2 becomes SITE03.QMR.
                std::string text = part == 0
                                       ? plat::Format("%s%2.2d", base.c_str(), ++counter)
                                       : plat::Format("%s%2.2d%s", base.c_str(), part, TypeExtension(other[7] >> 2));
                text.resize(std::min<std::size_t>(text.size(), 15));
                // No zero byte is copied after the text; the name relies on the field having been
                // cleared above and on GetFileInfo bounding its length.
                std::memcpy(m_fileInfo[static_cast<std::size_t>(j)].name, text.data(), text.size());
            }
        }
        // Entries with part number 1, and those with addresses outside the recorder, are listed
        // without a first record time.
        if ((entry[6] & 0x1F) == 1 || !FileEntryInRecorder(static_cast<WORD>(i)))
            continue;
        // The addresses are widened to 64 bits, so a start close to the top of the 32-bit range
        // does not wrap in the addition.
        std::uint64_t readEnd = std::min<std::uint64_t>(end, std::uint64_t{start} + kFirstRecordBytes);
        // A start at or after the end means a wrapped file here. Only the stretch up to the end of
        // the recorder is read: with size 1000000, start 998000 and end 50000 the read ends at
        // 1000000 and brings 2000 bytes.
        if (!m_conf.HasTallor() && start >= end)
            readEnd = std::min<std::uint64_t>(std::uint64_t{start} + kFirstRecordBytes, m_conf.GetRecorderSize());
        // This has to be caught here, because the read methods take an end at or before the start
        // as a request that wraps around the recorder.
        if (readEnd <= start)
            continue;
        std::vector<BYTE> first;
        std::uint64_t position = 0;
        // The progress window stays open from file to file when the reads succeed; it is closed
        // once after the loop.
        const BOOL read = useCrc ? ReadData(start, readEnd, position, &first, nullptr, TRUE, FALSE)
                                 : ReadDataNoCrc(start, readEnd, position, &first, nullptr, FALSE);
        if (!read) {
            if (m_userCancelled)
                break;
            continue;
        }
        FindFirstRecordClock(i, ByteView(first));
    }
    CloseProgress();
    return count;
}

// Searches byte by byte for a sync byte followed by a known record ID and the length that such a
// record must have. All three are needed, since the sync value can also occur inside data. Returns
// false and leaves the clock alone if no header fits.
bool CXqComm::FindFirstRecordClock(int index, ByteView bytes)
{
    // The first record header among the bytes actually read, with the
    // geometry of the file's own configuration.
    FileInfo& info = m_fileInfo.at(static_cast<std::size_t>(index));
    const ByteView user(info.user);
    // The record length depends on the number of beams and cells, so ReadFileConfig must have
    // filled the user record first. The beam count is held to 4 whatever the record says.
    const int beams = std::min<int>(user.Word(9), 4);
    const int cells = user.Word(17);
    // Ten bytes are needed at each place: four for sync, ID and length, and six for the clock
    // behind them.
    for (std::size_t k = 0; bytes.Has(k, 10); ++k) {
        if (bytes.U8(k) != kStructureSync)
            continue;
        for (BYTE id : kFirstRecordIds) {
            // The length in the header counts 16-bit words, the structure size counts bytes, hence
            // the division by 2.
            if (bytes.U8(k + 1) == id && bytes.U16(k + 2) == GetStructureSize(id, beams, cells) / 2) {
                std::memcpy(info.firstRecordClock.data(), bytes.data() + k + 4, 6);
                return true;
            }
        }
    }
    return false;
}

// Erases the recorder. With a data logger the card state is checked first and the user may refuse;
// after the erase the configuration is read again. TRUE means that the erase was accepted, and
// read-only files may still be there.
BOOL CXqComm::Format(BOOL reportReadOnly)
{
    static const char* const name = " (Format)";
    if (m_state != protocol::kStateCommand && m_state != protocol::kStateDataRetrieval) {
        SetOperationFailure(name, IDS_NOT_IN_COMMAND_MODE);
        return FALSE;
    }
    plat::Prompt& prompt = plat::GetPrompt();
    const bool logger = m_conf.HasTallor();
    if (logger) {
        const WORD status = m_conf.GetHardwareWord(9);
        // Bit 10 must be set for a card to be present. This is the one card condition that ends
        // the call without a question; the next two can be overruled by the user.
        if ((status & (1u << 10)) == 0) {
            prompt.MessageBox(Text(IDS_SD_NOT_INSERTED) + Text(IDS_PLEASE_INSERT_SD), MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        // A clear bit 13 or a set bit 9 asks for confirmation, each with its own question, and any
        // answer but Yes leaves the recorder as it is.
        if ((status & (1u << 13)) == 0 &&
            prompt.MessageBox(Text(IDS_SD_TYPE_CHANGED) + Text(IDS_SD_PERFORMANCE) + Text(IDS_SD_SUPPORTED_ONLY) +
                                  Text(IDS_SURE_TO_CONTINUE),
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
        if ((status & (1u << 9)) != 0 && prompt.MessageBox(Text(IDS_SD_WRITE_PROTECTED) + Text(IDS_SURE_TO_ERASE),
                                                           MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
        const double clock = GetClock();
        // OLE dates count in days, so 0.5 / 86400 is half a second. A clock value that close to
        // zero is taken as no reading, and the clock is then not set. Failing to set it is only
        // reported; the erase still goes on.
        if (std::fabs(clock) > 0.5 / 86400.0 && m_clockDifference > 120.0) {
            double now = 0.0;
            plat::SystemTimeToOleDate(plat::GetClock().LocalNow(), now);
            if (!SetClockFromDate(now))
                prompt.MessageBox(Text(IDS_UNABLE_TO_SET_CLOCK), MB_OK | MB_ICONEXCLAMATION);
        }
    }
    // Once "FO" has gone out the instrument erases to the end whatever the
    // program does, so the wait for its answer offers no Cancel: giving up
    // half-way would leave the next command talking to a busy instrument.
    const bool cancelWas = ProgressCreated() && m_progress->CancelEnabled();
    if (ProgressCreated())
        m_progress->SetCancelEnabled(false);
    const BOOL erased = SendCommand(TRUE, 120000, BuildCommand("FO", {protocol::kEraseGuard1, protocol::kEraseGuard2}),
                                    nullptr, 0, TRUE);
    // The Cancel setting goes back before the result is looked at, so the failure return below
    // leaves the window as it was found.
    if (ProgressCreated())
        m_progress->SetCancelEnabled(cancelWas);
    if (!erased) {
        const WORD code = GetConfErr();
        m_errorId = IDS_COMMAND_FAILED;
        m_errorText =
            Text(IDS_COMMAND_FAILED) + name + GetErrorText(static_cast<std::int16_t>(code), IDS_CONFIG_MAY_BE_INVALID);
        return FALSE;
    }
    ReadProdConfig();
    if (logger) {
        // The table is read again because it shows what survived the erase. InterpretFAT clears
        // unused slots, so only files still present can carry the read-only bit counted here.
        const WORD count = ReadFAT();
        if (count != 0xFFFF && count > 0) {
            int readOnly = 0;
            for (int i = 0; i < kFatEntries; ++i)
                if ((m_fileTable[static_cast<std::size_t>(i)][6] & 0x80) != 0)
                    ++readOnly;
            if (readOnly > 0 && reportReadOnly)
                prompt.MessageBox(plat::Format(Text(IDS_READ_ONLY_NOT_ERASED).c_str(), readOnly),
                                  MB_OK | MB_ICONEXCLAMATION);
        }
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Reading recorder memory

BOOL CXqComm::ProbeDataCommand()
{
    // The answer is kept after the first conclusive probe, and later calls send nothing.
    if (m_dataCommandProbed)
        return m_dataCommandSupported;
    // With a data logger the command is taken as supported without a test.
    if (m_conf.HasTallor()) {
        m_dataCommandProbed = 1;
        m_dataCommandSupported = 1;
        return TRUE;
    }
    PauseResult how = PauseResult::NotNeeded;
    // If the worker cannot be paused, nothing is remembered and the next call probes again.
    if (!PauseForOperation(how, " (ProbeDataCommand)"))
        return FALSE;
    PurgeInput();
    std::array<BYTE, 10> command{'D', 'C'};
    // The smallest useful request: two bytes from the start of the data area, with the end address
    // exclusive. The expected answer is an acknowledge pair, two data bytes with a two-byte CRC,
    // and a second acknowledge pair.
    MutableByteView(command).PutU32(2, m_recorderDataStart);
    MutableByteView(command).PutU32(6, m_recorderDataStart + 2);
    DWORD n = 0;
    BYTE ack[2] = {};
    BYTE data[4] = {};
    bool ok = Write(command.data(), 10, n) && n == 10 && Read(ack, 2, n) && n == 2 && ack[0] == protocol::kAck &&
              ack[1] == protocol::kAck;
    if (ok) {
        ok = Read(data, 4, n) && n == 4;
        // Only an instrument that acknowledged the command settles the question. Without the first
        // acknowledge the flag stays unset, so a disturbed line is probed again at the next call.
        m_dataCommandProbed = 1;
        ok = ok && Read(ack, 2, n) && n == 2 && ack[0] == protocol::kAck && ack[1] == protocol::kAck;
    }
    // A late or partial answer must not be left in the input, where the next command would read it
    // as its own acknowledge.
    PurgeInput();
    m_dataCommandSupported = ok ? 1 : 0;
    ResumeWorker(how);
    return m_dataCommandSupported;
}

bool CXqComm::WriteBlockCommand(const std::array<BYTE, 10>& command)
{
    DWORD written = 0;
    if (Write(command.data(), 10, written) && written == 10)
        return true;
    // A command that cannot be written is not tried again.
    m_errorId = IDS_UNABLE_TO_WRITE_BUFFER;
    m_errorText = Text(IDS_UNABLE_TO_WRITE_BUFFER);
    return false;
}

// The memory buffer has priority when both targets are given, and having neither is a failure. A
// file is flushed after each block.
bool CXqComm::StoreBlock(const BYTE* bytes, std::size_t n, std::vector<BYTE>* buffer, plat::BinaryFile* file)
{
    if (buffer != nullptr) {
        buffer->insert(buffer->end(), bytes, bytes + n);
        return true;
    }
    return file != nullptr && file->Write(bytes, n) && file->Flush();
}

// A confirmed cancel is recorded in m_userCancelled, which stops the passes and the loop in
// ReadFileList and makes EndRead send a break.
bool CXqComm::CancelConfirmed()
{
    if (!AskCancel())
        return false;
    m_userCancelled = 1;
    m_errorId = IDS_RETRIEVAL_CANCELLED;
    m_errorText = Text(IDS_RETRIEVAL_CANCELLED);
    return true;
}

// Reads one stretch without a wrap, block by block. Each block is requested by address, so a bad
// one can be asked for again, up to kBlockAttempts times, without disturbing those already stored.
// position follows the stored blocks and points at the bad one after a failure.
CXqComm::BlockResult CXqComm::ReadPassCrc(std::uint64_t start, std::uint64_t end, std::uint64_t& position,
                                          std::vector<BYTE>* buffer, plat::BinaryFile* file, BOOL checkCrc, int blocks)
{
    // Half the buffer size, but at least 2, so that the loop always moves on. With m_bufferSize
    // 8192 a stretch of 10000 bytes is read as 4096, 4096 and 1808. ReadData uses the same formula
    // to count progress steps, so both must change together.
    const std::uint64_t blockBytes = std::max<DWORD>(m_bufferSize / 2, 2);
    // The two extra bytes take the CRC that follows the data of each block.
    std::vector<BYTE> block(static_cast<std::size_t>(blockBytes) + 2);
    for (std::uint64_t a = start; a < end;) {
        const std::uint64_t e = std::min(a + blockBytes, end);
        const std::size_t n = static_cast<std::size_t>(e - a);
        std::array<BYTE, 10> command{'D', 'C'};
        MutableByteView(command).PutU32(2, static_cast<DWORD>(a));
        MutableByteView(command).PutU32(6, static_cast<DWORD>(e));
        bool good = false;
        for (int attempt = 0; attempt < kBlockAttempts && !good; ++attempt) {
            if (m_userCancelled)
                return BlockResult::Cancelled;
            DWORD reason = 0;
            std::string reasonText;
            // What is left of a failed attempt would otherwise be read as the acknowledge of this
            // one.
            PurgeInput();
            if (!m_oviFitted) {
                DWORD got = 0;
                BYTE ack[2] = {};
                // A failed write ends the pass at once; the attempts are for bad or missing
                // answers only.
                if (!WriteBlockCommand(command))
                    return BlockResult::Failed;
                if (!Read(ack, 2, got))
                    reason = IDS_UNABLE_TO_READ_BUFFER;
                else if (got != 2 || ack[0] != protocol::kAck || ack[1] != protocol::kAck)
                    reason = IDS_ACK_NOT_RECEIVED;
                else if (!Read(block.data(), static_cast<DWORD>(n + 2), got))
                    reason = IDS_UNABLE_TO_READ_BUFFER;
                else if (got != n + 2)
                    reason = IDS_DATA_READ_FAILED;
                else if (!Read(ack, 2, got))
                    reason = IDS_UNABLE_TO_READ_BUFFER;
                else if (got != 2 || ack[0] != protocol::kAck || ack[1] != protocol::kAck)
                    reason = IDS_ACK_NOT_RECEIVED;
                if (reason != 0)
                    reasonText = Text(reason);
            } else {
                plat::GetClock().Sleep(100);
                // In this branch the command and its data are two calls: the first sends the ten
                // bytes and expects no data, the second sends nothing and collects the block with
                // its CRC.
                if (!SendCommand(TRUE, m_cmdTimeout, command.data(), 10, nullptr, 0, FALSE)) {
                    reason = IDS_COMMAND_FAILED;
                    reasonText = Text(IDS_COMMAND_FAILED) + " (ReadData)";
                } else if (!SendCommand(TRUE, m_cmdTimeout, nullptr, 0, block.data(), static_cast<DWORD>(n + 2),
                                        TRUE) ||
                           m_replyCount < static_cast<int>(n + 2)) {
                    reason = IDS_DATA_READ_FAILED;
                    reasonText = Text(reason);
                }
            }
            // The CRC runs over the n data bytes from an initial 0 and is compared with the word
            // behind them. Without checkCrc the two bytes are still received but not looked at. A
            // mismatch has its own counter, apart from read errors.
            if (reason == 0 && checkCrc && Crc16(0, block.data(), n) != ByteView(block.data(), n + 2).U16(n)) {
                reason = IDS_CRC_DIFFERS;
                reasonText = Text(reason);
                ++m_crcErrorCount;
            } else if (reason != 0) {
                ++m_readErrorCount;
            }
            if (reason != 0) {
                // The reason is kept at each failed attempt, so when the attempts run out the
                // caller finds the last one.
                m_errorId = reason;
                m_errorText = reasonText;
                ProgressMessage(plat::Format(Text(IDS_READING_DATA_ATTEMPT).c_str(), attempt));
                plat::GetClock().Sleep(1000);
                continue;
            }
            good = true;
        }
        if (!good)
            return BlockResult::Failed;
        // A block is stored only after it has been accepted, so repeated attempts leave no double
        // or damaged bytes in the output.
        if (!StoreBlock(block.data(), n, buffer, file)) {
            m_errorId = IDS_UNABLE_TO_WRITE_BUFFER;
            m_errorText = Text(IDS_UNABLE_TO_WRITE_BUFFER);
            return BlockResult::Failed;
        }
        position += n;
        a = e;
        if (blocks > 0) {
            // The question comes after the block is stored and position has moved, so a cancel
            // leaves only whole blocks behind.
            if (CancelConfirmed())
                return BlockResult::Cancelled;
            ProgressStep();
            if (ProgressCreated())
                m_progress->SetPercentText(plat::Format("%d%%", m_progress->GetPos() * 100 / std::max(blocks, 1)));
        }
    }
    return BlockResult::Ok;
}

// Reads one stretch in requests of up to 49152 bytes, each received in pieces of 4096 between two
// acknowledges. There is no CRC to judge a piece by and no second attempt: the first error ends
// the pass. The first dropFirst bytes are received but not stored.
CXqComm::BlockResult CXqComm::ReadPassNoCrc(std::uint64_t start, std::uint64_t end, std::uint64_t& position,
                                            std::uint64_t dropFirst, std::vector<BYTE>* buffer, plat::BinaryFile* file,
                                            int pieces, std::string& log)
{
    // The log of ranges and command bytes becomes part of the error text if a request is not
    // acknowledged.
    log += plat::Format("%lld  %lld  %lld\r\n", static_cast<long long>(start), static_cast<long long>(end),
                        static_cast<long long>(end - start));
    std::vector<BYTE> piece(kNoCrcPiece);
    for (std::uint64_t a = start; a < end;) {
        if (m_userCancelled)
            return BlockResult::Cancelled;
        const std::uint64_t e = std::min(a + kNoCrcRequest, end);
        std::array<BYTE, 10> command{'R', 'D'};
        MutableByteView(command).PutU32(2, static_cast<DWORD>(a));
        MutableByteView(command).PutU32(6, static_cast<DWORD>(e));
        log += plat::Format("%lld  %lld  %lld\r\n", static_cast<long long>(a), static_cast<long long>(e),
                            static_cast<long long>(e - a));
        std::string bytesText;
        for (BYTE b : command)
            bytesText += plat::Format("%x ", static_cast<int>(static_cast<signed char>(b)));
        if (!bytesText.empty())
            bytesText.back() = '\r';
        log += bytesText + "\n";
        PurgeInput();
        DWORD got = 0;
        BYTE ack[2] = {};
        if (!WriteBlockCommand(command))
            return BlockResult::Failed;
        if (!Read(ack, 2, got) || got != 2 || ack[0] != protocol::kAck || ack[1] != protocol::kAck) {
            log += plat::Format(" - %d  %d\r\n", static_cast<int>(got), ack[0] | (ack[1] << 8));
            m_errorId = IDS_ACK_NOT_RECEIVED;
            m_errorText = Text(IDS_ACK_NOT_RECEIVED) + "\r\n" + log;
            return BlockResult::Failed;
        }
        for (std::uint64_t p = a; p < e;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kNoCrcPiece, e - p));
            if (!Read(piece.data(), static_cast<DWORD>(n), got)) {
                m_errorId = IDS_UNABLE_TO_READ_BUFFER;
                m_errorText = Text(IDS_UNABLE_TO_READ_BUFFER);
                return BlockResult::Failed;
            }
            if (got != n) {
                m_errorId = IDS_DATA_READ_FAILED;
                m_errorText = Text(IDS_DATA_READ_FAILED);
                return BlockResult::Failed;
            }
            // For a read from 5000, ReadDataNoCrc begins at 4096 and drops 904 bytes: the first
            // piece of 4096 then stores 3192, and dropFirst is 0 for the rest.
            const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(dropFirst, n));
            dropFirst -= skip;
            if (!StoreBlock(piece.data() + skip, n - skip, buffer, file)) {
                m_errorId = IDS_UNABLE_TO_WRITE_BUFFER;
                m_errorText = Text(IDS_UNABLE_TO_WRITE_BUFFER);
                return BlockResult::Failed;
            }
            // Dropped bytes count here too, because position started at the aligned address and
            // not at the wanted one.
            position += n;
            p += n;
            if (pieces > 0) {
                if (CancelConfirmed())
                    return BlockResult::Cancelled;
                ProgressStep();
            }
        }
        // The closing acknowledge must be taken from the input before the next request. By now the
        // pieces have been stored, so a failure here reports an error although the output already
        // holds them.
        if (!Read(ack, 2, got) || got != 2 || ack[0] != protocol::kAck || ack[1] != protocol::kAck) {
            m_errorId = IDS_ACK_NOT_RECEIVED;
            m_errorText = Text(IDS_ACK_NOT_RECEIVED);
            return BlockResult::Failed;
        }
        a = e;
    }
    return BlockResult::Ok;
}

namespace
{

// The passes of a read: one, or two for a request that wraps around the
// end of the recorder.
struct Passes {
    // Each pair is a start and an exclusive end, and a pair with equal values is a pass that reads
    // nothing.
    std::array<std::pair<std::uint64_t, std::uint64_t>, 2> pass{};
    int count = 0;
    std::uint64_t length = 0;
};

// An end at or before the start asks for a wrap. With recorder size 1000000 and data start 10000,
// the request 900000 to 50000 gives the passes 900000 to 1000000 and 10000 to 50000, with length
// 140000.
Passes PlanPasses(std::uint64_t start, std::uint64_t end, std::uint64_t recorderSize, std::uint64_t dataStart)
{
    Passes p;
    // This is decided before the limits are applied: a start and end both past the recorder become
    // equal below and would otherwise look like a wrap, not like an empty read.
    const bool wraps = end <= start;
    // Nothing is read past the end of the recorder (when its size is known).
    if (recorderSize != 0) {
        start = std::min(start, recorderSize);
        end = std::min(end, recorderSize);
    }
    if (!wraps) {
        // Taking the larger value keeps the end from falling below the start, so the unsigned
        // length cannot underflow.
        p.pass[0] = {start, std::max(start, end)};
        p.count = 1;
        p.length = p.pass[0].second - start;
    } else {
        p.pass[0] = {start, std::max(start, recorderSize)};
        p.pass[1] = {dataStart, std::max(dataStart, end)};
        p.count = 2;
        p.length = (p.pass[0].second - p.pass[0].first) + (p.pass[1].second - p.pass[1].first);
    }
    return p;
}

} // namespace

// Clears the counters and the cancel flag of the previous read, checks the state and pauses the
// worker. When it returns TRUE, EndRead must follow with the same pause result; after FALSE the
// callers return without it.
BOOL CXqComm::BeginRead(std::uint64_t start, std::uint64_t& position, int units, PauseResult& how)
{
    m_readErrorCount = 0;
    m_crcErrorCount = 0;
    m_userCancelled = 0;
    position = start;
    if (m_state != protocol::kStateCommand && m_state != protocol::kStateDataRetrieval) {
        m_errorId = IDS_NOT_IN_COMMAND_MODE;
        m_errorText = Text(IDS_NOT_IN_COMMAND_MODE);
        return FALSE;
    }
    if (!PauseForOperation(how, " (ReadData)"))
        return FALSE;
    // A window that is already open is used as it stands, so that several reads in a row can share
    // one.
    if (units > 0 && !ProgressCreated()) {
        CreateProgress(Text(IDS_READING_DATA), Text(IDS_DATA_RETRIEVAL));
        if (ProgressCreated()) {
            m_progress->SetRange(0, units);
            m_progress->SetStep(1);
            m_progress->SetPos(0);
            m_progress->SetMessage(Text(IDS_READING_DATA));
        }
    }
    return TRUE;
}

// Ends a read begun by BeginRead. The worker is resumed on each way out, and after a cancel only
// once the break has been sent. On failure the window closes even if closeProgress is FALSE.
BOOL CXqComm::EndRead(bool ok, int units, BOOL closeProgress, PauseResult how, bool showFailure)
{
    if (ok) {
        if (units > 0) {
            plat::GetClock().Sleep(1000);
            if (ProgressCreated()) {
                m_progress->SetPos(units);
                m_progress->SetPercentText("100%");
            }
            plat::GetClock().Sleep(1000);
            if (closeProgress)
                CloseProgress();
        }
        ResumeWorker(how);
        return TRUE;
    }
    // The message box is only for reads without progress units; in other cases the reason waits in
    // m_errorId and m_errorText.
    if (units > 0)
        CloseProgress();
    else if (showFailure)
        ShowError(m_errorText);
    if (m_userCancelled) {
        // The instrument stops sending; the reason stays the cancel.
        const DWORD id = m_errorId;
        const std::string text = m_errorText;
        SendBreak();
        m_errorId = id;
        m_errorText = text;
    }
    ResumeWorker(how);
    return FALSE;
}

// Reads from start up to but not including end, into the buffer or the file; an end at or before
// start wraps around the recorder. position returns the address reached, which after an error is
// where the unread data begins.
BOOL CXqComm::ReadData(std::uint64_t start, std::uint64_t end, std::uint64_t& position, std::vector<BYTE>* buffer,
                       plat::BinaryFile* file, BOOL checkCrc, BOOL closeProgress)
{
    const Passes passes = PlanPasses(start, end, m_conf.GetRecorderSize(), m_recorderDataStart);
    const std::uint64_t blockBytes = std::max<DWORD>(m_bufferSize / 2, 2);
    // Rounds up so that a shorter last block counts as a step: 10000 bytes in blocks of 4096 are 3
    // steps.
    const int blocks = static_cast<int>(passes.length / blockBytes + (passes.length % blockBytes != 0 ? 1 : 0));
    PauseResult how = PauseResult::NotNeeded;
    if (!BeginRead(start, position, blocks, how)) {
        ShowError(m_errorText);
        return FALSE;
    }
    BlockResult result = BlockResult::Ok;
    for (int i = 0; i < passes.count && result == BlockResult::Ok; ++i) {
        // The second pass begins at the start of the data area, so position has to jump there and
        // not run on past the end of the recorder.
        if (i == 1)
            position = m_recorderDataStart;
        result = ReadPassCrc(passes.pass[static_cast<std::size_t>(i)].first,
                             passes.pass[static_cast<std::size_t>(i)].second, position, buffer, file, checkCrc, blocks);
    }
    return EndRead(result == BlockResult::Ok, blocks, closeProgress, how, true);
}

BOOL CXqComm::ReadDataNoCrc(std::uint64_t start, std::uint64_t end, std::uint64_t& position, std::vector<BYTE>* buffer,
                            plat::BinaryFile* file, BOOL closeProgress)
{
    // Without the data logger reads start on a 1024-byte boundary; the
    // bytes before the real start are read and dropped.
    std::uint64_t drop = 0;
    if (!m_conf.HasTallor()) {
        drop = start % 1024;
    }
    // The plan starts at the aligned address, so the dropped bytes are also part of the progress
    // count.
    const Passes passes = PlanPasses(start - drop, end, m_conf.GetRecorderSize(), m_recorderDataStart);
    const int pieces = static_cast<int>(passes.length / kNoCrcPiece + (passes.length % kNoCrcPiece != 0 ? 1 : 0));
    PauseResult how = PauseResult::NotNeeded;
    if (!BeginRead(start, position, pieces, how))
        return FALSE;
    // BeginRead has set position to the wanted start. It moves back here because the pass adds the
    // dropped bytes as well, and so still ends at the right address.
    position = start - drop;
    std::string log;
    BlockResult result = BlockResult::Ok;
    for (int i = 0; i < passes.count && result == BlockResult::Ok; ++i) {
        if (i == 1)
            position = m_recorderDataStart;
        // Only the first pass has bytes to drop; the second starts at the data area itself.
        result = ReadPassNoCrc(passes.pass[static_cast<std::size_t>(i)].first,
                               passes.pass[static_cast<std::size_t>(i)].second, position, i == 0 ? drop : 0, buffer,
                               file, pieces, log);
    }
    return EndRead(result == BlockResult::Ok, pieces, closeProgress, how, false);
}

// ---------------------------------------------------------------------------
// Retrieved files

bool CXqComm::WriteRetrievalHeader(int index, plat::BinaryFile& file, BOOL checkCrc)
{
    FileInfo& info = m_fileInfo[static_cast<std::size_t>(index)];
    MutableByteView user(info.user);
    // The two low bits of word 233 are rewritten and the others kept: bit 1 is always set, bit 0
    // tells whether the CRC was checked. 0x0010 becomes 0x0013 with the check and 0x0012 without.
    // The change is made in m_fileInfo itself, not in a copy.
    WORD w233 = static_cast<WORD>((user.View().Word(233) & ~3u) | 2u | (checkCrc ? 1u : 0u));
    user.PutU16(2 * 233, w233);
    // Word 255 is the sum of the words before it, word 233 among them, so it has to be computed
    // after that change and before the record is written.
    user.PutU16(2 * 255, CalcChecksum(user.View(), 255));
    // The records go out in the order in which ReadFileConfig received them, and writing stops at
    // the first one that fails.
    return file.Write(info.hardware.data(), info.hardware.size()) && file.Write(info.head.data(), info.head.size()) &&
           file.Write(info.user.data(), info.user.size()) && file.Flush();
}

std::string CXqComm::PartPath(const std::string& path, int n)
{
    // The part number goes before the extension of the file name, never
    // into a folder name.
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    const std::string number = plat::Format("_%d", n);
    // A dot inside a folder name, or as the first character of the file name, does not start an
    // extension. Part 2 of "/a.b/run.dat" is "/a.b/run_2.dat", but that of "/a.b/run" is
    // "/a.b/run_2".
    if (dot == std::string::npos || dot <= nameStart)
        return path + number;
    return path.substr(0, dot) + number + path.substr(dot);
}

// Returns the number of files written, 0 when there is nothing to retrieve or the user keeps an
// existing file, and 0xFFFF on failure. It works from m_fileTable and m_fileInfo, so the file list
// must have been read before. Data goes to partial files, which get their final names only when
// all are complete.
WORD CXqComm::RetrieveRecorderFile(WORD index, BOOL split, BOOL headerInEveryPart, std::uint64_t partBytes,
                                   const std::string& path, BOOL checkCrc)
{
    m_downloadFileError = plat::FileError{};
    if (index >= kFatEntries)
        return 0xFFFF;
    if (!FileEntryInRecorder(index))
        return 0;
    const auto& entry = m_fileTable[index];
    const std::uint64_t start = U32(entry, 8);
    const std::uint64_t end = U32(entry, 12);
    const std::uint64_t recorder = m_conf.GetRecorderSize();
    // The difference is signed so that a wrapped file shows as zero or negative.
    std::int64_t length = static_cast<std::int64_t>(end) - static_cast<std::int64_t>(start);
    const bool logger = m_conf.HasTallor();
    // A file counts as wrapped only without a data logger and with one of the two wrap bits set;
    // otherwise an end at or before the start means an empty file.
    const bool wraps = length <= 0 && !logger && (entry[7] & 3) != 0;
    if (length <= 0) {
        if (!wraps)
            return 0;
        // One turn of the ring is added: with recorder size 1000000, data start 10000, start
        // 900000 and end 50000, -850000 becomes 140000.
        length += static_cast<std::int64_t>(recorder) - static_cast<std::int64_t>(m_recorderDataStart);
        if (length <= 0)
            return 0;
    }
    const bool useCrc = ProbeDataCommand() != FALSE;
    auto read = [&](std::uint64_t from, std::uint64_t to, plat::BinaryFile& file, BOOL closeProgress) {
        std::uint64_t position = 0;
        return useCrc ? ReadData(from, to, position, nullptr, &file, checkCrc, closeProgress)
                      : ReadDataNoCrc(from, to, position, nullptr, &file, closeProgress);
    };
    // The file's own error is saved before the file is closed. The general read error then
    // replaces the detailed reason in m_errorId, while m_userCancelled still tells a cancel from a
    // fault.
    auto failed = [&](plat::BinaryFile& file) {
        if (file.LastError().IsSet())
            m_downloadFileError = file.LastError();
        file.Close();
        CloseProgress();
        m_errorId = IDS_RECORDER_READ_FAILED;
        m_errorText = Text(IDS_RECORDER_READ_FAILED);
        return static_cast<WORD>(0xFFFF);
    };
    auto refuse = [&] {
        m_errorId = IDS_RECORDER_READ_FAILED;
        m_errorText = Text(IDS_RECORDER_READ_FAILED);
        return false;
    };
    // Whether every name can take its file (not a folder, a device, a named
    // pipe or a read-only file); false with the reason kept.
    auto takes = [&](const std::vector<std::string>& targets) {
        for (const std::string& target : targets)
            if (!plat::CanPutFileInPlace(target, &m_downloadFileError))
                return refuse();
        return true;
    };
    // Every file goes in place once all of them are complete. A name that
    // can no longer take its file (a folder made there meanwhile) would stop
    // the renames half-way: then none is made, and the parts stay together
    // under their ".part" names.
    auto place = [&](const std::vector<std::string>& targets) {
        if (!takes(targets))
            return false;
        for (const std::string& target : targets) {
            if (!PlacePartialFile(target, &m_downloadFileError))
                return refuse();
        }
        return true;
    };
    const std::uint64_t part = PartBytes(partBytes);
    // Rounded up, so 2500000 bytes in parts of 1000000 make 3 parts, the last one with 500000.
    const std::uint64_t parts = (static_cast<std::uint64_t>(length) + part - 1) / part;

    // Nothing is read for a name that cannot take its file.
    std::vector<std::string> names{path};
    if (split && parts > 1) {
        names.clear();
        for (std::uint64_t k = 1; k <= parts; ++k)
            names.push_back(PartPath(path, static_cast<int>(k)));
    }
    if (!takes(names))
        return 0xFFFF;

    if (split && parts > 1) {
        std::uint64_t f = start;
        std::uint64_t left = static_cast<std::uint64_t>(length);
        std::vector<std::string> targets;
        for (std::uint64_t k = 1; k <= parts; ++k) {
            const std::string partPath = PartPath(path, static_cast<int>(k));
            // The question is asked for the first part only, and before any file is created, so a
            // refusal leaves nothing behind. With messages switched off existing files are
            // replaced without asking.
            if (k == 1 && m_showErrors && std::filesystem::exists(partPath) &&
                plat::GetPrompt().MessageBox(partPath + Text(IDS_ALREADY_EXISTS_REPLACE), MB_YESNO | MB_ICONQUESTION) !=
                    IDYES)
                return 0;
            plat::BinaryFile file;
            if (!file.Open(PartialPath(partPath), plat::BinaryFile::ModeCreate))
                return failed(file);
            // The header comes on top of the part size, so a part that has one is longer than its
            // share of recorder data.
            if ((k == 1 || headerInEveryPart) && !WriteRetrievalHeader(index, file, checkCrc))
                return failed(file);
            const std::uint64_t take = std::min(part, left);
            std::uint64_t to = f + take;
            // An end past the recorder is carried over to the data area: from 950000 with 100000
            // bytes to take, 1050000 becomes 60000. As this lies before the start, the read itself
            // splits into two passes. An end exactly at the recorder size stays, and the next part
            // then begins with an empty first pass.
            if (wraps && to > recorder)
                to = to - recorder + m_recorderDataStart;
            if (!read(f, to, file, FALSE))
                return failed(file);
            file.Close();
            targets.push_back(partPath);
            f = to;
            left -= take;
        }
        CloseProgress();
        if (!place(targets))
            return 0xFFFF;
        // The count is held to 0xFFFE, because 0xFFFF would be read as a failure.
        return static_cast<WORD>(std::min<std::uint64_t>(parts, 0xFFFE));
    }

    plat::BinaryFile file;
    if (!file.Open(PartialPath(path), plat::BinaryFile::ModeWrite))
        return failed(file);
    std::string listed(m_fileInfo[index].name, strnlen(m_fileInfo[index].name, sizeof m_fileInfo[index].name));
    // Upper case makes the comparison below independent of how the name was written.
    std::transform(listed.begin(), listed.end(), listed.begin(), [](unsigned char c) { return std::toupper(c); });
    // The system log is plain text, so it is written without the binary header records.
    const bool systemLog = listed.find("SYSLOG") != std::string::npos && listed.find(".TXT") != std::string::npos;
    if (!systemLog && !WriteRetrievalHeader(index, file, checkCrc))
        return failed(file);
    // For a wrapped file the end lies at or before the start, and the read method does the split
    // itself.
    if (!read(start, end, file, TRUE))
        return failed(file);
    file.Close();
    return place({path}) ? 1 : 0xFFFF;
}
