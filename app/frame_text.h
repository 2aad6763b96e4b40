// Texts of the main window: the composed title and the title suffix.
#pragma once

#include <string>

// The window title for a title text: " - Zenith Level Ranging" and " - " with
// the short version ("v2.00.02" for "Version 2.00.02") are appended unless
// the text already holds them.
std::string ComposeFrameTitle(const std::string& title, const std::string& versionText);

// The title with a suffix: cut where the suffix already stands and append it
// again, or append it.
std::string TitleWithSuffix(const std::string& title, const std::string& suffix);

// "Version 2.00.02" -> "v2.00.02".
std::string ShortVersion(const std::string& versionText);
