// Playback through the document: the playback worker reads a recording and
// its records reach the document's records and views through the main
// window as live data do; play, pause, step, stop and rewind, the end of the
// file, damaged and foreign files; the data-record window, Show Last, the
// file mark and the mounting height; the enable rules of the commands.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "doc_fakes.h"
#include "document/commands.h"
#include "document/measurement_list.h"
#include "platform/messages.h"
#include "platform/string_table.h"
#include "support/data_builders.h"
#include "support/data_file_builder.h"
#include "support/playback_files.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

namespace {

using apptest::DocFixture;
using testsupport::RecordingSpec;

// The main window as the playback sees it: sends from the worker wait until
// the test's thread has handled them (as the GUI thread copies the records
// before the worker reads on), or until the worker is being paused or
// stopped: then the window is busy with that, and the send fails as its
// time-out would, its message not handled any more. Sends from the test's
// own thread are handled at once, as on the GUI thread.
class PlaybackWindow : public plat::MessageTarget {
public:
    using Handler = std::function<void(UINT, WPARAM)>;
    PlaybackWindow(Handler handler, const std::atomic<BOOL>& running, const std::atomic<BOOL>& paused)
        : handler_(std::move(handler)), running_(running), paused_(paused), gui_(std::this_thread::get_id())
    {
    }
    bool Post(UINT msg, WPARAM wParam, LPARAM) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({msg, wParam, 0});
        cv_.notify_all();
        return true;
    }
    bool Send(UINT msg, WPARAM wParam, LPARAM, unsigned, LRESULT*) override
    {
        if (std::this_thread::get_id() == gui_) {
            handler_(msg, wParam);
            return true;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        const std::uint64_t ticket = ++sent_;
        queue_.push_back({msg, wParam, ticket});
        cv_.notify_all();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (handled_ < ticket) {
            if (!running_ || paused_ || std::chrono::steady_clock::now() > limit) {
                for (auto it = queue_.begin(); it != queue_.end(); ++it)
                    if (it->ticket == ticket) {
                        queue_.erase(it);
                        break;
                    }
                return false;
            }
            cv_.wait_for(lock, std::chrono::milliseconds(2));
        }
        return true;
    }
    // Handles the messages that arrive until stop says so after one, or no
    // message came for quietMs; the number handled.
    int Pump(const std::function<bool(UINT, WPARAM)>& stop, unsigned quietMs = 3000)
    {
        int handled = 0;
        for (;;) {
            Item item;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!cv_.wait_for(lock, std::chrono::milliseconds(quietMs), [this] { return !queue_.empty(); }))
                    return handled;
                item = queue_.front();
                queue_.pop_front();
            }
            handler_(item.msg, item.wParam);
            ++handled;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (item.ticket != 0)
                    handled_ = item.ticket;
                cv_.notify_all();
            }
            if (stop(item.msg, item.wParam))
                return handled;
        }
    }
    std::size_t Queued()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.size();
    }

private:
    struct Item {
        UINT msg = 0;
        WPARAM wParam = 0;
        std::uint64_t ticket = 0;
    };
    Handler handler_;
    const std::atomic<BOOL>& running_;
    const std::atomic<BOOL>& paused_;
    std::thread::id gui_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Item> queue_;
    std::uint64_t sent_ = 0;
    std::uint64_t handled_ = 0;
};

class PlaybackTest : public ::testing::Test {
protected:
    PlaybackTest()
    {
        switches.m_bZezoZurcessing = 1;
    }
    void SetUp() override
    {
        doc = &f.Make();
        doc->m_comm.m_showErrors = 0;
        // The fixture's port does not exist: the document said so at its start.
        f.prompt.Clear();
        window = std::make_unique<PlaybackWindow>([this](UINT msg, WPARAM w) { Handle(msg, w); },
                                                  doc->m_comm.m_running, doc->m_comm.m_paused);
        previousMain = plat::SetMainWindow(window.get());
    }
    void TearDown() override
    {
        doc->OnCloseDocument();
        plat::SetMainWindow(previousMain);
    }

