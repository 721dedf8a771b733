#include "pages/book/logics/chapter_snapshot_keeper.h"

#include "base/async.h"
#include "data/local/tb_chapter_history.h"
#include "data/local/writer_db.h"
#include "pages/book/logics/chapter_history_versions.h"
#include "pages/book/logics/editor_intervals.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

ChapterSnapshotKeeper::ChapterSnapshotKeeper(std::function<ChapterPtr()> chapter, QObject* parent)
    : QObject(parent)
    , chapter_(std::move(chapter))
    , step_(new QTimer(this)) {
    connect(step_, &QTimer::timeout, this,
            [this] { fireAndForget(keep(), QStringLiteral("history snapshot")); });
}

ChapterSnapshotKeeper::~ChapterSnapshotKeeper() = default;

ChapterSnapshotKeeper::Held ChapterSnapshotKeeper::held(const QString& chapterId) {
    // The login state names the file: asking for its path would look up the data folder.
    return {chapterId, WriterDB::loginState()};
}

bool ChapterSnapshotKeeper::isFirstKept() const {
    const ChapterPtr shown = chapter_();
    return shown && known_ && known_->chapterId == shown->id && *known_ == held(shown->id);
}

QCoro::Task<> ChapterSnapshotKeeper::keepFirst() {
    const ChapterPtr shown = chapter_();
    if (!shown)
        co_return;
    // Asked once per chapter and database: snapshots are only added, and trimming keeps the newest.
    const Held known = held(shown->id);
    if (known_ == known)
        co_return;
    QPointer<ChapterSnapshotKeeper> self(this);
    auto read = TBChapterHistory().hasHistoryByChapterId(shown->id);
    const bool exists = co_await std::move(read);
    if (!self)
        co_return;
    if (exists)
        known_ = known;
    if (exists || !step_->isActive())
        co_return;
    auto first = keep();
    co_await std::move(first);
}

QCoro::Task<> ChapterSnapshotKeeper::keep() {
    const ChapterPtr shown = chapter_();
    if (!shown || shown->wordCount == 0)
        co_return;
    QPointer<ChapterSnapshotKeeper> self(this);
    const Held known = held(shown->id);
    // One snapshot of a chapter at a time: a second one started meanwhile would find the same
    // latest snapshot and store the same text again (quick edits before the first one is stored).
    if (writing_ == known)
        co_return;
    writing_ = known;
    const auto written = qScopeGuard([self, known] {
        if (self && self->writing_ == known)
            self->writing_.reset();
    });
    auto store = ChapterHistoryVersions::keepLocal(*shown);
    const bool stored = co_await std::move(store);
    if (stored && self)
        known_ = known;
}

void ChapterSnapshotKeeper::restartStep() {
    step_->start(EditorIntervals::historyMs);
}

void ChapterSnapshotKeeper::stop() {
    step_->stop();
}

bool ChapterSnapshotKeeper::isStepActive() const {
    return step_->isActive();
}
