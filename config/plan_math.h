// Rounding, division and integer-conversion rules of the planning model, kept
// in one place so that every planning file rounds and divides the same way.
//
// Rounding follows the formula order as written: "to 0.01" is half away
// applied to 100 x, then divided by 100.
//
// Divisions: a division whose two operands are both integers (counts,
// intervals, beams, loads, pings, integer constants) is an integer division
// that truncates towards zero (IDiv); a division with a real operand (cell
// sizes, distances, frequencies in Hz, intermediate real values) is a real
// division (Div). A divisor of 0, or one too small for a finite result (below
// kTinyDivisor in size: 1e-300, a subnormal value), comes only from a plan or
// a record read from outside (a ".dep" file, an instrument's or a data file's
// records); it counts as 1, and a quotient that is still not finite (an
// infinite or NaN operand) gives 0, so a damaged plan gives finite numbers
// instead of a crash or an infinity. No quantity of a valid plan that the
// model divides by comes near kTinyDivisor, so their results are unchanged.
//
// Integer results: a non-finite value converts to 0; a finite value outside
// the 32-bit range is held at its end. Results "as 16 bits" keep the low 16
// bits of the 32-bit value.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "config/record_helpers.h"

namespace planmath {

// Smallest integer not below x.
inline double Up(double x) { return std::ceil(x); }

// Largest integer not above x.
inline double Down(double x) { return std::floor(x); }

// Nearest integer, halves away from zero. A non-finite value gives 0.
inline double HalfAway(double x)
{
    if (!std::isfinite(x))
        return 0.0;
    return RoundHalfAwayFromZero(x, 0);
}

// Half away to 10^-digits: HalfAway(x × 10^digits) / 10^digits.
inline double ToStep(double x, int digits)
{
    if (!std::isfinite(x))
        return 0.0;
    return RoundHalfAwayFromZero(x, digits);
}

// Divisors smaller than this in size count as 0 (see above). Every divisor of
// the model is a frequency, rate, size, distance, interval or a value made of
// them, many orders of magnitude larger in any plan an instrument can run.
constexpr double kTinyDivisor = 1e-9;

// Real division; a zero or tiny divisor counts as 1, a non-finite quotient
// gives 0.
inline double Div(double a, double b)
{
    const double q = std::fabs(b) < kTinyDivisor ? a : a / b;
    return std::isfinite(q) ? q : 0.0;
}

// Integer division truncating towards zero; a zero divisor counts as 1.
inline std::int64_t IDiv(std::int64_t a, std::int64_t b)
{
    if (b == 0)
        return a;
    if (b == -1)
        return -a;
    return a / b;
}

// Whole value of x as 32 bits: non-finite gives 0, out of range is held at
// the nearer end of the range; the fraction is cut off towards zero.
inline std::int32_t ToInt32(double x)
{
    if (!std::isfinite(x))
        return 0;
    if (x >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

// Low 16 bits of a 32-bit value, as the 16-bit registers keep them.
inline std::int16_t Low16(std::int64_t x) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(x & 0xFFFF)); }

// Whole value of x kept as 16 bits.
inline std::int16_t ToInt16(double x) { return Low16(ToInt32(x)); }

}  // namespace planmath
