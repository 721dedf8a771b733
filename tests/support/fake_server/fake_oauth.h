#pragma once

#include "support/fake_server/fake_server.h"

#include <QHash>
#include <QString>
#include <QUrl>

// The QQ and WeChat OAuth services and the maker's web-site callbacks, on the fake server's own
// address, plus the server's third-party endpoints (thirdLogin, bindThird, unbindThird).
//
// The authorize pages answer an HTML page that moves on to the callback address with a one-time
// code and the caller's state, as a consenting user would; approve() gives that same address for
// tests that drive a fake login window. configureClient() points the studio's configuration at
// this fake: the OAuth services on 127.0.0.1 and the web site on "localhost" of the same port.
class FakeOAuth : public FakeServerModule {
public:
    // The person signed in at the providers: the open ids per service and the shared union id.
    struct ProviderUser {
        QString qqOpenId = QStringLiteral("qq-open-0001");
        QString wechatOpenId = QStringLiteral("wx-open-0001");
        QString unionId = QStringLiteral("union-0001");
    };

    void install(FakeServer& server) override;
    void configureClient() const;

    // The address the authorize page at `authorizeUrl` sends the browser to (a fresh code), or an
    // empty URL when the request is not acceptable (wrong client, bad redirect).
    QUrl approve(const QUrl& authorizeUrl);

    ProviderUser user;
    // Replies without the union id, as a service does for an app outside the union scheme.
    bool omitUnionId = false;

    // Accounts linked to a third-party account: authType ("1" QQ, "2" WeChat) + union id -> account.
    void link(FakeAccount& account, const QString& authType, const QString& unionId);
    FakeAccount* linkedAccount(const QString& authType, const QString& unionId) const;

    static inline const QString qqClientId = QStringLiteral("101000001");
    static inline const QString qqClientSecret = QStringLiteral("Qq0Fake1Secret23");
    static inline const QString wechatAppId = QStringLiteral("wx00fake00000001");
    static inline const QString wechatAppSecret = QStringLiteral("0123456789abcdef0123456789abcdef");
    static inline const QString alreadyBound = QStringLiteral("该账号已绑定其他用户");
    static inline const QString badParameters = QStringLiteral("参数错误");

private:
    struct Grant {
        QString service; // "qq" or "wechat"
        QString redirectUri;
    };
    FakeReply authorizePage(const FakeRequest& request, const QString& service);
    QString issueCode(const QString& service, const QString& redirectUri);

    FakeServer* server_ = nullptr;
    QHash<QString, Grant> codes_;          // one-time codes
    QHash<QString, QString> accessTokens_; // QQ access token -> service
    QHash<QString, qint64> links_;         // "authType:unionId" -> account id
    quint32 seed_ = 97531;
};
