/*
 * Shows the books of one group and lets the user rename or dissolve that group. The constructor
 * builds the header and a two-layer body, draws the logic's current state and then starts the
 * load; a changed signal from the logic leads back to rebuild(), which replaces the cells. Menu
 * actions go through the presenter or the logic, and dissolving ends by popping this page off the
 * navigator.
 */
#include "pages/bookshelf/widgets/bookshelf_group_page.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/bookshelf/widgets/bookshelf_navigator.h"
#include "pages/bookshelf/widgets/shelf_grid_widget.h"
#include "pages/bookshelf/widgets/shelf_header_widgets.h"
#include "widget/custom_alert_dialog.h"
#include "widget/empty_data_placeholder.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

// The base is initialised before the members, so booksLogic() already holds the BookGroupLogic
// made here and the cast back to that type is valid. The base constructor also parents the logic
// to the page, which is why nothing here deletes it.
BookshelfGroupPage::BookshelfGroupPage(const QString& groupId, std::shared_ptr<ShelfPresenter> presenter,
                                       QWidget* parent)
    : ShelfBooksPage(new BookGroupLogic(groupId), std::move(presenter), parent)
    , logic_(static_cast<BookGroupLogic*>(booksLogic()))
    , back_(new ShelfBackButton(QString(), QFont::Medium))
    , more_(new ShelfMoreButton)
    , body_(new QStackedWidget) {
    setObjectName(QStringLiteral("/bookGroup"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    more_->setOnTap([this](QWidget*, QPoint) { showGroupMenu(); });
    column->addWidget(makeShelfHeader(back_, {more_}));
    // The order of these two additions fixes the indexes: the grid is 0 and the placeholder is 1.
    // showsPlaceholder() and rebuild() both rely on them.
    body_->addWidget(grid());
    body_->addWidget(new EmptyDataPlaceholder(QStringLiteral("暂无书籍")));
    column->addWidget(body_, 1);

    connect(logic_, &BookGroupLogic::changed, this, [this] { rebuild(); });
    rebuild();
    fireAndForget(logic_->getData(), QStringLiteral("BookGroupLogic.getData"));
}

bool BookshelfGroupPage::showsPlaceholder() const {
    return body_->currentIndex() == 1;
}

// An absent group gives nullopt, which makes the sorting and batch entries of the shared menu do
// nothing instead of opening a page without an id.
std::optional<QString> BookshelfGroupPage::subPageArgument() const {
    if (!logic_->group())
        return std::nullopt;
    return QString(logic_->group()->id);
}

void BookshelfGroupPage::rebuild() {
    back_->setTitle(logic_->groupName());
    // The placeholder needs a group that is there and has no books. While the group is still
    // absent the grid is chosen, so "暂无书籍" does not appear before the group is known.
    body_->setCurrentIndex(logic_->group() && logic_->books().isEmpty() ? 1 : 0);
    QList<ShelfCell*> cells;
    for (const BookPtr& book : logic_->books()) {
        auto* cell = new ShelfCell(ShelfItem(book), true, true);
        const QString id = book->id;
        cell->cover()->setOnTap([this, id](QWidget*, QPoint) { openBook(id); });
        cell->cover()->setOnSecondaryTap([this, book](QWidget*, QPoint pos) { showBookMenu(book, pos); });
        cells.append(cell);
    }
    grid()->setCells(cells);
}

void BookshelfGroupPage::showGroupMenu() {
    QPointer<BookGroupLogic> logic(logic_);
    QList<CustomPopoverMenuItem> items = moreMenuItems();
    items.append({QStringLiteral("修改分组"), std::nullopt, QStringLiteral("assets/svgs/group_edit.svg"),
                  [presenter = ShelfBooksPage::presenter(), logic] {
                      if (!logic || !logic->group())
                          return;
                      presenter->askGroupRename(logic->groupName(), [logic](const QString& name) {
                          if (logic)
                              fireAndForget(logic->renameGroup(name),
                                            QStringLiteral("BookGroupLogic.renameGroup"));
                      });
                  }});
    items.append({QStringLiteral("解散分组"), QColor::fromRgba(ThemeUtil::redAccentColor),
                  QStringLiteral("assets/svgs/group_delete.svg"), [this] { showDissolveDialog(); }});
    showMoreMenu(more_, std::move(items));
}

// Without a group there is nothing to dissolve. Otherwise the logic decides whether to ask first,
// and both ways end in dissolve().
void BookshelfGroupPage::showDissolveDialog() {
    if (!logic_->group())
        return;
    if (!logic_->dissolveNeedsConfirm()) {
        dissolve();
        return;
    }
    QPointer<BookshelfGroupPage> self(this);
    CustomAlertDialog alert;
    alert.title = QStringLiteral("解散分组");
    alert.content = QStringLiteral("解散分组，组内书籍会默认回到码字台，是否确认解散分组？");
    alert.confirmCallback = [self] {
        if (self)
            self->dissolve();
    };
    if (OverlayHost* on = host())
        alert.show(*on);
}

void BookshelfGroupPage::dissolve() {
    // The page goes whatever the store answered; the shelf below reloads when it is shown.
    auto run = [](QPointer<BookshelfGroupPage> self) -> QCoro::Task<> {
        auto task = self->logic_->dissolve();
        co_await std::move(task);
        if (!self)
            co_return;
        if (auto* nav = BookshelfNavigator::of(self))
            nav->pop();
    };
    // The guarded pointer goes in as a parameter, so the coroutine frame keeps its own copy across
    // the wait. The page may be destroyed meanwhile, hence the check before it is used again.
    auto task = run(QPointer<BookshelfGroupPage>(this));
    fireAndForget(std::move(task), QStringLiteral("BookshelfGroupPage.dissolve"));
}
