#include "pages/bookshelf/logics/move_group_logic.h"

#include "appearance/hud_util.h"
#include "data/local/tb_group.h"
#include "pages/bookshelf/logics/bookshelf_logic.h"

QCoro::Task<> MoveGroupLogic::load() {
    GroupListFilter filter;
    filter.isExpunged = false;
    const quint64 generation = ++loadGeneration_;
    auto task = TBGroup().findGroupList(filter);
    QList<GroupPtr> groups = co_await std::move(task);
    // A read that finishes after a newer one (the list read again after a group was created)
    // must not put the older list back.
    if (generation != loadGeneration_)
        co_return;
    groups_ = std::move(groups);
    selected_ = std::min(selected_, rowCount() - 1);
}

QCoro::Task<bool> MoveGroupLogic::createGroup(QString name) {
    if (name.isEmpty()) {
        HUDUtil::showToast(emptyName);
        co_return false;
    }
    auto task = createShelfGroup(name);
    co_await std::move(task);
    co_await load();
    selected_ = int(groups_.size());
    co_return true;
}

void MoveGroupLogic::select(int row) {
    if (row >= 0 && row < rowCount())
        selected_ = row;
}

QString MoveGroupLogic::chosenId() const {
    if (selected_ <= 0 || selected_ > groups_.size())
        return QString();
    return groups_.at(selected_ - 1)->id;
}
