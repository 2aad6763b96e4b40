// File playback: a recorded file is replayed as if the instrument sent it.
// Records are read one by one from the playback file, handed to the same
// record handler as the online data, recorded again when a recording is open
// and announced to the application's main window at the playback rate.
//
// Three kinds of file are played: the program's binary data files (current
// profiles 0x20, 0x21, 0x10 and 0x29 are played, everything else is skipped),
// ".adp" files of profile records of another layout and ".dvl" text files of
// four-beam velocity lines; the last two become current profiles (0x20)
// before they are handled.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "comm/xq_comm.h"
#include "config/instrument_clock.h"
#include "platform/messages.h"

namespace {

// Shortest framed structure: sync, id, size word and checksum.
constexpr std::int64_t kMinRecordBytes = 6;
// The ".dvl" line's structure: a current profile of four beams and one cell.
constexpr DWORD kDvlStructureBytes = 132;
// Bytes of an ".adp" record before its velocities, and after its data.
constexpr std::int64_t kAdpHeaderBytes = 80;
constexpr std::int64_t kAdpTrailerBytes = 2;
// Offset of the velocity area in a current profile (id 0x20).
constexpr std::size_t kProfileDataOffset = 118;
// Messages to the main window wait this long for it.
constexpr unsigned kSendTimeoutMs = 100;
// The pause between two records is slept in slices of this length, so that a
// stop or a pause is noticed at once.
constexpr unsigned kIntervalSliceMs = 10;
// A ".dvl" line is read up to this many characters; the rest is passed over.
constexpr std::size_t kMaxLineChars = 4096;

bool IsPlayedId(int id)
{
    return id == 0x20 || id == 0x21 || id == 0x10 || id == 0x29;
}

// A read window onto the playback file, so that the search for the next
// record does not read the file byte by byte.
class FileWindow {
public:
    explicit FileWindow(plat::BinaryFile& file) : file_(file) {}

    // Copies count bytes at pos; false when the file ends before them.
    bool Get(std::int64_t pos, BYTE* out, std::size_t count)
    {
        if (!Cover(pos, count))
            return false;
        std::memcpy(out, bytes_ + (pos - start_), count);
        return true;
    }

    // Position of the next sync byte at or after pos; -1 at the end.
    std::int64_t FindSync(std::int64_t pos)
    {
        for (;;) {
            if (!Cover(pos, 1))
                return -1;
            const BYTE* from = bytes_ + (pos - start_);
            const BYTE* found = static_cast<const BYTE*>(
                std::memchr(from, kStructureSync, static_cast<std::size_t>(valid_ - (pos - start_))));
            if (found != nullptr)
                return pos + (found - from);
            pos = start_ + valid_;
        }
    }

private:
    bool Cover(std::int64_t pos, std::size_t count)
    {
        if (pos >= start_ && pos + static_cast<std::int64_t>(count) <= start_ + valid_)
            return true;
        if (!file_.Seek(pos))
            return false;
        const std::int64_t got = file_.Read(bytes_, sizeof bytes_);
        start_ = pos;
        valid_ = got > 0 ? got : 0;
        return static_cast<std::int64_t>(count) <= valid_;
    }

    plat::BinaryFile& file_;
    BYTE bytes_[4096] = {};
    std::int64_t start_ = 0;
    std::int64_t valid_ = 0;
};

// Reads the next line of the file from its position (without its "\n" or
// "\r\n"); false at the end of the file. The file is left after the line.
bool ReadFileLine(plat::BinaryFile& file, std::string& line)
{
    line.clear();
    BYTE chunk[512];
    bool any = false;
    for (;;) {
        const std::int64_t got = file.Read(chunk, sizeof chunk);
        if (got <= 0)
            break;
        any = true;
        const BYTE* end = static_cast<const BYTE*>(std::memchr(chunk, '\n', static_cast<std::size_t>(got)));
        const std::size_t take = end != nullptr ? static_cast<std::size_t>(end - chunk) : static_cast<std::size_t>(got);
        if (line.size() < kMaxLineChars)
            line.append(reinterpret_cast<const char*>(chunk), std::min(take, kMaxLineChars - line.size()));
        if (end != nullptr) {
            // Back to the byte after the line end.
            file.Seek(static_cast<std::int64_t>(take) + 1 - got, SEEK_CUR);
            break;
        }
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}

// A decimal truncated toward zero into a signed 16-bit word: NaN gives 0,
// values beyond the word's range its nearest end.
std::int16_t ToWord16(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<std::int16_t>(std::trunc(std::clamp(value, -32768.0, 32767.0)));
}

double ParseDecimal(std::string_view text)
{
    double value = 0.0;
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

// The fields of a ".dvl" line, separated by single spaces.
std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = line.find(' ', start);
        fields.push_back(line.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos)
            break;
        start = space + 1;
    }
    return fields;
}

// Sleeps the pause between two records, ending early on a stop or a pause.
void WaitInterval(const std::atomic<BOOL>& running, const std::atomic<BOOL>& paused, DWORD intervalMs)
{
    plat::Clock& clock = plat::GetClock();
    const std::uint64_t start = clock.TickCount();
    while (running && !paused) {
        const std::uint64_t elapsed = clock.TickCount() - start;
        if (elapsed >= intervalMs)
            break;
        clock.Sleep(static_cast<unsigned>(std::min<std::uint64_t>(intervalMs - elapsed, kIntervalSliceMs)));
    }
}

bool SendToMain(UINT msg, int id, const CXqComm* link)
{
    plat::MessageTarget* main = plat::MainWindow();
    return main != nullptr &&
           main->Send(msg, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(link), kSendTimeoutMs);
}

void PostToMain(UINT msg)
{
    if (plat::MessageTarget* main = plat::MainWindow())
        main->Post(msg, 0, 0);
}

}  // namespace

