/*
 * Opens the login window, recognises the redirect that ends it and fetches the JSON replies of the
 * code exchange. openForCode() opens the window through openWindow() and tests loaded addresses
 * with isCallback(); that check and callbackAddress() both take scheme, host and port from
 * webHost(), so the address sent out and the one waited for agree. The window flows share one
 * guarded pointer to the current window. getJsonObject() does not depend on the window.
 */
#include "account/third_auth_util.h"

#include "base/address_mask.h"
#include "base/file_util.h"
#include "base/log_util.h"
#include "config/service_config.h"

#include <QDir>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace {
using json = nlohmann::ordered_json;

constexpr int maxJsonDepth = 64;

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The configured web host as scheme, host and port; nullopt when it is not a bare host.
struct WebHost {
    QString scheme;
    QString host;
    // -1 is QUrl's value for "no port given"; setPort(-1) leaves the port out of the address.
    int port = -1;
};

std::optional<WebHost> webHost() {
    const QString configured = ServiceConfig::webHost();
    if (configured.isEmpty())
        return std::nullopt;
    // The leading "//" makes QUrl read the text as host and port. Without it "localhost:8080"
    // would parse as the scheme "localhost" with the path "8080".
    const QUrl parsed(QStringLiteral("//") + configured, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty() || !parsed.path().isEmpty() || parsed.hasQuery() ||
        parsed.hasFragment() || !parsed.userInfo().isEmpty())
        return std::nullopt;
    WebHost out;
    out.host = parsed.host().toLower();
    out.port = parsed.port();
    out.scheme = isLoopbackHost(out.host) ? QStringLiteral("http") : QStringLiteral("https");
    return out;
}

int defaultPort(const QString& scheme) {
    return scheme == QLatin1String("https") ? 443 : 80;
}
} // namespace

QString ThirdAuthUtil::newState() {
    quint32 words[4];
    // Four 32-bit words are 16 bytes, hence 32 digits. Their byte order does not matter, as the
    // value is only compared as text.
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex());
}

std::optional<QUrl> ThirdAuthUtil::callbackAddress(const QString& path, const QString& query) {
    const auto host = webHost();
    if (!host)
        return std::nullopt;
    QUrl url;
    url.setScheme(host->scheme);
    url.setHost(host->host);
    url.setPort(host->port);
    url.setPath(path);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

bool ThirdAuthUtil::isCallback(const QUrl& url, const QString& path, const QString& state) {
    const auto host = webHost();
    // An empty state must be refused: an address without a state parameter yields an empty value
    // and would equal it below.
    if (!host || !url.isValid() || state.isEmpty())
        return false;
    if (url.scheme().toLower() != host->scheme)
        return false;
    const QString loaded = url.host().toLower();
    if (loaded != host->host && !loaded.endsWith(QLatin1Char('.') + host->host))
        return false;
    // Both sides fall back to the scheme's default port, so a host configured without a port also
    // matches a loaded address that spells out :443.
    if (url.port(defaultPort(host->scheme)) != (host->port < 0 ? defaultPort(host->scheme) : host->port))
        return false;
    if (url.path() != path)
        return false;
    // Only the state is compared; other query items, such as the code, do not affect the match.
    return QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == state;
}

QString ThirdAuthUtil::serviceBase(const QString& configName) {
    QString base = ServiceConfig::value(configName);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty())
        return {};
    const QUrl url(base, QUrl::StrictMode);
    // A query or fragment in the base would swallow the path that callers append to it.
    if (!ServiceConfig::isAcceptableBaseUrl(url) || url.hasQuery() || url.hasFragment()) {
        LogUtil::w(QStringLiteral("%1 must be an https address (http only to this machine)").arg(configName));
        return {};
    }
    return base;
}

QString ThirdAuthUtil::encodedQuery(std::initializer_list<std::pair<const char*, QString>> items) {
    QStringList parts;
    // Encoding turns "&" and "=" inside a value into %26 and %3D, so they cannot split the query.
    // Keys are written as they are and must need no encoding.
    for (const auto& [key, value] : items)
        parts << QLatin1String(key) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    return parts.join(QLatin1Char('&'));
}

QString ThirdAuthUtil::userDataFolder() {
    return QDir(FileUtil::rootPath(DirectoryType::temporary))
        .filePath(QStringLiteral("quill_desktop_webview_window"));
}

BrowserWindowOptions ThirdAuthUtil::windowOptions(const QString& title, const QSize& size) {
    BrowserWindowOptions options;
    options.title = title;
    options.size = size;
    options.titleBarHeight = 10;
    options.titleBarTopInset = 0;
    options.openMaximized = false;
    options.userDataFolder = userDataFolder();
    options.userAgentSuffix = userAgentSuffix;
    return options;
}

