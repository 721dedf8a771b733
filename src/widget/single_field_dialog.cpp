/*
 * Shows a card with one line edit and, when a length limit is set, a live counter beside it. Edits
 * pass through LineEditFilter, which gets its character rule from allowedBy. Confirm trims the
 * text, checks that it is not empty, asks the optional refuse function, and only then closes the
 * dialog and passes the text on.
 */
#include "widget/single_field_dialog.h"

#include "appearance/hud_util.h"
#include "appearance/theme_util.h"
#include "services/book_io/book_marker_format.h"
#include "widget/close_dialog_then.h"
#include "widget/dialog_card.h"
#include "widget/line_edit_filter.h"
#include "widget/overlay/overlay_host.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <memory>

// Returns a function that reduces a text to what the keyboard type takes. For plain text the
// function itself is empty, meaning no character rule.
LengthLimit::Allowed SingleFieldDialog::allowedBy(KeyboardType type) {
    // Compares with '0' to '9' instead of using isDigit, which would also let through digits of
    // other scripts. "1a2" becomes "12".
    if (type == KeyboardType::number)
        return [](QString text) { return text.removeIf([](QChar c) { return c < u'0' || c > u'9'; }); };
    if (type == KeyboardType::decimal) {
        return [](const QString& text) {
            // Keeps the longest valid start and drops all that follows: "12.5.3" becomes "12.5"
            // and "1a2" becomes "1". Each part may be empty, so the pattern matches any text, if
            // only with an empty capture.
            static const QRegularExpression prefix(QStringLiteral("^[0-9]*\\.?[0-9]*"));
            return prefix.match(text).captured();
        };
    }
    return {};
}

namespace {
// The 50-px row of the field and its counter, with the separator rule along its bottom.
class FieldRow : public QWidget {
public:
    FieldRow() {
        setFixedHeight(50);
        // The card's full width: 350 less its content margins.
        setFixedWidth(DialogCard::maxWidth - 60);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), ThemeUtil::containerSeparatorColor());
    }
};
} // namespace

quint64 SingleFieldDialog::show(OverlayHost& host) const {
    auto* body = new FieldRow;
    auto* row = new QHBoxLayout(body);
    // The bottom margin of 1 keeps the field and the counter off the rule that FieldRow paints
    // there.
    row->setContentsMargins(0, 0, 0, 1);
    auto* field = new QLineEdit(initialText);
    field->setPlaceholderText(hint);
    field->setAccessibleName(hint.isEmpty() ? title : hint);
    field->setFrame(false);
    field->setStyleSheet(
        QStringLiteral("QLineEdit{background:transparent;border:none;font-size:14px;color:%1;}")
            .arg(ThemeUtil::titleColor().name(QColor::HexArgb)));
    if (obscure)
        field->setEchoMode(QLineEdit::Password);
    // The hint merely suggests a keyboard to the input method; the filter below is what holds the
    // text to digits.
    if (keyboardType != KeyboardType::text)
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(field, 1);
    // Every edit goes through the filters; the initial text does not.
    new LineEditFilter(field, maxLength, allowedBy(keyboardType));
    const int limit = maxLength;
    if (maxLength != -1) {
        auto* counter = new ThemedLabel(QString(), 12, [] { return ThemeUtil::placeholderColor(); });
        counter->setObjectName(QStringLiteral("counter"));
        const auto update = [counter, field, limit] {
            counter->setText(QStringLiteral("%1/%2").arg(field->text().size()).arg(limit));
        };
        // Called once by hand, since the initial text was set before the connection: "abc" with a
        // limit of 20 starts at "3/20".
        update();
        QObject::connect(field, &QLineEdit::textChanged, counter, update);
        row->addWidget(counter);
    }
    auto* card = new DialogCard(title, body);
    card->addButton(QStringLiteral("取消"), DialogButton::Kind::cancel, {});
    DialogButton* confirm = card->addButton(confirmText, DialogButton::Kind::confirm, {});
    const auto callbackCopy = callback;
    const auto refuseCopy = refuse;
    confirm->setOnTap([field, callbackCopy, refuseCopy](QWidget* self, QPoint) {
        const QString text = BookMarkerFormat::trimmed(field->text());
        if (text.isEmpty()) {
            HUDUtil::showToast(SingleFieldDialog::emptyInput);
            return;
        }
        if (refuseCopy) {
            // No value means the text is accepted; a reason is shown and the field keeps what was
            // typed.
            if (const auto reason = refuseCopy(text)) {
                HUDUtil::showToast(*reason);
                return;
            }
        }
        closeDialogThen(self, callbackCopy, text);
    });
    DialogOptions options;
    options.clickMaskDismiss = true;
    const auto id = host.showDialog(card, options);
    // After the first frame, so the user can type at once.
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    return id;
}
