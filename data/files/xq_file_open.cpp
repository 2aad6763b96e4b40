// Data file object: construction, opening, the configuration and record-time
// scans, and the size and time checks of the conversion.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "config/instrument_clock.h"
#include "config/record_helpers.h"
#include "data/files/xq_file.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

// Second byte of a structure, right after the sync byte. ScanConfiguration searches for these four
// ids to rebuild the configuration.
constexpr BYTE kIdUser = 0x00;
constexpr BYTE kIdHead = 0x04;
constexpr BYTE kIdHardware = 0x05;
constexpr BYTE kIdVl4rxBlock = 0xB0;

// Extensions in the order they are tried, with the file type each gives.
struct ExtensionType {
    const char* text;
    std::int32_t type;
};
// The first entry found in the name wins. Both Qumo endings give the same type here, but
// OpenDataFile replaces it for .qmb with the type read from the configuration.
constexpr ExtensionType kExtensions[] = {
    {".crv", kInstrumentCorvane},  {".prf", kInstrumentCorvaneProfiler},
    {".sti", kInstrumentStilon},   {".pto", kInstrumentPointelo},
    {".rvk", kInstrumentRavik},    {".wbx", kInstrumentRavik},
    {".mdp", kInstrumentMeridane}, {".qmr", kInstrumentQumo},
    {".qmb", kInstrumentQumo},
};

