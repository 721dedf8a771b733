/*
 * Uploads one local file to the configured store over HTTP and reports the status, key or error.
 * upload checks host, token and file, then sends a file below partSize as one form and a larger
 * one as blocks, which several workers post and a last request joins. Both paths go through post,
 * which applies the shared time and size limits and yields a StoreReply, and finish turns that
 * into the result. Failures reported by the store or the network travel as error text, where empty
 * means success. The cover functions at the end stand apart and only check and resolve local
 * paths.
 */
#include "services/upload/qny_util.h"

#include "entity/json_field.h"

#include "base/address_mask.h"
#include "base/file_util.h"
#include "base/log_util.h"
#include "config/service_config.h"
#include "data/http/network_access.h"
#include "data/http/reply_limits.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <qcoro/qcorosignal.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace {
using json = nlohmann::ordered_json;

// This limits silence, not duration: Qt aborts a transfer when no bytes move for this long. A slow
// block that keeps moving is bounded by the longer deadline in limits instead.
int timeoutMs = 60'000;
// The store answers small JSON objects; a block of 4 MiB may take minutes on a slow line.
ReplyLimits limits{1024 * 1024, 10 * 60'000};

NetworkAccess& access() {
    static NetworkAccess* instance = new NetworkAccess([](QNetworkAccessManager& m) {
        // Uploads connect directly, even when the application has a proxy set.
        m.setProxy(QNetworkProxy::NoProxy);
        // The upload token goes to the upload host only, never on to where it redirects.
        m.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    });
    return *instance;
}

// A status of 0 means that no HTTP answer arrived. Callers test error alone to tell success from
// failure.
struct StoreReply {
    int status = 0;
    json body; // the reply's JSON object, or an empty object
    QString error;
};

// The store answers JSON objects; a failure carries {"error": "..."}.
StoreReply readReply(QNetworkReply* reply) {
    StoreReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray raw = reply->readAll();
    try {
        json parsed = json::parse(raw.constBegin(), raw.constEnd());
        if (parsed.is_object())
            out.body = std::move(parsed);
    } catch (const std::exception&) {
    }
    // Both tests are needed: a 2xx status may have arrived before the connection broke in the
    // middle of the body.
    if (out.status >= 200 && out.status <= 299 && reply->error() == QNetworkReply::NoError)
        return out;
    // The store's own words come first, then the status, so a 502 without an error text reads
    // "HTTP status 502". The network error is used only when there was no HTTP answer at all.
    if (const auto error = jsonTextField(out.body, "error"))
        out.error = *error;
    else if (out.status != 0)
        out.error = QStringLiteral("HTTP status %1").arg(out.status);
    else
        out.error = AddressMask::withoutQueries(reply->errorString());
    // A failure must not leave with an empty error, or finish and blockWorker would take it for a
    // success; the store could send an empty error text.
    if (out.error.isEmpty())
        out.error = QStringLiteral("upload failed");
    return out;
}

QCoro::Task<StoreReply> post(QNetworkRequest request, QByteArray body) {
    request.setTransferTimeout(timeoutMs);
    QPointer<QNetworkReply> reply = access().manager()->post(request, body);
    const std::shared_ptr<QString> limited = limitReply(reply, limits);
    // A reply that has already finished will not emit the signal again, and waiting for it would
    // not end.
    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    StoreReply out = readReply(reply);
    if (!limited->isEmpty()) {
        // The cut overrides whatever readReply made of the partial answer, and emptying the body
        // keeps a key or ctx from being taken from it.
        out.body = json::object();
        out.error = *limited;
        // The cut reply's connection is still reading it: later requests get fresh ones.
        access().renew();
    }
    // The caller owns replies made by the manager. Deletion is deferred because this coroutine may
    // be running from the reply's own finished signal.
    reply->deleteLater();
    co_return out;
}

QNetworkRequest storeRequest(const QString& url, const QString& token, const QByteArray& contentType) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // The test is for null: uploadInOne passes a null token because its token travels as a form
    // field, while the block requests carry it in this header.
    if (!token.isNull())
        request.setRawHeader("Authorization", "UpToken " + token.toUtf8());
    return request;
}

std::optional<QString> keyOf(const json& body) {
    return jsonTextField(body, "key");
}

