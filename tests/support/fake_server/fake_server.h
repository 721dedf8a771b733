#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

class FakeAccount;
class FakeAccounts;
class QTcpSocket;

// One request as the fake server saw it (kept for tests to inspect).
struct FakeRequest {
    QString method; // "get" or "post"
    QString path;
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers; // in the order they arrived
    QByteArray rawBody;                               // as it came over the wire
    QByteArray body;                                  // inflated when it came gzip-compressed
    std::optional<nlohmann::ordered_json> json;       // the body, when it is JSON
    bool bodyInflated = false;
    qint64 bodyBytes = 0; // of the body as it came; kept when the log lets the body itself go
    bool hasSignature = false;
    bool signatureValid = false;
    QString token;                  // the bearer token sent, if any
    FakeAccount* account = nullptr; // the logged-in account of a valid token (null otherwise)
    QString deviceUuid;             // the device the token was issued to

    QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
    bool hasHeader(const QByteArray& name) const;
    // The body's object (empty object when the body is no JSON object).
    nlohmann::ordered_json object() const;
};

// One reply. Most handlers answer an envelope; faults and tests may answer anything.
struct FakeReply {
    int httpStatus = 200;
    QByteArray body;
    QByteArray contentType = "application/json;charset=UTF-8";

    static FakeReply envelope(qint64 status, const QString& message, nlohmann::ordered_json data = nullptr);
    static FakeReply ok(nlohmann::ordered_json data = nullptr);
    static FakeReply fail(qint64 status, const QString& message);
    static FakeReply raw(int httpStatus, QByteArray body, QByteArray contentType = "text/plain");
};

// What goes wrong on an endpoint, for tests of the client's failure handling.
struct FakeFault {
    enum class Kind {
        httpStatus,   // the HTTP status `httpStatus` with an empty body
        rawBody,      // HTTP 200 with `body` as it is (no JSON, a JSON array, a huge reply ...)
        stall,        // the request is read and never answered
        drop,         // the connection is closed without a reply
        unauthorized, // the envelope {"status":401}
    };
    Kind kind = Kind::httpStatus;
    int httpStatus = 500;
    QByteArray body;
    int times = -1; // how many requests it hits; -1 for every one
};

// A part of the fake API (accounts, sync, rooms, ...), kept in its own files. install() registers
// the module's routes; its per-user state lives in FakeAccount::state<T>().
class FakeServerModule {
public:
    virtual ~FakeServerModule() = default;
    virtual void install(class FakeServer& server) = 0;
};

