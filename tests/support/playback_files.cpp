/*
 * Lays out the set-up block and the profile records of an ".adp" file byte by byte at fixed
 * offsets. Both builders start from a zeroed buffer, so what they do not write reads as 0. A file
 * is the set-up block followed by records, and the beams and cells given to both should agree.
 */
#include "support/playback_files.h"

#include <algorithm>
#include <cstring>

namespace testsupport {

Bytes BuildAdpSetup(int beams, int cells, WORD setupVersion)
{
    Bytes f(464, 0);
    f[12] = 23;                        // firmware 2.3
    std::memcpy(f.data() + 13, "ADPHW001", 8);
    f[23] = 6;                         // 1000 kHz
    f[24] = static_cast<BYTE>(beams);
    f[27] = 1;                         // matrix as stored
    PutWord(f, 60, setupVersion);
    PutWord(f, 142, 350);              // salinity 35.0
    PutWord(f, 144, 15000);            // sound speed 1500.0
    PutWord(f, 146, static_cast<WORD>(cells));
    PutWord(f, 148, 100);              // cell size, cm
    PutWord(f, 150, 50);               // blanking, cm
    PutWord(f, 157, 60);               // averaging, s
    PutWord(f, 159, 600);              // profile interval, s
    f[169] = 1;                        // XYZ
    std::memcpy(f.data() + 388, "ADPHEAD123", 10);
    return f;
}

// With 3 beams and 2 cells the record has 106 bytes: velocities at 80 to 91, amplitudes at 98 to
// 103, the rest of the tail zero. Negative counts are sized as 0.
Bytes BuildAdpRecord(const AdpRecordFields& f)
{
    const std::size_t B = static_cast<std::size_t>(std::max(f.beams, 0));
    const std::size_t C = static_cast<std::size_t>(std::max(f.cells, 0));
    Bytes r(82 + 4 * B * C, 0);
    r[0] = 0xA5;
    r[1] = f.id;
    PutWord(r, 2, 80);
    // Longer names are cut at 10 characters; shorter ones leave zeros behind them.
    std::memcpy(r.data() + 4, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    PutWord(r, 18, f.year);
    r[20] = static_cast<BYTE>(f.day);
    r[21] = static_cast<BYTE>(f.month);
    r[22] = static_cast<BYTE>(f.minute);
    r[23] = static_cast<BYTE>(f.hour);
    r[24] = static_cast<BYTE>(f.hundredths);
    r[25] = static_cast<BYTE>(f.second);
    r[26] = static_cast<BYTE>(f.beams);
    PutWord(r, 31, static_cast<WORD>(f.cells));
    PutWord(r, 41, f.heading);
    PutWord(r, 43, f.pitch);
    PutWord(r, 45, f.roll);
    PutWord(r, 47, f.temperature);
    // Made unsigned before the split, so a negative pressure keeps its bits: -1 is stored as
    // 0xFFFF in both words.
    const auto p = static_cast<std::uint32_t>(f.pressure);
    PutWord(r, 49, static_cast<WORD>(p & 0xFFFF));
    PutWord(r, 51, static_cast<WORD>(p >> 16));
    PutWord(r, 58, f.soundSpeed);
    r[75] = f.battery;
    // Cell by cell, the beams of a cell together.
    for (std::size_t b = 0; b < B; ++b) {
        for (std::size_t c = 0; c < C; ++c) {
            // For 3 beams, beam 2 of cell 1 is value 5; with 2 cells its velocity is at byte 90
            // and its amplitude at 103.
            const std::size_t n = c * B + b;
            if (b < f.velocity.size() && c < f.velocity[b].size())
                PutWord(r, 80 + 2 * n, static_cast<WORD>(f.velocity[b][c]));
            if (b < f.amplitude.size() && c < f.amplitude[b].size())
                r[80 + 3 * B * C + n] = f.amplitude[b][c];
        }
    }
    return r;
}

}  // namespace testsupport
