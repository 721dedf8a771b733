/*
 * Finds chapters in conflict, loads both versions of one, and settles conflicts singly or all at
 * once. Both ways write the chosen version with conflict 0 and delete the cloud copy inside one
 * transaction, so a chapter is never left half resolved. The transaction's action shares a heap
 * object with the waiting coroutine, which reads the results from it only after the transaction
 * has ended.
 */
#include "pages/book/logics/chapter_conflict_resolver.h"

#include "base/log_util.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_chapter_conflict.h"

#include <memory>
#include <stdexcept>

namespace ChapterConflictResolver {

QCoro::Task<QList<ChapterPtr>> conflictChapters() {
    auto read = TBChapter().findChapterList({.isConflict = true});
    co_return co_await std::move(read);
}

QCoro::Task<std::optional<Versions>> versionsOf(QString id) {
    // Two separate reads, not one snapshot: a resolve that lands between them leaves a local row
    // without its cloud copy, which answers none.
    auto readLocal = TBChapter().findChapter(id);
    const ChapterPtr local = co_await std::move(readLocal);
    auto readCloud = TBChapterConflict().findChapter(id);
    const ChapterPtr cloud = co_await std::move(readCloud);
    if (!local || !cloud)
        co_return std::nullopt;
    co_return Versions{*local, *cloud};
}

// `chosen` is a reference used again after the suspension, so the caller must keep it alive until
// the task is done.
QCoro::Task<bool> resolve(ChapterEntity& chosen) {
    chosen.conflict = 0;
    const QString id = chosen.id;
    // The action runs on the database worker with its own copy; the stamps come back through it.
    auto written = std::make_shared<ChapterEntity>(chosen);
    auto action = [written, id](SqlExecutor& ex) {
        TBChapter().updateChapter(ex, *written, {.containsContent = true, .isSyncData = false});
        TBChapterConflict().deleteChapterFromDB(ex, id);
    };
    auto transaction = TBBase::runTransaction(std::move(action));
    const bool ok = co_await std::move(transaction);
    // After a failure the new stamps were never stored, so `chosen` keeps its old ones.
    if (ok) {
        chosen.dirty = written->dirty;
        chosen.updatedAt = written->updatedAt;
    }
    co_return ok;
}

QCoro::Task<BulkResult> resolveAll(bool keepLocal) {
    struct Run {
        QList<ChapterPtr> chapters;
        QStringList resolvedIds;
        QString missingId;
    };
    auto run = std::make_shared<Run>();
    auto action = [run, keepLocal](SqlExecutor& ex) {
        const TBChapter local;
        const TBChapterConflict cloud;
        const QList<ChapterPtr> chapters =
            local.findChapterList(ex, {.isConflict = true, .containsContent = true});
        // Lists all chapters before the first is resolved, so the result is complete even when the
        // run breaks off. The text is cleared on clones, since the originals' text is still
        // written back when the local version wins.
        for (const ChapterPtr& chapter : chapters) {
            auto listed = std::make_shared<ChapterEntity>(*chapter);
            listed->content.clear();
            run->chapters.append(listed);
        }
        for (const ChapterPtr& chapter : chapters) {
            ChapterPtr copy = cloud.findChapter(ex, chapter->id);
            if (!copy) {
                run->missingId = chapter->id;
                // Rolls back everything written so far.
                throw std::runtime_error("conflict copy missing");
            }
            ChapterEntity chosen = keepLocal ? *chapter : *copy;
            chosen.conflict = 0;
            local.updateChapter(ex, chosen, {.containsContent = true, .isSyncData = false});
            cloud.deleteChapterFromDB(ex, chapter->id);
            run->resolvedIds << chapter->id;
        }
    };
    auto transaction = TBBase::runTransaction(std::move(action));
    const bool ok = co_await std::move(transaction);

    BulkResult result;
    result.chapters = run->chapters;
    // Checked before `ok`, as a missing copy fails the transaction too. With A, B and C in
    // conflict and no copy for B, A's write is rolled back, failedId is B, all three are listed
    // and the outcome stays at its default, failed.
    if (!run->missingId.isEmpty()) {
        LogUtil::e(brokenDataPrefix + run->missingId);
        result.failedId = run->missingId;
        co_return result;
    }
    if (!ok)
        co_return result;
    if (run->chapters.isEmpty()) {
        result.outcome = BulkResult::Outcome::nothingInConflict;
        co_return result;
    }
    const QString line = keepLocal ? QStringLiteral("使用本地章节: ") : QStringLiteral("使用服务端章节: ");
    // Logged only after the commit, because ids collected before a rollback were not resolved.
    for (const QString& id : run->resolvedIds)
        LogUtil::i(line + id);
    result.outcome = BulkResult::Outcome::resolved;
    co_return result;
}

} // namespace ChapterConflictResolver
