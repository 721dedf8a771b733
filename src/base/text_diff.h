#pragma once

#include <QList>
#include <QString>

// Character diff of two texts, in the manner of the classic diff-match-patch routine: an edit script
// of equal, deleted and inserted runs, with a time limit and a clean-up pass that makes the runs read
// as whole words and phrases. Used by the history and conflict views and by the proofreading tracker.
//
// Runs never split a surrogate pair: the texts are compared by code point, while every length
// and position the caller derives from the runs stays in UTF-16 code units.
namespace TextDiff {

enum class Operation { Delete, Insert, Equal };

struct Diff {
    Operation operation;
    QString text;
    bool operator==(const Diff&) const = default;
};

// The edit script turning `from` into `to`, character by character. Refining stops after
// `timeoutMs` (<= 0: no limit) and a valid, coarser script is returned. `lineMode` first diffs
// whole lines and then refines the changed stretches (for long texts).
QList<Diff> diff(const QString& from, const QString& to, int timeoutMs = 1000, bool lineMode = false);

// Merges small equalities into the surrounding edits so the result reads as whole words/phrases.
void cleanupSemantic(QList<Diff>& diffs);

// The text the script starts from (equal and deleted runs) and the one it ends with (equal and
// inserted runs).
QString sourceText(const QList<Diff>& diffs);
QString targetText(const QList<Diff>& diffs);

} // namespace TextDiff
