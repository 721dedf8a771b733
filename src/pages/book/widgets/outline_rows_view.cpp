/*
 * Paints two views of one BookMenuLogic: a column of chapter rows of fixed height, and the chips
 * that choose which type is listed. The rows work on entries_, a list taken only in reload(), so
 * painting, hovering and clicks see the same entries until the next reload. The chips keep no
 * geometry: height, painting, hit testing and accessible names each call layoutChips, which keeps
 * them in agreement.
 */
#include "pages/book/widgets/outline_rows_view.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/widgets/catalogue_presenter.h"
#include "pages/book/widgets/catalogue_row_parts.h"
#include "widget/pixel_font.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

OutlineRowsView::OutlineRowsView(BookMenuLogic* logic, std::shared_ptr<CataloguePresenter> presenter,
                                 EditorConfigLogic* config)
    : logic_(logic)
    , presenter_(std::move(presenter))
    , config_(config) {
    // Without tracking, move events come only while a button is held and hovering would not work.
    setMouseTracking(true);
}

void OutlineRowsView::reload() {
    entries_ = logic_->showOutlineList();
    const QString active = logic_->activeChapterId().value_or(QString());
    QList<CatalogueRowParts::ChapterFace> faces;
    faces.reserve(entries_.size());
    for (const ChapterPtr& entry : std::as_const(entries_))
        faces.append(CatalogueRowParts::chapterFace(*entry, entry->id == active));
    // A different number of rows changes the height as well, so everything is painted again. A
    // list that becomes empty keeps a height of 1.
    if (faces.size() != faces_.size()) {
        faces_ = std::move(faces);
        setFixedHeight(std::max<int>(int(entries_.size()) * CatalogueRow::rowHeight, 1));
        update();
        return;
    }
    QRegion changed;
    // With equal counts the old and new faces are compared by position. If only entry 2 looks
    // different, the region is one strip starting at 2 * rowHeight. The active flag goes into each
    // face, so a move of the active chapter can show up here too.
    for (qsizetype i = 0; i < faces.size(); ++i)
        if (!(faces.at(i) == faces_.at(i)))
            changed += QRect(0, int(i) * CatalogueRow::rowHeight, width(), CatalogueRow::rowHeight);
    faces_ = std::move(faces);
    if (!changed.isEmpty())
        update(changed);
}

void OutlineRowsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QString active = logic_->activeChapterId().value_or(QString());
    for (int i = 0; i < entries_.size(); ++i)
        CatalogueRowParts::paintChapter(
            p, QRect(0, i * CatalogueRow::rowHeight, width(), CatalogueRow::rowHeight), *entries_[i],
            entries_[i]->id == active, i == hovered_, config_);
}

void OutlineRowsView::mouseMoveEvent(QMouseEvent* event) {
    const int i = event->position().toPoint().y() / CatalogueRow::rowHeight;
    // Below the last row the index becomes -1, which no row matches when painting. A repaint is
    // asked for only when the row under the mouse changes, not at every move.
    const int next = i >= 0 && i < entries_.size() ? i : -1;
    if (next != hovered_) {
        hovered_ = next;
        update();
    }
}

void OutlineRowsView::leaveEvent(QEvent*) {
    hovered_ = -1;
    update();
}

void OutlineRowsView::mousePressEvent(QMouseEvent* event) {
    const int i = event->position().toPoint().y() / CatalogueRow::rowHeight;
    if (i < 0 || i >= entries_.size())
        return;
    // The menu gets its position in window coordinates, hence the mapping. Any button other than
    // the right one counts as a click on the chapter.
    if (event->button() == Qt::RightButton)
        CatalogueRowParts::showChapterMenu(logic_, presenter_, entries_[i],
                                           mapTo(window(), event->position().toPoint()));
    else
        fireAndForget(logic_->onLeftClickChapter(entries_[i]), QStringLiteral("outline click"));
}

OutlineFilterChips::OutlineFilterChips(BookMenuLogic* logic)
    : logic_(logic) {
    setCursor(Qt::PointingHandCursor);
}

// bottom() is the last pixel inside a chip, so + 1 gives its lower edge. One row of 20 px chips
// starts at 10 and ends at 30, which gives a height of 50.
int OutlineFilterChips::heightForWidth(int width) const {
    const auto chips = layoutChips(width);
    return chips.isEmpty() ? 0 : chips.last().bottom() + 1 + 2 * margin;
}

void OutlineFilterChips::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(pixelFont(font(), 11));
    const auto chips = layoutChips(width());
    for (int i = 0; i < chips.size(); ++i) {
        const bool selected = i == logic_->outlineSelectedIndex();
        QPainterPath path;
        path.addRoundedRect(QRectF(chips[i]), 4, 4);
        p.fillPath(path, selected ? ThemeUtil::titleColor() : ThemeUtil::pageBgColor());
        p.setPen(selected ? ThemeUtil::containerColor() : ThemeUtil::subtitleColor());
        p.drawText(chips[i], Qt::AlignCenter, BookMenuLogic::outlineTypeList().at(i));
    }
}

void OutlineFilterChips::mousePressEvent(QMouseEvent* event) {
    const auto chips = layoutChips(width());
    // The gaps between chips belong to none of them, so a click there changes nothing.
    for (int i = 0; i < chips.size(); ++i)
        if (chips[i].contains(event->position().toPoint()))
            logic_->setOutlineSelectedIndex(i);
}

// The named rectangles depend on where the chips wrap, so they are placed again at each new size.
void OutlineFilterChips::resizeEvent(QResizeEvent*) {
    const auto chips = layoutChips(width());
    QList<std::pair<QRect, QString>> named;
    for (int i = 0; i < chips.size(); ++i)
        named.append({chips[i], BookMenuLogic::outlineTypeList().at(i)});
    chipNames_.place(named);
}

// Rectangle i belongs to type i of outlineTypeList(); painting, clicks and names rely on that
// order. The font must be the one paintEvent sets, or the labels would not fit their chips.
QList<QRect> OutlineFilterChips::layoutChips(int width) const {
    QFontMetrics fm(pixelFont(font(), 11));
    QList<QRect> out;
    int x = margin;
    int y = margin;
    const int h = fm.height() + 6;
    for (const auto& name : BookMenuLogic::outlineTypeList()) {
        const int w = fm.horizontalAdvance(name) + 10;
        // At width 250 a chip may reach x = 240. Chips of 60 start at 10, 78 and 146; a fourth at
        // 214 would end at 274, so it wraps. The first test keeps a chip wider than the row from
        // leaving an empty row above it.
        if (x > margin && x + w > width - margin) {
            x = margin;
            y += h + gap;
        }
        out << QRect(x, y, w, h);
        x += w + gap;
    }
    return out;
}
