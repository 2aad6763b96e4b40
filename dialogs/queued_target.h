// A window's receiver of worker messages: each Post becomes a queued call of
// the handler on the window's own thread, so a worker never touches the
// window directly. Calls that arrive after the window is gone are dropped.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "platform/message_target.h"

class QueuedMessageTarget final : public plat::MessageTarget {
public:
    using Handler = std::function<LRESULT(UINT msg, WPARAM wParam, LPARAM lParam)>;
    QueuedMessageTarget(QObject* receiver, Handler handler);

    bool Post(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Handled at once on the receiver's thread; from another thread queued
    // and waited for up to timeoutMs.
    bool Send(UINT msg, WPARAM wParam, LPARAM lParam, unsigned timeoutMs, LRESULT* result = nullptr) override;

private:
    QPointer<QObject> receiver_;
    Handler handler_;
};
