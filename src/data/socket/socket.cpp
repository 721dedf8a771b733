#include "data/socket/socket.h"

#include "appearance/hud_util.h"
#include "base/address_mask.h"
#include "base/log_util.h"
#include "config/service_config.h"
#include "data/socket/code_c.h"
#include "event/event_bus.h"
#include "event/events.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QWebSocket>

#include <algorithm>

namespace {
using json = nlohmann::ordered_json;

constexpr int socketPort = 9999;
const char* const socketPath = "/chat";
// A room update with its member list is a few kilobytes; anything near this is not ours.
constexpr qint64 maxIncomingMessage = 4 * 1024 * 1024;

QString socketErrorText(QWebSocket* ws) {
    const QString text = ws ? AddressMask::withoutQueries(ws->errorString()) : QString();
    return text.isEmpty() ? QStringLiteral("未知错误") : text;
}

// The token must never reach the log.
// Frames go into the log as a summary: a room's text can run to megabytes, and the login carries
// the token.
QString summary(const Packet& packet, qsizetype bytes) {
    return QStringLiteral("Packet{version: %1, command: %2, bytes: %3}")
        .arg(packet.version)
        .arg(packet.command)
        .arg(bytes);
}
} // namespace

QString toString(ConnectionState state) {
    switch (state) {
    case ConnectionState::disconnected:
        return QStringLiteral("ConnectionState.disconnected");
    case ConnectionState::connecting:
        return QStringLiteral("ConnectionState.connecting");
    case ConnectionState::connected:
        return QStringLiteral("ConnectionState.connected");
    }
    return {};
}

Socket::Socket(QObject* parent)
    : QObject(parent) {
    connectTimeout_.setSingleShot(true);
    answerTimeout_.setSingleShot(true);
    inboxTimer_.setSingleShot(true);
    connect(&inboxTimer_, &QTimer::timeout, this, &Socket::handleInbox);
    connect(&answerTimeout_, &QTimer::timeout, this, &Socket::onAnswerTimeout);
    connect(&heartbeatTimer_, &QTimer::timeout, this, &Socket::onHeartbeatTick);
    connect(&retryTimer_, &QTimer::timeout, this, &Socket::onRetryTick);
    connect(&connectTimeout_, &QTimer::timeout, this,
            [this] { onAttemptFailed(QStringLiteral("连接超时")); });
}

Socket::~Socket() {
    abortAttempt();
    dropChannel();
}

Socket& Socket::_getInstance() {
    // Owned by the application so that it goes before the event loop does; recreated only if a test
    // run outlives one application object.
    static QPointer<Socket> instance;
    if (!instance)
        instance = new Socket(QCoreApplication::instance());
    return *instance;
}

void Socket::setSession(Session session) {
    session_ = std::move(session);
}

void Socket::setTiming(Timing timing) {
    timing_ = timing;
}

void Socket::setUrl(const QUrl& url) {
    url_ = url;
}

QUrl Socket::url() const {
    return url_.isEmpty() ? defaultUrl() : url_;
}

QUrl Socket::defaultUrl() {
    const QString override = ServiceConfig::value(socketUrlName);
    if (!override.isEmpty())
        return QUrl(override);
    // The realtime server shares the API's host; the peer speaks plain WebSocket there.
    const QUrl api(ServiceConfig::apiBaseUrl());
    if (api.host().isEmpty())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(api.host());
    url.setPort(socketPort);
    url.setPath(QLatin1String(socketPath));
    return url;
}

void Socket::connectSocket() {
    if (connectionState_ == ConnectionState::connected) {
        LogUtil::d(QStringLiteral("websocket.已经连接，无需重复连接"));
        return;
    }
    if (connectionState_ == ConnectionState::connecting) {
        LogUtil::d(QStringLiteral("websocket.正在连接，无需重复连接"));
        return;
    }
    if (!session_.isLogin || !session_.isLogin()) {
        LogUtil::i(QStringLiteral("websocket.无法连接，当前是单机模式或登录会话失效"));
        return;
    }
    connectionState_ = ConnectionState::connecting;
    retryTimer_.stop();
    retryConnection();
}

void Socket::retryConnection() {
    // Every run starts from the first interval: carried over, the doubling of earlier runs would space
    // the attempts hours or days apart.
    retryCount_ = 0;
    retryInterval_ = initialRetryInterval;
    retryTimer_.start(retryInterval_ * timing_.retryUnitMs);
    attemptConnection();
}

