/*
 * Holds what the root shelf and the group page have in common: opening, creating and importing
 * books, the book menu and the shared entries of the "more" menu. Subclasses supply the logic, the
 * group id for new books and the argument for sub-pages. Actions that finish later carry a reload
 * closure or a guarded logic pointer instead of the page, so they do nothing harmful once the page
 * has gone.
 */
#include "pages/bookshelf/widgets/shelf_books_page.h"

#include "appearance/theme_util.h"
#include "base/async.h"
#include "pages/bookshelf/widgets/bookshelf_navigator.h"
#include "pages/bookshelf/widgets/shelf_grid_widget.h"
#include "services/book_io/book_ie_util.h"
#include "widget/custom_alert_dialog.h"

#include <QPointer>

void ShelfBookMenu::show(OverlayHost& host, QPoint windowPos) const {
    OverlayHost* on = &host;
    // The members are copied to locals because the actions run after show() has returned, when
    // this ShelfBookMenu may no longer exist. Capturing this would leave them with a dangling
    // pointer. An empty edit, move or exportBook makes its entry do nothing.
    const BookPtr book = this->book;
    const auto edit = this->edit;
    const auto move = this->move;
    const auto exportBook = this->exportBook;
    const auto remove = this->remove;
    CustomPopoverMenu menu;
    menu.windowPosition = windowPos;
    menu.items = {
        {QStringLiteral("修改信息"), std::nullopt, QString(),
         [book, edit] {
             if (edit)
                 edit(book);
         }},
        {QStringLiteral("移动分组"), std::nullopt, QString(),
         [book, move] {
             if (move)
                 move(book);
         }},
        {QStringLiteral("导出书籍"), std::nullopt, QString(),
         [book, exportBook] {
             if (exportBook)
                 exportBook(*book);
         }},
        {QStringLiteral("删除书籍"), QColor::fromRgba(ThemeUtil::redAccentColor), QString(),
         [on, book, remove] {
             CustomAlertDialog alert;
             alert.title = QStringLiteral("删除书籍");
             alert.content = ShelfBookMenu::deleteQuestion;
             // Deletion happens only from the dialog's confirm callback; choosing the menu entry
             // merely asks the question.
             alert.confirmCallback = [book, remove] { remove(book); };
             alert.show(*on);
         }},
    };
    menu.show(host);
}

// The reload runs once the import dialog's task has completed, whatever was chosen there. It is a
// parameter of the coroutine, so its frame owns the callback while it waits.
void importBooksThenReload(std::function<void()> reload) {
    auto run = [](std::function<void()> reload) -> QCoro::Task<> {
        co_await BookIEUtil::showSelectImportBookFileDialog();
        reload();
    };
    auto task = run(std::move(reload));
    fireAndForget(std::move(task), QStringLiteral("BookIEUtil.showSelectImportBookFileDialog"));
}

ShelfBooksPage::ShelfBooksPage(ShelfBooksLogic* logic, std::shared_ptr<ShelfPresenter> presenter,
                               QWidget* parent)
    : QWidget(parent)
    , logic_(logic)
    , presenter_(std::move(presenter))
    , grid_(new ShelfGridWidget) {
    // The subclass creates the logic without a parent; from here on the page owns it.
    logic_->setParent(this);
}

QString ShelfBooksPage::taskName(const char* method) const {
    // The meta-object gives the class of the actual object, so for a BookGroupLogic this yields
    // "BookGroupLogic.getData" even though the pointer has the base type.
    return QString::fromLatin1(logic_->metaObject()->className()) + QLatin1Char('.') +
           QString::fromLatin1(method);
}

// The name is worked out now and the logic held weakly, so the closure doesn't need the page.
// Called after the logic has been destroyed, it does nothing.
std::function<void()> ShelfBooksPage::reloader() const {
    return [logic = QPointer<ShelfBooksLogic>(logic_), name = taskName("getData")] {
        if (logic)
            fireAndForget(logic->getData(), name);
    };
}

void ShelfBooksPage::pushAndReload(const QString& route, const QString& argument) {
    // Outside a navigator nothing is pushed. Otherwise the reload is the pop callback, so changes
    // made on the upper page show up on return.
    if (auto* nav = BookshelfNavigator::of(this))
        nav->push(route, argument, reloader());
}

void ShelfBooksPage::openBook(const QString& bookId) {
    fireAndForget(logic_->openBook(bookId), taskName("openBook"));
}

void ShelfBooksPage::showCreateBookDialog() {
    // The subclass decides where the book goes: the root shelf passes an empty group id, a group
    // page its own.
    presenter_->editBook(std::nullopt, newBookGroupId(),
                         [reload = reloader()](const BookEntity&) { reload(); });
}

void ShelfBooksPage::showBookMenu(BookPtr book, QPoint windowPos) {
    QPointer<ShelfBooksLogic> held(logic_);
    ShelfBookMenu menu;
    menu.book = std::move(book);
    menu.edit = [presenter = presenter_, reload = reloader()](BookPtr b) {
        presenter->editBook(*b, QString(), [reload](const BookEntity&) { reload(); });
    };
    // The picker gets two callbacks: the first moves the book to the group id it receives, the
    // second simply reloads this shelf.
    menu.move = [held, presenter = presenter_, reload = reloader()](BookPtr b) {
        presenter->pickGroup(
            [held, b](const QString& groupId) {
                if (held)
                    fireAndForget(held->moveBook(b, groupId), QStringLiteral("shelf moveBook"));
            },
            reload);
    };
    menu.exportBook = [presenter = presenter_](const BookEntity& b) { presenter->exportBook(b); };
    menu.remove = [held](BookPtr b) {
        if (held)
            fireAndForget(held->deleteBook(std::move(b)), QStringLiteral("shelf deleteBook"));
    };
    if (OverlayHost* on = host())
        menu.show(*on, windowPos);
}

QList<CustomPopoverMenuItem> ShelfBooksPage::moreMenuItems() {
    // The argument is asked for when the entry is chosen, not when the menu is built, so a group
    // loaded meanwhile counts. An empty string is still a value, and the root shelf pushes with
    // it; only nullopt stops the push.
    const auto pushSubPage = [this](const QString& route) {
        if (const std::optional<QString> argument = subPageArgument())
            pushAndReload(route, *argument);
    };
    // The order matters to callers: the root shelf inserts its own entry at index 1, and the group
    // page appends after the last.
    return {
        {QStringLiteral("新建书籍"), std::nullopt, QStringLiteral("assets/svgs/add_circle_stroke.svg"),
         [this] { showCreateBookDialog(); }},
        {QStringLiteral("作品排序"), std::nullopt, QStringLiteral("assets/svgs/article_sort.svg"),
         [pushSubPage] { pushSubPage(QStringLiteral("/bookSort")); }},
        {QStringLiteral("批量操作"), std::nullopt, QStringLiteral("assets/svgs/batch.svg"),
         [pushSubPage] { pushSubPage(QStringLiteral("/bookBatchEdit")); }},
        {QStringLiteral("导入书籍"), std::nullopt, QStringLiteral("assets/svgs/article_import.svg"),
         [reload = reloader()] { importBooksThenReload(reload); }},
    };
}

void ShelfBooksPage::showMoreMenu(QWidget* target, QList<CustomPopoverMenuItem> items) {
    OverlayHost* on = host();
    if (!on)
        return;
    CustomPopoverMenu menu;
    // The menu is attached to the button that opened it, unlike the book menu, which opens at the
    // click position.
    menu.target = target;
    menu.width = 105;
    menu.items = std::move(items);
    menu.show(*on);
}
