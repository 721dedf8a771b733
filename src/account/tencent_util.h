#pragma once

#include "account/third_auth_flow.h"

// QQ login: the OAuth 2.0 authorization-code flow in a login window, then the exchange of the code
// for the account's open id and union id. The client id, secret and the service's address are
// configuration values; without them the flow reports failure at once.
class TencentUtil : public ThirdAuthFlow {
    Q_OBJECT
public:
    static TencentUtil& instance();

    // Opens the window and returns; `callback` is called later, at most once, unless the user
    // closes the window first. A new flow replaces the callback and closes an older window.
    void qqLogin(Callback callback);

    // The authorize address of a flow with this state, as the window loads it. Nullopt when the
    // configuration is incomplete.
    static std::optional<QUrl> authorizeUrl(const QString& state);

    // Seam: the pause between the redirect and the exchange.
    void setExchangeDelayMs(int ms) { exchangeDelayMs_ = ms; }

    static inline const QString clientIdName = QStringLiteral("QUILL_QQ_CLIENT_ID");
    static inline const QString clientSecretName = QStringLiteral("QUILL_QQ_CLIENT_SECRET");
    static inline const QString serviceUrlName = QStringLiteral("QUILL_QQ_OAUTH_URL");
    static inline const QString callbackPath = QStringLiteral("/lt/connect.php");
    static constexpr int defaultExchangeDelayMs = 1000;

private:
    TencentUtil();
    QCoro::Task<> exchange(quint64 flow, QString code) override;

    int exchangeDelayMs_ = defaultExchangeDelayMs;
};
