#pragma once

#include "account/third_auth_util.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// What the login and the account-management dialogs share for QQ and WeChat: the web login that
// runs (the process's own, or a test's), its failure toast and the loading layer its code exchange
// shows, which ends on every path.
class ThirdLoginFlow {
public:
    // Where the web logins start; tests put fakes here. Empty functions restore the login flows of
    // the process.
    using Runner = std::function<void(ThirdAuthCallback)>;
    static void setRunners(Runner qq, Runner wechat);

    // Runs the QQ (`qq`) or WeChat web login. With both ids `onAuthorized` gets them, unless
    // `owner` went during the flow: then the loading layer is taken away and the ids are dropped.
    // A failure, or an answer without both ids, shows the failure toast (which also takes the
    // layer), whether or not `owner` is still there.
    static void start(bool qq, QObject* owner,
                      std::function<void(const QString& openId, const QString& unionId)> onAuthorized);

    // "1" for QQ, "2" for WeChat, as the server names them.
    static QString authType(bool qq) { return qq ? QStringLiteral("1") : QStringLiteral("2"); }

    static inline const QString qqFailedToast = QStringLiteral("QQ授权失败");
    static inline const QString wechatFailedToast = QStringLiteral("微信授权失败");
    static inline const QString webviewMissingText = QStringLiteral(
        "您的操作系统未安装 Microsoft Edge WebView2 Runtime，无法使用QQ/微信第三方登录，是否立即下载安装？");
    // The account-management dialog's QQ row words it a little differently.
    static inline const QString webviewStillMissingText =
        QStringLiteral("您的操作系统尚未安装 Microsoft Edge WebView2 "
                       "Runtime，无法使用QQ/微信第三方登录，是否立即下载安装？");
    static inline const QUrl webviewDownloadUrl = QUrl(
        QStringLiteral("https://developer.microsoft.com/zh-cn/microsoft-edge/webview2/#download-section"));
};
