/*
 * Keeps the book list of one shelf level beside a set of selected ids, and applies moves and
 * deletes to the selected books. Each list read goes through load, which getData calls without
 * keeping the selection and the sync subscription calls with it. The bulk actions snapshot the
 * selected books, write them one after another and reload at the end, which empties the selection.
 */
#include "pages/bookshelf/logics/book_batch_edit_logic.h"

#include "base/async.h"
#include "data/local/tb_book.h"
#include "event/events.h"
#include "pages/bookshelf/logics/bookshelf_logic.h"

#include <QPointer>

BookBatchEditLogic::BookBatchEditLogic(QString groupId, QObject* parent)
    : BaseLogic(parent)
    , groupId_(std::move(groupId)) {
    QPointer<BookBatchEditLogic> self(this);
    syncSub_ = eventBus().on<SyncStateUpdateEvent>([self](const SyncStateUpdateEvent& e) {
        if (self && e.status == SyncStatus::finished)
            fireAndForget(self->load(true), QStringLiteral("BookBatchEditLogic.getData"));
    });
}

QCoro::Task<> BookBatchEditLogic::getData() {
    return load(false);
}

QCoro::Task<> BookBatchEditLogic::load(bool keepSelection) {
    QPointer<BookBatchEditLogic> self(this);
    BookListFilter filter;
    filter.groupId = groupId_;
    filter.isDeleted = false;
    filter.isExpunged = false;
    auto task = TBBook().findBookList(filter);
    QList<BookPtr> books = co_await std::move(task);
    if (!self)
        co_return;
    books_ = std::move(books);
    // The kept ids are gathered from the new list, so an id whose book left the level drops out:
    // with a and b selected and only b and c read, b alone stays selected.
    QSet<QString> kept;
    for (const BookPtr& b : books_)
        if (keepSelection && selected_.contains(b->id))
            kept.insert(b->id);
    selected_ = std::move(kept);
    ++loadCount_;
    Q_EMIT changed(QString());
}

void BookBatchEditLogic::toggle(const QString& bookId) {
    // QSet::remove returns false for an absent id, so that one call decides between deselecting
    // and selecting.
    if (!selected_.remove(bookId))
        selected_.insert(bookId);
    Q_EMIT changed(bookId);
}

QList<BookPtr> BookBatchEditLogic::selectedBooks() const {
    QList<BookPtr> out;
    for (const BookPtr& b : books_)
        if (selected_.contains(b->id))
            out.append(b);
    return out;
}

QCoro::Task<> BookBatchEditLogic::moveSelected(QString groupId) {
    const QList<BookPtr> books = selectedBooks();
    if (books.isEmpty())
        co_return;
    QPointer<BookBatchEditLogic> self(this);
    for (const BookPtr& book : books) {
        // moveShelfBook would send a book already in the target to its end, so such a book is
        // skipped and keeps its place.
        if (book->groupId == groupId)
            continue;
        auto task = moveShelfBook(book, groupId);
        co_await std::move(task);
    }
    if (self)
        co_await self->getData();
}

QCoro::Task<> BookBatchEditLogic::deleteSelected() {
    const QList<BookPtr> books = selectedBooks();
    if (books.isEmpty())
        co_return;
    QPointer<BookBatchEditLogic> self(this);
    // The loop needs only the local list, so the remaining books are still deleted when this
    // object is destroyed midway.
    for (const BookPtr& book : books) {
        auto task = TBBook().softDeleteBook(book->id);
        co_await std::move(task);
    }
    if (self)
        co_await self->getData();
}
