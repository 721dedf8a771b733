#include "support/fake_server/fake_server.h"

#include "base/gzip_util.h"
#include "config/service_config.h"
#include "data/http/http_sign.h"
#include "support/fake_server/fake_accounts.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <ctime>
#include <limits>
#include <utility>

namespace {
using json = nlohmann::ordered_json;

QString methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("get");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("post");
    default:
        return QStringLiteral("other");
    }
}

// What a logged request's bodies take: its raw body, the inflated one when it differs, and the
// parsed form, which nlohmann holds in several times the bytes of its text.
qint64 bodyCost(const FakeRequest& request) {
    qint64 cost = request.rawBody.size();
    if (request.bodyInflated)
        cost += request.body.size();
    if (request.json)
        cost += 4 * request.body.size();
    return cost;
}

// What the server keeps of one connection beside the HTTP parser: how much of the request under
// way has come, its head up to the blank line, and the time it has been idle. A child of the socket.
class ConnectionWatch : public QObject {
public:
    explicit ConnectionWatch(QTcpSocket* socket)
        : QObject(socket)
        , idle(new QTimer(this)) {
        setObjectName(name());
        idle->setSingleShot(true);
    }
    static QString name() { return QStringLiteral("fake-server-connection"); }
    static ConnectionWatch* of(const QTcpSocket* socket) {
        return static_cast<ConnectionWatch*>(socket->findChild<QObject*>(name(), Qt::FindDirectChildrenOnly));
    }
    void nextRequest() {
        received = 0;
        head.clear();
        headDone = false;
    }

    QTimer* idle;
    qint64 received = 0; // bytes of the request under way
    QByteArray head;     // its first bytes, until the blank line or headBytes
    bool headDone = false;
    bool refused = false;
    bool held = false; // by a stall fault
};

// The declared body length of a request head (the bytes up to its blank line): -1 when it declares
// none, and past any bound when it declares something that is no length.
qint64 declaredLength(const QByteArray& head) {
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const qint64 length = line.mid(colon + 1).trimmed().toLongLong(&ok);
        return ok && length >= 0 ? length : std::numeric_limits<qint64>::max();
    }
    return -1;
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}
} // namespace

