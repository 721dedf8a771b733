#pragma once

#include "platform/browser_window.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QWebEngineProfile;
class QWebEngineView;

// The login window on Qt WebEngine: a top-level window holding one web view with its own profile
// (cookies and cache in the options' data folder). Every main-frame navigation is reported,
// server redirects included, before the page is shown. It lives only in the login browser's own
// process (see login_browser_main.cpp).
class WebViewWindow : public BrowserWindow {
    Q_OBJECT
public:
    explicit WebViewWindow(const BrowserWindowOptions& options, QObject* parent = nullptr);
    ~WebViewWindow() override;

    void load(const QUrl& url) override;
    void close() override;
    bool isClosed() const override { return closed_; }

    QWidget* widget() const { return window_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report(const QUrl& url);
    void markClosed();

    QWebEngineProfile* profile_ = nullptr;
    QPointer<QWidget> window_;
    QWebEngineView* view_ = nullptr;
    QUrl lastReported_;
    bool closed_ = false;
};
