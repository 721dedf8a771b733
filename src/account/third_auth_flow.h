#pragma once

#include "account/third_auth_util.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

// What the QQ and WeChat logins do alike: a flow opens the login window, hands the authorization
// code to the provider's exchange under the loading layer, and answers its caller at most once. A
// new flow replaces the callback and closes an older window; an older flow then answers nobody.
class ThirdAuthFlow : public QObject {
    Q_OBJECT
public:
    using Callback = ThirdAuthCallback;

    // Seam: the time-out of each request of the exchange.
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }

    static constexpr int defaultTimeoutMs = 60'000;

protected:
    // `name` titles the window and names the flow in the log ("QQ登录").
    ThirdAuthFlow(QString name, QSize windowSize, QString callbackPath);

    // Starts a flow on the authorize address `url` of `state`; without an address (an incomplete
    // configuration) or without a window the flow fails at once.
    void start(Callback callback, const std::optional<QUrl>& url, const QString& state);
    // Trades `code` for the ids and ends the flow through finish().
    virtual QCoro::Task<> exchange(quint64 flow, QString code) = 0;
    void finish(quint64 flow, bool success, const QString& openId = {}, const QString& unionId = {});

    QNetworkAccessManager* manager() const { return manager_; }
    int timeoutMs() const { return timeoutMs_; }

private:
    QString name_;
    QSize windowSize_;
    QString callbackPath_;
    Callback callback_;
    quint64 flow_ = 0;
    QNetworkAccessManager* manager_;
    int timeoutMs_ = defaultTimeoutMs;
};
