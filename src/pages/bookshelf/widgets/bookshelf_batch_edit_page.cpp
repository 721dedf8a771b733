/*
 * Shows a level's books as tiles that can be marked, and moves or deletes the marked ones
 * together. The logic object holds the books and the selection; the widgets keep no copy of it. A
 * tap toggles a book there, and the changed signal comes back either to rebuild the tiles or just
 * to refresh marks and header actions. Both actions go through the presenter, so it must not be
 * null.
 */
#include "pages/bookshelf/widgets/bookshelf_batch_edit_page.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/bookshelf/widgets/shelf_books_page.h"
#include "pages/bookshelf/widgets/shelf_grid_widget.h"
#include "pages/bookshelf/widgets/shelf_header_widgets.h"
#include "widget/custom_alert_dialog.h"
#include "widget/svg_asset_widget.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

SelectionMark::SelectionMark(QWidget* cover)
    : QWidget(cover) {
    // Clicks fall through to the cover, whose tap handler does the toggling; otherwise a marked
    // tile could not be unmarked by clicking its corner.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(side, side);
    // The mark is no part of a layout, so it watches its cover and moves itself back to the
    // top-right corner whenever the cover is resized: x is 90 on a cover 130 px wide.
    cover->installEventFilter(this);
    move(cover->width() - side, 0);
    raise();
}

bool SelectionMark::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == parentWidget()) {
        move(parentWidget()->width() - side, 0);
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void SelectionMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    // Square corners but the top-right, which follows the tile's.
    QPainterPath clip;
    clip.moveTo(0, 0);
    clip.lineTo(w - 10, 0);
    // A quarter circle of radius 10, clockwise from the top: at 40 px it runs from (30, 0) to (40,
    // 10).
    clip.arcTo(QRectF(w - 20, 0, 20, 20), 90, -90);
    clip.lineTo(w, h);
    clip.lineTo(0, h);
    clip.closeSubpath();
    p.setClipPath(clip);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor::fromRgba(0xFF6DA5FF));
    g.setColorAt(1, QColor::fromRgba(0xFF9FE3FF));
    QPainterPath triangle;
    // The half above the diagonal from top-left to bottom-right. The check covers x 22 to 34 and y
    // 6 to 18, so even its lower left corner stays inside.
    triangle.moveTo(w, 0);
    triangle.lineTo(w, h);
    triangle.lineTo(0, 0);
    triangle.closeSubpath();
    p.fillPath(triangle, g);
    const QImage check = SvgAssetWidget::render(QStringLiteral("assets/svgs/check_mark.svg"), 12, Qt::white,
                                                devicePixelRatioF());
    if (!check.isNull())
        p.drawImage(QPointF(w - 6 - 12, 6), check);
}

BookshelfBatchEditPage::BookshelfBatchEditPage(const QString& groupId,
                                               std::shared_ptr<ShelfPresenter> presenter, QWidget* parent)
    : QWidget(parent)
    , presenter_(std::move(presenter))
    , logic_(new BookBatchEditLogic(groupId, this))
    , back_(new ShelfBackButton(QStringLiteral("批量操作"), QFont::DemiBold))
    , move_(new ShelfHeaderAction(QStringLiteral("assets/svgs/group_move.svg"), QStringLiteral("移至分组"),
                                  [] { return ThemeUtil::titleColor(); }))
    , delete_(new ShelfHeaderAction(QStringLiteral("assets/svgs/trash_stroke.svg"),
                                    QStringLiteral("删除选中"),
                                    [] { return QColor::fromRgba(ThemeUtil::redAccentColor); }))
    , grid_(new ShelfGridWidget) {
    setObjectName(QStringLiteral("/bookBatchEdit"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeShelfHeader(back_, {move_, delete_}, 40));
    column->addWidget(grid_, 1);
    move_->setOnTap([this](QWidget*, QPoint) { showSelectGroupDialog(); });
    delete_->setOnTap([this](QWidget*, QPoint) { showDeleteDialog(); });

    // Connected before getData starts, so no signal of the load is missed. An empty id means the
    // list itself may differ and the tiles are made anew; with an id the existing tiles stay and
    // only their marks are updated.
    connect(logic_, &BookBatchEditLogic::changed, this, [this](const QString& id) {
        if (id.isEmpty())
            rebuild();
        else
            refreshSelection();
    });
    rebuild();
    fireAndForget(logic_->getData(), QStringLiteral("BookBatchEditLogic.getData"));
}

void BookshelfBatchEditPage::rebuild() {
    QList<ShelfCell*> cells;
    for (const BookPtr& book : logic_->books()) {
        auto* cell = new ShelfCell(ShelfItem(book), true, false);
        auto* mark = new SelectionMark(cell->cover());
        mark->setObjectName(QStringLiteral("selectionMark"));
        mark->hide();
        // The handler keeps a guarded pointer and its own copy of the id, so a tap after the logic
        // has gone does nothing.
        QPointer<BookBatchEditLogic> logic(logic_);
        const QString id = book->id;
        cell->cover()->setOnTap([logic, id](QWidget*, QPoint) {
            if (logic)
                logic->toggle(id);
        });
        cells.append(cell);
    }
    grid_->setCells(cells);
    // Must follow setCells, because it walks the grid's cells; until then the new marks are
    // hidden, even those of books still selected.
    refreshSelection();
}

void BookshelfBatchEditPage::refreshSelection() {
    for (ShelfCell* cell : grid_->cells()) {
        // Throws for a group's cell; rebuild puts only books into this grid.
        const BookPtr book = std::get<BookPtr>(cell->item());
        if (auto* mark = cell->cover()->findChild<SelectionMark*>())
            mark->setVisible(logic_->isSelected(book->id));
    }
    move_->setActive(logic_->hasSelection());
    delete_->setActive(logic_->hasSelection());
}

void BookshelfBatchEditPage::showSelectGroupDialog() {
    // Checked here too, since the method is public and can be called without the header action.
    if (!logic_->hasSelection())
        return;
    // The dialog may outlast this page, and the logic dies with the page as its child; a late
    // choice is then dropped. The selection is read when the choice arrives, not when the dialog
    // opens.
    QPointer<BookBatchEditLogic> logic(logic_);
    presenter_->pickGroup([logic](const QString& groupId) {
        if (logic)
            fireAndForget(logic->moveSelected(groupId), QStringLiteral("BookBatchEditLogic.moveSelected"));
    });
}

void BookshelfBatchEditPage::showDeleteDialog() {
    if (!logic_->hasSelection())
        return;
    QPointer<BookBatchEditLogic> logic(logic_);
    CustomAlertDialog alert;
    alert.title = QStringLiteral("删除书籍");
    alert.content = ShelfBookMenu::deleteQuestion;
    alert.confirmCallback = [logic] {
        if (logic)
            fireAndForget(logic->deleteSelected(), QStringLiteral("BookBatchEditLogic.deleteSelected"));
    };
    // Without a host no question is shown and nothing is deleted, as the deletion starts only from
    // the confirm callback.
    if (OverlayHost* on = presenter_->host())
        alert.show(*on);
}
