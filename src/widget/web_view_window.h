#pragma once

#include "platform/browser_window.h"

#include <QPointer>
#include <QUrl>

class QWebEngineProfile;
class QWebEngineView;
class QWidget;

// The login window on Qt WebEngine: a top-level window holding one web view with its own profile
// (cookies and cache in the options' data folder). Every main-frame navigation is reported,
// server redirects included, before the page is shown.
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

// Makes WebViewWindows. The runtime counts as present when its helper process can be found.
class WebViewWindowFactory : public BrowserWindowFactory {
public:
    bool isAvailable() const override;
    BrowserWindow* create(const BrowserWindowOptions& options) override;

    // Installs a process-wide factory (once).
    static void installDefault();
    // Before the application object exists: the browser shares the widgets' OpenGL contexts.
    static void prepareApplication();
};
