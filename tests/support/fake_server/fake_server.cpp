#include "support/fake_server/fake_server.h"

#include "base/gzip_util.h"
#include "config/service_config.h"
#include "data/http/http_sign.h"
#include "support/fake_server/fake_accounts.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>

#include <ctime>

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
    for (const auto& socket : stalled_) {
        if (socket)
            socket->abort();
    }
}

quint16 FakeServer::start(quint16 port) {
    port_ = listen(QHostAddress::LocalHost, port);
    return port_;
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

void FakeServer::clearRequests() {
    requests_.clear();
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
        stalled_.append(socket);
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
    FakeRequest request = parse(httpRequest);
    log(request);
    if (applyFault(request.path, request, socket))
        return true;

    const auto it = routes_.constFind(request.method.toUpper() + QLatin1Char(' ') + request.path);
    if (it == routes_.constEnd()) {
        write(socket, request, FakeReply::raw(404, "no such endpoint"));
        return true;
    }
    if (it->needSign && checkSignature_ && !request.signatureValid) {
        write(socket, request, FakeReply::fail(403, signatureMismatch));
        return true;
    }
    // Every endpoint takes JSON: a body that does not read as JSON never reaches a handler, which
    // would take it for an empty object ("账号或密码错误" for a login).
    if (!request.body.isEmpty() && !request.json) {
        write(socket, request, FakeReply::fail(400, parameterError));
        return true;
    }
    if (it->access == Access::user && !request.account) {
        write(socket, request, FakeReply::fail(401, loginRequired));
        return true;
    }
    write(socket, request, it->handler(request));
    return true;
}

void FakeServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    write(socket, parse(request), FakeReply::raw(404, "no such endpoint"));
}

void FakeServer::write(QTcpSocket* socket, const FakeRequest& request, const FakeReply& reply) {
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
    head += "\r\nConnection: keep-alive\r\n\r\n";
    socket->write(head + body);
    // Handed to the kernel now, within the time counted as the server's: left to the socket's
    // notifier, sending the reply would be counted as the client's share of the CPU time.
    socket->flush();
}
