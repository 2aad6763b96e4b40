/*
 * Formats and parses numbers by the rules of the "C" locale, whatever locale the program runs in.
 * The formatting functions all end in AppendFormatV, which first lets AppendFast write the text
 * directly; if that gives up, the partial text is cut off again and vsnprintf does the whole job
 * under a ScopedCLocale. The parsers copy their text to get a terminator and hand the shared
 * locale object to the C library's "_l" functions, so they leave the thread's locale alone.
 * ParseDouble and ParseInt demand that the whole text is a number, while AtoF and AtoI accept a
 * prefix.
 */
#include "format.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace plat {
namespace {

// A local static is initialised once even when several threads make the first call together.
locale_t CLocale()
{
    // Created once, never freed: it lives as long as the process.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Switches the calling thread to the "C" locale for its lifetime.
class ScopedCLocale {
public:
    // uselocale changes the calling thread only and returns what was set before, which the
    // destructor puts back; the object must therefore end on the thread that made it.
    ScopedCLocale() : previous_(uselocale(CLocale())) {}
    ~ScopedCLocale() { uselocale(previous_); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous_;
};

// One conversion of a format: flags, width and precision as printf reads them.
struct Spec {
    bool left = false, plus = false, space = false, zero = false;
    int width = 0;
    // -1 means that no precision was given, which differs from an explicit 0: "%d" prints zero as
    // "0", "%.0d" prints no digits for it.
    int precision = -1;
};

// Pads the sign and digits of a number to the width as printf does.
void AppendPadded(std::string& out, const Spec& spec, char sign, const char* digits, std::size_t n, bool zeroPad)
{
    const std::size_t body = n + (sign ? 1 : 0);
    // Compared before subtracting, because the unsigned difference would wrap. For "%08d" and -42,
    // n is 2 and body is 3, so pad is 5 and the text becomes "-0000042".
    const std::size_t pad = spec.width > 0 && static_cast<std::size_t>(spec.width) > body ? spec.width - body : 0;
    if (!spec.left && !zeroPad)
        out.append(pad, ' ');
    if (sign)
        out.push_back(sign);
    // Zeros stand between the sign and the digits, while blanks go in front of the sign.
    if (!spec.left && zeroPad)
        out.append(pad, '0');
    out.append(digits, n);
    if (spec.left)
        out.append(pad, ' ');
}

// The common conversions (%d %i %u %x %X %c %s %f and %%, with the flags
// "-+ 0", a width and a precision) written directly, with the same bytes as
// printf in the C locale. False for anything else; the caller then formats
// the whole text with the C library.
bool AppendFast(std::string& out, const char* fmt, va_list args)
{
    char buf[400];
    for (const char* p = fmt; *p;) {
        if (*p != '%') {
            const char* q = std::strchr(p, '%');
            const std::size_t n = q ? static_cast<std::size_t>(q - p) : std::strlen(p);
            out.append(p, n);
            p += n;
            continue;
        }
        ++p;
        if (*p == '%') {
            out.push_back('%');
            ++p;
            continue;
        }
        Spec spec;
        for (;; ++p) {
            if (*p == '-') spec.left = true;
            else if (*p == '+') spec.plus = true;
            else if (*p == ' ') spec.space = true;
            else if (*p == '0') spec.zero = true;
            else break;
        }
        // Stops as soon as the width reaches 1000, so a long run of digits cannot overflow the
        // int; the check below then leaves such a format to the C library.
        while (*p >= '0' && *p <= '9' && spec.width < 1000)
            spec.width = spec.width * 10 + (*p++ - '0');
        if (*p == '.') {
            ++p;
            spec.precision = 0;
            while (*p >= '0' && *p <= '9' && spec.precision < 100)
                spec.precision = spec.precision * 10 + (*p++ - '0');
        }
        if (spec.width >= 1000 || spec.precision >= 100)
            return false;
        // Length modifiers, '*' and '#' arrive here as the conversion and end in the default case,
        // as does the terminator after a lone '%' at the end.
        const char conversion = *p++;
        switch (conversion) {
        case 'd': case 'i': case 'u': case 'x': case 'X': {
            unsigned long long magnitude;
            char sign = 0;
            if (conversion == 'd' || conversion == 'i') {
                const long long v = va_arg(args, int);
                // v is wider than int, so negating INT_MIN stays in range.
                magnitude = v < 0 ? static_cast<unsigned long long>(-v) : static_cast<unsigned long long>(v);
                sign = v < 0 ? '-' : (spec.plus ? '+' : (spec.space ? ' ' : 0));
            } else {
                magnitude = va_arg(args, unsigned int);
            }
            char digits[64];
            std::size_t n = 0;
            if (!(spec.precision == 0 && magnitude == 0)) {
                const int base = conversion == 'x' || conversion == 'X' ? 16 : 10;
                n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, magnitude, base).ptr - digits);
                if (conversion == 'X')
                    for (std::size_t i = 0; i < n; ++i)
                        if (digits[i] >= 'a')
                            digits[i] = static_cast<char>(digits[i] - 'a' + 'A');
            }
            if (spec.precision > static_cast<int>(n)) {
                const std::size_t zeros = spec.precision - n;
                std::memmove(digits + zeros, digits, n);
                std::memset(digits, '0', zeros);
                n += zeros;
            }
            // For integers a precision switches the zero flag off: "%05.2d" with 7 gives three
            // blanks and "07". The 'f' case keeps the flag.
            AppendPadded(out, spec, sign, digits, n, spec.zero && !spec.left && spec.precision < 0);
            break;
        }
        case 'f': {
            const double v = va_arg(args, double);
            if (!std::isfinite(v))
                return false;
            const int precision = spec.precision < 0 ? 6 : spec.precision;
            // The sign is taken off here and read with signbit below, so -0.0 still gets its
            // minus. A number too long for buf sets r.ec and goes to the C library.
            const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, precision);
            if (r.ec != std::errc())
                return false;
            const char sign = std::signbit(v) ? '-' : (spec.plus ? '+' : (spec.space ? ' ' : 0));
            AppendPadded(out, spec, sign, buf, static_cast<std::size_t>(r.ptr - buf), spec.zero && !spec.left);
            break;
        }
        case 's': {
            const char* text = va_arg(args, const char*);
            if (!text)
                return false;
            // With a precision the text needs no terminator, since strnlen looks at no more than
            // that many bytes.
            std::size_t n = spec.precision < 0 ? std::strlen(text) : strnlen(text, static_cast<std::size_t>(spec.precision));
            const Spec plain{spec.left, false, false, false, spec.width, -1};
            AppendPadded(out, plain, 0, text, n, false);
            break;
        }
        case 'c': {
            const char c = static_cast<char>(va_arg(args, int));
            const Spec plain{spec.left, false, false, false, spec.width, -1};
            AppendPadded(out, plain, 0, &c, 1, false);
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// A "%s" argument must not point into out, whose buffer can move while it grows.
void AppendFormatV(std::string& out, const char* fmt, va_list args)
{
    {
        const std::size_t before = out.size();
        va_list copy;
        // AppendFast takes its arguments from a copy, so args still stands at the first one if the
        // second route is needed.
        va_copy(copy, args);
        const bool done = AppendFast(out, fmt, copy);
        va_end(copy);
        if (done)
            return;
        out.resize(before);
    }
    ScopedCLocale cLocale;
    char stackBuf[256];
    va_list copy;
    va_copy(copy, args);
    // The result is the full length without the terminator, even when the text was cut. A length
    // of 255 just fits stackBuf; 256 needs the second pass.
    int n = std::vsnprintf(stackBuf, sizeof stackBuf, fmt, copy);
    va_end(copy);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof stackBuf) {
        out.append(stackBuf, static_cast<size_t>(n));
        return;
    }
    size_t oldSize = out.size();
    // The extra byte takes the terminator that vsnprintf writes; the last resize drops it again.
    out.resize(oldSize + static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data() + oldSize, static_cast<size_t>(n) + 1, fmt, args);
    out.resize(oldSize + static_cast<size_t>(n));
}

// The set isspace has in the "C" locale, but independent of the current locale and defined for
// negative char values too.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A string_view need not end in a zero byte, which the C parsers need to know where to stop.
std::string ZeroTerminated(std::string_view text)
{
    return std::string(text);
}

}  // namespace

std::string FormatV(const char* fmt, va_list args)
{
    std::string out;
    AppendFormatV(out, fmt, args);
    return out;
}

std::string Format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string out;
    AppendFormatV(out, fmt, args);
    va_end(args);
    return out;
}

void AppendFormat(std::string& out, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    AppendFormatV(out, fmt, args);
    va_end(args);
}

// " 1.5 " gives 1.5, while "1.5x" fails because something other than blanks follows the number.
bool ParseDouble(std::string_view text, double& value)
{
    std::string s = ZeroTerminated(text);
    const char* begin = s.c_str();
    while (IsBlank(*begin))
        ++begin;
    if (*begin == '\0')
        return false;
    char* end = nullptr;
    // A successful call does not reset errno, so an old ERANGE would otherwise reject a good
    // number.
    errno = 0;
    double v = strtod_l(begin, &end, CLocale());
    if (end == begin || errno == ERANGE)
        return false;
    while (IsBlank(*end))
        ++end;
    if (*end != '\0')
        return false;
    value = v;
    return true;
}

// Takes the same steps as ParseDouble. The base goes straight to strtoll_l, so 0 lets the prefix
// decide: "0x1F" then gives 31.
bool ParseInt(std::string_view text, long long& value, int base)
{
    std::string s = ZeroTerminated(text);
    const char* begin = s.c_str();
    while (IsBlank(*begin))
        ++begin;
    if (*begin == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll_l(begin, &end, base, CLocale());
    if (end == begin || errno == ERANGE)
        return false;
    while (IsBlank(*end))
        ++end;
    if (*end != '\0')
        return false;
    value = v;
    return true;
}

// Range errors are not reported: a number too large for a double comes back as infinity.
double AtoF(std::string_view text)
{
    std::string s = ZeroTerminated(text);
    return strtod_l(s.c_str(), nullptr, CLocale());
}

// strtol_l clamps a number out of range to LONG_MIN or LONG_MAX.
long AtoI(std::string_view text)
{
    std::string s = ZeroTerminated(text);
    return strtol_l(s.c_str(), nullptr, 10, CLocale());
}

}  // namespace plat