int CXqComm::PlaybackLoop()
{
    if (!m_playbackFile.IsOpen()) {
        m_running = 0;
        return 0;
    }
    while (m_running) {
        if (!WorkerPassAllowed())
            continue;
        int id = 0;
        const std::int64_t start = m_playbackFile.Position();
        const bool got = m_playbackDvl ? ReadPlaybackLine(id) : ReadPlaybackRecord(id);
        if (!got)
            break;
        // A record whose announcement fails because the main window is
        // pausing the playback is read again after the pause, so a pause
        // loses no record.
        const auto againAfterPause = [this, start] {
            if (m_paused && m_running && start >= 0)
                m_playbackFile.Seek(start);
        };
        // A main window that does not take the record in time gets neither
        // the pause nor the announcement of it.
        if (!SendToMain(WM_PLAYBACK_RECORD, id, this)) {
            againAfterPause();
            continue;
        }
        WaitInterval(m_running, m_paused, m_playbackInterval);
        if (!SendToMain(WM_NEW_RECORD, id, this))
            againAfterPause();
    }
    PostToMain(WM_PLAYBACK_END);
    // The playback has ended: a new start may begin another.
    m_running = 0;
    return 1;
}

int CXqComm::PlaybackStep()
{
    int id = 0;
    const bool got = m_playbackDvl ? ReadPlaybackLine(id) : ReadPlaybackRecord(id);
    if (!got) {
        PostToMain(WM_PLAYBACK_END);
        return -1;
    }
    SendToMain(WM_NEW_RECORD, id, this);
    return 1;
}

bool CXqComm::ReadPlaybackRecord(int& id)
{
    if (!m_playbackFile.IsOpen())
        return false;
    std::int64_t p = m_playbackFile.Position();
    if (p < 0)
        return false;
    if (m_readBuffer.size() < static_cast<std::size_t>(m_bufferSize) + 10)
        m_readBuffer.assign(static_cast<std::size_t>(m_bufferSize) + 10, 0);
    const std::int64_t beams = m_beamCount;
    const std::int64_t cells = m_cellCount;
    const std::int64_t adpData = 4 * beams * cells;
    FileWindow window(m_playbackFile);
    const auto atEnd = [this] {
        m_playbackFile.Seek(0, SEEK_END);
        return false;
    };

    for (;;) {
        p = window.FindSync(p);
        BYTE head[4];
        if (p < 0 || !window.Get(p, head, sizeof head))
            return atEnd();
        const ByteView header(head);
        const int recordId = head[1];

        std::int64_t length;
        std::int64_t expected;
        if (m_playbackAdp) {
            length = header.U16(2) + kAdpTrailerBytes + adpData;
            expected = adpData + kAdpHeaderBytes + kAdpTrailerBytes;
        } else if (recordId == 0x10) {
            // Bytes 2-3 of this id carry data: its length is the table's.
            length = expected = GetStructureSize(0x10, static_cast<int>(beams), 1);
        } else {
            length = 2 * static_cast<std::int64_t>(header.U16(2));
            expected = GetStructureSize(recordId, static_cast<int>(beams), static_cast<int>(cells));
        }
        // Not the start of a record of this file: on by one byte. So is a
        // length too short for any record, which could never move on.
        if (length != expected || length < kMinRecordBytes) {
            ++p;
            continue;
        }
        id = recordId;
        // Other ids, and records that do not fit the buffer, are passed
        // over whole without being read.
        if (!IsPlayedId(recordId) || length > static_cast<std::int64_t>(m_bufferSize)) {
            p += length;
            continue;
        }
        if (!m_playbackFile.Seek(p) || !m_playbackFile.ReadExact(m_readBuffer.data(), static_cast<std::size_t>(length)))
            return atEnd();
        DWORD size = static_cast<DWORD>(length);
        if (m_playbackAdp) {
            if (!ConvertAdpRecord(MutableByteView(m_readBuffer), size)) {
                p += length;
                continue;
            }
            id = 0x20;
        }
        const ByteView record(m_readBuffer.data(), size);
        const int words = static_cast<int>(size / 2);
        if (CalcChecksum(record, words - 1) != record.Word(static_cast<std::size_t>(words - 1))) {
            ++p;
            continue;
        }
        // The file stands after the record (also for an ".adp" record, whose
        // structure may be longer or shorter than the record read).
        m_playbackFile.Seek(p + length);
        SaveRecord(m_readBuffer.data(), size);
        ProcessRecord(nullptr, record);
        return true;
    }
}