// A successful status without a key still becomes an error, so a result with an empty error has a
// key. A reply that already failed keeps its own error and skips the lookup.
QnyUploadResult finish(const StoreReply& reply) {
    QnyUploadResult out;
    out.statusCode = reply.status;
    out.error = reply.error;
    if (out.error.isEmpty()) {
        out.key = keyOf(reply.body);
        if (!out.key)
            out.error = QStringLiteral("the store named no key");
    }
    return out;
}

// The empty line separates the part's header from its value, and the value is inserted unescaped.
QByteArray formField(const QByteArray& boundary, const QByteArray& name, const QByteArray& value) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value +
           "\r\n";
}

// One request for the whole file: the documented form upload. The file field goes last.
QCoro::Task<QnyUploadResult> uploadInOne(QString host, QByteArray bytes, QString fileName, QString key,
                                         QString token) {
    // The boundary must not occur inside the file's bytes, which are sent as they are; 64 random
    // bits make a collision very unlikely.
    const QByteArray boundary =
        "quill" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + "boundary";
    QByteArray body = formField(boundary, "token", token.toUtf8());
    if (!key.isEmpty())
        body += formField(boundary, "key", key.toUtf8());
    // A quote or line break would end the quoted name or the header line early, so a"b.jpg is sent
    // as a_b.jpg.
    QByteArray safeName = fileName.toUtf8();
    safeName.replace('"', '_').replace('\r', '_').replace('\n', '_');
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + safeName +
            "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    body += bytes;
    body += "\r\n--" + boundary + "--\r\n";
    QNetworkRequest request =
        storeRequest(host + QLatin1Char('/'), QString(), "multipart/form-data; boundary=" + boundary);
    const StoreReply reply = co_await post(request, body);
    co_return finish(reply);
}

// Shared by the workers of one upload, which hold it by shared_ptr. They give way to one another
// only at their co_await, so the plain counter and the single file position need no lock.
struct BlockState {
    QFile file;
    qint64 size = 0;
    int blockCount = 0;
    int next = 0;
    std::vector<QString> contexts;
    std::optional<StoreReply> failure;
};

// Takes the next block while there is one and nothing has failed; several of these run at once.
QCoro::Task<> blockWorker(std::shared_ptr<BlockState> state, QString host, QString token) {
    while (!state->failure && state->next < state->blockCount) {
        // Claimed before the request is awaited, so no two workers send the same block. With 4 MiB
        // parts and a 10 MiB file, indexes 0, 1 and 2 start at 0, 4 and 8 MiB and have lengths of
        // 4, 4 and 2 MiB.
        const int index = state->next++;
        const qint64 offset = qint64(index) * QnyUtil::partSize;
        const qint64 length = std::min(QnyUtil::partSize, state->size - offset);
        QByteArray bytes;
        // Nothing is awaited between seek and read, so another worker cannot move the file
        // position in between.
        if (state->file.seek(offset))
            bytes = state->file.read(length);
        // Covers a failed seek as well as a file that shrank after its size was taken. The body
        // has to match the length named in the request path.
        if (bytes.size() != length) {
            state->failure = StoreReply{0, json::object(), QStringLiteral("cannot read the file")};
            co_return;
        }
        const QNetworkRequest request =
            storeRequest(host + QStringLiteral("/mkblk/%1").arg(length), token, "application/octet-stream");
        StoreReply reply = co_await post(request, bytes);
        if (!reply.error.isEmpty()) {
            // Another worker may have failed during the await; the first failure is the one
            // reported.
            if (!state->failure)
                state->failure = std::move(reply);
            co_return;
        }
        const auto ctx = jsonTextField(reply.body, "ctx");
        if (!ctx || ctx->isEmpty()) {
            if (!state->failure)
                state->failure = StoreReply{reply.status, json::object(),
                                            QStringLiteral("the store's block reply carries no ctx")};
            co_return;
        }
        // Replies can arrive in any order, but the final request must list the contexts in file
        // order, hence the slot by index.
        state->contexts[size_t(index)] = *ctx;
    }
}

