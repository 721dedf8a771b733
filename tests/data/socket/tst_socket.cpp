#include "base/log_util.h"
#include "config/service_config.h"
#include "data/socket/code_c.h"
#include "data/socket/socket.h"
#include "event/event_bus.h"
#include "event/events.h"
#include "support/fake_server/fake_socket_server.h"
#include "support/log_capture.h"
#include "support/recording_hud.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

using json = nlohmann::ordered_json;

namespace {
// A port nothing listens on: bound once to learn a free number, then released.
quint16 refusingPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
QUrl urlFor(quint16 port) {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/chat").arg(port));
}

// A WebSocket peer written by hand, for frames that QWebSocket never sends of itself (a pong
// nobody asked for): it takes one upgrade, reads and drops whatever the client sends, and writes
// the raw frames it is given.
class RawPeer : public QObject {
public:
    RawPeer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            client_ = server_.nextPendingConnection();
            connect(client_, &QTcpSocket::readyRead, this, [this] { onRead(); });
        });
    }
    QUrl url() const { return urlFor(server_.serverPort()); }
    bool upgraded() const { return upgraded_; }
    bool open() const { return client_ && client_->state() == QAbstractSocket::ConnectedState; }
    void write(const QByteArray& bytes) { client_->write(bytes); }
    // An unmasked binary frame, as a server sends it.
    void writePacket(int command) {
        const QByteArray body = CodeC::encode(Packet::createPacket(json::object(), command));
        write(QByteArray("\x82", 1) + char(body.size()) + body);
    }

private:
    void onRead() {
        if (upgraded_) {
            client_->readAll();
            return;
        }
        request_ += client_->readAll();
        if (!request_.contains("\r\n\r\n"))
            return;
        QByteArray key;
        for (const QByteArray& line : request_.split('\n')) {
            if (line.toLower().startsWith("sec-websocket-key:"))
                key = line.mid(line.indexOf(':') + 1).trimmed();
        }
        const QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                .toBase64();
        write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: " +
              accept + "\r\n\r\n");
        upgraded_ = true;
    }

    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    QByteArray request_;
    bool upgraded_ = false;
};
} // namespace

class TestSocket : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeSocketServer> server;
    std::unique_ptr<Socket> socket;
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<RecordingHud> hud;
    QList<WebSocketReceivedDataEvent> events;
    EventBus::Subscription subscription;
    bool loggedIn = true;
    int deviceChecks = 0;

    static constexpr int heartbeatMs = 60;

    // A retry period of half a second keeps a slow loopback connect under load from being replaced by a
    // retry; the tests of retry runs shorten it further.
    void makeSocket(Socket::Timing timing = {heartbeatMs, 2000, 100}) {
        socket = std::make_unique<Socket>();
        socket->setTiming(timing);
        socket->setUrl(server->url());
        socket->setSession({[this] { return loggedIn; }, [] { return QStringLiteral("tok-secret-1"); },
                            [] { return QStringLiteral("dev-1"); }, [this] { ++deviceChecks; }});
    }

    void connectAndLogIn() {
        socket->connectSocket();
        QTRY_COMPARE(state(), text(ConnectionState::connected));
        QTRY_VERIFY(socket->isLoginSuccess());
        // The bus delivers after the socket's own handling: wait for the login answer to arrive too, so
        // a test that clears the events next does not see it afterwards.
        QTRY_VERIFY(commands().contains(1003));
    }

    // Compared by text form: QTest cannot print the enum.
    QString state() const { return toString(socket->connectionState()); }
    static QString text(ConnectionState s) { return toString(s); }

    QList<int> commands() const {
        QList<int> out;
        for (const auto& e : events)
            out << e.command;
        return out;
    }

