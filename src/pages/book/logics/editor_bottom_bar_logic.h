#pragma once

#include "logic/base_logic.h"

#include <QString>
#include <qcoro/qcorotask.h>

// The status bar of the editor page and the session's writing counters. Filled in with the bars;
// the panes already report every counted edit here.
class EditorBottomBarLogic : public BaseLogic {
    Q_OBJECT
public:
    using BaseLogic::BaseLogic;

    // Edits of 1 to 8 characters and every deletion count as writing; a paste of 9 or more does
    // not. An input-method commit is typing whatever its length: long Chinese phrases arrive as one
    // insert.
    static qsizetype countedLength(const QString& oldText, const QString& newText, bool isInputMethodCommit);

    // Called by a pane's content field before a user edit is applied.
    void onContentWillChanged(const QString& oldText, const QString& newText,
                              bool isInputMethodCommit = false);
    // Characters the program inserted for the author (quick input), counted whatever the length.
    void addTypedCount(qsizetype count);

    qint64 typedCount() const { return typedCount_; }
    void refresh() { Q_EMIT changed({}); }
    // Stores the session's writing statistics (when the window closes or the page is left).
    QCoro::Task<> saveStatistic() { co_return; }

Q_SIGNALS:
    // Every counted change, for the lock target and the writing rooms.
    void counted(qsizetype delta);

private:
    qint64 typedCount_ = 0;
};
