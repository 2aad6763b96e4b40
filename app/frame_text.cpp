/*
 * Builds window titles from a base text, a suffix and the version. ComposeFrameTitle adds only the
 * parts not yet present, so applying it again changes nothing.
 */
#include "app/frame_text.h"

#include "platform/string_table.h"

std::string ShortVersion(const std::string& versionText)
{
    const std::string word = "Version ";
    std::size_t at = versionText.find(word);
    // Text without the word is returned whole.
    if (at == std::string::npos)
        return versionText;
    return versionText.substr(0, at) + "v" + versionText.substr(at + word.size());
}

std::string ComposeFrameTitle(const std::string& title, const std::string& versionText)
{
    std::string t = title;
    const std::string& suffix = plat::LoadString(IDS_TITLE_SUFFIX);
    if (t.find(suffix) == std::string::npos)
        t += suffix;
    std::string shortVersion = ShortVersion(versionText);
    if (t.find(shortVersion) == std::string::npos)
        t += " - " + shortVersion;
    return t;
}

std::string TitleWithSuffix(const std::string& title, const std::string& suffix)
{
    std::size_t at = title.find(suffix);
    // What follows the suffix is dropped: "A - B - C" with " - B" gives "A - B".
    return (at == std::string::npos ? title : title.substr(0, at)) + suffix;
}
