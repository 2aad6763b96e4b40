// The terminal's logic without a screen: what its text pane shows for the
// bytes that arrive or are echoed (text with backspaces and marks for the
// acknowledges, or a hexadecimal dump of 16 bytes a line), the bytes a
// command line sends, and what a command file sends.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "document/color_scheme.h"
#include "platform/win_types.h"

// The terminal pane's text with a colour per character. Lines end with "\n".
class CTermScreen {
public:
    // Colours of received and echoed bytes (0x00BBGGRR).
    static constexpr COLORREF kReceived = 0x008000;
    static constexpr COLORREF kEcho = 0xFF0000;
    // The hexadecimal area of a dump line and the bytes a line holds.
    static constexpr std::size_t kHexWidth = 51;
    static constexpr std::size_t kBytesPerLine = 16;

    // Appends bytes in a colour; returns the first position whose text
    // changed (everything from there to the end must be shown again).
    std::size_t Append(const BYTE* bytes, std::size_t count, COLORREF colour);
    std::size_t Append(const std::string& bytes, COLORREF colour)
    {
        return Append(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), colour);
    }
    void Clear();

    // Binary mode shows a hexadecimal dump; switching it leaves the text as it is.
    bool m_bBinaryMode = false;

    const std::u32string& Text() const { return m_text; }
    const std::vector<COLORREF>& Colours() const { return m_colours; }
    // The text in UTF-8 (the marks as "\u00b6" and "\u00a7").
    std::string Utf8() const;
    std::size_t Size() const { return m_text.size(); }

private:
    void AppendTextMode(const BYTE* bytes, std::size_t count, COLORREF colour, std::size_t& first);
    void AppendBinaryMode(const BYTE* bytes, std::size_t count, COLORREF colour, std::size_t& first);
    void Insert(std::size_t at, const std::u32string& text, COLORREF colour);
    void Replace(std::size_t at, const std::u32string& text, COLORREF colour);

    std::u32string m_text;
    std::vector<COLORREF> m_colours;
};

// The character a received byte shows as in the text pane (0 for a line
// feed, which is dropped); the marks of the acknowledge and refusal bytes.
char32_t TermTextChar(BYTE b);
// The character of a byte in the character column of a dump.
char32_t TermDumpChar(BYTE b);

// The bytes a command line sends: with hex commands the hexadecimal digits
// of the text read in pairs (a last single digit alone), everything else
// dropped; otherwise the text in upper case, without a line end added.
std::vector<BYTE> TermCommandBytes(const std::string& text, bool hexCommands);

// One step of a command file: bytes to send, whether they go as a command
// line (upper case or hex, echoed) or raw, and the pause after them (ms).
struct TermSendStep {
    std::string text;
    bool commandLine = true;
    unsigned pauseMs = 0;
    // Set instead of text: the whole file is sent raw, in pieces.
    std::string rawFile;
};

// The steps of a command file. A path containing ".txt" sends each line with
// "\r\n" as a command line and pauses 250 ms after it; any other file is sent
// whole and raw in binary mode, or its first line as a command line
// otherwise. False when the file cannot be read (nothing is sent).
bool ReadCommandFile(const std::string& path, bool binaryMode, std::vector<TermSendStep>& steps);
