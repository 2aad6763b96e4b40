/*
 * Checks the events, the self-joining thread and the message target that threads use to signal
 * each other. Waits that should succeed across threads have generous limits, while those that
 * should fail use zero or ten milliseconds to keep the run short. Results written by a worker are
 * read after its thread has been joined.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/messages.h"
#include "platform/sync.h"
#include "support/scripted.h"

TEST(Event, ManualAndAutomaticReset)
{
    plat::Event manual(true);
    EXPECT_FALSE(manual.Wait(0));
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));   // stays set
    manual.Reset();
    EXPECT_FALSE(manual.Wait(10));

    // The second argument creates the event already set, so the first wait succeeds without a call
    // to Set.
    plat::Event automatic(false, true);
    EXPECT_TRUE(automatic.Wait(0));
    EXPECT_FALSE(automatic.Wait(0));   // the wait that saw it reset it
}

TEST(Event, WakesAWaiterOnAnotherThread)
{
    plat::Event go;
    plat::Event done(true);
    std::atomic<int> seen{0};
    {
        plat::JoiningThread t([&] {
            if (go.Wait(5000))
                seen = 1;
            done.Set();
        });
        // The order against the worker's wait does not matter: the event stays set until a wait
        // consumes it.
        go.Set();
        EXPECT_TRUE(done.Wait(5000));
    }   // joined here
    EXPECT_EQ(seen.load(), 1);
}

TEST(JoiningThread, RestartJoinsThePreviousBody)
{
    std::atomic<int> count{0};
    plat::JoiningThread t;
    t.Start([&] { ++count; });
    t.Start([&] { ++count; });
    t.Join();
    // Both bodies have counted, so the second Start did not drop the first.
    EXPECT_EQ(count.load(), 2);
    EXPECT_FALSE(t.Joinable());
}

TEST(MessageTarget, NumbersAndQueue)
{
    EXPECT_EQ(WM_USER, 0x0400u);
    EXPECT_EQ(WM_RESUME_COLLECTION, 0x0402u);
    EXPECT_EQ(WM_AUX_DATA, 0x040Au);
    EXPECT_EQ(WM_COMM_ERROR, 0x041Eu);
    EXPECT_EQ(WM_NEW_RECORD, 0x041Fu);
    EXPECT_EQ(WM_COMM_LOG, 0x0420u);
    EXPECT_EQ(WM_PLAYBACK_RECORD, 0x0425u);
    EXPECT_EQ(WM_PLAYBACK_END, 0x0426u);

    testsupport::QueueMessageTarget target;
    plat::MessageTarget& t = target;
    {
        // The block ends the worker before the queue is inspected, so both posts are complete by
        // then.
        plat::JoiningThread worker([&] {
            t.Post(WM_NEW_RECORD, 1, 2);
            t.Post(WM_COMM_LOG, 3, 4);
        });
    }
    EXPECT_EQ(target.CountOf(WM_NEW_RECORD), 1u);
    testsupport::QueueMessageTarget::Message m{};
    ASSERT_TRUE(target.Take(m, 1000));
    EXPECT_EQ(m.msg, WM_NEW_RECORD);
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_EQ(m.lParam, 2);
    target.sendResult = 9;
    LRESULT r = 0;
    EXPECT_TRUE(t.Send(WM_PLAYBACK_END, 0, 0, 100, &r));
    EXPECT_EQ(r, 9);
    target.sendTimesOut = true;
    EXPECT_FALSE(t.Send(WM_PLAYBACK_END, 0, 0, 100, &r));
    // Drain also empties the queue, which is why the Take after it finds nothing.
    EXPECT_EQ(target.Drain().size(), 2u);
    EXPECT_FALSE(target.Take(m, 10));
}
