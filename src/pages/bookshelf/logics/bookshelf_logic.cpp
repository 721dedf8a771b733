/*
 * Loads the shelf and carries out its menu actions, partly in free functions that other shelf
 * pages use too. Those functions read or write the store and report the outcome; the members of
 * BookshelfLogic call them and then getData, which replaces the list and emits changed. The editor
 * opener and the sync starter are hooks shared by the whole process. Login and logout events
 * reload the shelf from onInit until onClose.
 */
#include "pages/bookshelf/logics/bookshelf_logic.h"

#include "appearance/hud_util.h"
#include "base/async.h"
#include "base/id_util.h"
#include "data/local/tb_book.h"
#include "data/local/tb_group.h"
#include "services/sync/sync_util.h"
#include "services/trash/trash_util.h"

#include <QPointer>

#include <algorithm>

namespace {
// The static inside the function is built on first use, so installing a hook does not depend on
// the order in which statics are initialized. Until one is installed the function is empty, and
// openShelfBook answers missing.
BookshelfLogic::EditorOpener& editorOpener() {
    static BookshelfLogic::EditorOpener opener;
    return opener;
}

BookshelfLogic::SyncStarter& syncStarter() {
    static BookshelfLogic::SyncStarter starter;
    return starter;
}

// An installed starter takes the place of the sync engine. Setting an empty one brings the engine
// back.
void startSync() {
    if (syncStarter())
        syncStarter()();
    else
        fireAndForget(SyncUtil::instance().doSync(), QStringLiteral("SyncUtil.doSync"));
}
} // namespace

// A null pointer counts as sort 0 and so comes ahead of items numbered from 1.
qint64 shelfSortOf(const ShelfItem& item) {
    return std::visit([](const auto& p) { return p ? p->sort : 0; }, item);
}

void BookshelfLogic::setEditorOpener(EditorOpener opener) {
    editorOpener() = std::move(opener);
}

void BookshelfLogic::setSyncStarter(SyncStarter starter) {
    syncStarter() = std::move(starter);
}

void BookshelfLogic::onInit() {
    QPointer<BookshelfLogic> self(this);
    loginSub_ = eventBus().on<LoginSuccessEvent>([self](const LoginSuccessEvent&) {
        if (!self)
            return;
        // The stored rows are requested without waiting for the sync started next; onSyncState is
        // what reloads the shelf once a sync has finished.
        fireAndForget(self->getData(), QStringLiteral("BookshelfLogic.getData"));
        startSync();
    });
    logoutSub_ = eventBus().on<LogoutSuccessEvent>([self](const LogoutSuccessEvent&) {
        if (self)
            fireAndForget(self->getData(), QStringLiteral("BookshelfLogic.getData"));
    });
}

void BookshelfLogic::onClose() {
    loginSub_.cancel();
    logoutSub_.cancel();
}

QCoro::Task<QList<ShelfItem>> loadShelfLevel(QString groupId) {
    BookListFilter bookFilter;
    bookFilter.groupId = groupId;
    bookFilter.isDeleted = false;
    bookFilter.isExpunged = false;
    auto booksTask = TBBook().findBookList(bookFilter);
    QList<GroupPtr> groups;
    // Only the root level has groups. For a group id this list stays empty and the result holds
    // books alone.
    if (groupId.isEmpty()) {
        GroupListFilter groupFilter;
        groupFilter.isExpunged = false;
        auto groupsTask = TBGroup().findGroupList(groupFilter);
        // Both reads are queued on the database worker before either is awaited.
        groups = co_await std::move(groupsTask);
        // The group tiles show the covers of their books.
        for (const GroupPtr& group : groups) {
            // Each group costs one more query, awaited in turn: ten groups make twelve reads with
            // the two above.
            BookListFilter filter;
            filter.groupId = group->id;
            filter.isDeleted = false;
            auto task = TBBook().findBookList(filter);
            group->bookList = co_await std::move(task);
        }
    }
    QList<BookPtr> books = co_await std::move(booksTask);
    QList<ShelfItem> items;
    for (const auto& b : books)
        items.append(b);
    for (const auto& g : groups)
        items.append(g);
    // Books were appended before groups and the sort is stable, so a book and a group that both
    // have sort 3 come out with the book first.
    std::stable_sort(items.begin(), items.end(),
                     [](const ShelfItem& a, const ShelfItem& b) { return shelfSortOf(a) < shelfSortOf(b); });
    co_return items;
}

QCoro::Task<> BookshelfLogic::getData() {
    QPointer<BookshelfLogic> self(this);
    auto task = loadShelfLevel(QString());
    QList<ShelfItem> items = co_await std::move(task);
    if (!self)
        co_return;
    shelfList_ = std::move(items);
    ++loadCount_;
    Q_EMIT changed(QString());
}