std::string LowerCase(std::string text)
{
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char holds for bytes above 0x7F on many platforms.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Only the forward slash separates folders. A path without one comes back whole, and one that ends
// in a slash gives an empty name.
std::string LastComponent(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Ids that ScanRecordTimes accepts as carrying a clock. Text records (0x0F) count only on request;
// both scans pass false, since the forward scan handles them in a branch of its own and the
// backward scan passes over them.
bool IsDataId(BYTE id, bool withText)
{
    switch (id) {
    case 0x01: case 0x11: case 0x12: case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25:
    case 0x26: case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x31: case 0x40: case 0x41: case 0x70:
    case 0x80: case 0x81:
        return true;
    case 0x0F:
        return withText;
    default:
        return false;
    }
}

// Ids whose byte size reveals the number of cells through GetCellsFromSize.
bool IsProfileSizeId(BYTE id)
{
    return (id >= 0x20 && id <= 0x26) || (id >= 0x28 && id <= 0x2B) || id == 0x40 || id == 0x41;
}

// A structure at offset of the view whose size fits in the view and whose
// checksum matches; its length in bytes, or 0.
std::size_t CheckedLength(ByteView view, std::size_t offset)
{
    // The size field counts 16-bit words, so 24 means 48 bytes. Sizes below 4 could not hold even
    // the field itself, and a size of 0 would make the size - 2 below wrap around.
    const std::size_t size = 2u * view.U16(offset + 2);
    if (size < 4 || !view.Has(offset, size))
        return 0;
    const ByteView s = view.Sub(offset, size);
    // The last word is the checksum and is not summed itself: for 48 bytes, 23 words are summed
    // and compared with the word at offset 46.
    return CalcChecksum(s, static_cast<int>(size / 2 - 1)) == s.U16(size - 2) ? size : 0;
}

// The clock starts at byte 4, after sync, id and size. An unreadable clock or a date that is not a
// number gives 0.0, so callers never store NaN.
double ClockDate(ByteView structure)
{
    BcdClock clock;
    if (!clock.Read(structure, 4))
        return 0.0;
    const double date = BcdClockToDate(clock);
    return std::isnan(date) ? 0.0 : date;
}

}  // namespace

// The buffer is allocated once and reused by both scans, so a view into it is valid only until the
// next ReadInto.
CXqFile::CXqFile() : m_buffer(kBufferSize, 0)
{
    // CheckRecordDate reads the status of these dates to learn whether there is an earlier record
    // or a first one yet, so they must start out as invalid.
    m_firstDate.SetStatus(plat::OleDateTime::invalid);
    m_lastDate.SetStatus(plat::OleDateTime::invalid);
    m_previousDate.SetStatus(plat::OleDateTime::invalid);
}

CXqFile::~CXqFile()
{
    CloseOutputs(true);
}

std::uint64_t CXqFile::GetPosition() const
{
    // A negative position becomes 0; cast straight to unsigned it would turn into a huge offset.
    const std::int64_t p = m_file.Position();
    return p < 0 ? 0 : static_cast<std::uint64_t>(p);
}

std::uint64_t CXqFile::GetLength() const
{
    // A negative length becomes 0, which both scans then treat as an empty file.
    const std::int64_t n = m_file.Length();
    return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

bool CXqFile::Seek(std::uint64_t position)
{
    return m_file.Seek(static_cast<std::int64_t>(position));
}

std::string CXqFile::GetFileName() const
{
    return LastComponent(m_filePath);
}

// Stores up to count bytes at offset of the shared buffer and returns how many arrived. The
// request is cut to the room left, and a short result means end of data or an error; only the
// error sets m_readError.
std::size_t CXqFile::ReadInto(std::size_t offset, std::size_t count)
{
    if (offset >= m_buffer.size())
        return 0;
    count = std::min(count, m_buffer.size() - offset);
    std::size_t done = 0;
    // One read may deliver less than was asked for, so reading goes on until the request is filled
    // or nothing more comes.
    while (done < count) {
        const std::int64_t n = m_file.Read(m_buffer.data() + offset + done, count - done);
        if (n < 0)
            m_readError = true;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void CXqFile::ShowMessage(const std::string& text, UINT flags)
{
    // Messages can be switched off as a whole. The repair question in OpenDataFile needs an
    // answer, so it tests the same flag itself.
    if (m_showMessages)
        plat::GetPrompt().MessageBox(text, flags);
}

bool CXqFile::OpenFile(const std::string& path)
{
    m_file.Close();
    if (!m_file.Open(path, plat::BinaryFile::ModeRead))
        return false;
    // Set only after a successful open: a failed one leaves the previous path in place although
    // the previous file is already closed.
    m_filePath = path;
    return true;
}

std::int32_t CXqFile::FileTypeFromName(const std::string& path)
{
    // Only the file's own name decides: a folder named like a data file must
    // not change the type of the files inside it.
    const std::string name = LowerCase(LastComponent(path));
    // The extension may stand anywhere in the name, so "run.crv.bak" is still a Corvane file.
    for (const ExtensionType& e : kExtensions)
        if (name.find(e.text) != std::string::npos)
            return e.type;
    return -1;
}

bool CXqFile::IsHeaderOnly(std::uint32_t options)
{
    // The variant bit is masked out first: the header option counts with or without it, while any
    // further option bit makes the answer false.
    return (options & ~static_cast<std::uint32_t>(kOptVariant)) == kOptHeader;
}

// Opens the file, scans it and leaves it positioned at m_dataStart. The steps build on each other:
// the type must be set before the configuration scan, and that scan must come before the record
// scan, which uses its beam count. When a repaired copy is made, path is changed to name it.
bool CXqFile::OpenDataFile(std::string& path, bool verifyChecksums, bool offerRepair)
{
    auto fail = [&](unsigned id) {
        ShowMessage(path + plat::LoadString(id));
        m_file.Close();
        return false;
    };

    if (!OpenFile(path)) {
        if (m_file.LastError().code == ENOENT)
            return fail(IDS_DATA_FILE_NOT_FOUND);
        ShowMessage(path + "\r" + m_file.LastError().cause);
        return false;
    }
    const std::int32_t type = FileTypeFromName(path);
    if (type < 0)
        return fail(IDS_DATA_INVALID_FILE_TYPE);
    // ScanConfiguration picks its default beam count from this type, so it has to be set first.
    m_fileType = type;
    if (m_file.Length() <= 0)
        return fail(IDS_DATA_INVALID_FILE_TYPE);

    ScanConfiguration(verifyChecksums);
    const bool bundle = LowerCase(LastComponent(path)).find(".qmb") != std::string::npos;
    // The name of a .qmb file does not settle the instrument, so its type comes from the
    // configuration and can be set only after the scan.
    if (bundle)
        m_fileType = m_conf.GetInstrumentType();
    ScanRecordTimes();

    const std::string name = GetFileName();
    std::string text = name;
    if (!m_hardwareFound)
        text += plat::LoadString(IDS_DATA_MISSING_HARDWARE);
    if (!m_headFound)
        text += plat::LoadString(IDS_DATA_MISSING_HEAD);
    if (!m_userFound)
        text += plat::LoadString(IDS_DATA_MISSING_USER);
    if (m_rawDump)
        text += plat::LoadString(IDS_DATA_RAW_DUMP_NOTE);

    // Each record found adds its own size: all three give 784, hardware and head without a user
    // record give 272.
    m_dataStart = (m_hardwareFound ? 48u : 0u) + (m_headFound ? 224u : 0u) + (m_userFound ? 512u : 0u);

    bool repairAnswered = false;
    if (offerRepair && (!m_hardwareFound || !m_headFound || !m_userFound || m_rawDump)) {
        text += plat::LoadString(IDS_DATA_REPAIR_OFFER);
        if (m_showMessages && plat::GetPrompt().MessageBox(text, MB_OKCANCEL) == IDOK) {
            repairAnswered = true;
            std::string newPath;
            // When the copy fails but a file is still open, opening carries on with that file;
            // only a closed file ends it here.
            if (CreateRepairedCopy(newPath)) {
                path = newPath;
                m_dataStart = 48 + 224 + 512;
            } else if (!m_file.IsOpen()) {
                return false;
            }
        }
    }
    if (!repairAnswered) {
        // The counts found by the scans go into the same words ScanConfiguration reads them from.
        // This must happen before the plan is loaded from m_conf below.
        if (!m_headFound)
            m_conf.SetHeadWord(110, static_cast<WORD>(m_beams));
        if (!m_userFound) {
            m_conf.SetUserWord(9, static_cast<WORD>(m_beams));
            m_conf.SetUserWord(17, static_cast<WORD>(m_cells));
        }
    }

    if (m_conf.GetInstrumentType() != m_fileType)
        ShowMessage(name + plat::LoadString(IDS_DATA_INVALID_FILE_TYPE_NOTE));

    // A Ravik's cell count comes from the first three characters of the head serial and overwrites
    // the user record's value: "A1V" gives 1, while "A3V", "S1V" or a serial shorter than three
    // characters gives 3.
    if (m_fileType == kInstrumentRavik) {
        const std::string serial = m_conf.GetHeadSerialNumber();
        const bool single = serial.size() >= 3 && serial[2] == 'V' && serial[1] != '3' && serial[0] != 'S';
        m_conf.SetUserWord(17, single ? 1 : 3);
    }

    // The plan's ZLR and high-resolution flags follow the hardware record.
    m_plan.LoadFromConf(m_conf, 1);

    // The direction differs by mode. In DVL mode the scanned counts overwrite the plan; otherwise
    // the plan sets the counts, except that a cell count measured from the profiles
    // (m_recordCells) takes precedence over the planned one.
    if (m_dvlMode) {
        m_plan.NumberOfCells = static_cast<std::uint16_t>(m_cells);
        m_plan.NumberOfBeams = static_cast<std::uint16_t>(m_beams);
    } else {
        m_cells = m_recordCells > 0 ? m_recordCells : m_plan.NumberOfCells;
        m_beams = m_plan.NumberOfBeams;
    }
    // The counts may just have been taken from the plan, so the limits set during the
    // configuration scan have to be applied again.
    ApplyScannedGeometry();

    // Bit 0x10 of user byte 58 selects the scale that is ten times finer.
    m_velocityScale = (m_conf.User()[58] & 0x10) ? 0.0001 : 0.001;
    if (m_plan.HighResolution) {
        m_blankingDistance = BeamToVerticalDigits(3, m_plan.BlankingDistance * 0.01);
        m_cellSize = BeamToVerticalDigits(3, m_plan.CellSize);
    } else {
        m_blankingDistance = BeamToVertical(m_plan.BlankingDistance * 0.01);
        m_cellSize = BeamToVertical(m_plan.CellSize);
    }

    // Reading starts at the first byte after the configuration records.
    if (!m_file.Seek(m_dataStart)) {
        m_file.Close();
        return false;
    }
    return true;
}

// Corrects and limits the beam and cell counts; repeating the call changes nothing further. The
// profiler test runs before the clamp, so only a stored count of exactly 4 drops to 3, while a
// stored 7 becomes 4.
void CXqFile::ApplyScannedGeometry()
{
    if (m_fileType == kInstrumentCorvaneProfiler && m_beams == 4 && (m_conf.GetUserWord(34) & 0x100))
        m_beams = 3;
    // Counts taken from the file bound every later size computation.
    m_beams = std::clamp(m_beams, 1, 4);
    m_cells = std::clamp(m_cells, 0, 128);
}

// Searches the first kBufferSize bytes for the three configuration records and takes the first
// acceptable one of each. The result is always true; what was found is told by the flags.
// Afterwards the beam and cell counts are set from the best source available.
bool CXqFile::ScanConfiguration(bool verifyChecksums)
{
    const std::uint64_t length = GetLength();
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, kBufferSize));
    Seek(0);
    const std::size_t got = ReadInto(0, n);
    const ByteView buffer(m_buffer.data(), got);
    m_rawDump = m_hardwareFound = m_headFound = m_userFound = false;
    m_recordCells = 0;
    m_conf.SetChecksumsEnforced(verifyChecksums);

    for (std::size_t i = 0; i + 1 < got; ++i) {
        if (m_hardwareFound && m_headFound && m_userFound)
            break;
        if (buffer.U8(i) != kStructureSync)
            continue;
        const BYTE id = buffer.U8(i + 1);
        const ByteView at = buffer.Sub(i);
        // A record goes to the checks only when all its bytes were read.
        auto complete = [&](std::size_t size) {
            // The order of the tests matters: the size comes first, so the later reads stay inside
            // the view. A 224-byte head must state 112 words.
            return at.size() >= size && at.U16(2) == size / 2 &&
                   (!verifyChecksums || CalcChecksum(at, static_cast<int>(size / 2 - 1)) == at.U16(size - 2));
        };
        if (id == kIdHardware && !m_hardwareFound) {
            if (at.size() >= CXqConf::kHardwareSize && m_conf.SetHardwareConfig(at.Sub(0, CXqConf::kHardwareSize))) {
                m_hardwareFound = true;
                // In a regular file the records lie back to back at 0, 48 and 272 (48 + 224). A
                // record found elsewhere marks the file as a raw dump.
                m_rawDump |= i != 0;
            }
        } else if (id == kIdHead && !m_headFound) {
            if (complete(CXqConf::kHeadSize)) {
                // Copied out because ScanRecordTimes soon overwrites the buffer.
                std::memcpy(m_conf.Head().data(), at.data(), CXqConf::kHeadSize);
                // Classification runs here only when m_conf holds a hardware record with its sync
                // and id; a head met without one is stored without this step.
                if (m_conf.Hardware()[0] == kStructureSync && m_conf.Hardware()[1] == kIdHardware)
                    m_conf.ClassifyInstrument();
                m_headFound = true;
                m_rawDump |= i != 48;
            }
        } else if (id == kIdUser && !m_userFound) {
            if (complete(CXqConf::kUserSize)) {
                std::memcpy(m_conf.User().data(), at.data(), CXqConf::kUserSize);
                m_userFound = true;
                m_rawDump |= i != 272;
            }
        } else if (id == kIdVl4rxBlock) {
            // An accepted block stands for all three records at once, so the search ends here.
            if (m_plan.ImportVl4rxBlock(std::span<const std::uint8_t>(at.data(), at.size()), m_conf, verifyChecksums)) {
                m_hardwareFound = m_headFound = m_userFound = true;
                break;
            }
        }
    }

    // Later sources override earlier ones: the type's default, then head word 110, then user word
    // 9. In DVL mode the default and the user record are skipped for beams, so without a head the
    // count set before the scan stays.
    if (!m_dvlMode)
        m_beams = m_fileType == kInstrumentPointelo ? 4 : 3;
    m_cells = 1;
    if (m_headFound)
        m_beams = m_conf.GetHeadWord(110);
    if (m_userFound) {
        if (!m_dvlMode)
            m_beams = m_conf.GetUserWord(9);
        m_cells = m_conf.GetUserWord(17);
    }
    ApplyScannedGeometry();
    SetGlobalBeamAngle(m_conf.GetBeamAngle());
    return true;
}

// Finds the dates of the first and last records by searching from both ends of the file. It needs
// ScanConfiguration to have run, because the cell count is worked out from m_beams and compared
// with the user record.
bool CXqFile::ScanRecordTimes()
{
    const std::uint64_t length = GetLength();
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, kBufferSize));
    if (n == 0)
        return true;

    // Forward: the first valid data structure gives the first date and, for
    // profiles, the cell count of the data.
    bool found = false;
    for (std::uint64_t chunk = 0; chunk < length && !found; chunk += n) {
        Seek(chunk);
        const std::size_t got = ReadInto(0, n);
        if (got == 0)
            break;
        const ByteView view(m_buffer.data(), got);
        for (std::size_t i = 0; i + 1 < got; ++i) {
            if (view.U8(i) != kStructureSync)
                continue;
            const BYTE id = view.U8(i + 1);
            // A text record needs only its ten bytes of head in view, with the clock from byte 4.
            // It has no checksum test here and gives no cell count, yet it still ends the forward
            // search.
            if (id == 0x0F && view.Has(i, 10)) {
                m_firstRecordDate = ClockDate(view.Sub(i));
                found = true;
                break;
            }
            if (!IsDataId(id, false))
                continue;
            // Sync and id values can also turn up by chance inside sample data, so size and
            // checksum decide.
            const std::size_t size = CheckedLength(view, i);
            if (size == 0)
                continue;
            m_firstRecordDate = ClockDate(view.Sub(i, size));
            if (IsProfileSizeId(id)) {
                const int cells = GetCellsFromSize(id, static_cast<int>(size), m_beams);
                if (!m_userFound) {
                    m_cells = cells;
                } else if (cells != m_conf.GetUserWord(17)) {
                    m_cells = cells;
                    // Profiles of the configured beams but another number of
                    // cells are read by their own layout, and the user record
                    // still describes the recording's configuration. Profiles
                    // of one or two beams have a layout of their own.
                    const bool ownBeams = id == 0x22 || id == 0x23 || id == 0x25 || id == 0x26;
                    // Clearing the flag makes CheckRecordSize learn the geometry from each profile
                    // instead of holding it to the configured counts.
                    if (!m_dvlMode && ownBeams)
                        m_userFound = false;
                    else if (!m_dvlMode)
                        m_recordCells = std::clamp(cells, 0, 128);
                }
                m_cells = std::clamp(m_cells, 0, 128);
            }
            // Any valid data structure ends the search, so a cell count is learned only when the
            // first one is a profile.
            found = true;
            break;
        }
    }

    // Backward: the last valid data structure gives the last date.
    std::uint64_t end = length;
    // Windows of n bytes move from the end towards the start, and the last one is shortened to
    // begin at 0: with a length of 10 and n of 4 they cover 6-10, 2-6 and 0-2.
    while (end > 0) {
        const std::uint64_t start = end > n ? end - n : 0;
        Seek(start);
        const std::size_t got = ReadInto(0, static_cast<std::size_t>(end - start));
        const ByteView view(m_buffer.data(), got);
        bool hit = false;
        for (std::size_t i = got; i-- > 0;) {
            if (view.U8(i) != kStructureSync || !IsDataId(view.U8(i + 1), false))
                continue;
            const std::size_t size = CheckedLength(view, i);
            if (size == 0)
                continue;
            m_lastRecordDate = ClockDate(view.Sub(i, size));
            hit = true;
            break;
        }
        if (hit || start == 0)
            break;
        end = start;
    }
    return true;
}

