#include "pages/bookshelf/logics/book_sort_logic.h"

#include "appearance/hud_util.h"
#include "data/local/tb_base.h"
#include "data/local/tb_book.h"
#include "data/local/tb_group.h"

#include <QPointer>

#include <algorithm>

BookSortLogic::BookSortLogic(QString groupId, QObject* parent)
    : BaseLogic(parent)
    , groupId_(std::move(groupId)) {}

QCoro::Task<> BookSortLogic::getData() {
    QPointer<BookSortLogic> self(this);
    const bool root = groupId_.isEmpty();
    BookListFilter filter;
    filter.groupId = groupId_;
    filter.isDeleted = false;
    filter.isExpunged = false;
    auto booksTask = TBBook().findBookList(filter);
    QList<GroupPtr> groups;
    if (root) {
        GroupListFilter groupFilter;
        groupFilter.isExpunged = false;
        auto groupsTask = TBGroup().findGroupList(groupFilter);
        groups = co_await std::move(groupsTask);
        // The group tiles show the covers of their books.
        for (const GroupPtr& group : groups) {
            BookListFilter inGroup;
            inGroup.groupId = group->id;
            inGroup.isDeleted = false;
            auto task = TBBook().findBookList(inGroup);
            group->bookList = co_await std::move(task);
        }
    }
    QList<BookPtr> books = co_await std::move(booksTask);
    if (!self)
        co_return;
    QList<ShelfItem> items;
    for (const auto& b : books)
        items.append(b);
    for (const auto& g : groups)
        items.append(g);
    std::stable_sort(items.begin(), items.end(),
                     [](const ShelfItem& a, const ShelfItem& b) { return shelfSortOf(a) < shelfSortOf(b); });
    items_ = std::move(items);
    ++loadCount_;
    Q_EMIT changed(QString());
}

void BookSortLogic::applyMoves(QList<ShelfItem>& items, const QList<Move>& moves) {
    for (const Move& m : moves) {
        if (m.oldIndex < 0 || m.oldIndex >= items.size() || m.newIndex < 0 || m.newIndex >= items.size())
            continue;
        items.move(m.oldIndex, m.newIndex);
    }
}

QCoro::Task<bool> BookSortLogic::reorder(QList<Move> moves) {
    QPointer<BookSortLogic> self(this);
    applyMoves(items_, moves);
    // The worker gets copies with their new sorts; the stamps it writes come back in them.
    QList<BookEntity> books;
    QList<GroupEntity> groups;
    QList<int> bookAt;
    QList<int> groupAt;
    for (int i = 0; i < items_.size(); ++i) {
        if (const auto* b = std::get_if<BookPtr>(&items_[i])) {
            BookEntity copy = **b;
            copy.sort = i + 1;
            books.append(copy);
            bookAt.append(i);
        } else if (const auto* g = std::get_if<GroupPtr>(&items_[i])) {
            GroupEntity copy = **g;
            copy.bookList.clear();
            copy.sort = i + 1;
            groups.append(copy);
            groupAt.append(i);
        }
    }
    auto stored = std::make_shared<std::pair<QList<BookEntity>, QList<GroupEntity>>>(books, groups);
    auto action = [stored](SqlExecutor& ex) {
        for (BookEntity& book : stored->first)
            TBBook().updateBook(ex, book);
        for (GroupEntity& group : stored->second)
            TBGroup().updateGroup(ex, group);
    };
    auto task = TBBase::runTransaction(action);
    const bool ok = co_await std::move(task);
    if (!self)
        co_return ok;
    if (!ok) {
        co_await self->getData();
        HUDUtil::showToast(saveFailed);
        co_return false;
    }
    for (int k = 0; k < bookAt.size(); ++k) {
        BookEntity& held = *std::get<BookPtr>(items_[bookAt[k]]);
        held.sort = stored->first[k].sort;
        held.dirty = stored->first[k].dirty;
        held.updatedAt = stored->first[k].updatedAt;
    }
    for (int k = 0; k < groupAt.size(); ++k) {
        GroupEntity& held = *std::get<GroupPtr>(items_[groupAt[k]]);
        held.sort = stored->second[k].sort;
        held.dirty = stored->second[k].dirty;
        held.updatedAt = stored->second[k].updatedAt;
    }
    co_return true;
}