QCoro::Task<GroupEntity> createShelfGroup(QString name) {
    GroupEntity group;
    group.id = IDUtil::getId();
    group.name = name;
    auto sortTask = TBGroup().getZeroGroupBookAndGroupSort();
    // With 7 as the highest sort on the root shelf, the new group gets 8.
    group.sort = co_await std::move(sortTask) + 1;
    auto createTask = TBGroup().createGroup(group);
    co_await std::move(createTask);
    co_return group;
}

QCoro::Task<> BookshelfLogic::createGroup(QString name) {
    QPointer<BookshelfLogic> self(this);
    auto task = createShelfGroup(name);
    co_await std::move(task);
    if (self)
        co_await self->getData();
}

QCoro::Task<> BookshelfLogic::renameGroup(GroupPtr group, QString name) {
    QPointer<BookshelfLogic> self(this);
    auto task = renameShelfGroup(QString(group->id), std::move(name));
    co_await std::move(task);
    if (self)
        co_await self->getData();
}

// The page's copies may be older than the rows (a sync pull may have written a name, a cover or a
// usn since): each action reads its row again inside the transaction and sets only its own fields.
QCoro::Task<bool> renameShelfGroup(QString groupId, QString name) {
    // The captures are copies, so the action does not depend on the caller's objects while it
    // runs. An absent row is left alone and does not make the action fail.
    auto action = [groupId, name](SqlExecutor& ex) {
        if (GroupPtr stored = TBGroup().findGroup(ex, groupId)) {
            stored->name = name;
            TBGroup().updateGroup(ex, *stored);
        }
    };
    auto task = TBBase::runTransaction(action);
    co_return co_await std::move(task);
}

QCoro::Task<bool> moveShelfBook(BookPtr book, QString groupId) {
    auto action = [bookId = QString(book->id), groupId](SqlExecutor& ex) {
        if (BookPtr stored = TBBook().findBook(ex, bookId, false)) {
            // The highest sort is read in the same transaction as the write and before the row
            // changes. In a group whose highest sort is 5 the book gets 6, even if it is itself
            // the one at 5.
            stored->sort = TBBook().getBookMaxSort(ex, groupId) + 1;
            stored->groupId = groupId;
            TBBook().updateBook(ex, *stored);
        }
    };
    auto task = TBBase::runTransaction(action);
    co_return co_await std::move(task);
}

QCoro::Task<> BookshelfLogic::moveBook(BookPtr book, QString groupId) {
    QPointer<BookshelfLogic> self(this);
    auto task = moveShelfBook(std::move(book), std::move(groupId));
    co_await std::move(task);
    if (self)
        co_await self->getData();
}

QCoro::Task<> BookshelfLogic::deleteBook(BookPtr book) {
    QPointer<BookshelfLogic> self(this);
    auto task = TBBook().softDeleteBook(book->id);
    co_await std::move(task);
    if (self)
        co_await self->getData();
}

bool BookshelfLogic::groupNeedsConfirm(const GroupEntity& group) {
    // This relies on the book list that loadShelfLevel fills; a group read without its books would
    // count as empty.
    return !group.bookList.isEmpty();
}

QCoro::Task<bool> BookshelfLogic::deleteGroup(GroupPtr group) {
    QPointer<BookshelfLogic> self(this);
    auto task = TrashUtil::instance().deleteGroup(*group);
    const bool ok = co_await std::move(task);
    if (!ok)
        HUDUtil::showToast(dissolveFailed);
    // The reload follows a refusal too, so the shelf shows what is really stored.
    if (self)
        co_await self->getData();
    co_return ok;
}

QCoro::Task<ShelfOpen> openShelfBook(QString bookId) {
    BookFindOptions options;
    // A trashed book is filtered out here and ends as missing, just like one that no longer
    // exists.
    options.isDeleted = false;
    auto findTask = TBBook().findBook(bookId, true, options);
    BookPtr book = co_await std::move(findTask);
    if (!book || !editorOpener())
        co_return ShelfOpen::missing;
    auto open = editorOpener()(*book);
    const bool closed = co_await std::move(open);
    co_return closed ? ShelfOpen::closed : ShelfOpen::windowGone;
}

QCoro::Task<bool> BookshelfLogic::openBook(QString bookId) {
    QPointer<BookshelfLogic> self(this);
    auto openTask = openShelfBook(std::move(bookId));
    const ShelfOpen opened = co_await std::move(openTask);
    // The reload also follows missing, so a vanished book leaves the list. The caller gets false
    // for missing alone; a window closed with the editor open still counts as opened.
    if (self && opened != ShelfOpen::windowGone)
        co_await self->getData();
    co_return opened != ShelfOpen::missing;
}

// This is called directly on the object, so it needs no guard of its own; getData takes one before
// it first waits.
void BookshelfLogic::onSyncState(const SyncStateUpdateEvent& event) {
    if (event.status == SyncStatus::finished)
        fireAndForget(getData(), QStringLiteral("BookshelfLogic.getData"));
}