QByteArray FakeRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool FakeRequest::hasHeader(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

json FakeRequest::object() const {
    return json && json->is_object() ? *json : nlohmann::ordered_json::object();
}

FakeReply FakeReply::envelope(qint64 status, const QString& message, json data) {
    json out = json::object();
    out["status"] = status;
    out["message"] = message.toStdString();
    out["data"] = std::move(data);
    FakeReply reply;
    reply.body = QByteArray::fromStdString(out.dump());
    return reply;
}

FakeReply FakeReply::ok(json data) {
    return envelope(200, QStringLiteral("success"), std::move(data));
}

FakeReply FakeReply::fail(qint64 status, const QString& message) {
    return envelope(status, message);
}

FakeReply FakeReply::raw(int httpStatus, QByteArray body, QByteArray contentType) {
    FakeReply reply;
    reply.httpStatus = httpStatus;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

FakeServer::FakeServer(QObject* parent)
    : QAbstractHttpServer(parent)
    , signKey_(ServiceConfig::signKey()) {
    accounts_ = &addModule<FakeAccounts>();
}

FakeServer::~FakeServer() {
    for (const Stalled& stalled : stalled_) {
        if (stalled.socket)
            stalled.socket->abort();
    }
}

// Hands every connection to the server's watch before the HTTP parser connects to it, so that the
// watch sees each chunk of bytes first.
class FakeTcpServer : public QTcpServer {
public:
    explicit FakeTcpServer(FakeServer* server)
        : QTcpServer(server)
        , server_(server) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        server_->watch(socket);
        addPendingConnection(socket);
    }

private:
    FakeServer* server_;
};

quint16 FakeServer::start(quint16 port) {
    auto* tcp = new FakeTcpServer(this);
    if (!tcp->listen(QHostAddress::LocalHost, port)) {
        delete tcp;
        return 0;
    }
    bind(tcp);
    port_ = tcp->serverPort();
    return port_;
}

void FakeServer::watch(QTcpSocket* socket) {
    auto* watch = new ConnectionWatch(socket);
    // The parser keeps a request's bytes until it is whole: past what a request may take the
    // socket stops reading (a connection the parser has given up on is closed when idle).
    socket->setReadBufferSize(bounds_.bodyBytes + 2 * bounds_.headBytes);
    connect(socket, &QTcpSocket::readyRead, watch, [this, socket] { onBytes(socket); });
    connect(watch->idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    watch->idle->start(bounds_.idleMs);
}

void FakeServer::onBytes(QTcpSocket* socket) {
    ConnectionWatch* watch = ConnectionWatch::of(socket);
    if (!watch || watch->refused)
        return;
    if (!watch->held)
        watch->idle->start(bounds_.idleMs);
    // The parser reads everything each time, so what is available now is what has just come.
    const qint64 fresh = socket->bytesAvailable();
    watch->received += fresh;
    if (!watch->headDone) {
        const qsizetype from = std::max<qsizetype>(0, watch->head.size() - 3);
        watch->head += socket->peek(std::min(fresh, bounds_.headBytes - watch->head.size()));
        const qsizetype end = watch->head.indexOf("\r\n\r\n", from);
        if (end >= 0) {
            watch->head.truncate(end);
            watch->headDone = true;
            if (declaredLength(watch->head) > bounds_.bodyBytes) {
                refuse(socket);
                return;
            }
        } else if (watch->head.size() >= bounds_.headBytes) {
            watch->headDone = true; // the parser refuses a head this long itself
        }
        if (watch->headDone)
            watch->head.clear();
    }
    if (watch->received > bounds_.bodyBytes + bounds_.headBytes)
        refuse(socket);
}

void FakeServer::refuse(QTcpSocket* socket) {
    ConnectionWatch* watch = ConnectionWatch::of(socket);
    watch->refused = true;
    watch->idle->stop();
    // The parser reads no more of it (it is the receiver of the socket's other readyRead
    // connection), and the rest of the body is never read: the connection closes after the answer.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    write(socket, FakeRequest{}, FakeReply::fail(400, parameterError), true);
    QTimer::singleShot(0, socket, [socket] { socket->abort(); });
}

QString FakeServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void FakeServer::useAsApiBase(const QString& signKey) {
    ServiceConfig::setValue(ServiceConfig::apiBaseUrlName, baseUrl());
    if (!signKey.isNull()) {
        ServiceConfig::setValue(ServiceConfig::signKeyName, signKey);
        signKey_ = signKey;
    }
}

FakeAccounts& FakeServer::accounts() const {
    return *accounts_;
}

void FakeServer::route(const QString& method, const QString& path, Handler handler, Access access) {
    const bool needSign = method == QLatin1String("post") && !path.startsWith(QLatin1String("/app/sync"));
    route(method, path, std::move(handler), access, needSign);
}

void FakeServer::route(const QString& method, const QString& path, Handler handler, Access access,
                       bool needSign) {
    routes_.insert(method.toUpper() + QLatin1Char(' ') + path, Route{std::move(handler), access, needSign});
}

void FakeServer::injectFault(const QString& path, FakeFault fault) {
    faults_[path].append(std::move(fault));
}

void FakeServer::answerStalled() {
    for (Stalled& stalled : std::exchange(stalled_, {})) {
        if (!stalled.socket)
            continue;
        if (ConnectionWatch* watch = ConnectionWatch::of(stalled.socket))
            watch->held = false;
        answer(stalled.socket, stalled.request);
    }
}

void FakeServer::clearRequests() {
    requests_.clear();
    routed_.clear();
    loggedBytes_ = 0;
}

void FakeServer::log(const FakeRequest& request) {
    FakeRequest& kept = requests_.emplace_back(request);
    kept.account = nullptr; // recorded copies must not dangle
    if (bodyCost(kept) > bounds_.requestBytes) {
        kept.rawBody.clear();
        kept.body.clear();
        kept.json.reset();
    }
    loggedBytes_ += bodyCost(kept);
    while (requests_.size() > bounds_.loggedRequests ||
           (loggedBytes_ > bounds_.loggedBytes && requests_.size() > 1)) {
        loggedBytes_ -= bodyCost(requests_.first());
        requests_.removeFirst();
    }
}

void FakeServer::clearFaults() {
    faults_.clear();
}

QList<FakeRequest> FakeServer::requestsTo(const QString& path) const {
    QList<FakeRequest> out;
    for (const auto& request : requests_) {
        if (request.path == path)
            out.append(request);
    }
    return out;
}

std::optional<FakeRequest> FakeServer::lastRequest(const QString& path) const {
    for (auto it = requests_.crbegin(); it != requests_.crend(); ++it) {
        if (it->path == path)
            return *it;
    }
    return std::nullopt;
}

FakeRequest FakeServer::parse(const QHttpServerRequest& request) const {
    FakeRequest out;
    out.method = methodName(request.method());
    out.path = request.url().path();
    out.query = request.query();
    for (const auto& [key, value] : request.headers())
        out.headers.append({key, value});
    out.rawBody = request.body();
    out.body = out.rawBody;
    if (out.header("Content-Encoding").trimmed().toLower() == "gzip") {
        // A body that inflates past the bound stays as it came, unreadable: a parameter error.
        if (auto inflated = GZipUtil::gzipDecode(out.rawBody, bounds_.bodyBytes)) {
            out.body = std::move(*inflated);
            out.bodyInflated = true;
        }
    }
    out.bodyBytes = out.body.size();
    if (!out.body.isEmpty() && out.body.size() <= bounds_.bodyBytes) {
        try {
            out.json = json::parse(out.body.constBegin(), out.body.constEnd());
        } catch (const std::exception&) {
            out.json.reset();
        }
    }
    const QByteArray authorization = out.header("Authorization");
    if (authorization.startsWith("Bearer "))
        out.token = QString::fromUtf8(authorization.mid(7)).trimmed();
    if (!out.token.isEmpty()) {
        if (const auto session = accounts_->session(out.token)) {
            out.account = session->first;
            out.deviceUuid = session->second;
        }
    }
    out.hasSignature = out.hasHeader("X-SIGNATURE");
    if (out.hasSignature) {
        const auto text = [&](const char* name) { return QString::fromUtf8(out.header(name)); };
        const QString expected =
            HttpSign::sign(text("X-APP-VERSION"), text("X-DEVICE-ID"), text("X-DEVICE-NAME"),
                           text("X-DEVICE-VERSION"), out.json ? &*out.json : nullptr, signKey_);
        out.signatureValid = expected == text("X-SIGNATURE");
    }
    return out;
}

bool FakeServer::applyFault(const QString& path, const FakeRequest& request, QTcpSocket* socket) {
    auto it = faults_.find(path);
    if (it == faults_.end() || it->isEmpty())
        return false;
    FakeFault& fault = it->first();
    const FakeFault current = fault;
    if (fault.times > 0 && --fault.times == 0)
        it->removeFirst();
    switch (current.kind) {
    case FakeFault::Kind::httpStatus:
        write(socket, request, FakeReply::raw(current.httpStatus, {}));
        break;
    case FakeFault::Kind::rawBody:
        write(socket, request, FakeReply::raw(200, current.body, "application/json"));
        break;
    case FakeFault::Kind::stall:
        stalled_.append({socket, request});
        if (ConnectionWatch* watch = ConnectionWatch::of(socket)) {
            watch->held = true;
            watch->idle->stop();
        }
        break;
    case FakeFault::Kind::drop:
        // After the server has finished with this request: closing inside the handler would pull
        // the socket out from under the parser.
        QTimer::singleShot(0, socket, [socket] { socket->abort(); });
        break;
    case FakeFault::Kind::unauthorized:
        write(socket, request, FakeReply::fail(401, QStringLiteral("token invalid")));
        break;
    }
    return true;
}

bool FakeServer::handleRequest(const QHttpServerRequest& httpRequest, QTcpSocket* socket) {
    const auto threadCpuNs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    };
    QElapsedTimer timer;
    timer.start();
    const qint64 cpuStart = threadCpuNs();
    const auto addTime = qScopeGuard([this, &timer, cpuStart, &threadCpuNs] {
        handlingNs_ += timer.nsecsElapsed();
        handlingCpuNs_ += threadCpuNs() - cpuStart;
    });
    if (ConnectionWatch* watch = ConnectionWatch::of(socket)) {
        if (watch->refused)
            return true;
        watch->nextRequest();
    }
    FakeRequest request = parse(httpRequest);
    log(request);
    if (!applyFault(request.path, request, socket))
        answer(socket, request);
    return true;
}

void FakeServer::answer(QTcpSocket* socket, FakeRequest& request) {
    const auto it = routes_.constFind(request.method.toUpper() + QLatin1Char(' ') + request.path);
    if (it == routes_.constEnd()) {
        write(socket, request, FakeReply::raw(404, "no such endpoint"));
        return;
    }
    ++routed_[request.path];
    if (it->needSign && checkSignature_ && !request.signatureValid) {
        write(socket, request, FakeReply::fail(403, signatureMismatch));
        return;
    }
    // Every endpoint takes JSON: a body that does not read as JSON never reaches a handler, which
    // would take it for an empty object ("账号或密码错误" for a login).
    if (!request.body.isEmpty() && !request.json) {
        write(socket, request, FakeReply::fail(400, parameterError));
        return;
    }
    if (it->access == Access::user && !request.account) {
        write(socket, request, FakeReply::fail(401, loginRequired));
        return;
    }
    write(socket, request, it->handler(request));
}

void FakeServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    write(socket, parse(request), FakeReply::raw(404, "no such endpoint"));
}

void FakeServer::write(QTcpSocket* socket, const FakeRequest& request, const FakeReply& reply, bool close) {
    if (ConnectionWatch* watch = ConnectionWatch::of(socket); watch && !watch->held && !watch->refused)
        watch->idle->start(bounds_.idleMs);
    QByteArray body = reply.body;
    const bool gzip =
        gzipReplies_ && !body.isEmpty() && request.header("Accept-Encoding").toLower().contains("gzip");
    if (gzip)
        body = GZipUtil::gzipEncode(body);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.httpStatus) + ' ' +
                      reasonPhrase(reply.httpStatus) + "\r\nContent-Type: " + reply.contentType +
                      "\r\nContent-Length: " + QByteArray::number(body.size());
    if (gzip)
        head += "\r\nContent-Encoding: gzip";
    head += close ? "\r\nConnection: close\r\n\r\n" : "\r\nConnection: keep-alive\r\n\r\n";
    socket->write(head + body);
    // Handed to the kernel now, within the time counted as the server's: left to the socket's
    // notifier, sending the reply would be counted as the client's share of the CPU time.
    socket->flush();
}
