// The records a simulated instrument streams during its checks: probe check
// (id 0x07), range check (0x41), stage check (0x42), the test (0x03) and a
// single wave burst (0x31 header and 0x30 samples). Each record changes a
// little from one to the next, so a person sees the check live.
#include <algorithm>
#include <cmath>

#include "config/structures.h"
#include "config/xq_conf.h"
#include "support/instrument_simulator.h"

namespace testsupport
{

namespace
{

// Builds synthetic check records byte by byte and, when check streams are on, swaps them in for a
// stream that is about to start. The record builders write a frame header, fill in fields and
// samples, and seal the result with a checksum; the test record has its own layout. Their phase
// argument shifts the echo, surface or circle slightly, so a run of records with rising phase
// looks live. CheckStream picks the builder from the letters of the last start command and, for
// "AA", from a word of the user record. The switch and its settings are shared with other threads
// under mutex_, while the builders work on their arguments alone.
constexpr double kPi = 3.14159265358979323846;
// Byte offset 464, because words are two bytes; reading the word needs a user record of at least
// 466 bytes.
constexpr std::size_t kStartWordOffset = 2 * 232;   // user word 232: the start command
// 4 header bytes plus 1024 samples of 6 bytes give 6148, which leaves no room for a checksum word.
constexpr std::size_t kTestRecordBytes = 6148;
constexpr int kTestRecordSamples = 1024;
constexpr int kRecordsPerRound = 8;

// Keeps the low 8 bits of the value, so callers with computed samples go through ClampByte first
// to avoid wrapping.
void Put8(std::string& s, std::size_t at, int value)
{
    s[at] = static_cast<char>(static_cast<std::uint8_t>(value));
}

// Stores the low byte first. Negative values become two's complement: -8 is written as F8 FF.
void Put16(std::string& s, std::size_t at, int value)
{
    const auto v = static_cast<std::uint16_t>(value);
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

// A structure of an even length with its header; withChecksum stores the
// last word.
std::string Frame(std::uint8_t id, std::size_t length)
{
    // An odd length gains one zero byte, since both the size field and the checksum count in
    // words: 3 beams of 101 samples plus 10 make 313, stored as 314 bytes or 157 words.
    length += length & 1u;
    std::string s(length, '\0');
    Put8(s, 0, 0xA5);
    Put8(s, 1, id);
    Put16(s, 2, static_cast<int>(length / 2));
    return s;
}

// Has to run after the other fields are set: the checksum covers each word but the last, and then
// overwrites that last word. Builders therefore reserve two bytes at the end.
std::string Sealed(std::string s)
{
    const int words = static_cast<int>(s.size() / 2);
    Put16(s, s.size() - 2, CalcChecksum(ByteView::OfText(s), words - 1));
    return s;
}

// Limits before rounding, so overlapping peaks saturate at 255 instead of wrapping to a dark
// sample.
int ClampByte(double v)
{
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0)));
}

} // namespace

// Layout: 8 header bytes, the samples beam after beam, then the checksum. The + 10 in the length
// is the header plus that last word.
std::string InstrumentSimulator::ProbeCheckRecord(int beams, int samples, int startCount, int phase)
{
    std::string s = Frame(0x07, static_cast<std::size_t>(beams * samples + 10));
    Put16(s, 4, samples);
    Put16(s, 6, startCount);
    // Ringing after the transmit pulse, then the echo of a target that
    // wanders a few samples back and forth.
    const double echo = samples * 0.6 + 3.0 * std::sin(phase * 0.5);
    for (int b = 0; b < beams; ++b)
        for (int i = 0; i < samples; ++i) {
            // Decays from 160 at the first sample to about 59 at sample 6.
            const double ring = 160.0 * std::exp(-i / 6.0);
            // Each further beam sees the target one sample later and 20 counts weaker: peaks of
            // 180, 160 and 140 for three beams.
            const double target = (180.0 - 20.0 * b) * std::exp(-std::pow((i - echo - b) / 2.5, 2.0));
            // The last term is a repeatable ripple of 0 to 4 counts. With 100 samples at phase 0
            // the echo sits at sample 60, where beam 0 gets 25 + 0 + 180 + 0 = 205.
            Put8(s, 8 + static_cast<std::size_t>(b * samples + i), ClampByte(25.0 + ring + target + (i * 7 + b) % 5));
        }
    return Sealed(s);
}

