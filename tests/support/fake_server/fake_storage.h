#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

class QTcpSocket;

// A loopback stand-in of the object store's upload host: the multipart form upload ("/") and the
// block upload ("/mkblk/<size>", "/mkfile/<size>[/key/<urlsafe base64>]"). It keeps what it stores
// and records every request, so tests can see how a file travelled; a GET of "/<key>" answers the
// stored object, as the image host would.
class FakeStorage : public QAbstractHttpServer {
    Q_OBJECT
public:
    struct Upload {
        QString kind; // "form", "mkblk" or "mkfile"
        QString token;
        QString key;      // form and mkfile: the key asked for ("" when none)
        qint64 bytes = 0; // form: the file's size; mkblk: the block's; mkfile: the file's
        QString fileName; // form only
    };

    explicit FakeStorage(QObject* parent = nullptr);

    quint16 start();
    QString baseUrl() const;
    // Points QUILL_UPLOAD_HOST at this store.
    void useAsUploadHost() const;

    // Tokens the store takes; while empty, any non-empty token is taken.
    void acceptToken(const QString& token) { tokens_.insert(token); }
    // The next `times` requests fail with this HTTP status and {"error": message}.
    void failNext(int httpStatus, const QString& message, int times = 1);
    // The first block replies are held back until this many blocks wait (a client that never gets
    // there is let go after 5 s), to see how many blocks it keeps in flight. 0 answers at once.
    void setHoldBlocks(int count) { holdBlocks_ = count; }

    QHash<QString, QByteArray> objects; // key -> content
    QList<Upload> uploads;
    int maxBlocksInFlight = 0;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void reply(QTcpSocket* socket, int status, const QByteArray& json);
    void handleForm(const QHttpServerRequest& request, QTcpSocket* socket);
    void handleBlock(const QHttpServerRequest& request, QTcpSocket* socket, const QString& token);
    void handleMakeFile(const QHttpServerRequest& request, QTcpSocket* socket, const QString& token);
    QByteArray stored(const QString& key, const QByteArray& content);

    quint16 port_ = 0;
    QSet<QString> tokens_;
    QHash<QString, QByteArray> blocks_; // ctx -> bytes
    int blocksInFlight_ = 0;
    int holdBlocks_ = 0;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> held_;
    void releaseHeld();
    int failTimes_ = 0;
    int failStatus_ = 0;
    QString failMessage_;
    int nextId_ = 1;
};
