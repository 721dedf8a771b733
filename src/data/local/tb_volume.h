/*
 * Declares the access to book_volume in two matching sets: tasks to be awaited, and direct calls
 * on an SqlExecutor for code that already holds one, such as a transaction action. Both lead to
 * the same private helpers or SQL, so a change to one set usually has to be made in the other.
 */
#pragma once

#include "data/local/tb_base.h"
#include "entity/volume_entity.h"

#include <QList>
#include <QStringList>

struct VolumeListFilter {
    // Unset lists the volumes of all books.
    std::optional<QString> bookId = std::nullopt;
    std::optional<bool> isDirty = std::nullopt;
    std::optional<bool> isDeleted = std::nullopt;
    std::optional<bool> isExpunged = std::nullopt;
};

// The volumes of every book (book_volume). Trashing, restoring and deleting a volume never touch
// its chapters: the callers handle those.
class TBVolume : public TBBase {
public:
    using TBBase::TBBase;

    static const QString& createTableSQL();
    static const QString& createIndexSQL();

    // The create rule is applied to `record` during the call itself, before the task is awaited.
    QCoro::Task<qint64> createVolume(VolumeEntity& record, CreateOptions options = {}) const;
    // Answers 0 without writing when the record equals the stored row. bookId is not among the
    // updated columns, so a changed one is not saved.
    QCoro::Task<qint64> updateVolume(VolumeEntity& record, UpdateOptions options = {}) const;
    // isDeleted is only ever asked as true: a volume in the trash.
    QCoro::Task<VolumePtr> findVolume(QString id, std::optional<bool> isDeleted = {},
                                      std::optional<bool> isExpunged = {}) const;
    QCoro::Task<QList<VolumePtr>> findVolumeList(VolumeListFilter filter = {}) const;
    // The number of dirty volumes.
    QCoro::Task<qint64> getTotalRow() const;
    // Counts trashed and expunged volumes as well.
    QCoro::Task<qint64> getVolumeMaxSort(QString bookId) const;
    QCoro::Task<qint64> softDeleteVolume(QString id) const;
    // Clears deletedAt and makes the row dirty; an expunged flag stays as it is.
    QCoro::Task<qint64> restoreVolume(QString id) const;
    QCoro::Task<qint64> hardDeleteVolume(QString id, bool neverSynced) const;
    QCoro::Task<qint64> deleteVolumeFromDB(QString id) const;
    QCoro::Task<> deleteBatchVolumeFromDB(QStringList ids) const;

    qint64 createVolume(SqlExecutor& ex, VolumeEntity& record, CreateOptions options = {}) const;
    qint64 updateVolume(SqlExecutor& ex, VolumeEntity& record, UpdateOptions options = {}) const;
    VolumePtr findVolume(SqlExecutor& ex, const QString& id, std::optional<bool> isDeleted = {},
                         std::optional<bool> isExpunged = {}) const;
    QList<VolumePtr> findVolumeList(SqlExecutor& ex, const VolumeListFilter& filter = {}) const;
    qint64 getTotalRow(SqlExecutor& ex) const;
    qint64 getVolumeMaxSort(SqlExecutor& ex, const QString& bookId) const;
    qint64 softDeleteVolume(SqlExecutor& ex, const QString& id) const;
    qint64 restoreVolume(SqlExecutor& ex, const QString& id) const;
    qint64 hardDeleteVolume(SqlExecutor& ex, const QString& id, bool neverSynced) const;
    qint64 deleteVolumeFromDB(SqlExecutor& ex, const QString& id) const;
    void deleteBatchVolumeFromDB(SqlExecutor& ex, const QStringList& ids) const;

private:
    // Used by the shared expunge and delete helpers; the other statements spell the table name
    // out, so a rename has to reach both.
    static inline const QString table = QStringLiteral("book_volume");
    static qint64 insertVolume(SqlExecutor& ex, const VolumeEntity& record);
    qint64 updateVolumeAt(SqlExecutor& ex, VolumeEntity& record, UpdateOptions options, qint64 now) const;
    // A deletedAt of 0 restores the volume, a time trashes it.
    static qint64 markTrash(SqlExecutor& ex, const QString& id, qint64 deletedAt, qint64 now);
};
