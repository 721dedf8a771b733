/*
 * Builds the address of the WeChat QR-code page and trades the returned code for both ids in a
 * single request, since the token reply is read for the open id and union id directly.
 * wechatLogin() passes one state value to authorizeUrl() and start(), and the base class has
 * exchange() run with the code. The page and the request use two separately configured base
 * addresses.
 */
#include "account/wechat_util.h"

#include "entity/json_field.h"

#include "config/service_config.h"

WechatUtil& WechatUtil::instance() {
    // Created on first use and never deleted, so nothing of it is torn down during static
    // destruction.
    static WechatUtil* util = new WechatUtil();
    return *util;
}

WechatUtil::WechatUtil()
    : ThirdAuthFlow(QStringLiteral("微信登录"), QSize(360, 450), callbackPath) {}

bool WechatUtil::isWebviewAvailable() {
    return ThirdAuthUtil::isBrowserAvailable();
}

std::optional<QUrl> WechatUtil::authorizeUrl(const QString& state) {
    const QString base = ThirdAuthUtil::serviceBase(openUrlName);
    const QString appId = ServiceConfig::value(appIdName);
    const auto redirect = ThirdAuthUtil::callbackAddress(callbackPath);
    // The secret and the API address serve only the later exchange; checking them here fails the
    // flow before the user scans a code.
    if (base.isEmpty() || appId.isEmpty() || ServiceConfig::value(appSecretName).isEmpty() ||
        ThirdAuthUtil::serviceBase(apiUrlName).isEmpty() || !redirect)
        return std::nullopt;
    const QString query =
        ThirdAuthUtil::encodedQuery({{"appid", appId},
                                     {"redirect_uri", redirect->toString(QUrl::FullyEncoded)},
                                     {"response_type", QStringLiteral("code")},
                                     {"scope", QStringLiteral("snsapi_login")},
                                     {"state", state}});
    // The fragment has to stay last: whatever follows "#" is not sent to the server, so a
    // parameter added after it would be lost.
    return QUrl(base + QStringLiteral("/connect/qrconnect?") + query + QStringLiteral("#wechat_redirect"),
                QUrl::StrictMode);
}

void WechatUtil::wechatLogin(Callback callback) {
    // The address and the watch on the window need the same value; with two different ones
    // isCallback() would reject the redirect.
    const QString state = ThirdAuthUtil::newState();
    start(std::move(callback), authorizeUrl(state), state);
}

QCoro::Task<> WechatUtil::exchange(quint64 flow, QString code) {
    const QString base = ThirdAuthUtil::serviceBase(apiUrlName);
    if (base.isEmpty()) {
        finish(flow, false);
        co_return;
    }
    const QUrl tokenUrl(
        base + QStringLiteral("/sns/oauth2/access_token?") +
            ThirdAuthUtil::encodedQuery({{"appid", ServiceConfig::value(appIdName)},
                                         {"secret", ServiceConfig::value(appSecretName)},
                                         {"code", code},
                                         {"grant_type", QStringLiteral("authorization_code")}}),
        QUrl::StrictMode);
    const auto reply = co_await ThirdAuthUtil::getJsonObject(manager(), tokenUrl, timeoutMs(),
                                                             QStringLiteral("微信 access_token"));
    // A missing reply makes both ids nullopt, so a transport failure and an error object without
    // ids end in the same branch below.
    const auto openId = reply ? jsonTextField(*reply, "openid", JsonIntegers::asText) : std::nullopt;
    const auto unionId = reply ? jsonTextField(*reply, "unionid", JsonIntegers::asText) : std::nullopt;
    if (!openId || !unionId) {
        finish(flow, false);
        co_return;
    }
    finish(flow, true, *openId, *unionId);
}
