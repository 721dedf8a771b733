/*
 * Maps the entries of the automatic-sync dropdown to minutes and back, and passes the app-lock
 * calls on to AppLock. Labels and minutes are two parallel lists, so an entry must be added or
 * moved in both.
 */
#include "pages/settings/logics/settings_general_logic.h"

#include "account/app_lock.h"
#include "services/sync/sync_util.h"

const QStringList& SettingsGeneralLogic::autoSyncLabels() {
    static const QStringList labels{QStringLiteral("不自动同步"), QStringLiteral("1分钟"),
                                    QStringLiteral("3分钟"),      QStringLiteral("5分钟"),
                                    QStringLiteral("10分钟"),     QStringLiteral("30分钟"),
                                    QStringLiteral("1小时")};
    return labels;
}

const QList<int>& SettingsGeneralLogic::autoSyncMinutes() {
    // Entry 4 is 10 minutes here and "10分钟" among the labels; 0 stands for no automatic sync.
    static const QList<int> minutes{0, 1, 3, 5, 10, 30, 60};
    return minutes;
}

int SettingsGeneralLogic::autoSyncDurationIndex(const SyncUtil& sync) {
    const int index = int(autoSyncMinutes().indexOf(int(sync.autoSyncDuration())));
    // A stored 7 matches no entry and is shown as entry 0; the stored value itself is not changed.
    return index < 0 ? 0 : index;
}

void SettingsGeneralLogic::selectAutoSyncDuration(SyncUtil& sync, int index) {
    if (index < 0 || index >= autoSyncMinutes().size())
        return;
    sync.setAutoSyncDuration(autoSyncMinutes().at(index));
    // Comes after the store, so that the timer is checked against the new interval.
    sync.checkAutoSyncTimer();
}

bool SettingsGeneralLogic::isAppLockOn() {
    return AppLock::isSet();
}

void SettingsGeneralLogic::turnAppLockOff() {
    AppLock::clear();
}
