// Where the program's file dialogs open. A path whose folder exists opens
// there; any other (empty, a bare file name, a vanished folder) opens in
// the folder the person last chose a file or folder in during this run,
// else in the data folder, else in the home folder, never in whatever
// folder the program happened to be started from.
#pragma once

#include <functional>
#include <string>

// The start path for initial, given the folder used last and the data
// folder (either may be empty or missing). A bare file name keeps its name
// in the chosen folder.
std::string FileDialogStartPath(const std::string& initial, const std::string& lastFolder,
                                const std::string& dataFolder);

// A path typed by the person as the file dialogs read it: "~" alone or at
// the start of "~/..." is the home folder ($HOME); any other text, and
// every path when there is no home folder, is kept as it is.
std::string HomeExpanded(const std::string& path);

// The process's file dialogs share one folder used last.
class FileDialogStart {
public:
    static FileDialogStart& Instance();

    // Where the data folder is read from when a dialog opens (it follows the
    // settings).
    void SetDataFolder(std::function<std::string()> folder) { dataFolder_ = std::move(folder); }
    // The path a dialog opens with for initial; a missing data folder is
    // made when the dialog is to open in it.
    std::string StartPath(const std::string& initial) const;
    // A chosen file's folder (or a chosen folder) becomes the folder used last.
    void RememberFile(const std::string& path);
    void RememberFolder(const std::string& folder);
    const std::string& LastFolder() const { return last_; }
    void Forget() { last_.clear(); }

private:
    std::function<std::string()> dataFolder_;
    std::string last_;
};
