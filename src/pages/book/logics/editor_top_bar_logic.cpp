/*
 * Runs the lock mode of the editor's top bar and reloads what a sync has changed. Starting a lock
 * takes over the window and the lock-mode keys; counted edits then add to the characters and keep
 * a one-second timer running, which adds up the writing time. Whether the target is met is decided
 * only at a counted edit, not by the timer. Views follow through the changed signal.
 */
#include "pages/book/logics/editor_top_bar_logic.h"

#include "base/async.h"
#include "base/clock.h"
#include "base/log_util.h"
#include "base/paint_follow_up.h"
#include "event/events.h"
#include "logic/controller_registry.h"
#include "pages/book/logics/book_editor_logic.h"
#include "pages/book/logics/editor_body_tab_logic.h"
#include "pages/book/logics/editor_body_tab_manager_logic.h"
#include "platform/window_port.h"
#include "services/hotkeys/hot_key_util.h"

#include <QTimer>

#include <algorithm>

EditorTopBarLogic::EditorTopBarLogic()
    : secondTimer_(new QTimer(this))
    , refresh_(new PaintFollowUp([this] { refresh(); }, this)) {
    // The timer stays idle until the first counted edit in lock mode starts it.
    secondTimer_->setInterval(1000);
    connect(secondTimer_, &QTimer::timeout, this, &EditorTopBarLogic::tick);
}

void EditorTopBarLogic::refreshSoon() {
    refresh_->request();
}

void EditorTopBarLogic::startLock(const LockAppModel& model) {
    // Stored before the early return, so a call during a lock swaps the target while the counts so
    // far carry on.
    lockAppModel_ = model;
    if (isKioskMode_)
        return;
    WindowPort& window = WindowPort::instance();
    if (!window.isFullScreen())
        window.setFullScreen(true);
    if (!window.isAlwaysOnTop())
        window.setAlwaysOnTop(true);
    isKioskMode_ = true;
    HotKeyUtil::instance().registerKioskHotKey();
    Q_EMIT changed({});
}

void EditorTopBarLogic::handleStatisticChange(qsizetype change) {
    if (!isKioskMode_ || !lockAppModel_)
        return;
    lastCountedMs_ = Clock::monotonicMs();
    if (!secondTimer_->isActive())
        secondTimer_->start();
    // Deletions arrive as negative changes and the total stops at zero: 3 written and a change of
    // -5 gives 0, not -2.
    writeWordCount_ = std::max<qint64>(0, writeWordCount_ + change);
    const LockAppModel model = *lockAppModel_;
    // A time target is in minutes, so 25 is met at 1500 seconds. The cast widens it before the
    // multiplication, which could overflow an int.
    const bool met = model.type == LockAppType::wordCount ? writeWordCount_ >= model.target
                                                          : writeSeconds_ >= qint64(model.target) * 60;
    if (met) {
        // The target goes first because unlock() emits changed, and listeners should no longer see
        // it then. The signal at the end shows the cleared counters.
        lockAppModel_.reset();
        unlock();
        resetCounters();
    }
    Q_EMIT changed({});
}

void EditorTopBarLogic::tick() {
    // A gap of exactly 60000 ms still counts as writing; the first tick beyond it stops the timer
    // without adding a second.
    if (Clock::monotonicMs() - lastCountedMs_ > writingWindowMs) {
        // A pause: the seconds stop until the next counted edit.
        secondTimer_->stop();
        return;
    }
    ++writeSeconds_;
    Q_EMIT changed({});
}

void EditorTopBarLogic::unlock() {
    if (!isKioskMode_)
        return;
    WindowPort& window = WindowPort::instance();
    if (window.isFullScreen())
        window.setFullScreen(false);
    if (window.isAlwaysOnTop())
        window.setAlwaysOnTop(false);
    isKioskMode_ = false;
    HotKeyUtil::instance().unregisterKioskHotKey();
    Q_EMIT changed({});
}

QString EditorTopBarLogic::lockAppTitle() const {
    if (!isKioskMode_ || !lockAppModel_)
        return QStringLiteral("坐牢");
    if (lockAppModel_->type == LockAppType::wordCount)
        return QString::number(lockAppModel_->target - writeWordCount_) + QStringLiteral("字");
    // Whole minutes are rounded down: a target of 5 with 65 seconds written leaves 235, shown as
    // 3. Below 60 the seconds are shown, and at zero the default title returns until the next
    // counted edit ends the lock.
    const qint64 remaining = qint64(lockAppModel_->target) * 60 - writeSeconds_;
    if (remaining >= 60)
        return QString::number(remaining / 60) + QStringLiteral("分");
    if (remaining > 0)
        return QString::number(remaining) + QStringLiteral("秒");
    return QStringLiteral("坐牢");
}

void EditorTopBarLogic::resetCounters() {
    secondTimer_->stop();
    writeWordCount_ = 0;
    writeSeconds_ = 0;
}

// Counters and target are cleared before unlock(), so the signal it sends during a lock already
// shows the final state.
void EditorTopBarLogic::onClose() {
    resetCounters();
    lockAppModel_.reset();
    unlock();
}

void EditorTopBarLogic::onSyncCallback(const SyncStateUpdateEvent& event) {
    auto& registry = ControllerRegistry::instance();
    if (event.status == SyncStatus::finished) {
        LogUtil::d(QStringLiteral("同步完成，更新当前书籍信息"));
        if (auto* editor = registry.find<BookEditorLogic>())
            fireAndForget(editor->getBook(), QStringLiteral("reload book after sync"));
        return;
    }
    // The ids are optional, and this check is what allows the loop below to dereference them.
    if (event.status != SyncStatus::syncing || event.category != SyncDataCategory::chapter || !event.ids)
        return;
    const struct {
        QString tag;
        QString log;
    } panes[] = {
        {EditorBodyTabManagerLogic::leftTag, QStringLiteral("同步了左编辑章节，从本地数据库中重新加载章节")},
        {EditorBodyTabManagerLogic::rightTag, QStringLiteral("同步了右编辑章节，从本地数据库中重新加载章节")},
    };
    // Both panes are checked, since a single event can concern the chapters of both.
    for (const auto& p : panes) {
        auto* pane = registry.find<EditorBodyTabLogic>(p.tag);
        if (!pane || !pane->chapter() || !event.ids->contains(pane->chapter()->id))
            continue;
        LogUtil::d(p.log);
        fireAndForget(pane->reloadChapter(true), QStringLiteral("reload synced chapter"));
    }
}
