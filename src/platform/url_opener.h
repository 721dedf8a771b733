#pragma once

#include <QUrl>

#include <optional>

// Opens addresses in the user's external browser. The widget layer and tests reach it through
// instance(); tests install a fake.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // Whether the platform has something that can open the address.
    virtual bool canOpen(const QUrl& url) const = 0;
    // Hands the address to the browser; false when the platform refused it.
    virtual bool open(const QUrl& url) = 0;

    // The installed opener, or the desktop one.
    static UrlOpener& instance();
    // Not owned; nullptr restores the desktop opener.
    static void install(UrlOpener* opener);

    // An address from the server that may be opened: only an absolute http or https address with
    // a host. Anything else (another scheme, a relative or malformed text) is refused.
    static std::optional<QUrl> parseWebUrl(const QString& text);
};

// The desktop's own handler (QDesktopServices; xdg-open on Linux).
class DesktopUrlOpener : public UrlOpener {
public:
    bool canOpen(const QUrl& url) const override;
    bool open(const QUrl& url) override;
};