// Tells whether a structure's size fits its id. Without a user record, profile sizes are not
// tested but teach the beam and cell counts; with one they must match those counts exactly.
// sizeOut is set even when the id or size is then rejected, but not for a size of zero.
bool CXqFile::CheckRecordSize(ByteView structure, std::uint32_t& sizeOut)
{
    const BYTE id = structure.U8(1);
    std::int64_t size = 2 * static_cast<std::int64_t>(structure.U16(2));
    // For these five ids the size is computed from the id and beam count instead of being read
    // from bytes 2 and 3.
    if (id == 0x08 || id == 0x09 || id == 0x10 || id == 0x36 || id == 0x51)
        size = GetStructureSize(id, m_beams, 1);
    if (size <= 0)
        return false;
    sizeOut = static_cast<std::uint32_t>(size);

    auto expected = [&](int beams, int cells) { return size == GetStructureSize(id, beams, cells); };
    // Limits what a record can teach, so a damaged size cannot push the counts beyond 4 beams or
    // 128 cells.
    auto learn = [&](int beams, int cells) {
        m_beams = std::clamp(beams, 1, 4);
        m_cells = std::clamp(cells, 0, 128);
    };
    switch (id) {
    case 0x00: return size == 512;
    case 0x01: case 0x70: case 0x80: case 0x81:
        if (!m_userFound) {
            learn(GetBeamsFromSize(id, static_cast<int>(size)), m_cells);
            return true;
        }
        return expected(m_beams, m_cells);
    case 0x02: return size == 16 || size == 32;
    case 0x04: return size == 224;
    case 0x05: return size == 48;
    case 0x06: return size == 36;
    case 0x07: {
        // Eight bytes of head, the samples of every beam, the checksum; a
        // Pointelo's four beams start six bytes later. No probe check is
        // longer than the link's probe-check record (2062 bytes).
        if (size < 10 || size > kMaxProbeCheckBytes)
            return false;
        // When the sample count is not in view yet, the range test above is all that can be
        // checked.
        if (!structure.Has(4, 2))
            return true;
        const int samples = structure.U16(4);
        // The configured beam count is not consulted: a size that fits any number of beams from 1
        // to 4 passes.
        for (int b = 1; b <= 4; ++b)
            if (size == GetStructureSize(0x07, b, samples))
                return true;
        return size == GetStructureSize(0x07, 4, samples) + 6;
    }
    case 0x0F:
        // A text record: ten bytes of head, the text, zero fill and the
        // checksum, at most the longest structure the link keeps.
        return size >= 16 && size <= kMaxTextRecordBytes;
    case 0x08: case 0x09:
        if (!m_userFound)
            learn(GetBeamsFromSize(id, static_cast<int>(size)), m_cells);
        return true;
    case 0x10: case 0x51: return true;
    case 0x11: return size == 28;
    case 0x12: case 0x50: return size == 42;
    case 0x20:
        if (!m_userFound) {
            learn(3, GetCellsFromSize(id, static_cast<int>(size), 3));
            return true;
        }
        return expected(m_beams, m_cells);
    case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26:
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x40:
        if (!m_userFound) {
            // At least one beam is passed on, so the cell count is never worked out for zero
            // beams.
            const int beams = std::max(1, GetBeamsFromSize(id, static_cast<int>(size)));
            learn(beams, GetCellsFromSize(id, static_cast<int>(size), beams));
            return true;
        }
        return expected(m_beams, m_cells);
    case 0x30: case 0x36: return size == 24;
    case 0x31: return size == 60;
    case 0x35: case 0x60: case 0x61: case 0x62: case 0x63: case 0x65: case 0x66: case 0x67: case 0x68:
        // These sizes depend on m_waveStructureCount, passed where profiles pass their cells.
        return size == GetStructureSize(id, 0, m_waveStructureCount);
    // Four bytes for each beam and cell plus 40: 3 beams of 20 cells make 280.
    case 0x39: return size == static_cast<std::int64_t>(m_beams) * m_cells * 4 + 40;
    // For this id and the next only an upper limit holds, so shorter records pass as well.
    case 0x41: return size <= GetStructureSize(0x41, m_beams, 128);
    case 0x42: return size <= GetStructureSize(0x42, m_beams, 2048);
    case 0x71: return size == 86 || size == 50 || size == 72;
    default: return false;
    }
}

