#include "base/log_util.h"
#include "config/service_config.h"
#include "data/http/http.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "support/await_rest.h"
#include "support/endless_http_server.h"
#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_server.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <qcoro/qcorotask.h>

using json = nlohmann::ordered_json;

namespace {
struct Outcome {
    ResponseEntity entity;
    int successes = 0;
    int fails = 0;
};

Outcome run(const API& api, Http::Request args = {}) {
    Outcome outcome;
    args.success = [&outcome](const ResponseEntity&) { ++outcome.successes; };
    args.fail = [&outcome](const ResponseEntity&) { ++outcome.fails; };
    outcome.entity = QCoro::waitFor(Http::_getInstance().request(api, std::move(args)));
    return outcome;
}

QString md5(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

const QString signKey = QStringLiteral("k0k1k2k3k4k5k6k7k8k9kAkBkCkDkEkF");

// A host whose first answer is a header that never ends; every later request on any connection
// gets a short JSON reply, and the connection stays open for more.
class HeaderFloodServer : public QObject {
public:
    HeaderFloodServer() {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
        flood_.setInterval(2);
        connect(&flood_, &QTimer::timeout, this, [this] {
            if (flooded_ && flooded_->bytesToWrite() < 64 * 1024)
                flooded_->write(QByteArray("X-Pad: ") + QByteArray(200, 'x') + "\r\n");
        });
        flood_.start();
    }
    QString start() {
        return server_.listen(QHostAddress::LocalHost)
                   ? QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort())
                   : QString();
    }
    int answered = 0;

private:
    void answer(QTcpSocket* socket) {
        const QByteArray request = socket->readAll();
        if (socket == flooded_ || !request.contains("\r\n\r\n"))
            return;
        if (!flooded_ && answered == 0 && !started_) {
            started_ = true;
            flooded_ = socket;
            socket->write("HTTP/1.1 200 OK\r\n");
            return;
        }
        const QByteArray body = R"({"status":200,"message":"ok","data":{}})";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        ++answered;
    }
    QTcpServer server_;
    QTimer flood_;
    QPointer<QTcpSocket> flooded_;
    bool started_ = false;
};
} // namespace

class TestHttp : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    Http::Identity id;

    static Http::Identity defaultIdentity() {
        Http::Identity identity;
        identity.platform = 0;
        identity.appVersion = QStringLiteral(" 1.2.3 ");
        identity.deviceUuid = QStringLiteral("ZGV2aWNlLWlk");
        identity.deviceVersion = QStringLiteral("22H2");
        identity.deviceName = QStringLiteral(" My PC 电脑 ");
        identity.deviceModel = QStringLiteral("Debian GNU/Linux 12 ");
        identity.networkLabel = QStringLiteral("以太网");
        return identity;
    }

