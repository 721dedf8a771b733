// A writing room whose other member floods it, for room_flood/measure.sh.
//
//   quill_room_flood device
//       (run with the studio's HOME) prints the device id the studio will sign in with.
//   quill_room_flood seed TOKEN
//       (run with the studio's HOME and QUILL_API_BASE_URL) stores a login as the studio keeps it.
//   quill_room_flood serve PORT SOCKET_PORT
//       the fake server with rooms on 127.0.0.1. It reads commands, one a line, on its standard
//       input and answers each with a line on its standard output:
//         login DEVICE            signs the author in on DEVICE ("token T"), opens a room owned by
//                                 another member and seats the author in it on DEVICE ("room ID")
//         chats N LENGTH EVERY_MS the other member says N lines of LENGTH characters, one every
//                                 EVERY_MS milliseconds (0: all at once) ("done chats")
//         notices N WITHIN_MS     N room-list notices spread over WITHIN_MS ("done notices")
//         pings N                 N WebSocket pings at once ("done pings")
//         checks N WITHIN_MS      N device checks (2005) spread over WITHIN_MS ("done checks")
//         urges N WITHIN_MS       N urges to start (2001) ("done urges")
//         refusals N WITHIN_MS    N refusals (1009), their texts cycling through 17 ("done refusals")
//         seats SEATS MEMBERS N WITHIN_MS
//                                 N room updates (2000) of the room, its seats raised to SEATS:
//                                 MEMBERS more members join one by one, then they change between
//                                 ready and not; the room is as it was after ("done seats")
//         pongs N PER_SECOND      N unsolicited WebSocket pongs, PER_SECOND of them a second
//                                 ("done pongs")
//         packets N COMMAND       N packets of COMMAND at once, 2005 device checks among them
//                                 ("done packets")
//         silent on|off           the realtime side reads and swallows every frame, or answers
//                                 again ("done silent")
//         member LENGTH           a third member whose nickname runs to LENGTH characters joins
//                                 the waiting room ("done member")
//         start                   both get ready and the contest starts ("done start")
//         count PATH              how many requests PATH has had ("count N")
//         written                 the author's count in the contest ("written N")
#include "account/account.h"
#include "account/token_store.h"
#include "platform/device_util.h"
#include "settings/hive_util.h"
#include "support/await_task.h"
#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_rooms.h"
#include "support/fake_server/fake_server.h"
#include "support/fake_server/fake_socket_server.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Runs `step(i)` for i in [0, n), `perTick` of them every `tickMs`, then `done`.
void spread(int n, int perTick, int tickMs, std::function<void(int)> step, std::function<void()> done) {
    auto* timer = new QTimer;
    auto next = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        for (int k = 0; k < perTick && *next < n; ++k)
            step((*next)++);
        if (*next >= n) {
            timer->stop();
            timer->deleteLater();
            done();
        }
    });
    timer->start(tickMs);
}

// Runs `step(i)` for i in [0, n), spread evenly over `withinMs` in ticks of 10 ms, then `done`.
void spreadOver(int n, int withinMs, std::function<void(int)> step, std::function<void()> done) {
    const int ticks = std::max(1, withinMs / 10);
    spread(n, std::max(1, (n + ticks - 1) / ticks), 10, std::move(step), std::move(done));
}

// Refusals a room member's packets may meet, one after another.
const QStringList refusalTexts = {
    QStringLiteral("您不在该房间内"),
    QStringLiteral("您已在其他拼字房间内"),
    QStringLiteral("您已在其他设备进入拼字房间"),
    QStringLiteral("您已在拼字房间内"),
    QStringLiteral("房主无需准备"),
    QStringLiteral("房间人数已满"),
    QStringLiteral("房间模式错误"),
    QStringLiteral("暂无可匹配的房间"),
    QStringLiteral("正在拼字中"),
    QStringLiteral("当前不在拼字中"),
    QStringLiteral("该用户不在房间内"),
    QStringLiteral("还有用户未准备"),
    QStringLiteral("已结束拼字"),
    QStringLiteral("只有房主可以开始拼字"),
    QStringLiteral("只有房主可以踢人"),
    QStringLiteral("只能踢出未准备的用户"),
    QStringLiteral("只有房主可以修改房间"),
};

