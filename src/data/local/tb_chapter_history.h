#pragma once

#include "data/local/tb_base.h"
#include "entity/history_entity.h"

#include <QList>

// Local snapshots of chapters (book_chapter_history); never synchronised, no dirty flag.
class TBChapterHistory : public TBBase {
public:
    using TBBase::TBBase;

    static const QString& createTableSQL();
    static const QString& createIndexSQL();

    // Stamps the record's times (and gives it the new id) before it returns.
    QCoro::Task<qint64> createHistory(HistoryEntity& record) const;
    // Newest first.
    QCoro::Task<QList<HistoryEntity>> findHistoryListByChapterId(QString chapterId) const;
    QCoro::Task<std::optional<HistoryEntity>> findLatestHistoryByChapterId(QString chapterId) const;
    // Whether the chapter has any snapshot, without reading one.
    QCoro::Task<bool> hasHistoryByChapterId(QString chapterId) const;
    // Deletes all but the newest `keep` snapshots of the chapter; the number deleted.
    QCoro::Task<qint64> clearExcessHistory(QString chapterId, qint64 keep) const;

    qint64 createHistory(SqlExecutor& ex, HistoryEntity& record) const;
    QList<HistoryEntity> findHistoryListByChapterId(SqlExecutor& ex, const QString& chapterId) const;
    std::optional<HistoryEntity> findLatestHistoryByChapterId(SqlExecutor& ex,
                                                              const QString& chapterId) const;
    bool hasHistoryByChapterId(SqlExecutor& ex, const QString& chapterId) const;
    qint64 clearExcessHistory(SqlExecutor& ex, const QString& chapterId, qint64 keep) const;

private:
    static qint64 insertHistory(SqlExecutor& ex, const HistoryEntity& record);
};
