#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>

// How a login window is set up. The flows fill every field; an implementation applies what its
// engine supports.
struct BrowserWindowOptions {
    QString title;
    QSize size;
    int titleBarHeight = 10;
    int titleBarTopInset = 0;
    bool openMaximized = false;
    QString userDataFolder;  // cookies and cache of the login pages
    QString userAgentSuffix; // appended to the engine's own user agent
};

// A separate window with an embedded browser, as the QQ and WeChat logins use it: it loads one
// address and then reports every address it goes on to load (redirects included), until it is
// closed, by the program or by the user.
class BrowserWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BrowserWindow() override = default;

    virtual void load(const QUrl& url) = 0;
    // Closes the window; emits closed() once, whoever closed it. Closing twice does nothing.
    virtual void close() = 0;
    virtual bool isClosed() const = 0;

Q_SIGNALS:
    void urlLoaded(const QUrl& url);
    // The browser broke down (its process would not start, crashed or stopped answering); closed()
    // follows. A window the user or the program closed never emits it.
    void failed();
    void closed();
};

// Makes the login windows. The widget layer installs the real one at start-up; tests install a
// fake. Without one no login window can open.
class BrowserWindowFactory {
public:
    virtual ~BrowserWindowFactory() = default;
    // Whether the browser runtime is present on this machine.
    virtual bool isAvailable() const = 0;
    // A new, shown window; owned by the caller. Null when the window cannot be made.
    virtual BrowserWindow* create(const BrowserWindowOptions& options) = 0;

    // The process-wide factory (not owned; nullptr removes it).
    static void install(BrowserWindowFactory* factory);
    static BrowserWindowFactory* installed();
};
