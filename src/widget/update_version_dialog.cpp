/*
 * Builds the card that announces a version from versionEntity, with fallbacks for absent fields,
 * and hands it to the overlay host. The forced and the ordinary form differ in their buttons and
 * in how the confirm action is attached, but both lead to confirmUpdate(), which parses the link
 * before it is opened.
 */
#include "widget/update_version_dialog.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "base/log_util.h"
#include "platform/url_opener.h"
#include "widget/dialog_card.h"
#include "widget/dialog_notice_text.h"
#include "widget/overlay/overlay_host.h"
#include "widget/server_link.h"

namespace {
// Only http and https addresses are opened; anything else counts as a broken link.
void confirmUpdate(const QString& link) {
    const auto url = UrlOpener::parseWebUrl(link);
    if (!url) {
        HUDUtil::showToast(UpdateVersionDialog::badUrlToast);
        return;
    }
    ServerLink::openOrCopy(*url, link);
}
} // namespace

quint64 UpdateVersionDialog::show(OverlayHost& host) const {
    // An absent type counts as 0, which is an ordinary upgrade.
    const bool forced = versionEntity.upgradeType.value_or(0) == 3;
    // Copied here and again into the handlers, which run after show() has returned and may outlive
    // this struct.
    const QString link = versionEntity.downloadUrl.value_or(QString());
    auto* card = new DialogCard(QStringLiteral("发现新版本 v") + versionEntity.version.value_or(QString()),
                                new DialogNoticeText(versionEntity.upgradePoint.value_or(defaultNotes)));
    if (forced) {
        card->closeCross()->setOnTap([](QWidget*, QPoint) {});
        card->addButtonGap();
        DialogButton* update = card->addButton(QStringLiteral("立即更新"), DialogButton::Kind::confirm, {});
        // Set as the tap handler rather than passed to addButton() as in the ordinary form, so
        // that the tap runs only this action and the card stays open.
        update->setOnTap([link](QWidget*, QPoint) { confirmUpdate(link); });
    } else {
        card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
        card->addButton(QStringLiteral("立即更新"), DialogButton::Kind::confirm,
                        [link] { confirmUpdate(link); });
    }
    DialogOptions options;
    options.maskColor = QColor::fromRgba(ThemeUtil::dialogMaskColor);
    options.clickMaskDismiss = false;
    options.backDismiss = false;
    return host.showDialog(card, options);
}
