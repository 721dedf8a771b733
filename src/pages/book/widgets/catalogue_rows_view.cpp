/*
 * Shows the whole catalogue in one widget that paints its rows itself and finds the row under the
 * pointer by adding up heights. reload() takes the rows from the controller, makes a face of each
 * and compares it with the face kept from the last time, so that only rows that look different are
 * painted again. rows_ and faces_ are therefore parallel lists and must be replaced together.
 * Clicks go to the controller or open a menu whose entries call the presenter. The names handed to
 * rowNames_ cover only visible rows, so they are placed again whenever the widget's geometry or
 * visibility changes.
 */
#include "pages/book/widgets/catalogue_rows_view.h"

#include "appearance/accent_color.h"
#include "appearance/theme_util.h"
#include "base/async.h"
#include "base/text_util.h"
#include "pages/book/logics/book_menu_logic.h"
#include "pages/book/widgets/catalogue_presenter.h"
#include "pages/book/widgets/catalogue_row_parts.h"
#include "widget/custom_popover_menu.h"
#include "widget/pixel_font.h"
#include "widget/svg_asset_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

CatalogueRowsView::CatalogueRowsView(BookMenuLogic* logic, std::shared_ptr<CataloguePresenter> presenter,
                                     EditorConfigLogic* config)
    : logic_(logic)
    , presenter_(std::move(presenter))
    , config_(config) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // show.
    setMouseTracking(true);
}

// Copies what the row shows, because the row points at an entity that is edited in place:
// comparing the entity with itself would find no change. Fields that belong to other kinds keep
// their defaults and so compare equal.
CatalogueRowsView::RowFace CatalogueRowsView::faceOf(const CatalogueRow& row, const QString& activeId) {
    RowFace face;
    face.kind = row.kind;
    switch (row.kind) {
    case CatalogueRow::Kind::chapter:
        face.chapter = CatalogueRowParts::chapterFace(*row.chapter, row.chapter->id == activeId);
        break;
    case CatalogueRow::Kind::volume:
        face.volumeId = row.volume->id;
        face.title = row.volume->title;
        face.expanded = row.volume->isExpanded;
        face.chapters = row.volume->chapterCount();
        face.words = row.volume->wordCount();
        face.dirty = row.volume->isDirty();
        break;
    case CatalogueRow::Kind::newChapter:
        // A null volume marks the row outside volumes and gives an empty id.
        face.volumeId = row.volume ? row.volume->id : QString();
        break;
    case CatalogueRow::Kind::caption:
        face.looseCount = row.looseCount;
        break;
    }
    return face;
}

void CatalogueRowsView::reload() {
    QList<CatalogueRow> rows = logic_->rows();
    // With no active chapter this is empty, which matches no chapter that has an id.
    const QString active = logic_->activeChapterId().value_or(QString());
    QList<RowFace> faces;
    faces.reserve(rows.size());
    for (const CatalogueRow& row : std::as_const(rows))
        faces.append(faceOf(row, active));
    // Equal count and equal heights mean that every row keeps its top, so one set of rectangles
    // serves old and new alike. Kinds may still differ at the same height; the face comparison
    // catches that.
    const bool sameShape =
        rows.size() == rows_.size() &&
        std::equal(rows.cbegin(), rows.cend(), rows_.cbegin(),
                   [](const CatalogueRow& a, const CatalogueRow& b) { return a.height() == b.height(); });
    // Replaced even when the shape is the same, as the new rows may point at other entities. The
    // old rows are no longer needed: faces_ still holds their look.
    rows_ = std::move(rows);
    if (!sameShape) {
        faces_ = std::move(faces);
        int h = 0;
        for (const auto& r : std::as_const(rows_))
            h += r.height();
        // An empty catalogue keeps a height of 1 instead of 0.
        setFixedHeight(std::max(h, 1));
        nameRows();
        update();
        return;
    }
    QRegion changed;
    bool renamed = false;
    int top = 0;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const int h = rows_.at(i).height();
        // Indexing both lists by i relies on the equal count checked above.
        if (!(faces.at(i) == faces_.at(i))) {
            const RowFace& now = faces.at(i);
            const RowFace& before = faces_.at(i);
            // The kind is compared before the title line because a row that was no chapter has
            // only a default chapter face.
            const bool figuresOnly = now.kind == CatalogueRow::Kind::chapter && before.kind == now.kind &&
                                     now.chapter.sameTitleLine(before.chapter);
            // A save changes a row's count and time: only that line is painted again.
            changed += figuresOnly ? CatalogueRowParts::changedFigures(QRect(0, top, width(), h),
                                                                       before.chapter, now.chapter, font())
                                   : QRegion(0, top, width(), h);
            // Names depend on kind and title alone, so a changed word count does not cause them to
            // be placed again. Volumes keep their title in the face itself and chapters in the
            // nested face, hence both tests.
            renamed = renamed || faces.at(i).kind != faces_.at(i).kind ||
                      faces.at(i).title != faces_.at(i).title ||
                      faces.at(i).chapter.title != faces_.at(i).chapter.title;
        }
        top += h;
    }
    // Only now, since the loop needed the previous faces to compare with.
    faces_ = std::move(faces);
    if (renamed)
        nameRows();
    if (!changed.isEmpty())
        update(changed);
}

