/*
 * Lays out and paints the parts a settings page is made of: rows, their button, the tab header and
 * the separator line. A row is assembled once in its constructor from a Fields value, and
 * afterwards setValue changes just the value label. The painted widgets ask ThemeUtil for their
 * colours in each paintEvent, so a repaint is enough to pick up another theme.
 */
#include "widget/settings_list_item_widget.h"

#include "appearance/theme_util.h"
#include "widget/mouse_hover.h"
#include "widget/pixel_font.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {
// Passed to the value label as a function, not as a colour, so the dark or light choice is made
// when the label asks.
QColor valueColor() {
    return ThemeUtil::isDarkMode() ? QColor::fromRgba(0xFF808080) : QColor::fromRgba(0xFFBDBEC2);
}
} // namespace

SettingsRowButton::SettingsRowButton(const QString& text, QWidget* parent)
    : MouseHover(parent)
    , text_(text) {
    setAccessibleName(text);
    setFixedSize(76, 30);
    setCursor(Qt::PointingHandCursor);
    setFont(pixelSized(font(), 12));
}

void SettingsRowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 5, 5);
    p.fillPath(path, ThemeUtil::titleColor());
    p.setPen(ThemeUtil::containerColor());
    p.drawText(rect(), Qt::AlignCenter, text_);
}

SettingsListItemWidget::SettingsListItemWidget(Fields fields, QWidget* parent)
    : QWidget(parent)
    , buttonText_(fields.buttonText) {
    setFixedHeight(int(fields.height));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* title = new ThemedLabel(fields.title, 14, [] { return ThemeUtil::titleColor(); });
    title->setFixedWidth(int(fields.titleWidth));
    row->addWidget(title);
    row->addSpacing(20);
    if (fields.element)
        row->addWidget(fields.element);
    // Parented before it is shown: a shown widget without a parent is a window of its own.
    value_ = new ThemedLabel(fields.value, 12, valueColor, this);
    // An empty value hides the label but keeps it in the layout, so setValue can bring it back in
    // the same place.
    value_->setVisible(!fields.value.isEmpty());
    row->addWidget(value_);
    // Takes up the free width, which pushes the trailing element and the button to the right edge.
    row->addStretch(1);
    if (fields.trailing)
        row->addWidget(fields.trailing);
    // Without a tap button_ stays null, though buttonText() still returns the caption given.
    if (fields.buttonTap) {
        auto* button = new SettingsRowButton(fields.buttonText);
        button->setOnTap([tap = fields.buttonTap](QWidget*, QPoint) { tap(); });
        button_ = button;
        row->addWidget(button);
    }
}

namespace {
// Leaves the other fields at their defaults, so such a row is 54 high with an 80-px title box and
// has no button.
SettingsListItemWidget::Fields titleAndValue(const QString& title, const QString& value) {
    SettingsListItemWidget::Fields fields;
    fields.title = title;
    fields.value = value;
    return fields;
}
} // namespace

SettingsListItemWidget::SettingsListItemWidget(const QString& title, const QString& value, QWidget* parent)
    : SettingsListItemWidget(titleAndValue(title, value), parent) {}

void SettingsListItemWidget::setValue(const QString& value) {
    value_->setText(value);
    value_->setVisible(!value.isEmpty());
}

SettingsTabHeader::SettingsTabHeader(const QString& title, QWidget* parent)
    : QWidget(parent)
    , title_(title) {
    setFixedHeight(52);
}

void SettingsTabHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont f = pixelFont(font(), 18, QFont::DemiBold);
    p.setFont(f);
    p.setPen(ThemeUtil::titleColor());
    // The title is centred in the top 40 of the 52 px, clear of the line drawn in the last pixel
    // row.
    p.drawText(QRect(0, 0, width(), height() - 12), Qt::AlignLeft | Qt::AlignVCenter, title_);
    p.fillRect(QRect(0, height() - 1, width(), 1), ThemeUtil::containerSeparatorColor());
}

SettingsSeparator::SettingsSeparator(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(1);
}

void SettingsSeparator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ThemeUtil::containerSeparatorColor());
}
