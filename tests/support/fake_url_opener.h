/*
 * A single flag answers both canOpen() and open(), and a refused URL is still recorded.
 */
#pragma once

#include "platform/url_opener.h"

#include <QList>

#include <functional>

// Records what would have been opened. Installs itself while it lives.
class FakeUrlOpener : public UrlOpener {
public:
    FakeUrlOpener() { UrlOpener::install(this); }
    ~FakeUrlOpener() override { UrlOpener::install(nullptr); }

    bool canOpen(const QUrl&) const override { return available; }
    bool open(const QUrl& url) override {
        opened << url;
        if (onOpen)
            onOpen(url);
        // Read after the hook, so onOpen can still change what this call returns.
        return available;
    }

    bool available = true;
    QList<QUrl> opened;
    std::function<void(const QUrl&)> onOpen;
};
