/*
 * Plays the provider side and the server side of a QQ or WeChat login. An authorize request yields
 * a one-time code, the provider routes trade it for a token and the user's ids, and the app routes
 * then find, create or change the account linked to that union id. Codes, tokens and links live in
 * this object; links store account ids and are resolved through the accounts module. install()
 * must run before configureClient() or linkedAccount() can find a link's account, because it sets
 * the server pointer.
 */
#include "support/fake_server/fake_oauth.h"

#include "account/tencent_util.h"
#include "account/wechat_util.h"
#include "config/service_config.h"
#include "support/fake_server/fake_accounts.h"

#include <QUrlQuery>

namespace {
using json = nlohmann::ordered_json;

// Missing and null values become empty, and other non-string values become their JSON text, so an
// authType sent as the number 1 still compares equal to "1".
QString text(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// Full decoding turns a percent-encoded redirect address back into plain text, the form in which
// it is stored with the code and compared later.
QString param(const QUrlQuery& query, const char* key) {
    return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

// Provider replies go out bare, without the envelope of the app endpoints, and carry HTTP status
// 200 even when the body reports an error.
FakeReply jsonReply(const json& value) {
    return FakeReply::raw(200, QByteArray::fromStdString(value.dump()), "application/json");
}

FakeReply htmlReply(const QString& html) {
    return FakeReply::raw(200, html.toUtf8(), "text/html;charset=UTF-8");
}

// The user-visible flag of the user record for an auth type.
const char* profileFlag(const QString& authType) {
    // Everything but "1" maps to the WeChat flag, so the endpoints that change a flag check
    // knownAuthType() first.
    return authType == QLatin1String("1") ? "openQQ" : "openWX";
}

bool knownAuthType(const QString& authType) {
    return authType == QLatin1String("1") || authType == QLatin1String("2");
}
} // namespace

// Both providers get the same base address; the request path alone tells them apart.
void FakeOAuth::configureClient() const {
    const QString base = server_->baseUrl();
    ServiceConfig::setValue(TencentUtil::serviceUrlName, base);
    ServiceConfig::setValue(TencentUtil::clientIdName, qqClientId);
    ServiceConfig::setValue(TencentUtil::clientSecretName, qqClientSecret);
    ServiceConfig::setValue(WechatUtil::openUrlName, base);
    ServiceConfig::setValue(WechatUtil::apiUrlName, base);
    ServiceConfig::setValue(WechatUtil::appIdName, wechatAppId);
    ServiceConfig::setValue(WechatUtil::appSecretName, wechatAppSecret);
    ServiceConfig::setValue(ServiceConfig::webHostName, QStringLiteral("localhost:%1").arg(server_->port()));
}

QString FakeOAuth::issueCode(const QString& service, const QString& redirectUri) {
    // One step of a linear congruential generator, wrapping at 32 bits. With the fixed starting
    // seed the same order of calls gives the same codes, and the access tokens draw from the same
    // sequence.
    seed_ = seed_ * 1103515245u + 12345u;
    const QString code = QStringLiteral("CODE%1").arg(seed_, 8, 16, QLatin1Char('0')).toUpper();
    // The redirect address is kept with the code because the QQ token request has to repeat it.
    codes_.insert(code, Grant{service, redirectUri});
    return code;
}

QUrl FakeOAuth::approve(const QUrl& authorizeUrl) {
    const QUrlQuery query(authorizeUrl);
    // Only the path picks the provider: every path other than the QQ one is handled as WeChat,
    // whose client parameter is named appid.
    const bool qq = authorizeUrl.path() == QLatin1String("/oauth2.0/authorize");
    const QString clientId = param(query, qq ? "client_id" : "appid");
    if (clientId != (qq ? qqClientId : wechatAppId) || param(query, "response_type") != QLatin1String("code"))
        return {};
    const QString redirectUri = param(query, "redirect_uri");
    QUrl target(redirectUri, QUrl::StrictMode);
    // A relative address parses as valid, so the scheme is tested separately.
    if (!target.isValid() || target.scheme().isEmpty())
        return {};
    // Starting from the target's own query keeps the parameters the redirect address already has;
    // code and state are added behind them.
    QUrlQuery back(target);
    back.addQueryItem(QStringLiteral("code"),
                      issueCode(qq ? QStringLiteral("qq") : QStringLiteral("wechat"), redirectUri));
    back.addQueryItem(QStringLiteral("state"), param(query, "state"));
    target.setQuery(back);
    return target;
}

FakeReply FakeOAuth::authorizePage(const FakeRequest& request, const QString& service) {
    // approve() reads just the path and the query, so the address is rebuilt without a host.
    QUrl asked;
    asked.setPath(service == QLatin1String("qq") ? QStringLiteral("/oauth2.0/authorize")
                                                 : QStringLiteral("/connect/qrconnect"));
    asked.setQuery(request.query);
    const QUrl target = approve(asked);
    if (target.isEmpty())
        return htmlReply(QStringLiteral("<html><body>invalid request</body></html>"));
    // The address sits inside an HTML attribute, where the & between code and state has to be
    // written as an entity.
    const QString address = target.toString(QUrl::FullyEncoded).toHtmlEscaped();
    return htmlReply(QStringLiteral("<html><head><meta http-equiv=\"refresh\" content=\"0;url=%1\"></head>"
                                    "<body>authorized</body></html>")
                         .arg(address));
}

void FakeOAuth::link(FakeAccount& account, const QString& authType, const QString& unionId) {
    // The key is unique, so a union id belongs to at most one account per auth type and a second
    // insert moves it. Both binding endpoints therefore ask linkedAccount() before they call this.
    links_.insert(authType + QLatin1Char(':') + unionId, account.id);
    account.profile[profileFlag(authType)] = true;
}

FakeAccount* FakeOAuth::linkedAccount(const QString& authType, const QString& unionId) const {
    const auto it = links_.constFind(authType + QLatin1Char(':') + unionId);
    return it == links_.constEnd() ? nullptr : server_->accounts().byId(*it);
}

void FakeOAuth::install(FakeServer& server) {
    using Access = FakeServer::Access;
    server_ = &server;
    const auto open = [&server](const QString& path, FakeServer::Handler handler) {
        server.route(QStringLiteral("get"), path, std::move(handler), Access::open, false);
    };

    open(QStringLiteral("/oauth2.0/authorize"),
         [this](FakeRequest& request) { return authorizePage(request, QStringLiteral("qq")); });
    open(QStringLiteral("/connect/qrconnect"),
         [this](FakeRequest& request) { return authorizePage(request, QStringLiteral("wechat")); });

    open(QStringLiteral("/oauth2.0/token"), [this](FakeRequest& request) {
        const QString code = param(request.query, "code");
        // take() removes the code before anything is checked, so a failed exchange uses it up too.
        // An unknown code gives an empty grant, whose service matches neither provider.
        const Grant grant = codes_.take(code);
        // Each mismatch gives the same error. The redirect address must equal the one from the
        // authorize request character for character.
        if (param(request.query, "client_id") != qqClientId ||
            param(request.query, "client_secret") != qqClientSecret || grant.service != QLatin1String("qq") ||
            param(request.query, "grant_type") != QLatin1String("authorization_code") ||
            param(request.query, "redirect_uri") != grant.redirectUri) {
            json error = json::object();
            error["error"] = 100019;
            error["error_description"] = "code to access token error";
            return jsonReply(error);
        }
        seed_ = seed_ * 1103515245u + 12345u;
        const QString token = QStringLiteral("AT%1").arg(seed_, 8, 16, QLatin1Char('0')).toUpper();
        accessTokens_.insert(token, QStringLiteral("qq"));
        json reply = json::object();
        reply["access_token"] = token.toStdString();
        // Sent as a string here, while the WeChat reply below sends a number.
        reply["expires_in"] = "7776000";
        reply["refresh_token"] = "RT" + token.toStdString();
        return jsonReply(reply);
    });

    open(QStringLiteral("/oauth2.0/me"), [this](FakeRequest& request) {
        // Looking a token up does not consume it, so it can be used for repeated calls.
        if (!accessTokens_.contains(param(request.query, "access_token"))) {
            json error = json::object();
            error["error"] = 100016;
            error["error_description"] = "access token check failed";
            return jsonReply(error);
        }
        json reply = json::object();
        reply["client_id"] = qqClientId.toStdString();
        reply["openid"] = user.qqOpenId.toStdString();
        // The union id is left out unless the request asks for it with unionid=1.
        if (!omitUnionId && param(request.query, "unionid") == QLatin1String("1"))
            reply["unionid"] = user.unionId.toStdString();
        return jsonReply(reply);
    });

    open(QStringLiteral("/sns/oauth2/access_token"), [this](FakeRequest& request) {
        // Codes are single use here as well, but this exchange does not compare the redirect
        // address.
        const Grant grant = codes_.take(param(request.query, "code"));
        if (param(request.query, "appid") != wechatAppId ||
            param(request.query, "secret") != wechatAppSecret || grant.service != QLatin1String("wechat") ||
            param(request.query, "grant_type") != QLatin1String("authorization_code")) {
            json error = json::object();
            error["errcode"] = 40029;
            error["errmsg"] = "invalid code";
            return jsonReply(error);
        }
        json reply = json::object();
        // A fixed token is enough, since none of these routes looks it up; the open id and union
        // id already come with this reply.
        reply["access_token"] = "WXAT";
        reply["expires_in"] = 7200;
        reply["refresh_token"] = "WXRT";
        reply["openid"] = user.wechatOpenId.toStdString();
        reply["scope"] = "snsapi_login";
        if (!omitUnionId)
            reply["unionid"] = user.unionId.toStdString();
        return jsonReply(reply);
    });

    // The maker's web site, where both services send the browser back.
    const auto landing = [](FakeRequest&) {
        return htmlReply(QStringLiteral("<html><body>login</body></html>"));
    };
    open(QStringLiteral("/lt/connect.php"), landing);
    open(QStringLiteral("/wechat"), landing);

    server.route(
        QStringLiteral("post"), QStringLiteral("/app/auth/thirdLogin"),
        [this, &server](FakeRequest& request) {
            const json body = request.object();
            const QString authType = text(body, "authType");
            const QString unionId = text(body, "unionId");
            // The open id only has to be present; the account is found by auth type and union id.
            if (!knownAuthType(authType) || text(body, "openId").isEmpty() || unionId.isEmpty())
                return FakeReply::fail(400, badParameters);
            FakeAccount* account = linkedAccount(authType, unionId);
            if (!account)
                return FakeReply::ok(""); // not linked yet: the client binds a mobile number
            QString uuid = text(body, "deviceUuid");
            // The device id from the body wins, and the request header fills in when the body has
            // none.
            if (uuid.isEmpty())
                uuid = QString::fromUtf8(request.header("X-DEVICE-ID"));
            return FakeReply::ok(
                server.accounts().login(*account, uuid, text(body, "deviceName")).toStdString());
        },
        Access::open);

    // A QQ or WeChat account without a mobile number gets one: the number's account (created
    // when new) is linked to it and logged in.
    server.route(
        QStringLiteral("post"), QStringLiteral("/app/auth/bindMobile"),
        [this, &server](FakeRequest& request) {
            const json body = request.object();
            const QString mobile = text(body, "mobile");
            const QString authType = text(body, "authType");
            const QString unionId = text(body, "unionId");
            if (!knownAuthType(authType) || text(body, "openId").isEmpty() || unionId.isEmpty())
                return FakeReply::fail(400, badParameters);
            FakeAccounts& accounts = server.accounts();
            // The code must have been sent for purpose 2. The test comes before the account
            // lookup, so a wrong code never creates an account.
            if (!accounts.checkCode(mobile, text(body, "code"), 2))
                return FakeReply::fail(400, FakeAccounts::wrongCode);
            FakeAccount* account = accounts.byMobile(mobile);
            if (!account)
                account = &accounts.addAccount(mobile);
            // A union id already linked to this same account passes, which lets a repeated bind
            // log in again.
            if (FakeAccount* other = linkedAccount(authType, unionId); other && other != account)
                return FakeReply::fail(400, alreadyBound);
            link(*account, authType, unionId);
            QString uuid = text(body, "deviceUuid");
            if (uuid.isEmpty())
                uuid = QString::fromUtf8(request.header("X-DEVICE-ID"));
            return FakeReply::ok(accounts.login(*account, uuid, text(body, "deviceName")).toStdString());
        },
        Access::open);

    server.route(QStringLiteral("post"), QStringLiteral("/app/user/bindThird"), [this](FakeRequest& request) {
        const json body = request.object();
        const QString authType = text(body, "authType");
        const QString unionId = text(body, "unionId");
        if (!knownAuthType(authType) || text(body, "openId").isEmpty() || unionId.isEmpty())
            return FakeReply::fail(400, badParameters);
        // Binding again to the own account succeeds; only a link held by someone else is refused.
        if (FakeAccount* other = linkedAccount(authType, unionId); other && other != request.account)
            return FakeReply::fail(400, alreadyBound);
        link(*request.account, authType, unionId);
        return FakeReply::ok();
    });

    server.route(QStringLiteral("post"), QStringLiteral("/app/user/unbindThird"),
                 [this](FakeRequest& request) {
                     const QString authType = text(request.object(), "authType");
                     if (!knownAuthType(authType))
                         return FakeReply::fail(400, badParameters);
                     const qint64 id = request.account->id;
                     // Drops all links of this account for the one provider. The colon belongs to
                     // the prefix, so the auth type is matched as a whole. Without a link nothing
                     // is removed and the call still succeeds.
                     links_.removeIf([&](const auto& entry) {
                         return entry.value() == id && entry.key().startsWith(authType + QLatin1Char(':'));
                     });
                     request.account->profile[profileFlag(authType)] = false;
                     return FakeReply::ok();
                 });
}
