/*
 * Works out what the terminal shows and sends, without touching a widget or the port. Append adds
 * bytes as text or as a hexadecimal dump, according to m_bBinaryMode, and returns the first
 * changed position, so the caller redraws only from there. Text and colours are parallel arrays of
 * equal length, and a change to one has to be made in the other as well. The command functions
 * keep no state; ReadCommandFile only lists steps for the caller to send.
 */
#include "dialogs/term_screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/file.h"

namespace {

constexpr char32_t kAckMark = 0x00B6;   // pilcrow
constexpr char32_t kNakMark = 0x00A7;   // section sign

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that IsHexDigit accepts; anything else falls through to the last line and
// gives a meaningless value.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// Handles code points up to U+FFFF, which is enough because the screen holds none above 0xFF. The
// pilcrow 0xB6 becomes 0xC2 0xB6.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// The result 0 can stand for "show nothing" because a zero byte itself shows as a dot. Bytes from
// 0xA0 up keep their value as the Latin-1 code point, so a received 0xB6 looks the same as the
// acknowledge mark.
char32_t TermTextChar(BYTE b)
{
    if (b == 0x06)
        return kAckMark;
    if (b == 0x15)
        return kNakMark;
    if (b == '\n')
        return 0;
    // Tabs and the other blank controls stay; every other control byte is a dot.
    if (b == '\t' || b == 0x0B || b == 0x0C)
        return b;
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xA0))
        return U'.';
    return b;
}

// Every byte gives exactly one character, with no exception for tabs or line feeds:
// AppendBinaryMode works out from the line's length how many bytes it holds.
char32_t TermDumpChar(BYTE b)
{
    if (b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xA0))
        return U'.';
    return b;
}

// ---- The pane ----------------------------------------------------------------

void CTermScreen::Clear()
{
    m_text.clear();
    m_colours.clear();
}

std::string CTermScreen::Utf8() const
{
    std::string out;
    out.reserve(m_text.size());
    for (char32_t c : m_text)
        AppendUtf8(out, c);
    return out;
}

void CTermScreen::Insert(std::size_t at, const std::u32string& text, COLORREF colour)
{
    m_text.insert(at, text);
    m_colours.insert(m_colours.begin() + static_cast<std::ptrdiff_t>(at), text.size(), colour);
}

// Overwrites in place without changing the length. The whole range has to exist already, or the
// fill would run past the end of the colours.
void CTermScreen::Replace(std::size_t at, const std::u32string& text, COLORREF colour)
{
    m_text.replace(at, text.size(), text);
    std::fill_n(m_colours.begin() + static_cast<std::ptrdiff_t>(at), text.size(), colour);
}

std::size_t CTermScreen::Append(const BYTE* bytes, std::size_t count, COLORREF colour)
{
    // Starts at the old end, meaning that nothing shown before has changed; the two modes move it
    // back when they alter earlier text.
    std::size_t first = m_text.size();
    if (count == 0 || bytes == nullptr)
        return first;
    if (m_bBinaryMode)
        AppendBinaryMode(bytes, count, colour, first);
    else
        AppendTextMode(bytes, count, colour, first);
    return first;
}

// New characters collect in `out`, so a backspace first removes what came in the same call. With
// "AB" in the pane, the bytes X, 08, 08, Y cancel the X, remove the B and leave "AY", with `first`
// at 1.
void CTermScreen::AppendTextMode(const BYTE* bytes, std::size_t count, COLORREF colour, std::size_t& first)
{
    std::u32string out;
    out.reserve(count);
    // Backspaces with nothing of their own before them remove characters
    // already in the pane.
    std::size_t eraseFromPane = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const BYTE b = bytes[i];
        if (b == 0x08) {
            if (!out.empty())
                out.pop_back();
            else
                ++eraseFromPane;
            continue;
        }
        // A carriage return ends the line; the line feed that follows it is
        // dropped, so each line break is shown once.
        if (b == '\r') {
            // The break is added without looking at the next byte, so a "\r\n" split over two
            // calls still gives one break. A line feed alone shows nothing.
            out += U'\n';
            continue;
        }
        if (const char32_t c = TermTextChar(b); c != 0)
            out += c;
    }
    // Surplus backspaces stop at an empty pane. Line breaks and characters of either colour are
    // removed alike.
    const std::size_t erase = std::min(eraseFromPane, m_text.size());
    if (erase > 0) {
        m_text.resize(m_text.size() - erase);
        m_colours.resize(m_text.size());
    }
    first = m_text.size();
    Insert(m_text.size(), out, colour);
}

