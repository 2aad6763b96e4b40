// Thread primitives: the critical section, a Windows-style event (manual or
// automatic reset, timed wait) and a thread that is always joined.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace plat {

using CriticalSection = std::recursive_mutex;
using CriticalSectionLock = std::lock_guard<std::recursive_mutex>;

class Event {
public:
    explicit Event(bool manualReset = false, bool initialState = false)
        : manualReset_(manualReset), signalled_(initialState) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            signalled_ = true;
        }
        if (manualReset_)
            cv_.notify_all();
        else
            cv_.notify_one();
    }

    void Reset()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = false;
    }

    bool IsSet() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return signalled_;
    }

    // Waits until the event is set or timeoutMs passes; true when it was set.
    // An automatic-reset event is reset by the wait that sees it.
    bool Wait(unsigned timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return signalled_; }))
            return false;
        if (!manualReset_)
            signalled_ = false;
        return true;
    }

    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return signalled_; });
        if (!manualReset_)
            signalled_ = false;
    }

private:
    const bool manualReset_;
    bool signalled_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
};

// A thread that is joined when it is destroyed or restarted: no thread is
// ever abandoned. The body must end by itself (for example on a stop flag).
class JoiningThread {
public:
    JoiningThread() = default;
    template <typename F>
    explicit JoiningThread(F&& body) : thread_(std::forward<F>(body)) {}
    ~JoiningThread() { Join(); }
    JoiningThread(const JoiningThread&) = delete;
    JoiningThread& operator=(const JoiningThread&) = delete;
    JoiningThread(JoiningThread&&) = default;
    JoiningThread& operator=(JoiningThread&& other)
    {
        Join();
        thread_ = std::move(other.thread_);
        return *this;
    }

    template <typename F>
    void Start(F&& body)
    {
        Join();
        thread_ = std::thread(std::forward<F>(body));
    }

    bool Joinable() const { return thread_.joinable(); }
    bool IsCurrent() const { return thread_.get_id() == std::this_thread::get_id(); }

    void Join()
    {
        if (!thread_.joinable())
            return;
        if (IsCurrent())
            thread_.detach();   // a thread cannot join itself; it is ending anyway
        else
            thread_.join();
    }

private:
    std::thread thread_;
};

}  // namespace plat
