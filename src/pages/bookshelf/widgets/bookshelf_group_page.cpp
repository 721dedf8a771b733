#include "pages/bookshelf/widgets/bookshelf_group_page.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/bookshelf/dialogs/edit_book_dialog.h"
#include "pages/bookshelf/widgets/bookshelf_navigator.h"
#include "pages/bookshelf/widgets/bookshelf_page.h"
#include "pages/bookshelf/widgets/shelf_grid_widget.h"
#include "pages/bookshelf/widgets/shelf_header_widgets.h"
#include "widget/custom_alert_dialog.h"
#include "widget/custom_popover_menu.h"
#include "widget/empty_data_placeholder.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

BookshelfGroupPage::BookshelfGroupPage(const QString& groupId, QWidget* parent)
    : QWidget(parent)
    , logic_(new BookGroupLogic(groupId, this))
    , back_(new ShelfBackButton(QString(), QFont::Medium))
    , more_(new ShelfMoreButton)
    , body_(new QStackedWidget)
    , grid_(new ShelfGridWidget) {
    setObjectName(QStringLiteral("/bookGroup"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    more_->setOnTap([this](QWidget*, QPoint) { showGroupMenu(); });
    column->addWidget(makeShelfHeader(back_, {more_}));
    body_->addWidget(grid_);
    body_->addWidget(new EmptyDataPlaceholder(QStringLiteral("暂无书籍")));
    column->addWidget(body_, 1);

    connect(logic_, &BookGroupLogic::changed, this, [this] { rebuild(); });
    rebuild();
    fireAndForget(logic_->getData(), QStringLiteral("BookGroupLogic.getData"));
}

bool BookshelfGroupPage::showsPlaceholder() const {
    return body_->currentIndex() == 1;
}

void BookshelfGroupPage::rebuild() {
    back_->setTitle(logic_->groupName());
    body_->setCurrentIndex(logic_->group() && logic_->books().isEmpty() ? 1 : 0);
    QList<ShelfCell*> cells;
    for (const BookPtr& book : logic_->books()) {
        auto* cell = new ShelfCell(ShelfItem(book), true, true);
        QPointer<BookGroupLogic> logic(logic_);
        const QString id = book->id;
        cell->cover()->setOnTap([logic, id](QWidget*, QPoint) {
            if (logic)
                fireAndForget(logic->openBook(id), QStringLiteral("BookGroupLogic.openBook"));
        });
        cell->cover()->setOnSecondaryTap([this, book](QWidget*, QPoint pos) { showBookMenu(book, pos); });
        cells.append(cell);
    }
    grid_->setCells(cells);
}

std::function<void()> BookshelfGroupPage::reloader() const {
    return [logic = QPointer<BookGroupLogic>(logic_)] {
        if (logic)
            fireAndForget(logic->getData(), QStringLiteral("BookGroupLogic.getData"));
    };
}

void BookshelfGroupPage::pushAndReload(const QString& route) {
    if (!logic_->group())
        return;
    if (auto* nav = BookshelfNavigator::of(this))
        nav->push(route, logic_->group()->id, reloader());
}

void BookshelfGroupPage::showBookMenu(BookPtr book, QPoint windowPos) {
    showShelfBookMenu(logic_, std::move(book), windowPos, reloader());
}

void BookshelfGroupPage::showCreateBookDialog() {
    EditBookDialog dialog;
    dialog.groupId = logic_->groupId();
    dialog.callback = [reload = reloader()](const BookEntity&) { reload(); };
    dialog.show();
}

void BookshelfGroupPage::showGroupMenu() {
    QPointer<BookGroupLogic> logic(logic_);
    const auto reload = reloader();
    CustomPopoverMenu menu;
    menu.target = more_;
    menu.width = 105;
    menu.items = {
        {QStringLiteral("新建书籍"), std::nullopt, QStringLiteral("assets/svgs/add_circle_stroke.svg"),
         [this] { showCreateBookDialog(); }},
        {QStringLiteral("作品排序"), std::nullopt, QStringLiteral("assets/svgs/article_sort.svg"),
         [this] { pushAndReload(QStringLiteral("/bookSort")); }},
        {QStringLiteral("批量操作"), std::nullopt, QStringLiteral("assets/svgs/batch.svg"),
         [this] { pushAndReload(QStringLiteral("/bookBatchEdit")); }},
        {QStringLiteral("导入书籍"), std::nullopt, QStringLiteral("assets/svgs/article_import.svg"),
         [reload] { importBooksThenReload(reload); }},
        {QStringLiteral("修改分组"), std::nullopt, QStringLiteral("assets/svgs/group_edit.svg"),
         [logic] {
             if (!logic || !logic->group())
                 return;
             showRenameGroupDialog(logic->groupName(), [logic](const QString& name) {
                 if (logic)
                     fireAndForget(logic->renameGroup(name), QStringLiteral("BookGroupLogic.renameGroup"));
             });
         }},
        {QStringLiteral("解散分组"), QColor::fromRgba(ThemeUtil::redAccentColor),
         QStringLiteral("assets/svgs/group_delete.svg"), [this] { showDissolveDialog(); }},
    };
    menu.show();
}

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
    alert.show();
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
    auto task = run(QPointer<BookshelfGroupPage>(this));
    fireAndForget(std::move(task), QStringLiteral("BookshelfGroupPage.dissolve"));
}
