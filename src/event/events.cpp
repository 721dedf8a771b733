/*
 * Gives sync states and data categories their text form, the enum name and the enumerator joined
 * by a dot. Each value has its own literal, so renaming an enumerator leaves the text unchanged
 * until its literal is edited.
 */
#include "event/events.h"

QString toString(SyncStatus status) {
    switch (status) {
    case SyncStatus::started:
        return QStringLiteral("SyncStatus.started");
    case SyncStatus::syncing:
        return QStringLiteral("SyncStatus.syncing");
    case SyncStatus::finished:
        return QStringLiteral("SyncStatus.finished");
    case SyncStatus::error:
        return QStringLiteral("SyncStatus.error");
    }
    // Reached just by a value outside the enumerators, such as one cast from an integer; the
    // result is a null string.
    return {};
}

QString toString(SyncDataCategory category) {
    switch (category) {
    case SyncDataCategory::group:
        return QStringLiteral("SyncDataCategory.group");
    case SyncDataCategory::book:
        return QStringLiteral("SyncDataCategory.book");
    case SyncDataCategory::volume:
        return QStringLiteral("SyncDataCategory.volume");
    case SyncDataCategory::chapter:
        return QStringLiteral("SyncDataCategory.chapter");
    case SyncDataCategory::statistic:
        return QStringLiteral("SyncDataCategory.statistic");
    }
    return {};
}
