// What the person is told when a file of a command cannot be used: the
// recording that cannot start, the playback without a file or with one that
// cannot be opened. Each message names the file and the system's reason, or
// says what to do first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "doc_fakes.h"
#include "support/home_scope.h"
#include "support/temp_dir.h"

namespace {

TEST(FileMessages, NameTheFileAndTheReason)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.File("walled.qmr"));   // folders in the way of the files
    std::filesystem::create_directories(dir.File("walled.qma"));
    testsupport::HomeScope home(dir.Path().c_str());
    struct Case {
        const char* what;
        std::function<void(CDeployDoc&, apptest::DocFixture&)> act;
        std::string said;   // the first message
    };
    auto record = [](std::string base, bool asciiOnly = false) {
        return [base, asciiOnly](CDeployDoc& d, apptest::DocFixture&) {
            d.m_settings.binaryFormat = asciiOnly ? 0 : 1;
            d.m_settings.asciiFormat = asciiOnly ? 1 : 0;
            d.m_settings.autoName = 0;
            d.m_settings.append = 0;
            d.m_strDiskFile = base;
            d.OnStartDiskRecording();
            EXPECT_EQ(d.m_bDiskRecording, 0);
        };
    };
    auto play = [](std::string file) {
        return [file](CDeployDoc& d, apptest::DocFixture&) {
            d.m_settings.playbackFile = file;
            d.OnPlay();
            EXPECT_EQ(d.m_bPlayback, 0);
        };
    };
    const Case cases[] = {
        {"recording into a folder that is missing", record(dir.File("missing/run")),
         "Failed to start data recording!\r\r" + dir.File("missing/run.qmr") + ": cannot open: No such file or directory"},
        {"recording with a folder in the way", record(dir.File("walled")),
         "Failed to start data recording!\r\r" + dir.File("walled.qmr") + ": cannot open: Is a directory"},
        {"ASCII-only recording with a folder in the way", record(dir.File("walled"), true),
         "Failed to start data recording!\r\r" + dir.File("walled.qma") + ": cannot open: Is a directory"},
        {"Play before any file was chosen", play(""),
         "No playback file has been chosen.\rChoose a data file with Playback File... first."},
        {"Play with a file that is gone", play(dir.File("gone.qmr")),
         "Could not open " + dir.File("gone.qmr") + "\r\rNo such file or directory"},
        {"Play with a folder for a file", play(dir.File("walled.qmr")),
         "Could not open " + dir.File("walled.qmr") + "\r\rIs a directory"},
        {"Playback File with \"~/\" typed: the home folder's file",
         [&](CDeployDoc& d, apptest::DocFixture& f) {
             f.dialogs.playback = [](PlaybackModel& m) {
                 m.path = "~/gone.qmr";
                 m.rate = 100;
                 return DialogResult::OK;
             };
             d.OnPlaybackFile();
             EXPECT_EQ(d.m_settings.playbackFile, dir.File("gone.qmr"));
         },
         "Could not open " + dir.File("gone.qmr") + "\r\rNo such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        apptest::DocFixture f;
        CDeployDoc& d = f.Make();
        d.m_comm.m_showErrors = 1;
        f.prompt.Clear();
        c.act(d, f);
        // One message: the one that says what went wrong.
        ASSERT_EQ(f.prompt.Count(), 1u);
        EXPECT_EQ(f.prompt.History()[0].text, c.said);
        d.OnCloseDocument();
    }
}

}  // namespace
