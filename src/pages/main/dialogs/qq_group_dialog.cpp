/*
 * Shows two rows of group links and builds their URLs from configuration values. The buttons call
 * static functions that read the configuration at the moment of the tap, so the dialog itself
 * keeps nothing but the number it displays. A value that gives no usable URL comes out as an empty
 * QUrl, which openSilently() ignores.
 */
#include "pages/main/dialogs/qq_group_dialog.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "config/service_config.h"
#include "platform/url_opener.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"
#include "widget/settings_list_item_widget.h"
#include "widget/themed_label.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// A default QUrl is invalid, so the empty results of joinUrl() and wechatUrl() end here without a
// message.
void openSilently(const QUrl& url) {
    if (url.isValid() && !url.isEmpty())
        UrlOpener::instance().open(url);
}

// A 76 x 30 button of the row that does not close the dialog.
QWidget* rowButtons(const QList<std::pair<QString, std::function<void()>>>& buttons) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    for (const auto& [text, tap] : buttons) {
        auto* button = new SettingsRowButton(text);
        // The init capture copies the function into the handler, so it outlives the list passed
        // in, which is gone after the call.
        button->setOnTap([tap = tap](QWidget*, QPoint) { tap(); });
        row->addWidget(button);
    }
    return box;
}
} // namespace

QString QQGroupDialog::groupNumber() {
    return ServiceConfig::value(QStringLiteral("QUILL_QQ_GROUP_NUMBER"));
}

// Both values are percent-encoded, since characters such as + / = & would otherwise change the
// query: "a+b=" becomes "a%2Bb%3D". Strict parsing turns a malformed text into an invalid URL
// instead of repairing it.
QUrl QQGroupDialog::joinUrl(const QString& key, const QString& authKey) {
    const QString text = QStringLiteral("https://qm.qq.com/cgi-bin/qm/qr?k=") +
                         QString::fromLatin1(QUrl::toPercentEncoding(key)) +
                         QStringLiteral("&jump_from=webapi&authKey=") +
                         QString::fromLatin1(QUrl::toPercentEncoding(authKey));
    return QUrl(text, QUrl::StrictMode);
}

QUrl QQGroupDialog::joinUrl() {
    const QString key = ServiceConfig::value(QStringLiteral("QUILL_QQ_GROUP_KEY"));
    // Without a key there is no link at all, whereas an empty auth key still gives one, ending in
    // "authKey=".
    if (key.isEmpty())
        return {};
    return joinUrl(key, ServiceConfig::value(QStringLiteral("QUILL_QQ_GROUP_AUTH_KEY")));
}

QUrl QQGroupDialog::wechatUrl() {
    return UrlOpener::parseWebUrl(ServiceConfig::value(QStringLiteral("QUILL_WECHAT_GROUP_URL")))
        .value_or(QUrl());
}

void QQGroupDialog::copyGroupNumber() {
    // Tested before the clipboard is touched, so what the user copied earlier is not replaced by
    // an empty text.
    if (groupNumber().isEmpty()) {
        HUDUtil::showToast(unavailable);
        return;
    }
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(groupNumber());
    HUDUtil::showToast(copied);
}

quint64 QQGroupDialog::show(OverlayHost& host) const {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* number = new ThemedLabel(groupNumber(), 12, [] { return ThemeUtil::subtitleColor(); });
    SettingsListItemWidget::Fields qq;
    qq.title = QStringLiteral("QQ群");
    qq.element = number;
    qq.trailing = rowButtons({{QStringLiteral("拷贝"), [] { copyGroupNumber(); }},
                              {QStringLiteral("进入"), [] { openSilently(joinUrl()); }}});
    qq.titleWidth = 50;
    column->addWidget(new SettingsListItemWidget(std::move(qq)));
    SettingsListItemWidget::Fields wechat;
    wechat.title = QStringLiteral("微信群");
    wechat.trailing = rowButtons({{QStringLiteral("进入"), [] { openSilently(wechatUrl()); }}});
    wechat.titleWidth = 50;
    column->addWidget(new SettingsListItemWidget(std::move(wechat)));
    auto* card = new DialogCard(QStringLiteral("作家交流群"), body);
    // The card's width includes its shadow, so the margin is added on both sides to leave 400 px
    // visible. A margin of 10, for instance, would make it 420.
    card->setFixedWidth(400 + 2 * DialogCard::shadowMargin);
    DialogOptions options;
    // A click beside the card does not close it.
    options.clickMaskDismiss = false;
    return host.showDialog(card, options);
}
