#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest/QTest>

// A hostile host on loopback: every request is answered with status 200 and a body that never
// ends, `chunk` bytes every `intervalMs` (a flood with a big chunk, a slow drip with one byte).
class EndlessHttpServer : public QObject {
public:
    EndlessHttpServer(qsizetype chunk, int intervalMs)
        : chunk_(chunk, 'x') {
        timer_.setInterval(intervalMs);
        connect(&timer_, &QTimer::timeout, this, [this] {
            for (const QPointer<QTcpSocket>& socket : std::as_const(answered_)) {
                if (socket && socket->bytesToWrite() < 4 * chunk_.size()) {
                    socket->write(chunk_);
                    sent_ += chunk_.size();
                }
            }
        });
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    if (answered_.contains(socket))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                  "Connection: close\r\n\r\n");
                    answered_.append(socket);
                });
            }
        });
        timer_.start();
    }

    // The two hostile kinds as rows of a test table: columns "chunk" and "intervalMs", rows
    // "flood" and "slow drip".
    static void addTableRows() {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("flood") << 64 * 1024 << 1;
        QTest::newRow("slow drip") << 1 << 10;
    }

    // The port listened on, 0 on failure.
    quint16 start() { return server_.listen(QHostAddress::LocalHost) ? server_.serverPort() : 0; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    qint64 bytesSent() const { return sent_; }
    int requests() const { return int(answered_.size()); }

private:
    QTcpServer server_;
    QTimer timer_;
    QByteArray chunk_;
    QList<QPointer<QTcpSocket>> answered_;
    qint64 sent_ = 0;
};
