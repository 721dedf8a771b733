#pragma once

#include "platform/browser_window.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <optional>

class QNetworkAccessManager;

// The result of a QQ or WeChat authorization: success with the account's open id and union id,
// or false with no ids.
using ThirdAuthCallback = std::function<void(bool success, const QString& openId, const QString& unionId)>;

// What the QQ and WeChat logins share: the login window, the callback addresses on the maker's
// web site and the JSON requests of the code exchange.
class ThirdAuthUtil {
public:
    // A fresh value for the OAuth "state" parameter: 32 lowercase hexadecimal digits from the
    // system's random source, so that a redirect forged for another flow is never taken.
    static QString newState();

    // The callback address on the maker's web site ("https://<web host><path>[?query]"; plain http
    // only when the configured host is this machine). Nullopt when the web host is not configured
    // or is not a bare host (with an optional port).
    static std::optional<QUrl> callbackAddress(const QString& path, const QString& query = {});
    // Whether a loaded address is the callback of the flow with this state: the callback's scheme
    // and port, a host equal to the web host or below it (a host that merely contains it does not
    // count), the exact path and the same state.
    static bool isCallback(const QUrl& url, const QString& path, const QString& state);

    // A configured service address ("https://..."; http only to this machine, as the client secret
    // travels in the query), without a trailing "/". Empty when unset or unacceptable.
    static QString serviceBase(const QString& configName);

    // A query of the given keys in the given order, each value fully percent-encoded (a callback
    // address inside a query stays one value).
    static QString encodedQuery(std::initializer_list<std::pair<const char*, QString>> items);

    // The options both login windows share.
    static BrowserWindowOptions windowOptions(const QString& title, const QSize& size);
    static QString userDataFolder();
    static inline const QString userAgentSuffix = QStringLiteral("Webview/1.0.0");

    // Opens a login window on `url`. A window still open from an earlier flow is closed first, so
    // an old window can never answer a new flow. Null when no browser is installed or available.
    static BrowserWindow* openWindow(const BrowserWindowOptions& options, const QUrl& url);
    // Opens the login window (as openWindow) and hands `onCode` the authorization code of the
    // first loaded page that is this flow's callback, closing the window then; `onFailed` runs
    // instead when the browser breaks down before that (a user who closes the window ends the flow
    // without either). `context` ends the watch when it goes. False when no window could be opened.
    static bool openForCode(QObject* context, const BrowserWindowOptions& options, const QUrl& url,
                            const QString& callbackPath, const QString& state,
                            std::function<void(const QString& code)> onCode, std::function<void()> onFailed);
    // Whether a browser runtime is installed and present.
    static bool isBrowserAvailable();

    // GET `url` and read the reply as a JSON object; nullopt on a transport failure, an HTTP
    // error, an oversized reply or a reply that is not a JSON object. `what` names the request in
    // the log (the address is not logged: it carries secrets).
    static QCoro::Task<std::optional<nlohmann::ordered_json>>
    getJsonObject(QNetworkAccessManager* manager, QUrl url, int timeoutMs, QString what);

    static constexpr qint64 maxReplyBytes = 1024 * 1024;

private:
    static QPointer<BrowserWindow>& currentWindow();
};