// An index outside the list gives a null rectangle, which setHovered counts on when it passes -1.
QRect CatalogueRowsView::rowRect(int index) const {
    int top = 0;
    for (int i = 0; i < index && i < rows_.size(); ++i)
        top += rows_.at(i).height();
    return index >= 0 && index < rows_.size() ? QRect(0, top, width(), rows_.at(index).height()) : QRect();
}

void CatalogueRowsView::setGround(std::optional<QColor> ground) {
    // An opaque widget is not erased by Qt before painting, so paintEvent must then fill all it
    // exposes. The attribute is set ahead of the early return so that it agrees with the ground
    // even when the colour is unchanged.
    setAttribute(Qt::WA_OpaquePaintEvent, ground.has_value());
    if (ground == ground_)
        return;
    ground_ = ground;
    update();
}

void CatalogueRowsView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // The ground goes down before any row. The region's own rectangles are filled, not their
    // bounding box, so parts that need no repaint are left out.
    if (ground_)
        for (const QRect& rect : event->region())
            p.fillRect(rect, *ground_);
    p.setRenderHint(QPainter::Antialiasing);
    int y = 0;
    const QString active = logic_->activeChapterId().value_or(QString());
    // Only the rows in the exposed stretch: a book holds thousands, the scroll area shows a
    // screenful, and each row shapes its texts.
    const QRect exposed = event->rect();
    for (int i = 0; i < rows_.size(); ++i) {
        const CatalogueRow& row = rows_.at(i);
        const QRect r(0, y, width(), row.height());
        y += row.height();
        // y has already moved on, so skipped rows still count towards the tops of those below.
        // bottom() is inclusive: a 50-px row at 0 ends at 49 and is skipped when the exposed part
        // starts at 50.
        if (r.bottom() < exposed.top())
            continue;
        // Rows run from top to bottom, so none after this one can be exposed.
        if (r.top() > exposed.bottom())
            break;
        const bool hovered = i == hovered_;
        switch (row.kind) {
        case CatalogueRow::Kind::volume:
            paintVolume(p, r, *row.volume, hovered);
            break;
        case CatalogueRow::Kind::chapter:
            // The region is passed besides the bounding check above: a row can lie between two
            // exposed pieces, and then its lines need not be shaped.
            CatalogueRowParts::paintChapter(p, r, *row.chapter, row.chapter->id == active, hovered, config_,
                                            &event->region());
            break;
        case CatalogueRow::Kind::newChapter: {
            const int left = row.volume ? 46 : 30;
            const QImage icon = SvgAssetWidget::render(QStringLiteral("assets/svgs/add_circle_stroke.svg"),
                                                       14, ThemeUtil::subtitleColor(), devicePixelRatioF());
            // If the icon cannot be rendered the row still shows its text, at the same place.
            if (!icon.isNull())
                p.drawImage(QPointF(left, r.center().y() - 6.5), icon);
            p.setFont(pixelFont(p.font(), 12));
            p.setPen(ThemeUtil::subtitleColor());
            // The text starts after the 14-px icon and a gap of 6: at 66 inside a volume, at 50
            // outside.
            p.drawText(r.adjusted(left + 14 + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       QStringLiteral("新建章节"));
            break;
        }
        case CatalogueRow::Kind::caption:
            p.setFont(pixelFont(p.font(), 10, QFont::Medium));
            p.setPen(ThemeUtil::subtitleColor());
            p.drawText(r, Qt::AlignCenter, QStringLiteral("未分卷（以下%1章）").arg(row.looseCount));
            break;
        }
    }
}