namespace {

// The backward-time test does not apply to Stilon files, high-resolution
// profiler files, current meters in their burst mode, or when the user
// asked to ignore time discrepancies.
bool BackwardTestApplies(const CXqFile& f)
{
    if (f.m_ignoreTimeDiscrepancies || f.m_fileType == kInstrumentStilon)
        return false;
    if (f.m_fileType == kInstrumentCorvaneProfiler && f.m_conf.GetHardwareWord(15) == kFirmwareOptionHighResolution)
        return false;
    // File type and recorded instrument type must both be Corvane, and user word 6 must equal 0x80
    // exactly; it is not a bit test.
    if (f.m_fileType == kInstrumentCorvane && f.m_conf.GetInstrumentType() == kInstrumentCorvane &&
        f.m_conf.GetUserWord(6) == 0x80)
        return false;
    return true;
}

}  // namespace

std::uint64_t CXqFile::DiscrepancyPosition() const
{
    // All bits set means that no structure start is known. The position is then taken as four
    // bytes past the start, and kept from going below zero.
    if (m_structureStart != ~0ull)
        return m_structureStart;
    const std::uint64_t p = GetPosition();
    return p >= 4 ? p - 4 : 0;
}

// Every backward time sets m_wentBack, but only the first is kept with its details; a stored
// position of 0 means that none has been noted yet.
void CXqFile::NoteBackwardTime(const CSystemTime& time, const CSystemTime& from)
{
    m_wentBack = true;
    if (m_discrepancyPosition != 0)
        return;
    m_discrepancyPosition = DiscrepancyPosition();
    m_discrepancyTime = time;
    m_discrepancyFrom = from;
    m_discrepancyAfter = m_recordCount;
}

