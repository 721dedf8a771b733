// The fake server of the README with hostile content, to watch the studio's bounds by hand:
//
//     quill_hostile_server --port 8080 --socket-port 0 [--picture-edge 5600] [--author-length 100000]
//                          [--nick-length 10000]
//
// The demo account (13800000000 / quill123) has a picture of edge x edge pixels as its avatar, the
// one notice shows it, and the account's synced books hold one with that picture as its cover and
// one whose author runs to --author-length characters. Its nickname runs to --nick-length characters
// (the user menu, and its member cell in every room it opens or joins). Lines on standard input
// flood every open realtime connection:
//
//     pings N          N WebSocket pings (answered by the client's WebSocket layer)
//     packets N CMD    N packets of command CMD (1001 heartbeat answers, 2006 room-list changes ...)
//     silent on|off    read and swallow every frame (a peer gone quiet), or answer again
//
// Point QUILL_API_BASE_URL, QUILL_SOCKET_URL, QUILL_UPLOAD_HOST and QUILL_IMAGE_HOST at what it
// prints, with the same QUILL_SIGN_KEY in both environments.

#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_app_info.h"
#include "support/fake_server/fake_content.h"
#include "support/fake_server/fake_qny.h"
#include "support/fake_server/fake_rooms.h"
#include "support/fake_server/fake_server.h"
#include "support/fake_server/fake_socket_server.h"
#include "support/fake_server/fake_storage.h"
#include "support/fake_server/fake_sync.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

using json = nlohmann::ordered_json;

namespace {
// A picture of many pixels in few bytes: a few bands of colour compress to next to nothing.
QByteArray hugePicture(int edge) {
    QImage image(edge, edge, QImage::Format_RGB32);
    image.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter p(&image);
    for (int i = 0; i < 8; ++i)
        p.fillRect(0, i * edge / 8, edge, edge / 16, QColor::fromHsv(i * 40, 120, 230));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 9);
    return bytes;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("HTTP port."),
                                        QStringLiteral("N"), QStringLiteral("8080"));
    const QCommandLineOption socketOption(QStringLiteral("socket-port"), QStringLiteral("Realtime port."),
                                          QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption edgeOption(QStringLiteral("picture-edge"),
                                        QStringLiteral("Picture edge in pixels."), QStringLiteral("N"),
                                        QStringLiteral("5600"));
    const QCommandLineOption authorOption(QStringLiteral("author-length"),
                                          QStringLiteral("Characters of the long author."),
                                          QStringLiteral("N"), QStringLiteral("100000"));
    const QCommandLineOption nickOption(QStringLiteral("nick-length"),
                                        QStringLiteral("Characters of the demo account's nickname."),
                                        QStringLiteral("N"), QStringLiteral("10000"));
    parser.addOptions({portOption, socketOption, edgeOption, authorOption, nickOption});
    parser.process(app);

    FakeServer server;
    FakeAccount& demo =
        server.accounts().addAccount(QStringLiteral("13800000000"), QStringLiteral("quill123"),
                                     QString(parser.value(nickOption).toInt(), QChar(0x6635)));
    server.accounts().onSmsCode = [](const QString& mobile, const QString& code) {
        std::printf("SMS code for %s: %s\n", qPrintable(mobile), qPrintable(code));
        std::fflush(stdout);
    };
    if (server.start(quint16(parser.value(portOption).toUInt())) == 0) {
        std::fprintf(stderr, "cannot listen on the HTTP port\n");
        return 1;
    }
    server.addModule<FakeSync>();
    server.addModule<FakeAppInfo>();
    auto& content = server.addModule<FakeContent>();

    FakeStorage storage;
    if (storage.start() == 0) {
        std::fprintf(stderr, "cannot start the object store\n");
        return 1;
    }
    server.addModule<FakeQny>().attach(&storage);
    const QString picture = QStringLiteral("huge.png");
    const QByteArray pictureBytes = hugePicture(parser.value(edgeOption).toInt());
    storage.objects.insert(picture, pictureBytes);
    demo.profile["avatar"] = picture.toStdString();
    content.notices.push_back({{"id", 1},
                               {"title", "一张很大的图"},
                               {"url", "https://example.com/"},
                               {"imgUrl", picture.toStdString()},
                               {"endAt", ""},
                               {"createdAt", "2024-07-01 09:30:00"}});
    const auto book = [](const char* id, const QString& name, const QString& author, const QString& cover,
                         qint64 sort) {
        return json{{"id", id},
                    {"groupId", ""},
                    {"recentChapterId", ""},
                    {"cover", cover.toStdString()},
                    {"name", name.toStdString()},
                    {"author", author.toStdString()},
                    {"tag", ""},
                    {"quickInput", ""},
                    {"sort", sort},
                    {"dirty", 0},
                    {"expunged", 0},
                    {"createdAt", 1700000000000LL},
                    {"updatedAt", 1700000000000LL},
                    {"deletedAt", 0}};
    };
    FakeSync::put(demo, QStringLiteral("book"),
                  book("hostile-author", QStringLiteral("长名之书"),
                       QString(parser.value(authorOption).toInt(), QChar(0x540D)), QString(), 1));
    FakeSync::put(demo, QStringLiteral("book"),
                  book("hostile-cover", QStringLiteral("大图封面"), QStringLiteral("某人"), picture, 2));

    FakeSocketServer socket;
    socket.setLoginCheck([&server](const QString& token, const QString& device) {
        const auto session = server.accounts().session(token);
        return session && session->second == device;
    });
    if (!socket.listen(quint16(parser.value(socketOption).toUInt()))) {
        std::fprintf(stderr, "cannot listen on the realtime port\n");
        return 1;
    }
    server.addModule<FakeRooms>().attach(&socket);

    std::printf("QUILL_API_BASE_URL=%s QUILL_SOCKET_URL=%s QUILL_UPLOAD_HOST=%s QUILL_IMAGE_HOST=%s\n",
                qPrintable(server.baseUrl()), qPrintable(socket.url().toString()),
                qPrintable(storage.baseUrl()), qPrintable(storage.baseUrl()));
    std::printf("Picture: %d bytes\n", int(pictureBytes.size()));
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[256];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        line[n] = '\0';
        const QStringList words = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        const int count = words.value(1).toInt();
        if (words.value(0) == QLatin1String("pings")) {
            for (int i = 0; i < count; ++i)
                socket.pingAll(QByteArray::number(i));
        } else if (words.value(0) == QLatin1String("packets")) {
            const int command = words.value(2).toInt();
            for (int i = 0; i < count; ++i)
                socket.push(command);
        } else if (words.value(0) == QLatin1String("silent")) {
            socket.setSilent(words.value(1) == QLatin1String("on"));
        }
        std::printf("done: %s\n", qPrintable(words.join(QLatin1Char(' '))));
        std::fflush(stdout);
    });
    return app.exec();
}