    // What the main frame does with the worker's messages.
    void Handle(UINT msg, WPARAM wParam)
    {
        if (msg == WM_NEW_RECORD && (doc->m_bCollecting || doc->m_bPlayback)) {
            doc->OnNewData(static_cast<int>(wParam & 0xFF));
            shown.push_back(doc->m_current.m_cell[0].velocity[0]);
        } else if (msg == WM_PLAYBACK_END) {
            ++ends;
            doc->OnPlaybackEnd();
        }
    }
    // Handles messages until the end of the file.
    void PumpToEnd()
    {
        window->Pump([](UINT msg, WPARAM) { return msg == WM_PLAYBACK_END; });
    }
    // Handles messages until count more records were shown.
    void PumpRecords(std::size_t count)
    {
        const std::size_t target = shown.size() + count;
        window->Pump([&](UINT, WPARAM) { return shown.size() >= target; });
    }
    // Playback File with the file and a rate of 1 ms.
    void PrepareFile(const std::string& path, int rate = 1)
    {
        f.dialogs.playback = [path, rate](PlaybackModel& m) {
            m.path = path;
            m.rate = rate;
            return DialogResult::OK;
        };
        doc->OnPlaybackFile();
    }
    std::vector<double> Velocities(const RecordingSpec& spec, int from, int to) const
    {
        std::vector<double> v;
        for (int n = from; n < to; ++n)
            v.push_back(testsupport::RecordingVelocity(spec, n));
        return v;
    }

    CCmdLineInfo switches;
    DocFixture f{&switches};
    CDeployDoc* doc = nullptr;
    std::unique_ptr<PlaybackWindow> window;
    plat::MessageTarget* previousMain = nullptr;
    testsupport::TempDir dir;
    std::vector<double> shown;
    int ends = 0;
};

std::string Pane2(const DocFixture& f)
{
    return f.frame.panes[2];
}

}  // namespace

// Playback File prepares a paused playback with the file's plan; Play shows
// every profile in file order through the views and ends at the file's end.
TEST_F(PlaybackTest, PlaysARecordingThroughTheDocument)
{
    RecordingSpec spec;
    spec.profiles = 5;
    spec.sensors = true;
    const std::string path = testsupport::WriteRecording(dir.Path(), spec);
    doc->m_config.NumberOfCells = 20;
    f.store.WriteProfileString("Settings", "PlaybackRate", "0");
    PrepareFile(path, 25);

    ASSERT_EQ(f.dialogs.playbackSeen.size(), 1u);
    EXPECT_EQ(doc->m_settings.playbackFile, path);
    EXPECT_EQ(doc->m_settings.playbackRate, 25);
    EXPECT_EQ(doc->m_comm.m_playbackInterval, 25u);
    EXPECT_EQ(doc->m_config.NumberOfCells, 4);   // the file's plan
    EXPECT_EQ(doc->m_scour.m_samples, 4);
    EXPECT_EQ(doc->m_scour.m_beams, 3);
    EXPECT_EQ(doc->m_bPlayback, 1);
    EXPECT_EQ(f.frame.panes[1], path);
    EXPECT_EQ(Pane2(f), "Playback ready...");
    EXPECT_TRUE(f.prompt.History().empty());
    // Prepared means paused: nothing is played before Play.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(window->Queued(), 0u);

    doc->OnPlay();
    EXPECT_EQ(Pane2(f), "Playback running...");
    PumpToEnd();
    EXPECT_EQ(shown, Velocities(spec, 0, 5));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(doc->m_bPlayback, 0);
    EXPECT_FALSE(doc->m_comm.WorkerRunning());
    EXPECT_FALSE(doc->m_comm.m_playbackFile.IsOpen());
    EXPECT_EQ(Pane2(f), "Playback ready...");
    EXPECT_GE(f.views.currentGraphUpdates, 5);
    EXPECT_GE(f.views.dataViewUpdates, 5);

    // After the end, Play starts again at the beginning.
    shown.clear();
    doc->OnPlay();
    PumpToEnd();
    EXPECT_EQ(shown, Velocities(spec, 0, 5));
}

