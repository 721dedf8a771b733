#pragma once

#include "data/local/tb_base.h"
#include "entity/group_entity.h"

#include <QList>
#include <QStringList>

struct GroupListFilter {
    std::optional<bool> isDirty = std::nullopt;
    std::optional<bool> isExpunged = std::nullopt;
};

// The bookshelf groups (book_group). Groups have no trash; a deleted synchronised group stays as
// a tombstone until the next push.
class TBGroup : public TBBase {
public:
    using TBBase::TBBase;

    static const QString& createTableSQL();
    static const QString& createIndexSQL();

    QCoro::Task<qint64> createGroup(GroupEntity& record, CreateOptions options = {}) const;
    QCoro::Task<qint64> updateGroup(GroupEntity& record, UpdateOptions options = {}) const;
    QCoro::Task<GroupPtr> findGroup(QString id) const;
    QCoro::Task<QList<GroupPtr>> findGroupList(GroupListFilter filter = {}) const;
    // The number of dirty groups.
    QCoro::Task<qint64> getTotalRow() const;
    // The highest sort on the root shelf (every group and every book outside groups, trashed and
    // tombstoned ones included), 0 when there is none.
    QCoro::Task<qint64> getZeroGroupBookAndGroupSort() const;
    QCoro::Task<qint64> hardDeleteGroup(QString id, bool neverSynced) const;
    QCoro::Task<qint64> deleteGroupFromDB(QString id) const;
    QCoro::Task<> deleteBatchGroupFromDB(QStringList ids) const;

    qint64 createGroup(SqlExecutor& ex, GroupEntity& record, CreateOptions options = {}) const;
    qint64 updateGroup(SqlExecutor& ex, GroupEntity& record, UpdateOptions options = {}) const;
    GroupPtr findGroup(SqlExecutor& ex, const QString& id) const;
    QList<GroupPtr> findGroupList(SqlExecutor& ex, const GroupListFilter& filter = {}) const;
    qint64 getTotalRow(SqlExecutor& ex) const;
    qint64 getZeroGroupBookAndGroupSort(SqlExecutor& ex) const;
    qint64 hardDeleteGroup(SqlExecutor& ex, const QString& id, bool neverSynced) const;
    qint64 deleteGroupFromDB(SqlExecutor& ex, const QString& id) const;
    void deleteBatchGroupFromDB(SqlExecutor& ex, const QStringList& ids) const;

private:
    static qint64 insertGroup(SqlExecutor& ex, const GroupEntity& record);
    qint64 updateGroupAt(SqlExecutor& ex, GroupEntity& record, UpdateOptions options, qint64 now) const;
};
