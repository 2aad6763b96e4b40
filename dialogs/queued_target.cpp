/*
 * Delivers messages to a handler on the thread of a receiver object, through that object's Qt
 * event queue. Post returns once the call is queued; Send also waits for the handler's answer, up
 * to a time limit.
 */
#include "dialogs/queued_target.h"

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

QueuedMessageTarget::QueuedMessageTarget(QObject* receiver, Handler handler)
    : receiver_(receiver), handler_(std::move(handler))
{
}

bool QueuedMessageTarget::Post(UINT msg, WPARAM wParam, LPARAM lParam)
{
    QObject* receiver = receiver_.data();
    if (receiver == nullptr)
        return false;
    // The handler is captured by address, so this target must outlive the calls still queued.
    Handler* handler = &handler_;
    return QMetaObject::invokeMethod(
        receiver, [handler, msg, wParam, lParam] { (*handler)(msg, wParam, lParam); }, Qt::QueuedConnection);
}

bool QueuedMessageTarget::Send(UINT msg, WPARAM wParam, LPARAM lParam, unsigned timeoutMs, LRESULT* result)
{
    QObject* receiver = receiver_.data();
    if (receiver == nullptr)
        return false;
    // Queueing and then waiting on the receiver's own thread would block the loop that has to run
    // the call, so it is made directly and timeoutMs does not apply.
    if (QThread::currentThread() == receiver->thread()) {
        const LRESULT r = handler_(msg, wParam, lParam);
        if (result != nullptr)
            *result = r;
        return true;
    }
    struct Reply {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        LRESULT value = 0;
    };
    // Shared ownership lets a handler that finishes after the timeout still write its reply into
    // live memory.
    auto reply = std::make_shared<Reply>();
    Handler* handler = &handler_;
    if (!QMetaObject::invokeMethod(
            receiver,
            [handler, reply, msg, wParam, lParam] {
                const LRESULT r = (*handler)(msg, wParam, lParam);
                std::lock_guard<std::mutex> lock(reply->mutex);
                reply->value = r;
                reply->finished = true;
                reply->done.notify_all();
            },
            Qt::QueuedConnection))
        return false;
    std::unique_lock<std::mutex> lock(reply->mutex);
    // A timeout does not withdraw the queued call, and result stays untouched.
    if (!reply->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return reply->finished; }))
        return false;
    if (result != nullptr)
        *result = reply->value;
    return true;
}