bool CXqComm::ReadPlaybackLine(int& id)
{
    id = 0x20;
    if (!m_playbackFile.IsOpen())
        return false;
    std::string line;
    if (!ReadFileLine(m_playbackFile, line))
        return false;
    if (m_readBuffer.size() < kDvlStructureBytes)
        m_readBuffer.assign(std::max<std::size_t>(kDvlStructureBytes, static_cast<std::size_t>(m_bufferSize) + 10), 0);
    DWORD length = 0;
    ConvertDvlLine(line, MutableByteView(m_readBuffer), length);
    SaveRecord(m_readBuffer.data(), length);
    ProcessRecord(nullptr, ByteView(m_readBuffer.data(), length));
    return true;
}

bool CXqComm::IsAdpBeamReversed(ByteView record) const
{
    // The name: up to 10 characters at byte 4, ended by the first zero.
    std::string name;
    for (std::size_t i = 4; i < 14 && record.Has(i, 1) && record.U8(i) != 0; ++i)
        name.push_back(static_cast<char>(record.U8(i)));
    if (name.find("Z-Izuvu") != std::string::npos || name.find("BTA") != std::string::npos ||
        name.find("DEFAULT") != std::string::npos)
        return true;
    const bool newSetup = static_cast<std::int16_t>(m_setupVersion) >= 14400;
    if (!name.empty() && name[0] == 'N')
        return (name.size() > 1 && name[1] >= '0' && name[1] <= '9') || newSetup;
    return newSetup;
}

bool CXqComm::ConvertAdpRecord(MutableByteView buffer, DWORD& length)
{
    const std::int64_t B = m_beamCount;
    const std::int64_t C = m_cellCount;
    const ByteView in = buffer.View();
    if (length > m_bufferSize || !in.Has(0, length))
        return false;
    const ByteView record = in.Sub(0, length);
    const std::int64_t values = B * C;
    // The record must hold its velocities and amplitudes, and its beams and
    // cells must be those of the loaded configuration.
    if (values < 0 || !record.Has(0, static_cast<std::size_t>(kAdpHeaderBytes + 4 * values)) ||
        static_cast<signed char>(record.U8(26)) != B || record.U16(31) != C)
        return false;
    const int size = GetStructureSize(0x20, static_cast<int>(B), static_cast<int>(C));
    if (size <= 0 || static_cast<std::size_t>(size) > buffer.size() || static_cast<DWORD>(size) > m_bufferSize)
        return false;

    const bool reversed = IsAdpBeamReversed(record);
    std::vector<BYTE> structure(static_cast<std::size_t>(size), 0);
    const MutableByteView s(structure);
    s.PutU8(0, kStructureSync);
    s.PutU8(1, 0x20);
    s.PutU16(2, static_cast<WORD>(size / 2));

    SYSTEMTIME st{};
    st.wYear = record.U16(18);
    st.wDay = static_cast<WORD>(static_cast<signed char>(record.U8(20)));
    st.wMonth = static_cast<WORD>(static_cast<signed char>(record.U8(21)));
    st.wMinute = static_cast<WORD>(static_cast<signed char>(record.U8(22)));
    st.wHour = static_cast<WORD>(static_cast<signed char>(record.U8(23)));
    st.wSecond = static_cast<WORD>(static_cast<signed char>(record.U8(25)));
    BcdClock clock;
    SystemTimeToBcdClock(clock, st).Write(s, 4);

    s.PutU16(14, static_cast<WORD>(record.U8(75) * 2));
    s.PutU16(16, record.U16(58));
    s.PutU16(18, record.U16(41));
    s.PutU16(20, record.U16(43));
    s.PutU16(22, record.U16(45));
    // Pressure: the 32-bit value times ten as the high byte at 24 and the
    // low word at 26.
    const std::int64_t x = static_cast<std::int64_t>(record.I32(49)) * 10;
    s.PutU8(24, static_cast<BYTE>(x / 65536));
    s.PutU16(26, static_cast<WORD>(static_cast<std::int16_t>(x % 65536)));
    s.PutU16(28, record.U16(47));

    // Velocities and amplitudes come cell by cell and go beam after beam.
    const std::size_t amplitudes = kProfileDataOffset + static_cast<std::size_t>(2 * values);
    for (std::int64_t b = 0; b < B; ++b) {
        for (std::int64_t c = 0; c < C; ++c) {
            const std::size_t from = static_cast<std::size_t>(c * B + b);
            const std::size_t to = static_cast<std::size_t>(b * C + c);
            int velocity = record.I16(static_cast<std::size_t>(kAdpHeaderBytes) + 2 * from);
            if (reversed && b >= 1)
                velocity = std::min(-velocity, 32767);
            s.PutI16(kProfileDataOffset + 2 * to, static_cast<std::int16_t>(velocity));
            s.PutU8(amplitudes + to, record.U8(static_cast<std::size_t>(kAdpHeaderBytes + 3 * values) + from));
        }
    }
    SetStructureChecksum(s);
    std::memcpy(buffer.data(), structure.data(), structure.size());
    length = static_cast<DWORD>(size);
    return true;
}

