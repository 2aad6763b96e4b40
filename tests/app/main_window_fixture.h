// A main window with a new, untitled document whose settings name a
// simulated instrument's port at 115200 Bd: what the main-window tests drive
// through the window's own commands. The document is detached from the window
// before either goes.
#pragma once

#include <memory>
#include <string>

#include "app/main_frame.h"
#include "document/deploy_doc.h"
#include "document/recent_files.h"
#include "platform/settings.h"

namespace apptest
{

struct MainWindowWithDocument {
    explicit MainWindowWithDocument(const std::string& portName) : frame(Info(switches, recent))
    {
        store.WriteProfileString("Settings", "SerialPort", portName);
        store.WriteProfileString("Settings", "BaudRate", "115200");
        app.cmdInfo = &switches;
        seams.frame = &frame;
        seams.views = &frame;
        seams.settings = &store;
        seams.recent = &recent;
        doc = std::make_unique<CDeployDoc>(app, seams);
        frame.AttachDocument(doc.get());
        doc->OnNewDocument();
    }
    ~MainWindowWithDocument()
    {
        frame.AttachDocument(nullptr);
        doc.reset();
    }
    MainWindowWithDocument(const MainWindowWithDocument&) = delete;
    MainWindowWithDocument& operator=(const MainWindowWithDocument&) = delete;

    plat::MemorySettingsStore store;
    CCmdLineInfo switches;
    RecentFileList recent;
    CMainFrame frame;
    DocAppInfo app;
    DocSeams seams;
    std::unique_ptr<CDeployDoc> doc;

private:
    static FrameInfo Info(CCmdLineInfo& switches, RecentFileList& recent)
    {
        FrameInfo info;
        info.switches = &switches;
        info.recent = &recent;
        return info;
    }
};

}  // namespace apptest
