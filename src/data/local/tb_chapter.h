#pragma once

#include "data/local/tb_base.h"
#include "entity/chapter_entity.h"

#include <QList>
#include <QString>
#include <QStringList>

// Filters of a chapter list, added in this order when given.
struct ChapterListFilter {
    std::optional<QString> bookId = std::nullopt;
    std::optional<QString> volumeId = std::nullopt;
    std::optional<bool> isConflict = std::nullopt;
    std::optional<bool> isDirty = std::nullopt;
    // true: outline entries (type > 0); false: chapters (type 0).
    std::optional<bool> isOutline = std::nullopt;
    // true: in the trash; false: live.
    std::optional<bool> isDeleted = std::nullopt;
    std::optional<bool> isExpunged = std::nullopt;
    // Without it the rows come without their text (content "").
    bool containsContent = false;
};

struct ChapterCountFilter {
    std::optional<bool> isConflict = std::nullopt;
    std::optional<bool> isDirty = std::nullopt;
    std::optional<QString> volumeId = std::nullopt;
};

struct ChapterUpdateOptions {
    // Only then is the text column written; a record read without its text never overwrites it.
    bool containsContent = false;
    bool isSyncData = false;
};

// Chapters and outline entries of every book (book_chapter). The write, find and removal
// operations follow the mapper's table, so TBChapterConflict reuses them for the server's copies
// of conflicted chapters; every other operation reads book_chapter itself.
//
// Write operations take the caller's record and write the mapper's stamps (dirty, times) into
// it; the asynchronous ones do so before they return, so the record must outlive the await.
class TBChapter : public TBBase {
public:
    static constexpr int pageSize = 10000;
    // Every column but content, in table order.
    static const QString contentlessColumns;

    TBChapter()
        : table_(QStringLiteral("book_chapter")) {}
    explicit TBChapter(Database database)
        : TBBase(std::move(database))
        , table_(QStringLiteral("book_chapter")) {}

    const QString& tableName() const { return table_; }
    QString createTableSQL() const;
    static const QString& createIndexSQL();

    QCoro::Task<qint64> createChapter(ChapterEntity& record, CreateOptions options = {}) const;
    // False when the stored row already equals the record, and when no row was written because the
    // row is missing (logged): only true means saved.
    QCoro::Task<bool> updateChapter(ChapterEntity& record, ChapterUpdateOptions options = {}) const;
    // The editor's save: writes title, text and word count (with dirty and updatedAt) and nothing
    // else, so that a pane's older copy of the other columns never undoes a move, a sort or a
    // conflict mark made meanwhile. Same result as updateChapter.
    QCoro::Task<bool> updateChapterText(ChapterEntity& record) const;
    QCoro::Task<ChapterPtr> findChapter(QString id) const;
    QCoro::Task<QList<ChapterPtr>> findChapterList(ChapterListFilter filter = {}) const;
    QCoro::Task<qint64> getTotalRow(ChapterCountFilter filter = {}) const;
    QCoro::Task<qint64> getChapterMaxSort(QString bookId, QString volumeId, bool isOutline) const;
    QCoro::Task<qint64> softDeleteChapter(QString id) const;
    QCoro::Task<qint64> restoreChapter(QString id) const;
    QCoro::Task<qint64> hardDeleteChapter(QString id, bool neverSynced) const;
    QCoro::Task<qint64> deleteChapterFromDB(QString id) const;
    QCoro::Task<> deleteBatchChapterFromDB(QStringList ids) const;

    // The same operations on the worker, for a transaction's action.
    qint64 createChapter(SqlExecutor& ex, ChapterEntity& record, CreateOptions options = {}) const;
    // Creates chapters as createChapter does, one after another in one transaction on one
    // statement prepared for them all (a pulled page of new chapters). Lives within the action.
    class Creator {
    public:
        Creator(const TBChapter& table, SqlExecutor& ex);
        void create(ChapterEntity& record, CreateOptions options = {});
        // With the text as the UTF-8 bytes it came in (well-formed), in place of `record.content`.
        void create(ChapterEntity& record, CreateOptions options, const QByteArray& contentUtf8);

    private:
        SqlExecutor& ex_;
        SqlExecutor::Repeated insert_;
    };
    bool updateChapter(SqlExecutor& ex, ChapterEntity& record, ChapterUpdateOptions options = {}) const;
    bool updateChapterText(SqlExecutor& ex, ChapterEntity& record) const;
    // Without its text (content "") when `containsContent` is false.
    ChapterPtr findChapter(SqlExecutor& ex, const QString& id, bool containsContent = true) const;
    // Whether the row of `id` holds one of `texts` (title, content; a NULL column compares as the
    // empty text it reads as, and a null text is bound as empty), compared in the database: a long
    // chapter's text is not read out. None when there is no such row.
    std::optional<bool> holdsText(SqlExecutor& ex, const QString& id,
                                  const QList<std::pair<QString, QString>>& texts) const;
    // The rows of `ids` as findChapter reads each, in no particular order; an id without a row
    // has none in the list.
    QList<ChapterPtr> findChapters(SqlExecutor& ex, const QStringList& ids,
                                   bool containsContent = true) const;
    QList<ChapterPtr> findChapterList(SqlExecutor& ex, const ChapterListFilter& filter = {}) const;
    qint64 getTotalRow(SqlExecutor& ex, const ChapterCountFilter& filter = {}) const;
    qint64 getChapterMaxSort(SqlExecutor& ex, const QString& bookId, const QString& volumeId,
                             bool isOutline) const;
    qint64 softDeleteChapter(SqlExecutor& ex, const QString& id) const;
    qint64 restoreChapter(SqlExecutor& ex, const QString& id) const;
    qint64 hardDeleteChapter(SqlExecutor& ex, const QString& id, bool neverSynced) const;
    qint64 deleteChapterFromDB(SqlExecutor& ex, const QString& id) const;
    void deleteBatchChapterFromDB(SqlExecutor& ex, const QStringList& ids) const;

protected:
    TBChapter(QString table, std::optional<Database> database)
        : table_(std::move(table)) {
        txn = std::move(database);
    }

private:
    qint64 insertChapter(SqlExecutor& ex, const ChapterEntity& record) const;
    QString insertSql() const;
    static QVariantList insertArguments(const ChapterEntity& record);
    static QVariantList insertArguments(const ChapterEntity& record, const QVariant& content);
    bool updateChapterAt(SqlExecutor& ex, ChapterEntity& record, ChapterUpdateOptions options,
                         qint64 now) const;
    bool updateChapterTextAt(SqlExecutor& ex, ChapterEntity& record, qint64 now) const;
    qint64 markTrash(SqlExecutor& ex, const QString& id, qint64 deletedAt, qint64 now) const;

    // Held as data (not only through the virtual-looking getter) so that copies made for a
    // worker job keep the table.
    QString table_;
};
