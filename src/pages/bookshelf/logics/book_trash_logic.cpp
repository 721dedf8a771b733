/*
 * Lists the trashed books and restores them or removes them for good, with a reload and then a
 * toast after each action. From onInit until onClose, an announced automatic clean-up also reloads
 * the list.
 */
#include "pages/bookshelf/logics/book_trash_logic.h"

#include "appearance/hud_util.h"
#include "base/async.h"
#include "data/local/tb_book.h"
#include "event/events.h"
#include "services/trash/trash_util.h"

#include <QPointer>

BookTrashLogic::BookTrashLogic(QObject* parent)
    : BaseLogic(parent) {}

void BookTrashLogic::onInit() {
    QPointer<BookTrashLogic> self(this);
    cleanSub_ = eventBus().on<AutoCleanBookTrashEvent>([self](const AutoCleanBookTrashEvent&) {
        if (self)
            fireAndForget(self->getData(), QStringLiteral("BookTrashLogic.getData"));
    });
}

void BookTrashLogic::onClose() {
    cleanSub_.cancel();
}

QCoro::Task<> BookTrashLogic::getData() {
    QPointer<BookTrashLogic> self(this);
    auto task = TrashUtil::instance().getDeletedBooks();
    QList<BookPtr> books = co_await std::move(task);
    if (!self)
        co_return;
    books_ = std::move(books);
    ++loadCount_;
    Q_EMIT changed(QString());
}

QCoro::Task<> BookTrashLogic::restoreBook(BookPtr book) {
    QPointer<BookTrashLogic> self(this);
    auto task = TBBook().restoreBook(book->id);
    co_await std::move(task);
    if (self)
        co_await self->getData();
    HUDUtil::showToast(restored);
}

QCoro::Task<bool> BookTrashLogic::hardDeleteBook(BookPtr book) {
    QPointer<BookTrashLogic> self(this);
    HUDUtil::showLoading();
    auto task = TrashUtil::instance().hardDeleteBook(*book);
    const bool ok = co_await std::move(task);
    if (self)
        co_await self->getData();
    // The toast needs only the result and static text, so it appears even when this object is gone
    // by now.
    HUDUtil::showToast(ok ? deleted : deleteFailed);
    co_return ok;
}

QCoro::Task<bool> BookTrashLogic::cleanTrash() {
    QPointer<BookTrashLogic> self(this);
    // The loop runs over a copy, because a reload set off by the clean-up event may replace the
    // list during a wait.
    const QList<BookPtr> books = books_;
    HUDUtil::showLoading();
    bool ok = true;
    for (const BookPtr& book : books) {
        auto task = TrashUtil::instance().hardDeleteBook(*book);
        // The await stands to the left of the && so that each book is tried. With the operands
        // swapped, the first failure would skip the removals after it.
        ok = co_await std::move(task) && ok;
    }
    // The list is read again first, so the toast never stands beside books already gone.
    if (self)
        co_await self->getData();
    HUDUtil::showToast(ok ? cleaned : cleanFailed);
    co_return ok;
}
