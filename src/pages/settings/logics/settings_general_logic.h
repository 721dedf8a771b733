#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class SyncUtil;

// What the general settings tab reads and writes: the app lock's state and the interval of the
// automatic cloud sync. Nothing is kept here; every call reads the settings again.
class SettingsGeneralLogic {
public:
    static const QStringList& autoSyncLabels();
    static const QList<int>& autoSyncMinutes();

    // The entry whose minutes equal the sync engine's interval; 0 ("不自动同步") when none does.
    static int autoSyncDurationIndex(const SyncUtil& sync);
    // Stores the entry's minutes and restarts the automatic-sync timer, also for the entry that is
    // selected already. An index outside the list changes nothing.
    static void selectAutoSyncDuration(SyncUtil& sync, int index);

    static bool isAppLockOn();
    // Off at once: no pattern is asked for.
    static void turnAppLockOff();
};
