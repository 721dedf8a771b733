#include "pages/book/logics/editor_top_bar_logic.h"

#include "base/clock.h"
#include "platform/window_port.h"
#include "services/hotkeys/hot_key_util.h"

#include <QTimer>

#include <algorithm>

EditorTopBarLogic::EditorTopBarLogic()
    : secondTimer_(new QTimer(this)) {
    secondTimer_->setInterval(1000);
    connect(secondTimer_, &QTimer::timeout, this, &EditorTopBarLogic::tick);
}

void EditorTopBarLogic::startLock(const LockAppModel& model) {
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
    writeWordCount_ = std::max<qint64>(0, writeWordCount_ + change);
    const LockAppModel model = *lockAppModel_;
    const bool met = model.type == LockAppType::wordCount ? writeWordCount_ >= model.target
                                                          : writeSeconds_ >= qint64(model.target) * 60;
    if (met) {
        lockAppModel_.reset();
        unlock();
        resetCounters();
    }
    Q_EMIT changed({});
}

void EditorTopBarLogic::tick() {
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

void EditorTopBarLogic::onClose() {
    resetCounters();
    lockAppModel_.reset();
    unlock();
}
