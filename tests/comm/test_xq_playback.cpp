// File playback: binary data files, ".adp" and ".dvl" files replayed through
// the record handler, with the messages to the main window, the playback
// rate, pause, step, rewind, stop and damaged files.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "comm/xq_comm.h"
#include "config/instrument_clock.h"
#include "platform/message_target.h"
#include "platform/messages.h"
#include "support/data_builders.h"
#include "support/data_file_builder.h"
#include "support/playback_files.h"
#include "support/scripted.h"
#include "support/temp_dir.h"

using testsupport::Bytes;

namespace {

using Message = testsupport::QueueMessageTarget::Message;

// A main window whose sends wait until the test lets each one through (or
// until it is opened for good).
class GatedTarget : public plat::MessageTarget {
public:
    // Records the message and returns at once, so a worker that posts is held up only in Send.
    bool Post(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back({msg, wParam, lParam});
        cv_.notify_all();
        return true;
    }
    // Stores the message and wakes the waiters before it blocks, so WaitCount can see a message
    // whose sender is still held here. It returns true even when the ten seconds run out, so the
    // sender then goes on as if the window had taken the record.
    bool Send(UINT msg, WPARAM wParam, LPARAM lParam, unsigned, LRESULT*) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        messages_.push_back({msg, wParam, lParam});
        cv_.notify_all();
        // Bounded, so that a failing test cannot hang.
        cv_.wait_for(lock, std::chrono::seconds(10), [this] { return open_ || passes_ > 0; });
        // A pass lets one send through and is then used up. Once the gate is open, passes are
        // neither needed nor counted down.
        if (!open_ && passes_ > 0)
            --passes_;
        return true;
    }
    void Pass()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++passes_;
        cv_.notify_all();
    }
    // Stays in force for later sends too, so a resumed worker can run to the end of the file
    // without further help from the test.
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    // Waits until count messages have arrived.
    bool WaitCount(std::size_t count)
    {
        // Counts what has arrived since construction, as nothing removes messages from this
        // target. The result is false if the count is not reached within ten seconds.
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return messages_.size() >= count; });
    }
    std::vector<Message> Messages()
    {
        // The list is copied under the lock, because a worker may still be adding messages while
        // the test compares them.
        std::lock_guard<std::mutex> lock(mutex_);
        return {messages_.begin(), messages_.end()};
    }

private:
    // Guards messages_, passes_ and open_, which the worker and the test's threads both touch. Any
    // change the waits depend on must be followed by a notify on cv_.
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Message> messages_;
    int passes_ = 0;
    bool open_ = false;
};

// (message, wParam) pairs, the way the tests write what they expect.
using Seen = std::vector<std::pair<UINT, WPARAM>>;
// Leaves out lParam, so a test that cares about the sender has to check it on the messages
// themselves.
Seen Pairs(const std::vector<Message>& messages)
{
    Seen seen;
    for (const Message& m : messages)
        seen.emplace_back(m.msg, m.wParam);
    return seen;
}

// What the playback loop sends for each record: first WM_PLAYBACK_RECORD, then WM_NEW_RECORD with
// the same id. {0x20, 0x21} thus gives four pairs. Records played by StepPlayback bring the second
// message alone and are written out by hand in the tests.
Seen PlayedThenAnnounced(std::initializer_list<WPARAM> ids)
{
    Seen seen;
    for (WPARAM id : ids) {
        seen.emplace_back(WM_PLAYBACK_RECORD, id);
        seen.emplace_back(WM_NEW_RECORD, id);
    }
    return seen;
}

constexpr std::pair<UINT, WPARAM> kEnd{WM_PLAYBACK_END, 0};

