/*
 * Holds the order of one shelf level and stores changes to it. getData fills the list; reorder
 * changes it in memory at once, then writes the positions as sorts in one transaction. When that
 * fails, the list is loaded again from the store; when it succeeds, the held entities are
 * renumbered to match the rows.
 */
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
    auto task = loadShelfLevel(groupId_);
    QList<ShelfItem> items = co_await std::move(task);
    if (!self)
        co_return;
    items_ = std::move(items);
    ++loadCount_;
    Q_EMIT changed(QString());
}

void BookSortLogic::applyMoves(QList<ShelfItem>& items, const QList<Move>& moves) {
    for (const Move& m : moves) {
        if (m.oldIndex < 0 || m.oldIndex >= items.size() || m.newIndex < 0 || m.newIndex >= items.size())
            continue;
        // On A, B, C the moves 0 to 2 and 0 to 1 give B, C, A and then C, B, A, because the second
        // move counts on the result of the first.
        items.move(m.oldIndex, m.newIndex);
    }
}

QCoro::Task<bool> BookSortLogic::reorder(QList<Move> moves) {
    QPointer<BookSortLogic> self(this);
    applyMoves(items_, moves);
    struct Slot {
        bool isGroup = false;
        QString id;
        qint64 sort = 0;
    };
    // The transaction shares ownership of this snapshot of ids and sorts, so it needs neither the
    // list nor this object while it runs.
    auto order = std::make_shared<QList<Slot>>();
    for (int i = 0; i < items_.size(); ++i) {
        const bool isGroup = std::holds_alternative<GroupPtr>(items_[i]);
        const QString id = std::visit([](const auto& p) { return QString(p->id); }, items_[i]);
        // Books and groups are numbered in one run from 1, so three items get 1, 2 and 3.
        order->append({isGroup, id, i + 1});
    }
    // Each row is read again inside the transaction and only its sort is set: a sync that ran
    // while the page was open may have changed the other fields, and the held copies must not
    // undo that. A row whose sort already matches stays untouched.
    auto action = [order](SqlExecutor& ex) {
        for (const Slot& slot : *order) {
            if (slot.isGroup) {
                // A row that is no longer found is passed over; its number stays unused, which
                // leaves a gap but not a wrong order.
                if (GroupPtr stored = TBGroup().findGroup(ex, slot.id)) {
                    stored->sort = slot.sort;
                    TBGroup().updateGroup(ex, *stored);
                }
            } else if (BookPtr stored = TBBook().findBook(ex, slot.id, false)) {
                stored->sort = slot.sort;
                TBBook().updateBook(ex, *stored);
            }
        }
    };
    auto task = TBBase::runTransaction(action);
    const bool ok = co_await std::move(task);
    if (!self)
        co_return ok;
    if (!ok) {
        // The list already shows the refused order, so the stored one is read back before the
        // toast appears.
        co_await self->getData();
        HUDUtil::showToast(saveFailed);
        co_return false;
    }
    for (int i = 0; i < self->items_.size(); ++i)
        std::visit([i](const auto& p) { p->sort = i + 1; }, self->items_[i]);
    co_return true;
}