// A dump line has 51 columns for the hex part, then one character for each byte. Byte k starts at
// column 3k, plus 1 from the ninth byte on for the gap in the middle; the sixteenth ends at column
// 48, leaving two blanks before the characters.
void CTermScreen::AppendBinaryMode(const BYTE* bytes, std::size_t count, COLORREF colour, std::size_t& first)
{
    // The last line is continued when it is a dump line with room left.
    const std::size_t lastBreak = m_text.rfind(U'\n');
    std::size_t lineStart = lastBreak == std::u32string::npos ? 0 : lastBreak + 1;
    std::size_t lineLength = m_text.size() - lineStart;
    // Length alone marks an open dump line: 51 to 66 characters. One of 54 holds 3 bytes, and the
    // next goes to column 9.
    bool lineOpen = lineLength >= kHexWidth && lineLength < kHexWidth + kBytesPerLine;
    std::size_t filled = lineOpen ? lineLength - kHexWidth : 0;
    if (!lineOpen && lineLength > 0) {
        // Text that is no dump line ends before the dump begins.
        first = std::min(first, m_text.size());
        Insert(m_text.size(), U"\n", colour);
    }
    // The next hex pair overwrites blanks that are already on screen, so the redraw has to begin
    // at that column and not at the end of the text.
    if (lineOpen)
        first = std::min(first, lineStart + 3 * filled + (filled >= 8 ? 1 : 0));

    for (std::size_t i = 0; i < count; ++i) {
        if (!lineOpen) {
            lineStart = m_text.size();
            first = std::min(first, lineStart);
            // The hex area is laid out as blanks first, so the character column can grow at the
            // line's end while the pairs are filled in.
            Insert(lineStart, std::u32string(kHexWidth, U' '), colour);
            lineOpen = true;
            filled = 0;
        }
        char hex[4];
        // A space, two digits and the terminator fill the four-byte buffer exactly.
        std::snprintf(hex, sizeof hex, " %2.2x", static_cast<unsigned>(bytes[i]));
        const std::u32string hexText(hex, hex + 3);
        Replace(lineStart + 3 * filled + (filled >= 8 ? 1 : 0), hexText, colour);
        Insert(m_text.size(), std::u32string(1, TermDumpChar(bytes[i])), colour);
        if (++filled == kBytesPerLine) {
            Insert(m_text.size(), U"\n", colour);
            lineOpen = false;
        }
    }
}

// ---- Commands -----------------------------------------------------------------

std::vector<BYTE> TermCommandBytes(const std::string& text, bool hexCommands)
{
    std::vector<BYTE> out;
    if (!hexCommands) {
        out.reserve(text.size());
        // Only a to z are changed, so bytes outside ASCII pass as they are, whatever the locale.
        for (char c : text)
            out.push_back(static_cast<BYTE>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
        return out;
    }
    // Digits are gathered before pairing, so separators do not keep pairs apart: "1 23" gives 0x12
    // and 0x03.
    std::string digits;
    for (char c : text)
        if (IsHexDigit(c))
            digits += c;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        int value = HexValue(digits[i]);
        if (i + 1 < digits.size())
            value = value * 16 + HexValue(digits[i + 1]);
        out.push_back(static_cast<BYTE>(value));
    }
    return out;
}

bool ReadCommandFile(const std::string& path, bool binaryMode, std::vector<TermSendStep>& steps)
{
    steps.clear();
    // The match is case-sensitive and covers the whole path, folder names included.
    if (path.find(".txt") != std::string::npos) {
        plat::TextFileReader reader;
        if (!reader.Open(path))
            return false;
        std::string line;
        // Empty lines are sent too, as a bare "\r\n". With hex commands on, the added line end is
        // dropped, as it holds no hex digits.
        while (reader.ReadLine(line))
            steps.push_back({line + "\r\n", true, 250, {}});
        return true;
    }
    if (binaryMode) {
        // Only whether it opens is checked here; the sender reads it in pieces.
        plat::BinaryFile file;
        if (!file.Open(path, plat::BinaryFile::ModeRead))
            return false;
        steps.push_back({{}, false, 0, path});
        return true;
    }
    plat::TextFileReader reader;
    if (!reader.Open(path))
        return false;
    std::string line;
    // The line goes out without a line end. An empty file yields no step but still counts as read.
    if (reader.ReadLine(line))
        steps.push_back({line, true, 0, {}});
    return true;
}