// Fills beam b, cell c with first + 10 * b + c, so Profile(0x20, 3, 4, 100) runs from 100 to 123.
// Different values of first, a hundred apart, make records of the same id distinguishable byte for
// byte.
Bytes Profile(BYTE id, int beams, int cells, std::int16_t first)
{
    testsupport::ProfileFields f;
    f.id = id;
    f.beams = beams;
    f.cells = cells;
    f.velocity.assign(static_cast<std::size_t>(beams), std::vector<std::int16_t>(static_cast<std::size_t>(cells)));
    for (int b = 0; b < beams; ++b)
        for (int c = 0; c < cells; ++c)
            f.velocity[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(first + 10 * b + c);
    return testsupport::BuildProfile(f);
}

// The first argument is taken by value, so the caller's bytes stay as they were.
Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Compares just as many bytes as the structure has, and so requires m_latestRecord to hold at
// least that many. Whatever lies behind them is not looked at.
bool LatestIs(const CXqComm& link, const Bytes& structure)
{
    return std::memcmp(link.m_latestRecord.data(), structure.data(), structure.size()) == 0;
}

// Puts a manual clock and a queueing main window in place of the global ones, so that the loop can
// run on the test's thread and its pauses are added up instead of waited for.
class Playback : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousClock = plat::SetClock(&clock);
        previousMain = plat::SetMainWindow(&main);
    }
    void TearDown() override
    {
        // The worker has to end first, since it may still be using the clock and the window that
        // the next two lines take away.
        link.StopWorker();
        plat::SetMainWindow(previousMain);
        plat::SetClock(previousClock);
    }

    // What the document does: load the file's configuration, open it.
    static void Open(CXqComm& player, const std::string& path)
    {
        // The configuration comes first because the beam and cell counts it loads decide which
        // record sizes are accepted. A failed ASSERT leaves this function only; callers that must
        // not go on wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(player.LoadSetupFromFile(path));
        ASSERT_TRUE(player.m_playbackFile.Open(path, plat::BinaryFile::ModeRead));
    }
    void Open(const std::string& path) { Open(link, path); }
    // The playback loop on the test's thread.
    int Loop()
    {
        // Set by hand because no worker is started here. The loop clears it again when the file
        // ends.
        link.m_running = 1;
        return link.PlaybackLoop();
    }
    // Steps until the end; at most limit steps.
    std::vector<WPARAM> StepAll(int limit = 1000)
    {
        std::vector<WPARAM> ids;
        // PlaybackStep returns 1 for a played record and -1 at the end. Draining after each step
        // makes back() the last message of that very record, whose wParam is its id. The end
        // message is left in the queue for the caller.
        for (int i = 0; i < limit && link.PlaybackStep() == 1; ++i)
            ids.push_back(main.Drain().back().wParam);
        return ids;
    }

    // Members are destroyed in reverse order, so link goes before the window, the clock and the
    // directory it works with. Keep it declared after them.
    testsupport::TempDir dir;
    testsupport::ManualClock clock;
    testsupport::QueueMessageTarget main;
    CXqComm link;
    plat::Clock* previousClock = nullptr;
    plat::MessageTarget* previousMain = nullptr;
};

// A binary file of a three-beam profiler with four cells: configuration,
// current profiles of the played ids and structures that are passed over.
struct BinaryFile {
    // The first and the last record share the id 0x20 but not their velocities, so a test can tell
    // which of them was handled last.
    Bytes first = Profile(0x20, 3, 4, 100);
    Bytes second = Profile(0x21, 3, 4, 200);
    Bytes third = Profile(0x29, 3, 4, 300);
    Bytes last = Profile(0x20, 3, 4, 400);
    std::string path;

    explicit BinaryFile(const testsupport::TempDir& dir)
    {
        testsupport::DataFileBuilder file(testsupport::HolderSpec(3, 1000, 3), 4);
        SYSTEMTIME now{};
        now.wYear = 2024;
        now.wMonth = 6;
        now.wDay = 5;
        testsupport::WaveHeaderFields wave;
        wave.samples = 4;
        // Between the played records lie structures of other kinds, a profile of three cells
        // instead of four, a damaged one and five stray bytes. The search has to get past each of
        // them and still find the record behind it. The velocities from 900 and 950 mark profiles
        // that must not be played.
        file.Add(first)
            .Add(CXqComm::BuildTextRecord("File mark: 1", now))
            .Add(testsupport::BuildWaveHeader(wave))
            .Add(second)
            .Add(Profile(0x20, 3, 3, 900))   // size disagrees with the loaded cells
            .AddDamaged(Profile(0x20, 3, 4, 950))
            .Stray(5)
            .Add(third)
            .Add(testsupport::BuildSensorStructure({}))
            .Add(last);
        path = file.Write(dir.Path().string(), "played");
    }
};