// Layout: fields up to byte 31, the cells beam after beam from byte 32, then the checksum. The
// per-beam bytes from 14 hold the same floor, 30 + b, that the cell values are built on, so the
// two must change together.
std::string InstrumentSimulator::RangeCheckRecord(int beams, int cells, int phase)
{
    std::string s = Frame(0x41, static_cast<std::size_t>(beams * cells + 34));
    Put16(s, 10, beams);
    for (int b = 0; b < beams; ++b)
        Put8(s, 14 + static_cast<std::size_t>(b), 30 + b);
    // The echo fades with the range into the noise; the surface reflects
    // near the end of the profile.
    const double surface = cells * 0.75 + 2.0 * std::sin(phase * 0.3);
    for (int b = 0; b < beams; ++b)
        for (int i = 0; i < cells; ++i) {
            // Scaled to the profile length: a quarter of the way out the echo is down to 200/e,
            // about 74.
            const double fade = 200.0 * std::exp(-i / (cells * 0.25));
            const double top = 150.0 * std::exp(-std::pow((i - surface) / 1.5, 2.0));
            Put8(s, 32 + static_cast<std::size_t>(b * cells + i), ClampByte(30.0 + b + fade + top));
        }
    return Sealed(s);
}

// Simulates a surface about 5 m away that moves 0.05 m either way. The stage words and the echo in
// the samples derive from the same value, so they agree with each other.
std::string InstrumentSimulator::StageCheckRecord(int samples, int phase)
{
    std::string s = Frame(0x42, static_cast<std::size_t>(samples + 34));
    const int firstMm = 500;
    const int spacing = 15000;   // 0.0239 m a sample
    // 15000 * 0.05 * 255 / 8000000 = 0.0239. From 0.5 m the surface at 5 m is reached near sample
    // 188, so a shorter record does not show its peak.
    const double step = spacing * 0.05 * 255.0 / 8000000.0;
    const double wave = 0.05 * std::sin(phase * 0.4);
    const double stage = 5.0 + wave;
    Put16(s, 4, firstMm);
    Put16(s, 6, static_cast<int>(std::lround(12 * std::sin(phase * 0.2))));
    Put16(s, 8, static_cast<int>(std::lround(-8 * std::cos(phase * 0.2))));
    // Three stage values in millimetres, slightly apart so they can be told from one another: at
    // phase 0 the words at 10, 12 and 18 hold 5100, 5000 and 5020.
    Put16(s, 10, static_cast<int>(std::lround((stage + 0.1) * 1000.0)));
    Put16(s, 12, static_cast<int>(std::lround(stage * 1000.0)));
    Put16(s, 14, 85);
    Put16(s, 16, spacing);
    Put16(s, 18, static_cast<int>(std::lround((stage + 0.02) * 1000.0)));
    Put16(s, 20, 70);
    for (int i = 0; i < samples; ++i) {
        const double distance = firstMm * 0.001 + i * step;
        const double surface = 220.0 * std::exp(-std::pow((distance - stage) / 0.08, 2.0));
        Put8(s, 32 + static_cast<std::size_t>(i), ClampByte(20.0 + 60.0 * std::exp(-i / 20.0) + surface));
    }
    return Sealed(s);
}

std::string InstrumentSimulator::TestRecord(int phase)
{
    // A fixed size without a checksum: 1024 samples of amplitude, sine and
    // cosine, a circle whose radius breathes from record to record.
    std::string s(kTestRecordBytes, '\0');
    Put8(s, 0, 0xA5);
    Put8(s, 1, 0x03);
    Put16(s, 2, static_cast<int>(kTestRecordBytes / 2));
    // Stays between 14000 and 26000, so sine and cosine fit a signed 16-bit word.
    const double radius = 20000.0 + 6000.0 * std::sin(phase * 0.7);
    for (int j = 0; j < kTestRecordSamples; ++j) {
        // One turn takes 64 samples, so a record holds 16 turns; the phase rotates the starting
        // point by 0.1 rad a record.
        const double a = 2.0 * kPi * j / 64.0 + phase * 0.1;
        const std::size_t at = 4 + 6 * static_cast<std::size_t>(j);
        Put8(s, at, 100 + j % 50);
        Put16(s, at + 2, static_cast<int>(std::lround(radius * std::sin(a))));
        Put16(s, at + 4, static_cast<int>(std::lround(radius * std::cos(a))));
    }
    return s;
}