QCoro::Task<QnyUploadResult> uploadInBlocks(QString host, QString path, QString key, QString token) {
    auto state = std::make_shared<BlockState>();
    state->file.setFileName(path);
    if (!state->file.open(QIODevice::ReadOnly))
        co_return QnyUploadResult{std::nullopt, 0, QStringLiteral("cannot read the file: ") + path};
    state->size = state->file.size();
    // Rounds up: with 4 MiB parts, 8 MiB gives 2 blocks and one byte more gives 3.
    state->blockCount = int((state->size + QnyUtil::partSize - 1) / QnyUtil::partSize);
    state->contexts.resize(size_t(state->blockCount));
    std::vector<QCoro::Task<>> workers;
    // QCoro tasks start running when called, so the first blocks are already under way while this
    // loop fills the vector.
    for (int i = 0; i < std::min(QnyUtil::maxPartsInFlight, state->blockCount); ++i)
        workers.push_back(blockWorker(state, host, token));
    // Each worker is awaited even after a failure, so none is still posting when the result is
    // returned.
    for (auto& worker : workers)
        co_await std::move(worker);
    if (state->failure)
        co_return finish(*state->failure);

    QString url = host + QStringLiteral("/mkfile/%1").arg(state->size);
    // The key becomes a single path segment, so its own slashes must not show: "a/b" turns into
    // "YS9i".
    if (!key.isEmpty())
        url += QStringLiteral("/key/") +
               QString::fromLatin1(key.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
    QStringList contexts;
    for (const QString& ctx : state->contexts)
        contexts << ctx;
    const QNetworkRequest request = storeRequest(url, token, "text/plain");
    const QByteArray body = contexts.join(QLatin1Char(',')).toUtf8();
    const StoreReply reply = co_await post(request, body);
    co_return finish(reply);
}
} // namespace

QString QnyUtil::uploadHost() {
    QString host = ServiceConfig::value(uploadHostName);
    // The request paths begin with a slash of their own, so trailing ones are dropped here.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    if (host.isEmpty() || !ServiceConfig::isAcceptableBaseUrl(QUrl(host)))
        return {};
    return host;
}

void QnyUtil::setTimeoutMs(int ms) {
    // Read at each post, so requests already sent keep their earlier timeout.
    timeoutMs = ms;
}

void QnyUtil::setReplyLimits(qint64 maxBytes, int deadlineMs) {
    limits = ReplyLimits{maxBytes, deadlineMs};
}

QCoro::Task<QnyUploadResult> QnyUtil::upload(QString file, QString key, QString uploadToken) {
    QnyUploadResult failed;
    const QString host = uploadHost();
    if (host.isEmpty()) {
        failed.error = QStringLiteral("no acceptable upload host configured (%1)").arg(uploadHostName);
        LogUtil::w(failed.error);
        co_return failed;
    }
    if (uploadToken.isEmpty()) {
        failed.error = QStringLiteral("no upload token");
        co_return failed;
    }
    const QFileInfo info(file);
    if (!info.isFile()) {
        failed.error = QStringLiteral("no such file: ") + file;
        co_return failed;
    }
    QnyUploadResult result;
    // A file of exactly partSize goes the block way as one block. An empty file goes as a form, so
    // uploadInBlocks has at least one block to send.
    if (info.size() < partSize) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            failed.error = QStringLiteral("cannot read the file: ") + file;
            co_return failed;
        }
        const QByteArray bytes = in.readAll();
        in.close();
        const QString fileName = info.fileName();
        result = co_await uploadInOne(host, bytes, fileName, key, uploadToken);
    } else {
        result = co_await uploadInBlocks(host, file, key, uploadToken);
    }
    if (!result.ok())
        LogUtil::w(QStringLiteral("上传文件失败: ") + result.error);
    co_return result;
}

bool QnyUtil::isLocalCoverPath(const QString& cover) {
    // quill_images/cover_123.jpg matches; another folder, another extension or a name without
    // digits does not.
    static const QRegularExpression pattern(QStringLiteral("^quill_images/cover_[0-9]+\\.jpg$"));
    return pattern.match(cover).hasMatch();
}

std::optional<QString> QnyUtil::localCoverFile(const QString& cover) {
    if (!isLocalCoverPath(cover))
        return std::nullopt;
    const auto path = FileUtil::getFileFromSandBox(cover);
    if (!path)
        return std::nullopt;
    // The pattern judged only the text of the value; this tests the path it resolved to, and both
    // must hold before the path is handed out.
    const QString folder = FileUtil::rootPath() + QStringLiteral("/quill_images");
    if (!FileUtil::isInside(folder, *path))
        return std::nullopt;
    return path;
}
