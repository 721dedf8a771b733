/*
 * Builds the rows of the settings panels: a title on the left and a switch, arrow, slider or
 * dropdown on the right, plus a grid line chooser and a divider. User input leaves through
 * callbacks given at construction. Values come back through setters, which for the sliders,
 * dropdown and grid line cells change the display without calling those callbacks, so an owner can
 * refresh a row from its settings without a loop. The dropdown and the grid line cells keep
 * showing the old choice after a tap until their setter is called.
 */
#include "pages/book/widgets/settings/setting_items.h"

#include "appearance/accent_color.h"

#include "appearance/theme_util.h"
#include "base/text_util.h"
#include "pages/book/logics/editor_band_colors.h"
#include "widget/custom_switch.h"
#include "widget/dropdown_dialog.h"
#include "widget/mouse_hover.h"
#include "widget/overlay/overlay_host.h"
#include "widget/pixel_font.h"
#include "widget/svg_asset_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The cast holds only for a SettingRow, whose constructor installs a QHBoxLayout.
QHBoxLayout* rowLayout(QWidget* row) {
    return static_cast<QHBoxLayout*>(row->layout());
}

// A box drawn by a function, for cells whose look is a few strokes.
class PaintedBox : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QRect&)>;
    // The painter is called on every paint without a check, so it must not be empty.
    explicit PaintedBox(Painter painter, QWidget* parent = nullptr)
        : QWidget(parent)
        , painter_(std::move(painter)) {
        // Mouse events pass through to the widget around the box, which handles the tap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        painter_(p, rect());
    }

private:
    Painter painter_;
};
} // namespace

// Leaves the layout with the title at index 0 and the stretch at index 1; ArrowItem inserts by
// these positions.
SettingRow::SettingRow(const QString& title, QWidget* parent)
    : QWidget(parent)
    , title_(new ThemedLabel(title, 13, [] { return ThemeUtil::titleColor(); })) {
    setFixedHeight(rowHeight);
    title_->setWeight(QFont::Medium);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(sidePadding, 0, sidePadding, 0);
    row->setSpacing(0);
    row->addWidget(title_);
    row->addStretch(1);
}

QString SettingRow::title() const {
    return title_->text();
}

// Appended after the stretch, which pushes the control to the right edge. The layout makes the row
// its parent, so the row owns it.
void SettingRow::addTrailing(QWidget* control) {
    rowLayout(this)->addWidget(control, 0, Qt::AlignVCenter);
}

// --- SwitchItem ---

SwitchItem::SwitchItem(const QString& title, bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : SettingRow(title, parent)
    , switch_(new CustomSwitch(value, std::move(onChanged))) {
    switch_->setAccessibleName(title);
    addTrailing(switch_);
}

void SwitchItem::setValue(bool value) {
    switch_->setValue(value);
}

// --- ArrowItem ---

ArrowItem::ArrowItem(const QString& title, const QString& valueText, std::function<void()> onTap,
                     EditorConfigLogic* config, QWidget* parent)
    : SettingRow(title, parent)
    , value_(new ThemedLabel(valueText, 10, EditorBars::quietTextOf(config)))
    , onTap_(std::move(onTap)) {
    // The whole row is the control.
    setAccessibleName(title);
    setAccessibleDescription(valueText);
    auto* row = rowLayout(this);
    // title, 10 px, the value text, free space, the arrow
    row->insertSpacing(1, 10);
    // insertSpacing has moved the stretch from index 1 to 2, so inserting at 2 puts the value
    // right after the gap and leaves the stretch before the arrow.
    row->insertWidget(2, value_);
    addTrailing(new SvgAssetWidget(QStringLiteral("assets/svgs/arrow_right.svg"), 14,
                                   EditorBars::quietTextOf(config)));
}

// The label and the accessible description carry the same text and change together.
void ArrowItem::setValueText(const QString& text) {
    value_->setText(text);
    setAccessibleDescription(text);
}

QString ArrowItem::valueText() const {
    return value_->text();
}

void ArrowItem::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
}

