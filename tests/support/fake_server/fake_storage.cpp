/*
 * Answers uploads over plain HTTP on the loopback interface and keeps the results in memory.
 * handleRequest sorts each request: a planned failure comes first, then reads, then the form at
 * "/", and last, once the header token is accepted, the block calls. A block call stores its bytes
 * under a fresh ctx, and the later mkfile call lists those ctx values to assemble the file, so the
 * blocks must come before it. Both ways of uploading end in stored(), which fills the map that a
 * GET reads.
 */
#include "support/fake_server/fake_storage.h"

#include "config/service_config.h"
#include "services/upload/qny_util.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace {
using json = nlohmann::ordered_json;

QByteArray errorJson(const QString& message) {
    return QByteArray::fromStdString(json{{"error", message.toStdString()}}.dump());
}

// Names are compared without regard to case, as HTTP requires. An absent header gives an empty
// array, which the callers then refuse as a missing token or a form without a boundary.
QByteArray headerOf(const QHttpServerRequest& request, const QByteArray& name) {
    for (const auto& [key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

struct FormPart {
    QByteArray name;
    QByteArray fileName;
    QByteArray body;
};

// Just enough of multipart/form-data for what the client sends.
std::optional<QList<FormPart>> parseForm(const QByteArray& contentType, const QByteArray& body) {
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return std::nullopt;
    const QByteArray delimiter = "--" + contentType.mid(at + 9).trimmed();
    QList<FormPart> parts;
    qsizetype pos = body.indexOf(delimiter);
    if (pos != 0)
        return std::nullopt;
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return parts;
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        // The line break before a delimiter belongs to the delimiter and not to the content, so
        // both are searched for together. If headEnd lies past next, the blank line found belongs
        // to a later part and this one has no end to its head.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (headEnd < 0 || next < 0 || headEnd > next)
            return std::nullopt;
        FormPart part;
        for (const QByteArray& line : body.mid(pos, headEnd - pos).split('\n')) {
            if (!line.toLower().startsWith("content-disposition"))
                continue;
            for (QByteArray item : line.split(';')) {
                // Splitting at '\n' leaves a '\r' at the end of the line; untrimmed, the last
                // value would end in it and keep its quotes.
                item = item.trimmed();
                const auto value = [&](const QByteArray& prefix) {
                    QByteArray v = item.mid(prefix.size());
                    return v.startsWith('"') && v.endsWith('"') ? v.mid(1, v.size() - 2) : v;
                };
                if (item.startsWith("name="))
                    part.name = value("name=");
                else if (item.startsWith("filename="))
                    part.fileName = value("filename=");
            }
        }
        // The blank line takes 4 bytes: with headEnd at 60 and next at 75, the body is the 11
        // bytes from 64 to 74.
        part.body = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        pos = next + 2;
    }
}
} // namespace

FakeStorage::FakeStorage(QObject* parent)
    : QAbstractHttpServer(parent) {}

quint16 FakeStorage::start() {
    // Port 0 lets the system pick a free port, and listen answers 0 when it fails. baseUrl()
    // depends on the port kept here, so start() has to come first.
    port_ = listen(QHostAddress::LocalHost, 0);
    return port_;
}

QString FakeStorage::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void FakeStorage::useAsUploadHost() const {
    ServiceConfig::setValue(QnyUtil::uploadHostName, baseUrl());
}

void FakeStorage::failNext(int httpStatus, const QString& message, int times) {
    failStatus_ = httpStatus;
    failMessage_ = message;
    failTimes_ = times;
}

void FakeStorage::reply(QTcpSocket* socket, int status, const QByteArray& body) {
    socket->write("HTTP/1.1 " + QByteArray::number(status) +
                  " Status\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body);
}

QByteArray FakeStorage::stored(const QString& key, const QByteArray& content) {
    // Without a key the store names the object after its content, as the real one does.
    const QString finalKey =
        key.isEmpty()
            ? QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex())
            : key;
    // A repeated key replaces the earlier content. The "hash" answered below is an MD5 of the
    // content, apart from the SHA-1 that names an object without a key.
    objects.insert(finalKey, content);
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
    return QByteArray::fromStdString(
        json{{"hash", hash.toStdString()}, {"key", finalKey.toStdString()}}.dump());
}

bool FakeStorage::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // Checked before the request is looked at, so a GET uses up a failure too and a failed upload
    // leaves no entry in uploads. With times = 2, the third request is handled normally.
    if (failTimes_ > 0) {
        --failTimes_;
        reply(socket, failStatus_, errorJson(failMessage_));
        return true;
    }
    const QString path = request.url().path();
    // What was stored is served back under its key, as the image host does.
    if (request.method() == QHttpServerRequest::Method::Get) {
        const auto object = objects.constFind(path.mid(1));
        if (object == objects.constEnd()) {
            reply(socket, 404, errorJson(QStringLiteral("no such object")));
            return true;
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                      QByteArray::number(object->size()) + "\r\nConnection: keep-alive\r\n\r\n" + *object);
        return true;
    }
    if (request.method() != QHttpServerRequest::Method::Post) {
        reply(socket, 405, errorJson(QStringLiteral("method not allowed")));
        return true;
    }
    // The form carries its token in a field, so it branches off before the Authorization header is
    // read; handleForm applies the same token rule itself.
    if (path == QLatin1String("/")) {
        handleForm(request, socket);
        return true;
    }
    const QByteArray auth = headerOf(request, "Authorization");
    const QString token = auth.startsWith("UpToken ") ? QString::fromUtf8(auth.mid(8)) : QString();
    if (token.isEmpty() || (!tokens_.isEmpty() && !tokens_.contains(token))) {
        reply(socket, 401, errorJson(QStringLiteral("bad token")));
        return true;
    }
    if (path.startsWith(QLatin1String("/mkblk/")))
        handleBlock(request, socket, token);
    else if (path.startsWith(QLatin1String("/mkfile/")))
        handleMakeFile(request, socket, token);
    else
        reply(socket, 404, errorJson(QStringLiteral("no such path")));
    return true;
}

