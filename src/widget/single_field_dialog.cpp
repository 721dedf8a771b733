#include "widget/single_field_dialog.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "services/book_io/book_marker_format.h"
#include "widget/dialog_card.h"
#include "widget/overlay/overlay_host.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>

quint64 SingleFieldDialog::show() const {
    OverlayHost* host = OverlayHost::current();
    if (!host)
        return 0;
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit(initialText);
    field->setPlaceholderText(hint);
    field->setFrame(false);
    field->setMinimumHeight(40);
    field->setStyleSheet(
        QStringLiteral("QLineEdit{background:transparent;border:none;border-bottom:1px solid %1;"
                       "font-size:14px;color:%2;}")
            .arg(ThemeUtil::containerSeparatorColor().name(QColor::HexArgb),
                 ThemeUtil::titleColor().name(QColor::HexArgb)));
    if (obscure)
        field->setEchoMode(QLineEdit::Password);
    if (keyboardType == KeyboardType::number)
        field->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    else if (keyboardType == KeyboardType::decimal) // digits with at most one decimal point
        field->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), field));
    row->addWidget(field, 1);
    if (maxLength >= 0) {
        field->setMaxLength(maxLength);
        const int limit = maxLength;
        auto* counter = new ThemedLabel(QString(), 12, [] { return ThemeUtil::subtitleColor(); });
        const auto update = [counter, field, limit] {
            counter->setText(QStringLiteral("%1/%2").arg(field->text().size()).arg(limit));
        };
        update();
        QObject::connect(field, &QLineEdit::textChanged, counter, update);
        row->addWidget(counter);
    }
    auto* card = new DialogCard(title, body);
    DialogButton* confirm = card->addButton(confirmText, DialogButton::Kind::confirm, {});
    const auto callbackCopy = callback;
    const auto submit = [field, callbackCopy](QWidget* inside) {
        const QString text = BookMarkerFormat::trimmed(field->text());
        if (text.isEmpty()) {
            HUDUtil::showToast(SingleFieldDialog::emptyInput);
            return;
        }
        if (auto* h = OverlayHost::current())
            h->closeThen(inside, [callbackCopy, text] {
                if (callbackCopy)
                    callbackCopy(text);
            });
    };
    confirm->setOnTap([submit](QWidget* self, QPoint) { submit(self); });
    QObject::connect(field, &QLineEdit::returnPressed, confirm, [submit, confirm] { submit(confirm); });
    DialogOptions options;
    options.clickMaskDismiss = true;
    const auto id = host->showDialog(card, options);
    field->setFocus();
    return id;
}