// A tap needs press and release of the left button with the release inside the row; dragging out
// cancels it.
void ArrowItem::mouseReleaseEvent(QMouseEvent* event) {
    const bool tapped =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (tapped && onTap_) {
        // Called through a copy, so the function stays alive even if the call destroys this row.
        // Nothing of the row is used afterwards.
        auto callback = onTap_;
        callback();
    }
}

// --- SettingSlider ---

SettingSlider::SettingSlider(double value, QWidget* parent)
    : QWidget(parent)
    , value_(std::clamp(value, 0.0, 100.0)) {
    setFixedSize(100, 2 * thumbRadius + 8);
}

// Emits no signal, unlike moveTo, so showing a stored value is not taken for a user's change.
void SettingSlider::setValue(double value) {
    value_ = std::clamp(value, 0.0, 100.0);
    update();
}

// The track is inset by the thumb's radius at both ends so the thumb is never cut off. On the 100
// px wide slider, value 50 is at x 50 whatever the radius.
double SettingSlider::xOf(double value) const {
    return thumbRadius + (width() - 2.0 * thumbRadius) * value / 100.0;
}

// The inverse of xOf; a point beyond either end of the track gives 0 or 100.
double SettingSlider::valueAt(double x) const {
    const double span = width() - 2.0 * thumbRadius;
    return std::clamp((x - thumbRadius) / span * 100.0, 0.0, 100.0);
}

// Signals only a real change: dragging on past the end clamps to 100 each time and emits nothing
// more.
void SettingSlider::moveTo(double value) {
    value = std::clamp(value, 0.0, 100.0);
    if (value == value_)
        return;
    value_ = value;
    update();
    Q_EMIT moved(value_);
}

void SettingSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    const double x = event->position().x();
    const double thumb = xOf(value_);
    // A press on the thumb keeps its distance to the centre, so the value does not jump. With the
    // thumb at 50 and the press at 53, moving the pointer to 63 puts the thumb at 60. A press
    // elsewhere brings the thumb to the pointer at once.
    if (std::abs(x - thumb) <= thumbRadius) {
        grabOffset_ = x - thumb;
        return;
    }
    grabOffset_ = 0;
    moveTo(valueAt(x));
}

void SettingSlider::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_)
        moveTo(valueAt(event->position().x() - grabOffset_));
}

// Sent at the end of each drag, also when the value ended where it began; listeners compare for
// themselves.
void SettingSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    Q_EMIT released();
}

void SettingSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cy = height() / 2.0;
    const double thumb = xOf(value_);
    p.fillRect(QRectF(thumbRadius, cy - 1, width() - 2.0 * thumbRadius, 2),
               ThemeUtil::containerShadowColor());
    // Drawn over the full track, so the part left of the thumb shows the accent colour.
    p.fillRect(QRectF(thumbRadius, cy - 1, thumb - thumbRadius, 2), accentColor());
    p.setPen(Qt::NoPen);
    p.setBrush(accentColor());
    p.drawEllipse(QPointF(thumb, cy), thumbRadius, thumbRadius);
}

// --- SliderItem / DelayedSliderItem ---

SliderItem::SliderItem(const QString& title, double value, std::function<void(double)> onChanged,
                       QWidget* parent)
    : SettingRow(title, parent)
    , slider_(new SettingSlider(value)) {
    slider_->setAccessibleName(title);
    addTrailing(slider_);
    // Runs on every step of a drag; DelayedSliderItem is the row that waits for the release.
    connect(slider_, &SettingSlider::moved, this, [onChanged = std::move(onChanged)](double v) {
        if (onChanged)
            onChanged(v);
    });
}

void SliderItem::setValue(double value) {
    slider_->setValue(value);
}

