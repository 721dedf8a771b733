/*
 * Hands a link to the browser and falls back to the clipboard and a toast, both when canOpen
 * declines and when opening fails.
 */
#include "widget/server_link.h"

#include "appearance/hud_util.h"
#include "platform/url_opener.h"

#include <QClipboard>
#include <QGuiApplication>

void ServerLink::openOrCopy(const QUrl& url, const QString& text) {
    UrlOpener& opener = UrlOpener::instance();
    if (opener.canOpen(url) && opener.open(url))
        return;
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    HUDUtil::showToast(copiedToast);
}
