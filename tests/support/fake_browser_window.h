#pragma once

#include "platform/browser_window.h"

#include <QList>
#include <QPointer>
#include <QUrl>

// A login window without a browser: a test plays the pages by calling visit() with the addresses
// a real browser would load.
class FakeBrowserWindow : public BrowserWindow {
    Q_OBJECT
public:
    explicit FakeBrowserWindow(BrowserWindowOptions opts)
        : options(std::move(opts)) {}

    void load(const QUrl& url) override {
        loaded << url;
        Q_EMIT urlLoaded(url);
    }
    void close() override {
        if (closed_)
            return;
        closed_ = true;
        Q_EMIT closed();
    }
    bool isClosed() const override { return closed_; }

    // The browser broke down (its process crashed).
    void crash() {
        if (closed_)
            return;
        closed_ = true;
        Q_EMIT failed();
        Q_EMIT closed();
    }

    // The browser moved on to `url` (a redirect, a link).
    void visit(const QUrl& url) {
        loaded << url;
        Q_EMIT urlLoaded(url);
    }

    BrowserWindowOptions options;
    QList<QUrl> loaded;

private:
    bool closed_ = false;
};

// Installs itself while it lives and keeps every window it made (guarded: the flows delete closed
// windows).
class FakeBrowserWindowFactory : public BrowserWindowFactory {
public:
    FakeBrowserWindowFactory() { BrowserWindowFactory::install(this); }
    ~FakeBrowserWindowFactory() override { BrowserWindowFactory::install(nullptr); }

    bool isAvailable() const override { return available; }
    BrowserWindow* create(const BrowserWindowOptions& options) override {
        auto* window = new FakeBrowserWindow(options);
        windows << window;
        optionsSeen << options;
        return window;
    }
    FakeBrowserWindow* last() const { return windows.isEmpty() ? nullptr : windows.last().data(); }

    bool available = true;
    QList<QPointer<FakeBrowserWindow>> windows;
    QList<BrowserWindowOptions> optionsSeen;
};
