/*
 * Turns a Windows-style shortcut request into a launcher file on a freedesktop desktop.
 * WriteDesktopShortcut leads: it checks the input, makes the target absolute, derives the file
 * name, finds the desktop folder, builds the whole text in memory and only then touches the disk.
 * Nothing is kept between calls, and the environment is read afresh each time.
 */
#include "service_link/desktop_shortcut.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "service_link/include/brinemarapi.h"

namespace brinemar {
namespace {

// Escapes a desktop-entry string value: backslash and line breaks.
std::string EscapeValue(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast matters where char is signed: without it, the bytes of a UTF-8 letter would
            // be negative, count as control characters and turn into blanks.
            if (static_cast<unsigned char>(c) < 0x20)
                out += ' ';
            else
                out += c;
        }
    }
    return out;
}

// One argument of an Exec line: in double quotes, with the characters that
// are special inside them escaped, and '%' doubled (field codes).
std::string QuoteExecArgument(std::string_view arg)
{
    std::string out = "\"";
    for (char c : arg) {
        // The escape goes in front of the character, which is still added below. For example, C:\a
        // 5% becomes "C:\\a 5%%", quotes included.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    out += '"';
    return out;
}

// Only text is folded to lower case, and only A to Z, so the suffix must be passed in lower case.
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    text = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char a = text[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (a != suffix[i])
            return false;
    }
    return true;
}

// The XDG_DESKTOP_DIR line of user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Desktop".
std::string DesktopFromUserDirs(const std::string& home)
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of .config in the home folder.
    std::filesystem::path config =
        configHome && *configHome == '/' ? std::filesystem::path(configHome) : std::filesystem::path(home) / ".config";
    std::ifstream in(config / "user-dirs.dirs");
    std::string line;
    // A file that cannot be opened skips the loop, and the empty result sends DesktopFolder on to
    // its default.
    while (in && std::getline(in, line)) {
        const std::string key = "XDG_DESKTOP_DIR=\"";
        // The key must start the line, so a commented or indented line is passed over. The first
        // line that matches decides the result.
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::size_t close = line.find('"', key.size());
        if (close == std::string::npos)
            return {};
        std::string value = line.substr(key.size(), close - key.size());
        // The prefix has six characters but only five are dropped, which keeps the slash: home
        // /home/u with $HOME/Desktop gives /home/u/Desktop.
        if (value.compare(0, 6, "$HOME/") == 0)
            return home + value.substr(5);
        if (value == "$HOME")
            return home;
        return !value.empty() && value[0] == '/' ? value : std::string();
    }
    return {};
}

}  // namespace

// The folder is not checked for existence here; a missing one shows up when WriteDesktopShortcut
// fails to create the file.
std::string DesktopFolder()
{
    const char* xdg = std::getenv("XDG_DESKTOP_DIR");
    if (xdg && *xdg == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (!home || *home != '/')
        return {};
    std::string fromUserDirs = DesktopFromUserDirs(home);
    if (!fromUserDirs.empty())
        return fromUserDirs;
    return (std::filesystem::path(home) / "Desktop").string();
}

std::string ShortcutFileName(std::string_view shortcutPath)
{
    // Only a backslash separates folders here. A slash stays in the name and is replaced below, so
    // a/b.lnk gives a_b.desktop.
    std::size_t slash = shortcutPath.find_last_of('\\');
    std::string_view name = slash == std::string_view::npos ? shortcutPath : shortcutPath.substr(slash + 1);
    if (EndsWithIgnoringCase(name, ".lnk"))
        name.remove_suffix(4);
    else if (EndsWithIgnoringCase(name, ".desktop"))
        name.remove_suffix(8);

    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        // Looks at the neighbours in name, not in out, so a dot already replaced still counts for
        // the next one: C:\x\My..App.lnk gives My__App.desktop.
        bool dotRun = c == '.' && ((i + 1 < name.size() && name[i + 1] == '.') || (i > 0 && name[i - 1] == '.'));
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f || dotRun || (i == 0 && c == '.'))
            out += '_';
        else
            out += c;
    }
    // A name of nothing but blanks and underscores counts as empty, so "..." is refused after
    // becoming "___".
    if (out.find_first_not_of(" _") == std::string::npos)
        return {};
    return out + ".desktop";
}

std::string DesktopEntryText(std::string_view name, std::string_view target, std::string_view argument,
                             std::string_view description)
{
    std::string exec = QuoteExecArgument(target);
    if (!argument.empty())
        exec += ' ' + QuoteExecArgument(argument);
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + EscapeValue(name) + "\n";
    if (!description.empty())
        text += "Comment=" + EscapeValue(description) + "\n";
    // The second of two escape layers, since a reader undoes the value escapes before the quoting.
    // A backslash in the target is doubled by QuoteExecArgument and again here, so a\b is written
    // as "a\\\\b".
    text += "Exec=" + EscapeValue(exec) + "\n";
    text += "Terminal=false\n";
    return text;
}

std::int32_t WriteDesktopShortcut(const char* target, const char* arguments, const char* description,
                                  const char* shortcutPath)
{
    if (!target || !shortcutPath)
        return E_POINTER;
    std::error_code ec;
    // A relative target is resolved now, against the caller's working folder, because the launcher
    // may be started from elsewhere. The target need not exist.
    std::filesystem::path absoluteTarget = std::filesystem::absolute(target, ec);
    if (ec || *target == '\0')
        return E_FAIL;
    std::string fileName = ShortcutFileName(shortcutPath);
    if (fileName.empty())
        return E_INVALIDARG;
    std::string folder = DesktopFolder();
    if (folder.empty())
        return E_FAIL;

    // Takes off the ".desktop" ending, 8 characters, that ShortcutFileName puts on every name it
    // returns, so the length cannot go below zero.
    std::string displayName = fileName.substr(0, fileName.size() - 8);
    std::string text = DesktopEntryText(displayName, absoluteTarget.string(), arguments ? arguments : "",
                                        description ? description : "");
    std::string path = (std::filesystem::path(folder) / fileName).string();
    // Replaces an earlier launcher of the same name; never follows a link
    // planted in its place.
    ::unlink(path.c_str());
    // O_EXCL makes the call fail if the name is taken again after the unlink. Mode 0755, less the
    // umask, makes the launcher executable.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0755);
    if (fd < 0)
        return errno == EACCES || errno == EPERM ? E_ACCESSDENIED : E_FAIL;
    std::size_t done = 0;
    while (done < text.size()) {
        // A write may take only part of the text, so done moves on by what was written and the
        // loop sends the rest.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Removes the partial file, so that no half-written launcher stays on the desktop.
        if (n <= 0) {
            ::close(fd);
            ::unlink(path.c_str());
            return E_FAIL;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a write error only at close, so this result counts too.
    if (::close(fd) != 0)
        return E_FAIL;
    return S_OK;
}

}  // namespace brinemar