private slots:
    void initTestCase() {
        Http::_getInstance().setIdentitySource([this] { return id; });
    }

    void init() {
        id = defaultIdentity();
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start() != 0);
        server->useAsApiBase(signKey);
        Http::_getInstance().setTimeouts(5000, 5000);
        Http::_getInstance().setMaxReplyBytes(Http::defaultMaxReplyBytes);
        Http::_getInstance().setRequestDeadline(Http::defaultRequestDeadlineMs);
    }

    void cleanup() {
        server.reset();
        ServiceConfig::clearAll();
        LogUtil::enabled = false;
    }

    void outcomes_data() {
        QTest::addColumn<int>("fault"); // FakeFault::Kind, -1 for none
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<qint64>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("tokenEvents");

        const int raw = int(FakeFault::Kind::rawBody);
        const int status = int(FakeFault::Kind::httpStatus);
        QTest::newRow("success") << raw << QByteArray(R"({"status":200})") << 0 << qint64(200) << "" << true
                                 << 0;
        QTest::newRow("status as text, null message")
            << raw << QByteArray(R"({"status":"200","message":null,"data":{"a":1}})") << 0 << qint64(200)
            << "" << true << 0;
        QTest::newRow("expired login") << raw << QByteArray(R"({"status":401,"message":"token invalid"})")
                                       << 0 << qint64(401) << "登录过期，请重新登录" << false << 1;
        QTest::newRow("server's own status") << raw << QByteArray(R"({"status":5001,"message":"x"})") << 0
                                             << qint64(5001) << "x" << false << 0;
        QTest::newRow("real status") << raw << QByteArray(R"({"status":200.0})") << 0 << qint64(200) << ""
                                     << true << 0;
        QTest::newRow("missing status")
            << raw << QByteArray(R"({"message":"m"})") << 0 << qint64(-1) << "m" << false << 0;
        QTest::newRow("envelope of wrong types") << raw << QByteArray(R"({"status":[200],"message":{"a":1}})")
                                                 << 0 << qint64(-1) << R"({"a":1})" << false << 0;
        QTest::newRow("array") << raw << QByteArray("[1,2]") << 0 << qint64(500) << "[1,2]" << false << 0;
        QTest::newRow("not JSON") << raw << QByteArray("oops") << 0 << qint64(500) << "\"oops\"" << false
                                  << 0;
        QTest::newRow("empty body") << raw << QByteArray() << 0 << qint64(500) << "\"\"" << false << 0;
        QTest::newRow("number") << raw << QByteArray("42") << 0 << qint64(500) << "42" << false << 0;
        QTest::newRow("HTTP 404") << status << QByteArray() << 404 << qint64(-1) << "坏的响应" << false << 0;
        QTest::newRow("HTTP 500") << status << QByteArray() << 500 << qint64(-1) << "坏的响应" << false << 0;
        QTest::newRow("dropped connection")
            << int(FakeFault::Kind::drop) << QByteArray() << 0 << qint64(-1) << "连接错误" << false << 0;
        QTest::newRow("stalled reply")
            << int(FakeFault::Kind::stall) << QByteArray() << 0 << qint64(-1) << "响应超时" << false << 0;
        QTest::newRow("401 fault") << int(FakeFault::Kind::unauthorized) << QByteArray() << 0 << qint64(401)
                                   << "登录过期，请重新登录" << false << 1;
    }
    void outcomes() {
        QFETCH(int, fault);
        QFETCH(QByteArray, body);
        QFETCH(int, httpStatus);
        QFETCH(qint64, status);
        QFETCH(QString, message);
        QFETCH(bool, success);
        QFETCH(int, tokenEvents);

        // Every request: Qt sends a request again once when a reused connection drops.
        server->injectFault(API::getSyncState.path, FakeFault{FakeFault::Kind(fault), httpStatus, body, -1});
        // Only the stalled reply waits for its silence to end: the others are answered, however
        // long a loaded machine takes to get there.
        if (FakeFault::Kind(fault) == FakeFault::Kind::stall)
            Http::_getInstance().setTimeouts(5000, 100);
        int events = 0;
        auto subscription =
            eventBus().on<TokenInvalidEvent>([&events](const TokenInvalidEvent&) { ++events; });

        const Outcome outcome = run(API::getSyncState);
        QCOMPARE(outcome.entity.status, status);
        QCOMPARE(outcome.entity.message, message);
        QCOMPARE(outcome.successes, success ? 1 : 0);
        QCOMPARE(outcome.fails, success ? 0 : 1);
        if (status < 0 || status == 500)
            QVERIFY(!outcome.entity.data.has_value());
        QVERIFY(quill_test::drainEventBus());
        QCOMPARE(events, tokenEvents);

        // The client keeps working after every failure.
        server->clearFaults();
        Http::_getInstance().setTimeouts(5000, 5000);
        const Outcome next = run(API::getUserInfo);
        QCOMPARE(next.entity.status, qint64(401)); // no token: the fake's own login check
    }

    void transportFailuresWithoutNetwork_data() {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<qint64>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << false << true << qint64(-1) << "连接错误";
        QTest::newRow("refused, no network") << true << true << qint64(600) << "无网络连接";
        QTest::newRow("no server address") << false << false << qint64(-1) << "连接错误";
        QTest::newRow("no server address, no network") << true << false << qint64(600) << "无网络连接";
    }
    void transportFailuresWithoutNetwork() {
        QFETCH(bool, offline);
        QFETCH(bool, configured);
        QFETCH(qint64, status);
        QFETCH(QString, message);
        server.reset(); // nothing listens on the port any more
        if (!configured)
            ServiceConfig::setValue(ServiceConfig::apiBaseUrlName, QString());
        id.offline = offline;
        const Outcome outcome = run(API::checkDevice, {.data = json{{"a", 1}}});
        QCOMPARE(outcome.entity.status, status);
        QCOMPARE(outcome.entity.message, message);
        QCOMPARE(outcome.fails, 1);
    }

    void oversizedAndHostileReplies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("status");
        // (Plain literals here: moc's tokenizer trips over a raw string ending in a quote.)
        QByteArray huge = "{\"status\":200,\"data\":\"" + QByteArray(2 * 1024 * 1024, 'x') + "\"}";
        QTest::newRow("larger than any real reply") << huge << qint64(-1);
        QTest::newRow("nested past any real reply")
            << QByteArray(100000, '[') + QByteArray(100000, ']') << qint64(500);
        QTest::newRow("invalid UTF-8")
            << QByteArray("{\"status\":200,\"message\":\"\xff\xfe\"}") << qint64(500);
    }
    void oversizedAndHostileReplies() {
        QFETCH(QByteArray, body);
        QFETCH(qint64, status);
        Http::_getInstance().setMaxReplyBytes(1024 * 1024);
        for (bool gzip : {true, false}) {
            server->setGzipReplies(gzip);
            server->injectFault(API::getSyncState.path, FakeFault{FakeFault::Kind::rawBody, 200, body, 1});
            const Outcome outcome = run(API::getSyncState);
            QCOMPARE(outcome.entity.status, status);
            QCOMPARE(outcome.fails, 1);
        }
    }

    // A host that answers and then never finishes: a flood is cut at the size cap, a slow drip
    // (each byte restarting the silence time-out) at the request's deadline.
    void endlessReplies_data() { EndlessHttpServer::addTableRows(); }
    void endlessReplies() {
        QFETCH(int, chunk);
        QFETCH(int, intervalMs);
        EndlessHttpServer endless(chunk, intervalMs);
        QVERIFY(endless.start() != 0);
        ServiceConfig::setValue(ServiceConfig::apiBaseUrlName, endless.baseUrl());
        Http::_getInstance().setTimeouts(2000, 60);
        Http::_getInstance().setMaxReplyBytes(1024 * 1024);
        Http::_getInstance().setRequestDeadline(150);
        const Outcome outcome = run(API::getSyncState);
        QCOMPARE(outcome.fails, 1);
        QCOMPARE(outcome.entity.status, qint64(-1));
        QVERIFY(endless.bytesSent() < 8 * 1024 * 1024);
    }

    // A reply cut off at a limit takes its connection with it: the next requests to that host
    // are answered.
    void cutReplyDoesNotPoisonTheHost() {
        HeaderFloodServer host;
        const QString base = host.start();
        QVERIFY(!base.isEmpty());
        ServiceConfig::setValue(ServiceConfig::apiBaseUrlName, base);
        Http::_getInstance().setTimeouts(1000, 60);
        Http::_getInstance().setRequestDeadline(150);
        QCOMPARE(run(API::getSyncState).fails, 1);
        Http::_getInstance().setTimeouts(5000, 5000);
        Http::_getInstance().setRequestDeadline(20000);
        for (int i = 0; i < 3; ++i) {
            const Outcome next = run(API::getSyncState);
            QVERIFY2(next.entity.status == 200, qPrintable(next.entity.message));
        }
        QCOMPARE(host.answered, 3);
    }

    void headersAndSignature() {
        id.token = QString();
        const json body = {{"b", 2}, {"a", "x"}, {"c", true}};
        server->setCheckSignature(false);
        run(API::createRoom, {.data = body});
        const auto request = server->lastRequest(API::createRoom.path);
        QVERIFY(request);
        QVERIFY(!request->hasHeader("Authorization"));
        QCOMPARE(request->header("Content-Type"), QByteArray("application/json;charset=UTF-8"));
        QCOMPARE(request->header("Accept-Encoding"), QByteArray("gzip"));
        QVERIFY(!request->hasHeader("Content-Encoding"));
        QCOMPARE(request->header("X-PLATFORM"), QByteArray("0"));
        QCOMPARE(request->header("X-APP-VERSION"), QByteArray("1.2.3"));
        QCOMPARE(request->header("X-DEVICE-ID"), QByteArray("ZGV2aWNlLWlk"));
        QCOMPARE(request->header("X-DEVICE-VERSION"), QByteArray("22H2"));
        QCOMPARE(request->header("X-DEVICE-NAME"), QByteArray("My%20PC%20%E7%94%B5%E8%84%91"));
        QCOMPARE(request->header("X-DEVICE-MODEL"), QByteArray("Debian%20GNU%2FLinux%2012%20"));
        QCOMPARE(request->header("X-DEVICE-NET"), QByteArray("%E4%BB%A5%E5%A4%AA%E7%BD%91"));
        // Keys a, b, c give the values x, 2, true.
        const QString expected =
            md5(md5(QStringLiteral("1.2.3ZGV2aWNlLWlkMy%20PC%20%E7%94%B5%E8%84%9122H2x2true") + signKey));
        QCOMPARE(QString::fromLatin1(request->header("X-SIGNATURE")), expected);
        QVERIFY(request->signatureValid);

        // The common headers keep their order.
        QStringList order;
        for (const auto& [name, value] : request->headers) {
            const QString upper = QString::fromLatin1(name).toUpper();
            if (upper.startsWith(QLatin1String("X-")) || upper == QLatin1String("AUTHORIZATION"))
                order << upper;
        }
        QCOMPARE(order, (QStringList{"X-PLATFORM", "X-APP-VERSION", "X-DEVICE-ID", "X-DEVICE-VERSION",
                                     "X-DEVICE-NAME", "X-DEVICE-MODEL", "X-DEVICE-NET", "X-SIGNATURE"}));
    }

    void signatureOfEmptyAndOddBodies_data() {
        QTest::addColumn<QByteArray>("body"); // empty for no body at all
        QTest::addColumn<QString>("valuePart");
        QTest::newRow("no body") << QByteArray() << "";
        QTest::newRow("empty object") << QByteArray("{}") << "";
        QTest::newRow("list body") << QByteArray("[1,2]") << "";
        QTest::newRow("null and negative") << QByteArray(R"({"z":null,"y":-12})") << "-12null";
        QTest::newRow("real, list, map") << QByteArray(R"({"r":12.0,"l":[1,"a"],"m":{"k":false},"f":0.1})")
                                         << R"(0.1[1,"a"]{"k":false}12.0)";
        // UTF-16 order puts U+FF21 (one unit) after U+1F600 (a surrogate pair, 0xD83D...), unlike
        // code point order.
        QTest::newRow("UTF-16 key order") << QByteArray(R"({"Ａ":"second","😀":"first"})") << "firstsecond";
        QTest::newRow("Chinese text") << QByteArray(R"({"name":"青简"})") << "青简";
    }
    void signatureOfEmptyAndOddBodies() {
        QFETCH(QByteArray, body);
        QFETCH(QString, valuePart);
        id.token = QStringLiteral("tok");
        Http::Request args;
        if (!body.isEmpty())
            args.data = json::parse(body.constData());
        run(API::getRoomInfo, std::move(args));
        const auto request = server->lastRequest(API::getRoomInfo.path);
        QVERIFY(request);
        QCOMPARE(request->header("Authorization"), QByteArray("Bearer tok"));
        const QString expected = md5(
            md5(QStringLiteral("1.2.3ZGV2aWNlLWlkMy%20PC%20%E7%94%B5%E8%84%9122H2") + valuePart + signKey));
        QCOMPARE(QString::fromLatin1(request->header("X-SIGNATURE")), expected);
        QVERIFY(request->signatureValid);
    }

    void wrongSignatureIsRefusedByTheFake() {
        const json body = {{"mobile", "13800000000"}, {"type", 1}};
        QCOMPARE(run(API::smsSend, {.data = body}).entity.status, qint64(200));
        server->setSignKey(QStringLiteral("a different key of the server.."));
        const Outcome outcome = run(API::smsSend, {.data = body});
        QCOMPARE(outcome.entity.status, qint64(403));
        QCOMPARE(outcome.entity.message, FakeServer::signatureMismatch);
    }

    void getSendsQueryAndNoBody() {
        id.token = QStringLiteral("tok");
        run(API::pullBook, {.data = json{{"ignored", true}},
                            .queryParameters = json{{"lastUsn", 12}, {"note", "a b+c&d"}, {"flag", true}}});
        const auto request = server->lastRequest(API::pullBook.path);
        QVERIFY(request);
        QCOMPARE(request->method, QStringLiteral("get"));
        QVERIFY(request->rawBody.isEmpty());
        QCOMPARE(request->header("Content-Type"), QByteArray("application/json;charset=UTF-8"));
        QCOMPARE(request->query.queryItemValue(QStringLiteral("lastUsn")), QStringLiteral("12"));
        QCOMPARE(request->query.queryItemValue(QStringLiteral("note"), QUrl::FullyDecoded),
                 QStringLiteral("a b+c&d"));
        QCOMPARE(request->query.queryItemValue(QStringLiteral("flag")), QStringLiteral("true"));
        QVERIFY(!request->hasHeader("X-SIGNATURE"));
    }

    void gzipBodiesBothWays_data() {
        QTest::addColumn<bool>("gzipReply");
        QTest::newRow("gzip reply") << true;
        QTest::newRow("plain reply") << false;
    }
    void gzipBodiesBothWays() {
        QFETCH(bool, gzipReply);
        server->setGzipReplies(gzipReply);
        server->route(
            QStringLiteral("post"), API::pushUpdateChapter.path,
            [](FakeRequest& request) { return FakeReply::ok(request.object()); }, FakeServer::Access::open);
        json chapters = json::array();
        for (int i = 0; i < 50; ++i)
            chapters.push_back({{"id", std::to_string(i)}, {"content", "第一章 风起。内容内容内容"}});
        const json body = {{"list", chapters}};
        const Outcome outcome = run(API::pushUpdateChapter, {.data = body});
        QCOMPARE(outcome.entity.status, qint64(200));
        QVERIFY(*outcome.entity.data == body);
        const auto request = server->lastRequest(API::pushUpdateChapter.path);
        QVERIFY(request);
        QCOMPARE(request->header("Content-Encoding"), QByteArray("gzip"));
        QVERIFY(request->bodyInflated);
        QVERIFY(request->rawBody.startsWith("\x1f\x8b"));
        QVERIFY(request->rawBody.size() < request->body.size());
        QVERIFY(*request->json == body);
        QVERIFY(!request->hasHeader("X-SIGNATURE"));
    }

    void debugLinesHideCredentialsAndBulk() {
        LogUtil::enabled = true;
        LogUtil::level = 4;
        LogCapture capture;
        FakeAccount& account =
            server->accounts().addAccount(QStringLiteral("13800000000"), QStringLiteral("s3cret-pass"));
        const Outcome login =
            run(API::authPwdLogin, {.data = json{{"mobile", "13800000000"}, {"password", "s3cret-pass"}}});
        QCOMPARE(login.entity.status, qint64(200));
        const QString token = QString::fromStdString(login.entity.data->get<std::string>());
        QVERIFY(!token.isEmpty());
        id.token = token;

        run(API::pushBook, {.data = json{{"list", {{{"name", "PUSHED-BOOK-NAME"}}}}}});
        server->route(QStringLiteral("get"), API::pullBook.path, [](FakeRequest&) {
            return FakeReply::ok(json{{"name", "PULLED-BOOK-NAME"}});
        });
        const Outcome pulled = run(API::pullBook, {.queryParameters = json{{"lastUsn", 0}}});
        QCOMPARE(pulled.entity.status, qint64(200));
        run(API::getUserInfo);

        const QString all = capture.lines().join(QLatin1Char('\n'));
        QVERIFY(capture.count(QStringLiteral("发送请求 url: ")) >= 4);
        QVERIFY(capture.count(QStringLiteral("请求响应[业务成功]")) >= 3);
        QVERIFY(!all.contains(QLatin1String("s3cret-pass")));
        QVERIFY(!all.contains(token));
        QVERIFY(!all.contains(QLatin1String("Bearer")));
        QVERIFY(all.contains(QLatin1String("13800000000")));
        QVERIFY(!all.contains(QLatin1String("PUSHED-BOOK-NAME")));
        QVERIFY(!all.contains(QLatin1String("PULLED-BOOK-NAME")));
        QCOMPARE(capture.count(QStringLiteral("requestBody: 数据太长不予显示, queryParameters=")), 1);
        QCOMPARE(capture.count(QStringLiteral("response: 数据太长不予显示")), 1);
        QVERIFY(all.contains(QString::number(account.id))); // ordinary replies are logged
    }

    void awaitedFromAnotherCoroutine() {
        // The way the session and the sync engine call it: from a coroutine, arguments in a named
        // local (see HttpRequestArgs).
        server->injectFault(API::getRoomInfo.path, FakeFault{FakeFault::Kind::unauthorized, 200, {}, -1});
        auto caller = []() -> QCoro::Task<qint64> {
            HttpRequestArgs args;
            args.data = json::object();
            (*args.data)["roomId"] = 1;
            const ResponseEntity reply =
                co_await Http::_getInstance().request(API::getRoomInfo, std::move(args));
            co_return reply.status;
        };
        QCOMPARE(QCoro::waitFor(caller()), qint64(401));
    }

    void pageReading_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("items");
        QTest::newRow("full page")
            << QByteArray(
                   "{\"currentPage\":2,\"pageSize\":20,\"totalPage\":3,\"list\":[{},{}],\"totalCount\":42}")
            << true << 2;
        // A screen must not fail on a page reply without items.
        QTest::newRow("no list") << QByteArray("{\"currentPage\":1}") << true << 0;
        QTest::newRow("null list") << QByteArray("{\"list\":null}") << true << 0;
        QTest::newRow("list not a list") << QByteArray("{\"list\":{}}") << false << 0;
        QTest::newRow("count as text") << QByteArray("{\"totalCount\":\"4\",\"list\":[]}") << false << 0;
        QTest::newRow("not an object") << QByteArray("[]") << false << 0;
    }
    void pageReading() {
        QFETCH(QByteArray, data);
        QFETCH(bool, ok);
        QFETCH(int, items);
        QString error;
        const auto page = PageEntity::fromJson(json::parse(data.constData()), &error);
        QCOMPARE(page.has_value(), ok);
        QCOMPARE(error.isEmpty(), ok);
        if (page)
            QCOMPARE(int(page->list.size()), items);
    }

    void overlappingRequestsKeepTheirOwnSignatures() {
        server->setCheckSignature(true);
        id.token = QStringLiteral("tok");
        std::vector<QCoro::Task<ResponseEntity>> tasks;
        for (int i = 0; i < 5; ++i)
            tasks.push_back(Http::_getInstance().request(API::getRoomInfo, {.data = json{{"roomId", i}}}));
        for (auto& task : tasks)
            QCoro::waitFor(std::move(task));
        const auto requests = server->requestsTo(API::getRoomInfo.path);
        QCOMPARE(requests.size(), 5);
        for (const auto& request : requests)
            QVERIFY(request.signatureValid);
    }
};

QUILL_TEST_MAIN(TestHttp)
#include "tst_http.moc"
