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
//         start                   both get ready and the contest starts ("done start")
//         count PATH              how many requests PATH has had ("count N")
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
#include <QSocketNotifier>
#include <QTimer>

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
    say(QStringLiteral("ready %1 %2").arg(server.baseUrl(), socket.url().toString()));

    auto handle = [&](const QStringList& words) {
        const QString verb = words.value(0);
        if (verb == QLatin1String("login") && words.size() == 2) {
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
        } else if (verb == QLatin1String("start")) {
            rooms.prepare(roomId, flooder.id, true);
            rooms.prepare(roomId, author.id, true);
            const QString refusal = rooms.start(roomId, flooder.id);
            say(refusal.isEmpty() ? QStringLiteral("done start") : QStringLiteral("refused ") + refusal);
        } else if (verb == QLatin1String("count") && words.size() == 2) {
            say(QStringLiteral("count %1").arg(server.requestsTo(words[1]).size()));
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