// Builds the message from the place, the two times and the totals, or returns an empty text when
// nothing was noted. With 9 records converted and 1 left out, it ends in "9 of 10 records
// converted".
std::string CXqFile::DiscrepancyText() const
{
    if (m_discrepancyPosition == 0)
        return {};
    // Milliseconds only where the two times need them to differ.
    const bool ms = m_discrepancyTime.wMilliseconds != 0 || m_discrepancyFrom.wMilliseconds != 0;
    auto text = [&](const CSystemTime& t) {
        if (t.IsEmpty())
            return std::string("an unknown time");
        std::string s = plat::Format("%4.4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d", t.wYear, t.wMonth, t.wDay, t.wHour,
                                     t.wMinute, t.wSecond);
        if (ms)
            s += plat::Format(".%3.3d", t.wMilliseconds);
        return s;
    };
    auto counted = [](std::uint32_t n, const char* kind) {
        return plat::Format("%u %s%s", n, kind, n == 1 ? "" : "s");
    };
    auto records = [&](std::uint32_t n) { return counted(n, "record"); };
    const std::string where = plat::Format("at byte %llu, after %s converted, ",
                                           static_cast<unsigned long long>(m_discrepancyPosition),
                                           records(m_discrepancyAfter).c_str());
    // The records of the converted count, then the other kinds that were
    // left out: a wave burst or diagnostics record left out is said so even
    // when every record was converted.
    std::string count = plat::Format("%u of %s converted", m_recordCount,
                                     records(m_recordCount + m_recordsLeftOut).c_str());
    if (m_waveBurstsLeftOut > 0)
        count += ", " + counted(m_waveBurstsLeftOut, "wave burst") + " left out";
    if (m_diagnosticsLeftOut > 0)
        count += ", " + counted(m_diagnosticsLeftOut, "diagnostics record") + " left out";
    // A record that repeats the time before it (or comes less than the
    // check's margin after it) has not gone back: say what it did.
    if (!(m_discrepancyTime < m_discrepancyFrom))
        return where + plat::Format("the record time %s does not come after %s; records whose times do not come "
                                    "after the one before were left out: ",
                                    text(m_discrepancyTime).c_str(), text(m_discrepancyFrom).c_str()) +
               count;
    return where + plat::Format("the record time goes back from %s to %s; records whose times go back were left "
                                "out: ",
                                text(m_discrepancyFrom).c_str(), text(m_discrepancyTime).c_str()) +
           count;
}

