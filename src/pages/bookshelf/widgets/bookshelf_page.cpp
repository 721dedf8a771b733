/*
 * Shows the root level of the shelf, where books and groups share one grid. The constructor starts
 * the logic, builds the header and grid, draws once and then loads; later changed signals run
 * rebuild() again. Taps either open a book or push a group's page, which reloads this shelf when
 * popped. Menus send their work to the logic through guarded pointers, because a choice may arrive
 * after the page has gone.
 */
#include "pages/bookshelf/widgets/bookshelf_page.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "logic/sync_handle_logic.h"
#include "pages/bookshelf/widgets/dirty_tip_widget.h"
#include "pages/bookshelf/widgets/shelf_grid_widget.h"
#include "pages/bookshelf/widgets/shelf_header_widgets.h"
#include "pages/bookshelf/widgets/shelf_tab_title.h"
#include "widget/custom_alert_dialog.h"
#include "widget/custom_popover_menu.h"
#include "widget/mouse_hover.h"
#include "widget/sync_handle_widget.h"
#include "widget/themed_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

BookshelfPage::BookshelfPage(std::shared_ptr<ShelfPresenter> presenter, QWidget* parent)
    : ShelfBooksPage(new BookshelfLogic, std::move(presenter), parent)
    , logic_(static_cast<BookshelfLogic*>(booksLogic())) {
    // Paired with onClose() in the destructor; keep the two together.
    logic_->onInit();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title =
        new ShelfTabTitle(BookshelfLogic::rootName, {.pixelSize = 18,
                                                     .color = [] { return ThemeUtil::titleColor(); },
                                                     .textTop = 9,
                                                     .textHeight = 30,
                                                     .barWidth = 30,
                                                     .barHeight = 4});
    trash_ = makeShelfTabLink(
        new ThemedLabel(QStringLiteral("书籍回收站"), 16, [] { return ThemeUtil::subtitleColor(); }));
    trash_->setOnTap([this](QWidget*, QPoint) { pushAndReload(QStringLiteral("/bookTrash")); });
    QHBoxLayout* row = addShelfTabHeader(column, QMargins(30, 26, 30, 0), 24, {title, trash_});
    auto* right = new QHBoxLayout;
    right->setSpacing(12);
    right->addWidget(new DirtyTipWidget(ShelfBooksPage::presenter()));
    // The logic and the sync widget are both children of this page, so either may be destroyed
    // first during teardown. The guard lets a late sync event pass without touching a dead logic.
    QPointer<BookshelfLogic> logic(logic_);
    auto* sync = new SyncHandleWidget(
        std::make_shared<SyncHandleLogic>(), 1,
        [logic](const SyncStateUpdateEvent& e) {
            if (logic)
                logic->onSyncState(e);
        },
        std::make_shared<PageSyncPresenter<std::shared_ptr<ShelfPresenter>>>(host(),
                                                                             ShelfBooksPage::presenter()));
    sync->setFixedHeight(30);
    right->addWidget(sync);
    more_ = new ShelfMoreButton;
    more_->setOnTap([this](QWidget*, QPoint) { showMoreMenu(); });
    right->addWidget(more_);
    row->addLayout(right);
    column->addWidget(grid(), 1);

    // Connected before the load starts, so that the load's own changed signal reaches rebuild().
    // The direct call that follows draws the state there is before any data has come.
    connect(logic_, &BookshelfLogic::changed, this, [this] { rebuild(); });
    rebuild();
    fireAndForget(logic_->getData(), QStringLiteral("BookshelfLogic.getData"));
}

BookshelfPage::~BookshelfPage() {
    // Child objects are deleted only after this body, in the QWidget base destructor, so the logic
    // is still alive here.
    logic_->onClose();
}

