/*
 * Turns a popup entity into a dialog card and hands it to the overlay host, whose return value it
 * passes on. Missing text becomes an empty string, and the link button is added only when there is
 * a link.
 */
#include "widget/popup_dialog.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/log_util.h"
#include "platform/url_opener.h"
#include "widget/dialog_card.h"
#include "widget/dialog_notice_text.h"
#include "widget/overlay/overlay_host.h"
#include "widget/server_link.h"

quint64 PopupDialog::show(OverlayHost& host) const {
    // An absent title and an empty one end alike: both select defaultTitle below.
    const QString title = popupEntity.title.value_or(QString());
    const QString link = popupEntity.url.value_or(QString());
    auto* card = new DialogCard(title.isEmpty() ? defaultTitle : title,
                                new DialogNoticeText(popupEntity.content.value_or(QString())));
    card->addButton(QStringLiteral("关闭"), DialogButton::Kind::cancel, {});
    if (!link.isEmpty()) {
        // The link is captured by value, because the button can be tapped after show() has
        // returned.
        card->addButton(QStringLiteral("打开详情"), DialogButton::Kind::confirm, [link] {
            // Only http and https addresses are opened; anything else counts as a broken link.
            const auto url = UrlOpener::parseWebUrl(link);
            if (!url) {
                HUDUtil::showToast(badUrlToast);
                return;
            }
            ServerLink::openOrCopy(*url, link);
        });
    }
    DialogOptions options;
    options.maskColor = QColor::fromRgba(ThemeUtil::dialogMaskColor);
    options.clickMaskDismiss = false;
    options.backDismiss = false;
    return host.showDialog(card, options);
}