// The QPointer turns null when the window is deleted, so a finished flow leaves no dangling
// pointer here.
QPointer<BrowserWindow>& ThirdAuthUtil::currentWindow() {
    static QPointer<BrowserWindow> window;
    return window;
}

bool ThirdAuthUtil::isBrowserAvailable() {
    BrowserWindowFactory* factory = BrowserWindowFactory::installed();
    return factory && factory->isAvailable();
}

BrowserWindow* ThirdAuthUtil::openWindow(const BrowserWindowOptions& options, const QUrl& url) {
    // A closed window lives on until its deferred deletion runs, so a set pointer alone does not
    // mean an open window. The old one is closed even when no new one can be opened.
    if (QPointer<BrowserWindow> previous = currentWindow(); previous && !previous->isClosed())
        previous->close();
    if (!isBrowserAvailable())
        return nullptr;
    BrowserWindow* window = BrowserWindowFactory::installed()->create(options);
    if (!window)
        return nullptr;
    currentWindow() = window;
    QObject::connect(window, &BrowserWindow::closed, window, [window] {
        // A closed window has nothing more to say, whatever its engine still reports.
        QObject::disconnect(window, &BrowserWindow::urlLoaded, nullptr, nullptr);
        LogUtil::d(QStringLiteral("关闭弹窗"));
        // Deferred because this runs inside the window's own signal; deleting the sender here
        // would pull it from under the emission.
        window->deleteLater();
    });
    window->load(url);
    return window;
}

bool ThirdAuthUtil::openForCode(QObject* context, const BrowserWindowOptions& options, const QUrl& url,
                                const QString& callbackPath, const QString& state,
                                std::function<void(const QString& code)> onCode,
                                std::function<void()> onFailed) {
    BrowserWindow* window = openWindow(options, url);
    if (!window)
        return false;
    // Shared by both handlers: once a code has been taken, further callback pages and a late
    // browser failure are ignored.
    auto counted = std::make_shared<bool>(false);
    QObject::connect(window, &BrowserWindow::urlLoaded, context,
                     [callbackPath, state, window, counted, onCode = std::move(onCode)](const QUrl& loaded) {
                         if (*counted || window->isClosed() || !isCallback(loaded, callbackPath, state))
                             return;
                         *counted = true;
                         // The flag is already set, so a failure signalled while the window closes
                         // does not reach onFailed.
                         window->close();
                         onCode(QUrlQuery(loaded).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded));
                     });
    QObject::connect(window, &BrowserWindow::failed, context, [counted, onFailed = std::move(onFailed)] {
        if (!*counted)
            onFailed();
    });
    return true;
}

QCoro::Task<std::optional<json>> ThirdAuthUtil::getJsonObject(QNetworkAccessManager* manager, QUrl url,
                                                              int timeoutMs, QString what) {
    QNetworkRequest request(url);
    // This limits silence, not total time: the request is aborted when no bytes move for that
    // long.
    request.setTransferTimeout(timeoutMs);
    request.setRawHeader("Accept", "application/json");
    // The deleter runs on each way out. It defers the deletion, since the coroutine may resume
    // from inside one of the reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        manager->get(request), [](QNetworkReply* r) { r->deleteLater(); });
    // A hostile server must not fill memory: stop reading past the limit.
    QNetworkReply* raw = reply.get();
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw](qint64 received, qint64) {
        // Exactly 1048576 bytes still pass. abort() sets an error on the reply, so an oversized
        // one leaves through the error branch below.
        if (received > maxReplyBytes)
            raw->abort();
    });
    co_await qCoro(raw).waitForFinished();
    // HTTP statuses of 400 and above count as errors too, so the body of such a reply is not
    // parsed.
    if (raw->error() != QNetworkReply::NoError) {
        // The error text quotes the whole request address, secrets and codes in its query included.
        LogUtil::w(QStringLiteral("%1 失败: %2").arg(what, AddressMask::withoutQueries(raw->errorString())));
        co_return std::nullopt;
    }
    const QByteArray body = raw->readAll();
    // Throwing from the parser callback ends the parse; the catch below treats it like a syntax
    // error or an empty body.
    const auto limitDepth = [](int depth, json::parse_event_t, json&) {
        if (depth > maxJsonDepth)
            throw std::runtime_error("reply nested too deeply");
        return true;
    };
    try {
        json value = json::parse(body.constBegin(), body.constEnd(), limitDepth);
        // A provider's error sent as an object with a success status passes here; callers notice
        // it by the fields that are absent.
        if (value.is_object())
            co_return value;
    } catch (const std::exception&) {
    }
    LogUtil::w(QStringLiteral("%1 失败: 响应不是JSON对象").arg(what));
    co_return std::nullopt;
}