void Socket::onRetryTick() {
    if (connectionState_ == ConnectionState::connected || retryCount_ >= maxRetries) {
        if (connectionState_ == ConnectionState::connecting) {
            abortAttempt();
            connectionState_ = ConnectionState::disconnected;
            // The heartbeat keeps starting runs while the server is down; the user hears of the
            // outage once, until a login succeeds again.
            if (!failureAnnounced_)
                HUDUtil::showToast(QStringLiteral("ws连接失败"));
            failureAnnounced_ = true;
            LogUtil::e(QStringLiteral("websocket.重连失败"));
        }
        stopRun();
        return;
    }
    attemptConnection();
    ++retryCount_;
    retryInterval_ *= 2;
    LogUtil::e(QStringLiteral("websocket.第%1次重新连接").arg(retryCount_));
}

void Socket::stopRun() {
    retryTimer_.stop();
    retryCount_ = 0;
}

void Socket::attemptConnection() {
    if (!session_.isLogin || !session_.isLogin()) {
        LogUtil::i(QStringLiteral("websocket.开始连接失败，用户登录会话失效"));
        return;
    }
    LogUtil::i(QStringLiteral("websocket.开始连接"));
    // One attempt at a time: two that both succeed would leave two live channels delivering every
    // frame twice.
    abortAttempt();

    auto* ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    ws->setProxy(QNetworkProxy::NoProxy);
    ws->setMaxAllowedIncomingMessageSize(maxIncomingMessage);
    pending_ = ws;
    connect(ws, &QWebSocket::connected, this, [this, ws] {
        if (ws == pending_)
            onAttemptConnected();
    });
    connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, ws] {
        if (ws == pending_)
            onAttemptFailed(socketErrorText(ws));
    });
    connect(ws, &QWebSocket::disconnected, this, [this, ws] {
        if (ws == pending_)
            onAttemptFailed(socketErrorText(ws));
    });
    connectTimeout_.start(timing_.connectTimeoutMs);

    const QUrl address = url();
    if (!address.isValid() ||
        (address.scheme() != QLatin1String("ws") && address.scheme() != QLatin1String("wss"))) {
        onAttemptFailed(QStringLiteral("无效的地址: ") + address.toString());
        return;
    }
    ws->open(QNetworkRequest(address));
}

void Socket::abortAttempt() {
    connectTimeout_.stop();
    if (QWebSocket* ws = pending_) {
        pending_ = nullptr;
        ws->disconnect(this);
        ws->abort();
        ws->deleteLater();
    }
}

void Socket::onAttemptFailed(const QString& error) {
    LogUtil::e(QStringLiteral("websocket.连接失败:") + error);
    abortAttempt();
}

void Socket::onAttemptConnected() {
    connectTimeout_.stop();
    QWebSocket* ws = pending_;
    pending_ = nullptr;
    ws->disconnect(this);
    // Whatever channel was there is not the current one any more.
    dropChannel();

    channel_ = ws;
    connectionState_ = ConnectionState::connected;
    retryInterval_ = initialRetryInterval;
    stopRun();
    connect(ws, &QWebSocket::binaryMessageReceived, this, [this, ws](const QByteArray& frame) {
        if (ws == channel_)
            receive(frame);
    });
    connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& frame) {
        if (ws == channel_)
            onText(frame);
    });
    connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, ws] {
        if (ws == channel_)
            onError();
    });
    connect(ws, &QWebSocket::disconnected, this, [this, ws] {
        if (ws == channel_)
            onDone();
    });
    connect(ws, &QWebSocket::bytesWritten, this, [this, ws](qint64 bytes) {
        if (ws == channel_)
            onWritten(bytes);
    });
    connect(ws, &QWebSocket::pong, this, [this, ws](quint64, const QByteArray& payload) {
        if (ws == channel_)
            onPong(payload);
    });
    written_ = ownWrites_ = unaskedReads_ = 0;
    heard_.invalidate();

    json data = json::object();
    data["token"] = (session_.token ? session_.token() : QString()).toStdString();
    data["deviceUuid"] = (session_.deviceUuid ? session_.deviceUuid() : QString()).toStdString();
    sendPacket(Packet::createPacket(std::move(data), login));
    loginPending_ = true;
    awaitAnswer();
    startHeartbeat();
}

void Socket::startHeartbeat() {
    heartbeatTimer_.start(timing_.heartbeatMs);
}

void Socket::onHeartbeatTick() {
    if (connectionState_ == ConnectionState::disconnected) {
        LogUtil::i(QStringLiteral("websocket.重新连接"));
        connectSocket();
        return;
    }
    written_ = ownWrites_ = unaskedReads_ = 0;
    sendPacket(Packet::createPacket(json::object(), heartbeat));
    awaitAnswer();
}

