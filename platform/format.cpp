#include "format.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace plat {
namespace {

locale_t CLocale()
{
    // Created once, never freed: it lives as long as the process.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Switches the calling thread to the "C" locale for its lifetime.
class ScopedCLocale {
public:
    ScopedCLocale() : previous_(uselocale(CLocale())) {}
    ~ScopedCLocale() { uselocale(previous_); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous_;
};

void AppendFormatV(std::string& out, const char* fmt, va_list args)
{
    ScopedCLocale cLocale;
    char stackBuf[256];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(stackBuf, sizeof stackBuf, fmt, copy);
    va_end(copy);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof stackBuf) {
        out.append(stackBuf, static_cast<size_t>(n));
        return;
    }
    size_t oldSize = out.size();
    out.resize(oldSize + static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data() + oldSize, static_cast<size_t>(n) + 1, fmt, args);
    out.resize(oldSize + static_cast<size_t>(n));
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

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

bool ParseDouble(std::string_view text, double& value)
{
    std::string s = ZeroTerminated(text);
    const char* begin = s.c_str();
    while (IsBlank(*begin))
        ++begin;
    if (*begin == '\0')
        return false;
    char* end = nullptr;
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

double AtoF(std::string_view text)
{
    std::string s = ZeroTerminated(text);
    return strtod_l(s.c_str(), nullptr, CLocale());
}

long AtoI(std::string_view text)
{
    std::string s = ZeroTerminated(text);
    return strtol_l(s.c_str(), nullptr, 10, CLocale());
}

}  // namespace plat
