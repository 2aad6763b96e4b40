// The recorder data retrieval and the SD-card listing: what their dialogs
// show and do, on the document's instrument link.
#include "document/recorder_dialogs.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "config/instrument_clock.h"
#include "config/record_helpers.h"
#include "config/utilities.h"
#include "platform/format.h"
#include "platform/prompt.h"
#include "platform/string_table.h"

namespace {

const std::string& Text(unsigned id)
{
    return plat::LoadString(id);
}

// A kB or MB value of an edit box as bytes, truncated toward zero.
std::int64_t Bytes(double value, double unit)
{
    const double bytes = value * unit;
    // Casting a double outside the 64-bit range is undefined, so such values go to the nearest
    // limit. The negated test also catches NaN, which becomes INT64_MIN and is then refused by
    // DumpRange as a negative offset.
    if (!(bytes > -9.0e18 && bytes < 9.0e18))
        return bytes > 0 ? INT64_MAX : INT64_MIN;
    return static_cast<std::int64_t>(bytes);
}

}  // namespace

namespace {

void SpaceTexts(std::uint64_t bytes, std::string& bytesText, std::string& mbText)
{
    bytesText = plat::Format("%llu", static_cast<unsigned long long>(bytes));
    // 1572864 bytes shows as "1.50".
    mbText = plat::Format("%.2lf", static_cast<double>(bytes) / 1048576.0);
}

}  // namespace

// The used space is an unsigned difference that would wrap to a huge number if free exceeded
// capacity, so that case is tested before subtracting.
void RecorderSpaceTexts::Set(std::uint64_t capacity, std::uint64_t free)
{
    SpaceTexts(capacity, capacityBytes, capacityMb);
    SpaceTexts(free, freeBytes, freeMb);
    // More free than the whole (a damaged table or card answer): the used
    // space is not known.
    if (free > capacity)
        usedBytes = usedMb = "?";
    else
        SpaceTexts(capacity - free, usedBytes, usedMb);
}

void RecorderSpaceTexts::SetFreeUnknown(std::uint64_t capacity)
{
    SpaceTexts(capacity, capacityBytes, capacityMb);
    freeBytes = freeMb = usedBytes = usedMb = "?";
}

// ---------------------------------------------------------------------------
// Recorder data retrieval

DataRetrievalModel::DataRetrievalModel(CXqComm& comm, FileDialogs& files, DocFrame& frame, bool fixedBaud)
    : m_comm(comm), m_files(files), m_frame(frame), m_fixedBaud(fixedBaud)
{
}

void DataRetrievalModel::Say(const std::string& text) const
{
    plat::GetPrompt().MessageBox(text, MB_OK);
}

std::int64_t DataRetrievalModel::Capacity() const
{
    // Both terms are made signed so that a data start beyond the recorder size gives a negative
    // result, which ReadFileList raises to 0, rather than a wrapped one.
    return static_cast<std::int64_t>(m_comm.m_conf.GetRecorderSize()) -
           static_cast<std::int64_t>(m_comm.m_recorderDataStart);
}

DataRetrievalEnables DataRetrievalModel::Enables() const
{
    DataRetrievalEnables e;
    e.splitControls = m_split != 0;
    e.dump = !m_comm.m_conf.HasTallor();
    e.all = m_dump != 0;
    e.range = m_dump != 0 && m_all == 0;
    // The offset is locked while the FAT is included, in step with OnIncludeFat, which sets it to
    // 0.
    e.offsetReadOnly = m_includeFat != 0;
    e.list = m_dump == 0;
    return e;
}

// The timeout is cut to whole seconds: port "ttyS0" at 115200 with 5900 ms gives "ttyS0 - 115200 -
// 5s".
std::string DataRetrievalModel::LinkText(const std::string& port, DWORD rate, DWORD timeoutMs)
{
    return port + " - " + plat::Format("%d", static_cast<int>(rate)) +
           plat::Format(" - %ds", static_cast<int>(timeoutMs / 1000));
}

void DataRetrievalModel::ShowLinkText(DWORD rate)
{
    m_frame.SetStatusPaneText(3, LinkText(m_comm.m_portName, rate, m_comm.m_cmdTimeout));
}

