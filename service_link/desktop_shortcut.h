// Desktop launchers: a ".desktop" entry in the user's desktop folder that
// starts a program with one argument.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brinemar {

// The user's desktop folder: $XDG_DESKTOP_DIR, else the XDG_DESKTOP_DIR line
// of the user's "user-dirs.dirs", else "Desktop" in the home folder. Empty
// when there is no home folder.
std::string DesktopFolder();

// The launcher's file name from the caller's shortcut path: the part after
// its last backslash, ".lnk" replaced by ".desktop" (added when missing);
// slashes, control characters, a leading dot and runs of dots become
// underscores. Empty when nothing of a name is left.
std::string ShortcutFileName(std::string_view shortcutPath);

// The text of a desktop entry that runs target with argument (none when
// empty); name and description become its Name and Comment.
std::string DesktopEntryText(std::string_view name, std::string_view target, std::string_view argument,
                             std::string_view description);

// Writes the launcher into the desktop folder; 0 or a negative result code.
std::int32_t WriteDesktopShortcut(const char* target, const char* arguments, const char* description,
                                  const char* shortcutPath);

}  // namespace brinemar
