/*
 * Cuts the client's printed text into views and copies them into fixed-size fields or a caller's
 * buffer. ParseLinkDetails splits the line at tabs and its settings at semicolons, and the copies
 * into the record go through CopyToBuffer, which keeps them in bounds. The views point into the
 * caller's text, so that text must outlive them.
 */
#include "service_link/link_text.h"

#include <climits>
#include <cstring>
#include <vector>

#include "platform/format.h"

namespace brinemar {
namespace {

// Field of at most N - 1 bytes and its terminating zero.
template <std::size_t N>
void CopyField(std::string_view text, char (&field)[N])
{
    CopyToBuffer(text, field, static_cast<int>(N));
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Gives at least one part, even for empty text, which is why ParseLinkDetails may read fields[0]
// unchecked. Empty parts are kept, so "a;;b" gives three and later positions do not shift.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Length of the settings part in front of the data folder.
constexpr std::size_t kDataFolderPrefix = 12;
constexpr std::size_t kDataFolderPart = 4;

}  // namespace

void CopyToBuffer(std::string_view text, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    // With size 4, "abcdef" is stored as "abc" and a zero. The cut counts bytes, so it can fall
    // inside a multi-byte character.
    std::size_t n = text.size() < static_cast<std::size_t>(size - 1) ? text.size() : static_cast<std::size_t>(size - 1);
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (n > 0)
        std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

std::string_view TrimRight(std::string_view text)
{
    std::size_t end = text.find_last_not_of(" \t\r\n\v\f");
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

int LeadingNumber(std::string_view text)
{
    long value = plat::AtoI(text);
    // The limits are applied before the cast, which would otherwise change a value that does not
    // fit.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

LinkDetails ParseLinkDetails(std::string_view output)
{
    LinkDetails details;
    std::memset(&details, 0, sizeof details);

    if (!output.empty() && output.back() == '\n')
        output.remove_suffix(1);
    // Comes after the line feed, so that a CR LF ending is removed whole and no CR is left on the
    // last field.
    if (!output.empty() && output.back() == '\r')
        output.remove_suffix(1);

    std::vector<std::string_view> fields = Split(output, '\t');
    CopyField(fields[0], details.name);
    // A missing field keeps its zero from the memset, and any word but "true", in any letter case,
    // reads as false.
    if (fields.size() > 1)
        details.enabled = EqualsIgnoringCase(fields[1], "True");
    if (fields.size() > 2)
        details.running = EqualsIgnoringCase(fields[2], "True");
    if (fields.size() > 3) {
        CopyField(fields[3], details.settings);
        std::vector<std::string_view> parts = Split(fields[3], ';');
        // A part of 12 characters or fewer leaves the folder empty; one of 20 gives its last 8.
        // The parts come from the full field, so a settings text cut to 767 bytes in the record
        // does not affect the folder.
        if (parts.size() > kDataFolderPart && parts[kDataFolderPart].size() > kDataFolderPrefix)
            CopyField(parts[kDataFolderPart].substr(kDataFolderPrefix), details.dataFolder);
    }
    return details;
}

}  // namespace brinemar
