// The terminal's pane and sending rules without a screen: text with
// backspaces, line ends and marks; the hexadecimal dump and its continued
// lines; the bytes of text and hex command lines; command files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/term_screen.h"
#include "support/temp_dir.h"

namespace {

std::string Show(CTermScreen& screen, const std::vector<std::string>& arrivals, bool binary = false)
{
    screen.m_bBinaryMode = binary;
    for (const std::string& a : arrivals)
        screen.Append(a, CTermScreen::kReceived);
    return screen.Utf8();
}

struct TextCase {
    const char* name;
    std::string before;                  // already in the pane
    std::vector<std::string> arrivals;   // arriving in these pieces
    std::string shown;
};

TEST(TermScreen, TextModeShowsBytesAsTheyArrive)
{
    const TextCase cases[] = {
        {"backspace removes the character before it", "", {"ab\bc"}, "ac"},
        {"backspace in a later piece removes from the pane", "", {"ab", "\bc"}, "ac"},
        {"leading backspaces remove from the pane's end", "xyz", {"\b\bq"}, "xq"},
        {"never beyond the start", "x", {"\b\b\bq"}, "q"},
        {"CR LF is one line break", "", {"12\r\n3"}, "12\n3"},
        {"a lone CR breaks the line", "", {"1\r2"}, "1\n2"},
        {"a lone LF is dropped", "", {"1\n2"}, "12"},
        {"acknowledge and refusal marks", "", {std::string("A\x06\x15", 3)}, "A\u00b6\u00a7"},
        {"other controls are dots, tabs stay", "", {std::string("a\x01\tb\x1b\x7f", 6)}, "a.\tb.."},
        {"nothing arrives", "ab", {""}, "ab"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTermScreen screen;
        screen.Append(c.before, CTermScreen::kEcho);
        EXPECT_EQ(Show(screen, c.arrivals), c.shown);
    }
}

TEST(TermScreen, ColoursFollowWhoseBytesTheyAre)
{
    CTermScreen screen;
    screen.Append("MC", CTermScreen::kEcho);
    const std::size_t first = screen.Append("\x06\x06", CTermScreen::kReceived);
    EXPECT_EQ(first, 2u);
    const std::vector<COLORREF> expected = {CTermScreen::kEcho, CTermScreen::kEcho, CTermScreen::kReceived,
                                            CTermScreen::kReceived};
    EXPECT_EQ(screen.Colours(), expected);
    // A backspace reports the change where the removed text was.
    EXPECT_EQ(screen.Append("\b", CTermScreen::kReceived), 3u);
}

// " %2.2x" per byte, one more space after the eighth, 51 characters of hex,
// the characters, then the line break.
std::string DumpLine(const std::string& bytes, bool complete)
{
    std::string hex;
    std::string chars;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char piece[4];
        std::snprintf(piece, sizeof piece, " %02x", static_cast<unsigned char>(bytes[i]));
        hex += piece;
        if (i == 7)
            hex += ' ';
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        chars += (b < 0x20 || b == 0x7F) ? '.' : static_cast<char>(b);
    }
    hex.resize(51, ' ');
    return hex + chars + (complete ? "\n" : "");
}

TEST(TermScreen, BinaryModeDumpsSixteenBytesALine)
{
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += static_cast<char>(0x30 + i);   // '0' .. 'C'
    twenty[3] = '\x06';

    CTermScreen screen;
    EXPECT_EQ(Show(screen, {twenty}, true), DumpLine(twenty.substr(0, 16), true) + DumpLine(twenty.substr(16), false));
    // The first line, worked out by hand.
    EXPECT_EQ(screen.Utf8().substr(0, 67),
              " 30 31 32 06 34 35 36 37  38 39 3a 3b 3c 3d 3e 3f  012.456789:;<=>?");

    // Four more continue the short line; its first change is its ninth byte's place.
    const std::size_t lineStart = 68;
    EXPECT_EQ(screen.Append("WXYZ", CTermScreen::kReceived), lineStart + 3 * 4);
    EXPECT_EQ(screen.Utf8(), DumpLine(twenty.substr(0, 16), true) + DumpLine(twenty.substr(16) + "WXYZ", false));

    // Arriving a byte at a time gives the same dump as at once.
    CTermScreen piecewise;
    piecewise.m_bBinaryMode = true;
    for (char c : twenty + "WXYZ")
        piecewise.Append(std::string(1, c), CTermScreen::kReceived);
    EXPECT_EQ(piecewise.Utf8(), screen.Utf8());

    // Sixteen more complete the line and start the next.
    screen.Append(std::string(9, 'k'), CTermScreen::kReceived);
    const std::string expected = DumpLine(twenty.substr(0, 16), true) +
                                 DumpLine(twenty.substr(16) + "WXYZkkkkkkkk", true) + DumpLine("k", false);
    EXPECT_EQ(screen.Utf8(), expected);
}

TEST(TermScreen, BinaryDumpStartsOnItsOwnLineAfterText)
{
    CTermScreen screen;
    screen.Append("hello", CTermScreen::kEcho);
    screen.m_bBinaryMode = true;
    screen.Append("A", CTermScreen::kReceived);
    EXPECT_EQ(screen.Utf8(), "hello\n" + DumpLine("A", false));
}

TEST(TermScreen, CommandBytes)
{
    const struct {
        const char* text;
        bool hex;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"mc", false, {'M', 'C'}},
        {"Id\r\n", false, {'I', 'D', '\r', '\n'}},
        {"a5 0 1", true, {0xA5, 0x01}},
        {"A5-00-1F g7", true, {0xA5, 0x00, 0x1F, 0x07}},
        {"abc", true, {0xAB, 0x0C}},
        {"xyz", true, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TermCommandBytes(c.text, c.hex), c.bytes);
    }
}

TEST(TermScreen, CommandFiles)
{
    testsupport::TempDir dir;
    const std::string text = dir.Write("setup.txt", "id\r\nmc\n\nst\r\n");
    const std::string other = dir.Write("wake.xqc", std::string("\xA5\x01\r\nsecond", 10));

    std::vector<TermSendStep> steps;
    ASSERT_TRUE(ReadCommandFile(text, false, steps));
    ASSERT_EQ(steps.size(), 4u);
    const char* lines[] = {"id\r\n", "mc\r\n", "\r\n", "st\r\n"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(steps[i].text, lines[i]);
        EXPECT_TRUE(steps[i].commandLine);
        EXPECT_EQ(steps[i].pauseMs, 250u);
    }
    // ".txt" is told by the path, in binary mode too.
    ASSERT_TRUE(ReadCommandFile(text, true, steps));
    EXPECT_EQ(steps.size(), 4u);

    // Another file: raw and whole in binary mode, else its first line.
    ASSERT_TRUE(ReadCommandFile(other, true, steps));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].rawFile, other);
    EXPECT_FALSE(steps[0].commandLine);
    ASSERT_TRUE(ReadCommandFile(other, false, steps));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].text, "\xA5\x01");
    EXPECT_TRUE(steps[0].commandLine);

    // A file that is not there sends nothing.
    for (const std::string& missing : {dir.File("gone.txt"), dir.File("gone.xqc")}) {
        EXPECT_FALSE(ReadCommandFile(missing, true, steps));
        EXPECT_TRUE(steps.empty());
    }
}

}  // namespace