void Socket::awaitAnswer() {
    // Counted from the oldest question still open: a peer that answers nothing must not be kept
    // alive by asking it again.
    if (connectionState_ == ConnectionState::connected && !answerTimeout_.isActive()) {
        answerTimeout_.start(timing_.answerTimeoutMs);
        asked_.start();
    }
}

void Socket::onAnswerTimeout() {
    if (connectionState_ != ConnectionState::connected)
        return;
    // What counts is the peer's silence, not the time this side takes over what the peer sent: an
    // answer may wait behind a burst of frames still to be handled, so nothing is judged before
    // they are.
    if (!inbox_.empty()) {
        answerOverdue_ = true;
        return;
    }
    // A peer that talks is given longer, but not for ever: one that answers the heartbeats and
    // never the login is of no use either.
    const qint64 longest = qint64(maxAnswerWaits) * timing_.answerTimeoutMs;
    if (heard_.isValid() && heard_.elapsed() < timing_.answerTimeoutMs && asked_.elapsed() < longest) {
        const qint64 left = std::min(timing_.answerTimeoutMs - heard_.elapsed(), longest - asked_.elapsed());
        answerTimeout_.start(int(std::max<qint64>(1, left)));
        return;
    }
    // A peer that stopped reading swallows whatever is sent to it, race counts included. Lost like
    // a dropped line.
    LogUtil::w(loginPending_ ? QStringLiteral("websocket.登录应答超时，重新连接")
                             : QStringLiteral("websocket.心跳应答超时，重新连接"));
    loseLine(Drop::close);
    connectSocket();
}

void Socket::sendPacket(const Packet& packet) {
    if (connectionState_ != ConnectionState::connected || !channel_) {
        LogUtil::w(QStringLiteral("websocket.发送消息失败，当前未连接"));
        connectSocket();
        return;
    }
    const QByteArray frame = CodeC::encode(packet);
    // A client frame's header is at most 14 bytes (two, eight for the longest length, four of mask),
    // one per fragment of the message.
    const qint64 frames = 1 + frame.size() / std::max<qint64>(1, channel_->outgoingFrameSize());
    ownWrites_ += channel_->sendBinaryMessage(frame) + 14 * frames;
    ++sentSerial_;
    if (packet.command == heartbeat && questions_.size() < maxQuestions) {
        questions_.push_back(sentSerial_);
        askedSerial_ = sentSerial_;
    }
    if (packet.command != heartbeat)
        LogUtil::d(QStringLiteral("websocket.发送消息:") + summary(packet, frame.size()));
}

void Socket::onData(const QByteArray& frame) {
    try {
        const Packet packet = CodeC::decode(frame);
        if (packet.command != heartbeatAnswer)
            LogUtil::d(QStringLiteral("websocket.onData:") + summary(packet, frame.size()));
        handlePacket(packet);
    } catch (const std::exception& e) {
        LogUtil::e(QStringLiteral("websocket.onData:解析接收到的数据失败:") + QString::fromUtf8(e.what()));
    }
}

void Socket::onText(const QString& frame) {
    heard_.start();
    constexpr qsizetype shown = 64;
    const QString head = frame.size() > shown ? frame.left(shown) + QStringLiteral("…") : frame;
    LogUtil::e(QStringLiteral("websocket.onData:数据类型异常:") + head +
               QStringLiteral(", type:String, length:%1").arg(frame.size()));
}

void Socket::handlePacket(const Packet& packet) {
    switch (packet.command) {
    case heartbeatAnswer:
        // Answers come in the order of their heartbeats; one without a heartbeat vouches for
        // nothing.
        if (!questions_.empty()) {
            answeredSerial_ = std::max(answeredSerial_, questions_.front());
            questions_.pop_front();
        }
        if (!loginPending_) {
            answerOverdue_ = false;
            answerTimeout_.stop();
            // A heartbeat sent meanwhile waits for an answer of its own.
            if (!questions_.empty())
                awaitAnswer();
        }
        break;
    case loginAnswer: {
        loginPending_ = false;
        answerOverdue_ = false;
        answerTimeout_.stop();
        if (!questions_.empty())
            awaitAnswer();
        const auto it = packet.data.find("success");
        isLoginSuccess_ = it != packet.data.end() && it->is_boolean() && it->get<bool>();
        if (isLoginSuccess_)
            failureAnnounced_ = false;
        if (!isLoginSuccess_)
            closeSocket();
        LogUtil::i(isLoginSuccess_ ? QStringLiteral("websocket.登录成功")
                                   : QStringLiteral("websocket.登录失败"));
        break;
    }
    case forcedOffline:
        isLoginSuccess_ = false;
        closeSocket();
        break;
    case deviceCheck:
        if (session_.checkDeviceStatus)
            session_.checkDeviceStatus();
        break;
    default:
        break;
    }
    eventBus().fire(WebSocketReceivedDataEvent{packet.command, packet.data});
}

