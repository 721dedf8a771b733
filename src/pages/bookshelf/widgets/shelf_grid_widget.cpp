/*
 * Lays shelf items out in a scrolling grid and paints the line under each cover. setCells takes
 * over the cells and calls relayout, which also runs on every resize: it computes a
 * ShelfGridLayout from the viewport's width, places the cells, hands each the layout through
 * applyLayout and sizes the canvas to match. The cover is a child widget of its cell, and the
 * counts overlay is a child of the cover, shown and hidden by its hover signal.
 */
#include "pages/bookshelf/widgets/shelf_grid_widget.h"

#include "appearance/theme_util.h"
#include "base/text_util.h"
#include "pages/bookshelf/widgets/book_list_item_widget.h"
#include "widget/mouse_hover.h"
#include "widget/pixel_font.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>

#include <cmath>

namespace {
// The translucent layer with a book's counts, shown while the pointer is over its cover.
class CountsOverlay : public QWidget {
public:
    explicit CountsOverlay(BookPtr book, QWidget* parent)
        : QWidget(parent)
        , book_(std::move(book)) {
        // The pointer must keep reaching the cover underneath; otherwise the overlay would take
        // the hover and the clicks as soon as it showed.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), BookListItemWidget::radius,
                            BookListItemWidget::radius);
        p.fillPath(path, QColor(0, 0, 0, veil));
        const QFont f = pixelSized(font(), 10);
        p.setFont(f);
        const QFontMetrics m(f);
        int y = 10;
        for (const auto& [label, value, unit] : ShelfCell::countRows(*book_)) {
            // Each row is drawn in three pieces because the value has its own colour; x moves on
            // by the width of each piece. y is the row's top, so the ascent is added to get the
            // baseline.
            int x = 8;
            p.setPen(Qt::white);
            p.drawText(x, y + m.ascent(), label);
            x += m.horizontalAdvance(label);
            p.setPen(QColor::fromRgba(0xFFFFD24D));
            p.drawText(x, y + m.ascent(), value);
            x += m.horizontalAdvance(value);
            p.setPen(Qt::white);
            p.drawText(x, y + m.ascent(), unit);
            y += m.height() + 3;
        }
    }

public:
    // The alpha of the black fill, read at each paint; 64 of 255 darkens the cover by about a
    // quarter.
    int veil = 64;

private:
    BookPtr book_;
};

// A null pointer in the item gives an empty name.
QString nameOf(const ShelfItem& item) {
    return std::visit([](const auto& p) { return p ? QString(p->name) : QString(); }, item);
}
} // namespace

ShelfCell::ShelfCell(ShelfItem item, bool showName, bool showCounts, QWidget* parent)
    : QWidget(parent)
    , item_(std::move(item))
    , showName_(showName)
    , cover_(new MouseHover(this)) {
    // item_ is used from here on, because the parameter was moved from in the initialiser list.
    cover_->setContent(new BookListItemWidget(item_));
    cover_->setCursor(Qt::PointingHandCursor);
    cover_->setAccessibleName(nameOf(item_));
    const auto* book = std::get_if<BookPtr>(&item_);
    // A group, a null book or showCounts off leaves counts_ null, so the other methods check it
    // before use.
    if (showCounts && book && *book) {
        counts_ = new CountsOverlay(*book, cover_);
        counts_->hide();
        connect(cover_, &MouseHover::hoverChanged, counts_, [this](bool hovered) {
            // The overlay is in no layout, so it is fitted to the cover again at each hover change
            // and raised above the cover's content.
            counts_->setGeometry(cover_->rect());
            counts_->setVisible(hovered);
            counts_->raise();
        });
    }
    setFont(pixelSized(font(), 13));
}

bool ShelfCell::countsVisible() const {
    // isHidden tells the overlay's own state; isVisible would also be false while a parent is
    // hidden.
    return counts_ && !counts_->isHidden();
}