TEST_F(Playback, BinaryFilePlaysItsCurrentProfilesAtThePlaybackRate)
{
    BinaryFile file(dir);
    Open(file.path);
    ASSERT_EQ(link.m_beamCount, 3);
    ASSERT_EQ(link.m_cellCount, 4);
    link.m_playbackInterval = 250;
    const std::string recording = dir.File("again.qmr");
    // Opened before the loop runs, so that the played records are written to a second file, which
    // is examined below.
    ASSERT_TRUE(link.OpenDataFile(recording, FALSE));

    EXPECT_EQ(Loop(), 1);

    Seen expected = PlayedThenAnnounced({0x20, 0x21, 0x29, 0x20});
    expected.push_back(kEnd);
    const std::vector<Message> messages = main.Drain();
    EXPECT_EQ(Pairs(messages), expected);
    // Record messages carry the link that played them, and the end message carries 0.
    for (const Message& m : messages)
        EXPECT_EQ(m.lParam, m.msg == WM_PLAYBACK_END ? 0 : reinterpret_cast<LPARAM>(&link));
    // One pause per record, between its two messages.
    EXPECT_EQ(clock.TotalSlept(), 4 * 250);
    EXPECT_TRUE(LatestIs(link, file.last));
    EXPECT_FALSE(link.m_running);

    // The played records were recorded again, in order, and only they.
    link.CloseDataFiles();
    // Read only after CloseDataFiles, so that the recording is complete on disk.
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(plat::BinaryFile::ReadAll(recording, again));
    auto at = again.begin();
    for (const Bytes* record : {&file.first, &file.second, &file.third, &file.last}) {
        // Each search starts where the previous record was found, which checks the order as well
        // as the presence. As the four records differ, none can match again at the place of the
        // one before.
        at = std::search(at, again.end(), record->begin(), record->end());
        ASSERT_NE(at, again.end());
    }
    const Bytes damaged = Profile(0x20, 3, 4, 950);
    // The first four and the last two bytes are left out of the pattern, so a copy that differs
    // only there would be found too.
    EXPECT_EQ(std::search(again.begin(), again.end(), damaged.begin() + 4, damaged.end() - 2), again.end());
}

