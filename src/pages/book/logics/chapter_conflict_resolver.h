#pragma once

#include "entity/chapter_entity.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

// Resolution of chapters in sync conflict. A chapter in conflict is a row of book_chapter with
// conflict 1 (the local version) and a row of the same id in book_chapter_conflict (the cloud
// version as pulled). Resolving writes the chosen version into book_chapter with conflict 0 (dirty,
// so the next push uploads it) and deletes the cloud copy, in one transaction.
namespace ChapterConflictResolver {

inline const QString brokenDataPrefix = QStringLiteral("冲突章节数据异常: ");

// Every chapter in conflict, of every book and the trash included, without its text.
QCoro::Task<QList<ChapterPtr>> conflictChapters();

// The two versions of one chapter in conflict, with their texts.
struct Versions {
    ChapterEntity local;
    ChapterEntity cloud;
};
// None when the local row or the cloud copy is missing (the data is broken, or the conflict was
// resolved meanwhile).
QCoro::Task<std::optional<Versions>> versionsOf(QString id);

// Writes `chosen` (the local row or the cloud copy of one chapter) and drops the cloud copy. False
// when the transaction failed; then nothing was written. `chosen` gets conflict 0 either way.
QCoro::Task<bool> resolve(ChapterEntity& chosen);

struct BulkResult {
    enum class Outcome { resolved, nothingInConflict, failed };
    Outcome outcome = Outcome::failed;
    // The chapters that were in conflict when the run read them (without their text), by sort.
    QList<ChapterPtr> chapters;
    // The chapter whose cloud copy is missing; empty when the run failed for another reason.
    QString failedId;
};

// Resolves every chapter in conflict, of every book and the trash included, in favour of the local
// or of the cloud version. All or nothing: one chapter without its cloud copy rolls back the whole
// run. Logs one line per resolved chapter, or the chapter whose cloud copy is missing.
QCoro::Task<BulkResult> resolveAll(bool keepLocal);

} // namespace ChapterConflictResolver
