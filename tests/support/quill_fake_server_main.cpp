// A fake of the studio's server to try the studio against by hand:
//
//     quill_fake_server --port 8080 [--mobile 13800000000 --password quill123]
//
// then start the studio with QUILL_API_BASE_URL=http://127.0.0.1:8080 and the same QUILL_SIGN_KEY
// in both environments. SMS codes are printed here instead of being sent.
// The realtime socket listens on port 9999, where the studio looks for it; with --socket-port N the
// studio needs QUILL_SOCKET_URL=ws://127.0.0.1:N/chat (--socket-port 0 picks a free port).
// Books sync between every studio logged in to the same account here. The version check finds the
// studio up to date unless --release names a newer version; --popup shows an announcement at the
// studio's next start.
// Writing rooms work across studios: open a room in one, join it from a second one signed in with
// another number (a code login registers any number; the code is printed here).

#include "config/service_config.h"
#include "support/fake_server/fake_accounts.h"
#include "support/fake_server/fake_app_info.h"
#include "support/fake_server/fake_content.h"
#include "support/fake_server/fake_correction.h"
#include "support/fake_server/fake_oauth.h"
#include "support/fake_server/fake_qny.h"
#include "support/fake_server/fake_rooms.h"
#include "support/fake_server/fake_server.h"
#include "support/fake_server/fake_socket_server.h"
#include "support/fake_server/fake_storage.h"
#include "support/fake_server/fake_sync.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("quill_fake_server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A loopback fake of the studio's server."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on."),
                                        QStringLiteral("N"), QStringLiteral("8080"));
    const QCommandLineOption mobileOption(QStringLiteral("mobile"),
                                          QStringLiteral("Mobile number of a demo account."),
                                          QStringLiteral("number"), QStringLiteral("13800000000"));
    const QCommandLineOption passwordOption(QStringLiteral("password"),
                                            QStringLiteral("Password of the demo account."),
                                            QStringLiteral("text"), QStringLiteral("quill123"));
    const QCommandLineOption socketPortOption(QStringLiteral("socket-port"),
                                              QStringLiteral("Port of the realtime socket."),
                                              QStringLiteral("N"), QStringLiteral("9999"));
    const QCommandLineOption releaseOption(QStringLiteral("release"),
                                           QStringLiteral("Version the update check offers."),
                                           QStringLiteral("version"));
    const QCommandLineOption popupOption(QStringLiteral("popup"),
                                         QStringLiteral("Text of an announcement shown at the next start."),
                                         QStringLiteral("text"));
    parser.addOptions(
        {portOption, mobileOption, passwordOption, socketPortOption, releaseOption, popupOption});
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "--port needs a number from 0 to 65535\n");
        return 2;
    }

    FakeServer server;
    server.addModule<FakeOAuth>();
    server.accounts().addAccount(parser.value(mobileOption), parser.value(passwordOption));
    server.accounts().onSmsCode = [](const QString& mobile, const QString& code) {
        std::printf("SMS code for %s: %s\n", qPrintable(mobile), qPrintable(code));
        std::fflush(stdout);
    };
    if (server.start(static_cast<quint16>(port)) == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    server.addModule<FakeSync>();
    auto& appInfo = server.addModule<FakeAppInfo>();
    if (parser.isSet(popupOption)) {
        // A new id at each start: the studio shows a popup once per id.
        appInfo.popup.data = {{"id", QDateTime::currentSecsSinceEpoch()},
                              {"title", "公告"},
                              {"content", parser.value(popupOption).toStdString()},
                              {"url", "https://example.com/"},
                              {"status", "1"}};
    }
    // The newest release is the asker's own version unless --release names another.
    const QString release = parser.value(releaseOption);
    server.route(
        QStringLiteral("get"), QStringLiteral("/app/version"),
        [release](FakeRequest& request) {
            const QString version =
                release.isEmpty() ? QString::fromUtf8(request.header("X-APP-VERSION")) : release;
            return FakeReply::ok(
                {{"id", 1},
                 {"clientType", request.query.queryItemValue(QStringLiteral("clientType")).toLongLong()},
                 {"version", version.toStdString()},
                 {"downloadUrl", "https://example.com/"},
                 {"upgradeType", 0},
                 {"upgradePoint", "示例更新说明。"}});
        },
        FakeServer::Access::open);
    server.addModule<FakeCorrection>();
    // A little content to look at: one notice, one entry per help kind, two tasks.
    auto& content = server.addModule<FakeContent>();
    content.notices.push_back({{"id", 1},
                               {"title", "夏季征文活动"},
                               {"url", "https://example.com/"},
                               {"imgUrl", ""},
                               {"endAt", ""},
                               {"createdAt", "2024-07-01 09:30:00"}});
    const char* kinds[] = {"基础说明", "码字功能", "数据备份", "拼字房间"};
    for (qint64 type = 1; type <= 4; ++type)
        content.faqs.insert(
            type, nlohmann::ordered_json::array(
                      {{{"title", std::string("关于") + kinds[type - 1]}, {"content", "示例回答。"}}}));
    content.tasks.push_back(
        {{"taskName", "每日签到"}, {"taskType", "1"}, {"awardGold", 10}, {"currentCount", 1}, {"count", 1}});
    content.tasks.push_back(
        {{"taskName", "完善资料"}, {"taskType", "2"}, {"awardGold", 20}, {"currentCount", 0}, {"count", 1}});
    // Uploaded covers and avatars go to a fake object store on a port of its own.
    FakeStorage storage;
    if (storage.start() != 0) {
        server.addModule<FakeQny>().attach(&storage);
        std::printf("Object store on %s (QUILL_UPLOAD_HOST and QUILL_IMAGE_HOST)\n",
                    qPrintable(storage.baseUrl()));
    }
    // The realtime side accepts the tokens the HTTP side issued, on the device they were issued to.
    FakeSocketServer socket;
    socket.setLoginCheck([&server](const QString& token, const QString& deviceUuid) {
        const auto session = server.accounts().session(token);
        return session && session->second == deviceUuid;
    });
    const uint socketPort = parser.value(socketPortOption).toUInt(&ok);
    if (!ok || socketPort > 65535 || !socket.listen(static_cast<quint16>(socketPort)))
        std::fprintf(stderr, "realtime socket off: cannot listen on 127.0.0.1:%s\n",
                     qPrintable(parser.value(socketPortOption)));
    else
        std::printf("Realtime socket on %s\n", qPrintable(socket.url().toString()));
    // Writing rooms: the room endpoints, and the room packets over the realtime socket.
    server.addModule<FakeRooms>().attach(&socket);
    if (ServiceConfig::signKey().isEmpty())
        std::printf("QUILL_SIGN_KEY is not set: requests are checked against an empty signing key.\n");
    std::printf("Fake server on %s\n", qPrintable(server.baseUrl()));
    std::printf("Start the studio with QUILL_API_BASE_URL=%s (and the same QUILL_SIGN_KEY).\n",
                qPrintable(server.baseUrl()));
    std::printf(
        "QQ and WeChat logins: QUILL_WEB_HOST=localhost:%u QUILL_QQ_OAUTH_URL=%s QUILL_QQ_CLIENT_ID=%s "
        "QUILL_QQ_CLIENT_SECRET=%s QUILL_WECHAT_OPEN_URL=%s QUILL_WECHAT_API_URL=%s QUILL_WECHAT_APP_ID=%s "
        "QUILL_WECHAT_APP_SECRET=%s\n",
        unsigned(server.port()), qPrintable(server.baseUrl()), qPrintable(FakeOAuth::qqClientId),
        qPrintable(FakeOAuth::qqClientSecret), qPrintable(server.baseUrl()), qPrintable(server.baseUrl()),
        qPrintable(FakeOAuth::wechatAppId), qPrintable(FakeOAuth::wechatAppSecret));
    std::printf("Demo account: %s / %s\n", qPrintable(parser.value(mobileOption)),
                qPrintable(parser.value(passwordOption)));
    std::fflush(stdout);
    return app.exec();
}
