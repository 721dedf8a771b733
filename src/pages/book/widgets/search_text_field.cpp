/*
 * Ties a line edit to a text controller in both directions and paints the field's ground under the
 * text. Typing reaches the controller through textChanged, and its changes come back through
 * valueChanged and syncFromModel. guard_ is shared by both paths, so a write in one direction does
 * not start one in the other. The palette's base is transparent because QLineEdit paints last,
 * over the ground drawn here.
 */
#include "pages/book/widgets/search_text_field.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "pages/book/widgets/editor_bars_common.h"
#include "widget/pixel_font.h"
#include "widget/text_editor_controller/rich_text_editing_controller.h"

#include <QPainter>
#include <QPainterPath>

SearchTextField::SearchTextField(RichTextEditingController* model, const QString& hint, Look look,
                                 QWidget* parent)
    : QLineEdit(parent)
    , model_(model)
    , look_(look) {
    setFrame(false);
    setPlaceholderText(hint);
    setAccessibleName(hint);
    setTextMargins(10, 0, 10, 0);
    setFont(pixelSized(font(), 12));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    applyPalette();
    // The first text is taken before textChanged is connected, so it is not written back to the
    // controller.
    syncFromModel();
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (guard_ || !model_ || model_->text() == text)
            return;
        guard_ = true;
        model_->setText(text);
        guard_ = false;
    });
    connect(ThemeUtil::notifier(), &ThemeNotifier::themeChanged, this, &SearchTextField::applyPalette);
    if (model_)
        connect(model_, &RichTextEditingController::valueChanged, this, &SearchTextField::syncFromModel);
}

void SearchTextField::syncFromModel() {
    // setText moves the cursor to the end and drops the undo history, so a signal that brings no
    // different text must not reach it.
    if (guard_ || !model_ || model_->text() == text())
        return;
    guard_ = true;
    setText(model_->text());
    guard_ = false;
}

void SearchTextField::applyPalette() {
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, ThemeUtil::titleColor());
    p.setColor(QPalette::PlaceholderText, ThemeUtil::placeholderColor());
    setPalette(p);
}

void SearchTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The frame depends on the focus, so the whole field is repainted.
    update();
}

void SearchTextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    update();
}

void SearchTextField::paintEvent(QPaintEvent* event) {
    // Without a ground of its own the hint lies on the side panel's, which a picture may make
    // dark or busy: its colour follows that ground, read when drawn.
    if (!look_.fillPageColor) {
        const QColor hint = EditorBars::readableOnBand(look_.config, ThemeUtil::placeholderColor());
        // Setting a palette asks for another paint; doing it only for a different colour keeps the
        // field from repainting without end.
        if (palette().color(QPalette::PlaceholderText) != hint) {
            QPalette p = palette();
            p.setColor(QPalette::PlaceholderText, hint);
            setPalette(p);
        }
    }
    {
        // This painter must end with its block, since QLineEdit opens its own on the same widget
        // below.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 1 px pen is centred on its path. In a field 100 wide the box runs from 0.5 to 99.5, so
        // the stroke fills whole pixels at both edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, look_.radius, look_.radius);
        if (look_.fillPageColor)
            p.fillPath(path, ThemeUtil::pageBgColor());
        // Focus wins over the separator border; a filled field without focus has no border.
        if (hasFocus()) {
            p.setPen(QPen(accentColor(), 1));
            p.drawRoundedRect(box, look_.radius - 1, look_.radius - 1);
        } else if (!look_.fillPageColor) {
            p.setPen(QPen(ThemeUtil::containerSeparatorColor().darker(110), 1));
            p.drawRoundedRect(box, look_.radius, look_.radius);
        }
    }
    QLineEdit::paintEvent(event);
}