// Step shows exactly one record and stays paused; Play goes on after the
// stepped records; Pause stops between two records; a second Play does not
// start a second worker.
TEST_F(PlaybackTest, StepPauseAndPlayOn)
{
    RecordingSpec spec;
    spec.profiles = 6;
    const std::string path = testsupport::WriteRecording(dir.Path(), spec);
    PrepareFile(path, 1);

    doc->OnStep();
    EXPECT_EQ(Pane2(f), "Playback paused...");
    EXPECT_EQ(shown, Velocities(spec, 0, 1));
    doc->OnStep();
    EXPECT_EQ(shown, Velocities(spec, 0, 2));
    EXPECT_NEAR(doc->m_current.m_cell[3].velocity[2], testsupport::RecordingVelocity(spec, 1), 1e-9);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(window->Queued(), 0u);

    doc->OnPlay();
    doc->OnPlay();   // already running: only resumes
    PumpRecords(2);
    doc->OnPause();
    EXPECT_EQ(Pane2(f), "Playback paused...");
    // What was sent before the pause is handled; then nothing more comes.
    window->Pump([](UINT, WPARAM) { return false; }, 200);
    const std::size_t atPause = shown.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(window->Queued(), 0u);
    ASSERT_LT(atPause, 6u);
    doc->OnPlay();
    PumpToEnd();
    EXPECT_EQ(shown, Velocities(spec, 0, 6));
    EXPECT_EQ(ends, 1);
}

// Stop and Rewind during a paused playback wakes and joins the worker at
// once and empties the graphs; the next Play starts at the first record.
TEST_F(PlaybackTest, StopAndRewindWhilePaused)
{
    RecordingSpec spec;
    spec.profiles = 4;
    const std::string path = testsupport::WriteRecording(dir.Path(), spec);
    PrepareFile(path, 1);
    doc->OnStep();
    doc->OnStep();
    // The paused worker waits for a resume in rounds of a second; the stop
    // must not wait for the round to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto start = std::chrono::steady_clock::now();
    doc->OnStopAndRewind();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(800));
    EXPECT_FALSE(doc->m_comm.WorkerRunning());
    EXPECT_EQ(doc->m_bPlayback, 0);
    EXPECT_EQ(f.views.graphClears, 1);
    EXPECT_EQ(Pane2(f), "Playback ready...");

    // The end message the stopped worker left behind changes nothing.
    window->Pump([](UINT, WPARAM) { return false; }, 200);
    shown.clear();
    doc->OnPlay();
    PumpToEnd();
    EXPECT_EQ(shown, Velocities(spec, 0, 4));

    // Closing the document during a paused playback joins it as well.
    shown.clear();
    doc->OnPlay();
    doc->OnPause();
    doc->OnCloseDocument();
    EXPECT_FALSE(doc->m_comm.WorkerRunning());
    EXPECT_EQ(doc->m_bPlayback, 0);
}

// A step past the last record ends the playback; the end is handled once.
TEST_F(PlaybackTest, StepToTheEnd)
{
    RecordingSpec spec;
    spec.profiles = 2;
    PrepareFile(testsupport::WriteRecording(dir.Path(), spec), 1);
    doc->OnStep();
    doc->OnStep();
    EXPECT_EQ(doc->m_bPlayback, 1);
    doc->OnStep();   // the end: posted, then handled by the window
    window->Pump([](UINT msg, WPARAM) { return msg == WM_PLAYBACK_END; }, 500);
    EXPECT_EQ(shown, Velocities(spec, 0, 2));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(doc->m_bPlayback, 0);
    EXPECT_FALSE(doc->m_comm.WorkerRunning());
}

