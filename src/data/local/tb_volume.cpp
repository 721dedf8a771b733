/*
 * Reads and writes the rows of book_volume. The overloads taking an SqlExecutor run their SQL on
 * the executor they are given, so several can share one; the task overloads wrap the same work in
 * execute, runSync or updateStamped. Creating and updating pass the record through the shared
 * create or update rule before it is stored. Trashing and restoring share one UPDATE of deletedAt.
 */
#include "data/local/tb_volume.h"

#include "base/clock.h"
#include "data/local/row_reader.h"
#include "data/local/schema_sql.h"

namespace {
// The row alone travels to the worker; the loaded chapters stay with their owner.
VolumeEntity rowCopy(const VolumeEntity& record) {
    VolumeEntity copy = record;
    copy.chapterList.clear();
    return copy;
}
} // namespace

const QString& TBVolume::createTableSQL() {
    return schema_sql::volumeTable;
}

const QString& TBVolume::createIndexSQL() {
    return schema_sql::volumeIndexes;
}

qint64 TBVolume::insertVolume(SqlExecutor& ex, const VolumeEntity& r) {
    return rawInsert(
        ex,
        QStringLiteral("INSERT INTO book_volume(id, bookId, title, sort, usn, dirty, expunged, createdAt, "
                       "updatedAt, deletedAt) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {r.id.value(), r.bookId.value(), r.title.value(), r.sort, r.usn, r.dirty, r.expunged, r.createdAt,
         r.updatedAt, r.deletedAt});
}

qint64 TBVolume::createVolume(SqlExecutor& ex, VolumeEntity& record, CreateOptions options) const {
    applyCreateRule(record, options, Clock::nowMs());
    return insertVolume(ex, record);
}

// `now` is a parameter so that the task overload can pass the time of its own call, while the
// direct overload passes the current time.
qint64 TBVolume::updateVolumeAt(SqlExecutor& ex, VolumeEntity& r, UpdateOptions options, qint64 now) const {
    // The stored row is compared before the update rule is applied, so the record is judged as the
    // caller passed it. Equal content returns 0 and leaves the row, its dirty flag and its
    // updatedAt alone.
    const VolumePtr stored = findVolume(ex, r.id);
    if (sameJson(r, stored.get()))
        return 0;
    applyUpdateRule(r, options, now);
    // A volume never changes its book.
    return rawUpdate(
        ex,
        QStringLiteral("UPDATE book_volume SET title=?, sort=?, usn=?, dirty=?, expunged=?, updatedAt=?, "
                       "deletedAt=? WHERE id=?"),
        {r.title.value(), r.sort, r.usn, r.dirty, r.expunged, r.updatedAt, r.deletedAt, r.id.value()});
}

qint64 TBVolume::updateVolume(SqlExecutor& ex, VolumeEntity& record, UpdateOptions options) const {
    return updateVolumeAt(ex, record, options, Clock::nowMs());
}

VolumePtr TBVolume::findVolume(SqlExecutor& ex, const QString& id, std::optional<bool> isDeleted,
                               std::optional<bool> isExpunged) const {
    // The two flags work differently. isDeleted adds a condition only when true, so false and
    // unset both find the volume in or out of the trash. isExpunged filters on either value: false
    // adds "expunged = 0", true adds "expunged = 1", and unset accepts both.
    QueryConditionBuilder where;
    where.add(QStringLiteral("id = ?"), id);
    if (isDeleted.value_or(false))
        where.add(QStringLiteral("deletedAt > ?"), 0);
    if (isExpunged)
        where.add(QStringLiteral("expunged = ?"), *isExpunged ? 1 : 0);
    return queryFirstRecord<VolumeEntity>(
        ex, QStringLiteral("SELECT * FROM book_volume WHERE ") + where.joinConditions(), where.arguments);
}

QList<VolumePtr> TBVolume::findVolumeList(SqlExecutor& ex, const VolumeListFilter& f) const {
    QueryConditionBuilder where;
    if (f.bookId)
        where.add(QStringLiteral("bookId = ?"), *f.bookId);
    addStateConditions(where, f.isDirty, f.isDeleted, f.isExpunged);
    // Volumes with an equal sort come back in no guaranteed order.
    return queryRecordList<VolumeEntity>(ex,
                                         QStringLiteral("SELECT * FROM book_volume WHERE ") +
                                             where.joinConditions() + QStringLiteral(" ORDER BY sort"),
                                         where.arguments);
}

qint64 TBVolume::getTotalRow(SqlExecutor& ex) const {
    return firstInt(rawQuery(ex, QStringLiteral("SELECT COUNT(id) FROM book_volume WHERE dirty = ?"), {1}));
}

