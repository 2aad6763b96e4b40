/*
 * Records what code asks of its prompt, message target and clock, and gives back the answers a
 * test has set. Posting and reading threads share the message queue under one mutex, and a
 * condition variable wakes a waiting Take. The manual clock guards its time and its total slept
 * with a mutex of its own, so one thread may sleep while another reads.
 */
#include "support/scripted.h"

#include <chrono>

namespace testsupport {

int ScriptedPrompt::MessageBox(const std::string& text, UINT flags, const std::string& caption)
{
    // Recorded before an answer is chosen, so the history also holds prompts that got the default
    // answer.
    shown_.push_back({text, flags, caption});
    if (answers_.empty())
        return plat::DefaultAnswer(flags);
    int a = answers_.front();
    answers_.pop_front();
    return a;
}

bool QueueMessageTarget::Post(UINT msg, WPARAM wParam, LPARAM lParam)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({msg, wParam, lParam});
    }
    // Notified after the lock is released, so a woken Take does not run straight into a held
    // mutex.
    cv_.notify_all();
    return true;
}

bool QueueMessageTarget::Send(UINT msg, WPARAM wParam, LPARAM lParam, unsigned, LRESULT* result)
{
    // A timed-out send leaves the queue and *result as they were.
    if (sendTimesOut)
        return false;
    Post(msg, wParam, lParam);
    if (result)
        *result = sendResult;
    return true;
}

bool QueueMessageTarget::Take(Message& m, unsigned timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before waiting too, so a message queued earlier is taken at once and
    // a time-out of 0 just polls.
    if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !queue_.empty(); }))
        return false;
    m = queue_.front();
    queue_.pop_front();
    return true;
}

std::size_t QueueMessageTarget::Size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

std::vector<QueueMessageTarget::Message> QueueMessageTarget::Drain()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Copied and cleared under one lock, so a message posted meanwhile stays queued for the next
    // call.
    std::vector<Message> all(queue_.begin(), queue_.end());
    queue_.clear();
    return all;
}

std::size_t QueueMessageTarget::CountOf(UINT msg) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const auto& m : queue_)
        n += m.msg == msg ? 1 : 0;
    return n;
}

void ManualClock::Sleep(unsigned ms)
{
    // Sleep(200) followed by Advance(1000) moves Ms by 1200 but TotalSlept by 200.
    std::lock_guard<std::mutex> lock(mutex_);
    ms_ += ms;
    slept_ += ms;
}

void ManualClock::Advance(std::int64_t ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ms_ += ms;
}

void ManualClock::Set(const SYSTEMTIME& st)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ms_ = plat::SystemTimeToUnixMs(st);
}

std::int64_t ManualClock::Ms() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return ms_;
}

std::int64_t ManualClock::TotalSlept() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return slept_;
}

}  // namespace testsupport
