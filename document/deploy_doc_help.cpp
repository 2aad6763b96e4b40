// The deployment log, the help documents and the maker's web pages, each
// opened in the desktop's application for the person.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "document/deploy_doc.h"
#include "document/help_pages.h"
#include "document/plan_fields.h"
#include "platform/prompt.h"
#include "platform/string_table.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // plain char can hold for bytes above 127.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void Tell(const std::string& text)
{
    plat::GetPrompt().MessageBox(text, MB_OK);
}

}  // namespace

std::string CDeployDoc::HelpFolder() const
{
    // The documents are installed in "doc" beside the program; without it,
    // the current folder.
    std::error_code ec;
    if (!m_app.definitionsFolder.empty()) {
        const std::string folder = m_app.definitionsFolder + "doc/";
        // With the error code passed in, a missing folder gives false instead of throwing, and the
        // current folder is used.
        if (fs::is_directory(folder, ec))
            return folder;
    }
    return fs::current_path(ec).string() + "/";
}

// Scans the folder itself, not its subfolders, and compares the endings without regard to case.
// Returns the path with the latest write time, or an empty string when nothing matches.
std::string CDeployDoc::NewestFileEndingWith(const std::string& folder, const std::string& suffix, bool nonEmpty)
{
    const std::string wanted = Lower(suffix);
    std::string newest;
    fs::file_time_type newestTime{};
    std::error_code ec;
    // A folder that can't be read ends the loop at once. An error while advancing also ends it,
    // keeping the best match so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = Lower(it->path().filename().string());
        // The length test must come first: for "a.txt" against "readme.txt", 5 - 10 would wrap
        // around as unsigned and compare would throw.
        if (name.size() < wanted.size() || name.compare(name.size() - wanted.size(), wanted.size(), wanted) != 0)
            continue;
        std::error_code fileError;
        // Errors on one entry go to their own code, so a bad file is skipped without ending the
        // scan.
        if (!it->is_regular_file(fileError) || (nonEmpty && (it->file_size(fileError) == 0 || fileError)))
            continue;
        const fs::file_time_type time = it->last_write_time(fileError);
        if (fileError)
            continue;
        // The first match is taken whatever its time, since the clock's epoch need not lie before
        // the file times. Equal times keep the earlier find.
        if (newest.empty() || time > newestTime) {
            newest = it->path().string();
            newestTime = time;
        }
    }
    return newest;
}

// True means only that the file exists and was passed to the opener; a failure to open is reported
// later by the callback, which keeps its own copy of the path.
bool CDeployDoc::OpenForPerson(const std::string& path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        Tell(path + plat::LoadString(IDS_OTHER_FILE_NOT_FOUND));
        return false;
    }
    OpenTarget(Opener(), path, {}, [path](const OpenerEnd& end) {
        if (!end.Opened())
            Tell(path + (end.started ? OpenFailureText(end) : plat::LoadString(IDS_OTHER_NO_VIEWER)));
    });
    return true;
}

void CDeployDoc::OpenWebPage(const std::string& address)
{
    OpenTarget(Opener(), address, {}, [address](const OpenerEnd& end) {
        if (!end.Opened())
            Tell(address + (end.started ? OpenFailureText(end) : plat::LoadString(IDS_OTHER_WEB_UNABLE)));
    });
}

void CDeployDoc::OnViewLog()
{
    // A document without a file names its log after the deployment, in the
    // current folder; a name that would lead elsewhere names no log.
    if (m_strPathName.empty()) {
        const std::string name = FieldText(m_config.DeploymentName);
        if (name.empty() || name.find('/') != std::string::npos) {
            Tell(plat::LoadString(IDS_OTHER_NO_LOG));
            return;
        }
    }
    std::string path = DeploymentLogPath();
    std::error_code ec;
    // If no absolute path can be formed, the path stays as it was.
    const fs::path absolute = fs::absolute(path, ec);
    if (!ec)
        path = absolute.string();
    OpenForPerson(path);
}

void CDeployDoc::OnQuickGuide()
{
    const std::string path = NewestFileEndingWith(HelpFolder(), ".pdf");
    if (path.empty()) {
        Tell(plat::LoadString(IDS_OTHER_GUIDE_NOT_FOUND));
        return;
    }
    OpenForPerson(path);
}

void CDeployDoc::OnReleaseNotes()
{
    // Only the ending counts, so "v2_readme.txt" would match too.
    const std::string path = NewestFileEndingWith(HelpFolder(), "ReadMe.txt");
    if (path.empty()) {
        Tell(plat::LoadString(IDS_OTHER_NOTES_NOT_FOUND));
        return;
    }
    OpenForPerson(path);
}

void CDeployDoc::OnWebPage()
{
    OpenWebPage(kVelmarWebPage);
}

void CDeployDoc::OnSupportPage()
{
    OpenWebPage(kVelmarSupportPage);
}
