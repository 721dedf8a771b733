#pragma once

#include "data/local/tb_base.h"
#include "entity/statistic_entity.h"

#include <QList>

// One row per saved writing session (book_statistic); no trash, tombstone or delete.
class TBStatistic : public TBBase {
public:
    using TBBase::TBBase;

    static const QString& createTableSQL();
    static const QString& createIndexSQL();

    QCoro::Task<qint64> createStatistic(StatisticEntity& record, CreateOptions options = {}) const;
    // Only the sync engine calls it: a changed row is always stored clean, its updatedAt as given.
    QCoro::Task<qint64> updateStatistic(StatisticEntity& record) const;
    // The figures of a writing session that is still running: the first call stores a new row, a
    // later call with the same id sets that row's two figures and makes it dirty again (the server
    // takes a row by its id, so the day's sums stay exact). Nothing is written when the figures
    // are unchanged. Answers 1 when a row was written.
    QCoro::Task<qint64> saveSessionStatistic(StatisticEntity record) const;
    QCoro::Task<std::optional<StatisticEntity>> findStatistic(QString id) const;
    // Oldest first.
    QCoro::Task<QList<StatisticEntity>> findStatisticList(std::optional<bool> isDirty = {}) const;
    // The number of dirty rows.
    QCoro::Task<qint64> getTotalRow() const;
    // One summed entry per local calendar day, ascending; only day, inputWordCount and
    // inputSeconds are set.
    QCoro::Task<QList<StatisticEntity>> findStatisticListByDayGroup() const;

    qint64 createStatistic(SqlExecutor& ex, StatisticEntity& record, CreateOptions options = {}) const;
    qint64 updateStatistic(SqlExecutor& ex, StatisticEntity& record) const;
    qint64 saveSessionStatistic(SqlExecutor& ex, StatisticEntity& record, qint64 now) const;
    std::optional<StatisticEntity> findStatistic(SqlExecutor& ex, const QString& id) const;
    QList<StatisticEntity> findStatisticList(SqlExecutor& ex, std::optional<bool> isDirty = {}) const;
    qint64 getTotalRow(SqlExecutor& ex) const;
    QList<StatisticEntity> findStatisticListByDayGroup(SqlExecutor& ex) const;

    // The per-day grouping itself, over rows in creation order.
    static QList<StatisticEntity> groupByDay(const QList<StatisticEntity>& rows);

private:
    static qint64 insertStatistic(SqlExecutor& ex, const StatisticEntity& record);
};
