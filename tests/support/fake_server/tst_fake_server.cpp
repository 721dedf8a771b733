#include "base/gzip_util.h"
#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_server.h"
#include "support/fake_server/fake_sync.h"
#include "support/test_env.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>

using json = nlohmann::ordered_json;

// The runnable fake server as someone trying the studio meets it, fed what a broken or hostile client
// sends: its memory stays bounded, and malformed input gets the parameter error and changes nothing.
class TestFakeServer : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    FakeAccount* account = nullptr;
    QString token;
    QNetworkAccessManager network;

    struct Answer {
        int httpStatus = 0;
        json body;
    };

    Answer post(const QString& path, const QByteArray& body, bool gzip = false) {
        QNetworkRequest request(QUrl(server->baseUrl() + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        if (gzip)
            request.setRawHeader("Content-Encoding", "gzip");
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QPointer<QNetworkReply> reply = network.post(request, body);
        Answer answer;
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 60'000))
            return answer;
        answer.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray text = reply->readAll();
        answer.body = json::parse(text.constBegin(), text.constEnd(), nullptr, false);
        reply->deleteLater();
        return answer;
    }
    static qint64 statusOf(const Answer& answer) {
        const auto it = answer.body.find("status");
        return it != answer.body.end() && it->is_number_integer() ? it->get<qint64>() : -1;
    }
    static QString messageOf(const Answer& answer) {
        const auto it = answer.body.find("message");
        return it != answer.body.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                          : QString();
    }

private Q_SLOTS:
    void init() {
        server = std::make_unique<FakeServer>();
        QVERIFY(server->start() != 0);
        server->setCheckSignature(false);
        server->addModule<FakeSync>();
        account = &server->accounts().addAccount(QStringLiteral("13800000000"), QStringLiteral("quill123"));
        token = server->accounts().login(*account, QStringLiteral("device-1"));
    }
    void cleanup() { server.reset(); }

    // A body that is no JSON, or not the object the login takes, is a parameter error, not a wrong
    // password.
    void malformedInputIsAParameterError_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("cut JSON") << QByteArray("{\"mobile\":\"13800000000\",\"pass");
        QTest::newRow("a list") << QByteArray(R"(["13800000000","quill123"])");
        QTest::newRow("password not a text") << QByteArray(R"({"mobile":"13800000000","password":123})");
        QTest::newRow("not JSON at all") << QByteArray("mobile=13800000000&password=quill123");
    }
    void malformedInputIsAParameterError() {
        QFETCH(QByteArray, body);
        const Answer answer = post(QStringLiteral("/app/auth/pwdLogin"), body);
        QCOMPARE(messageOf(answer), FakeServer::parameterError);
        QCOMPARE(statusOf(answer), 400);
        // The right body still logs in.
        const Answer right =
            post(QStringLiteral("/app/auth/pwdLogin"), R"({"mobile":"13800000000","password":"quill123"})");
        QCOMPARE(statusOf(right), 200);
    }

    // A push whose second row is bad stores none of its rows.
    void pushIsWholeOrNothing_data() {
        QTest::addColumn<QByteArray>("badRow");
        QTest::newRow("no id") << QByteArray(R"({"name":"no id"})");
        QTest::newRow("id an object") << QByteArray(R"({"id":{"a":1},"name":"乙"})");
        QTest::newRow("id a list") << QByteArray(R"({"id":["b"],"name":"乙"})");
        QTest::newRow("id null") << QByteArray(R"({"id":null,"name":"乙"})");
        QTest::newRow("id a flag") << QByteArray(R"({"id":true,"name":"乙"})");
    }
    void pushIsWholeOrNothing() {
        QFETCH(QByteArray, badRow);
        const Answer bad =
            post(QStringLiteral("/app/sync/push/book"), R"([{"id":"a","name":"甲"},)" + badRow + "]");
        QCOMPARE(messageOf(bad), FakeServer::parameterError);
        QVERIFY(FakeSync::state(*account).rows["book"].empty());
        QCOMPARE(FakeSync::state(*account).usn, 0);

        const Answer good =
            post(QStringLiteral("/app/sync/push/book"), R"([{"id":"a","name":"甲"},{"id":"b","name":"乙"}])");
        QCOMPARE(statusOf(good), 200);
        QCOMPARE(FakeSync::state(*account).rows["book"].size(), std::size_t(2));
    }

    // Three rejected logins past the bound of a logged request and a gzip bomb leave the request log
    // small: the requests are logged without their bodies, which are gone with the answer. (The
    // bounds are shrunk so that the requests stay small; the defaults take megabytes.)
    void requestLogStaysBounded() {
        server->setBounds({.loggedRequests = 5000,
                           .loggedBytes = 4 * 1024 * 1024,
                           .requestBytes = 256 * 1024,
                           .bodyBytes = 1024 * 1024});
        const QByteArray filler(512 * 1024, 'x');
        const QByteArray login = "{\"mobile\":\"13800000000\",\"password\":\"" + filler + "\"}";
        for (int i = 0; i < 3; ++i) {
            const Answer answer = post(QStringLiteral("/app/auth/pwdLogin"), login);
            QCOMPARE(messageOf(answer), FakeAccounts::wrongPassword);
        }
        const QByteArray bomb = GZipUtil::gzipEncode(QByteArray(server->bounds().bodyBytes + 1024, ' '));
        QVERIFY(bomb.size() < 64 * 1024);
        const Answer inflated = post(QStringLiteral("/app/sync/push/book"), bomb, true);
        QCOMPARE(messageOf(inflated), FakeServer::parameterError);

        QCOMPARE(server->requests().size(), 4);
        for (int i = 0; i < 3; ++i) {
            const FakeRequest& logged = server->requests().at(i);
            QVERIFY(logged.rawBody.isEmpty() && logged.body.isEmpty() && !logged.json);
            QCOMPARE(logged.bodyBytes, login.size());
            QCOMPARE(logged.path, QStringLiteral("/app/auth/pwdLogin"));
        }
        QVERIFY(!server->requests().last().bodyInflated);
        QVERIFY(server->loggedBytes() <= 2 * bomb.size());

        // Requests kept whole go, oldest first, once together they pass the bound of the log.
        const QByteArray rows = "[{\"id\":\"a\",\"name\":\"" + QByteArray(40 * 1024, 'y') + "\"}]";
        for (int i = 0; i < 30; ++i)
            QCOMPARE(statusOf(post(QStringLiteral("/app/sync/push/book"), rows)), 200);
        QVERIFY(server->loggedBytes() <= server->bounds().loggedBytes);
        QVERIFY(server->requests().size() < 30);
        QCOMPARE(server->requests().last().body, rows);
    }

    // A body declared past the bound is refused on the head alone, before a byte of it is read,
    // and its connection closed; the server goes on answering.
    void declaredBodyPastTheBoundIsRefusedOnItsHead() {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server->port());
        QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);
        client.write(
            "POST /app/sync/push/book HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            "Authorization: Bearer " +
            token.toUtf8() + "\r\nContent-Length: 8589934592\r\n\r\n[");
        QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
        const QByteArray answer = client.readAll();
        QVERIFY2(answer.contains("Connection: close"), answer.constData());
        QVERIFY(answer.contains(FakeServer::parameterError.toUtf8()));
        QVERIFY(server->requests().isEmpty());
        QCOMPARE(statusOf(post(QStringLiteral("/app/sync/push/book"), R"([{"id":"a"}])")), 200);
    }

    // A body that runs past the bound without declaring its length is not read on: the connection
    // closes long before the client is done streaming it.
    void streamedBodyPastTheBoundIsNotReadOn() {
        server->setBounds({.bodyBytes = 64 * 1024, .headBytes = 16 * 1024});
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server->port());
        QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);
        client.write(
            "POST /app/sync/push/book HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            "Transfer-Encoding: chunked\r\n\r\n");
        const QByteArray chunk = "4000\r\n" + QByteArray(0x4000, ' ') + "\r\n";
        const qint64 streamed = 16LL * 1024 * 1024;
        qint64 sent = 0;
        while (client.state() == QAbstractSocket::ConnectedState && sent < streamed) {
            client.write(chunk);
            sent += chunk.size();
            QVERIFY(QTest::qWaitFor([&] {
                return client.bytesToWrite() == 0 || client.state() != QAbstractSocket::ConnectedState;
            }));
        }
        QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
        QVERIFY2(sent < streamed, qPrintable(QString::number(sent)));
        QVERIFY(server->requests().isEmpty());
    }

    // A connection that goes quiet, before its first request or after an answer, is closed.
    void idleConnectionsAreClosed_data() {
        QTest::addColumn<bool>("afterAnswer");
        QTest::newRow("never a request") << false;
        QTest::newRow("after an answer") << true;
    }
    void idleConnectionsAreClosed() {
        QFETCH(bool, afterAnswer);
        server->setBounds({.idleMs = 200});
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server->port());
        QTRY_COMPARE(client.state(), QAbstractSocket::ConnectedState);
        if (afterAnswer) {
            client.write("GET /app/sync/state HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                         token.toUtf8() + "\r\n\r\n");
            QTRY_VERIFY(client.bytesAvailable() > 0);
            QVERIFY(client.readAll().contains("keep-alive"));
        }
        QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
    }
};

QUILL_TEST_MAIN(TestFakeServer)
#include "tst_fake_server.moc"