void FakeStorage::missingHandler(const QHttpServerRequest&, QTcpSocket* socket) {
    reply(socket, 404, errorJson(QStringLiteral("no such path")));
}

void FakeStorage::handleForm(const QHttpServerRequest& request, QTcpSocket* socket) {
    const auto parts = parseForm(headerOf(request, "Content-Type"), request.body());
    // The file has to be the last part, because the content, its size and the file name are taken
    // from there.
    if (!parts || parts->isEmpty() || parts->last().name != "file") {
        reply(socket, 400, errorJson(QStringLiteral("bad multipart form")));
        return;
    }
    Upload upload;
    upload.kind = QStringLiteral("form");
    for (const FormPart& part : *parts) {
        if (part.name == "token")
            upload.token = QString::fromUtf8(part.body);
        else if (part.name == "key")
            upload.key = QString::fromUtf8(part.body);
    }
    upload.bytes = parts->last().body.size();
    upload.fileName = QString::fromUtf8(parts->last().fileName);
    // Recorded before the token check, so an upload refused with 401 shows up here as well.
    uploads.append(upload);
    if (upload.token.isEmpty() || (!tokens_.isEmpty() && !tokens_.contains(upload.token))) {
        reply(socket, 401, errorJson(QStringLiteral("bad token")));
        return;
    }
    reply(socket, 200, stored(upload.key, parts->last().body));
}

void FakeStorage::handleBlock(const QHttpServerRequest& request, QTcpSocket* socket, const QString& token) {
    const QByteArray body = request.body();
    uploads.append({QStringLiteral("mkblk"), token, {}, body.size(), {}});
    // "/mkblk/" is 7 characters long, so "/mkblk/4096" declares 4096 bytes, and the body must have
    // exactly that size.
    const qint64 declared = request.url().path().mid(7).toLongLong();
    if (declared != body.size() || body.size() > QnyUtil::partSize) {
        reply(socket, 400, errorJson(QStringLiteral("bad block size")));
        return;
    }
    const QString ctx = QStringLiteral("ctx%1").arg(nextId_++);
    blocks_.insert(ctx, body);
    const QByteArray answer = QByteArray::fromStdString(
        json{{"ctx", ctx.toStdString()}, {"checksum", "x"}, {"offset", body.size()}}.dump());
    // Counted before the batch may be released, so the maximum includes this block. With
    // holdBlocks_ at 3, a client that sends three blocks at a time brings it to 3; with
    // holdBlocks_ at 0 each block is released at once and the count never passes 1.
    maxBlocksInFlight = std::max(maxBlocksInFlight, ++blocksInFlight_);
    held_.append({QPointer<QTcpSocket>(socket), answer});
    if (int(held_.size()) >= holdBlocks_) {
        // Only the first batch is held; a client that never reaches it is let go by the timer.
        holdBlocks_ = 0;
        releaseHeld();
    } else if (held_.size() == 1) {
        QTimer::singleShot(5000, this, [this] {
            holdBlocks_ = 0;
            releaseHeld();
        });
    }
}

void FakeStorage::releaseHeld() {
    // The list is emptied before the replies go out, so a block is answered once, whether the full
    // batch or the timer comes first. A socket that has since been destroyed reads as null: its
    // block is still counted down, but gets no reply.
    const auto held = std::exchange(held_, {});
    for (const auto& [socket, answer] : held) {
        --blocksInFlight_;
        if (socket)
            reply(socket, 200, answer);
    }
}

void FakeStorage::handleMakeFile(const QHttpServerRequest& request, QTcpSocket* socket,
                                 const QString& token) {
    // "/mkfile/4096/key/YWJj" splits into "mkfile", "4096", "key" and "YWJj": the size is segment
    // 1, and the segment after "key" decodes to "abc". Without a "key" segment keyAt is -1, the
    // key stays empty and stored() names the object.
    const QStringList segments = request.url().path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const qint64 size = segments.value(1).toLongLong();
    QString key;
    const int keyAt = int(segments.indexOf(QStringLiteral("key")));
    if (keyAt > 0)
        key = QString::fromUtf8(
            QByteArray::fromBase64(segments.value(keyAt + 1).toLatin1(), QByteArray::Base64UrlEncoding));
    uploads.append({QStringLiteral("mkfile"), token, key, size, {}});
    QByteArray content;
    // Blocks are joined in the order the body lists them, not in the order they arrived, so a
    // client may send them in parallel. An empty body splits into one empty ctx, which is unknown
    // and gives 400.
    for (const QByteArray& ctx : request.body().split(',')) {
        const auto it = blocks_.constFind(QString::fromLatin1(ctx));
        if (it == blocks_.constEnd()) {
            reply(socket, 400, errorJson(QStringLiteral("unknown ctx")));
            return;
        }
        content += *it;
    }
    if (content.size() != size) {
        reply(socket, 400, errorJson(QStringLiteral("size mismatch")));
        return;
    }
    reply(socket, 200, stored(key, content));
}