QList<std::tuple<QString, QString, QString>> ShelfCell::countRows(const BookEntity& book) {
    return {
        {QStringLiteral("分卷: "), QString::number(book.volumeCount), QStringLiteral("卷")},
        {QStringLiteral("章节: "), QString::number(book.chapterCount), QStringLiteral("章")},
        {QStringLiteral("大纲: "), QString::number(book.outlineCount), QStringLiteral("章")},
        {QStringLiteral("总字数: "), QString::number(book.chapterWordCount + book.outlineWordCount),
         QString()},
        {QStringLiteral("正文字数: "), QString::number(book.chapterWordCount), QString()},
        {QStringLiteral("大纲字数: "), QString::number(book.outlineWordCount), QString()},
    };
}

void ShelfCell::applyLayout(const ShelfGridLayout& layout) {
    coverHeight_ = layout.coverHeight();
    // The width is cut to an int just as relayout cuts the cell's, so the cover spans the whole
    // cell.
    cover_->setGeometry(0, 0, int(layout.cellWidth), int(std::round(coverHeight_)));
    if (counts_)
        counts_->setGeometry(cover_->rect());
    update();
}

void ShelfCell::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void ShelfCell::setCountsVeil(int alpha) {
    // The constructor stores nothing but a CountsOverlay in counts_, which makes the static cast
    // valid; null stays null.
    if (auto* overlay = static_cast<CountsOverlay*>(counts_))
        overlay->veil = alpha;
}

void ShelfCell::paintEvent(QPaintEvent*) {
    // A caption wins over the name, even with showName_ off; setting an empty one brings the name
    // back.
    if (!caption_.isEmpty()) {
        QPainter p(this);
        const QFont f = pixelSized(font(), 12);
        p.setFont(f);
        p.setPen(ThemeUtil::subtitleColor());
        const QFontMetrics m(f);
        const QRect line(0, int(coverHeight_) + 10, width(), m.height());
        p.drawText(line, Qt::AlignLeft | Qt::AlignTop, TextUtil::elided(caption_, f, width()));
        return;
    }
    if (!showName_)
        return;
    QPainter p(this);
    p.setPen(ThemeUtil::titleColor());
    const QRect line(0, int(coverHeight_) + 10, width(), fontMetrics().height());
    p.drawText(line, Qt::AlignHCenter | Qt::AlignTop, TextUtil::elided(nameOf(item_), font(), width()));
}

ShelfGridWidget::ShelfGridWidget(QWidget* parent)
    : QScrollArea(parent)
    , canvas_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    canvas_->setAttribute(Qt::WA_TranslucentBackground);
    setWidget(canvas_);
    // setWidget turns the canvas's background filling on, so both fills are switched off after it.
    viewport()->setAutoFillBackground(false);
    canvas_->setAutoFillBackground(false);
}

void ShelfGridWidget::setCells(const QList<ShelfCell*>& cells) {
    // The old cells are deleted at once, so the new list must not contain any of them.
    qDeleteAll(cells_);
    cells_ = cells;
    for (auto* c : cells_) {
        c->setParent(canvas_);
        // setParent hides a widget, so each cell has to be shown again.
        c->show();
    }
    relayout();
}

void ShelfGridWidget::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    relayout();
}

void ShelfGridWidget::relayout() {
    const int width = viewport()->width();
    layout_ = ShelfGridLayout::compute(width);
    const qreal cellH = layout_.cellHeight();
    const int count = int(cells_.size());
    for (int i = 0; i < count; ++i) {
        // Cells fill row by row: with 4 columns, index 9 lands in column 1 of row 2. The layout
        // must have at least one column.
        const int col = i % layout_.columns;
        const int row = i / layout_.columns;
        const qreal x = layout_.gap + col * (layout_.cellWidth + layout_.gap);
        const qreal y = ShelfGridLayout::edgeMargin + row * (cellH + ShelfGridLayout::rowGap);
        cells_[i]->setGeometry(int(std::round(x)), int(std::round(y)), int(layout_.cellWidth),
                               int(std::round(cellH)));
        cells_[i]->applyLayout(layout_);
    }
    // Rounds up, so 9 cells in 4 columns take (9 + 3) / 4 = 3 rows, with 2 gaps between them. An
    // empty shelf keeps just the two edge margins.
    const int rows = count == 0 ? 0 : (count + layout_.columns - 1) / layout_.columns;
    const qreal height =
        2 * ShelfGridLayout::edgeMargin + rows * cellH + std::max(0, rows - 1) * ShelfGridLayout::rowGap;
    canvas_->resize(width, int(std::ceil(height)));
}
