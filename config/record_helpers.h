// Small helpers shared by the communication code, the data records and files,
// the planning model and the dialogs: instrument error texts, message joining,
// fixed-width text fields, byte texts and patterns, and distance conversions
// along the slanted beams with the process-wide beam angle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/structures.h"

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

// The text of an instrument error code: empty for 0; otherwise "\r[code] "
// followed by the code's text, or for a code the instrument does not define,
// "Unkown error." and the string-table text of extraId (nothing when extraId
// is 0 or the table has no such text).
std::string GetErrorText(std::int16_t code, unsigned extraId = 0);

// String-table text of id1, then text, then string-table text of id2; a part
// whose id is 0 or whose text is null is left out.
std::string ComposeMessage(unsigned id1, const char* text, unsigned id2);
// The same with five parts in the order id1, text1, id2, text2, id3.
std::string ComposeMessage5(unsigned id1, const char* text1, unsigned id2, const char* text2, unsigned id3);

// Eight characters "1" or "0" for bits 7 down to 0 of value (higher bits ignored).
std::string ByteToBinaryText(unsigned value);

// Fills the field with zeros, then copies the first min(text length, width)
// characters; no terminator when the text fills the field.
void CopyToField(MutableByteView field, std::string_view text);
void CopyToField(BYTE* destination, std::string_view text, std::size_t width);

// The first position in the range at which the pattern (without terminator)
// occurs completely inside it; nullptr when absent or when the range is
// shorter than the pattern. An empty pattern is found at the range start.
const BYTE* FindPattern(const BYTE* rangeStart, const char* pattern, std::size_t rangeLength);
// The same, as an offset into the view; -1 when absent.
long FindPattern(ByteView range, std::string_view pattern);

// True when the first count characters (up to the first zero) contain
// "Z-Izuvu", or begin with "N" followed by a decimal digit.
bool IsBTrackText(const char* characters, int count);

// ---------------------------------------------------------------------------
// The process-wide beam angle (g_BeamAngle) and the distance conversions
// ---------------------------------------------------------------------------

constexpr double kDefaultBeamAngle = 25.0;

// The beam angle in degrees against the instrument's axis used by the distance
// conversions. Safe to read and set from any thread.
double GetGlobalBeamAngle();
void SetGlobalBeamAngle(double degrees);
// Back to 25.0 (a new document, and tests).
void ResetGlobalBeamAngle();

// Rounds value to 10^-digits, halves away from zero, through a 32-bit integer
// of the scaled value (saturated at the 32-bit range; NaN gives 0).
double RoundHalfAwayFromZero(double value, int digits);

// distance × cos(beam angle), to 0.01.
double BeamToVertical(double distance);
// distance / cos(beam angle), to 0.01.
double VerticalToBeam(double distance);
// distance × cos(beam angle), to 10^-digits (digits below 0 count as 0).
double BeamToVerticalDigits(int digits, double distance);
// distance / cos(beam angle), to 0.00001.
double VerticalToBeamFine(double distance);
