#pragma once

#include <qcoro/qcorotask.h>

// What the sync button asks of the sync engine: its state, a sync to start and whether the server
// holds newer data. The base asks the studio's engine and account; tests derive from it.
class SyncHandleLogic {
public:
    virtual ~SyncHandleLogic() = default;

    virtual bool isLoggedIn() const;
    virtual bool isSyncing() const;
    virtual bool hasConflict() const;
    // Local changes that wait for a sync.
    virtual bool hasLocalChanges() const;
    // Starts a sync; its progress arrives as SyncStateUpdateEvent.
    virtual void startSync();
    virtual QCoro::Task<bool> checkServerData();
};