// Compares two values: value_ is the one last given by the owner, internalValue_ follows the drag.
// From 30, a drag to 45 calls onCommit(45) on release, while a drag to 45 and back to 30 calls
// nothing. A commit leaves value_ as it is; reset() is what moves it.
DelayedSliderItem::DelayedSliderItem(const QString& title, double value, std::function<void(double)> onCommit,
                                     QWidget* parent)
    : SettingRow(title, parent)
    , slider_(new SettingSlider(value))
    , value_(value)
    , internalValue_(value)
    , onCommit_(std::move(onCommit)) {
    slider_->setAccessibleName(title);
    addTrailing(slider_);
    connect(slider_, &SettingSlider::moved, this, [this](double v) { internalValue_ = v; });
    connect(slider_, &SettingSlider::released, this, [this] {
        if (internalValue_ != value_ && onCommit_) {
            auto callback = onCommit_;
            callback(internalValue_);
        }
    });
}

// Sets both values and the thumb together; otherwise the next release would be compared with an
// outdated value.
void DelayedSliderItem::reset(double value) {
    value_ = value;
    internalValue_ = value;
    slider_->setValue(value);
}

// --- DropdownSelectorItem ---

DropdownSelectorItem::DropdownSelectorItem(const QString& title, const QStringList& values, int selectedIndex,
                                           int listWidth, std::function<void(int)> onSelected,
                                           QWidget* parent)
    : SettingRow(title, parent)
    , values_(values)
    , selectedIndex_(selectedIndex)
    , listWidth_(listWidth)
    , onSelected_(std::move(onSelected))
    , box_(new MouseHover) {
    box_->setFixedSize(110, 30);
    box_->setCursor(Qt::PointingHandCursor);
    // The box is named by its row; what it shows is its description.
    box_->setAccessibleName(title);
    box_->setAccessibleDescription(shownText());
    // The text, line colour and theme colour are read at paint time, so the setters only have to
    // ask for a repaint. Text is cut at 90 px and the 18 px arrow starts at 92 in the 110 px box,
    // so they do not overlap.
    auto* face = new PaintedBox([this](QPainter& p, const QRect& r) {
        p.fillRect(QRect(0, r.height() - 1, r.width(), 1), lineColor_);
        const QFont f = pixelSized(font(), 14);
        p.setFont(f);
        p.setPen(ThemeUtil::titleColor());
        const QString text = TextUtil::elided(shownText(), f, 90);
        p.drawText(QRect(0, 0, 90, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        const QImage arrow = SvgAssetWidget::render(QStringLiteral("assets/svgs/arrow_drop_down.svg"), 18,
                                                    ThemeUtil::titleColor(), devicePixelRatioF());
        if (!arrow.isNull())
            p.drawImage(QRectF(r.width() - 18, (r.height() - 18) / 2.0, 18, 18), arrow);
    });
    box_->setContent(face);
    addTrailing(box_);
    QPointer<DropdownSelectorItem> self(this);
    // The list and selection are read at the tap, so the dropdown opens with what the last
    // setValues gave.
    box_->setOnTap([self](QWidget* element, QPoint) {
        if (!self)
            return;
        DropdownDialog dropdown;
        dropdown.target = element;
        dropdown.items = self->values_;
        dropdown.selectedIndex = self->selectedIndex_;
        dropdown.rowHeight = 40;
        dropdown.visibleRows = 6;
        dropdown.width = self->listWidth_;
        // Guarded again, because the row may be gone by the time an entry is chosen.
        dropdown.callback = [self](int index) {
            if (self && self->onSelected_) {
                auto callback = self->onSelected_;
                callback(index);
            }
        };
        showOnHostOf(self, dropdown);
    });
}

void DropdownSelectorItem::setValues(const QStringList& values, int selectedIndex) {
    values_ = values;
    selectedIndex_ = selectedIndex;
    box_->setAccessibleDescription(shownText());
    box_->update();
    if (box_->content())
        box_->content()->update();
}

void DropdownSelectorItem::setLineColor(const QColor& color) {
    lineColor_ = color;
    if (box_->content())
        box_->content()->update();
}

// An index outside the list, such as -1 or 3 with three values, shows an empty box.
QString DropdownSelectorItem::shownText() const {
    return selectedIndex_ >= 0 && selectedIndex_ < values_.size() ? values_.at(selectedIndex_) : QString();
}

// --- GridLineSelectorItem ---

GridLineSelectorItem::GridLineSelectorItem(int selectedStyle, std::function<void(int)> onTap,
                                           const QColor& frameColor, EditorConfigLogic* config,
                                           QWidget* parent)
    : QWidget(parent)
    , selected_(selectedStyle)
    , frameColor_(frameColor) {
    auto* label =
        new ThemedLabel(QStringLiteral("点击开启网格线"), 11, EditorBars::quietTextOf(config), this);
    label->setWeight(QFont::Medium);
    label->move(SettingRow::sidePadding + 5, 0);
    label->resize(label->sizeHint());
    // Caption, a 10 px gap and 44 px cells; layoutCells places the cells from the bottom by the
    // same 44.
    setFixedHeight(label->sizeHint().height() + 10 + 44);
    // Styles 1 and 2 are solid, 3 and 4 dashed, and the even ones light. Any other selected style,
    // such as 0, leaves all four cells with the plain frame.
    for (int style = 1; style <= 4; ++style) {
        auto* cell = new MouseHover(this);
        cell->setCursor(Qt::PointingHandCursor);
        const bool solid = style <= 2;
        const bool light = style % 2 == 0;
        // Named by the line its icon shows.
        cell->setAccessibleName((light ? QStringLiteral("浅色") : QString()) +
                                (solid ? QStringLiteral("实线网格") : QStringLiteral("虚线网格")));
        cell->setContent(new PaintedBox([this, style, solid, light](QPainter& p, const QRect& r) {
            // Half a pixel in, so the 1 px pen lies inside the box and is not cut at its edge.
            const QRectF frame = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
            p.setPen(QPen(selected_ == style ? accentColor() : frameColor_, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(frame, 5, 5);
            QColor icon = light ? QColor::fromRgba(0xFFCCCCCC) : ThemeUtil::titleColor();
            if (light && ThemeUtil::isDarkMode())
                icon.setAlphaF(0.5);
            const QString path = solid ? QStringLiteral("assets/svgs/line_solid.svg")
                                       : QStringLiteral("assets/svgs/line_dotted.svg");
            const QImage image = SvgAssetWidget::render(path, 16, icon, devicePixelRatioF());
            if (!image.isNull()) {
                // Centred by logical size: at pixel ratio 2 an image 32 pixels wide counts as 16.
                const QSizeF size = image.deviceIndependentSize();
                const QPointF c = QRectF(r).center();
                p.drawImage(QRectF(c - QPointF(size.width() / 2, size.height() / 2), size), image);
            }
        }));
        cell->setOnTap([onTap, style](QWidget*, QPoint) {
            if (onTap)
                onTap(style);
        });
        cells_ << cell;
    }
    // Comes last, since it places only the cells already in the list.
    layoutCells();
}

void GridLineSelectorItem::setSelectedStyle(int style) {
    selected_ = style;
    for (auto* cell : cells_)
        cell->content()->update();
}

void GridLineSelectorItem::setFrameColor(const QColor& color) {
    frameColor_ = color;
    for (auto* cell : cells_)
        cell->content()->update();
}

void GridLineSelectorItem::resizeEvent(QResizeEvent*) {
    layoutCells();
}

// The 60 is three gaps of 20: with 260 px available each cell is 50 wide and the next starts 70
// further on. Below 60 px the cells get width 0.
void GridLineSelectorItem::layoutCells() {
    const int available = width() - 2 * SettingRow::sidePadding;
    const int cellWidth = std::max(0, (available - 60) / 4);
    const int top = height() - 44;
    for (int i = 0; i < cells_.size(); ++i)
        cells_[i]->setGeometry(SettingRow::sidePadding + i * (cellWidth + 20), top, cellWidth, 44);
}

// --- SettingDivider ---

SettingDivider::SettingDivider(std::function<QColor()> color, QWidget* parent)
    : QWidget(parent)
    , color_(std::move(color)) {
    setFixedHeight(1);
}

// The colour function is asked at each paint, so a repaint is enough to show a changed colour.
void SettingDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color_ ? color_() : QColor());
}
