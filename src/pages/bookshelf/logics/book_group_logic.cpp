/*
 * Loads one group with its undeleted books and runs the page's actions on them, handing the writes
 * to the store or to functions shared with the root shelf. The coroutines that touch the object
 * after a wait take a QPointer first, because the page may close while a task runs. Apart from
 * dissolve, the actions end by calling getData.
 */
#include "pages/bookshelf/logics/book_group_logic.h"

#include "appearance/hud_util.h"
#include "base/async.h"
#include "data/local/tb_book.h"
#include "data/local/tb_group.h"
#include "services/trash/trash_util.h"

#include <QPointer>

BookGroupLogic::BookGroupLogic(QString groupId, QObject* parent)
    : ShelfBooksLogic(parent)
    , groupId_(std::move(groupId)) {
    // A sync may change or remove the group and its books while the page is open.
    QPointer<BookGroupLogic> self(this);
    syncSub_ = eventBus().on<SyncStateUpdateEvent>([self](const SyncStateUpdateEvent& e) {
        if (self && e.status == SyncStatus::finished)
            fireAndForget(self->getData(), QStringLiteral("BookGroupLogic.getData"));
    });
}

QCoro::Task<> BookGroupLogic::getData() {
    QPointer<BookGroupLogic> self(this);
    auto groupTask = TBGroup().findGroup(groupId_);
    GroupPtr group = co_await std::move(groupTask);
    QList<BookPtr> books;
    // Without a group no books are queried, so a removed group leaves both a null group and an
    // empty list.
    if (group) {
        BookListFilter filter;
        filter.groupId = group->id;
        filter.isDeleted = false;
        auto booksTask = TBBook().findBookList(filter);
        books = co_await std::move(booksTask);
    }
    if (!self)
        co_return;
    // Both fields are replaced after the last wait, so a view never sees the new group beside the
    // old books.
    group_ = std::move(group);
    books_ = std::move(books);
    ++loadCount_;
    Q_EMIT changed(QString());
}

QCoro::Task<> BookGroupLogic::moveBook(BookPtr book, QString groupId) {
    QPointer<BookGroupLogic> self(this);
    auto task = moveShelfBook(std::move(book), std::move(groupId));
    co_await std::move(task);
    if (self)
        co_await self->getData();
}

QCoro::Task<> BookGroupLogic::deleteBook(BookPtr book) {
    QPointer<BookGroupLogic> self(this);
    auto task = TBBook().softDeleteBook(book->id);
    co_await std::move(task);
    if (self)
        co_await self->getData();
}

QCoro::Task<bool> BookGroupLogic::openBook(QString bookId) {
    QPointer<BookGroupLogic> self(this);
    auto openTask = openShelfBook(std::move(bookId));
    const ShelfOpen opened = co_await std::move(openTask);
    // A missing book also leads to a reload, since the list that offered it is out of date.
    if (self && opened != ShelfOpen::windowGone)
        co_await self->getData();
    co_return opened != ShelfOpen::missing;
}

QCoro::Task<> BookGroupLogic::renameGroup(QString name) {
    if (!group_)
        co_return;
    QPointer<BookGroupLogic> self(this);
    // Only the id is taken from the held group; renameShelfGroup reads the stored row again before
    // it sets the name.
    auto task = renameShelfGroup(QString(group_->id), std::move(name));
    co_await std::move(task);
    if (self)
        co_await self->getData();
}

QCoro::Task<bool> BookGroupLogic::dissolve() {
    if (!group_)
        co_return false;
    // Nothing of this object is used after the wait, so no guard is taken. No reload follows here
    // either: the caller acts on the result.
    auto task = TrashUtil::instance().deleteGroup(*group_);
    const bool ok = co_await std::move(task);
    if (!ok)
        HUDUtil::showToast(BookshelfLogic::dissolveFailed);
    co_return ok;
}