// Returns the header first, then one record a sample, so the list has samples + 1 items. The
// header carries the sample count at byte 10.
std::vector<std::string> InstrumentSimulator::WaveBurstRecords(int samples)
{
    std::vector<std::string> items;
    std::string header = Frame(0x31, 60);
    // 2024-05-06 07:08:09 in the instrument's BCD order.
    const char clock[6] = {0x08, 0x09, 0x06, 0x07, 0x24, 0x05};
    for (std::size_t i = 0; i < 6; ++i)
        header[4 + i] = clock[i];
    Put16(header, 10, samples);
    Put16(header, 16, 15000);
    items.push_back(Sealed(header));
    for (int n = 0; n < samples; ++n) {
        std::string sample = Frame(0x30, 24);
        // One wave lasts 8 samples: the word at 4 starts at 8000, peaks at 8400 for n = 2 and is
        // back at 8000 for n = 4.
        const double a = 2.0 * kPi * n / 8.0;
        Put16(sample, 4, static_cast<int>(std::lround(8000.0 + 400.0 * std::sin(a))));
        Put16(sample, 6, static_cast<int>(std::lround(7500.0 + 380.0 * std::sin(a))));
        // The three components are shifted by one radian each; at n = 0 they are 300, 162 and
        // -125.
        for (int v = 0; v < 3; ++v)
            Put16(sample, 10 + 2 * static_cast<std::size_t>(v),
                  static_cast<int>(std::lround(300.0 * std::cos(a + v))));
        for (int b = 0; b < 4; ++b)
            Put8(sample, 18 + static_cast<std::size_t>(b), 90 - 5 * b);
        items.push_back(Sealed(sample));
    }
    return items;
}

// Also puts the settings back to their defaults, even when switching off.
void InstrumentSimulator::SetCheckStreams(bool on)
{
    SetCheckStreams(on, CheckStreams{});
}

void InstrumentSimulator::SetCheckStreams(bool on, const CheckStreams& settings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    checkStreams_ = on;
    checks_ = settings;
}

// Leaves the given stream as it is when the checks are off or the start is of another kind;
// otherwise replaces it whole.
void InstrumentSimulator::CheckStream(Stream& stream)
{
    std::string start, user;
    CheckStreams c;
    {
        // Copies what is needed under one lock, so start, user record and settings belong
        // together, and builds the records after releasing it.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!checkStreams_)
            return;
        start = lastStart_;
        user = user_;
        c = checks_;
    }
    // A user record too short to hold the word gives -1, which an "AA" start then treats as a
    // range check.
    const int word = user.size() >= kStartWordOffset + 2
                         ? static_cast<std::uint8_t>(user[kStartWordOffset]) |
                               (static_cast<std::uint8_t>(user[kStartWordOffset + 1]) << 8)
                         : -1;
    const std::string letters = start.substr(0, 2);
    Stream checks;
    checks.repeat = 0;
    checks.itemsPerSecond = c.itemsPerSecond;
    // Must come before the plain "AA" case, which takes any other start word.
    if (letters == "AA" && word == kStartProbeCheck) {
        for (int i = 0; i < kRecordsPerRound; ++i)
            checks.items.push_back(ProbeCheckRecord(c.beams, c.probeSamples, c.probeStartCount, i));
    } else if (letters == "AA") {
        for (int i = 0; i < kRecordsPerRound * 2; ++i)
            checks.items.push_back(RangeCheckRecord(c.beams, c.rangeCells, i));
    } else if (letters == "CS") {
        for (int i = 0; i < kRecordsPerRound * 2; ++i)
            checks.items.push_back(StageCheckRecord(c.stageSamples, i));
    } else if (letters == "DD") {
        for (int i = 0; i < kRecordsPerRound; ++i)
            checks.items.push_back(TestRecord(i));
    } else if (letters == "AD") {
        checks.items = WaveBurstRecords(c.burstSamples);
        // A burst is finite, unlike the checks above: it gets a repeat of 1 and a rate of 0
        // instead of the configured one.
        checks.repeat = 1;
        checks.itemsPerSecond = 0.0;
    } else {
        return;
    }
    stream = std::move(checks);
}

} // namespace testsupport
