// The application object: starts the program in order (instance number,
// settings, command line, companion program, document and main window,
// window placement, automatic start and resume) and shuts it down in order
// (the document saves the settings, then the window placement is written and
// the instance number released).
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "document/cmd_line_info.h"
#include "document/instance_slot.h"
#include "document/recent_files.h"
#include "app/qt_opener.h"
#include "app/window_pos.h"

class CDeployDoc;
class CMainFrame;
class QtFileDialogs;
class QtDialogHost;
class ResultsListener;
namespace plat {
class SettingsStore;
}

class CDeployApp {
public:
    // store: the settings store (the process's one when null); lockFolder:
    // the folder of the instance lock files (the user's runtime folder when
    // empty).
    explicit CDeployApp(plat::SettingsStore* store = nullptr, std::string lockFolder = {});
    virtual ~CDeployApp();

    // args: the arguments after the program name. False when the program is
    // to end at once.
    virtual bool InitInstance(const std::vector<std::string>& args);
    // Destroys the document (which saves the settings), writes the window
    // placement and releases the instance number.
    virtual int ExitInstance();
    virtual void LoadWindowPos();
    virtual void SaveWindowPos();

    bool FindBrinemarProgram(bool refresh);
    const std::vector<std::string>& GetComPortList();
    void OnAppAbout();
    void OnViewReset();

    CMainFrame* Frame() const { return m_frame.get(); }
    CDeployDoc* Document() const { return m_doc.get(); }
    ResultsListener* Results() const { return m_results.get(); }
    std::string SettingsSectionName() const;

    int m_nInstance = 0;
    CCmdLineInfo m_cmdInfo;
    std::string m_strTitle;
    std::string m_strVersion;
    std::uint16_t m_wSoftwareVersion = 0;
    std::vector<std::string> m_comPorts;
    std::string m_strBrinemarProgram;
    std::string m_strBrinemarFolder;
    bool m_bBrinemarInstalled = false;
    bool m_bBrinemarService = false;
    WindowPos m_placement;
    int m_nSplitterWidth = 260;
    int m_nSplitterMin = 10;

private:
    plat::SettingsStore& Store() const;
    // The placement of the window now, and the splitter's widths.
    WindowPos CurrentPlacement() const;

    plat::SettingsStore* m_store;
    InstanceSlot m_slot;
    RecentFileList m_recent;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<QtFileDialogs> m_files;
    std::unique_ptr<QtDialogHost> m_dialogs;
    QtDesktopOpener m_opener;
    std::unique_ptr<CDeployDoc> m_doc;
    std::unique_ptr<ResultsListener> m_results;
    bool m_exited = false;
};

// The per-user data folder of the program, ending with "/".
std::string ProgramDataFolder();