// Damaged recordings play their sound records and end cleanly: checksum
// errors, stray bytes, a size that disagrees with the plan, a record cut
// short at the end, and a file of nothing but its configuration.
TEST_F(PlaybackTest, DamagedFilesEndCleanly)
{
    RecordingSpec spec;
    spec.profiles = 4;
    struct Case {
        const char* name;
        std::function<void(testsupport::DataFileBuilder&)> build;
        std::vector<int> played;   // profiles of the recording that are shown
    };
    const std::vector<Case> cases = {
        {"damaged",
         [&](testsupport::DataFileBuilder& b) {
             b.Add(testsupport::RecordingProfile(spec, 0))
                 .AddDamaged(testsupport::RecordingProfile(spec, 1))
                 .Stray(7)
                 .Add(testsupport::MarkerProfile(5))   // two cells: not this plan's size
                 .Add(testsupport::RecordingProfile(spec, 2))
                 .Add(testsupport::RecordingProfile(spec, 3))
                 .CutLast(10);
         },
         {0, 2}},
        {"configuration only", [](testsupport::DataFileBuilder&) {}, {}},
        {"stray bytes only", [](testsupport::DataFileBuilder& b) { b.Stray(3000, 0xA5); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::DataFileBuilder b(testsupport::HolderSpec(3), 4);
        c.build(b);
        const std::string path = b.Write(dir.Path(), "damaged");
        shown.clear();
        ends = 0;
        PrepareFile(path, 1);
        ASSERT_EQ(doc->m_bPlayback, 1);
        doc->OnPlay();
        PumpToEnd();
        std::vector<double> expected;
        for (int n : c.played)
            expected.push_back(testsupport::RecordingVelocity(spec, n));
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(doc->m_bPlayback, 0);
        EXPECT_FALSE(doc->m_comm.WorkerRunning());
    }
}

// A file whose configuration cannot be read, or that cannot be opened,
// starts no playback and says so.
TEST_F(PlaybackTest, RefusedFiles)
{
    dir.Write("garbage.qmr", std::string(400, 'x'));
    PrepareFile(dir.File("garbage.qmr"));
    EXPECT_EQ(f.prompt.History().back().text, "Failed to read configuration info!");
    EXPECT_EQ(doc->m_bPlayback, 0);
    EXPECT_FALSE(doc->m_comm.WorkerRunning());

    // Cancel changes nothing.
    f.dialogs.playback = nullptr;
    const std::string before = doc->m_settings.playbackFile;
    doc->OnPlaybackFile();
    EXPECT_EQ(doc->m_settings.playbackFile, before);

    // Play on a file that is gone: no worker, the flag cleared, and the
    // status does not claim a running playback.
    doc->m_comm.m_showErrors = 1;
    doc->m_settings.playbackFile = dir.File("gone.qmr");
    f.prompt.Clear();
    f.frame.panes[2] = "Disconnected";
    doc->OnPlay();
    EXPECT_EQ(doc->m_bPlayback, 0);
    EXPECT_FALSE(doc->m_comm.WorkerRunning());
    ASSERT_EQ(f.prompt.Count(), 1u);
    EXPECT_EQ(f.prompt.History().back().text, "Could not open " + dir.File("gone.qmr") + "\r\rNo such file or directory");
    EXPECT_EQ(f.frame.panes[2], "Disconnected");
}

// The playback rate: a rate above 0 becomes the worker's interval; 0 keeps
// the interval it had.
TEST_F(PlaybackTest, RateZeroKeepsTheInterval)
{
    RecordingSpec spec;
    const std::string path = testsupport::WriteRecording(dir.Path(), spec);
    doc->m_comm.m_playbackInterval = 70;
    PrepareFile(path, 0);
    EXPECT_EQ(doc->m_comm.m_playbackInterval, 70u);
    doc->OnStopAndRewind();
    PrepareFile(path, 3600000);
    EXPECT_EQ(doc->m_comm.m_playbackInterval, 3600000u);
}

// The dialog opens with a rate it accepts: the stored one when it is within
// 1 to 3600000 ms, else the rate the link plays at.
TEST_F(PlaybackTest, DialogOpensWithAnAcceptedRate)
{
    doc->m_comm.m_playbackInterval = 100;
    const struct {
        int stored;
        int shown;
    } cases[] = {{0, 100}, {-5, 100}, {3600001, 100}, {1, 1}, {250, 250}, {3600000, 3600000}};
    for (const auto& c : cases) {
        doc->m_settings.playbackRate = c.stored;
        f.dialogs.playbackSeen.clear();
        doc->OnPlaybackFile();
        ASSERT_EQ(f.dialogs.playbackSeen.size(), 1u);
        EXPECT_EQ(f.dialogs.playbackSeen[0].rate, c.shown) << c.stored;
        // Cancel keeps the stored rate.
        EXPECT_EQ(doc->m_settings.playbackRate, c.stored);
    }
}

// Foreign files play as current profiles: ".adp" profile records and ".dvl"
// velocity lines.
TEST_F(PlaybackTest, AdpAndDvlFiles)
{
    testsupport::AdpRecordFields r;
    r.beams = 3;
    r.cells = 2;
    r.name = "N1";
    r.velocity = {{250, 260}, {270, 280}, {290, 300}};
    testsupport::Bytes adp = testsupport::BuildAdpSetup(3, 2);
    for (int i = 0; i < 2; ++i) {
        const testsupport::Bytes rec = testsupport::BuildAdpRecord(r);
        adp.insert(adp.end(), rec.begin(), rec.end());
    }
    dir.Write("run.adp", std::string(adp.begin(), adp.end()));
    PrepareFile(dir.File("run.adp"));
    doc->OnPlay();
    PumpToEnd();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NEAR(shown[0], 0.25, 1e-9);
    // "N" and a digit: the beams after the first are negated.
    EXPECT_NEAR(doc->m_current.m_cell[1].velocity[1], -0.28, 1e-9);

    shown.clear();
    dir.Write("run.dvl", "12304500 B0 1.00 0.5 B1 2.50 -0.125 B2 1 1 B3 1 1 0 35 0 12 0 0 0 0\r\n"
                         "12304600 B0 1.00 0.75 B1 2.50 -0.25 B2 1 1 B3 1 1 0 35 0 12 0 0 0 0\r\n");
    PrepareFile(dir.File("run.dvl"));
    doc->OnPlay();
    PumpToEnd();
    // The second value of each beam, times 100, in mm/s.
    EXPECT_EQ(shown, (std::vector<double>{0.05, 0.075}));
    EXPECT_EQ(ends, 2);
}

// Data Record: without a data file the file dialog comes first; a second
// Data Record only brings the open window to the front; the window's choice
// shows that measurement, its wave burst processed, and ends Show Last.
TEST_F(PlaybackTest, DataRecordWindowShowsTheChosenMeasurement)
{
    RecordingSpec spec;
    spec.profiles = 3;
    spec.burstsAfter = {1};
    const std::string path = testsupport::WriteRecording(dir.Path(), spec);
    doc->m_settings.playbackFile.clear();
    doc->OnDataRecord();
    EXPECT_TRUE(f.dialogs.dataRecordOpened.empty());   // the file dialog was cancelled
    f.files.openPath = path;
    doc->OnDataRecord();
    ASSERT_EQ(f.dialogs.dataRecordOpened, std::vector<std::string>{path});
    EXPECT_TRUE(doc->m_bDataRecordOpen);
    EXPECT_FALSE(cmd::IsEnabled(*cmd::FindCommand(cmd::kFileOpen), *doc));
    doc->OnDataRecord();
    EXPECT_EQ(f.dialogs.dataRecordOpened.size(), 1u);
    EXPECT_EQ(f.dialogs.dataRecordActivated, 1);

    // The window lists the measurements; the second has the burst.
    MeasurementScan scan;
    ASSERT_TRUE(scan.Open(path));
    while (scan.Continue(10)) {
    }
    ASSERT_EQ(scan.Entries().size(), 3u);
    EXPECT_FALSE(scan.Entries()[0].waveFollows);
    EXPECT_TRUE(scan.Entries()[1].waveFollows);
    EXPECT_EQ(scan.Percent(), 100);

    doc->m_bLatestFileMode = 1;
    doc->m_settings.timeSpan = 45;
    const int waveUpdates = f.views.waveGraphUpdates;
    doc->ShowDataRecord(scan.Entries()[1].position);
    EXPECT_EQ(doc->m_nDataRecordPos, scan.Entries()[1].position);
    EXPECT_NEAR(doc->m_current.m_cell[0].velocity[0], testsupport::RecordingVelocity(spec, 1), 1e-9);
    EXPECT_TRUE(doc->m_waveData.m_resultsValid);
    EXPECT_GT(doc->m_waveData.m_wavePar.hm0, 0.0f);
    EXPECT_EQ(doc->m_bLatestFileMode, 0);
    EXPECT_EQ(f.views.timeSpans.back(), 45);
    EXPECT_GE(f.views.graphRedraws, 1);
    // With processing on the computer a valid burst refreshes the tables
    // and current graphs, not the raw wave graphs.
    EXPECT_EQ(f.views.waveGraphUpdates, waveUpdates);

    doc->ShowDataRecord(scan.Entries()[2].position);
    EXPECT_NEAR(doc->m_current.m_cell[0].velocity[0], testsupport::RecordingVelocity(spec, 2), 1e-9);

    doc->OnDataRecordClosed();
    EXPECT_FALSE(doc->m_bDataRecordOpen);
    doc->OnDataRecord();
    EXPECT_EQ(f.dialogs.dataRecordOpened.size(), 2u);
}

// The listing of a file with more measurements than the list holds stops at
// the first 32768; a file that is no data file cannot be listed.
TEST(MeasurementScanTest, ListsAtMostTheFirst32768)
{
    testsupport::TempDir dir;
    RecordingSpec spec;
    spec.profiles = static_cast<int>(MeasurementScan::kMaxEntries) + 2;
    const std::string path = testsupport::WriteRecording(dir.Path(), spec);
    MeasurementScan scan;
    ASSERT_TRUE(scan.Open(path));
    while (scan.Continue(1000)) {
    }
    ASSERT_EQ(scan.Entries().size(), MeasurementScan::kMaxEntries);
    EXPECT_LT(scan.Entries()[0].position, scan.Entries()[1].position);
    // One minute apart.
    EXPECT_NEAR((scan.Entries()[1].time - scan.Entries()[0].time) * 1440.0, 1.0, 1e-6);

    EXPECT_FALSE(scan.Open(dir.File("missing.qmr")));
    EXPECT_TRUE(scan.Entries().empty());
}

// Show Last toggles its mode: turning it off loads nothing, turning it on
// shows the newest data file of the data folder.
TEST_F(PlaybackTest, ShowLastTogglesAndLoadsTheNewest)
{
    RecordingSpec spec;
    spec.profiles = 2;
    testsupport::WriteRecording(dir.Path(), spec, "newest");
    doc->m_settings.dataFolder = dir.Path();
    ASSERT_EQ(doc->m_bLatestFileMode, 1);
    doc->OnShowLast();
    EXPECT_EQ(doc->m_bLatestFileMode, 0);
    EXPECT_EQ(f.views.graphRedraws, 0);
    EXPECT_TRUE(cmd::IsEnabled(*cmd::FindCommand(cmd::kShowLast), *doc));
    EXPECT_FALSE(cmd::IsChecked(*cmd::FindCommand(cmd::kShowLast), *doc));

    doc->OnShowLast();
    EXPECT_EQ(doc->m_bLatestFileMode, 1);
    EXPECT_EQ(doc->m_strDownloadFolder, dir.File("newest.qmr"));
    EXPECT_NEAR(doc->m_current.m_cell[0].velocity[0], testsupport::RecordingVelocity(spec, 1), 1e-9);
    EXPECT_EQ(f.views.graphRedraws, 1);
}

// Mark writes the tag into the recording as a text record, and the next
// record recorded starts a new numbered file mark.
TEST_F(PlaybackTest, MarkWritesTheTagIntoTheRecording)
{
    EXPECT_FALSE(cmd::IsEnabled(*cmd::FindCommand(cmd::kMark), *doc));
    ASSERT_TRUE(doc->m_comm.OpenOnlineFiles(dir.File("marked"), FALSE, FALSE, FALSE));
    doc->m_bDiskRecording = 1;
    EXPECT_TRUE(cmd::IsEnabled(*cmd::FindCommand(cmd::kMark), *doc));
    const testsupport::Bytes profile = testsupport::MarkerProfile(7);
    doc->m_comm.SaveRecord(profile.data(), static_cast<DWORD>(profile.size()));

    doc->OnMark();   // cancelled: nothing written
    f.dialogs.fileMark = [](FileMarkModel& m) {
        m.tag = "first line\nsecond line";
        return DialogResult::OK;
    };
    doc->OnMark();
    EXPECT_EQ(f.dialogs.fileMarkSeen.back().tag, "");
    doc->m_comm.SaveRecord(profile.data(), static_cast<DWORD>(profile.size()));
    doc->m_comm.CloseDataFiles();

    // The text records of the file, in order.
    std::string bytes;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().extension() == ".qmr")
            bytes = testsupport::TempDir::Read(entry.path().string());
    std::vector<std::string> texts;
    for (std::size_t p = 0; p + 4 <= bytes.size();) {
        const auto id = static_cast<unsigned char>(bytes[p + 1]);
        const std::size_t length = 2 * (static_cast<unsigned char>(bytes[p + 2]) |
                                        (static_cast<unsigned char>(bytes[p + 3]) << 8));
        if (static_cast<unsigned char>(bytes[p]) != 0xA5 || length < 6 || p + length > bytes.size()) {
            ++p;
            continue;
        }
        if (id == 0x0F)
            texts.push_back(std::string(bytes.c_str() + p + 10));
        p += length;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"first line\nsecond line", "File mark: 1"}));
}