// A transfer is bracketed by two calls, m_retrievalBaud before and m_linkBaud after. A new early
// return between them would leave the link at the retrieval rate.
void DataRetrievalModel::SwitchBaud(DWORD rate)
{
    // A fixed rate, the recorder module in between or a modem link keep
    // the rate they have.
    if (m_fixedBaud || m_comm.m_oviPresent || m_comm.m_keepPortOpen)
        return;
    ShowLinkText(rate);
    m_comm.SetInstrumentBaudRate(rate, FALSE);
}

// Sets the port back to m_linkBaud with its other settings unchanged, but only after a cancel and
// only when the two rates differ. Both transfers call it before SwitchBaud(m_linkBaud).
void DataRetrievalModel::RestorePortAfterCancel()
{
    if (!m_comm.m_userCancelled || m_comm.m_keepPortOpen || m_linkBaud == m_retrievalBaud)
        return;
    m_comm.Configure(m_linkBaud, m_comm.m_dataBits, m_comm.m_parity, m_comm.m_stopBits, m_comm.m_flowControl,
                     m_comm.m_readConstant, m_comm.m_writeConstant);
}

// Rebuilds the rows and the space texts from the recorder. The space is worked out before the
// count is judged, so an empty recorder still shows its figures. The result is 1 once the table
// has been walked, even if a cancel cut the walk short; the rows read until then stay.
int DataRetrievalModel::ReadFileList()
{
    m_rows.clear();
    if (!m_comm.IsOpen()) {
        Say(Text(IDS_REC_NOT_CONNECTED));
        return 0;
    }
    m_comm.m_userCancelled = 0;
    const WORD count = m_comm.ReadFileList();
    if (m_comm.m_userCancelled) {
        Say(Text(IDS_REC_CANCELLED));
        return 0;
    }
    // Space: capacity from the recorder's size, free as the recorder
    // reports it; a failed read shows "?" rather than a full or empty recorder.
    const auto capacity = static_cast<std::uint64_t>(std::max<std::int64_t>(Capacity(), 0));
    WORD last = 0;
    const std::uint64_t free = m_comm.GetFreeRecorderSpace(last);
    const bool freeRead = m_comm.m_errorId == 0;
    if (freeRead)
        m_space.Set(capacity, free);
    else
        m_space.SetFreeUnknown(capacity);
    if (count == 0) {
        Say(Text(IDS_REC_NO_FILES));
        return 0;
    }
    // 0xFFFF marks a failed table read and is not a number of files.
    if (count == 0xFFFF) {
        Say(Text(IDS_REC_FAT_ERROR));
        return 0;
    }
    // Every table slot is visited, not just the first count of them, and unnamed ones are skipped,
    // so used slots need not be adjacent.
    for (int i = 0; i < CXqComm::kFatEntries; ++i) {
        RecorderFileRow row;
        row.index = i;
        if (!m_comm.GetFileInfo(static_cast<WORD>(i), row.name, row.size, row.attr, row.comment, row.time))
            Say(Text(IDS_REC_NO_FILE_INFO));
        if (m_comm.m_userCancelled) {
            Say(Text(IDS_REC_CANCELLED));
            break;
        }
        if (row.name.empty())
            continue;
        if (row.name.find(".TXT") != std::string::npos)
            row.timeText = Text(IDS_REC_NOT_AVAILABLE);
        else if (row.time == 0.0)
            row.timeText = Text(IDS_REC_NOT_FOUND);
        // Inserting at the front reverses the table order: slots 0, 1 and 2 are listed as 2, 1, 0.
        // A row number is therefore not a table index, and row.index has to be used to find the
        // entry again.
        m_rows.insert(m_rows.begin(), std::move(row));
    }
    return 1;
}

// Presets the range fields that DumpRange reads. Switched on, they span the whole recorder from
// byte 0, so a size of 8388608 bytes gives an amount of 8192 kB; switched off, they give 100 kB
// from behind the directory area.
void DataRetrievalModel::OnAll()
{
    m_offset = 0.0;
    if (m_all != 0) {
        m_includeFat = 1;
        m_amount = static_cast<double>(m_comm.m_conf.GetRecorderSize()) / 1024.0;
    } else {
        m_includeFat = 0;
        m_amount = 100.0;
    }
}

void DataRetrievalModel::OnIncludeFat()
{
    if (m_includeFat != 0)
        m_offset = 0.0;
}

void DataRetrievalModel::OnRetrieve(int row)
{
    if (m_dump != 0)
        DumpMemory();
    else
        RetrieveSelectedFile(row);
}