private Q_SLOTS:
    void init() {
        LogUtil::enabled = true;
        LogUtil::level = 4;
        log = std::make_unique<LogCapture>();
        hud = std::make_unique<RecordingHud>();
        server = std::make_unique<FakeSocketServer>();
        QVERIFY(server->listen());
        loggedIn = true;
        deviceChecks = 0;
        events.clear();
        subscription = eventBus().on<WebSocketReceivedDataEvent>(
            [this](const WebSocketReceivedDataEvent& e) { events << e; });
        makeSocket();
    }
    void cleanup() {
        socket.reset();
        server.reset();
        subscription.cancel();
        hud.reset();
        log.reset();
        LogUtil::enabled = false;
    }

    void connectLoginAndHeartbeat() {
        socket->connectSocket();
        QCOMPARE(state(), text(ConnectionState::connecting));
        QTRY_COMPARE(state(), text(ConnectionState::connected));
        QTRY_VERIFY(socket->isLoginSuccess());

        const auto logins = server->receivedWith(1002);
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins[0].data.dump(), std::string(R"({"token":"tok-secret-1","deviceUuid":"dev-1"})"));
        QCOMPARE(server->received().first().command, 1002);

        QTRY_VERIFY(server->receivedWith(1000).size() >= 2);
        QTRY_VERIFY(commands().count(1001) >= 2);
        QCOMPARE(commands().first(), 1003);
        QCOMPARE(server->totalConnections(), 1);

        // Frames are logged as a summary, so the login's token is not; heartbeats are not logged
        // either way.
        QCOMPARE(log->count(QStringLiteral("tok-secret-1")), 0);
        QCOMPARE(log->count(QStringLiteral("websocket.发送消息:Packet{version: 1, command: 1002, bytes: ")),
                 1);
        QCOMPARE(log->count(QStringLiteral("command: 1000")), 0);
        QCOMPARE(log->count(QStringLiteral("command: 1001")), 0);
        QCOMPARE(log->count(QStringLiteral("websocket.登录成功")), 1);
    }

    void loginRefused_data() {
        QTest::addColumn<int>("reply");
        QTest::addColumn<bool>("tokenKnown");
        QTest::newRow("unknown token") << int(FakeSocketServer::LoginReply::accept) << false;
        QTest::newRow("false") << int(FakeSocketServer::LoginReply::refuse) << true;
        QTest::newRow("text \"true\"") << int(FakeSocketServer::LoginReply::textTrue) << true;
    }
    void loginRefused() {
        QFETCH(int, reply);
        QFETCH(bool, tokenKnown);
        server->setLoginReply(FakeSocketServer::LoginReply(reply));
        server->setLoginCheck([tokenKnown](const QString& token, const QString& device) {
            return tokenKnown && token == QLatin1String("tok-secret-1") && device == QLatin1String("dev-1");
        });
        socket->connectSocket();
        QTRY_VERIFY(commands().contains(1003));
        QCOMPARE(socket->isLoginSuccess(), false);
        QCOMPARE(state(), text(ConnectionState::disconnected));
        QCOMPARE(log->count(QStringLiteral("websocket.登录失败")), 1);
        QTRY_COMPARE(server->connectionCount(), 0);
        // A refusal stops the heartbeat: nothing comes back.
        QTest::qWait(3 * heartbeatMs);
        QCOMPARE(server->totalConnections(), 1);
    }

    // A peer that takes the connection but leaves the login unanswered, or answers it and then goes
    // quiet (its heartbeats unanswered, or nothing it is sent read at all): the socket gives the line up
    // after the answer time-out, as if it had dropped, and connects again until the peer answers.
    void silentPeerIsLeft_data() {
        QTest::addColumn<QString>("silence");
        QTest::newRow("login never answered") << "login";
        QTest::newRow("heartbeats unanswered") << "heartbeats";
        QTest::newRow("nothing read") << "all";
    }
    void silentPeerIsLeft() {
        QFETCH(QString, silence);
        makeSocket({heartbeatMs, 2000, 100, 300});
        if (silence == "login") {
            server->setLoginReply(FakeSocketServer::LoginReply::noAnswer);
            socket->connectSocket();
            QTRY_COMPARE(state(), text(ConnectionState::connected));
        } else {
            connectAndLogIn();
            server->setAnswerHeartbeats(silence != "heartbeats");
            server->setSilent(silence == "all");
        }
        QTRY_VERIFY(server->totalConnections() >= 3);
        // A peer that answers logins counts as logged in until its next heartbeat goes unanswered.
        if (silence != "heartbeats")
            QVERIFY(!socket->isLoginSuccess());
        QVERIFY(log->count(silence == "login" ? QStringLiteral("websocket.登录应答超时")
                                              : QStringLiteral("websocket.心跳应答超时")) >= 1);
        // The lines given up on are closed: no more than the current one stays open.
        QTRY_VERIFY(server->connectionCount() <= 1);

        server->setLoginReply(FakeSocketServer::LoginReply::accept);
        server->setAnswerHeartbeats(true);
        server->setSilent(false);
        QTRY_VERIFY(socket->isLoginSuccess());
        const int connections = server->totalConnections();
        // Answered again, the line stays over heartbeats that span several time-outs.
        const auto beats = server->receivedWith(1000).size();
        QTRY_VERIFY(server->receivedWith(1000).size() >= beats + 12);
        QCOMPARE(server->totalConnections(), connections);
        QVERIFY(socket->isLoginSuccess());
        QVERIFY(hud->toasts.isEmpty());
    }

    void lossIsReconnectedByTheHeartbeat_data() {
        QTest::addColumn<bool>("abrupt");
        QTest::newRow("dropped") << true;
        QTest::newRow("closed with a close frame") << false;
    }
    void lossIsReconnectedByTheHeartbeat() {
        QFETCH(bool, abrupt);
        connectAndLogIn();
        const QString reconnect = QStringLiteral("websocket.重新连接");
        const int reconnectsBefore = log->count(reconnect);
        if (abrupt)
            server->dropAll();
        else
            server->closeAll(4001, QStringLiteral("bye"));
        // The loss is noticed: the next heartbeat finds the socket disconnected and connects
        // again. (It is disconnected only until that heartbeat, which may come before a check
        // of its state does.)
        QTRY_VERIFY(log->count(reconnect) > reconnectsBefore);
        QTRY_COMPARE(server->totalConnections(), 2);
        QTRY_COMPARE(state(), text(ConnectionState::connected));
        QTRY_VERIFY(socket->isLoginSuccess());
        QCOMPARE(server->receivedWith(1002).size(), 2);
        if (!abrupt)
            QCOMPARE(log->count(QStringLiteral("websocket.onDone: code=4001, reason=bye")), 1);
    }

    void forcedOfflineStaysOffline() {
        connectAndLogIn();
        server->forceOffline();
        QTRY_COMPARE(state(), text(ConnectionState::disconnected));
        QCOMPARE(socket->isLoginSuccess(), false);
        QTRY_VERIFY(commands().contains(1005));
        QTest::qWait(3 * heartbeatMs);
        QCOMPARE(server->totalConnections(), 1);

        socket->connectSocket();
        QTRY_VERIFY(socket->isLoginSuccess());
        QCOMPARE(server->totalConnections(), 2);
    }

    void everyPacketReachesTheBus() {
        server->setAnswerHeartbeats(false);
        connectAndLogIn();
        events.clear();
        json message = json::object();
        message["roomId"] = "r1";
        message["content"] = "开始";
        server->push(1004);
        server->push(1007, message);
        server->deviceCheck();
        server->push(2006);
        server->push(1001);
        QTRY_COMPARE(events.size(), 5);
        QCOMPARE(commands(), (QList<int>{1004, 1007, 2005, 2006, 1001}));
        QVERIFY(events[1].data == message);
        QCOMPARE(deviceChecks, 1);
        QCOMPARE(state(), text(ConnectionState::connected));
    }

    // A server sending megabyte frames must not fill the log: each frame is one short line.
    void bigFramesAreLoggedAsSummaries() {
        server->setAnswerHeartbeats(false);
        connectAndLogIn();
        events.clear();
        log->clear();
        server->push(2006, json{{"text", std::string(1'000'000, 'x')}});
        server->pushText(QString(1'000'000, u'y'));
        QTRY_COMPARE(commands(), QList<int>{2006});
        QTRY_COMPARE(log->count(QStringLiteral("数据类型异常")), 1);
        QCOMPARE(log->count(QStringLiteral("websocket.onData:Packet{version: 1, command: 2006, bytes: ")), 1);
        QCOMPARE(log->count(QStringLiteral("length:1000000")), 1);
        for (const QString& line : log->lines())
            QVERIFY(line.size() < 1000);
    }

    void undecodableFramesAreDropped() {
        server->setAnswerHeartbeats(false);
        connectAndLogIn();
        events.clear();
        server->pushRaw("abc");
        server->pushRaw(QByteArray(12, '\0') + "[1]");
        server->pushRaw(QByteArray(12, '\0') + R"({"version":1,"command":"2000"})");
        server->pushText(QStringLiteral("hello"));
        server->push(2001);
        QTRY_COMPARE(commands(), QList<int>{2001});
        QCOMPARE(log->count(QStringLiteral("websocket.onData:解析接收到的数据失败:")), 3);
        QCOMPARE(log->count(QStringLiteral("websocket.onData:数据类型异常:hello, type:String, length:5")), 1);
        QCOMPARE(state(), text(ConnectionState::connected));
        QVERIFY(socket->isLoginSuccess());
    }

    void floodIsSurvived() {
        server->setAnswerHeartbeats(false);
        connectAndLogIn();
        events.clear();
        for (int i = 0; i < 2000; ++i)
            server->push(2006, {{"i", i}});
        QTRY_COMPARE(events.size(), 2000);
        QCOMPARE(events.last().data["i"].get<int>(), 1999);
        QCOMPARE(state(), text(ConnectionState::connected));
    }

    // A burst of frames read in one go is handled a slice at a time (here one frame a turn): a timer
    // started when the first one is handled runs before the last one is, and every frame arrives,
    // in order.
    void burstIsHandledASliceAtATime() {
        Socket::Timing timing{heartbeatMs, 2000, 100};
        timing.handleSliceMs = 0;
        makeSocket(timing);
        connectAndLogIn();
        QList<int> order;
        int handledBeforeTheTimer = -1;
        auto probe = eventBus().on<WebSocketReceivedDataEvent>([&](const WebSocketReceivedDataEvent& e) {
            if (e.command != 2006)
                return;
            order << e.data["i"].get<int>();
            if (order.size() == 1)
                QTimer::singleShot(0, [&] { handledBeforeTheTimer = int(order.size()); });
        });
        constexpr int frames = 40;
        for (int i = 0; i < frames; ++i)
            server->push(2006, {{"i", i}, {"text", std::string(500, 'x')}});
        server->flushAll();
        QTRY_COMPARE(order.size(), frames);
        for (int i = 0; i < frames; ++i)
            QCOMPARE(order.at(i), i);
        QVERIFY2(handledBeforeTheTimer > 0 && handledBeforeTheTimer < frames,
                 qPrintable(QString::number(handledBeforeTheTimer)));
    }

    // The WebSocket layer answers each ping on the UI thread. A server's occasional pings keep the line;
    // a flood of them costs it, and the heartbeat connects again.
    void pingFloodLosesTheLine_data() {
        QTest::addColumn<int>("pings");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a few") << 20 << true;
        QTest::newRow("a flood") << 20000 << false;
    }
    void pingFloodLosesTheLine() {
        QFETCH(int, pings);
        QFETCH(bool, kept);
        makeSocket({heartbeatMs * 10, 2000, 100});
        connectAndLogIn();
        const QByteArray payload(100, 'p');
        for (int i = 0; i < pings; ++i)
            server->pingAll(payload);
        if (kept) {
            // Past the point where every answer has been written: the next heartbeat goes out on the
            // same line.
            const auto beats = server->receivedWith(1000).size();
            QTRY_VERIFY(server->receivedWith(1000).size() > beats);
            QCOMPARE(server->totalConnections(), 1);
            QCOMPARE(log->count(QStringLiteral("websocket.对端ping过多")), 0);
        } else {
            QTRY_COMPARE(log->count(QStringLiteral("websocket.对端ping过多，断开连接")), 1);
            QTRY_COMPARE(server->totalConnections(), 2);
            QTRY_VERIFY(socket->isLoginSuccess());
        }
        QVERIFY(hud->toasts.isEmpty());
    }

    // This side never pings, so every pong is unasked for: a few cost nothing, a flood loses the line as
    // a ping flood does.
    void pongFloodLosesTheLine_data() {
        QTest::addColumn<int>("pongs");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a few") << 20 << true;
        QTest::newRow("a flood") << 20000 << false;
    }
    void pongFloodLosesTheLine() {
        QFETCH(int, pongs);
        QFETCH(bool, kept);
        RawPeer peer;
        makeSocket({heartbeatMs * 10, 2000, 100});
        socket->setUrl(peer.url());
        socket->connectSocket();
        QTRY_COMPARE(state(), text(ConnectionState::connected));
        QVERIFY(peer.upgraded());
        peer.write(QByteArray("\x8a\x00", 2).repeated(pongs));
        if (kept) {
            // Read after every pong.
            peer.writePacket(2006);
            QTRY_VERIFY(commands().contains(2006));
            QCOMPARE(state(), text(ConnectionState::connected));
            QCOMPARE(log->count(QStringLiteral("websocket.对端pong过多")), 0);
        } else {
            QTRY_COMPARE(log->count(QStringLiteral("websocket.对端pong过多，断开连接")), 1);
            QTRY_VERIFY(!peer.open());
        }
    }

    // The answer time-out measures the peer's silence. A heartbeat answer that waits behind a burst
    // this side is still handling keeps the line, however long the burst takes; a burst without one
    // does not keep a peer that has gone quiet since.
    void answerBehindABacklog_data() {
        QTest::addColumn<bool>("answered");
        QTest::newRow("answer behind the burst") << true;
        QTest::newRow("no answer") << false;
    }
    void answerBehindABacklog() {
        QFETCH(bool, answered);
        Socket::Timing timing{400, 2000, 100, 150};
        timing.handleSliceMs = 0;
        makeSocket(timing);
        // A studio that takes its time over each frame: the burst below takes longer to handle than
        // the answer time-out.
        constexpr int burst = 150;
        Socket::Session session{[] { return true; }, [] { return QStringLiteral("tok-secret-1"); },
                                [] { return QStringLiteral("dev-1"); },
                                [this] {
                                    ++deviceChecks;
                                    QElapsedTimer busy;
                                    busy.start();
                                    while (busy.elapsed() < 3) {
                                    }
                                }};
        socket->setSession(session);
        server->setAnswerHeartbeats(false);
        bool burstSent = false;
        server->setPacketHandler([&](QWebSocket* client, const Packet& packet) {
            if (packet.command != 1000)
                return;
            if (!burstSent) {
                burstSent = true;
                for (int i = 0; i < burst; ++i)
                    server->send(client, 2005, json::object());
            }
            if (answered)
                server->send(client, 1001, json::object());
        });
        connectAndLogIn();
        QTRY_COMPARE(deviceChecks, burst);
        if (answered) {
            QTRY_VERIFY(commands().contains(1001));
            QCOMPARE(state(), text(ConnectionState::connected));
            QCOMPARE(server->totalConnections(), 1);
            QCOMPARE(log->count(QStringLiteral("websocket.心跳应答超时")), 0);
        } else {
            QTRY_VERIFY(log->count(QStringLiteral("websocket.心跳应答超时，重新连接")) >= 1);
            QTRY_VERIFY(server->totalConnections() >= 2);
        }
        server->setPacketHandler({});
    }

    // Whether every attempt logged so far reported at most one failure before the next one started:
    // an attempt either fails or is cut off, unreported, by the next one or the end of its run.
    bool eachAttemptFailsAtMostOnce() const {
        int sinceAttempt = 0;
        for (const QString& line : log->lines()) {
            if (line.contains(QStringLiteral("websocket.开始连接")))
                sinceAttempt = 0;
            else if (line.contains(QStringLiteral("websocket.连接失败:")) && ++sinceAttempt > 1)
                return false;
        }
        return true;
    }

    // Attempts at 0, then ten retries one period apart, then the toast; the next run starts again from
    // the first interval. Checked by what was attempted, never by how many refusals came back within
    // the retry period: under load a refusal may arrive after the next attempt has replaced its own.
    // An address the socket cannot even try fails every attempt at once, so there each one is
    // reported.
    void retryRunAgainstARefusingPort_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("refusing port") << true;
        QTest::newRow("not a WebSocket address") << false;
    }
    void retryRunAgainstARefusingPort() {
        QFETCH(bool, refused);
        makeSocket({heartbeatMs, 2000, 4});
        socket->setUrl(refused ? urlFor(refusingPort()) : QUrl(QStringLiteral("http://127.0.0.1:1/")));
        socket->connectSocket();
        QTRY_COMPARE(hud->toasts, QStringList{QStringLiteral("ws连接失败")});
        QCOMPARE(state(), text(ConnectionState::disconnected));
        QCOMPARE(log->count(QStringLiteral("websocket.开始连接")), 11);
        for (int retry = 1; retry <= 10; ++retry)
            QCOMPARE(log->count(QStringLiteral("websocket.第%1次重新连接").arg(retry)), 1);
        QCOMPARE(log->count(QStringLiteral("websocket.第11次")), 0);
        QCOMPARE(log->count(QStringLiteral("websocket.重连失败")), 1);
        QVERIFY(eachAttemptFailsAtMostOnce());
        if (!refused)
            QCOMPARE(log->count(QStringLiteral("websocket.连接失败:无效的地址")), 11);
        QCOMPARE(socket->retryCount(), 0);
        QCOMPARE(socket->retryInterval(), 5120);

        // The next run of the same outage fails quietly, after as many attempts.
        socket->connectSocket();
        QCOMPARE(state(), text(ConnectionState::connecting));
        QCOMPARE(socket->retryInterval(), 5);
        QTRY_COMPARE(log->count(QStringLiteral("websocket.重连失败")), 2);
        QCOMPARE(log->count(QStringLiteral("websocket.开始连接")), 22);
        QCOMPARE(hud->toasts.size(), 1);

        // Once a login has succeeded, the next outage is told again.
        socket->setUrl(server->url());
        socket->connectSocket();
        QTRY_VERIFY(socket->isLoginSuccess());
        socket->setUrl(urlFor(refusingPort()));
        server->dropAll();
        QTRY_COMPARE(state(), text(ConnectionState::disconnected));
        socket->connectSocket();
        QTRY_COMPARE(hud->toasts.size(), 2);
    }

    void retryIntervalResetsOnSuccess() {
        makeSocket({heartbeatMs, 2000, 4});
        const quint16 port = refusingPort();
        socket->setUrl(urlFor(port));
        socket->connectSocket();
        QTRY_VERIFY(log->count(QStringLiteral("websocket.第2次重新连接")) == 1);
        QVERIFY(socket->retryInterval() >= 20);
        FakeSocketServer late;
        QVERIFY(late.listen(port));
        QTRY_COMPARE(state(), text(ConnectionState::connected));
        QCOMPARE(socket->retryInterval(), 5);
        QCOMPARE(socket->retryCount(), 0);
        QTest::qWait(100);
        QVERIFY(hud->toasts.isEmpty());
        socket.reset();
    }

    // A server that takes the connection but never answers the upgrade: attempts time out or are
    // replaced by the next one, and once it answers exactly one channel is open.
    void stalledServer_data() {
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("timeout shorter than the period") << 15 << true;
        QTest::newRow("next attempt replaces a pending one") << 5000 << false;
    }
    void stalledServer() {
        QFETCH(int, timeoutMs);
        QFETCH(bool, timesOut);
        makeSocket({heartbeatMs, timeoutMs, 8});
        server->pauseAccepting();
        socket->connectSocket();
        QTRY_VERIFY(log->count(QStringLiteral("websocket.第2次重新连接")) == 1);
        QCOMPARE(state(), text(ConnectionState::connecting));
        QCOMPARE(log->count(QStringLiteral("websocket.连接失败:连接超时")) > 0, timesOut);
        server->resumeAccepting();
        QTRY_VERIFY(socket->isLoginSuccess());
        // Upgrades the client gave up on may still complete on the server side from its backlog; they
        // die at once and never log in. Only the current channel stays and speaks.
        QTest::qWait(100);
        QTRY_COMPARE(server->connectionCount(), 1);
        QCOMPARE(server->receivedWith(1002).size(), 1);
    }

    void guards() {
        loggedIn = false;
        socket->connectSocket();
        QCOMPARE(state(), text(ConnectionState::disconnected));
        QCOMPARE(log->count(QStringLiteral("websocket.无法连接，当前是单机模式或登录会话失效")), 1);

        socket->sendPacket(Packet::createPacket({{"roomId", "r"}}, 1006));
        QCOMPARE(log->count(QStringLiteral("websocket.发送消息失败，当前未连接")), 1);
        QCOMPARE(log->count(QStringLiteral("websocket.无法连接")), 2);
        QCOMPARE(state(), text(ConnectionState::disconnected));

        // Logged in, a packet sent while disconnected is dropped but brings the connection up.
        loggedIn = true;
        socket->sendPacket(Packet::createPacket({{"roomId", "r"}}, 1006));
        socket->connectSocket();
        QCOMPARE(log->count(QStringLiteral("websocket.正在连接，无需重复连接")), 1);
        QTRY_VERIFY(socket->isLoginSuccess());
        socket->connectSocket();
        QCOMPARE(log->count(QStringLiteral("websocket.已经连接，无需重复连接")), 1);
        QTest::qWait(50);
        QCOMPARE(server->totalConnections(), 1);
        QCOMPARE(server->receivedWith(1006).size(), 0);

        socket->sendPacket(Packet::createPacket({{"roomId", "r"}, {"content", "嗨"}}, 1006));
        QTRY_COMPARE(server->receivedWith(1006).size(), 1);
        QCOMPARE(server->receivedWith(1006)[0].data["content"].get<std::string>(), std::string("嗨"));
    }

    void closeSocketStopsEverything() {
        // While a run is retrying: nothing more is attempted and no toast follows.
        makeSocket({heartbeatMs, 2000, 4});
        socket->setUrl(urlFor(refusingPort()));
        socket->connectSocket();
        socket->closeSocket();
        QCOMPARE(log->count(QStringLiteral("websocket.主动关闭失败，当前未连接")), 1);
        QCOMPARE(state(), text(ConnectionState::disconnected));
        QTest::qWait(100);
        QCOMPARE(log->count(QStringLiteral("websocket.开始连接")), 1);
        QVERIFY(hud->toasts.isEmpty());

        // While connected: the server sees the close and the heartbeat never reconnects.
        makeSocket();
        connectAndLogIn();
        socket->closeSocket();
        QCOMPARE(state(), text(ConnectionState::disconnected));
        QCOMPARE(socket->isLoginSuccess(), false);
        QTRY_COMPARE(server->connectionCount(), 0);
        QTest::qWait(3 * heartbeatMs);
        QCOMPARE(server->totalConnections(), 1);
    }

    void addressFromConfiguration() {
        QCOMPARE(Socket::defaultUrl(), QUrl());
        ServiceConfig::setValue(ServiceConfig::apiBaseUrlName,
                                QStringLiteral("https://api.example.test/v2/"));
        QCOMPARE(Socket::defaultUrl(), QUrl(QStringLiteral("ws://api.example.test:9999/chat")));
        ServiceConfig::setValue(Socket::socketUrlName, QStringLiteral("wss://rt.example.test/chat"));
        QCOMPARE(Socket::defaultUrl(), QUrl(QStringLiteral("wss://rt.example.test/chat")));
        ServiceConfig::clearAll();

        // Not a WebSocket address: the attempt fails with a log line, nothing else.
        socket->setUrl(QUrl(QStringLiteral("http://127.0.0.1:1/chat")));
        socket->connectSocket();
        QCOMPARE(log->count(QStringLiteral("websocket.连接失败:")), 1);
        socket->closeSocket();
    }
};

QUILL_TEST_MAIN(TestSocket)
#include "tst_socket.moc"
