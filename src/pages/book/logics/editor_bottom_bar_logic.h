#pragma once

#include "logic/base_logic.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

class PaintFollowUp;
class EditorPresenter;
class QTimer;

// What the status bar's figures line is made of.
struct StatusFigureInput {
    bool showSpeed = true;
    bool showWordCount = true;
    qint64 typed = 0;
    qint64 writeSeconds = 0;
    qint64 idleSeconds = 0;
    qint64 selected = 0; // characters selected in the active pane; 0 for a caret
    qint64 wordCount = 0;
    double feePer1kWords = 0;
};

// The status bar of the editor page and the session's writing counters: characters typed, seconds
// spent writing and idle, and the clock. A session that typed at least one net character becomes
// one writing-statistics row: stored at least once a minute while it runs (so that a crash loses
// at most a minute) and for the last time when the page is left or the window closed from it.
class EditorBottomBarLogic : public BaseLogic {
    Q_OBJECT
public:
    // Writing lasts this long after the last counted edit.
    static constexpr qint64 writingWindowMs = 5000;
    static constexpr int maxSpeed = 10000;
    // A running session's row is brought up to date this often.
    static constexpr qint64 storeIntervalMs = 60000;

    // `presenter` opens the phrase manager; it outlives the controller.
    explicit EditorBottomBarLogic(EditorPresenter* presenter = nullptr);

    // Edits of 1 to 8 characters and every deletion count as writing; a paste of 9 or more does
    // not. An input-method commit is typing whatever its length: long Chinese phrases arrive as one
    // insert.
    static qsizetype countedLength(const QString& oldText, const QString& newText, bool isInputMethodCommit);
    // Characters per hour, kept within 0..maxSpeed (no second counted yet gives the upper limit).
    static int speed(qint64 wordCount, qint64 seconds);
    // The status bar's figures line: session figures, chapter figures, fee.
    static QString statusFigures(const StatusFigureInput& in);
    // The same line for a bar `width` wide, where `advance` measures a text: the least useful
    // figures are given up first (the idle time, the speed, the writing time, the typed count, the
    // fee) until the rest fits; the chapter's count stays, alone when nothing else fits. `whole`,
    // when given, receives the whole line (statusFigures).
    static QString fittedStatusFigures(const StatusFigureInput& in, qreal width,
                                       const std::function<qreal(const QString&)>& advance,
                                       QString* whole = nullptr);

    // Called by a pane's content field before a user edit is applied; counted edits also reach
    // lock mode and the writing rooms.
    void onContentWillChanged(const QString& oldText, const QString& newText,
                              bool isInputMethodCommit = false);
    // Characters the program inserted for the author (quick input, indent): counted whatever the
    // length, but not passed on to lock mode.
    void addTypedCount(qsizetype count);

    qint64 typedCount() const { return writeWordCount_; }
    qint64 writeSeconds() const { return writeSeconds_; }
    qint64 idleSeconds() const { return idleSeconds_; }
    int currentSpeed() const { return speed(writeWordCount_, writeSeconds_); }
    const QString& currentTime() const { return currentTime_; }
    void refresh() { Q_EMIT changed({}); }
    // Announces the figures once the event loop comes back: a keystroke changes them several
    // times (the typed count, then the chapter's count), the bar is drawn once.
    void refreshSoon();

    // Opens the book's phrase manager through the presenter, with what to run after each change of
    // the phrases; without a presenter the button does nothing.
    void showBookQuickInputDialog();

    // Stores the session's figures in its statistics row and resets the count and the writing
    // seconds, so that the next session has a row of its own; nothing when no net character was
    // typed and no row was stored yet.
    QCoro::Task<> saveStatistic();

    // The one-second step of the clock and the counters. The timer calls it; tests call it after
    // moving a ManualClock.
    void tick();

    void onReady() override;
    void onClose() override;

Q_SIGNALS:
    // Every counted change, for the writing rooms.
    void counted(qsizetype delta);

private:
    enum class Phase { NotStarted, Writing, Idle };
    void handleStatisticChange(qsizetype change);
    QCoro::Task<> storeSession();

    EditorPresenter* presenter_;
    QTimer* secondTimer_;
    Phase phase_ = Phase::NotStarted;
    qint64 lastCountedMs_ = 0;
    qint64 writeWordCount_ = 0;
    qint64 writeSeconds_ = 0;
    qint64 idleSeconds_ = 0;
    QString currentTime_;
    // The running session's row: its id from the first counted change, whether a store was issued
    // for it, and when the last one was.
    QString sessionRowId_;
    bool rowStored_ = false;
    qint64 lastStoreMs_ = 0;
    PaintFollowUp* refresh_;
};
