/*
 * Wraps a frameless QLineEdit in a row and keeps its text to the permitted characters and length.
 * LineEditFilter handles edits with the same allowed() rule that filter() applies to whole texts,
 * and setText() filters before the edit sees the text. The constructor relays a change to owners
 * only if filter() would leave it as it is. Colours are read again at each paint of the edit.
 */
#include "widget/underline_text_field.h"

#include "appearance/theme_util.h"
#include "widget/line_edit_filter.h"
#include "widget/pixel_font.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>

UnderlineTextField::UnderlineTextField(const QString& hintText, int maxLength, Kind kind, QWidget* parent)
    : QWidget(parent)
    , edit_(new QLineEdit)
    , maxLength_(maxLength)
    , kind_(kind) {
    setFixedHeight(50);
    auto* row = new QHBoxLayout(this);
    // The bottom pixel stays free for the separator line that paintEvent() draws.
    row->setContentsMargins(0, 0, 0, 1);
    row->setSpacing(0);
    edit_->setFrame(false);
    edit_->setTextMargins(0, 0, 0, 0);
    edit_->setPlaceholderText(hintText);
    edit_->setAccessibleName(hintText);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit_->setFont(pixelSized(edit_->font(), 14));
    edit_->installEventFilter(this);
    applyColors();
    row->addWidget(edit_, 1);
    new LineEditFilter(edit_, maxLength, [kind](const QString& text) { return allowed(text, kind); });
    // Owners see only filtered text: an edit arrives unfiltered first and is replaced at once.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Filtering a filtered text changes nothing, so equality means the text is acceptable: in
        // a number field "12a" is held back and "12" is passed on.
        if (filter(text, maxLength_, kind_) == text)
            Q_EMIT textChanged(text);
    });
}

QString UnderlineTextField::allowed(const QString& text, Kind kind) {
    QString out = text;
    out.remove(QLatin1Char(' '));
    // Only ASCII digits stay; full-width digits and those of other scripts, which QChar::isDigit()
    // would accept, are removed.
    if (kind == Kind::number)
        out.removeIf([](QChar c) { return c < QLatin1Char('0') || c > QLatin1Char('9'); });
    return out;
}

QString UnderlineTextField::filter(const QString& text, int maxLength, Kind kind) {
    QString out = allowed(text, kind);
    // The cut comes after the removal, so dropped characters use up no length: "1 2 3" with a
    // maximum of 2 becomes "12". A negative maximum means no limit. The length counts UTF-16
    // units.
    if (maxLength >= 0 && out.size() > maxLength)
        out.truncate(maxLength);
    return out;
}

QString UnderlineTextField::text() const {
    return edit_->text();
}

void UnderlineTextField::setText(const QString& text) {
    edit_->setText(filter(text, maxLength_, kind_));
}

void UnderlineTextField::setObscureText(bool obscure) {
    edit_->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

void UnderlineTextField::setFieldEnabled(bool enabled) {
    // Read-only leaves the edit itself enabled; without a focus policy, neither Tab nor a click
    // puts the cursor in it.
    edit_->setReadOnly(!enabled);
    edit_->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
}

void UnderlineTextField::setSuffix(QWidget* suffix) {
    // The cast relies on the constructor having installed a QHBoxLayout. The edit has the only
    // stretch, so it takes the spare width.
    static_cast<QHBoxLayout*>(layout())->addWidget(suffix);
}

void UnderlineTextField::applyColors() {
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, ThemeUtil::titleColor());
    pal.setColor(QPalette::PlaceholderText, ThemeUtil::placeholderColor());
    edit_->setPalette(pal);
}

bool UnderlineTextField::eventFilter(QObject* watched, QEvent* event) {
    // The event is observed, not consumed, so the edit goes on to paint with the palette just set.
    if (watched == edit_ && event->type() == QEvent::Paint)
        applyColors(); // follows the appearance, read when drawn
    return QWidget::eventFilter(watched, event);
}

void UnderlineTextField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), ThemeUtil::containerSeparatorColor());
}
