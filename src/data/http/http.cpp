/*
 * Carries out one API call as a coroutine and turns its outcome into a ResponseEntity. request()
 * moves the arguments into shared storage, run() counts the call while it lasts, and exchange()
 * builds address, headers and payload, sends them under three timers and a size limit, and
 * collects the reply. Transport trouble ends in failure() and a usable body in handleReplyBody();
 * both run the caller's callback before the awaiting code resumes. Calls share manager_, which
 * exchange() replaces after cutting a reply short, so the pointer must not be kept across a
 * co_await.
 */
#include "data/http/http.h"

#include "entity/json_field.h"

#include "base/address_mask.h"
#include "base/gzip_util.h"
#include "base/log_util.h"
#include "config/service_config.h"
#include "data/http/http_log_mask.h"
#include "data/http/http_sign.h"
#include "data/http/network_access.h"
#include "event/event_bus.h"
#include "event/events.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

namespace {
using json = nlohmann::ordered_json;

// Replies nest a few levels at most; a hostile reply nested a million deep must not exhaust the
// stack when it is printed or freed.
constexpr int maxJsonDepth = 256;

bool debugLogging() {
    return LogUtil::enabled && LogUtil::level >= 4;
}

std::optional<json> parseJson(const QByteArray& bytes) {
    const auto limitDepth = [](int depth, json::parse_event_t, json&) {
        // Throwing ends the parse at once, whereas returning false would only discard the value
        // and go on reading. The handler below turns this and ordinary syntax errors into the same
        // empty result.
        if (depth > maxJsonDepth)
            throw std::runtime_error("reply nested too deeply");
        return true;
    };
    try {
        return json::parse(bytes.constBegin(), bytes.constEnd(), limitDepth);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// An array becomes one item per element under the same key, so {"id":[1,2]} gives two id items. A
// null member is left out, and anything but an object gives an empty query.
QUrlQuery toQuery(const json& parameters) {
    QUrlQuery query;
    if (!parameters.is_object())
        return query;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (it->is_array()) {
            for (const auto& item : *it)
                query.addQueryItem(key, HttpSign::valueText(item));
        } else if (!it->is_null()) {
            query.addQueryItem(key, HttpSign::valueText(*it));
        }
    }
    // Keep '+' and friends from being read as blanks by the server.
    QUrlQuery encoded;
    // A value "a+b" goes out as "a%2Bb". Items are taken fully decoded first, so that the
    // percent-encoding is applied to the plain text.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        encoded.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                             QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return encoded;
}

// Everything a finished reply holds, into `out`, whose memory is reused when it holds enough.
void readReply(QNetworkReply& reply, QByteArray& out) {
    // read() returns -1 on an error, which the second resize turns into an empty buffer. Bytes
    // beyond the first count are appended afterwards.
    out.resize(std::max<qint64>(reply.bytesAvailable(), 0));
    out.resize(std::max<qint64>(reply.read(out.data(), out.size()), 0));
    if (reply.bytesAvailable() > 0)
        out += reply.readAll();
}

// Aborts made by exchange() itself never get here, because it answers those from its own recorded
// reason. The same holds for replies with an HTTP status outside 200 to 299.
HttpFailureKind kindOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::TimeoutError:
        return HttpFailureKind::receiveTimeout;
    case QNetworkReply::OperationCanceledError:
        return HttpFailureKind::cancel;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpFailureKind::badCertificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProtocolUnknownError:
        return HttpFailureKind::connectionError;
    default:
        return HttpFailureKind::unknown;
    }
}
} // namespace

