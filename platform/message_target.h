// A receiver of window messages. Worker threads reach the GUI only through
// this interface: the main frame implements it with posted Qt events, tests
// with a queue.
#pragma once

#include <atomic>

#include "win_types.h"

namespace plat {

class MessageTarget {
public:
    virtual ~MessageTarget() = default;

    // Queues the message and returns at once; false when the target is gone.
    virtual bool Post(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

    // Delivers the message and waits up to timeoutMs for it to be handled.
    // Returns false on time-out; *result receives the handler's answer.
    virtual bool Send(UINT msg, WPARAM wParam, LPARAM lParam, unsigned timeoutMs,
                      LRESULT* result = nullptr) = 0;
};

// The application's main window as a receiver of worker messages; none until
// the GUI installs it (and again after it has removed it).
inline std::atomic<MessageTarget*>& MainWindowSlot()
{
    static std::atomic<MessageTarget*> slot{nullptr};
    return slot;
}
inline MessageTarget* MainWindow() { return MainWindowSlot().load(); }
// Installs the main window; returns the one installed before.
inline MessageTarget* SetMainWindow(MessageTarget* target) { return MainWindowSlot().exchange(target); }

}  // namespace plat
