#pragma once

#include "account/third_auth_flow.h"

// WeChat login: the website QR-code authorization in a login window, then the exchange of the
// code for the account's open id and union id. The app id, secret and the two service addresses
// (the open platform's pages and its API) are configuration values.
class WechatUtil : public ThirdAuthFlow {
    Q_OBJECT
public:
    static WechatUtil& instance();

    // Opens the window and returns; `callback` is called later, at most once, unless the user
    // closes the window first. A new flow replaces the callback and closes an older window.
    void wechatLogin(Callback callback);

    // Whether the login window's browser runtime is present; without it the dialogs offer its
    // download instead of starting a flow.
    static bool isWebviewAvailable();

    static std::optional<QUrl> authorizeUrl(const QString& state);

    static inline const QString appIdName = QStringLiteral("QUILL_WECHAT_APP_ID");
    static inline const QString appSecretName = QStringLiteral("QUILL_WECHAT_APP_SECRET");
    static inline const QString openUrlName = QStringLiteral("QUILL_WECHAT_OPEN_URL");
    static inline const QString apiUrlName = QStringLiteral("QUILL_WECHAT_API_URL");
    static inline const QString callbackPath = QStringLiteral("/wechat");

private:
    WechatUtil();
    QCoro::Task<> exchange(quint64 flow, QString code) override;
};
