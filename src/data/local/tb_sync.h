#pragma once

#include "data/local/tb_base.h"

// The one-row sync mark (book_sync): the server sequence number up to which this file is synchronised.
class TBSync : public TBBase {
public:
    using TBBase::TBBase;

    static const QString& createTableSQL();
    static const QString& createIndexSQL();

    QCoro::Task<qint64> getTotalRow() const;
    // Creates the row (lastSyncUsn 0) when the table is empty.
    QCoro::Task<> tryCreateSyncUsn() const;
    // 0 for a file that never completed a sync.
    QCoro::Task<qint64> findLastSyncUsn() const;
    QCoro::Task<qint64> updateSyncUsn(qint64 usn) const;

    qint64 getTotalRow(SqlExecutor& ex) const;
    void tryCreateSyncUsn(SqlExecutor& ex) const;
    qint64 findLastSyncUsn(SqlExecutor& ex) const;
    qint64 updateSyncUsn(SqlExecutor& ex, qint64 usn) const;
};
