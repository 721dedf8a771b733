/*
 * Lists the trashed books and offers to restore one, delete one for good or empty the trash. The
 * constructor wires the header and starts the load; the grid stays empty until the logic's changed
 * signal runs rebuild(). Restoring acts at once, while both kinds of permanent removal pass
 * through a confirmation dialog. Each action ends in a BookTrashLogic call, and the page is
 * redrawn by the signal, not by the action itself.
 */
#include "pages/bookshelf/widgets/bookshelf_trash_page.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/bookshelf/logics/bookshelf_logic.h"
#include "pages/bookshelf/widgets/bookshelf_navigator.h"
#include "pages/bookshelf/widgets/shelf_grid_widget.h"
#include "pages/bookshelf/widgets/shelf_header_widgets.h"
#include "pages/bookshelf/widgets/shelf_tab_title.h"
#include "services/trash/trash_util.h"
#include "widget/custom_alert_dialog.h"
#include "widget/custom_popover_menu.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

BookshelfTrashPage::BookshelfTrashPage(std::shared_ptr<ShelfPresenter> presenter, QWidget* parent)
    : QWidget(parent)
    , presenter_(std::move(presenter))
    , logic_(new BookTrashLogic(this))
    , clean_(new ShelfHeaderAction(QStringLiteral("assets/svgs/clear.svg"), QStringLiteral("清空回收站"),
                                   [] { return ThemeUtil::titleColor(); }))
    , grid_(new ShelfGridWidget) {
    setObjectName(QStringLiteral("/bookTrash"));
    // Matched by onClose() in the destructor, which runs while the logic, a child of this page,
    // still exists.
    logic_->onInit();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* linkLabel = new ThemedLabel(BookshelfLogic::rootName, 16, [] {
        // The link takes the title's colour at 60% opacity (alpha 153 of 255), so it reads as the
        // inactive one of the two tabs.
        QColor c = QColor::fromRgba(linkColor);
        c.setAlphaF(0.6);
        return c;
    });
    linkLabel->setWeight(QFont::DemiBold);
    shelfLink_ = makeShelfTabLink(linkLabel);
    // Going back is a pop, not a push of the shelf, so the stack does not grow and the callback
    // given with the push reloads the shelf below.
    shelfLink_->setOnTap([this](QWidget*, QPoint) {
        if (auto* nav = BookshelfNavigator::of(this))
            nav->pop();
    });
    auto* title =
        new ShelfTabTitle(QStringLiteral("书籍回收站"), {.pixelSize = 22,
                                                         .color = [] { return QColor::fromRgba(linkColor); },
                                                         .textTop = 4,
                                                         .barWidth = 64,
                                                         .barHeight = 3});
    QHBoxLayout* row = addShelfTabHeader(column, QMargins(60, 26, 25, 0), 33, {shelfLink_, title});
    clean_->setOnTap([this](QWidget*, QPoint) { showCleanDialog(); });
    row->addWidget(clean_, 0, Qt::AlignVCenter);
    column->addWidget(grid_, 1);

    // The connection comes before the load so that its result is not missed.
    connect(logic_, &BookTrashLogic::changed, this, [this] { rebuild(); });
    fireAndForget(logic_->getData(), QStringLiteral("BookTrashLogic.getData"));
}

BookshelfTrashPage::~BookshelfTrashPage() {
    logic_->onClose();
}

void BookshelfTrashPage::rebuild() {
    QList<ShelfCell*> cells;
    for (const BookPtr& book : logic_->books()) {
        auto* cell = new ShelfCell(ShelfItem(book), false, true);
        cell->setCountsVeil(77);
        // Worked out once here; nothing ticks while the page is open.
        cell->setCaption(QStringLiteral("剩余保留时间: ") + TrashUtil::getRemainingTime(book->deletedAt));
        // The book is captured by value and stays valid when a reload replaces the list. No
        // primary tap is set, so a trashed book can't be opened from here.
        cell->cover()->setOnSecondaryTap([this, book](QWidget*, QPoint pos) { showBookMenu(book, pos); });
        cells.append(cell);
    }
    grid_->setCells(cells);
}

// The menu's actions run after this method has returned, so they hold a guarded page pointer and
// their own copy of the book. Restoring goes straight to the logic; deletion only opens the next
// dialog.
void BookshelfTrashPage::showBookMenu(BookPtr book, QPoint windowPos) {
    OverlayHost* on = presenter_->host();
    if (!on)
        return;
    QPointer<BookshelfTrashPage> self(this);
    CustomPopoverMenu menu;
    menu.windowPosition = windowPos;
    menu.items = {
        {QStringLiteral("恢复书籍"), std::nullopt, QString(),
         [self, book] {
             if (self)
                 fireAndForget(self->logic_->restoreBook(book), QStringLiteral("BookTrashLogic.restoreBook"));
         }},
        {QStringLiteral("彻底删除"), QColor::fromRgba(ThemeUtil::redAccentColor), QString(),
         [self, book] {
             if (self)
                 self->showDeleteDialog(book);
         }},
    };
    menu.show(*on);
}

void BookshelfTrashPage::showDeleteDialog(BookPtr book) {
    // The confirm callback needs only the logic, so that is what it guards, not the page.
    QPointer<BookTrashLogic> logic(logic_);
    CustomAlertDialog alert;
    alert.title = QStringLiteral("彻底删除书籍");
    alert.content = QStringLiteral("彻底删除书籍后，无法恢复，请谨慎操作！是否确认彻底删除？");
    alert.confirmCallback = [logic, book] {
        if (logic)
            fireAndForget(logic->hardDeleteBook(book), QStringLiteral("BookTrashLogic.hardDeleteBook"));
    };
    // The host is asked for again because time has passed since the menu opened. With no host the
    // dialog isn't shown and nothing is deleted.
    if (OverlayHost* on = presenter_->host())
        alert.show(*on);
}

void BookshelfTrashPage::showCleanDialog() {
    OverlayHost* on = presenter_->host();
    if (!on)
        return;
    QPointer<BookTrashLogic> logic(logic_);
    // The shared factory supplies the dialog's wording; this page adds only what happens on
    // confirmation.
    CustomAlertDialog::emptyTrash([logic] {
        if (logic)
            fireAndForget(logic->cleanTrash(), QStringLiteral("BookTrashLogic.cleanTrash"));
    }).show(*on);
}
