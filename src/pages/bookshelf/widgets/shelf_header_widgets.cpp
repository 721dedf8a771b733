/*
 * Draws the controls of the shelf pages' headers and builds the row that holds them. Each control
 * is a MouseHover that fixes its size from its text and repaints when the hover changes. Its
 * paintEvent then puts the icon and the text at fixed offsets, so the sum in the size and the
 * offsets in the painting must be changed together.
 */
#include "pages/bookshelf/widgets/shelf_header_widgets.h"

#include "appearance/theme_util.h"
#include "base/text_util.h"
#include "pages/bookshelf/widgets/bookshelf_navigator.h"
#include "widget/pixel_font.h"
#include "widget/svg_asset_widget.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace {
void paintHoverGround(QPainter& p, const QWidget* w) {
    p.setPen(Qt::NoPen);
    p.setBrush(ThemeUtil::pageBgColor());
    p.drawRoundedRect(QRectF(w->rect()), 5, 5);
}
} // namespace

ShelfMoreButton::ShelfMoreButton() {
    setAccessibleName(text());
    setFont(pixelSized(font(), 13));
    setCursor(Qt::PointingHandCursor);
    // The text is drawn from x = 28, so the 36 px added to its width leave 8 px free on the right.
    setFixedSize(20 + fontMetrics().horizontalAdvance(text()) + 16, 30);
    connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
}

void ShelfMoreButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHovered())
        paintHoverGround(p, this);
    // The icon is rendered for the screen's pixel ratio to stay sharp; if that gives a null image,
    // the text is still drawn in its place.
    const QImage icon = SvgAssetWidget::render(QStringLiteral("assets/svgs/more.svg"), 16,
                                               ThemeUtil::titleColor(), devicePixelRatioF());
    if (!icon.isNull())
        p.drawImage(QPointF(8, (height() - 16) / 2.0), icon);
    p.setPen(ThemeUtil::titleColor());
    p.drawText(QRect(28, 0, width() - 28, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

ShelfBackButton::ShelfBackButton(const QString& title, QFont::Weight weight)
    : title_(title) {
    setAccessibleName(QStringLiteral("返回"));
    QFont f = pixelFont(font(), 22, weight);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    setOnTap([this](QWidget*, QPoint) {
        // The navigator is looked up at the click, since the button has no parent yet while it is
        // being built. Without a navigator the click does nothing.
        if (auto* nav = BookshelfNavigator::of(this))
            nav->pop();
    });
    fit();
}

void ShelfBackButton::setTitle(const QString& title) {
    title_ = title;
    fit();
    update();
}

void ShelfBackButton::fit() {
    // A group's name comes from the sync: one of any length takes at most this much of the header.
    constexpr int widest = 480;
    // The title is cut before it is measured, and the min below holds the limit in any case.
    const qreal text = QFontMetricsF(font()).horizontalAdvance(TextUtil::cutToFit(title_, font(), widest));
    // Left margin, arrow, gap, text and right margin: a text 99.3 px wide is rounded up to 100 and
    // gives a width of 144.
    setFixedSize(8 + 20 + 6 + std::min(widest, int(std::ceil(text))) + 10, 40);
}

void ShelfBackButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isHovered())
        paintHoverGround(p, this);
    const QImage icon = SvgAssetWidget::render(QStringLiteral("assets/svgs/arrow_left.svg"), 20,
                                               ThemeUtil::titleColor(), devicePixelRatioF());
    if (!icon.isNull())
        p.drawImage(QPointF(8, (height() - 20) / 2.0), icon);
    p.setPen(ThemeUtil::titleColor());
    // 44 is the 34 px before the text and the 10 px after it, so a title that fit() left whole
    // gets its full width here and one over the limit is elided.
    p.drawText(QRect(34, 0, width() - 34, height()), Qt::AlignLeft | Qt::AlignVCenter,
               TextUtil::elided(title_, font(), width() - 44));
}

ShelfHeaderAction::ShelfHeaderAction(const QString& icon, const QString& text, ColorSource color)
    : icon_(icon)
    , text_(text)
    , color_(std::move(color)) {
    setAccessibleName(text);
    QFont f = pixelFont(font(), 12, QFont::Medium);
    setFont(f);
    // The first three numbers add up to 25, where paintEvent starts the text; the last 8 px are
    // the right margin.
    setFixedSize(8 + 12 + 5 + fontMetrics().horizontalAdvance(text_) + 8, 30);
    connect(this, &MouseHover::hoverChanged, this, [this] { update(); });
    // Called for the cursor, which is set nowhere else.
    setActive(true);
}

void ShelfHeaderAction::setActive(bool active) {
    active_ = active;
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QColor ShelfHeaderAction::currentColor() const {
    // The source is asked at each paint, so a changed colour shows at the next repaint. It must
    // hold a callable, as calling an empty one throws.
    return active_ ? color_() : ThemeUtil::subtitleColor();
}

void ShelfHeaderAction::mousePressEvent(QMouseEvent* event) {
    // An inactive action keeps the press and the release from MouseHover, so no tap comes of them.
    // The event stays accepted and does not go on to the parent.
    if (active_)
        MouseHover::mousePressEvent(event);
}

void ShelfHeaderAction::mouseReleaseEvent(QMouseEvent* event) {
    if (active_)
        MouseHover::mouseReleaseEvent(event);
}

void ShelfHeaderAction::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (active_ && isHovered())
        paintHoverGround(p, this);
    const QColor color = currentColor();
    const QImage icon = SvgAssetWidget::render(icon_, 12, color, devicePixelRatioF());
    if (!icon.isNull())
        p.drawImage(QPointF(8, (height() - 12) / 2.0), icon);
    p.setPen(color);
    p.drawText(QRect(25, 0, width() - 25, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

QWidget* makeShelfHeader(QWidget* left, const QList<QWidget*>& right, int rightSpacing) {
    auto* header = new QWidget;
    header->setFixedHeight(100);
    auto* row = new QHBoxLayout(header);
    // The 26 px on top push the controls down: they are centred in the lower 74 px, around y = 63.
    row->setContentsMargins(30, 26, 30, 0);
    row->setSpacing(rightSpacing);
    if (left)
        row->addWidget(left, 0, Qt::AlignVCenter);
    // The stretch takes the free width, so the right-hand controls stay at the right edge even
    // when `left` is null.
    row->addStretch(1);
    for (QWidget* w : right)
        row->addWidget(w, 0, Qt::AlignVCenter);
    return header;
}
