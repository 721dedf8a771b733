#pragma once

#include "entity/chapter_entity.h"
#include "entity/history_entity.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

// The history versions of one chapter as the history dialog uses them. Versions live only on this
// device (book_chapter_history).
namespace ChapterHistoryVersions {

// Newest first.
QCoro::Task<QList<HistoryEntity>> list(QString chapterId);

// Keeps the chapter's text as a version before a restore overwrites it, unless the newest version
// already holds the same title, content and word count; then trims the chapter's versions to the
// bound of the pane's periodic snapshots. True when a version was stored. A failed write throws,
// so that the restore stops before the pane is touched.
QCoro::Task<bool> keepLocal(ChapterEntity local);

// Removes every version of the chapter.
QCoro::Task<> clear(QString chapterId);

} // namespace ChapterHistoryVersions