// A loopback server that speaks the studio's HTTP JSON API: the envelope, the common headers, the
// request signature (checked with the client's own signing code and the configured key), gzip
// bodies both ways and bearer tokens. Accounts come with it; other modules are added with
// addModule. Faults are injected per path.
class FakeServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    enum class Access { open, user };
    using Handler = std::function<FakeReply(FakeRequest&)>;

    explicit FakeServer(QObject* parent = nullptr);
    ~FakeServer() override;

    // Listens on 127.0.0.1; 0 picks a free port. Returns the port, 0 on failure.
    quint16 start(quint16 port = 0);
    quint16 port() const { return port_; }
    QString baseUrl() const;
    // Points the studio's configuration at this server (API base; the signing key when given).
    void useAsApiBase(const QString& signKey = QStringLiteral("0123456789abcdef0123456789abcdef"));

    // `method` is "get" or "post". Access::user routes answer 401 without a valid bearer token.
    // Signed routes (by default every POST outside /app/sync) refuse a wrong X-SIGNATURE.
    void route(const QString& method, const QString& path, Handler handler, Access access = Access::user);
    void route(const QString& method, const QString& path, Handler handler, Access access, bool needSign);

    template <typename M, typename... Args>
    M& addModule(Args&&... args) {
        auto module = std::make_unique<M>(std::forward<Args>(args)...);
        M& ref = *module;
        modules_[typeid(M)] = std::move(module);
        ref.install(*this);
        return ref;
    }
    template <typename M>
    M* module() const {
        const auto it = modules_.find(typeid(M));
        return it == modules_.end() ? nullptr : static_cast<M*>(it->second.get());
    }
    FakeAccounts& accounts() const;

    void injectFault(const QString& path, FakeFault fault);
    void clearFaults();
    // Answers the requests stall faults hold, as they would have been answered without the fault.
    void answerStalled();

    // Replies are gzip-compressed whenever the client accepts it (on by default).
    void setGzipReplies(bool on) { gzipReplies_ = on; }
    // The key signatures are checked with (the configured one at construction).
    void setSignKey(const QString& key) { signKey_ = key; }
    // Off: wrong signatures are recorded but answered as if they were right.
    void setCheckSignature(bool on) { checkSignature_ = on; }

    // The requests seen, oldest first. The log is bounded: past Bounds::loggedRequests or
    // Bounds::loggedBytes the oldest go, and a request whose bodies would take more than
    // Bounds::requestBytes is kept without them (its bodyBytes still says how large it was).
    const QList<FakeRequest>& requests() const { return requests_; }
    QList<FakeRequest> requestsTo(const QString& path) const;
    std::optional<FakeRequest> lastRequest(const QString& path) const;
    void clearRequests();
    // What the log's bodies take, estimated (a parsed body counts several times its text).
    qint64 loggedBytes() const { return loggedBytes_; }
    // How many requests have reached the route of `path`, however many of them the log let go.
    qint64 routedCount(const QString& path) const { return routed_.value(path); }

    struct Bounds {
        int loggedRequests = 5000;
        // A push of 100 chapters of 45 KB, as the sync tests read it back, costs some 23 MB.
        qint64 loggedBytes = 128LL * 1024 * 1024;
        qint64 requestBytes = 32LL * 1024 * 1024;
        // Bodies are inflated and parsed up to this size; a larger one is a parameter error. A
        // request that declares a larger body is refused as soon as its head has come, and one
        // whose bytes pass this and headBytes is refused there: its connection is closed unread.
        qint64 bodyBytes = 64LL * 1024 * 1024;
        qint64 headBytes = 64LL * 1024;
        // A connection that sends nothing and is sent nothing for this long is closed (not one
        // held by a stall fault).
        int idleMs = 60'000;
    };
    // Tests shrink them, so that a few small requests cross them.
    void setBounds(const Bounds& bounds) { bounds_ = bounds; }
    const Bounds& bounds() const { return bounds_; }

    // Time spent answering requests (parsing, handlers, compressing, writing), so that a benchmark
    // can report the server's share of a round trip apart from the client's.
    qint64 handlingNs() const { return handlingNs_; }
    // The same span in the CPU time of the thread the server answers on.
    qint64 handlingCpuNs() const { return handlingCpuNs_; }
    void resetHandlingNs() {
        handlingNs_ = 0;
        handlingCpuNs_ = 0;
    }

    static inline const QString signatureMismatch = QStringLiteral("签名错误");
    static inline const QString loginRequired = QStringLiteral("请先登录");
    // The answer to a body that is no JSON, or not of the shape an endpoint takes.
    static inline const QString parameterError = QStringLiteral("参数错误");

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Route {
        Handler handler;
        Access access = Access::user;
        bool needSign = false;
    };
    friend class FakeTcpServer;
    // Watches a new connection before the HTTP parser reads it: its request's size and its idle time.
    void watch(QTcpSocket* socket);
    void onBytes(QTcpSocket* socket);
    void refuse(QTcpSocket* socket);
    FakeRequest parse(const QHttpServerRequest& request) const;
    void write(QTcpSocket* socket, const FakeRequest& request, const FakeReply& reply, bool close = false);
    bool applyFault(const QString& path, const FakeRequest& request, QTcpSocket* socket);
    // The reply of the endpoint the request names.
    void answer(QTcpSocket* socket, FakeRequest& request);
    void log(const FakeRequest& request);

    quint16 port_ = 0;
    QHash<QString, Route> routes_; // key "METHOD path"
    QHash<QString, QList<FakeFault>> faults_;
    QList<FakeRequest> requests_;
    QHash<QString, qint64> routed_; // path -> requests that found its route
    qint64 loggedBytes_ = 0;
    Bounds bounds_;
    struct Stalled {
        QPointer<QTcpSocket> socket;
        FakeRequest request;
    };
    QList<Stalled> stalled_;
    std::unordered_map<std::type_index, std::unique_ptr<FakeServerModule>> modules_;
    FakeAccounts* accounts_ = nullptr;
    bool gzipReplies_ = true;
    qint64 handlingNs_ = 0;
    qint64 handlingCpuNs_ = 0;
    bool checkSignature_ = true;
    QString signKey_;
};