TEST_F(Playback, AWindowThatDoesNotTakeTheRecordGetsNoPauseAndNoAnnouncement)
{
    struct Case {
        const char* what;
        bool timesOut;
        bool noWindow;
    } cases[] = {
        {"sends time out", true, false},
        {"no main window", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BinaryFile file(dir);
        // A new link for each case, so that its latest record can only come from this playback.
        CXqComm fresh;
        ASSERT_NO_FATAL_FAILURE(Open(fresh, file.path));
        main.sendTimesOut = c.timesOut;
        plat::SetMainWindow(c.noWindow ? nullptr : &main);
        // The manual clock keeps its total across the cases, so the check needs the value from
        // before this run.
        const std::int64_t slept = clock.TotalSlept();
        fresh.m_running = 1;
        EXPECT_EQ(fresh.PlaybackLoop(), 1);
        EXPECT_EQ(clock.TotalSlept(), slept);
        // The records were handled all the same.
        EXPECT_TRUE(LatestIs(fresh, file.last));
        // When sends time out the end message still arrives, so it does not depend on the window
        // taking the records. Without a main window nothing arrives at all.
        EXPECT_EQ(Pairs(main.Drain()), c.noWindow ? Seen{} : Seen{kEnd});
        main.sendTimesOut = false;
        plat::SetMainWindow(&main);
    }
}

TEST_F(Playback, NoOpenFileEndsTheLoopAtOnce)
{
    // Without a file the loop returns 0 instead of the 1 it gives at a file's end, and it
    // announces no end.
    EXPECT_EQ(Loop(), 0);
    EXPECT_EQ(main.Size(), 0u);
}

TEST_F(Playback, PauseStepResumeAndRewindKeepTheRecordsInOrder)
{
    BinaryFile file(dir);
    Open(file.path);
    GatedTarget gate;
    plat::SetMainWindow(&gate);
    ASSERT_TRUE(link.StartPlayback());

    // The worker holds the first record's send; a pause asked meanwhile
    // takes effect when that record is through.
    ASSERT_TRUE(gate.WaitCount(1));
    // The pause is asked from a thread of its own, because the worker is held in the gate and this
    // thread is the one that has to open it.
    std::thread pauser([&] { link.PausePlayback(); });
    // The gate may open only once the pause request is visible. Opened earlier, the worker could
    // run on into later records and the position checked below would no longer be that of the
    // first one.
    while (!link.m_paused)
        std::this_thread::yield();
    gate.Open();
    pauser.join();
    ASSERT_TRUE(link.m_pausedEvent.IsSet());
    const std::uint64_t afterFirst = link.m_playbackPos;

    // A step plays the second record while the worker stays paused.
    EXPECT_GT(link.StepPlayback(), afterFirst);
    EXPECT_TRUE(LatestIs(link, file.second));
    EXPECT_TRUE(link.m_paused);

    // Resumed, the worker goes on after the stepped record to the end.
    link.ResumeWorker(CDevComm::PauseResult::Paused);
    // Waits until the worker has run to the end, so that the result and the message list are
    // final.
    link.m_thread.Join();
    EXPECT_EQ(link.WorkerResult(), 1);
    Seen expected = PlayedThenAnnounced({0x20});
    // The stepped record brings only WM_NEW_RECORD; its neighbours, played by the worker, bring
    // both messages.
    expected.emplace_back(WM_NEW_RECORD, 0x21);
    for (const auto& m : PlayedThenAnnounced({0x29, 0x20}))
        expected.push_back(m);
    expected.push_back(kEnd);
    EXPECT_EQ(Pairs(gate.Messages()), expected);

    // A step after the end announces the end again; a rewind plays the
    // file from its first record.
    plat::SetMainWindow(&main);
    link.PausePlayback();   // no worker: the position is the file's end
    // Both this call and the PlaybackStep after it meet the end of the file, hence the two end
    // messages expected.
    link.StepPlayback();
    EXPECT_EQ(link.PlaybackStep(), -1);
    EXPECT_EQ(Pairs(main.Drain()), (Seen{kEnd, kEnd}));
    // Setting the position to 0 is the whole rewind: the next step reads from m_playbackPos, not
    // from where the file was last read.
    link.m_playbackPos = 0;
    link.StepPlayback();
    EXPECT_EQ(Pairs(main.Drain()), (Seen{{WM_NEW_RECORD, 0x20}}));
    EXPECT_TRUE(LatestIs(link, file.first));
}

TEST_F(Playback, StopWakesAPausedOrWaitingPlaybackAtOnce)
{
    // The system clock, so that the pause between records really lasts.
    plat::SetClock(nullptr);
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "waiting between records");
        BinaryFile file(dir);
        CXqComm player;
        ASSERT_NO_FATAL_FAILURE(Open(player, file.path));
        // Ten minutes, far beyond the five seconds allowed below, so a stop that sat out the
        // interval would fail the test.
        player.m_playbackInterval = 600000;
        ASSERT_TRUE(player.StartPlayback());
        Message m{};
        // Once the first record's message is here, the worker is past its start and has the long
        // interval ahead of it.
        ASSERT_TRUE(main.Take(m, 10000));
        EXPECT_EQ(m.msg, WM_PLAYBACK_RECORD);
        if (paused) {
            player.PausePlayback();
            // The event is set although the ten minutes have not passed, so a pause also cuts the
            // wait between records short.
            EXPECT_TRUE(player.m_pausedEvent.IsSet());
        }
        const auto start = std::chrono::steady_clock::now();
        player.StopWorker();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_FALSE(player.WorkerRunning());
        // Leftover messages would otherwise be taken for the first record of the next round.
        main.Drain();
    }
    plat::SetClock(&clock);
}

