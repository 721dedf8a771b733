/*
 * Keeps the process-wide opener and decides which addresses count as web pages and whether the
 * desktop can show them. instance() yields the installed opener, or else a desktop one; canOpen()
 * shares its scheme test with parseWebUrl().
 */
#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QStandardPaths>

namespace {
UrlOpener* installed = nullptr;

bool isWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
} // namespace

UrlOpener& UrlOpener::instance() {
    static DesktopUrlOpener desktop;
    return installed ? *installed : desktop;
}

void UrlOpener::install(UrlOpener* opener) {
    installed = opener;
}

std::optional<QUrl> UrlOpener::parseWebUrl(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // The host test is needed on its own: text such as https:page has a scheme and is not
    // relative, yet names no host.
    if (!url.isValid() || url.isRelative() || !isWebScheme(url) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

bool DesktopUrlOpener::canOpen(const QUrl& url) const {
    if (!url.isValid() || !isWebScheme(url))
        return false;
    // Without a display there is no browser to show the page in.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
#if defined(Q_OS_LINUX)
    // Inside Flatpak the variable alone is enough, with no xdg-open on the search path.
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty() ||
           qEnvironmentVariableIsSet("FLATPAK_ID");
#else
    return true;
#endif
}

bool DesktopUrlOpener::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
