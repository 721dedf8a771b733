/*
 * Keeps writing sessions in book_statistic, one row per session with its seconds and word count,
 * and sums them into local days. The overloads that take a SqlExecutor hold the SQL, and the
 * others run them, or the same insert, as jobs on copies through execute. There are two ways to
 * change a row: one stores a record with its own usn and updatedAt and marks it not dirty, the
 * other saves a session's totals and marks it dirty. Day totals are computed on reading and are
 * not stored.
 */
#include "data/local/tb_statistic.h"

#include "base/clock.h"
#include "base/time_util.h"
#include "data/local/row_reader.h"
#include "data/local/schema_sql.h"

#include <QDateTime>
#include <QHash>

const QString& TBStatistic::createTableSQL() {
    return schema_sql::statisticTable;
}

const QString& TBStatistic::createIndexSQL() {
    return schema_sql::statisticIndexes;
}

qint64 TBStatistic::insertStatistic(SqlExecutor& ex, const StatisticEntity& r) {
    return rawInsert(
        ex,
        QStringLiteral("INSERT INTO book_statistic(id, inputSeconds, inputWordCount, usn, dirty, createdAt, "
                       "updatedAt) VALUES(?, ?, ?, ?, ?, ?, ?)"),
        {r.id.value(), r.inputSeconds, r.inputWordCount, r.usn, r.dirty, r.createdAt, r.updatedAt});
}

qint64 TBStatistic::createStatistic(SqlExecutor& ex, StatisticEntity& record, CreateOptions options) const {
    applyCreateRule(record, options, Clock::nowMs());
    return insertStatistic(ex, record);
}

// Stores usn and updatedAt exactly as the record brings them and sets dirty to 0, so no new time
// is stamped and the row is not picked up as a local change. Use saveSessionStatistic for local
// input, which must end up dirty.
qint64 TBStatistic::updateStatistic(SqlExecutor& ex, StatisticEntity& r) const {
    const std::optional<StatisticEntity> stored = findStatistic(ex, r.id);
    if (sameJson(r, stored ? &*stored : nullptr))
        return 0;
    r.dirty = 0;
    return rawUpdate(
        ex,
        QStringLiteral(
            "UPDATE book_statistic SET inputSeconds=?, inputWordCount=?, usn=?, dirty=?, updatedAt=? "
            "WHERE id=?"),
        {r.inputSeconds, r.inputWordCount, r.usn, r.dirty, r.updatedAt, r.id.value()});
}

// Inserts the session on its first save and later replaces its totals. The values are absolute,
// not increments: with 60 seconds and 100 words stored, a record of 90 and 100 leaves 90 and 100,
// not 150 and 200. Equal totals return 0 without a write, so repeated saves of an idle session do
// not make the row dirty. On an update usn and createdAt stay as stored, and the record itself is
// not stamped.
qint64 TBStatistic::saveSessionStatistic(SqlExecutor& ex, StatisticEntity& r, qint64 now) const {
    const std::optional<StatisticEntity> stored = findStatistic(ex, r.id);
    if (!stored) {
        applyCreateRule(r, {}, now);
        // The insert's result is reduced to 1 or 0 so that both branches return a number of
        // changed rows.
        return insertStatistic(ex, r) > 0 ? 1 : 0;
    }
    if (stored->inputSeconds == r.inputSeconds && stored->inputWordCount == r.inputWordCount)
        return 0;
    return rawUpdate(ex,
                     QStringLiteral("UPDATE book_statistic SET inputSeconds=?, inputWordCount=?, dirty=1, "
                                    "updatedAt=? WHERE id=?"),
                     {r.inputSeconds, r.inputWordCount, now, r.id.value()});
}

std::optional<StatisticEntity> TBStatistic::findStatistic(SqlExecutor& ex, const QString& id) const {
    const Rows rows = rawQuery(ex, QStringLiteral("SELECT * FROM book_statistic WHERE id=?"), {id});
    if (rows.empty())
        return std::nullopt;
    return StatisticEntity::fromJson(rows.front());
}

QList<StatisticEntity> TBStatistic::findStatisticList(SqlExecutor& ex, std::optional<bool> isDirty) const {
    QueryConditionBuilder where;
    if (isDirty)
        where.add(QStringLiteral("dirty = ?"), *isDirty ? 1 : 0);
    QList<StatisticEntity> out;
    for (const Row& row : rawQuery(ex,
                                   QStringLiteral("SELECT * FROM book_statistic WHERE ") +
                                       where.joinConditions() + QStringLiteral(" ORDER BY createdAt"),
                                   where.arguments))
        out.append(StatisticEntity::fromJson(row));
    return out;
}

qint64 TBStatistic::getTotalRow(SqlExecutor& ex) const {
    return firstInt(
        rawQuery(ex, QStringLiteral("SELECT COUNT(id) FROM book_statistic WHERE dirty = ?"), {1}));
}