bool CXqComm::ConvertDvlLine(std::string_view line, MutableByteView out, DWORD& length)
{
    length = 0;
    if (out.size() < kDvlStructureBytes)
        return false;
    const std::vector<std::string_view> fields = SplitFields(line);
    const auto field = [&fields](std::size_t n) { return n < fields.size() ? fields[n] : std::string_view(); };

    // Today's UTC date at the line's time (hours, minutes, seconds and
    // hundredths as two digits each; what is missing counts as 0).
    SYSTEMTIME st = plat::GetClock().UtcNow();
    WORD parts[4] = {};
    const std::string_view time = field(0);
    for (std::size_t i = 0; i < 4 && 2 * i + 1 < time.size(); ++i) {
        const char hi = time[2 * i];
        const char lo = time[2 * i + 1];
        if (hi < '0' || hi > '9' || lo < '0' || lo > '9')
            break;
        parts[i] = static_cast<WORD>((hi - '0') * 10 + (lo - '0'));
    }
    st.wHour = parts[0];
    st.wMinute = parts[1];
    st.wSecond = parts[2];

    double p[4] = {};
    double q[4] = {};
    for (std::size_t label = 1; label <= 10 && label < fields.size(); label += 3) {
        const std::string_view name = fields[label];
        const int digit = name.size() > 1 ? name[1] - '0' : -1;
        const int slot = std::clamp(digit, 0, 3);
        p[slot] = ParseDecimal(field(label + 1));
        q[slot] = ParseDecimal(field(label + 2));
    }

    std::array<BYTE, kDvlStructureBytes> structure{};
    const MutableByteView s(structure);
    s.PutU8(0, kStructureSync);
    s.PutU8(1, 0x20);
    s.PutU16(2, static_cast<WORD>(kDvlStructureBytes / 2));
    BcdClock clock;
    SystemTimeToBcdClock(clock, st).Write(s, 4);
    s.PutU16(16, 1500);
    s.PutI16(18, ToWord16(ParseDecimal(field(17)) * 10));
    s.PutI16(20, ToWord16(ParseDecimal(field(19)) * 10));
    s.PutI16(22, ToWord16(ParseDecimal(field(21)) * 10));
    s.PutI16(28, ToWord16(ParseDecimal(field(15)) * 10));
    bool anyFlag = false;
    for (std::size_t k = 0; k < 4; ++k) {
        s.PutI16(30 + 2 * k, ToWord16(p[k] * 100));
        s.PutI16(38 + 2 * k, ToWord16(q[k] * 1000));
        const bool flag = q[k] < -80 || p[k] < 0;
        s.PutU8(46 + k, flag ? 1 : 0);
        anyFlag = anyFlag || flag;
        s.PutI16(kProfileDataOffset + 2 * k, ToWord16(q[k] * 100));
    }
    s.PutU8(50, anyFlag ? 1 : 0);
    SetStructureChecksum(s);
    std::memcpy(out.data(), structure.data(), structure.size());
    length = kDvlStructureBytes;
    return true;
}