void CatalogueRowsView::mouseMoveEvent(QMouseEvent* event) {
    // Below the last row the index is -1, which clears the hover.
    setHovered(rowIndexAt(event->position().toPoint().y()));
    QWidget::mouseMoveEvent(event);
}

void CatalogueRowsView::leaveEvent(QEvent*) {
    setHovered(-1);
}

void CatalogueRowsView::mousePressEvent(QMouseEvent* event) {
    const int index = rowIndexAt(event->position().toPoint().y());
    if (index < 0)
        return;
    // A copy: the click may reload the rows.
    const CatalogueRow row = rows_.at(index);
    // Any button other than the right one takes the left-click path.
    const bool right = event->button() == Qt::RightButton;
    switch (row.kind) {
    case CatalogueRow::Kind::volume:
        if (right)
            showVolumeMenu(row.volume);
        else
            logic_->onLeftClickVolume(row.volume);
        break;
    case CatalogueRow::Kind::chapter:
        if (right)
            CatalogueRowParts::showChapterMenu(logic_, presenter_, row.chapter,
                                               mapTo(window(), event->position().toPoint()));
        else
            fireAndForget(logic_->onLeftClickChapter(row.chapter), QStringLiteral("catalogue click"));
        break;
    case CatalogueRow::Kind::newChapter:
        // This row calls the controller directly, so no name dialog opens, unlike the entry with
        // the same text in a volume's menu.
        if (!right)
            fireAndForget(logic_->createChapter(row.volume), QStringLiteral("new chapter row"));
        break;
    case CatalogueRow::Kind::caption:
        break;
    }
}

void CatalogueRowsView::showVolumeMenu(const VolumePtr& volume) {
    CustomPopoverMenu menu;
    // Taken from the cursor's position on the screen, as no event is passed in, and turned into
    // window coordinates by way of this widget.
    menu.windowPosition = mapTo(window(), mapFromGlobal(QCursor::pos()));
    // The entries capture this copy and not the view, so they keep the presenter alive and stay
    // valid if the view is destroyed while the menu is open.
    const std::shared_ptr<CataloguePresenter> presenter = presenter_;
    menu.items << CustomPopoverMenuItem{QStringLiteral("新建章节"), std::nullopt, {}, [presenter, volume] {
                                            presenter->createChapter(volume);
                                        }};
    menu.items << CustomPopoverMenuItem{
        QStringLiteral("重命名"), std::nullopt, {}, [presenter, volume] { presenter->renameVolume(volume); }};
    // The chapters are read when the entry is chosen, not when the menu is built.
    menu.items << CustomPopoverMenuItem{QStringLiteral("导出分卷"), std::nullopt, {}, [presenter, volume] {
                                            presenter->exportChapters(volume->chapterList);
                                        }};
    menu.items << CustomPopoverMenuItem{QStringLiteral("删除分卷"),
                                        QColor::fromRgba(ThemeUtil::redAccentColor),
                                        {},
                                        [presenter, volume] { presenter->deleteVolume(volume); }};
    if (OverlayHost* on = presenter->host())
        menu.show(*on);
}

