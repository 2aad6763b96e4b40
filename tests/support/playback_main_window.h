// The main window with its document ready to play a recording: Playback File
// answers with the recording and the rate. Header only: the GUI tests and
// benchmarks that include it link the program's library.
#pragma once

#include <memory>
#include <string>

#include "app/main_frame.h"
#include "document/deploy_doc.h"
#include "platform/settings.h"

namespace testsupport {

class PlaybackHost : public DialogHost {
public:
    DialogResult RunPlayback(PlaybackModel& model) override
    {
        model.path = path;
        model.rate = rate;
        return DialogResult::OK;
    }
    std::string path;
    int rate = 1;
};

struct PlaybackMainWindow {
    PlaybackMainWindow(const std::string& recording, bool waveProcessing)
    {
        host.path = recording;
        switches.m_bZezoZurcessing = waveProcessing ? 1 : 0;
        FrameInfo info;
        info.switches = &switches;
        frame = std::make_unique<CMainFrame>(info);
        store.WriteProfileString("Settings", "SerialPort", "/nonexistent/ttyS0");
        DocAppInfo app;
        app.cmdInfo = &switches;
        DocSeams seams;
        seams.settings = &store;
        seams.frame = frame.get();
        seams.views = frame.get();
        seams.dialogs = &host;
        doc = std::make_unique<CDeployDoc>(app, seams);
        doc->OnNewDocument();
        frame->AttachDocument(doc.get());
        doc->m_comm.m_showErrors = 0;
    }
    ~PlaybackMainWindow()
    {
        doc->OnCloseDocument();
        doc.reset();
        frame.reset();
    }
    PlaybackHost host;
    CCmdLineInfo switches;
    plat::MemorySettingsStore store;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CDeployDoc> doc;
};

}  // namespace testsupport
