/*
 * Stores dated snapshots of chapters in book_chapter_history, reads them back newest first and
 * trims the old ones chapter by chapter. The SQL sits in the overloads that take a SqlExecutor;
 * the others hand a job to execute and run the same statements there. Jobs capture copies of what
 * they need, so they hold no reference to the caller's objects while they wait. Rows are only
 * inserted and deleted here, never updated.
 */
#include "data/local/tb_chapter_history.h"

#include "base/clock.h"
#include "data/local/schema_sql.h"

const QString& TBChapterHistory::createTableSQL() {
    return schema_sql::historyTable;
}

const QString& TBChapterHistory::createIndexSQL() {
    return schema_sql::historyIndexes;
}

// The column list leaves out id: the database assigns it, and both createHistory overloads put the
// returned value into the record.
qint64 TBChapterHistory::insertHistory(SqlExecutor& ex, const HistoryEntity& r) {
    return rawInsert(
        ex,
        QStringLiteral("INSERT INTO book_chapter_history(chapterId, title, content, wordCount, createdAt, "
                       "updatedAt) VALUES(?, ?, ?, ?, ?, ?)"),
        {r.chapterId.value(), r.title.value(), r.content.value(), r.wordCount, r.createdAt, r.updatedAt});
}

qint64 TBChapterHistory::createHistory(SqlExecutor& ex, HistoryEntity& record) const {
    record.createdAt = record.updatedAt = Clock::nowMs();
    const qint64 id = insertHistory(ex, record);
    record.id = id;
    return id;
}

QList<HistoryEntity> TBChapterHistory::findHistoryListByChapterId(SqlExecutor& ex,
                                                                  const QString& chapterId) const {
    QList<HistoryEntity> out;
    for (const Row& row : rawQuery(
             ex,
             QStringLiteral("SELECT * FROM book_chapter_history WHERE chapterId=? ORDER BY createdAt DESC"),
             {chapterId}))
        out.append(HistoryEntity::fromJson(row));
    return out;
}

std::optional<HistoryEntity> TBChapterHistory::findLatestHistoryByChapterId(SqlExecutor& ex,
                                                                            const QString& chapterId) const {
    const Rows rows =
        rawQuery(ex,
                 QStringLiteral(
                     "SELECT * FROM book_chapter_history WHERE chapterId=? ORDER BY createdAt DESC LIMIT 1"),
                 {chapterId});
    if (rows.empty())
        return std::nullopt;
    return HistoryEntity::fromJson(rows.front());
}

bool TBChapterHistory::hasHistoryByChapterId(SqlExecutor& ex, const QString& chapterId) const {
    return !rawQuery(ex, QStringLiteral("SELECT 1 FROM book_chapter_history WHERE chapterId=? LIMIT 1"),
                     {chapterId})
                .empty();
}

// The inner select takes the chapter's snapshots newest first, skips `keep` of them and yields the
// rest for deletion. With 5 snapshots and keep 3, 5 > 3 holds, OFFSET 3 passes over the newest
// three and the two oldest go; with 3 snapshots the count test fails and nothing goes. The LIMIT
// is the full count, so it cuts nothing off and only carries the OFFSET. A negative keep counts as
// 0 and removes every snapshot of the chapter.
qint64 TBChapterHistory::clearExcessHistory(SqlExecutor& ex, const QString& chapterId, qint64 keep) const {
    // keep is an integer of ours written as decimal text (LIMIT/OFFSET of a sub-select); the id is bound.
    const QString k = QString::number(qMax<qint64>(0, keep));
    return rawDelete(
        ex,
        QStringLiteral("DELETE FROM book_chapter_history WHERE (SELECT COUNT(id) FROM book_chapter_history "
                       "WHERE chapterId=?) > ") +
            k +
            QStringLiteral(" AND id IN (SELECT id FROM book_chapter_history WHERE chapterId=? ORDER BY "
                           "createdAt DESC LIMIT (SELECT COUNT(id) FROM book_chapter_history WHERE "
                           "chapterId=?) OFFSET ") +
            k + QStringLiteral(")"),
        {chapterId, chapterId, chapterId});
}

QCoro::Task<qint64> TBChapterHistory::createHistory(HistoryEntity& record) const {
    record.createdAt = record.updatedAt = Clock::nowMs();
    // The copy is made after the stamping, so row and record carry the same times. The record is
    // written again after the await and must still exist then.
    auto task = execute([copy = record](SqlExecutor& ex) { return insertHistory(ex, copy); });
    const qint64 id = co_await std::move(task);
    record.id = id;
    co_return id;
}

QCoro::Task<QList<HistoryEntity>> TBChapterHistory::findHistoryListByChapterId(QString chapterId) const {
    return execute([self = *this, chapterId](SqlExecutor& ex) {
        return self.findHistoryListByChapterId(ex, chapterId);
    });
}

QCoro::Task<std::optional<HistoryEntity>>
TBChapterHistory::findLatestHistoryByChapterId(QString chapterId) const {
    return execute([self = *this, chapterId](SqlExecutor& ex) {
        return self.findLatestHistoryByChapterId(ex, chapterId);
    });
}

QCoro::Task<bool> TBChapterHistory::hasHistoryByChapterId(QString chapterId) const {
    return execute(
        [self = *this, chapterId](SqlExecutor& ex) { return self.hasHistoryByChapterId(ex, chapterId); });
}

QCoro::Task<qint64> TBChapterHistory::clearExcessHistory(QString chapterId, qint64 keep) const {
    return execute([self = *this, chapterId, keep](SqlExecutor& ex) {
        return self.clearExcessHistory(ex, chapterId, keep);
    });
}
