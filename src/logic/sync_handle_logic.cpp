/*
 * Answers the sync button from the shared account and sync engine, reading their state anew on
 * each call and caching nothing. startSync returns without waiting for the sync to end, while
 * checkServerData hands its task to the caller to await.
 */
#include "logic/sync_handle_logic.h"

#include "account/account.h"
#include "base/async.h"
#include "services/sync/sync_util.h"

bool SyncHandleLogic::isLoggedIn() const {
    return Account::_getInstance().isLogin();
}

bool SyncHandleLogic::isSyncing() const {
    return SyncUtil::instance().isSyncing;
}

bool SyncHandleLogic::hasConflict() const {
    return SyncUtil::instance().isExistsConflict;
}

bool SyncHandleLogic::hasLocalChanges() const {
    return SyncUtil::instance().isExistsDirty;
}

void SyncHandleLogic::startSync() {
    fireAndForget(SyncUtil::instance().doSync(), QStringLiteral("SyncUtil.doSync"));
}

QCoro::Task<bool> SyncHandleLogic::checkServerData() {
    return SyncUtil::instance().checkServerData();
}