TEST_F(Playback, StilonVelocityRecordsPlayByTheirTableLength)
{
    // Bytes 2-3 of id 0x10 are data, not a size.
    testsupport::DataFileBuilder builder(testsupport::HolderSpec(1, 2000, 3), 1);
    std::vector<Bytes> records;
    // The counter, one analog byte and the first velocity change with n, so the three records
    // differ and the last one can be recognised.
    for (BYTE n = 0; n < 3; ++n) {
        testsupport::StilonVelocityFields f;
        f.counter = n;
        f.analog2Low = static_cast<BYTE>(0x40 + n);
        f.velocity = {static_cast<std::int16_t>(n), 2, 3};
        records.push_back(testsupport::BuildStilonVelocity(f));
        builder.Add(records.back());
    }
    Open(builder.Write(dir.Path().string(), "sti"));
    ASSERT_EQ(link.m_instrumentType, kInstrumentStilon);
    // A length taken from bytes 2-3 would lose the place in the file; three ids in a row show that
    // each record was measured by the table.
    EXPECT_EQ(StepAll(), (std::vector<WPARAM>{0x10, 0x10, 0x10}));
    EXPECT_TRUE(LatestIs(link, records.back()));
}

// ---------------------------------------------------------------------------
// Damaged files

TEST_F(Playback, DamagedFilesPlayWhatIsSoundAndEnd)
{
    const Bytes good = Profile(0x20, 3, 4, 100);
    Bytes cut = Profile(0x21, 3, 4, 200);
    // The file now ends seven bytes before the length that the record itself states.
    cut.resize(cut.size() - 7);
    // Each file starts with one good profile, followed by the tail. With a bad and a good copy as
    // the tail, two records play. A buffer of 120 bytes holds neither copy, since the twelve
    // velocities alone reach from byte 118 to 142, so nothing plays and the end still comes.
    struct Case {
        const char* what;
        Bytes tail;
        DWORD bufferSize;
        std::vector<WPARAM> played;
    } cases[] = {
        // Zero sizes with known and unknown ids never stop the search.
        {"zero sizes", Bytes{0xA5, 0x20, 0, 0, 0xA5, 0x77, 0, 0, 0xA5, 0xFF, 0, 0, 0xA5}, 8192, {0x20}},
        {"sync bytes only", Bytes(300, 0xA5), 8192, {0x20}},
        {"last record cut short", cut, 8192, {0x20}},
        {"record larger than the buffer", good, 120, {}},
        {"checksum wrong", Concat(testsupport::WithBadChecksum(good), good), 8192, {0x20, 0x20}},
        {"empty tail", Bytes{}, 8192, {0x20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::DataFileBuilder builder(testsupport::HolderSpec(3, 1000, 3), 4);
        builder.Add(good).Add(c.tail);
        CXqComm player;
        const std::string path = builder.Write(dir.Path().string(), "damaged");
        ASSERT_NO_FATAL_FAILURE(Open(player, path));
        player.SetBufferSize(c.bufferSize, 0, 13);
        std::vector<WPARAM> ids;
        int result = 0;
        // Ten steps are more than any case needs, so a playback that never reached the end would
        // leave result at 1 and fail the check below.
        for (int i = 0; i < 10 && (result = player.PlaybackStep()) == 1; ++i)
            ids.push_back(main.Drain().back().wParam);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(ids, c.played);
        // The step that returned -1 was not drained in the loop, so exactly its end message must
        // be left.
        EXPECT_EQ(Pairs(main.Drain()), Seen{kEnd});
    }
}

// ---------------------------------------------------------------------------
// ".adp" files

TEST_F(Playback, AdpBeamSignTest)
{
    // The answer depends on the name and on the format version. "N1" is reversed even at version
    // 0, while "NX" and "ABC" become so from 14400 on. 0xC000 read as a signed word is -16384,
    // below that limit, and so not reversed. The empty name at version 0 is not reversed either.
    struct Case {
        const char* name;
        WORD version;
        bool reversed;
    } cases[] = {
        {"DEFAULT", 0, true},
        {"xBTAx", 0, true},
        {"Z-Izuvu", 0, true},
        {"N1", 0, true},
        {"NX", 0, false},
        {"NX", 14400, true},
        {"ABC", 14399, false},
        {"ABC", 14400, true},
        {"ABC", 0xC000, false},   // compared as signed
        {"", 0, false},
        // Only the first ten characters are the name.
        {"0123456789DEFAULT", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AdpRecordFields f;
        f.name = c.name;
        Bytes record = testsupport::BuildAdpRecord(f);
        // The name field ends at byte 13. Writing "DEFA" to bytes 14-17 lets the text run on as it
        // would in a longer field, and a reader that went past the tenth character would see it.
        if (f.name.size() > 10)
            std::memcpy(record.data() + 14, f.name.data() + 10, 4);   // spills into the next fields
        link.m_setupVersion = c.version;
        EXPECT_EQ(link.IsAdpBeamReversed(record), c.reversed);
    }
}

TEST_F(Playback, AdpRecordBecomesACurrentProfile)
{
    // The geometry is set directly, without a file. The conversion accepts only records with these
    // counts.
    link.m_beamCount = 3;
    link.m_cellCount = 2;
    testsupport::AdpRecordFields f;
    f.name = "DEFAULT";
    f.year = 2024;
    f.month = 6;
    f.day = 5;
    f.hour = 12;
    f.minute = 30;
    f.second = 45;
    f.heading = 1234;
    f.pitch = 56;
    f.roll = 78;
    f.temperature = 1500;
    f.pressure = -700000;   // times ten: -7000000 = -106 * 65536 - 53184
    f.soundSpeed = 14950;
    f.battery = 60;
    f.velocity = {{11, 12}, {21, -32768}, {31, 32}};
    f.amplitude = {{1, 2}, {3, 4}, {5, 6}};
    Bytes record = testsupport::BuildAdpRecord(f);
    // A header of 82 bytes and four bytes for each of the 3 x 2 cells.
    ASSERT_EQ(record.size(), 82u + 24u);
    // The conversion works in place and its result is longer than the record, so the buffer needs
    // room behind the 106 bytes.
    record.resize(link.m_bufferSize + 10);
    // Goes in as the length of the record and comes back as the length of the structure built from
    // it.
    DWORD length = 82 + 24;
    ASSERT_TRUE(link.ConvertAdpRecord(MutableByteView(record), length));
    ASSERT_EQ(length, static_cast<DWORD>(GetStructureSize(0x20, 3, 2)));
    const ByteView s(record.data(), length);
    EXPECT_TRUE(IsStructureValid(s));
    EXPECT_EQ(s.U8(1), 0x20);
    BcdClock clock;
    ASSERT_TRUE(clock.Read(s, 4));
    // The clock's bytes are minute, second, day, hour, year and month, so 12:30:45 on 5 June 2024
    // reads 30 45 05 12 24 06.
    EXPECT_EQ(clock, (BcdClock{0x30, 0x45, 0x05, 0x12, 0x24, 0x06}));
    // The battery value 60 is stored doubled.
    EXPECT_EQ(s.U16(14), 120);
    EXPECT_EQ(s.U16(16), 14950);
    EXPECT_EQ(s.U16(18), 1234);
    EXPECT_EQ(s.U16(20), 56);
    EXPECT_EQ(s.U16(22), 78);
    // The pressure is split by a division that rounds toward zero, so both parts are negative:
    // -106 is 256 - 106 = 0x96 here, and the rest becomes 65536 - 53184 = 12352 in the word at
    // byte 26.
    EXPECT_EQ(s.U8(24), 0x96);          // -106
    EXPECT_EQ(s.U16(26), 12352);        // -53184 as a 16-bit word
    EXPECT_EQ(s.U16(28), 1500);
    // Beam after beam; beams 1 and 2 negated ("DEFAULT"), the most negative
    // value to the most positive.
    const std::int16_t velocities[] = {11, 12, -21, 32767, -31, -32};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(s.I16(118 + 2 * i), velocities[i]) << i;
    // The amplitudes follow the six velocities, at 118 + 12 = 130, and keep their values in the
    // reversed beams too.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(s.U8(130 + i), i + 1) << i;

    struct Refused {
        const char* what;
        int beams;
        int cells;
    } refused[] = {{"other beams", 4, 2}, {"other cells", 3, 3}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        testsupport::AdpRecordFields g;
        g.beams = r.beams;
        g.cells = r.cells;
        Bytes other = testsupport::BuildAdpRecord(g);
        // Taken before the resize, so that it is the length of the record and not that of the
        // enlarged buffer.
        DWORD n = static_cast<DWORD>(other.size());
        other.resize(link.m_bufferSize + 10);
        EXPECT_FALSE(link.ConvertAdpRecord(MutableByteView(other), n));
    }
}

TEST_F(Playback, AdpFilePlaysItsRecordsOfTheLoadedGeometry)
{
    Bytes adp = testsupport::BuildAdpSetup(3, 2);
    testsupport::AdpRecordFields f;
    f.velocity = {{1, 2}, {3, 4}, {5, 6}};
    f.name = "NX";          // not reversed at format 0x0203
    const Bytes plain = testsupport::BuildAdpRecord(f);
    f.name = "DEFAULT";
    const Bytes reversed = testsupport::BuildAdpRecord(f);
    // A record of four beams is read at the loaded geometry's length and
    // refused; one of an id that is not played is passed over.
    testsupport::AdpRecordFields otherBeams = f;
    otherBeams.beams = 4;
    testsupport::AdpRecordFields otherId = f;
    otherId.id = 0x31;
    // The two records that must not play lie between the two that must, so the reader has to find
    // its way again before the last one.
    for (const Bytes& r : {plain, testsupport::BuildAdpRecord(otherBeams), testsupport::BuildAdpRecord(otherId), reversed})
        adp.insert(adp.end(), r.begin(), r.end());
    const std::string path = dir.File("cruise.adp");
    ASSERT_TRUE(plat::BinaryFile::WriteAll(path, adp.data(), adp.size()));
    Open(path);
    ASSERT_EQ(link.m_beamCount, 3);
    ASSERT_EQ(link.m_cellCount, 2);

    EXPECT_EQ(Loop(), 1);
    Seen expected = PlayedThenAnnounced({0x20, 0x20});
    expected.push_back(kEnd);
    EXPECT_EQ(Pairs(main.Drain()), expected);
    const ByteView latest(link.m_latestRecord);
    EXPECT_EQ(latest.U8(1), 0x20);
    // The last record is the reversed one: beam 0 keeps 1 and 2, while 3 to 6 of beams 1 and 2
    // change sign.
    const std::int16_t velocities[] = {1, 2, -3, -4, -5, -6};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(latest.I16(118 + 2 * i), velocities[i]) << i;
}

// ---------------------------------------------------------------------------
// ".dvl" files

TEST_F(Playback, DvlLineBecomesAFourBeamProfile)
{
    SYSTEMTIME today{};
    today.wYear = 2025;
    today.wMonth = 3;
    today.wDay = 14;
    today.wHour = 23;
    today.wMinute = 59;
    // A line holds only a time of day, so the date is taken from the clock. The clock stands at
    // 23:59 to show that its own time is not used.
    clock.Set(today);
    std::array<BYTE, 132> s{};
    DWORD length = 0;

    // B1 selects slot 1. The first number is stored times 100 at 30 + 2 = 32, giving 250. The
    // second is stored times 1000 at 38 + 2 = 40, giving -125, and times 100 at 118 + 2 = 120,
    // where -12.5 is cut to -12.
    ASSERT_TRUE(link.ConvertDvlLine("12304500 B1 2.50 -0.125", MutableByteView(s), length));
    ASSERT_EQ(length, 132u);
    // A view on s, not a copy, so it shows the result of each later conversion as well.
    const ByteView v(s);
    EXPECT_TRUE(IsStructureValid(v));
    // The size is counted in words: 66 x 2 = 132 bytes.
    EXPECT_EQ(v.U16(2), 66);
    BcdClock bcd;
    ASSERT_TRUE(bcd.Read(v, 4));
    EXPECT_EQ(bcd, (BcdClock{0x30, 0x45, 0x14, 0x12, 0x25, 0x03}));
    EXPECT_EQ(v.I16(32), 250);
    EXPECT_EQ(v.I16(40), -125);
    EXPECT_EQ(v.I16(120), -12);
    // Filled in although the line has no such value.
    EXPECT_EQ(v.U16(16), 1500);
    for (std::size_t i = 46; i <= 50; ++i)
        EXPECT_EQ(v.U8(i), 0) << i;

    // Field by field: (line, offset, value), with the flags of the slots.
    struct Case {
        const char* line;
        std::size_t offset;
        std::int16_t value;
        // One flag for each of the four slots, then one that is set together with any of them. The
        // first number -0.5 flags slot 0 and the second number -90.0 flags slot 3, whereas the
        // -0.125 above flags nothing.
        BYTE flags[5];   // bytes 46-50
    } cases[] = {
        {"0 B3 1 -90.0", 44, -32768, {0, 0, 0, 1, 1}},      // -90000 held at the word's end
        {"0 B3 1 -90.0", 124, -9000, {0, 0, 0, 1, 1}},
        {"0 B0 -0.5 1", 30, -50, {1, 0, 0, 0, 1}},
        {"0 B9 1e9 0", 36, 32767, {0, 0, 0, 0, 0}},         // beam digit above 3: slot 3
        {"0 B- 7 0", 30, 700, {0, 0, 0, 0, 0}},              // below 0: slot 0
        {"0 B2 nan nan", 34, 0, {0, 0, 0, 0, 0}},
        {"0 B0 0 0 B1 0 0 B2 0 0 B3 0 0 a b 12.34 x 5.5 x -6.5 x 7.79", 28, 123, {0, 0, 0, 0, 0}},
        {"0 B0 0 0 B1 0 0 B2 0 0 B3 0 0 a b 12.34 x 5.5 x -6.5 x 7.79", 18, 55, {0, 0, 0, 0, 0}},
        {"0 B0 0 0 B1 0 0 B2 0 0 B3 0 0 a b 12.34 x 5.5 x -6.5 x 7.79", 20, -65, {0, 0, 0, 0, 0}},
        {"0 B0 0 0 B1 0 0 B2 0 0 B3 0 0 a b 12.34 x 5.5 x -6.5 x 7.79", 22, 77, {0, 0, 0, 0, 0}},
        {"0  B1 1 1", 32, 0, {0, 0, 0, 0, 0}},              // a double space shifts the fields
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Old contents must not show through: bytes for which the line has no value have to be
        // written by the conversion itself.
        s.fill(0xEE);
        ASSERT_TRUE(link.ConvertDvlLine(c.line, MutableByteView(s), length));
        EXPECT_EQ(v.I16(c.offset), c.value);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(v.U8(46 + i), c.flags[i]) << 46 + i;
        EXPECT_TRUE(IsStructureValid(v));
    }

    // An empty line: midnight of today's UTC date, no values.
    ASSERT_TRUE(link.ConvertDvlLine("", MutableByteView(s), length));
    ASSERT_TRUE(bcd.Read(v, 4));
    EXPECT_EQ(bcd, (BcdClock{0x00, 0x00, 0x14, 0x00, 0x25, 0x03}));
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(v.I16(30 + 2 * k), 0);
    EXPECT_TRUE(IsStructureValid(v));

    // One byte less than the structure needs, so the conversion refuses it.
    std::array<BYTE, 131> small{};
    EXPECT_FALSE(link.ConvertDvlLine("", MutableByteView(small), length));
}

TEST_F(Playback, DvlFilePlaysLineByLineAndSteps)
{
    const std::string path = dir.File("track.dvl");
    // Lines end in CR LF or in LF alone, and the last one has no end at all. The empty line in
    // between counts as a record, which makes four.
    const std::string text = "12304500 B0 1.00 0.1\r\n12304600 B0 2.00 0.2\n\n12304700 B0 3.00 0.3";
    ASSERT_TRUE(plat::BinaryFile::WriteAll(path, text.data(), text.size()));
    Open(path);
    link.m_playbackInterval = 1000;

    EXPECT_EQ(Loop(), 1);
    Seen expected = PlayedThenAnnounced({0x20, 0x20, 0x20, 0x20});
    expected.push_back(kEnd);
    EXPECT_EQ(Pairs(main.Drain()), expected);
    // Four records at 1000 each; the empty line gets its pause like the others.
    EXPECT_EQ(clock.TotalSlept(), 4000);
    // The last line's 3.00, times 100, in slot 0.
    EXPECT_EQ(ByteView(link.m_latestRecord).I16(30), 300);

    // Rewound, a step plays the first line.
    link.m_playbackPos = 0;
    link.StepPlayback();
    EXPECT_EQ(ByteView(link.m_latestRecord).I16(30), 100);
    EXPECT_EQ(ByteView(link.m_latestRecord).U8(7), 0x12);   // hour at byte 7
    EXPECT_EQ(Pairs(main.Drain()), (Seen{{WM_NEW_RECORD, 0x20}}));
}

}  // namespace
