#include "pages/book/logics/chapter_history_versions.h"

#include "data/local/tb_chapter_history.h"
#include "pages/book/logics/editor_body_tab_logic.h"

namespace ChapterHistoryVersions {

QCoro::Task<QList<HistoryEntity>> list(QString chapterId) {
    auto read = TBChapterHistory().findHistoryListByChapterId(chapterId);
    co_return co_await std::move(read);
}

QCoro::Task<bool> keepLocal(ChapterEntity local) {
    auto read = TBChapterHistory().findLatestHistoryByChapterId(local.id);
    const std::optional<HistoryEntity> latest = co_await std::move(read);
    if (latest && latest->title == local.title && latest->content == local.content &&
        latest->wordCount == local.wordCount)
        co_return false;
    HistoryEntity snapshot;
    snapshot.chapterId = local.id;
    snapshot.title = local.title;
    snapshot.content = local.content;
    snapshot.wordCount = local.wordCount;
    auto write = TBChapterHistory().createHistory(snapshot);
    co_await std::move(write);
    // The same bound as the pane's periodic snapshots: a restore must not throw away the older
    // versions the author may still be looking for.
    auto trim = TBChapterHistory().clearExcessHistory(local.id, EditorBodyTabLogic::maxHistoryCount);
    co_await std::move(trim);
    co_return true;
}

QCoro::Task<> clear(QString chapterId) {
    auto clear = TBChapterHistory().clearExcessHistory(chapterId, 0);
    co_await std::move(clear);
}

} // namespace ChapterHistoryVersions