// Turns the kB fields into a byte range with an even start and an end that is a multiple of 1024,
// both within the recorder. With the FAT included, offset 0 and amount 2.5, the end of 2560 is
// rounded down to 2048. An amount of 0.5 rounds down to 0 and is refused as empty. On refusal
// start and end are left untouched.
bool DataRetrievalModel::DumpRange(std::uint64_t& start, std::uint64_t& end, unsigned& refusal) const
{
    refusal = 0;
    const std::int64_t recorder = static_cast<std::int64_t>(m_comm.m_conf.GetRecorderSize());
    const std::int64_t offset = Bytes(m_offset, 1024.0);
    // The field itself is tested too, because a small negative value such as -0.0005 kB truncates
    // to 0 bytes.
    if (m_offset < 0.0 || offset < 0) {
        refusal = IDS_REC_NEGATIVE_OFFSET;
        return false;
    }
    std::int64_t a = m_includeFat != 0 ? 0 : static_cast<std::int64_t>(kDirectoryArea);
    // The room left is compared before adding, as a signed overflow would be undefined. An offset
    // past the recorder's end is cut to that end, and the range then comes out empty.
    a = std::min(recorder, a > INT64_MAX - offset ? INT64_MAX : a + offset);
    a -= a % 2;
    const std::int64_t amount = Bytes(m_amount, 1024.0);
    // An amount of zero or less makes the end equal the start, which the test below refuses.
    // Rounding can also push the end below the start: 1536 plus 100 bytes becomes 1024.
    std::int64_t e = amount <= 0 ? a : std::min(recorder, a > INT64_MAX - amount ? INT64_MAX : a + amount);
    e -= e % 1024;
    if (e <= a) {
        refusal = IDS_REC_EMPTY_RANGE;
        return false;
    }
    start = static_cast<std::uint64_t>(a);
    end = static_cast<std::uint64_t>(e);
    return true;
}

// Reads the chosen range into a partial file and gives it the chosen name only after a complete
// read. The range, the target name and the partial file are all settled before the baud rate
// changes, so the early returns leave the link as it was.
void DataRetrievalModel::DumpMemory()
{
    std::uint64_t start = 0, end = 0;
    unsigned refusal = 0;
    if (!DumpRange(start, end, refusal)) {
        Say(Text(refusal));
        return;
    }
    std::string path;
    if (!m_files.SaveFile(std::string(), Text(IDS_CONN_DISK_FILES_FILTER), ".qmr", "Dump.qmr", path))
        return;
    // The dump goes in place of an earlier file of the name only when it
    // is complete; nothing is read for a name that cannot take it.
    plat::FileError reason;
    if (!plat::CanPutFileInPlace(path, &reason)) {
        Say(WriteFailedText(reason));
        return;
    }
    m_comm.m_userCancelled = 0;
    plat::BinaryFile file;
    if (!file.Open(PartialPath(path), plat::BinaryFile::ModeCreate)) {
        Say(WriteFailedText(file.LastError()));
        return;
    }
    SwitchBaud(m_retrievalBaud);
    std::uint64_t position = 0;
    // The probe decides which read command is used; m_crcCheck has an effect only on the first.
    const bool ok = m_comm.ProbeDataCommand()
                        ? m_comm.ReadData(start, end, position, nullptr, &file, m_crcCheck, TRUE) != 0
                        : m_comm.ReadDataNoCrc(start, end, position, nullptr, &file, TRUE) != 0;
    // The write error is taken while the file is open, and the file is closed before
    // PlacePartialFile or KeptText deals with it on disk.
    const plat::FileError writeError = file.LastError();
    file.Close();
    plat::FileError placeError;
    std::string message;
    if (!ok) {
        // A disk error explains the failure better than the general text, so it goes first.
        message = writeError.IsSet() ? WriteFailedText(writeError) : Text(IDS_REC_DUMP_FAILED);
        message += KeptText(PartialPath(path));
        RestorePortAfterCancel();
    } else if (!PlacePartialFile(path, &placeError)) {
        message = WriteFailedText(placeError) + KeptText(PartialPath(path));
    } else {
        message = Text(IDS_REC_SAVED_IN_FILE) + path;
    }
    // Reached on success and failure alike, and ahead of the message, so the link does not wait at
    // the retrieval rate for an answer.
    SwitchBaud(m_linkBaud);
    Say(message);
}