// Returns the time unchanged and reports through discrepancy: -1 for a time that goes back or lies
// before the window, 1 for one after it, 0 otherwise. An empty time gives 0 and changes no state.
CSystemTime CXqFile::CheckRecordTime(const CSystemTime& time, const CSystemTime& windowStart,
                                     const CSystemTime& windowEnd, std::int32_t& discrepancy)
{
    discrepancy = 0;
    if (time.IsEmpty())
        return time;
    if (BackwardTestApplies(*this)) {
        // A rejected time does not become the previous one, so later records are still compared
        // with the latest accepted time: after 10:00, both 09:00 and 09:30 are rejected and 10:05
        // passes. An equal time passes here.
        if (!m_previousTime.IsEmpty() && time < m_previousTime) {
            discrepancy = -1;
            NoteBackwardTime(time, m_previousTime);
            return time;
        }
    }
    // Set before the window test, so times outside the window still count for the backward test.
    m_previousTime = time;
    // The window applies only when both ends are given, and both ends belong to it.
    if (!windowStart.IsEmpty() && !windowEnd.IsEmpty()) {
        if (time < windowStart)
            discrepancy = -1;
        else if (time > windowEnd)
            discrepancy = 1;
    }
    // First and last time cover only records that passed both tests.
    if (discrepancy == 0) {
        if (m_firstTime.IsEmpty())
            m_firstTime = time;
        m_lastTime = time;
    }
    return time;
}