QString httpFailureName(HttpFailureKind kind) {
    switch (kind) {
    case HttpFailureKind::connectionTimeout:
        return QStringLiteral("connectionTimeout");
    case HttpFailureKind::sendTimeout:
        return QStringLiteral("sendTimeout");
    case HttpFailureKind::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case HttpFailureKind::badCertificate:
        return QStringLiteral("badCertificate");
    case HttpFailureKind::badResponse:
        return QStringLiteral("badResponse");
    case HttpFailureKind::cancel:
        return QStringLiteral("cancel");
    case HttpFailureKind::connectionError:
        return QStringLiteral("connectionError");
    case HttpFailureKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString httpFailureMessage(HttpFailureKind kind) {
    switch (kind) {
    case HttpFailureKind::connectionTimeout:
        return QStringLiteral("连接超时");
    case HttpFailureKind::sendTimeout:
        return QStringLiteral("请求超时");
    case HttpFailureKind::receiveTimeout:
        return QStringLiteral("响应超时");
    case HttpFailureKind::badCertificate:
        return QStringLiteral("坏的证书");
    case HttpFailureKind::badResponse:
        return QStringLiteral("坏的响应");
    case HttpFailureKind::cancel:
        return QStringLiteral("请求取消");
    case HttpFailureKind::connectionError:
        return QStringLiteral("连接错误");
    case HttpFailureKind::unknown:
        break;
    }
    return QStringLiteral("未知错误");
}

Http::Http(QObject* parent)
    : QObject(parent) {
    // Must stay a direct child of this object: exchange() finds it again by type among the direct
    // children when it needs a new manager.
    auto* access = new NetworkAccess(
        [](QNetworkAccessManager& manager) {
            // Never through a proxy, whatever the system or the environment says.
            manager.setProxy(QNetworkProxy::NoProxy);
            // A redirect to another host must not carry the bearer token there.
            manager.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        },
        this);
    manager_ = access->manager();
}

Http& Http::_getInstance() {
    // Created on first use and never deleted, so no destructor runs at process exit.
    static Http* instance = new Http();
    return *instance;
}

void Http::setIdentitySource(IdentitySource source) {
    identitySource_ = std::move(source);
}

// A request takes these values when it arms its timers, so a change does not affect one that is
// already on its way.
void Http::setTimeouts(int connectMs, int receiveMs) {
    connectTimeoutMs_ = connectMs;
    receiveTimeoutMs_ = receiveMs;
}

void Http::setMaxReplyBytes(qint64 bytes) {
    maxReplyBytes_ = bytes;
}

void Http::setRequestDeadline(int ms) {
    requestDeadlineMs_ = ms;
}

QByteArray Http::encodeBody(const API& api, const json& body) {
    if (api.contentEncoding == QLatin1String("gzip"))
        return GZipUtil::gzipEncodeData(body);
    // Invalid UTF-8 in a string is written as the replacement character; the default handler would
    // throw instead.
    return QByteArray::fromStdString(body.dump(-1, ' ', false, json::error_handler_t::replace));
}

QList<std::pair<QByteArray, QByteArray>> Http::headersFor(const API& api, const json* body) const {
    const Identity id = identity();
    QList<std::pair<QByteArray, QByteArray>> headers;
    headers.emplaceBack("Content-Type", api.contentType.toUtf8());
    // Setting this header by hand turns off Qt's own decompression, which is why exchange()
    // inflates gzip replies itself.
    headers.emplaceBack("Accept-Encoding", "gzip");
    if (!api.contentEncoding.isEmpty())
        headers.emplaceBack("Content-Encoding", api.contentEncoding.toUtf8());
    if (!id.token.isEmpty())
        headers.emplaceBack("Authorization", QStringLiteral("Bearer %1").arg(id.token).trimmed().toUtf8());
    const QString appVersion = id.appVersion.trimmed();
    const QString deviceId = id.deviceUuid.trimmed();
    const QString deviceVersion = id.deviceVersion.trimmed();
    const QString deviceName = HttpSign::encodeUriComponent(id.deviceName.trimmed());
    headers.emplaceBack("X-PLATFORM", QByteArray::number(id.platform));
    headers.emplaceBack("X-APP-VERSION", appVersion.toUtf8());
    headers.emplaceBack("X-DEVICE-ID", deviceId.toUtf8());
    headers.emplaceBack("X-DEVICE-VERSION", deviceVersion.toUtf8());
    headers.emplaceBack("X-DEVICE-NAME", deviceName.toUtf8());
    headers.emplaceBack("X-DEVICE-MODEL", HttpSign::encodeUriComponent(id.deviceModel).toUtf8());
    headers.emplaceBack("X-DEVICE-NET", HttpSign::encodeUriComponent(id.networkLabel).toUtf8());
    if (api.needSign) {
        // The signer gets the same trimmed and encoded texts as the headers above. Change how one
        // of them is prepared only in the shared local, or header and signature will disagree.
        headers.emplaceBack("X-SIGNATURE", HttpSign::sign(appVersion, deviceId, deviceName, deviceVersion,
                                                          body, ServiceConfig::signKey())
                                               .toUtf8());
    }
    return headers;
}

ResponseEntity Http::failure(const API& api, const QString& url, HttpFailureKind kind, const QString& detail,
                             const Request& args) const {
    Q_UNUSED(api);
    ResponseEntity entity;
    // The identity is read again here, so it is the connectivity at the time of the failure that
    // decides on status 600, not the one at sending. The detail text goes to the log only.
    if (identity().offline) {
        entity.status = 600;
        entity.message = QStringLiteral("无网络连接");
    } else {
        entity.message = httpFailureMessage(kind);
    }
    if (args.fail)
        args.fail(entity);
    if (debugLogging()) {
        LogUtil::d(QStringLiteral("请求响应[异常] url: %1, type: %2, message: %3, exception: %4")
                       .arg(url, httpFailureName(kind), entity.message, detail));
    }
    return entity;
}

// The caller's own reader goes first, and only if it returns nothing is the body parsed as JSON.
// An object is then judged by its status, and anything else, an empty body included, is answered
// as status 500 through the fail callback.
ResponseEntity Http::handleReplyBody(const QString& url, const QByteArray& body, const Request& args) const {
    const auto logTooLong = [&] {
        if (debugLogging())
            LogUtil::d(QStringLiteral("请求响应[业务成功] url: %1, response: 数据太长不予显示").arg(url));
    };
    if (args.readBody) {
        if (std::optional<QString> message = args.readBody(body)) {
            ResponseEntity entity;
            entity.status = 200;
            entity.message = std::move(*message);
            if (args.success)
                args.success(entity);
            logTooLong();
            return entity;
        }
    }

    // A body that is no JSON stands for itself as a JSON text value, as a text reply would. Built
    // only then: a pull page is hundreds of kilobytes.
    std::optional<json> parsed = parseJson(body);
    json value = parsed ? std::move(*parsed) : json(QString::fromUtf8(body).toStdString());
    const auto logReply = [&](const QString& label) {
        if (debugLogging()) {
            LogUtil::d(QStringLiteral("请求响应[%1] url: %2, response: %3")
                           .arg(label, url, HttpLogMask::maskedReply(value, url)));
        }
    };

    if (!value.is_object()) {
        ResponseEntity entity;
        entity.status = 500;
        entity.message = jsonDumpText(value);
        if (args.fail)
            args.fail(entity);
        logReply(QStringLiteral("数据格式错误"));
        return entity;
    }

    // The reply's data (a pull page is megabytes) moves into the entity instead of being copied,
    // unless the log still shows the whole reply.
    std::optional<json> data;
    if (!debugLogging()) {
        // The exchange leaves a null under "data", so the rest of the reply is still a whole
        // object when fromJson reads it. The payload is put back into the entity afterwards.
        if (const auto it = value.find("data"); it != value.end())
            data = std::exchange(*it, json());
    }
    ResponseEntity entity = ResponseEntity::fromJson(value);
    if (data)
        entity.data = std::move(data);
    if (entity.status == 200) {
        if (args.success)
            args.success(entity);
        if (url.contains(QLatin1String("/app/sync/pull")))
            logTooLong();
        else
            logReply(QStringLiteral("业务成功"));
        return entity;
    }
    // This is the status inside a reply whose HTTP status was acceptable. An HTTP 401 ends in
    // failure() and fires no event. The message is replaced before the fail callback sees the
    // entity.
    if (entity.status == 401) {
        logReply(QStringLiteral("认证异常"));
        eventBus().fire(TokenInvalidEvent{});
        entity.message = QStringLiteral("登录过期，请重新登录");
    }
    if (args.fail)
        args.fail(entity);
    logReply(QStringLiteral("业务失败"));
    return entity;
}

// Not a coroutine itself: the arguments are moved to the heap here, so the coroutine below never
// takes a by-value aggregate straight from a temporary in the caller's co_await expression (g++ 12
// destroys such parameters twice).
QCoro::Task<ResponseEntity> Http::request(const API& api, Request args) {
    // Shared rather than unique ownership, because a worker thread may hold the arguments at the
    // same time as the coroutine.
    return run(api, std::make_shared<const Request>(std::move(args)));
}

// The callbacks run inside exchange(), so the request still counts as in flight while they do. An
// exception from one of them lowers the count as well before it travels on.
QCoro::Task<ResponseEntity> Http::run(API api, std::shared_ptr<const Request> args) {
    // Counted down before the caller resumes, whatever the caller does with this task afterwards.
    ++inFlight_;
    std::optional<ResponseEntity> outcome;
    try {
        auto task = exchange(std::move(api), std::move(args));
        outcome = co_await std::move(task);
    } catch (...) {
        --inFlight_;
        throw;
    }
    --inFlight_;
    co_return std::move(*outcome);
}

QCoro::Task<ResponseEntity> Http::exchange(API api, std::shared_ptr<const Request> argsPtr) {
    // The reference and the body pointer below stay valid across each co_await because argsPtr
    // lives in the coroutine's frame.
    const Request& args = *argsPtr;
    const QString url = api.url();
    const json* body = args.data ? &*args.data : nullptr;
    // A GET never sends a body. The headers are still built from args.data, so the signer gets
    // that value even when encodedData is what goes on the wire, and null when data is unset.
    const bool sendsBody = !api.isGet() && (body || args.encodedData);

    if (debugLogging()) {
        const QString query =
            args.queryParameters ? HttpLogMask::maskedText(*args.queryParameters) : QStringLiteral("null");
        const QString bodyText = url.contains(QLatin1String("/app/sync/push"))
                                     ? QStringLiteral("数据太长不予显示")
                                     : (body ? HttpLogMask::maskedText(*body) : QStringLiteral("null"));
        LogUtil::d(QStringLiteral("发送请求 url: %1, method: %2, requestBody: %3, queryParameters=%4")
                       .arg(url, api.method, bodyText, query));
    }

    // An address equal to the bare path means that no server base was put in front of it, so the
    // call ends before anything is sent.
    if (url == api.path) {
        co_return failure(
            api, url, HttpFailureKind::connectionError,
            QStringLiteral("no server address configured (%1)").arg(ServiceConfig::apiBaseUrlName), args);
    }

    QUrl target(url);
    if (args.queryParameters)
        target.setQuery(toQuery(*args.queryParameters));
    QNetworkRequest request(target);
    for (const auto& [name, value] : headersFor(api, body))
        request.setRawHeader(name, value);

    QByteArray payload;
    if (sendsBody && args.encodedData) {
        payload = *args.encodedData;
    } else if (sendsBody && api.contentEncoding == QLatin1String("gzip")) {
        // The compressed bodies are the chapter uploads, megabytes of text: encoding and
        // compressing them stays off the UI thread. The arguments live as long as this call.
        auto work = QtConcurrent::run([argsPtr, api] { return encodeBody(api, *argsPtr->data); });
        payload = co_await work;
    } else if (sendsBody) {
        payload = encodeBody(api, *body);
    }

    // manager_ is read only now, after the possible wait for compression, because another request
    // may have replaced it meanwhile.
    QPointer<QNetworkReply> reply = api.isGet() ? manager_->get(request) : manager_->post(request, payload);
    // Tells an abort made here from other errors, since Qt reports both through the same finished
    // signal. The first reason wins: a reply cut for its size stays a bad response even if a timer
    // fires later.
    std::optional<HttpFailureKind> forced;
    auto* connectTimer = new QTimer(reply);
    auto* receiveTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    receiveTimer->setSingleShot(true);
    const auto abortAs = [reply, &forced](HttpFailureKind kind) {
        // Set before abort(), which can emit finished at once and so resume the coroutine that
        // reads it.
        if (!forced)
            forced = kind;
        if (reply)
            reply->abort();
    };
    connect(connectTimer, &QTimer::timeout, reply,
            [abortAs] { abortAs(HttpFailureKind::connectionTimeout); });
    connect(receiveTimer, &QTimer::timeout, reply, [abortAs] { abortAs(HttpFailureKind::receiveTimeout); });
    const int receiveMs = receiveTimeoutMs_;
    // Moves from the connect clock to the receive clock once. When the connect timer is stopped
    // and the receive timer already runs, a further call changes nothing.
    const auto connected = [connectTimer, receiveTimer, receiveMs] {
        if (connectTimer->isActive() || !receiveTimer->isActive()) {
            connectTimer->stop();
            receiveTimer->start(receiveMs);
        }
    };
    // Uploading is activity too: a long chapter upload is not a silent server.
    connect(reply, &QNetworkReply::uploadProgress, reply,
            [connected, receiveTimer, receiveMs](qint64 sent, qint64) {
                // A report of zero bytes proves no connection, so it leaves the connect timer
                // running.
                if (sent > 0) {
                    connected();
                    receiveTimer->start(receiveMs);
                }
            });
    connect(reply, &QNetworkReply::requestSent, reply, connected);
    // Receiving is timed as silence: every arriving piece restarts the clock.
    const auto receiving = [receiveTimer, connectTimer, receiveMs] {
        connectTimer->stop();
        receiveTimer->start(receiveMs);
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, receiving);
    const qint64 maxBytes = maxReplyBytes_;
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [receiving, abortAs, maxBytes](qint64 received, qint64 total) {
                receiving();
                // The total is -1 while the length is unknown, and then only the received count
                // can exceed the limit. With a limit of 64 MiB, an announced 100 MiB is cut at the
                // first progress report.
                if (received > maxBytes || total > maxBytes)
                    abortAs(HttpFailureKind::badResponse);
            });
    connectTimer->start(connectTimeoutMs_);
    // Unlike the other two, this timer is never restarted. With the defaults of 60 s and 10 min, a
    // reply that sends a piece every 50 s keeps the receive clock alive and is cut at 600 s. Time
    // spent compressing the payload is not counted.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [abortAs] { abortAs(HttpFailureKind::receiveTimeout); });
    deadline->start(requestDeadlineMs_);

    // Waiting for a signal that has already been emitted would never resume, hence the test.
    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);

    connectTimer->stop();
    receiveTimer->stop();
    deadline->stop();
    const QVariant httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // The error text quotes the whole request address, query parameters (codes, ids) included.
    const QString errorText = AddressMask::withoutQueries(reply->errorString());
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    HttpBodyBuffers* const buffers = args.bodyBuffers.get();
    QByteArray ownBytes;
    // A reply that was cut short is not read, so a caller's buffer may still hold the previous
    // body. The forced branch returns before raw is used.
    if (!forced) {
        if (buffers)
            readReply(*reply, buffers->received);
        else
            ownBytes = reply->readAll();
    }
    const QByteArray& raw = buffers ? buffers->received : ownBytes;
    // Drops the handlers that refer to the local forced. The timers are already stopped and go
    // away with the reply, their parent, so everything needed from the reply must be read above.
    reply->disconnect();
    reply->deleteLater();

    if (forced) {
        // The cut reply's connection is still reading it: later requests get fresh ones.
        if (auto* access = findChild<NetworkAccess*>(QString(), Qt::FindDirectChildrenOnly)) {
            // The old manager pointer must not be used after this, so manager_ is refreshed in the
            // same step, before failure() calls back into the caller.
            access->renew();
            manager_ = access->manager();
        }
        co_return failure(api, url, *forced, errorText, args);
    }
    // Tested before the Qt error, because Qt reports statuses such as 404 as errors too. In this
    // order a 404 becomes a bad response with its number in the log, where kindOf() would give
    // unknown.
    if (httpStatus.isValid() && (httpStatus.toInt() < 200 || httpStatus.toInt() > 299)) {
        co_return failure(api, url, HttpFailureKind::badResponse,
                          QStringLiteral("HTTP status %1").arg(httpStatus.toInt()), args);
    }
    // Still needed after an acceptable status: the connection can break while the body is
    // arriving.
    if (error != QNetworkReply::NoError)
        co_return failure(api, url, kindOf(error), errorText, args);
    // Checks the wire size once more on the complete body. The inflated size is limited separately
    // below, since a small gzip body can grow past the limit.
    if (raw.size() > maxReplyBytes_) {
        co_return failure(api, url, HttpFailureKind::badResponse, QStringLiteral("reply too large"), args);
    }
    if (encoding == "gzip") {
        QByteArray inflated;
        if (!GZipUtil::gzipDecodeInto(raw, maxReplyBytes_, buffers ? buffers->inflated : inflated)) {
            co_return failure(api, url, HttpFailureKind::badResponse,
                              QStringLiteral("reply is not a readable gzip stream or too large"), args);
        }
        // The body is passed by reference, so handleReplyBody() has to finish with it before this
        // frame, or the caller's next use of the buffers, replaces it.
        co_return handleReplyBody(url, buffers ? buffers->inflated : inflated, args);
    }
    co_return handleReplyBody(url, raw, args);
}