void CatalogueRowsView::paintVolume(QPainter& p, const QRect& r, const VolumeEntity& v, bool hovered) {
    if (hovered)
        p.fillRect(r, CatalogueRowParts::hoverColor(config_));
    const int left = r.left() + 15;
    const QImage arrow = SvgAssetWidget::render(v.isExpanded ? QStringLiteral("assets/svgs/arrow_bottom.svg")
                                                             : QStringLiteral("assets/svgs/arrow_right.svg"),
                                                10, v.isExpanded ? accentColor() : ThemeUtil::titleColor(),
                                                devicePixelRatioF());
    // The 10-px arrow is centred in the 18-px title line: 9 + (18 - 10) / 2 = 13 px below the
    // row's top.
    if (!arrow.isNull())
        p.drawImage(QPointF(left, r.top() + CatalogueRowParts::firstLineTop +
                                      (CatalogueRowParts::firstLineHeight - 10) / 2.0),
                    arrow);
    p.setFont(pixelFont(p.font(), 13));
    p.setPen(ThemeUtil::titleColor());
    // The text begins 30 px into the row, after the arrow, and 15 px stay free at the right, hence
    // the 45.
    const QRect first(left + 15, r.top() + CatalogueRowParts::firstLineTop, r.width() - 45,
                      CatalogueRowParts::firstLineHeight);
    p.drawText(first, Qt::AlignVCenter | Qt::AlignLeft, TextUtil::elided(v.title, p.font(), first.width()));
    QStringList figures{QStringLiteral("%1章").arg(v.chapterCount()),
                        QStringLiteral("%1字").arg(v.wordCount())};
    if (v.isDirty())
        figures << QStringLiteral("尚未同步");
    p.setFont(pixelFont(p.font(), 10));
    p.setPen(ThemeUtil::subtitleColor());
    // Each text starts where the one before it ended plus 15. The small font must already be set,
    // as the advance is measured with the painter's current font.
    int x = left + 15;
    for (const auto& text : figures) {
        p.drawText(QRect(x, r.top() + CatalogueRowParts::secondLineTop, r.right() - x,
                         CatalogueRowParts::secondLineHeight),
                   Qt::AlignVCenter | Qt::AlignLeft, text);
        x += p.fontMetrics().horizontalAdvance(text) + 15;
    }
}

void CatalogueRowsView::setHovered(int index) {
    // Move events come many times within one row; this keeps them from repainting it each time.
    if (index == hovered_)
        return;
    // The row left and the row entered.
    update(rowRect(hovered_));
    hovered_ = index;
    update(rowRect(index));
}

int CatalogueRowsView::rowIndexAt(int y) const {
    int top = 0;
    for (int i = 0; i < rows_.size(); ++i) {
        // The lower edge belongs to the next row: with two 50-px rows, y 50 gives row 1 and y 100
        // gives -1.
        if (y >= top && y < top + rows_.at(i).height())
            return i;
        top += rows_.at(i).height();
    }
    return -1;
}

// Walks all rows for their tops but keeps only those meeting the visible region. While the widget
// is hidden that region is empty and no row is named.
void CatalogueRowsView::nameRows() {
    const QRect seen = visibleRegion().boundingRect();
    int top = 0;
    QList<std::pair<QRect, QString>> named;
    for (const CatalogueRow& row : std::as_const(rows_)) {
        const QRect r(0, top, width(), row.height());
        top += row.height();
        const QString name = row.kind == CatalogueRow::Kind::chapter  ? QString(row.chapter->title).trimmed()
                             : row.kind == CatalogueRow::Kind::volume ? QString(row.volume->title).trimmed()
                             : row.kind == CatalogueRow::Kind::newChapter ? QStringLiteral("新建章节")
                                                                          : QString();
        // Captions have no name and are left out, as are titles that are blank once trimmed.
        if (!name.isEmpty() && r.intersects(seen))
            named.append({r, name});
    }
    rowNames_.place(named);
}

void CatalogueRowsView::resizeEvent(QResizeEvent*) {
    // The row rectangles take the widget's width, so a new width makes the placed ones stale.
    nameRows();
}

void CatalogueRowsView::moveEvent(QMoveEvent*) {
    // A scroll area scrolls by moving its widget, which brings other rows into view.
    nameRows();
}

void CatalogueRowsView::showEvent(QShowEvent*) {
    // Fills in the names that could not be placed while the widget was hidden.
    nameRows();
}