std::string DataRetrievalModel::WriteFailedText(const plat::FileError& error)
{
    // The resource text is the format string, so it must take exactly two strings: the path, then
    // the cause.
    return plat::Format(Text(IDS_REC_WRITE_FAILED).c_str(), error.path.c_str(), error.cause.c_str());
}

std::string DataRetrievalModel::KeptText(const std::string& partial) const
{
    // Only a file that is there is named; after a cancel the text says so.
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be examined counts as not there.
    if (!std::filesystem::is_regular_file(partial, ec))
        return {};
    return Text(m_comm.m_userCancelled ? IDS_REC_KEPT_PARTIAL : IDS_REC_KEPT_READ) + partial;
}

bool DataRetrievalModel::SplitSizeTooSmall() const
{
    // The size matters only when splitting is on; RetrieveSelectedFile limits it separately for
    // the other case.
    return m_split != 0 && Bytes(m_maxSize, 1048576.0) < static_cast<std::int64_t>(CXqComm::kSmallestPart);
}

// Saves the file of one list row, in parts if asked. It works out the size from the table entry,
// asks for a name, runs the transfer between two rate switches, and then builds one message from
// the result, the cancel flag and the error counts.
void DataRetrievalModel::RetrieveSelectedFile(int row)
{
    if (Busy() || m_rows.empty() || row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    if (SplitSizeTooSmall()) {
        Say(Text(IDS_REC_SPLIT_TOO_SMALL));
        return;
    }
    const RecorderFileRow& chosen = m_rows[static_cast<std::size_t>(row)];
    const int index = chosen.index;
    if (index < 0 || index >= CXqComm::kFatEntries)
        return;
    const auto& entry = m_comm.m_fileTable[static_cast<std::size_t>(index)];
    const ByteView e(entry);
    // Signed, because the position at byte 12 can lie below the one at byte 8.
    std::int64_t size = static_cast<std::int64_t>(e.U32(12)) - static_cast<std::int64_t>(e.U32(8));
    if (size <= 0) {
        if (m_comm.m_conf.HasTallor() || (entry[7] & 3) == 0) {
            Say(Text(IDS_REC_FILE_EMPTY));
            return;
        }
        // The data runs past the recorder's end and continues at the data start, so the capacity
        // is added: positions 7000 and 2000 with a capacity of 8000 give -5000 + 8000 = 3000
        // bytes. Equal positions give the full capacity.
        size += Capacity();
        if (size <= 0) {
            Say(Text(IDS_REC_FILE_EMPTY));
            return;
        }
    }
    std::string name = chosen.name;
    // A slash would be read as a folder, and the other characters are reserved on some file
    // systems: "A/B:1" becomes "A_B_1".
    for (char& c : name)
        if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    std::string filter = Text(IDS_REC_ALL_FILES_FILTER);
    std::string defaultExt;
    // A name that already has a dot, such as "LOG.TXT", keeps its ending and gets the all-files
    // filter.
    if (name.find('.') == std::string::npos) {
        defaultExt = ".qmr";
        name += ".qmr";
        filter = Text(IDS_CONN_DISK_FILES_FILTER);
    }
    std::string path;
    if (!m_files.SaveFile(std::string(), filter, defaultExt, name, path))
        return;
    m_frame.RedrawAll();

    // Cleared so that the flag read after the transfer can only stem from this one.
    m_comm.m_userCancelled = 0;
    m_comm.SendBreak();
    SwitchBaud(m_retrievalBaud);
    // With splitting off the size was not checked, so a negative value is raised to 0 before it
    // becomes unsigned.
    const std::uint64_t partBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(Bytes(m_maxSize, 1048576.0), 0));
    const WORD written = m_comm.RetrieveRecorderFile(static_cast<WORD>(index), m_split, m_includeHeader, partBytes,
                                                     path, m_crcCheck);
    // 0xFFFF stands for failure; any other value is the number of files written.
    const int result = written == 0xFFFF ? -1 : static_cast<int>(written);
    const bool cancelled = m_comm.m_userCancelled != 0;
    RestorePortAfterCancel();
    SwitchBaud(m_linkBaud);

    const int retries = static_cast<int>(m_comm.m_readErrorCount);
    const int crcErrors = static_cast<int>(m_comm.m_crcErrorCount);
    if (result < 0) {
        // What was read stays on disk under its ".part" name; say where.
        const bool parts = m_split != 0 && static_cast<std::uint64_t>(size) > CXqComm::PartBytes(partBytes);
        // A file larger than one part was being written under part names, so the first part's
        // partial file is looked for; otherwise it is the one for the plain path.
        std::string kept = KeptText(PartialPath(parts ? CXqComm::PartPath(path, 1) : path));
        // A part that could not take its name, after those before it did.
        if (kept.empty() && m_comm.m_downloadFileError.IsSet())
            kept = KeptText(PartialPath(m_comm.m_downloadFileError.path));
        // A cancel is reported before a disk error, and a disk error before the general advice on
        // port, rate and cable, so the most specific cause is shown.
        if (cancelled) {
            Say(Text(IDS_REC_CANCELLED) + kept);
            return;
        }
        if (m_comm.m_downloadFileError.IsSet()) {
            Say(WriteFailedText(m_comm.m_downloadFileError) + kept);
            return;
        }
        Say(plat::Format(Text(IDS_REC_READ_FAILED).c_str(), path.c_str(), retries, crcErrors) +
            Text(IDS_REC_CHECK_PORT) + Text(IDS_REC_REDUCE_RATE) + Text(IDS_REC_REDUCE_CABLE) +
            Text(IDS_REC_SLOW_MEDIUM) + kept);
        return;
    }
    if (result == 0)
        return;
    std::string message;
    // A split file that fitted into one part is reported under the plain path; a result of 3 names
    // parts 1 and 3 with dots between.
    if (m_split != 0 && result > 1)
        message = Text(IDS_REC_SAVED_IN_FILES) + CXqComm::PartPath(path, 1) + " ...\r" +
                  CXqComm::PartPath(path, result);
    else
        message = Text(IDS_REC_SAVED_IN_FILE) + path;
    // The transfer can succeed after repeated reads, so the counts are added as a warning, not
    // treated as a failure.
    if (retries > 0 || crcErrors > 0)
        message += plat::Format(Text(IDS_REC_REREAD_WARNING).c_str(), retries, crcErrors);
    Say(message);
}

