// The companion program's "results updated" notice: it arrives through a
// local socket in the user's runtime folder that only this user can open,
// one line "<wParam> <lParam>" per notice, and reaches the main window as
// WM_RESULTS_UPDATED.
#pragma once

#include <QObject>
#include <QString>

#include "platform/message_target.h"

class QLocalServer;
class QLocalSocket;

class ResultsListener : public QObject {
    Q_OBJECT
public:
    ResultsListener(plat::MessageTarget& target, QObject* parent = nullptr);
    ~ResultsListener() override;

    // Listens on the socket of the instance in the folder; false when it
    // cannot.
    bool Listen(const QString& folder, int instance);
    QString SocketPath() const;

    // The socket file of an instance.
    static QString SocketPath(const QString& folder, int instance);
    // Longest line taken; longer input closes the connection.
    static constexpr int kMaxLine = 64;

private:
    void OnConnection();
    void OnReadable(QLocalSocket* socket);

    plat::MessageTarget& target_;
    QLocalServer* server_ = nullptr;
};
