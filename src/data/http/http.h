#pragma once

#include "data/http/api.h"
#include "data/http/response_entity.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The kinds of transport failure and the message each one gives.
enum class HttpFailureKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,
    cancel,
    connectionError,
    unknown,
};
QString httpFailureName(HttpFailureKind kind);
QString httpFailureMessage(HttpFailureKind kind);

using HttpCallback = std::function<void(const ResponseEntity&)>;

// A reply's bytes as they came and once inflated (see HttpRequestArgs::bodyBuffers).
struct HttpBodyBuffers {
    QByteArray received;
    QByteArray inflated;
};

// What one server call carries besides its endpoint.
//
// Inside a coroutine, fill it in a named local and move it in:
//
//     HttpRequestArgs args;
//     args.data = body;
//     const ResponseEntity reply = co_await Http::_getInstance().request(API::checkDevice, std::move(args));
//
// g++ 12 destroys a braced temporary (`request(api, {.data = body})`) inside a co_await operand
// twice, which corrupts the heap. Outside coroutines the braced form is fine.
struct HttpRequestArgs {
    std::optional<nlohmann::ordered_json> data{};            // the JSON body
    std::optional<nlohmann::ordered_json> queryParameters{}; // an object; used by GET endpoints
    HttpCallback success{};                                  // status 200
    HttpCallback fail{};                                     // every other outcome
    // The body exactly as it goes on the wire, made ahead on a worker (compressed when the
    // endpoint's encoding asks for it); sent instead of `data`.
    std::optional<QByteArray> encodedData{};
    // Reads the reply's body straight into the caller's own records, without the reply's map (the
    // pages of a pull, megabytes each): the message of a successful reply it took whole, which is
    // then answered as status 200 without data; nothing leaves the body to the usual reading.
    // Called on the thread that awaits the request.
    std::function<std::optional<QString>(const QByteArray& body)> readBody{};
    // Where the reply's bytes are read and inflated, kept by a caller that asks for page after
    // page of megabytes: each reply reuses the memory of the one before instead of touching fresh
    // pages. The body handed to readBody (or read as usual) lives in it until the next request.
    std::shared_ptr<HttpBodyBuffers> bodyBuffers{};
};

// The one client of the server's HTTP JSON API. Every call yields a ResponseEntity, whatever
// happens on the way: the caller tests its status (or passes callbacks) and shows its message.
// The only side effect of a failure is TokenInvalidEvent on an expired login.
class Http : public QObject {
    Q_OBJECT
public:
    using Callback = HttpCallback;
    using Request = HttpRequestArgs;

    // What the common headers say about this installation and session.
    struct Identity {
        QString token;
        int platform = 0;
        QString appVersion;
        QString deviceUuid;
        QString deviceVersion;
        QString deviceName;
        QString deviceModel;
        QString networkLabel;
        bool offline = false; // no network at all: transport failures report 600
    };
    using IdentitySource = std::function<Identity()>;

    static Http& _getInstance();

    QCoro::Task<ResponseEntity> request(const API& api, Request args = {});

    // Seams. An empty source restores the one that reads the session, device, package and network
    // objects of the process.
    void setIdentitySource(IdentitySource source);
    Identity identity() const;
    // Where the default identity reads the session's token; the account session installs itself
    // here, so requests made before it exists carry no token.
    void setSessionTokenSource(std::function<QString()> source);
    void setTimeouts(int connectMs, int receiveMs);
    // Replies larger than this (on the wire or once inflated) are refused as bad responses.
    void setMaxReplyBytes(qint64 bytes);
    // However busy a request looks, it ends this long after it began: a server that drips a byte
    // now and then keeps the silence time-out from ever firing. Minutes, so that a slow upload
    // of a 2 MiB chapter chunk still goes through.
    void setRequestDeadline(int ms);
    // Requests sent and not yet answered (or failed). Tests wait for this to come to 0 to know
    // that a flow they started has come to rest.
    int requestsInFlight() const { return inFlight_; }
    static constexpr int defaultTimeoutMs = 60'000;
    static constexpr int defaultRequestDeadlineMs = 10 * 60'000;
    static constexpr qint64 defaultMaxReplyBytes = 64LL * 1024 * 1024;

    // A JSON body as it goes on the wire to `api`: compact UTF-8, gzip-compressed when the
    // endpoint's encoding asks for it. Safe on any thread.
    static QByteArray encodeBody(const API& api, const nlohmann::ordered_json& body);

    // The common headers of one request, in the order they are sent.
    QList<std::pair<QByteArray, QByteArray>> headersFor(const API& api,
                                                        const nlohmann::ordered_json* body) const;

private:
    explicit Http(QObject* parent = nullptr);
    QCoro::Task<ResponseEntity> run(API api, std::shared_ptr<const Request> args);
    QCoro::Task<ResponseEntity> exchange(API api, std::shared_ptr<const Request> args);
    ResponseEntity failure(const API& api, const QString& url, HttpFailureKind kind, const QString& detail,
                           const Request& args) const;
    ResponseEntity handleReplyBody(const QString& url, const QByteArray& body, const Request& args) const;

    QNetworkAccessManager* manager_ = nullptr;
    IdentitySource identitySource_;
    std::function<QString()> sessionTokenSource_;
    int connectTimeoutMs_ = defaultTimeoutMs;
    int receiveTimeoutMs_ = defaultTimeoutMs;
    qint64 maxReplyBytes_ = defaultMaxReplyBytes;
    int requestDeadlineMs_ = defaultRequestDeadlineMs;
    int inFlight_ = 0;
};
