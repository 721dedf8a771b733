/*
 * Builds the QQ authorize address and trades the returned code for the two ids in two requests:
 * the code buys an access token, and the token buys the open id and union id. qqLogin() makes one
 * state value, puts it in the address and hands the same value to start(), which has exchange()
 * run once the window delivers a code. Each return from exchange() is preceded by finish() with
 * the flow number it was given, so the answer of a replaced flow is dropped there.
 */
#include "account/tencent_util.h"

#include "entity/json_field.h"

#include "config/service_config.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace {
QString callbackQuery() {
    return QStringLiteral("mod=login");
}
} // namespace

TencentUtil& TencentUtil::instance() {
    // Created on first use and never deleted, so its network manager is not torn down during
    // static destruction, when the application object may be gone.
    static TencentUtil* util = new TencentUtil();
    return *util;
}

TencentUtil::TencentUtil()
    : ThirdAuthFlow(QStringLiteral("QQ登录"), QSize(500, 450), callbackPath) {
    // The token and id requests go out directly even when the application has a proxy set.
    manager()->setProxy(QNetworkProxy::NoProxy);
}

std::optional<QUrl> TencentUtil::authorizeUrl(const QString& state) {
    const QString base = ThirdAuthUtil::serviceBase(serviceUrlName);
    const QString clientId = ServiceConfig::value(clientIdName);
    const auto redirect = ThirdAuthUtil::callbackAddress(callbackPath, callbackQuery());
    // The secret is no part of this address; it is checked here so that a missing one fails the
    // flow before the window opens, not after the user has signed in.
    if (base.isEmpty() || clientId.isEmpty() || ServiceConfig::value(clientSecretName).isEmpty() || !redirect)
        return std::nullopt;
    const QString query =
        ThirdAuthUtil::encodedQuery({{"client_id", clientId},
                                     {"redirect_uri", redirect->toString(QUrl::FullyEncoded)},
                                     {"response_type", QStringLiteral("code")},
                                     {"scope", QStringLiteral("get_user_info")},
                                     {"state", state}});
    return QUrl(base + QStringLiteral("/oauth2.0/authorize?") + query, QUrl::StrictMode);
}

void TencentUtil::qqLogin(Callback callback) {
    const QString state = ThirdAuthUtil::newState();
    start(std::move(callback), authorizeUrl(state), state);
}

QCoro::Task<> TencentUtil::exchange(quint64 flow, QString code) {
    if (exchangeDelayMs_ > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(exchangeDelayMs_));
    // The configuration is read afresh after the pause, so it is checked again.
    const QString base = ThirdAuthUtil::serviceBase(serviceUrlName);
    // OAuth requires the token request to repeat the redirect address of the authorize request, so
    // both build it from the same path and query.
    const auto redirect = ThirdAuthUtil::callbackAddress(callbackPath, callbackQuery());
    if (base.isEmpty() || !redirect) {
        finish(flow, false);
        co_return;
    }
    const QUrl tokenUrl(
        base + QStringLiteral("/oauth2.0/token?") +
            ThirdAuthUtil::encodedQuery({{"client_id", ServiceConfig::value(clientIdName)},
                                         {"client_secret", ServiceConfig::value(clientSecretName)},
                                         {"code", code},
                                         {"grant_type", QStringLiteral("authorization_code")},
                                         {"redirect_uri", redirect->toString(QUrl::FullyEncoded)},
                                         {"fmt", QStringLiteral("json")}}),
        QUrl::StrictMode);
    const auto token =
        co_await ThirdAuthUtil::getJsonObject(manager(), tokenUrl, timeoutMs(), QStringLiteral("QQ token"));
    const auto accessToken =
        token ? jsonTextField(*token, "access_token", JsonIntegers::asText) : std::nullopt;
    if (!accessToken || accessToken->isEmpty()) {
        finish(flow, false);
        co_return;
    }
    const QUrl meUrl(base + QStringLiteral("/oauth2.0/me?") +
                         ThirdAuthUtil::encodedQuery({{"access_token", *accessToken},
                                                      {"fmt", QStringLiteral("json")},
                                                      {"unionid", QStringLiteral("1")}}),
                     QUrl::StrictMode);
    const auto me =
        co_await ThirdAuthUtil::getJsonObject(manager(), meUrl, timeoutMs(), QStringLiteral("QQ me"));
    const auto openId = me ? jsonTextField(*me, "openid", JsonIntegers::asText) : std::nullopt;
    const auto unionId = me ? jsonTextField(*me, "unionid", JsonIntegers::asText) : std::nullopt;
    // Both ids are required: a reply with only one of them ends as a failed login.
    if (!openId || !unionId) {
        finish(flow, false);
        co_return;
    }
    finish(flow, true, *openId, *unionId);
}