void Socket::onWritten(qint64 bytes) {
    written_ += bytes;
    // Every ping costs this thread a frame read and an answer written.
    if (connectionState_ == ConnectionState::connected &&
        written_ - ownWrites_ + unaskedReads_ > maxUnaskedWrites)
        leaveFlood(QStringLiteral("websocket.对端ping过多，断开连接"));
}

void Socket::onPong(const QByteArray& payload) {
    // This side never pings: every pong is unasked, and costs this thread a frame read, as much as
    // a ping does.
    constexpr qint64 leastAnswer = 6;
    unaskedReads_ += payload.size() + leastAnswer;
    if (connectionState_ == ConnectionState::connected &&
        written_ - ownWrites_ + unaskedReads_ > maxUnaskedWrites)
        leaveFlood(QStringLiteral("websocket.对端pong过多，断开连接"));
}

void Socket::leaveFlood(const QString& why) {
    // Lost like a dropped line, what it sent unread: the heartbeat connects again a period later.
    LogUtil::w(why);
    clearInbox();
    loseLine(Drop::abort);
}

void Socket::loseLine(Drop how) {
    dropChannel(how);
    isLoginSuccess_ = false;
    connectionState_ = ConnectionState::disconnected;
    Q_EMIT lineLost();
}

void Socket::receive(const QByteArray& frame) {
    heard_.start();
    inboxBytes_ += frame.size();
    inbox_.push_back(frame);
    if (inboxBytes_ > maxInboxBytes) {
        leaveFlood(QStringLiteral("websocket.收到的数据过多，断开连接"));
        return;
    }
    if (!inboxTimer_.isActive())
        inboxTimer_.start(0);
}

void Socket::handleInbox() {
    if (inbox_.empty())
        return;
    // Frames that arrived before the line was lost are handled still, in order, as they would have
    // been at once.
    QElapsedTimer slice;
    slice.start();
    do {
        const QByteArray frame = std::move(inbox_.front());
        inbox_.pop_front();
        inboxBytes_ -= frame.size();
        onData(frame);
    } while (!inbox_.empty() && slice.elapsed() < timing_.handleSliceMs);
    if (!inbox_.empty()) {
        if (!inboxTimer_.isActive())
            inboxTimer_.start(0);
    } else if (answerOverdue_) {
        answerOverdue_ = false;
        onAnswerTimeout();
    }
}

void Socket::clearInbox() {
    inboxTimer_.stop();
    inbox_.clear();
    inboxBytes_ = 0;
}

void Socket::onError() {
    LogUtil::e(QStringLiteral("websocket.onError:") + socketErrorText(channel_));
    if (connectionState_ == ConnectionState::connected)
        loseLine(Drop::close);
}

void Socket::onDone() {
    LogUtil::i(QStringLiteral("websocket.onDone:WebSocket通道关闭"));
    if (connectionState_ == ConnectionState::connected) {
        if (channel_) {
            LogUtil::i(QStringLiteral("websocket.onDone: code=%1, reason=%2")
                           .arg(static_cast<int>(channel_->closeCode()))
                           .arg(channel_->closeReason()));
        }
        loseLine(Drop::close);
    }
}

void Socket::dropChannel(Drop how) {
    answerTimeout_.stop();
    answerOverdue_ = false;
    loginPending_ = false;
    questions_.clear();
    if (QWebSocket* ws = channel_) {
        channel_ = nullptr;
        ws->disconnect(this);
        // A closing handshake keeps reading, and answering pings, until the peer agrees.
        if (how == Drop::abort)
            ws->abort();
        else
            ws->close();
        ws->deleteLater();
    }
}

void Socket::closeSocket() {
    LogUtil::i(QStringLiteral("websocket.主动关闭"));
    if (connectionState_ != ConnectionState::connected)
        LogUtil::w(QStringLiteral("websocket.主动关闭失败，当前未连接"));
    // Whatever the state, nothing may reconnect after this: a logged-out session must stay quiet.
    heartbeatTimer_.stop();
    stopRun();
    abortAttempt();
    // Nothing more of the old session reaches the rest of the program.
    clearInbox();
    const bool wasOpen = connectionState_ == ConnectionState::connected;
    dropChannel();
    isLoginSuccess_ = false;
    connectionState_ = ConnectionState::disconnected;
    if (wasOpen)
        Q_EMIT lineLost();
}