// ---------------------------------------------------------------------------
// SD card

int SdCardModel::ReadCardDirectory()
{
    // Cleared first, so every failure leaves an empty list. The space texts change only once a
    // directory with files has been read.
    m_rows.clear();
    if (!m_comm.IsOpen()) {
        plat::GetPrompt().MessageBox(Text(IDS_REC_NOT_CONNECTED), MB_OK);
        return 0;
    }
    std::vector<BYTE> reply;
    std::vector<CardFileEntry> entries;
    // A failed read and a reply that does not parse are handled alike.
    const CardDirectoryRead read =
        m_comm.ReadCardDirectory(reply) ? ParseCardDirectory(ByteView(reply), entries) : CardDirectoryRead::Invalid;
    if (read == CardDirectoryRead::Invalid) {
        plat::GetPrompt().MessageBox(Text(IDS_SD_UNABLE_TO_READ_FAT), MB_OK);
        return 0;
    }
    // The value at byte 2 counts 16-bit words, so 50 keeps the first 100 bytes. This has to stay
    // behind the Invalid return, since a failed read may leave the reply shorter than that. An
    // empty directory is stored as well.
    m_comm.m_cardDirectory.assign(reply.begin(), reply.begin() + 2 * ByteView(reply).U16(2));
    if (read == CardDirectoryRead::Empty) {
        plat::GetPrompt().MessageBox(Text(IDS_SD_NO_FILES), MB_OK);
        return 0;
    }
    const ByteView info(m_comm.m_oviFileInfo);
    std::uint64_t freeBytes = 0, capacityBytes = 0;
    // The block holds the free space first and the capacity at byte 8, while Set takes the
    // capacity first.
    info.ReadU64(0, freeBytes);
    info.ReadU64(8, capacityBytes);
    m_space.Set(capacityBytes, freeBytes);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SdCardRow row;
        // These rows keep the card's order, unlike the recorder list, so position equals the row
        // number.
        row.position = static_cast<int>(i);
        row.name = entries[i].name;
        row.size = entries[i].size;
        row.time = BcdClockToDate(BcdClock::FromBytes(entries[i].clock));
        // Only the low byte of the flags is shown.
        row.flags = ByteToBinaryText(entries[i].flags & 0xFF);
        m_rows.push_back(std::move(row));
    }
    return 1;
}