void BookshelfPage::rebuild() {
    QList<ShelfCell*> cells;
    // An empty shelf shows one made-up book as an invitation to create a real one. It waits for
    // loadCount() to rise above 0; before that an empty list leaves the grid blank, so the
    // invitation does not flash up ahead of the first load.
    if (logic_->shelfList().isEmpty() && logic_->loadCount() > 0) {
        auto placeholder = std::make_shared<BookEntity>();
        placeholder->name = QStringLiteral("点击新建书籍");
        placeholder->author = QStringLiteral("佚名");
        auto* cell = new ShelfCell(ShelfItem(placeholder), false, false);
        // The made-up book gets no secondary tap, since it has no stored row that the book menu
        // could act on.
        cell->cover()->setOnTap([this](QWidget*, QPoint) { showCreateBookDialog(); });
        cells.append(cell);
    }
    for (const ShelfItem& item : logic_->shelfList()) {
        auto* cell = new ShelfCell(item, true, true);
        // The item is captured by value, so the cell keeps its book or group even if the logic
        // replaces its list before the tap.
        cell->cover()->setOnTap([this, item](QWidget*, QPoint) { openItem(item); });
        cell->cover()->setOnSecondaryTap([this, item](QWidget*, QPoint pos) {
            if (const auto* book = std::get_if<BookPtr>(&item))
                showBookMenu(*book, pos);
            else if (const auto* group = std::get_if<GroupPtr>(&item))
                showGroupMenu(*group, pos);
        });
        cells.append(cell);
    }
    grid()->setCells(cells);
}

void BookshelfPage::openItem(const ShelfItem& item) {
    if (const auto* group = std::get_if<GroupPtr>(&item)) {
        // The group id is the route's argument. Books may be moved or the group dissolved on that
        // page, so this shelf loads again on return.
        pushAndReload(QStringLiteral("/bookGroup"), (*group)->id);
        return;
    }
    // Groups have returned above, so the item must hold a book; std::get would throw for any other
    // alternative.
    openBook(std::get<BookPtr>(item)->id);
}

void BookshelfPage::showMoreMenu() {
    QPointer<BookshelfLogic> logic(logic_);
    QList<CustomPopoverMenuItem> items = moreMenuItems();
    // Position 1 puts the new entry straight after "新建书籍": the four shared entries become five,
    // with sorting now at index 2, batch editing at 3 and import at 4.
    items.insert(1, {QStringLiteral("新建分组"), std::nullopt, QStringLiteral("assets/svgs/group_add.svg"),
                     [presenter = ShelfBooksPage::presenter(), logic] {
                         presenter->askNewGroupName([logic](const QString& name) {
                             if (logic)
                                 fireAndForget(logic->createGroup(name),
                                               QStringLiteral("BookshelfLogic.createGroup"));
                         });
                     }});
    // The qualified name is needed because this class's own showMoreMenu(), which takes no
    // arguments, hides the base method.
    ShelfBooksPage::showMoreMenu(more_, std::move(items));
}

// The group is held by value in the menu actions, so it outlives the cell that was clicked.
// Without an overlay host no menu is built at all.
void BookshelfPage::showGroupMenu(GroupPtr group, QPoint windowPos) {
    OverlayHost* on = host();
    if (!on)
        return;
    QPointer<BookshelfLogic> logic(logic_);
    CustomPopoverMenu menu;
    menu.windowPosition = windowPos;
    menu.items = {
        {QStringLiteral("修改分组"), std::nullopt, QString(),
         [presenter = ShelfBooksPage::presenter(), group, logic] {
             presenter->askGroupRename(group->name, [group, logic](const QString& name) {
                 if (logic)
                     fireAndForget(logic->renameGroup(group, name),
                                   QStringLiteral("BookshelfLogic.renameGroup"));
             });
         }},
        {QStringLiteral("解散分组"), QColor::fromRgba(ThemeUtil::redAccentColor), QString(),
         [on, group, logic] {
             // One closure serves both ways: it is called at once when no confirmation is needed,
             // or handed to the dialog as its confirm callback. It holds copies, so it stays valid
             // after this menu action has returned.
             const auto dissolve = [group, logic] {
                 if (logic)
                     fireAndForget(logic->deleteGroup(group), QStringLiteral("BookshelfLogic.deleteGroup"));
             };
             if (!BookshelfLogic::groupNeedsConfirm(*group)) {
                 dissolve();
                 return;
             }
             CustomAlertDialog alert;
             alert.title = QStringLiteral("解散分组");
             alert.content = QStringLiteral("解散分组，组内书籍会默认回到码字台，是否确认解散？");
             alert.confirmCallback = dissolve;
             alert.show(*on);
         }},
    };
    menu.show(*on);
}
