/*
 * Accepts WebSocket clients on loopback and runs each binary frame they send through one path:
 * decode, record, built-in answer, test handlers, signal. An accepted connection sits in clients_
 * until it disconnects or is dropped, and a login adds an entry to logins_, which tokenOf and
 * sendWhere read. Outgoing packets are encoded by the same codec, to one client, to those whose
 * login matches, or to all. Work is driven by Qt signals, so a started server needs a running
 * event loop.
 */
#include "support/fake_server/fake_socket_server.h"

#include "data/socket/code_c.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {
// A missing key and a value that is no string both give an empty string, so {"token": 5} counts as
// no token under the default login check.
QString textOf(const nlohmann::ordered_json& data, const char* key) {
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
} // namespace

FakeSocketServer::FakeSocketServer(QObject* parent)
    : QObject(parent)
    , server_(new QWebSocketServer(QStringLiteral("quill-fake"), QWebSocketServer::NonSecureMode, this)) {
    connect(server_, &QWebSocketServer::newConnection, this, &FakeSocketServer::onNewConnection);
}

FakeSocketServer::~FakeSocketServer() {
    dropAll();
}

bool FakeSocketServer::listen(quint16 port) {
    return server_->listen(QHostAddress::LocalHost, port);
}

// Ends listening only: clients already accepted stay connected until dropAll or closeAll ends
// them.
void FakeSocketServer::close() {
    server_->close();
}

// Gives 0 while the server isn't listening, so url() is usable only after listen() has succeeded.
quint16 FakeSocketServer::port() const {
    return server_->serverPort();
}

QUrl FakeSocketServer::url() const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/chat").arg(port()));
}

void FakeSocketServer::pauseAccepting() {
    server_->pauseAccepting();
}

void FakeSocketServer::resumeAccepting() {
    server_->resumeAccepting();
}

void FakeSocketServer::onNewConnection() {
    while (QWebSocket* client = server_->nextPendingConnection()) {
        // The path excludes any query, so "/chat?x=1" passes. A refused client is neither counted
        // nor announced by a signal.
        if (client->requestUrl().path() != QLatin1String("/chat")) {
            client->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
            client->deleteLater();
            continue;
        }
        ++totalConnections_;
        clients_.append(client);
        connect(client, &QWebSocket::binaryMessageReceived, this,
                [this, client](const QByteArray& frame) { onBinary(client, frame); });
        connect(client, &QWebSocket::disconnected, this, [this, client] {
            // Both lists are cleaned before the signal, so a slot that asks for connectionCount()
            // or tokenOf() no longer finds this client.
            clients_.removeAll(client);
            logins_.removeIf([client](const Login& login) { return login.client == client; });
            client->deleteLater();
            Q_EMIT clientDisconnected();
        });
        Q_EMIT clientConnected();
    }
}

void FakeSocketServer::onBinary(QWebSocket* client, const QByteArray& frame) {
    // Checked before decoding, so garbage frames count as swallowed here, not as undecodable.
    if (silent_) {
        ++swallowed_;
        return;
    }
    Packet packet;
    try {
        packet = CodeC::decode(frame);
    } catch (const CodecError&) {
        ++undecodable_;
        return;
    }
    // Recorded before any answer or handler runs, so a handler that reads received() finds its own
    // packet there.
    received_.append(packet);
    if (received_.size() > maxReceived)
        received_.removeFirst();

    if (packet.command == 1002) {
        const QString token = textOf(packet.data, "token");
        const QString device = textOf(packet.data, "deviceUuid");
        const bool known = loginCheck_ ? loginCheck_(token, device) : !token.isEmpty();
        // A new login replaces the connection's earlier one even when it fails: after a good login
        // and then a bad one, tokenOf() is empty.
        logins_.removeIf([client](const Login& login) { return !login.client || login.client == client; });
        // The reply mode doesn't matter here unless it is refuse: with textTrue or noAnswer a
        // known token is still stored, and sendWhere reaches that client.
        if (known && loginReply_ != LoginReply::refuse)
            logins_.append({client, token, device});
        switch (loginReply_) {
        case LoginReply::accept:
            send(client, 1003, {{"success", known}});
            break;
        case LoginReply::refuse:
            send(client, 1003, {{"success", false}});
            break;
        case LoginReply::textTrue:
            send(client, 1003, {{"success", "true"}});
            break;
        case LoginReply::noAnswer:
            break;
        }
    } else if (packet.command == 1000 && answerHeartbeats_) {
        send(client, 1001, nlohmann::ordered_json::object());
    }
    if (handler_)
        handler_(client, packet);
    for (const auto& handler : moduleHandlers_)
        handler(client, packet);
    Q_EMIT packetReceived(packet);
}

void FakeSocketServer::send(QWebSocket* client, int command, const nlohmann::ordered_json& data) {
    if (client)
        client->sendBinaryMessage(CodeC::encode(Packet::createPacket(data, command)));
}

void FakeSocketServer::push(int command, const nlohmann::ordered_json& data) {
    // Encoded once; every client gets the same bytes.
    pushRaw(CodeC::encode(Packet::createPacket(data, command)));
}

void FakeSocketServer::pushRaw(const QByteArray& frame) {
    for (const auto& client : clients_) {
        if (client)
            client->sendBinaryMessage(frame);
    }
}

void FakeSocketServer::pushText(const QString& text) {
    for (const auto& client : clients_) {
        if (client)
            client->sendTextMessage(text);
    }
}

void FakeSocketServer::pingAll(const QByteArray& payload) {
    for (const auto& client : clients_) {
        if (client)
            client->ping(payload);
    }
}

void FakeSocketServer::flushAll() {
    for (const auto& client : clients_) {
        if (client)
            client->flush();
    }
}

void FakeSocketServer::dropAll() {
    // The lists are emptied first and a copy is walked. Disconnecting our slots before abort()
    // means clientDisconnected isn't emitted for these clients, and the deletion that slot would
    // have scheduled is done here instead.
    const auto clients = clients_;
    clients_.clear();
    logins_.clear();
    for (const auto& client : clients) {
        if (client) {
            client->disconnect(this);
            client->abort();
            client->deleteLater();
        }
    }
}

// Clients stay in clients_ until their disconnected signal arrives, so connectionCount() needn't
// fall at once.
void FakeSocketServer::closeAll(int code, const QString& reason) {
    for (const auto& client : clients_) {
        if (client)
            client->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
    }
}

int FakeSocketServer::connectionCount() const {
    int n = 0;
    for (const auto& client : clients_)
        n += client ? 1 : 0;
    return n;
}

QList<Packet> FakeSocketServer::receivedWith(int command) const {
    QList<Packet> out;
    for (const auto& p : received_) {
        if (p.command == command)
            out.append(p);
    }
    return out;
}

QString FakeSocketServer::tokenOf(const QWebSocket* client) const {
    for (const Login& login : logins_) {
        if (login.client == client)
            return login.token;
    }
    return {};
}

void FakeSocketServer::sendWhere(const std::function<bool(const QString&, const QString&)>& who, int command,
                                 const nlohmann::ordered_json& data) {
    // Goes by logins rather than clients_, so a connection that hasn't logged in is never offered
    // to `who`.
    for (const Login& login : logins_) {
        if (login.client && who(login.token, login.deviceUuid))
            send(login.client, command, data);
    }
}
