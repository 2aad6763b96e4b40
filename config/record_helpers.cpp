/*
 * Builds message texts, fills and searches byte fields, and converts distances between a slanted
 * beam and the vertical. The message functions append parts to a string and skip the absent ones.
 * The distance conversions take the cosine of one process-wide beam angle and pass their result
 * through RoundHalfAwayFromZero, so its saturation limits apply to them too. That angle is the
 * only mutable state here, and changing it affects later conversions in the whole process.
 */
#include "config/record_helpers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/format.h"
#include "platform/string_table.h"

namespace {

struct ErrorText {
    int code;
    const char* text;
};

// The instrument's configuration error codes.
constexpr ErrorText kErrorTexts[] = {
    {1, "Invalid frequency in head file."},
    {2, "Duty cycle too large."},
    {3, "Processing time too small."},
    {4, "Invalid transmit pulse length."},
    {5, "Invalid blanking parameter."},
    {6, "Invalid value lag 1."},
    {7, "Invalid value lag 2."},
    {8, "Invalid value receive parameter."},
    {9, "Invalid cell size."},
    {10, "Profiling range too large."},
    {11, "Profiling range larger than lag 1."},
    {12, "Repetition rate too high for configuration."},
    {13, "Invalid pulse pair repetition rate."},
    {14, "Invalid sampling rate."},
    {15, "Compass does not support configured sampling rate."},
    {16, "Invalid number of pings."},
    {17, "Maximum number of cells exceeded."},
    {18, "Invalid average interval."},
    {19, "Invalid measurement interval."},
    {20, "ENU selected without installed compass."},
    {21, "Burst interval too small."},
    {22, "Measurement not allowed for configured high baud rate."},
    {23, "Overflow condition lag 1, reduce average interval."},
    {24, "Overflow condition lag 2, reduce average interval."},
    {31, "Inductive modem is not supported\rtogether with raw magnetometer data."},
    {32, "Serial CT sensor not possible\rwhen serial output is enabled."},
    {40, "Hardware does not support Z-cell."},
    {41, "Firmware does not support Z-cell."},
    {100, "Invalid station structure length."},
    {101, "Invalid user configuration."},
    {102, "Incomplete station configuration."},
    {103, "IMM modem busy or not present."},
    {104, "Online data only supported in wave processing version when Tallor is used."},
    {110, "AI must be minimum 58 seconds when Hydrolab is enabled."},
    {111, "MI must be at least 2 seconds larger than AI when Hydrolab is enabled."},
    {120, "SD card not ready."},
    {121, "SD card not inserted."},
    {122, "SD card write protected."},
    {123, "SD card syslog creation failure."},
    {124, "Error setting file name."},
    {125, "Wave parameters could not be set in Tallor."},
    {126, "Wave processing could not be initialized in Tallor."},
    {127, "Attempt to create an existing file for writing."},
    {128, "File was not correctly created."},
    {129, "Write error on opening file."},
    {130, "Failed to enable log mode."},
    {131, "Tallor must be present to use online data format with wave processed output."},
    {132, "Tallor is in firmware upgrade mode."},
    {133, "Tallor communication problem."},
    {134, "Not SD-HC card."},
    {135, "Wave measurement not enabled but wave processing is configured."},
    {136, "Could not erase all files on SD card."},
    {137, "Syslog could not be created on SD card."},
    {138, "Tallor communication problem when reading production configuration.\nPress Connect to restore communication."},
    {139, "Maximum number of files on recorder exceeded."},
    {140, "Tallor communication problem when reading status register."},
    {141, "Tallor communication problem when reading number of files."},
    {142, "Tallor communication problem when opening file."},
    {143, "Tallor communication problem when reading firmware version."},
    {144, "Tallor communication problem when creating syslog file."},
    {145, "Tallor communication problem when trying to erase SD card."},
    {146, "At least 9600 baud when using Tallor."},
    {147, "Baud rate too low."},
    {200, "Invalid head number."},
    {201, "32 kHz clock not present."},
    {202, "Warning 32 kHz duty cycle."},
    {203, "Invalid 32 kHz clock period."},
    {204, "Invalid checksum in head file."},
    {400, "IMU sensor configured but no sensor present."},
    {401, "Start on sync not allowed when IMU sensor configured."},
    {402, "Invalid IMU data format.Only dAng dVel Orient is supported."},
};

// Id 0 means "no text" and never reaches the string table.
void AppendString(std::string& out, unsigned id)
{
    if (id != 0)
        out += plat::LoadString(id);
}

void AppendText(std::string& out, const char* text)
{
    if (text)
        out += text;
}

// Atomic so that a thread reading the angle while another sets it gets one whole value, old or
// new.
std::atomic<double> g_BeamAngle{kDefaultBeamAngle};

constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace

// Scans the table in order and returns at the first match, so extraId matters only for a code that
// is not listed. Code 2 gives "\r[2] Duty cycle too large."
std::string GetErrorText(std::int16_t code, unsigned extraId)
{
    if (code == 0)
        return std::string();
    std::string out = plat::Format("\r[%d] ", static_cast<int>(code));
    for (const auto& e : kErrorTexts) {
        if (e.code == code) {
            out += e.text;
            return out;
        }
    }
    out += "Unkown error.";
    AppendString(out, extraId);
    return out;
}

std::string ComposeMessage(unsigned id1, const char* text, unsigned id2)
{
    std::string out;
    AppendString(out, id1);
    AppendText(out, text);
    AppendString(out, id2);
    return out;
}

std::string ComposeMessage5(unsigned id1, const char* text1, unsigned id2, const char* text2, unsigned id3)
{
    std::string out;
    AppendString(out, id1);
    AppendText(out, text1);
    AppendString(out, id2);
    AppendText(out, text2);
    AppendString(out, id3);
    return out;
}

// Bit 7 goes to the first character and bit 0 to the last: value 5 sets positions 5 and 7, giving
// "00000101".
std::string ByteToBinaryText(unsigned value)
{
    std::string out(8, '0');
    for (int bit = 7; bit >= 0; --bit)
        if (value & (1u << bit))
            out[static_cast<std::size_t>(7 - bit)] = '1';
    return out;
}

// Clears the whole field before copying, so no bytes of a longer earlier text remain. For the same
// reason text must not point into the field itself. "AB" in a field of 4 becomes 'A', 'B', 0, 0.
void CopyToField(MutableByteView field, std::string_view text)
{
    if (field.size() == 0)
        return;
    std::memset(field.data(), 0, field.size());
    const std::size_t n = std::min(text.size(), field.size());
    if (n)
        std::memcpy(field.data(), text.data(), n);
}

// The width is taken on trust: destination must have at least that many writable bytes.
void CopyToField(BYTE* destination, std::string_view text, std::size_t width)
{
    CopyToField(MutableByteView(destination, width), text);
}

const BYTE* FindPattern(const BYTE* rangeStart, const char* pattern, std::size_t rangeLength)
{
    if (!pattern)
        return nullptr;
    const long at = FindPattern(ByteView(rangeStart, rangeLength), std::string_view(pattern));
    if (at < 0)
        return nullptr;
    // An empty pattern is found at offset 0 even when there is no range, so a null start has to be
    // caught before the offset is added.
    return rangeStart ? rangeStart + at : nullptr;
}

long FindPattern(ByteView range, std::string_view pattern)
{
    // Handled before the search because, in an empty range, a match at the start could not be told
    // from the end iterator that means "absent".
    if (pattern.empty())
        return 0;
    if (range.size() < pattern.size())
        return -1;
    const auto* first = reinterpret_cast<const BYTE*>(pattern.data());
    const BYTE* hit = std::search(range.begin(), range.end(), first, first + pattern.size());
    return hit == range.end() ? -1 : static_cast<long>(hit - range.begin());
}

bool IsBTrackText(const char* characters, int count)
{
    if (!characters || count <= 0)
        return false;
    // Copying exactly count characters lets the source lack a terminator; the string supplies the
    // one that strlen needs on the next line.
    std::string text(characters, static_cast<std::size_t>(count));
    text.resize(std::strlen(text.c_str()));   // up to the first zero byte
    if (text.find("Z-Izuvu") != std::string::npos)
        return true;
    return text.size() >= 2 && text[0] == 'N' && text[1] >= '0' && text[1] <= '9';
}

double GetGlobalBeamAngle()
{
    // Relaxed order is enough because the angle stands alone: no other data is published together
    // with it.
    return g_BeamAngle.load(std::memory_order_relaxed);
}

void SetGlobalBeamAngle(double degrees)
{
    g_BeamAngle.store(degrees, std::memory_order_relaxed);
}

void ResetGlobalBeamAngle()
{
    SetGlobalBeamAngle(kDefaultBeamAngle);
}

// Scales, cuts to a whole number, then moves one step away from zero when the cut-off part is at
// least a half: 2.5 with 0 digits gives 3, and -2.5 gives -3. The 32-bit step limits the range,
// and the limit shrinks with each digit: 21474836.47 is the largest result for 2 digits and
// 21474.83647 for 5.
double RoundHalfAwayFromZero(double value, int digits)
{
    if (digits < 0)
        digits = 0;
    const double scale = std::pow(10.0, digits);
    const double scaled = value * scale;
    if (std::isnan(scaled))
        return 0.0;
    // The integer part goes through 32 bits; out-of-range values saturate.
    std::int32_t whole;
    // The range is tested before the cast because converting an out-of-range double to an integer
    // is undefined. Infinities end up here as well.
    if (scaled >= 2147483647.0)
        whole = 2147483647;
    else if (scaled <= -2147483648.0)
        whole = -2147483647 - 1;
    else
        whole = static_cast<std::int32_t>(scaled);
    // The cast cuts towards zero, so the fraction has the sign of the value and each direction
    // needs its own test. The extra limits on whole stop a saturated value from overflowing by one
    // more step.
    const double fraction = scaled - whole;
    if (fraction >= 0.5 && whole < 2147483647)
        ++whole;
    else if (fraction <= -0.5 && whole > -2147483647 - 1)
        --whole;
    return whole / scale;
}

namespace {

// Reads the current angle on each call, so nothing cached has to be refreshed after
// SetGlobalBeamAngle. The default 25 degrees gives about 0.9063.
double CosBeam()
{
    return std::cos(GetGlobalBeamAngle() / kDegreesPerRadian);
}

}  // namespace

// At 25 degrees a beam distance of 10 gives 9.06.
double BeamToVertical(double distance)
{
    return RoundHalfAwayFromZero(distance * CosBeam(), 2);
}

// Inverse of BeamToVertical apart from rounding: at 25 degrees a vertical distance of 10 gives
// 11.03. An angle near 90 degrees brings the divisor close to zero, and the result then saturates
// in the rounding.
double VerticalToBeam(double distance)
{
    return RoundHalfAwayFromZero(distance / CosBeam(), 2);
}

double BeamToVerticalDigits(int digits, double distance)
{
    return RoundHalfAwayFromZero(distance * CosBeam(), digits);
}

double VerticalToBeamFine(double distance)
{
    return RoundHalfAwayFromZero(distance / CosBeam(), 5);
}