namespace {
// Sums sessions into local days. Days keep the order in which they first appear (ascending for
// sessions in creation order), found again through a hash instead of a search of the list.
class DayGroups {
public:
    // While sessions in a row fall on the same day, last_ finds the entry without the hash. For
    // days A, A, B, A the first call appends A at 0, the second reuses it, the third appends B at
    // 1 and the fourth gets A's 0 from the hash, so no day is listed twice.
    void add(qint64 createdAt, qint64 inputWordCount, qint64 inputSeconds) {
        const QDate date = days_.dayOf(createdAt);
        StatisticEntity* entry = nullptr;
        if (last_ >= 0 && out_[last_].day == date) {
            entry = &out_[last_];
        } else {
            auto found = index_.constFind(date.toJulianDay());
            if (found == index_.cend()) {
                StatisticEntity fresh;
                fresh.day = date;
                out_.append(fresh);
                // The hash holds positions, not pointers, because a later append may move the
                // entries. The append comes first, so size() - 1 is the new entry.
                found = index_.insert(date.toJulianDay(), out_.size() - 1);
            }
            last_ = *found;
            entry = &out_[last_];
        }
        entry->inputWordCount += inputWordCount;
        entry->inputSeconds += inputSeconds;
    }
    // Ends the use of the object: index_ and last_ still refer to positions in the list moved out,
    // so no add may follow.
    QList<StatisticEntity> take() { return std::move(out_); }

private:
    LocalDays days_;
    QHash<qint64, qsizetype> index_;
    QList<StatisticEntity> out_;
    qsizetype last_ = -1;
};
} // namespace

// Each result carries only its day and the two sums; its other fields, id included, keep their
// defaults. The order of `rows` decides the order of the days.
QList<StatisticEntity> TBStatistic::groupByDay(const QList<StatisticEntity>& rows) {
    DayGroups groups;
    for (const StatisticEntity& row : rows)
        groups.add(row.createdAt, row.inputWordCount, row.inputSeconds);
    return groups.take();
}

QList<StatisticEntity> TBStatistic::findStatisticListByDayGroup(SqlExecutor& ex) const {
    // Only the three columns the sums need, summed as they are read: whole records of every
    // session would cost more than the grouping itself.
    // Each value is read from the statement as a number, with no row object in between.
    DayGroups groups;
    // ORDER BY createdAt puts the days in ascending order and keeps the sessions of a day
    // together, which is what the last_ shortcut in DayGroups relies on for its gain.
    row_reader::queryRows(
        ex,
        QStringLiteral(
            "SELECT createdAt, inputWordCount, inputSeconds FROM book_statistic ORDER BY createdAt"),
        {}, [&groups](const row_reader::RowView& row) {
            // The positions follow the SELECT list: 0 createdAt, 1 words, 2 seconds. Change both
            // together, or the sums are swapped without an error.
            groups.add(row.integer(0), row.integer(1), row.integer(2));
        });
    return groups.take();
}

QCoro::Task<qint64> TBStatistic::createStatistic(StatisticEntity& record, CreateOptions options) const {
    applyCreateRule(record, options, Clock::nowMs());
    return execute([copy = record](SqlExecutor& ex) { return insertStatistic(ex, copy); });
}

QCoro::Task<qint64> TBStatistic::updateStatistic(StatisticEntity& record) const {
    auto task = execute([self = *this, copy = record](SqlExecutor& ex) mutable {
        const qint64 changed = self.updateStatistic(ex, copy);
        return changed;
    });
    const qint64 changed = co_await std::move(task);
    // The worker cleared dirty on its copy only, so the caller's record is brought in line here,
    // and just when a row was written. The record must outlive the await.
    if (changed > 0)
        record.dirty = 0;
    co_return changed;
}

QCoro::Task<qint64> TBStatistic::saveSessionStatistic(StatisticEntity record) const {
    // The clock is read while the job is being built, so the time stamped is that of the save, not
    // of the moment the worker reaches it. The lambda is mutable because a first save stamps the
    // copy; the caller never sees those stamps.
    return execute([self = *this, copy = std::move(record), now = Clock::nowMs()](SqlExecutor& ex) mutable {
        return self.saveSessionStatistic(ex, copy, now);
    });
}

QCoro::Task<std::optional<StatisticEntity>> TBStatistic::findStatistic(QString id) const {
    return execute([self = *this, id](SqlExecutor& ex) { return self.findStatistic(ex, id); });
}

QCoro::Task<QList<StatisticEntity>> TBStatistic::findStatisticList(std::optional<bool> isDirty) const {
    return execute([self = *this, isDirty](SqlExecutor& ex) { return self.findStatisticList(ex, isDirty); });
}

QCoro::Task<qint64> TBStatistic::getTotalRow() const {
    return execute([self = *this](SqlExecutor& ex) { return self.getTotalRow(ex); });
}

QCoro::Task<QList<StatisticEntity>> TBStatistic::findStatisticListByDayGroup() const {
    // Cut into days on the worker: the time zone is the process's, the same on every thread.
    return execute([self = *this](SqlExecutor& ex) { return self.findStatisticListByDayGroup(ex); });
}