// Mounting stores the height for the wave processing and shows the data
// file's last records again; Cancel changes nothing.
TEST_F(PlaybackTest, MountingStoresTheHeightAndReloads)
{
    RecordingSpec spec;
    spec.profiles = 2;
    doc->m_settings.playbackFile = testsupport::WriteRecording(dir.Path(), spec);
    doc->m_bLatestFileMode = 0;
    doc->m_settings.procPar.mountingHeight = 0.45f;
    doc->OnMounting();
    EXPECT_EQ(f.dialogs.mountingSeen.back().height, 0.45);
    EXPECT_FLOAT_EQ(doc->m_settings.procPar.mountingHeight, 0.45f);
    EXPECT_EQ(doc->m_current.m_cell[0].velocity[0], 0.0);

    f.dialogs.mounting = [](MountingModel& m) {
        m.height = -1.25;
        return DialogResult::OK;
    };
    doc->OnMounting();
    EXPECT_FLOAT_EQ(doc->m_settings.procPar.mountingHeight, -1.25f);
    EXPECT_FLOAT_EQ(doc->m_procPar.mountingHeight, -1.25f);
    EXPECT_NEAR(doc->m_current.m_cell[0].velocity[0], testsupport::RecordingVelocity(spec, 1), 1e-9);
}

// While collecting every playback command is disabled; Playback File also
// while a playback is prepared.
TEST_F(PlaybackTest, EnableRules)
{
    using namespace cmd;
    const UINT all[] = {kOpenFile, kDataRecord, kShowLast, kPlaybackFile, kPlay, kPause, kStep, kStopAndRewind};
    for (UINT id : all)
        EXPECT_TRUE(IsEnabled(*FindCommand(id), *doc)) << id;
    doc->m_bCollecting = 1;
    for (UINT id : all)
        EXPECT_FALSE(IsEnabled(*FindCommand(id), *doc)) << id;
    doc->m_bCollecting = 0;
    doc->m_bPlayback = 1;
    EXPECT_FALSE(IsEnabled(*FindCommand(kPlaybackFile), *doc));
    EXPECT_TRUE(IsEnabled(*FindCommand(kPlay), *doc));
    doc->m_bPlayback = 0;
    EXPECT_TRUE(IsEnabled(*FindCommand(kMounting), *doc));
}
