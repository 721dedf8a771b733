#pragma once

#include "data/socket/packet.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>

class QWebSocket;

// The connection states in order; text form "ConnectionState.<name>".
enum class ConnectionState { disconnected, connecting, connected };

QString toString(ConnectionState state);

// The one realtime connection of a logged-in user. It connects when asked, logs in with the session
// token, keeps the line alive with a heartbeat that also reconnects after a loss, and posts every
// received packet as WebSocketReceivedDataEvent after handling the commands that concern the
// connection itself. A peer that leaves the login or a heartbeat unanswered and stays silent counts
// as lost, as a dropped one does, and so does one that pings (or pongs) far more often than any
// server would: the WebSocket layer reads and answers every control frame on this thread. UI thread
// only.
class Socket : public QObject {
    Q_OBJECT
public:
    // What the socket needs of the account session and the device. Unset functions read as logged out,
    // an empty token and an empty device id.
    struct Session {
        std::function<bool()> isLogin;
        std::function<QString()> token;
        std::function<QString()> deviceUuid;
        // The device check the server asks for with command 2005; its answer is not used here.
        std::function<void()> checkDeviceStatus;
    };

    // Periods in milliseconds. `retryUnitMs` is the length of one second of `retryInterval`, so
    // tests can run a whole retry run in a fraction of a second.
    struct Timing {
        int heartbeatMs = 15000;
        int connectTimeoutMs = 10000;
        int retryUnitMs = 1000;
        // How long the peer may stay silent while the login or a heartbeat waits for its answer before
        // the line counts as lost: measured from the question or the peer's last frame, whichever
        // is later (up to maxAnswerWaits time-outs after the question), and never while frames it
        // sent wait here to be handled.
        int answerTimeoutMs = 10000;
        // Received frames are handled in slices of about this long (at least one frame each), one
        // slice per turn of the event loop, so that a burst of them leaves room for typing and
        // painting.
        int handleSliceMs = 8;
    };

    static constexpr int maxRetries = 10;
    // A peer that keeps sending frames may take this many answer time-outs to answer.
    static constexpr int maxAnswerWaits = 3;
    // Control traffic within one heartbeat period that this side did not ask for: the bytes the
    // WebSocket layer wrote to answer pings, and the pongs received (this side never pings), each
    // counted as large as the answer to an empty ping at least. A server pings every few seconds at
    // most; beyond this the line is given up as lost.
    static constexpr qint64 maxUnaskedWrites = 32 * 1024;
    // Received and not yet handled: a peer that sends faster than this side can handle loses the line.
    static constexpr qint64 maxInboxBytes = 32 * 1024 * 1024;
    static constexpr int initialRetryInterval = 5;

    // Commands of the realtime protocol.
    enum Command {
        heartbeat = 1000,
        heartbeatAnswer = 1001,
        login = 1002,
        loginAnswer = 1003,
        forcedOffline = 1005,
        deviceCheck = 2005,
    };

    explicit Socket(QObject* parent = nullptr);
    ~Socket() override;

    // The process-wide socket, created on first use.
    static Socket& _getInstance();

    // Asks for a connection; does nothing when connected or connecting or when nobody is logged in.
    void connectSocket();
    // Sends when connected; otherwise the packet is dropped and a connection is asked for.
    void sendPacket(const Packet& packet);
    // Closes from this side and stops everything that could reconnect.
    void closeSocket();

    ConnectionState connectionState() const { return connectionState_; }
    bool isLoginSuccess() const { return isLoginSuccess_; }
    int retryCount() const { return retryCount_; }
    int retryInterval() const { return retryInterval_; }

    // Every frame sent gets the next serial number, counted over all connections. `sentSerial` is
    // the last one sent; the peer has read every frame up to `answeredSerial` (a heartbeat answer
    // vouches for the frames sent before its heartbeat, on the same line); `askedSerial` is the
    // last heartbeat that waits for its answer, or was answered. A frame sent after `askedSerial`
    // is vouched for by a later heartbeat's answer only.
    quint64 sentSerial() const { return sentSerial_; }
    quint64 answeredSerial() const { return answeredSerial_; }
    quint64 askedSerial() const { return askedSerial_; }

    void setSession(Session session);
    void setTiming(Timing timing);
    // An empty URL goes back to the configured address (see defaultUrl).
    void setUrl(const QUrl& url);
    QUrl url() const;

    // QUILL_SOCKET_URL when set, else ws://<API host>:9999/chat; empty without an API address.
    static QUrl defaultUrl();
    static inline const QString socketUrlName = QStringLiteral("QUILL_SOCKET_URL");

Q_SIGNALS:
    // An open line was given up or closed: what was sent on it after answeredSerial() may never
    // have been read. Emitted after the state has become disconnected.
    void lineLost();

private:
    enum class Drop { close, abort };
    void retryConnection();
    void onRetryTick();
    void attemptConnection();
    void abortAttempt();
    void onAttemptConnected();
    void onAttemptFailed(const QString& error);
    void startHeartbeat();
    void onHeartbeatTick();
    void awaitAnswer();
    void onAnswerTimeout();
    void receive(const QByteArray& frame);
    void handleInbox();
    void clearInbox();
    void leaveFlood(const QString& why);
    void onData(const QByteArray& frame);
    void onText(const QString& frame);
    void onWritten(qint64 bytes);
    void onPong(const QByteArray& payload);
    void checkUnasked();
    void loseLine(Drop how);
    void onError();
    void onDone();
    void handlePacket(const Packet& packet);
    void dropChannel(Drop how = Drop::close);
    void stopRun();

    Session session_;
    Timing timing_;
    QUrl url_;

    bool isLoginSuccess_ = false;
    bool failureAnnounced_ = false;
    ConnectionState connectionState_ = ConnectionState::disconnected;
    QPointer<QWebSocket> channel_;
    QPointer<QWebSocket> pending_;
    QTimer heartbeatTimer_;
    QTimer retryTimer_;
    QTimer connectTimeout_;
    // Runs while the login or a heartbeat waits for its answer.
    QTimer answerTimeout_;
    bool loginPending_ = false;
    // The time-out came while received frames still waited to be handled: judged once they are.
    bool answerOverdue_ = false;
    // Since the peer's last frame arrived, and since the oldest open question was asked.
    QElapsedTimer heard_;
    QElapsedTimer asked_;
    quint64 sentSerial_ = 0;
    quint64 answeredSerial_ = 0;
    quint64 askedSerial_ = 0;
    // The serials of the heartbeats on this line that wait for their answers, oldest first.
    std::deque<quint64> questions_;
    static constexpr size_t maxQuestions = 64;
    // Within the current heartbeat period: what was written to the line, at most how much of it
    // came from this side's own messages (payload plus the largest frame header), and the control
    // frames received that this side did not ask for.
    qint64 written_ = 0;
    qint64 ownWrites_ = 0;
    qint64 unaskedReads_ = 0;
    // Frames received and not yet handled, oldest first.
    std::deque<QByteArray> inbox_;
    qint64 inboxBytes_ = 0;
    QTimer inboxTimer_;
    int retryCount_ = 0;
    int retryInterval_ = initialRetryInterval;
};
