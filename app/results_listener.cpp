/*
 * Turns text lines from a local socket into messages for the main window. Listen opens the server,
 * OnConnection wires up each client, and OnReadable parses whole lines and posts them. Everything
 * is driven by Qt signals, so an event loop has to run.
 */
#include "app/results_listener.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "document/text_scan.h"
#include "platform/messages.h"

ResultsListener::ResultsListener(plat::MessageTarget& target, QObject* parent) : QObject(parent), target_(target)
{
}

ResultsListener::~ResultsListener() = default;

// Folder "/tmp/x" and instance 2 give "/tmp/x/qumo-results-2".
QString ResultsListener::SocketPath(const QString& folder, int instance)
{
    return folder + QStringLiteral("/qumo-results-%1").arg(instance);
}

QString ResultsListener::SocketPath() const
{
    return server_ != nullptr ? server_->fullServerName() : QString();
}

bool ResultsListener::Listen(const QString& folder, int instance)
{
    if (folder.isEmpty())
        return false;
    // A repeated call replaces the former server; deleting null on the first call does nothing.
    delete server_;
    server_ = new QLocalServer(this);
    // Must be set before listen, which applies it when creating the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = SocketPath(folder, instance);
    // A socket left behind by a copy that died holds the name.
    QLocalServer::removeServer(path);
    if (!server_->listen(path))
        return false;
    connect(server_, &QLocalServer::newConnection, this, &ResultsListener::OnConnection);
    return true;
}

void ResultsListener::OnConnection()
{
    // One signal may stand for several waiting clients, so the queue is emptied.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
        // Data that came before readyRead was connected would raise no signal, so it is read now.
        OnReadable(socket);
    }
}

void ResultsListener::OnReadable(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        // The extra byte leaves room for the newline after 64 characters; a longer line comes back
        // without one and ends the connection.
        QByteArray line = socket->readLine(kMaxLine + 1);
        if (!line.endsWith('\n')) {
            socket->abort();
            return;
        }
        TextScanner scan(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
        long wParam = 0;
        long lParam = 0;
        // "5 7" posts wParam 5 and lParam 7. A line without two leading numbers is skipped.
        if (scan.Int(wParam) && scan.Int(lParam))
            target_.Post(WM_RESULTS_UPDATED, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    }
    // A line that never ends is not read further.
    if (socket->bytesAvailable() > kMaxLine)
        socket->abort();
}
