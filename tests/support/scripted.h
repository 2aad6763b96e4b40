// Scripted stand-ins for the GUI: a prompt that answers from a list and
// records what it was shown, a progress that records and can cancel, a
// message target that queues, and a clock that only moves when told.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/calendar.h"
#include "platform/message_target.h"
#include "platform/prompt.h"

namespace testsupport {

class ScriptedPrompt : public plat::Prompt {
public:
    struct Shown {
        std::string text;
        UINT flags;
        std::string caption;
    };

    // Answers are used in order; when they run out, the default button answers.
    void QueueAnswer(int answer) { answers_.push_back(answer); }
    int MessageBox(const std::string& text, UINT flags, const std::string& caption) override;

    const std::vector<Shown>& History() const { return shown_; }
    std::size_t Count() const { return shown_.size(); }
    void Clear() { shown_.clear(); answers_.clear(); }

private:
    std::deque<int> answers_;
    std::vector<Shown> shown_;
};

// Installs a prompt for the life of the object.
class PromptScope {
public:
    explicit PromptScope(plat::Prompt& p) : previous_(plat::SetPrompt(&p)) {}
    ~PromptScope() { plat::SetPrompt(previous_); }

private:
    plat::Prompt* previous_;
};

class ScriptedProgress : public plat::Progress {
public:
    void SetRange(int lower, int upper) override { lower_ = lower; upper_ = upper; }
    void SetStep(int step) override { step_ = step; }
    void StepIt() override { pos_ += step_; }
    void SetPos(int pos) override { pos_ = pos; }
    int GetPos() const override { return pos_; }
    void SetMessage(const std::string& text) override { messages.push_back(text); }
    void SetPercentText(const std::string& text) override { percentTexts.push_back(text); }
    // Cancels at the n-th check (1-based); 0 never cancels.
    bool CheckCancel() override { ++checks; return cancelAtCheck != 0 && checks >= cancelAtCheck; }

    int lower_ = 0, upper_ = 100, step_ = 10, pos_ = 0;
    int checks = 0;
    int cancelAtCheck = 0;
    std::vector<std::string> messages;
    std::vector<std::string> percentTexts;
};

// A progress whose Cancel button turns into OK at the end of an operation;
// the user presses that OK at once, and presses Cancel once the bar has come
// to cancelAtPos (0: never).
class PressOkProgress : public ScriptedProgress {
public:
    void SetButtonText(const std::string& text) override { buttonText = text; }
    bool CheckCancel() override
    {
        if (cancelAtPos > 0 && pos_ >= cancelAtPos)
            return true;
        if (buttonText != "OK")
            return ScriptedProgress::CheckCancel();
        buttonText.clear();
        return true;
    }
    std::string buttonText;
    int cancelAtPos = 0;
};

class QueueMessageTarget : public plat::MessageTarget {
public:
    struct Message {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };

    bool Post(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Queues the message and answers sendResult at once (or times out when
    // sendTimesOut is set).
    bool Send(UINT msg, WPARAM wParam, LPARAM lParam, unsigned timeoutMs, LRESULT* result) override;

    // Waits up to timeoutMs for a message and takes it from the queue.
    bool Take(Message& m, unsigned timeoutMs);
    std::size_t Size() const;
    std::vector<Message> Drain();
    // Messages of one number now queued.
    std::size_t CountOf(UINT msg) const;

    LRESULT sendResult = 0;
    bool sendTimesOut = false;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Message> queue_;
};

// A clock that stands still until a test advances it; Sleep advances it.
class ManualClock : public plat::Clock {
public:
    explicit ManualClock(std::int64_t unixMs = 1700000000000LL) : ms_(unixMs) {}
    SYSTEMTIME LocalNow() override { return plat::UnixMsToSystemTime(Ms()); }
    SYSTEMTIME UtcNow() override { return plat::UnixMsToSystemTime(Ms()); }
    std::uint64_t TickCount() override { return static_cast<std::uint64_t>(Ms() - startMs_); }
    void Sleep(unsigned ms) override;
    void Advance(std::int64_t ms);
    void Set(const SYSTEMTIME& st);
    std::int64_t Ms() const;
    std::int64_t TotalSlept() const;

private:
    mutable std::mutex mutex_;
    std::int64_t ms_;
    std::int64_t startMs_ = ms_;
    std::int64_t slept_ = 0;
};

// Installs a clock for the life of the object.
class ClockScope {
public:
    explicit ClockScope(plat::Clock& c) : previous_(plat::SetClock(&c)) {}
    ~ClockScope() { plat::SetClock(previous_); }

private:
    plat::Clock* previous_;
};

}  // namespace testsupport