// Trashed and expunged volumes count too, so the result can be higher than the largest sort among
// the volumes still in use. For a book without volumes MAX gives one row holding NULL, not an
// empty result.
qint64 TBVolume::getVolumeMaxSort(SqlExecutor& ex, const QString& bookId) const {
    return firstInt(
        rawQuery(ex, QStringLiteral("SELECT MAX(sort) FROM book_volume WHERE bookId = ?"), {bookId}));
}

// deletedAt is the whole trash state: 0 means not in the trash, a time means trashed then.
// Trashing at 1000 stores deletedAt 1000 and updatedAt 1000; restoring at 2000 stores 0 and 2000.
// Both set dirty, so getTotalRow counts the row. The earlier state is not checked, so trashing a
// volume twice moves deletedAt to the later time.
qint64 TBVolume::markTrash(SqlExecutor& ex, const QString& id, qint64 deletedAt, qint64 now) {
    return rawUpdate(ex,
                     QStringLiteral("UPDATE book_volume SET dirty=?, updatedAt=?, deletedAt=? WHERE id=?"),
                     {1, now, deletedAt, id});
}

qint64 TBVolume::softDeleteVolume(SqlExecutor& ex, const QString& id) const {
    // One clock reading serves both columns, so deletedAt and updatedAt are equal after trashing.
    const qint64 now = Clock::nowMs();
    return markTrash(ex, id, now, now);
}

qint64 TBVolume::restoreVolume(SqlExecutor& ex, const QString& id) const {
    return markTrash(ex, id, 0, Clock::nowMs());
}

qint64 TBVolume::hardDeleteVolume(SqlExecutor& ex, const QString& id, bool neverSynced) const {
    return expungeRow(ex, table, id, neverSynced, Clock::nowMs());
}

qint64 TBVolume::deleteVolumeFromDB(SqlExecutor& ex, const QString& id) const {
    return deleteRow(ex, table, id);
}

void TBVolume::deleteBatchVolumeFromDB(SqlExecutor& ex, const QStringList& ids) const {
    // Each id gets its own delete and the results are dropped, so the caller does not learn how
    // many rows went. An empty list does nothing.
    for (const QString& id : ids)
        deleteVolumeFromDB(ex, id);
}

QCoro::Task<qint64> TBVolume::createVolume(VolumeEntity& record, CreateOptions options) const {
    // The rule runs before the copy is taken, so the caller's record and the inserted row carry
    // the same values.
    applyCreateRule(record, options, Clock::nowMs());
    return execute([copy = rowCopy(record)](SqlExecutor& ex) { return insertVolume(ex, copy); });
}

QCoro::Task<qint64> TBVolume::updateVolume(VolumeEntity& record, UpdateOptions options) const {
    const qint64 now = Clock::nowMs();
    // The lambda works on `row`, the copy without chapters, and uses the time taken at the call.
    return updateStamped(record, rowCopy(record),
                         [self = *this, options, now](SqlExecutor& ex, VolumeEntity& row) {
                             return self.updateVolumeAt(ex, row, options, now);
                         });
}

QCoro::Task<VolumePtr> TBVolume::findVolume(QString id, std::optional<bool> isDeleted,
                                            std::optional<bool> isExpunged) const {
    return runSync(&TBVolume::findVolume, id, isDeleted, isExpunged);
}

QCoro::Task<QList<VolumePtr>> TBVolume::findVolumeList(VolumeListFilter filter) const {
    return runSync(&TBVolume::findVolumeList, filter);
}

QCoro::Task<qint64> TBVolume::getTotalRow() const {
    return runSync(&TBVolume::getTotalRow);
}

QCoro::Task<qint64> TBVolume::getVolumeMaxSort(QString bookId) const {
    return runSync(&TBVolume::getVolumeMaxSort, bookId);
}

QCoro::Task<qint64> TBVolume::softDeleteVolume(QString id) const {
    // The time is taken here and captured, so a wait before the work runs does not shift
    // deletedAt. Going through runSync would read the clock only when the statement runs.
    const qint64 now = Clock::nowMs();
    return execute([id, now](SqlExecutor& ex) { return markTrash(ex, id, now, now); });
}

QCoro::Task<qint64> TBVolume::restoreVolume(QString id) const {
    const qint64 now = Clock::nowMs();
    return execute([id, now](SqlExecutor& ex) { return markTrash(ex, id, 0, now); });
}

// Unlike trashing, this reads the clock inside the executor overload, when the work runs.
QCoro::Task<qint64> TBVolume::hardDeleteVolume(QString id, bool neverSynced) const {
    return runSync(&TBVolume::hardDeleteVolume, id, neverSynced);
}

QCoro::Task<qint64> TBVolume::deleteVolumeFromDB(QString id) const {
    return runSync(&TBVolume::deleteVolumeFromDB, id);
}

QCoro::Task<> TBVolume::deleteBatchVolumeFromDB(QStringList ids) const {
    return runSync(&TBVolume::deleteBatchVolumeFromDB, ids);
}