// The counterpart of CheckRecordTime for OLE dates, with the same discrepancy values but a
// stricter backward test. A time that is empty or cannot be converted returns an invalid date with
// a discrepancy of 0.
plat::OleDateTime CXqFile::CheckRecordDate(const CSystemTime& time, const plat::OleDateTime& windowStart,
                                           const plat::OleDateTime& windowEnd, std::int32_t& discrepancy)
{
    discrepancy = 0;
    double value = 0.0;
    plat::OleDateTime date;
    if (time.IsEmpty() || !plat::SystemTimeToOleDate(time, value)) {
        date.SetStatus(plat::OleDateTime::invalid);
        return date;
    }
    date = plat::OleDateTime(value);
    // OLE dates count in days, hence the division by the 86400 seconds of a day. Records one
    // second apart pass; a repeated time or one 0.4 seconds later does not.
    constexpr double kHalfSecond = 0.5 / 86400.0;
    if (BackwardTestApplies(*this)) {
        // Written as a negated comparison, so a value that is not a number also fails instead of
        // slipping through.
        if (m_previousDate.GetStatus() == plat::OleDateTime::valid &&
            !(value >= m_previousDate.GetDate() + kHalfSecond)) {
            discrepancy = -1;
            CSystemTime from;
            from.FromOleDate(m_previousDate.GetDate());
            NoteBackwardTime(time, from);
            return date;
        }
    }
    // As in CheckRecordTime, only a date that passed the backward test becomes the new reference,
    // even if the window then excludes it.
    m_previousDate = date;
    if (windowStart.GetStatus() == plat::OleDateTime::valid && windowEnd.GetStatus() == plat::OleDateTime::valid) {
        if (value < windowStart.GetDate())
            discrepancy = -1;
        else if (value > windowEnd.GetDate())
            discrepancy = 1;
    }
    if (discrepancy == 0) {
        if (m_firstDate.GetStatus() != plat::OleDateTime::valid)
            m_firstDate = date;
        m_lastDate = date;
    }
    return date;
}
