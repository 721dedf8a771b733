/*
 * Runs a web view in a top-level window and turns its activity into the urlLoaded and closed
 * signals. Main-frame navigation requests and the view's urlChanged both feed report(), which
 * drops repeats and anything after closing. Whether close() or the user closes the window, its
 * close event leads to markClosed(), which emits closed once.
 */
#include "widget/web_view/web_view_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

namespace {
// Hands every main-frame navigation to the window before it happens.
class WatchedPage : public QWebEnginePage {
public:
    WatchedPage(QWebEngineProfile* profile, std::function<void(const QUrl&)> onNavigate, QObject* parent)
        : QWebEnginePage(profile, parent)
        , onNavigate_(std::move(onNavigate)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        // Reported before the base class decides, so an address is known even if its page never
        // loads. Frames inside the page are left out.
        if (isMainFrame)
            onNavigate_(url);
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }

private:
    std::function<void(const QUrl&)> onNavigate_;
};
} // namespace

WebViewWindow::WebViewWindow(const BrowserWindowOptions& options, QObject* parent)
    : BrowserWindow(parent) {
    // A named profile keeps the login pages' cookies apart from anything else and on disk.
    profile_ = new QWebEngineProfile(QStringLiteral("quill_desktop_webview_window"), this);
    // Paths are set before a page uses the profile. Without a folder, Qt's default location for
    // the profile name applies.
    if (!options.userDataFolder.isEmpty()) {
        QDir().mkpath(options.userDataFolder);
        profile_->setPersistentStoragePath(options.userDataFolder);
        profile_->setCachePath(QDir(options.userDataFolder).filePath(QStringLiteral("cache")));
    }
    // Appended to the engine's own user agent, which pages still see in full.
    if (!options.userAgentSuffix.isEmpty())
        profile_->setHttpUserAgent(profile_->httpUserAgent() + QLatin1Char(' ') + options.userAgentSuffix);

    // Has no parent, so the destructor has to delete it.
    window_ = new QWidget();
    window_->setWindowTitle(options.title);
    window_->resize(options.size);
    window_->installEventFilter(this);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, options.titleBarTopInset, 0, 0);
    view_ = new QWebEngineView(window_);
    // The page is a child of the view and so goes with the window, while the profile is a child of
    // this object and is deleted only after the destructor's body has run.
    auto* page = new WatchedPage(
        profile_, [this](const QUrl& url) { report(url); }, view_);
    view_->setPage(page);
    // Catches address changes that come without a navigation request; when both tell of the same
    // URL, report() drops the second.
    connect(view_, &QWebEngineView::urlChanged, this, &WebViewWindow::report);
    layout->addWidget(view_);
    if (options.openMaximized)
        window_->showMaximized();
    else
        window_->show();
}

WebViewWindow::~WebViewWindow() {
    // The page must go before the profile it uses.
    delete window_.data();
}

void WebViewWindow::load(const QUrl& url) {
    if (!closed_)
        view_->load(url);
}

void WebViewWindow::close() {
    if (closed_)
        return;
    if (window_)
        window_->close(); // the close event marks the window closed
    // Covers a window that is already gone. After a close event closed_ is set and this does
    // nothing.
    markClosed();
}

void WebViewWindow::report(const QUrl& url) {
    // Only consecutive repeats are dropped: going from one page to another and back gives three
    // reports.
    if (closed_ || url == lastReported_)
        return;
    lastReported_ = url;
    Q_EMIT urlLoaded(url);
}

void WebViewWindow::markClosed() {
    if (closed_)
        return;
    // Set before stop() and the signal, so that a call to close(), load() or report() made from
    // within either returns at once.
    closed_ = true;
    if (view_)
        view_->stop();
    Q_EMIT closed();
}

bool WebViewWindow::eventFilter(QObject* watched, QEvent* event) {
    // The event is only watched; it goes on to the window, which closes as usual.
    if (watched == window_ && event->type() == QEvent::Close)
        markClosed();
    return BrowserWindow::eventFilter(watched, event);
}
