/*
 * Carries one fixed line over a local socket named after the data folder. The running side handles
 * it in `readyRead` and hangs up; the later start uses the blocking waits of `activateRunning`, so
 * it needs no event loop and takes the hang-up as the end of the exchange.
 */
#include "app/single_instance.h"

#include "base/log_util.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
const QByteArray kActivate = "activate\n";
}

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
    , server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // One short line is all a later start says; anything else is dropped.
                if (socket->bytesAvailable() > kActivate.size()) {
                    socket->abort();
                    return;
                }
                // The line may arrive in pieces; an incomplete one stays buffered until the next
                // `readyRead`.
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == kActivate && onActivate_)
                    onActivate_();
                socket->disconnectFromServer();
            });
        }
    });
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex();
    // 16 hex digits keep 64 bits of the hash, giving a name of 22 characters whatever the length
    // of the path.
    return QStringLiteral("quill-") + QString::fromLatin1(hash.left(16));
}

bool SingleInstance::listen(std::function<void()> onActivate) {
    onActivate_ = std::move(onActivate);
    const QString name = serverName();
    if (server_->listen(name))
        return true;
    // Done after a failed attempt: on Unix a leftover socket file would keep the name taken.
    QLocalServer::removeServer(name);
    if (server_->listen(name))
        return true;
    LogUtil::w(QStringLiteral("本地实例通道监听失败: ") + server_->errorString());
    return false;
}

bool SingleInstance::activateRunning(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    // Each of the three waits has its own limit, so the default 1000 can add up to about 3
    // seconds.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kActivate);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running studio hangs up once it has read the line.
    socket.waitForDisconnected(timeoutMs);
    return true;
}
