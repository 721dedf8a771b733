#pragma once

#include "logic/base_logic.h"

#include <QString>

#include <optional>

class PaintFollowUp;
class QTimer;
struct SyncStateUpdateEvent;

enum class LockAppType { wordCount = 0, time = 1 };

// The target of lock mode: characters for wordCount, minutes for time.
struct LockAppModel {
    LockAppType type = LockAppType::wordCount;
    int target = 0;
    bool operator==(const LockAppModel&) const = default;
};

// The editor's top bar: toolbar state and lock mode. In lock mode the window is full screen and
// on top, the back button refuses to leave, and the lock ends by itself at a counted edit once the
// author has written the target.
class EditorTopBarLogic : public BaseLogic {
    Q_OBJECT
public:
    // Lock-mode writing lasts this long after the last counted edit.
    static constexpr qint64 writingWindowMs = 60000;

    EditorTopBarLogic();

    // Redraws the bar (the undo and redo buttons read the active pane's stacks).
    void refresh() { Q_EMIT changed({}); }
    // The same once the window has painted what is due: a key's text is shown first.
    void refreshSoon();

    void startLock(const LockAppModel& model);
    // Every counted edit of the panes; does nothing outside lock mode.
    void handleStatisticChange(qsizetype change);
    // Leaves full screen and the on-top state, and drops the lock-mode keys.
    void unlock();

    bool isKioskMode() const { return isKioskMode_; }
    const std::optional<LockAppModel>& lockAppModel() const { return lockAppModel_; }
    qint64 writeWordCount() const { return writeWordCount_; }
    qint64 writeSeconds() const { return writeSeconds_; }
    QString lockAppTitle() const;

    // Every sync event reaching the toolbar's sync button: a finished sync reloads the book, and
    // a synced chapter open in a pane is reloaded into that pane.
    void onSyncCallback(const SyncStateUpdateEvent& event);

    // The one-second step of the writing counter. The timer calls it; tests call it after moving
    // a ManualClock.
    void tick();

    // The page going away always releases the window, whichever way it goes.
    void onClose() override;

private:
    void resetCounters();

    QTimer* secondTimer_;
    PaintFollowUp* refresh_;
    bool isKioskMode_ = false;
    std::optional<LockAppModel> lockAppModel_;
    qint64 writeWordCount_ = 0;
    qint64 writeSeconds_ = 0;
    qint64 lastCountedMs_ = 0;
};
