/*
 * Reads and writes the rows of book_group, including the tombstones left by deleted groups. The
 * overloads that take a SqlExecutor hold the SQL; the others package a call as a job for execute,
 * with copies of the mapper and arguments as needed. Creating and updating also stamp the caller's
 * record: a create does so before the job is made, an update only after the job has compared the
 * record with the stored row. The dirty flag links the parts: writes set it by rule, and the list
 * filter and the count select by it.
 */
#include "data/local/tb_group.h"

#include "base/clock.h"
#include "data/local/schema_sql.h"

namespace {
// Copy of a group for a worker job. The books are dropped because book_group has no column for
// them; the caller's record keeps its list.
GroupEntity rowCopy(const GroupEntity& record) {
    GroupEntity copy = record;
    copy.bookList.clear();
    return copy;
}
} // namespace

const QString& TBGroup::createTableSQL() {
    return schema_sql::groupTable;
}

const QString& TBGroup::createIndexSQL() {
    return schema_sql::groupIndexes;
}

qint64 TBGroup::insertGroup(SqlExecutor& ex, const GroupEntity& r) {
    return rawInsert(
        ex,
        QStringLiteral("INSERT INTO book_group(id, name, sort, usn, dirty, expunged, createdAt, updatedAt) "
                       "VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
        {r.id.value(), r.name.value(), r.sort, r.usn, r.dirty, r.expunged, r.createdAt, r.updatedAt});
}

qint64 TBGroup::createGroup(SqlExecutor& ex, GroupEntity& record, CreateOptions options) const {
    applyCreateRule(record, options, Clock::nowMs());
    return insertGroup(ex, record);
}

// The comparison has to come before applyUpdateRule, which stamps the record: stamped first, an
// unchanged group would differ from its row and be written each time. An equal record returns 0
// with neither row nor record touched. createdAt is not in the SET list, so the stored creation
// time stays whatever the record holds.
qint64 TBGroup::updateGroupAt(SqlExecutor& ex, GroupEntity& r, UpdateOptions options, qint64 now) const {
    const GroupPtr stored = findGroup(ex, r.id);
    if (sameJson(r, stored.get()))
        return 0;
    applyUpdateRule(r, options, now);
    return rawUpdate(
        ex,
        QStringLiteral(
            "UPDATE book_group SET name=?, sort=?, usn=?, dirty=?, expunged=?, updatedAt=? WHERE id=?"),
        {r.name.value(), r.sort, r.usn, r.dirty, r.expunged, r.updatedAt, r.id.value()});
}

qint64 TBGroup::updateGroup(SqlExecutor& ex, GroupEntity& record, UpdateOptions options) const {
    return updateGroupAt(ex, record, options, Clock::nowMs());
}

GroupPtr TBGroup::findGroup(SqlExecutor& ex, const QString& id) const {
    return firstRecord<GroupEntity>(
        rawQuery(ex, QStringLiteral("SELECT * FROM book_group WHERE id = ?"), {id}));
}

// An unset filter adds no condition, which differs from false: isDirty = false lists only rows
// with dirty 0, while leaving it unset lists both kinds.
QList<GroupPtr> TBGroup::findGroupList(SqlExecutor& ex, const GroupListFilter& f) const {
    QueryConditionBuilder where;
    if (f.isDirty)
        where.add(QStringLiteral("dirty = ?"), *f.isDirty ? 1 : 0);
    if (f.isExpunged)
        where.add(QStringLiteral("expunged = ?"), *f.isExpunged ? 1 : 0);
    return records<GroupEntity>(rawQuery(ex,
                                         QStringLiteral("SELECT * FROM book_group WHERE ") +
                                             where.joinConditions() + QStringLiteral(" ORDER BY sort"),
                                         where.arguments));
}

qint64 TBGroup::getTotalRow(SqlExecutor& ex) const {
    return firstInt(rawQuery(ex, QStringLiteral("SELECT COUNT(id) FROM book_group WHERE 1=1 AND dirty=1")));
}

// Groups and ungrouped books share one sort sequence on the root shelf, hence the maximum over
// both tables. With groups at 2 and 5 and an ungrouped book at 7 the result is 7; a book at 9
// inside a group does not count.
qint64 TBGroup::getZeroGroupBookAndGroupSort(SqlExecutor& ex) const {
    return firstInt(rawQuery(
        ex, QStringLiteral("SELECT MAX(sort) as max_sort FROM (SELECT sort FROM book_group UNION ALL "
                           "SELECT sort FROM book WHERE book.groupId='') AS combined")));
}

// A group the server has never had can lose its row at once. Otherwise the row stays with expunged
// and dirty set to 1, so that the dirty list and count still include it and the deletion can be
// pushed.
qint64 TBGroup::hardDeleteGroup(SqlExecutor& ex, const QString& id, bool neverSynced) const {
    if (neverSynced)
        return deleteGroupFromDB(ex, id);
    // Groups have no deletedAt.
    return rawUpdate(ex, QStringLiteral("UPDATE book_group SET expunged=?, dirty=?, updatedAt=? WHERE id=?"),
                     {1, 1, Clock::nowMs(), id});
}

qint64 TBGroup::deleteGroupFromDB(SqlExecutor& ex, const QString& id) const {
    return rawDelete(ex, QStringLiteral("DELETE FROM book_group WHERE id=?"), {id});
}

void TBGroup::deleteBatchGroupFromDB(SqlExecutor& ex, const QStringList& ids) const {
    for (const QString& id : ids)
        deleteGroupFromDB(ex, id);
}

QCoro::Task<qint64> TBGroup::createGroup(GroupEntity& record, CreateOptions options) const {
    // Stamped before the copy is taken, so the inserted row and the caller's record agree. The
    // record is not touched after this call returns.
    applyCreateRule(record, options, Clock::nowMs());
    return execute([copy = rowCopy(record)](SqlExecutor& ex) { return insertGroup(ex, copy); });
}

QCoro::Task<qint64> TBGroup::updateGroup(GroupEntity& record, UpdateOptions options) const {
    const qint64 now = Clock::nowMs();
    // The worker changes only its own copy and returns the stamps by value; they reach the
    // caller's record after the await, so that record must live until then. The time is taken
    // before the job is handed over, so updatedAt does not depend on how long it waits.
    auto task = execute([self = *this, copy = rowCopy(record), options, now](SqlExecutor& ex) mutable {
        const qint64 changed = self.updateGroupAt(ex, copy, options, now);
        return std::pair{changed, changed > 0 ? UpdateStamps::of(copy) : UpdateStamps{}};
    });
    const auto [changed, stamps] = co_await std::move(task);
    stamps.applyTo(record);
    co_return changed;
}

QCoro::Task<GroupPtr> TBGroup::findGroup(QString id) const {
    return execute([self = *this, id](SqlExecutor& ex) { return self.findGroup(ex, id); });
}

QCoro::Task<QList<GroupPtr>> TBGroup::findGroupList(GroupListFilter filter) const {
    return execute([self = *this, filter](SqlExecutor& ex) { return self.findGroupList(ex, filter); });
}

QCoro::Task<qint64> TBGroup::getTotalRow() const {
    return execute([self = *this](SqlExecutor& ex) { return self.getTotalRow(ex); });
}

QCoro::Task<qint64> TBGroup::getZeroGroupBookAndGroupSort() const {
    return execute([self = *this](SqlExecutor& ex) { return self.getZeroGroupBookAndGroupSort(ex); });
}

QCoro::Task<qint64> TBGroup::hardDeleteGroup(QString id, bool neverSynced) const {
    return execute([self = *this, id, neverSynced](SqlExecutor& ex) {
        return self.hardDeleteGroup(ex, id, neverSynced);
    });
}

QCoro::Task<qint64> TBGroup::deleteGroupFromDB(QString id) const {
    return execute([self = *this, id](SqlExecutor& ex) { return self.deleteGroupFromDB(ex, id); });
}

QCoro::Task<> TBGroup::deleteBatchGroupFromDB(QStringList ids) const {
    return execute([self = *this, ids](SqlExecutor& ex) { self.deleteBatchGroupFromDB(ex, ids); });
}
