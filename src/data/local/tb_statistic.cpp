#include "data/local/tb_statistic.h"

#include "base/clock.h"
#include "data/local/schema_sql.h"

#include <QDateTime>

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

qint64 TBStatistic::saveSessionStatistic(SqlExecutor& ex, StatisticEntity& r, qint64 now) const {
    const std::optional<StatisticEntity> stored = findStatistic(ex, r.id);
    if (!stored) {
        applyCreateRule(r, {}, now);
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

QList<StatisticEntity> TBStatistic::groupByDay(const QList<StatisticEntity>& rows) {
    QList<StatisticEntity> days;
    for (const StatisticEntity& row : rows) {
        const QDate date = QDateTime::fromMSecsSinceEpoch(row.createdAt).toLocalTime().date();
        auto it =
            std::find_if(days.begin(), days.end(), [&](const StatisticEntity& d) { return d.day == date; });
        if (it == days.end()) {
            StatisticEntity entry;
            entry.day = date;
            days.append(entry);
            it = days.end() - 1;
        }
        it->inputWordCount += row.inputWordCount;
        it->inputSeconds += row.inputSeconds;
    }
    return days;
}

QList<StatisticEntity> TBStatistic::findStatisticListByDayGroup(SqlExecutor& ex) const {
    return groupByDay(findStatisticList(ex));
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
    if (changed > 0)
        record.dirty = 0;
    co_return changed;
}

QCoro::Task<qint64> TBStatistic::saveSessionStatistic(StatisticEntity record) const {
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
    // Rows are read on the worker; the days are cut here, in the caller's time zone.
    auto task = execute([self = *this](SqlExecutor& ex) { return self.findStatisticList(ex); });
    const QList<StatisticEntity> rows = co_await std::move(task);
    co_return groupByDay(rows);
}
