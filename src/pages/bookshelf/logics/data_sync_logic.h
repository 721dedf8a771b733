#pragma once

#include "entity/storage_entity.h"
#include "logic/base_logic.h"

#include <QList>
#include <QPair>
#include <qcoro/qcorotask.h>

#include <optional>

// What the data sync dialog shows: the last sync number, the account's storage and the counts of
// unsynced rows by kind; and the clean-up of the server's fragment data. changed("local") follows
// a reload of the local figures, changed("storage") one of the storage.
class DataSyncLogic : public BaseLogic {
    Q_OBJECT
public:
    static inline const QString cleaning = QStringLiteral("清理中");

    QCoro::Task<> getLastSyncUsn();
    QCoro::Task<> getStorage();
    // Asks the server to drop its fragments; on success reloads the storage and runs a sync to its
    // end before the loading layer goes; on failure toasts the server's message.
    QCoro::Task<bool> clearFragment();

    qint64 lastSyncUsn() const { return lastSyncUsn_; }
    const std::optional<StorageEntity>& storage() const { return storage_; }
    // "12SP/100SP", "-SP/-SP" before the reply.
    QString usageText() const;
    QString fragmentText() const;
    // The kinds with unsynced rows, in the dialog's order: title and "N条".
    QList<QPair<QString, QString>> dirtyRows() const;

private:
    qint64 lastSyncUsn_ = 0;
    qint64 groups_ = 0, books_ = 0, volumes_ = 0, chapters_ = 0, statistics_ = 0;
    std::optional<StorageEntity> storage_;
};
