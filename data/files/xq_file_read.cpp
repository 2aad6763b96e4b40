// Data file object: the measurement search and the averaging of two profiles.
#include <cmath>
#include <numbers>

#include "config/instrument_clock.h"
#include "data/files/xq_file.h"
#include "data/writers/profile_structure.h"

namespace {

// Ids at which the search can stop. The set is narrower than the range of profile ids that open
// outputs: 0x22, 0x23, 0x25 and 0x26 are absent.
bool IsListedProfile(BYTE id)
{
    switch (id) {
    case 0x20: case 0x21: case 0x24: case 0x28: case 0x29: case 0x2A: case 0x2B:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Puts the bytes at the start of m_buffer, so each call overwrites what earlier views of it show.
// Only a failed seek sets m_readError; callers detect the end of the data by a short count.
std::size_t CXqFile::ReadAt(std::uint64_t position, std::size_t count)
{
    if (!Seek(position)) {
        m_readError = true;
        return 0;
    }
    return ReadInto(0, count);
}

// Returns the position just after the profile found, or 0 for none. The position and time
// arguments change only on success.
std::uint64_t CXqFile::FindNextMeasurement(std::uint64_t& position, plat::OleDateTime& time, std::int32_t& waveFollows)
{
    waveFollows = 0;
    bool found = false;
    std::uint64_t after = 0;
    std::uint64_t p = position;
    for (;;) {
        if (ReadAt(p, 4) < 4)
            break;
        const ByteView head(m_buffer.data(), 4);
        const BYTE sync = head.U8(0), id = head.U8(1);
        const std::size_t words = head.U16(2);
        // The profile was found in an earlier pass, so this header is the one right behind it and
        // only decides waveFollows.
        if (found) {
            waveFollows = sync == kStructureSync && id == 0x31 ? 1 : 0;
            break;
        }
        if (sync != kStructureSync) {
            ++p;
            continue;
        }
        std::size_t skip = 0;   // 0: continue one byte further
        switch (id) {
        case 0x00: case 0x01: case 0x04: case 0x05: case 0x06: case 0x07: case 0x11: case 0x40: case 0x41:
        case 0x70:
            // A sync byte can also occur inside data, so a structure is skipped whole only when
            // its size is the expected one. A negative size becomes 0 before the cast, which would
            // otherwise make it huge.
            if (2 * words == static_cast<std::size_t>(std::max(0, GetStructureSize(id, m_beams, m_cells))))
                skip = 2 * words;
            break;
        case 0x10:
            skip = static_cast<std::size_t>(std::max(0, GetStructureSize(0x10, m_beams, 1)));
            break;
        case 0x51:
            skip = static_cast<std::size_t>(std::max(0, GetStructureSize(0x51, m_beams, m_cells)));
            break;
        case 0x12: case 0x50:
            skip = 2 * words;
            break;
        case 0x30: case 0x36:
            // The first 11 words are summed and compared with the word at byte 22. This read
            // replaces the header in the buffer, so the id was taken out before.
            if (ReadAt(p, 24) == 24 && CalcChecksum(ByteView(m_buffer.data(), 24), 11) == ByteView(m_buffer.data(), 24).U16(22))
                skip = 24;
            break;
        case 0x31:
            if (ReadAt(p, 60) == 60 && CalcChecksum(ByteView(m_buffer.data(), 60), 29) == ByteView(m_buffer.data(), 60).U16(58))
                skip = 60;
            break;
        default:
            if (IsListedProfile(id)) {
                const std::size_t size = 2 * words;
                if (size >= 6 && size <= kMaxProfileSize && ReadAt(p, size) == size) {
                    const ByteView s(m_buffer.data(), size);
                    // The last word holds the sum of the others: for 512 bytes, 255 words are
                    // summed and compared with the word at 510.
                    if (CalcChecksum(s, static_cast<int>(size / 2 - 1)) == s.U16(size - 2)) {
                        BcdClock clock;
                        clock.Read(s, 4);
                        const double date = BcdClockToDate(clock);
                        // A clock that gives no valid date does not reject the profile; its time
                        // becomes 0.
                        time = plat::OleDateTime(std::isnan(date) ? 0.0 : date);
                        position = p;
                        found = true;
                        after = p + size;
                        p = after;
                        continue;
                    }
                }
            }
            break;
        }
        // At least one byte is passed each time, so a zero size cannot hold the loop in place.
        p += skip ? skip : 1;
    }
    return found ? after : 0;
}

// The result replaces the first profile. Both must have the same layout, as the first one's id
// sets the offsets for both.
void CXqFile::AverageProfiles(MutableByteView first, ByteView second, int beams, int cells)
{
    BcdClock c1, c2;
    c1.Read(first, 4);
    c2.Read(second, 4);
    const double d1 = BcdClockToDate(c1), d2 = BcdClockToDate(c2);
    BcdClock mid;
    DateToBcdClock(mid, d1 + (d2 - d1) / 2);
    mid.Write(first, 4);

    const ByteView f = first;
    // A 24-bit value in two parts: high byte 1 and low word 2 give 65538. Both parts are joined
    // before averaging so that the carry is kept.
    const DWORD p1 = (static_cast<DWORD>(f.U8(24)) << 16) | f.U16(26);
    const DWORD p2 = (static_cast<DWORD>(second.U8(24)) << 16) | second.U16(26);
    const DWORD p = (p1 + p2) / 2;
    first.PutU8(24, static_cast<BYTE>(p >> 16));
    first.PutU16(26, static_cast<WORD>(p & 0xFFFF));

    // The sum is wider than a word: 40000 and 30000 give 70000, halved to 35000.
    for (std::size_t o : {12, 14, 16})
        first.PutU16(o, static_cast<WORD>((static_cast<DWORD>(f.U16(o)) + second.U16(o)) / 2));
    for (std::size_t o : {20, 22, 28})
        first.PutI16(o, static_cast<std::int16_t>((f.I16(o) + second.I16(o)) / 2));

    // Angles in tenths of a degree are averaged as directions, since the plain mean of 350 and 30
    // would be 190.
    const double a = f.I16(18) * 0.1 * std::numbers::pi / 180.0;
    const double b = second.I16(18) * 0.1 * std::numbers::pi / 180.0;
    const double s = (std::sin(a) + std::sin(b)) / 2, c = (std::cos(a) + std::cos(b)) / 2;
    double h = s == 0.0 && c == 0.0 ? 0.0 : std::atan2(s, c) * 180.0 / std::numbers::pi;
    if (h < 0)
        h += 360.0;
    // A hair above the tenths keeps the rounding error of the arithmetic from
    // taking a tenth off (350 and 30 degrees give 10.0, not 9.9).
    first.PutI16(18, static_cast<std::int16_t>(static_cast<int>(std::trunc(h * 10 + 1e-6))));

    const BYTE id = f.U8(1);
    const std::size_t n = static_cast<std::size_t>(std::max(0, beams)) * static_cast<std::size_t>(std::max(0, cells));
    const std::size_t start = ProfileCellDataStart(id);
    const bool velocities = id != 0x29;
    if (velocities)
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t o = start + 2 * i;
            if (f.Has(o, 2) && second.Has(o, 2))
                first.PutI16(o, static_cast<std::int16_t>((f.I16(o) + second.I16(o)) / 2));
        }
    // One-byte amplitudes follow the two-byte velocities: 30 values put them 60 bytes after the
    // start. Id 0x29 has no velocities.
    const std::size_t amplitudes = velocities ? start + 2 * n : start;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t o = amplitudes + i;
        if (f.Has(o, 1) && second.Has(o, 1))
            first.PutU8(o, static_cast<BYTE>((f.U8(o) + second.U8(o)) / 2));
    }
    // Must stay last, because each value stored above changes the sum.
    SetStructureChecksum(first);
}
