#pragma once

#include "data/socket/packet.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QWebSocket;
class QWebSocketServer;

// The realtime side of the fake server: 12-byte framed JSON packets over plain WebSocket on a loopback
// port, at "/chat". It answers logins and heartbeats, pushes what a test scripts, and injects the
// faults a real peer shows (dropping, stalling, garbage).
class FakeSocketServer : public QObject {
    Q_OBJECT
public:
    enum class LoginReply {
        accept,   // {"success": true} when the token is accepted
        refuse,   // {"success": false}
        textTrue, // {"success": "true"}: a text, not the boolean
        noAnswer, // never answers the login
    };

    explicit FakeSocketServer(QObject* parent = nullptr);
    ~FakeSocketServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    void close();
    quint16 port() const;
    // ws://127.0.0.1:<port>/chat
    QUrl url() const;

    // Decides whether a login is accepted; by default any non-empty token is.
    void setLoginCheck(std::function<bool(const QString& token, const QString& deviceUuid)> check) {
        loginCheck_ = std::move(check);
    }
    void setLoginReply(LoginReply reply) { loginReply_ = reply; }
    void setAnswerHeartbeats(bool on) { answerHeartbeats_ = on; }
    bool answersHeartbeats() const { return answerHeartbeats_ && !silent_; }
    // A peer gone quiet: every frame is read and swallowed (no answer, no handler, not recorded),
    // while the connections stay open.
    void setSilent(bool on) { silent_ = on; }
    int swallowed() const { return swallowed_; }
    // Called for every packet a client sends, after the built-in answers.
    void setPacketHandler(std::function<void(QWebSocket*, const Packet&)> handler) {
        handler_ = std::move(handler);
    }
    // A further handler beside the one above (modules such as the rooms add theirs here).
    void addPacketHandler(std::function<void(QWebSocket*, const Packet&)> handler) {
        moduleHandlers_.append(std::move(handler));
    }

    // The token a connection logged in with; empty before an accepted login.
    QString tokenOf(const QWebSocket* client) const;
    // Sends to every connection whose accepted login passes `who` (token, device).
    void sendWhere(const std::function<bool(const QString& token, const QString& deviceUuid)>& who,
                   int command, const nlohmann::ordered_json& data);

    // Upgrades stop completing (the TCP connection is made, the handshake never answered) until resumed.
    void pauseAccepting();
    void resumeAccepting();

    // Scripted pushes to every open connection.
    void push(int command, const nlohmann::ordered_json& data = nlohmann::ordered_json::object());
    void pushRaw(const QByteArray& frame);
    void pushText(const QString& text);
    // A WebSocket ping (a control frame, answered by the client's WebSocket layer itself).
    void pingAll(const QByteArray& payload = {});
    // Hands what was sent so far to the system at once, as far as its buffers take it.
    void flushAll();
    void forceOffline() { push(1005); }
    void deviceCheck() { push(2005); }
    void send(QWebSocket* client, int command, const nlohmann::ordered_json& data);

    // Faults.
    void dropAll();
    // Closes the WebSocket politely with a close frame.
    void closeAll(int code = 1000, const QString& reason = {});

    int connectionCount() const;
    int totalConnections() const { return totalConnections_; }
    // What clients sent, decoded, in arrival order: the last maxReceived packets.
    const QList<Packet>& received() const { return received_; }
    QList<Packet> receivedWith(int command) const;
    int undecodable() const { return undecodable_; }
    void clearReceived() { received_.clear(); }
    static constexpr int maxReceived = 10000;

Q_SIGNALS:
    void clientConnected();
    void clientDisconnected();
    void packetReceived(const Packet& packet);

private:
    void onNewConnection();
    void onBinary(QWebSocket* client, const QByteArray& frame);

    QWebSocketServer* server_ = nullptr;
    QList<QPointer<QWebSocket>> clients_;
    std::function<bool(const QString&, const QString&)> loginCheck_;
    LoginReply loginReply_ = LoginReply::accept;
    bool answerHeartbeats_ = true;
    bool silent_ = false;
    int swallowed_ = 0;
    std::function<void(QWebSocket*, const Packet&)> handler_;
    QList<std::function<void(QWebSocket*, const Packet&)>> moduleHandlers_;
    struct Login {
        QPointer<QWebSocket> client;
        QString token;
        QString deviceUuid;
    };
    QList<Login> logins_;
    QList<Packet> received_;
    int undecodable_ = 0;
    int totalConnections_ = 0;
};