int serve(quint16 port, quint16 socketPort) {
    FakeServer server;
    if (server.start(port) == 0) {
        std::fprintf(stderr, "cannot listen on %u\n", unsigned(port));
        return 1;
    }
    FakeSocketServer socket;
    socket.setLoginCheck([&server](const QString& token, const QString& deviceUuid) {
        const auto session = server.accounts().session(token);
        return session && session->second == deviceUuid;
    });
    if (!socket.listen(socketPort)) {
        std::fprintf(stderr, "cannot listen on %u\n", unsigned(socketPort));
        return 1;
    }
    auto& rooms = server.addModule<FakeRooms>();
    rooms.attach(&socket);
    FakeAccount& author = server.accounts().addAccount(QStringLiteral("13800000000"),
                                                       QStringLiteral("quill123"), QStringLiteral("作者"));
    FakeAccount& flooder = server.accounts().addAccount(
        QStringLiteral("13900000009"), QStringLiteral("quill123"), QStringLiteral("话多的房主"));
    const QString flooderDevice = QStringLiteral("flooder-device");
    server.accounts().login(flooder, flooderDevice, QStringLiteral("房主的电脑"));
    qint64 roomId = 0;
    QString authorDevice;
    // The studio's realtime connections (those that logged in), for the pongs, which no WebSocket
    // call sends unasked: they are written as frames of their own between the others.
    QList<QPointer<QWebSocket>> studios;
    socket.setPacketHandler([&studios](QWebSocket* client, const Packet& packet) {
        if (packet.command == 1002 && !studios.contains(client))
            studios.append(client);
    });
    QList<FakeAccount*> guests; // the members who join the room of many seats
    say(QStringLiteral("ready %1 %2").arg(server.baseUrl(), socket.url().toString()));

    auto handle = [&](const QStringList& words) {
        const QString verb = words.value(0);
        if (verb == QLatin1String("login") && words.size() == 2) {
            authorDevice = words[1];
            say(QStringLiteral("token ") +
                server.accounts().login(author, words[1], QStringLiteral("本机电脑")));
            FakeRooms::Room fields;
            fields.name = QStringLiteral("热闹的房间");
            fields.target = 200;
            rooms.create(flooder, flooderDevice, fields, &roomId);
            const QString refusal = rooms.join(roomId, author, words[1], {}, QStringLiteral("本机电脑"));
            say(refusal.isEmpty() ? QStringLiteral("room %1").arg(roomId)
                                  : QStringLiteral("refused ") + refusal);
        } else if (verb == QLatin1String("chats") && words.size() == 4) {
            const int n = words[1].toInt();
            const int length = words[2].toInt();
            const int every = words[3].toInt();
            const QString body(length, QChar(0x5B57));
            const auto line = [&rooms, &roomId, &flooder, body](int i) {
                rooms.chat(roomId, flooder.id, QString::number(i) + body);
            };
            spread(n, every == 0 ? n : 1, std::max(1, every), line,
                   [] { say(QStringLiteral("done chats")); });
        } else if (verb == QLatin1String("notices") && words.size() == 3) {
            const int n = words[1].toInt();
            const int within = std::max(10, words[2].toInt());
            const int ticks = within / 10;
            spread(
                n, std::max(1, (n + ticks - 1) / ticks), 10, [&socket](int) { socket.push(2006); },
                [] { say(QStringLiteral("done notices")); });
        } else if (verb == QLatin1String("pings") && words.size() == 2) {
            // WebSocket pings, answered by the studio's WebSocket layer on its UI thread.
            const int n = words[1].toInt();
            for (int i = 0; i < n; ++i)
                socket.pingAll(QByteArray::number(i));
            say(QStringLiteral("done pings"));
        } else if (verb == QLatin1String("checks") && words.size() == 3) {
            spreadOver(
                words[1].toInt(), words[2].toInt(), [&socket](int) { socket.push(2005); },
                [] { say(QStringLiteral("done checks")); });
        } else if (verb == QLatin1String("urges") && words.size() == 3) {
            spreadOver(
                words[1].toInt(), words[2].toInt(), [&socket](int) { socket.push(2001); },
                [] { say(QStringLiteral("done urges")); });
        } else if (verb == QLatin1String("refusals") && words.size() == 3) {
            spreadOver(
                words[1].toInt(), words[2].toInt(),
                [&socket](int i) {
                    socket.push(1009, {{"success", false},
                                       {"failMessage", refusalTexts[i % refusalTexts.size()].toStdString()}});
                },
                [] { say(QStringLiteral("done refusals")); });
        } else if (verb == QLatin1String("seats") && words.size() == 5) {
            FakeRooms::Room* room = rooms.room(roomId);
            if (!room) {
                say(QStringLiteral("refused no room"));
                return;
            }
            const qint64 seats = words[1].toLongLong();
            const int members = std::clamp(words[2].toInt(), 1, 9999);
            const int n = words[3].toInt();
            while (guests.size() < members) {
                const int k = int(guests.size()) + 1;
                guests.append(&server.accounts().addAccount(
                    QStringLiteral("1370000%1").arg(k, 4, 10, QLatin1Char('0')), QStringLiteral("quill123"),
                    QStringLiteral("路过的成员%1").arg(k)));
            }
            const FakeRooms::Room before = *room;
            room->maxUserCount = seats;
            const qint64 viewer = author.id;
            const auto toStudio = [&socket, &authorDevice](const nlohmann::ordered_json& data) {
                socket.sendWhere(
                    [&authorDevice](const QString&, const QString& device) { return device == authorDevice; },
                    2000, data);
            };
            const auto update = [&rooms, &guests, toStudio, roomId, members, viewer](int i) {
                FakeRooms::Room* r = rooms.room(roomId);
                if (!r)
                    return;
                QString reason;
                if (i < members) {
                    FakeRooms::Member m;
                    m.seatId = 1'000'000 + i;
                    m.userId = guests[i]->id;
                    m.deviceUuid = QStringLiteral("guest-device-%1").arg(i);
                    m.deviceName = QStringLiteral("成员的电脑");
                    m.joinIndex = r->nextJoinIndex++;
                    m.createdAt = r->createdAt;
                    r->members.append(m);
                    reason = guests[i]->nick + QStringLiteral("加入了房间");
                } else {
                    FakeRooms::Member& m = r->members[r->members.size() - members + (i % members)];
                    m.status = m.status == QLatin1String("2") ? QStringLiteral("1") : QStringLiteral("2");
                }
                nlohmann::ordered_json data = rooms.reply(*r, viewer);
                if (!reason.isEmpty())
                    data["reason"] = reason.toStdString();
                toStudio(data);
            };
            spreadOver(n, words[4].toInt(), update, [&rooms, toStudio, before, roomId, viewer] {
                if (FakeRooms::Room* r = rooms.room(roomId)) {
                    *r = before;
                    toStudio(rooms.reply(*r, viewer));
                }
                say(QStringLiteral("done seats"));
            });
        } else if (verb == QLatin1String("pongs") && words.size() == 3) {
            const int n = words[1].toInt();
            const int perTick = std::max(1, words[2].toInt() / 100);
            const QByteArray pong("\x8a\x00", 2); // a final pong frame, no payload, unmasked
            QList<QPointer<QTcpSocket>> wires;
            // The TCP connection under a studio's WebSocket, wherever the WebSocket layer keeps it.
            QList<QTcpSocket*> candidates = socket.findChildren<QTcpSocket*>();
            for (const auto& studio : studios)
                if (studio)
                    candidates += studio->findChildren<QTcpSocket*>();
            for (const auto& studio : studios) {
                if (!studio || !studio->isValid())
                    continue;
                for (QTcpSocket* wire : candidates)
                    if (wire->peerPort() == studio->peerPort() && wire->localPort() == studio->localPort() &&
                        !wires.contains(wire))
                        wires.append(wire);
            }
            if (wires.isEmpty()) {
                say(QStringLiteral("refused no realtime connection to write to"));
                return;
            }
            auto sent = std::make_shared<int>(0);
            spread((n + perTick - 1) / perTick, 1, 10,
                   [wires, pong, perTick, n, sent](int) {
                       const int now = std::min(perTick, n - *sent);
                       *sent += now;
                       for (const auto& wire : wires)
                           if (wire)
                               wire->write(pong.repeated(now));
                   },
                   [] { say(QStringLiteral("done pongs")); });
        } else if (verb == QLatin1String("packets") && words.size() == 3) {
            const int n = words[1].toInt();
            const int command = words[2].toInt();
            for (int i = 0; i < n; ++i)
                socket.push(command);
            say(QStringLiteral("done packets"));
        } else if (verb == QLatin1String("silent") && words.size() == 2) {
            socket.setSilent(words[1] == QLatin1String("on"));
            say(QStringLiteral("done silent"));
        } else if (verb == QLatin1String("member") && words.size() == 2) {
            FakeAccount& late =
                server.accounts().addAccount(QStringLiteral("13900000010"), QStringLiteral("quill123"),
                                             QString(words[1].toInt(), QChar(0x957F)));
            const QString device = QStringLiteral("late-device");
            server.accounts().login(late, device, QStringLiteral("迟到者的电脑"));
            const QString refusal = rooms.join(roomId, late, device);
            say(refusal.isEmpty() ? QStringLiteral("done member") : QStringLiteral("refused ") + refusal);
        } else if (verb == QLatin1String("written")) {
            qint64 count = -1;
            if (const FakeRooms::Room* room = rooms.room(roomId)) {
                for (const FakeRooms::Member& m : room->members)
                    count = m.userId == author.id ? m.wordCount : count;
            }
            say(QStringLiteral("written %1").arg(count));
        } else if (verb == QLatin1String("start")) {
            rooms.prepare(roomId, flooder.id, true);
            rooms.prepare(roomId, author.id, true);
            const QString refusal = rooms.start(roomId, flooder.id);
            say(refusal.isEmpty() ? QStringLiteral("done start") : QStringLiteral("refused ") + refusal);
        } else if (verb == QLatin1String("count") && words.size() == 2) {
            say(QStringLiteral("count %1").arg(server.routedCount(words[1])));
        } else if (!verb.isEmpty()) {
            say(QStringLiteral("unknown ") + words.join(QLatin1Char(' ')));
        }
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, size_t(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const QString line = QString::fromStdString(pending.substr(0, end)).trimmed();
            pending.erase(0, end + 1);
            handle(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        }
    });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The studio's folder names, so that the settings store found is the studio's.
    QCoreApplication::setApplicationName(QStringLiteral("quill"));
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == QLatin1String("serve") && args.size() == 3)
        return serve(quint16(args[1].toUInt()), quint16(args[2].toUInt()));
    if (mode == QLatin1String("device") || (mode == QLatin1String("seed") && args.size() == 2)) {
        TokenStore::setKeyringEnabled(false);
        if (HiveUtil::init() != HiveBox::OpenStatus::opened) {
            std::fprintf(stderr, "cannot open the settings store\n");
            return 1;
        }
        quill_test::awaitTask(DeviceUtil::instance().init());
        if (mode == QLatin1String("device")) {
            say(DeviceUtil::instance().deviceUuid);
            return 0;
        }
        quill_test::awaitTask(Account::_getInstance().saveToken(args[1]));
        const auto failure = quill_test::awaitTask(Account::_getInstance().updateUserInfo(true));
        if (failure || !Account::_getInstance().isLogin()) {
            std::fprintf(stderr, "login not stored: %s\n", qPrintable(failure.value_or(QString())));
            return 1;
        }
        say(QStringLiteral("signed in"));
        return 0;
    }
    std::fprintf(stderr, "usage: quill_room_flood device | seed TOKEN | serve PORT SOCKET_PORT\n");
    return 2;
}
