/*
 * Runs one login at a time and ties each answer to a flow number. start() stores the callback,
 * counts flow_ up and opens the window; a code goes on to exchange(), while failures go to
 * finish(), which compares its number with flow_ before it calls back.
 */
#include "account/third_auth_flow.h"

#include "appearance/hud_util.h"
#include "base/async.h"
#include "base/log_util.h"

#include <QNetworkAccessManager>

ThirdAuthFlow::ThirdAuthFlow(QString name, QSize windowSize, QString callbackPath)
    : name_(std::move(name))
    , windowSize_(windowSize)
    , callbackPath_(std::move(callbackPath))
    , manager_(new QNetworkAccessManager(this)) {}

void ThirdAuthFlow::start(Callback callback, const std::optional<QUrl>& url, const QString& state) {
    callback_ = std::move(callback);
    // If flow 1 is still in its exchange when a second login starts, flow_ becomes 2 and the later
    // finish(1, ...) returns without calling the new callback.
    const quint64 flow = ++flow_;
    if (!url) {
        LogUtil::w(name_ + QStringLiteral("未配置"));
        finish(flow, false);
        return;
    }
    const bool opened = ThirdAuthUtil::openForCode(
        this, ThirdAuthUtil::windowOptions(name_, windowSize_), *url, callbackPath_, state,
        [this, flow](const QString& code) {
            HUDUtil::showLoading();
            fireAndForget(exchange(flow, code), name_);
        },
        [this, flow] { finish(flow, false); });
    if (!opened) {
        LogUtil::w(name_ + QStringLiteral("窗口无法打开"));
        finish(flow, false);
    }
}

void ThirdAuthFlow::finish(quint64 flow, bool success, const QString& openId, const QString& unionId) {
    // A flow that a newer one replaced answers nobody: its caller has moved on.
    if (flow != flow_) {
        LogUtil::d(name_ + QStringLiteral(": 已被新的登录取代"));
        return;
    }
    // Called through a copy, because the callback may start another login, which assigns callback_
    // while this call still runs.
    Callback callback = callback_;
    if (callback)
        callback(success, openId, unionId);
}
