/*
 * Stores, compares and reads chapters and outline entries, which share a table and differ by type:
 * 0 for a chapter, above 0 for an outline entry. Creating, finding by id, updating and plain
 * removal use the table named by table_, while lists, counts, the highest sort, trash marks and
 * expunging name book_chapter directly. The asynchronous forms at the end copy the mapper and the
 * arguments into one worker job. Long texts shape much of the code: reads can leave the content
 * column out, and comparisons can be done inside SQL.
 */
#include "data/local/tb_chapter.h"

#include "base/clock.h"
#include "base/log_util.h"
#include "data/local/row_reader.h"
#include "data/local/schema_sql.h"

// The columns of insertSql without content. A new column belongs in both places, or reads without
// the text would come back without it.
const QString TBChapter::contentlessColumns = QStringLiteral(
    "id,bookId,volumeId,title,wordCount,type,sort,usn,conflict,dirty,expunged,createdAt,updatedAt,deletedAt");

QString TBChapter::createTableSQL() const {
    return schema_sql::chapterTable(table_);
}

const QString& TBChapter::createIndexSQL() {
    return schema_sql::chapterIndexes;
}

// --- worker bodies ---

QString TBChapter::insertSql() const {
    // The fifteen marks follow the order of the values in insertArguments; the two must change
    // together.
    return QStringLiteral("INSERT INTO ") + table_ +
           QStringLiteral("(id, bookId, volumeId, title, content, wordCount, type, sort, usn, conflict, "
                          "dirty, expunged, createdAt, updatedAt, deletedAt) "
                          "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
}

QVariantList TBChapter::insertArguments(const ChapterEntity& r) {
    return insertArguments(r, r.content);
}

// The content comes separately so that it can be bound in another form than the record's own
// string, as Creator does with UTF-8 bytes.
QVariantList TBChapter::insertArguments(const ChapterEntity& r, const QVariant& content) {
    return {r.id.value(), r.bookId.value(), r.volumeId,  r.title.value(), content,
            r.wordCount,  r.type,           r.sort,      r.usn,           r.conflict,
            r.dirty,      r.expunged,       r.createdAt, r.updatedAt,     r.deletedAt};
}

// Applies no rule: the record must carry its stamps already.
qint64 TBChapter::insertChapter(SqlExecutor& ex, const ChapterEntity& r) const {
    return rawInsert(ex, insertSql(), insertArguments(r));
}

qint64 TBChapter::createChapter(SqlExecutor& ex, ChapterEntity& record, CreateOptions options) const {
    applyCreateRule(record, options, Clock::nowMs());
    return insertChapter(ex, record);
}

// Prepares the INSERT once, so that a run of many chapters does not prepare the same text for each
// row. The table name is fixed at this point.
TBChapter::Creator::Creator(const TBChapter& table, SqlExecutor& ex)
    : ex_(ex)
    , insert_(ex, table.insertSql()) {}

void TBChapter::Creator::create(ChapterEntity& record, CreateOptions options) {
    applyCreateRule(record, options, Clock::nowMs());
    rawInsert(ex_, insert_, insertArguments(record));
}

// The bytes given are stored in place of record.content, which is not read here. wordCount is
// still taken from the record, so it has to be right for these bytes beforehand.
void TBChapter::Creator::create(ChapterEntity& record, CreateOptions options, const QByteArray& contentUtf8) {
    applyCreateRule(record, options, Clock::nowMs());
    rawInsert(ex_, insert_, insertArguments(record, QVariant::fromValue(SqlUtf8Text{contentUtf8})));
}

// Has no state condition, so trashed and expunged chapters are found as well.
ChapterPtr TBChapter::findChapter(SqlExecutor& ex, const QString& id, bool containsContent) const {
    // Straight from SQLite: the driver would convert and copy all of a long chapter's text before
    // it is read.
    return queryFirstRecordDirect<ChapterEntity>(
        ex,
        QStringLiteral("SELECT ") + (containsContent ? QStringLiteral("*") : contentlessColumns) +
            QStringLiteral(" FROM ") + table_ + QStringLiteral(" WHERE id=?"),
        {id});
}

// Asks whether the stored title and content equal one of the given pairs, with the comparison made
// in SQL so that the stored text is not brought back. The answer is nullopt when the row does not
// exist, which differs from false, a row that holds none of the pairs.
std::optional<bool> TBChapter::holdsText(SqlExecutor& ex, const QString& id,
                                         const QList<std::pair<QString, QString>>& texts) const {
    QStringList alternatives;
    QVariantList arguments;
    for (const auto& [title, content] : texts) {
        // Title and content must match within the same pair. A NULL column compares as an empty
        // text.
        alternatives << QStringLiteral("(COALESCE(title, '')=? AND COALESCE(content, '')=?)");
        arguments << title << content;
    }
    // Bound last because its mark stands after those of the SELECT list: two pairs give title,
    // content, title, content, id.
    arguments << id;
    // With no texts the query selects a constant 0, so an existing row still gives false and a
    // missing one nullopt.
    const Rows rows =
        rawQuery(ex,
                 QStringLiteral("SELECT ") +
                     (texts.isEmpty() ? QStringLiteral("0") : alternatives.join(QStringLiteral(" OR "))) +
                     QStringLiteral(" AS held FROM ") + table_ + QStringLiteral(" WHERE id=?"),
                 arguments);
    if (rows.empty())
        return std::nullopt;
    return firstInt(rows) != 0;
}

// The result does not follow the order of ids, and ids without a row are simply absent. An id
// given twice yields one record within a part but two when it falls into different parts.
QList<ChapterPtr> TBChapter::findChapters(SqlExecutor& ex, const QStringList& ids,
                                          bool containsContent) const {
    // A statement binds a bounded number of values: long lists are asked for in parts.
    constexpr qsizetype idsPerStatement = 500;
    QList<ChapterPtr> found;
    // For 1200 ids the parts start at 0, 500 and 1000 and hold 500, 500 and 200 ids. An empty list
    // runs no statement.
    for (qsizetype at = 0; at < ids.size(); at += idsPerStatement) {
        const QStringList part = ids.mid(at, idsPerStatement);
        QString marks = QStringLiteral("?");
        // The part has at least one id here, so the count is never negative; three ids give
        // "?,?,?".
        marks += QStringLiteral(",?").repeated(part.size() - 1);
        queryRecords<ChapterEntity>(
            ex,
            QStringLiteral("SELECT ") + (containsContent ? QStringLiteral("*") : contentlessColumns) +
                QStringLiteral(" FROM ") + table_ + QStringLiteral(" WHERE id IN (") + marks +
                QLatin1Char(')'),
            QVariantList(part.cbegin(), part.cend()),
            [&found](ChapterEntity&& row) { found.append(std::make_shared<ChapterEntity>(std::move(row))); });
    }
    return found;
}

// True means that a row was written. False covers both an unchanged chapter and a missing row, but
// in the second case the record has already been stamped.
bool TBChapter::updateChapterAt(SqlExecutor& ex, ChapterEntity& r, ChapterUpdateOptions options,
                                qint64 now) const {
    // Null when no row has the id; isEqualTo is given that null pointer.
    const ChapterPtr stored = findChapter(ex, r.id);
    if (r.isEqualTo(stored.get()))
        return false;
    applyUpdateRule(r, UpdateOptions{options.isSyncData}, now);
    QVariantList args{r.volumeId, r.title.value()};
    // The content value has to sit between title and wordCount, exactly where the SQL below adds
    // its column: twelve values without it, thirteen with it. Without the flag the stored text
    // stays as it is.
    if (options.containsContent)
        args << r.content;
    // Reads dirty and updatedAt from the record, so the update rule must have run by now. bookId
    // and createdAt are not written.
    args << r.wordCount << r.type << r.sort << r.usn << r.conflict << r.dirty << r.expunged << r.updatedAt
         << r.deletedAt << r.id.value();
    const qint64 changed =
        rawUpdate(ex,
                  QStringLiteral("UPDATE ") + table_ + QStringLiteral(" SET volumeId=?, title=?, ") +
                      (options.containsContent ? QStringLiteral("content=?, ") : QString()) +
                      QStringLiteral("wordCount=?, type=?, sort=?, usn=?, conflict=?, dirty=?, expunged=?, "
                                     "updatedAt=?, deletedAt=? WHERE id=?"),
                  args);
    if (changed == 0) {
        // The row is gone (removed meanwhile, or another file is current now): not saved.
        LogUtil::w(QStringLiteral("章节未保存，找不到章节: ") + r.id);
        return false;
    }
    return true;
}

bool TBChapter::updateChapter(SqlExecutor& ex, ChapterEntity& record, ChapterUpdateOptions options) const {
    return updateChapterAt(ex, record, options, Clock::nowMs());
}

bool TBChapter::updateChapterTextAt(SqlExecutor& ex, ChapterEntity& r, qint64 now) const {
    // One statement compares and writes: the row changes only when its title, text or count
    // differ (a NULL column compares as the empty value it reads as), so the stored text is never
    // read back.
    ChapterEntity stamped;
    // The rule is applied to a blank record, giving dirty 1 and the time, so that the caller's
    // record is stamped only once the row has really changed.
    applyUpdateRule(stamped, UpdateOptions{}, now);
    const QString& title = r.title.value();
    // Title, content and count are bound twice, first as new values and then for the comparison.
    // If the row holds "A", "x" and 1 and the same is given, the NOT is false and no row changes;
    // with a count of 2 the row is written.
    const qint64 changed =
        rawUpdate(ex,
                  QStringLiteral("UPDATE ") + table_ +
                      QStringLiteral(
                          " SET title=?, content=?, wordCount=?, dirty=?, updatedAt=? WHERE id=? AND NOT "
                          "(COALESCE(title, '')=? AND COALESCE(content, '')=? AND COALESCE(wordCount, 0)=?)"),
                  {title, r.content, r.wordCount, stamped.dirty, stamped.updatedAt, r.id.value(), title,
                   r.content, r.wordCount});
    if (changed > 0) {
        r.dirty = stamped.dirty;
        r.updatedAt = stamped.updatedAt;
        return true;
    }
    // No changed row means either equal values or a missing chapter. This count tells them apart
    // for the log alone; the answer is false in both cases.
    if (firstInt(rawQuery(ex,
                          QStringLiteral("SELECT COUNT(*) FROM ") + table_ + QStringLiteral(" WHERE id=?"),
                          {r.id.value()})) == 0)
        LogUtil::w(QStringLiteral("章节未保存，找不到章节: ") + r.id);
    return false;
}

bool TBChapter::updateChapterText(SqlExecutor& ex, ChapterEntity& record) const {
    return updateChapterTextAt(ex, record, Clock::nowMs());
}

// Builds one condition per filter that is set and reads the result page by page until a page comes
// back short.
QList<ChapterPtr> TBChapter::findChapterList(SqlExecutor& ex, const ChapterListFilter& f) const {
    QueryConditionBuilder where;
    if (f.bookId)
        where.add(QStringLiteral("bookId = ?"), *f.bookId);
    if (f.volumeId)
        where.add(QStringLiteral("volumeId = ?"), *f.volumeId);
    if (f.isConflict)
        where.add(QStringLiteral("conflict = ?"), *f.isConflict ? 1 : 0);
    if (f.isDirty)
        where.add(QStringLiteral("dirty = ?"), *f.isDirty ? 1 : 0);
    if (f.isOutline)
        where.add(*f.isOutline ? QStringLiteral("type > ?") : QStringLiteral("type = ?"), 0);
    if (f.isDeleted)
        where.add(*f.isDeleted ? QStringLiteral("deletedAt > ?") : QStringLiteral("deletedAt = ?"), 0);
    if (f.isExpunged)
        where.add(QStringLiteral("expunged = ?"), *f.isExpunged ? 1 : 0);

    // Paged by (sort, id): sort alone is not unique, and offset paging over ties could skip or
    // repeat rows between pages.
    const QString sql = QStringLiteral("SELECT ") +
                        (f.containsContent ? QStringLiteral("*") : contentlessColumns) +
                        QStringLiteral(" FROM book_chapter WHERE ") + where.joinConditions() +
                        QStringLiteral(" ORDER BY sort, id LIMIT ?, ?");
    QList<ChapterPtr> result;
    // With a page size of 100, 250 rows would be read at offsets 0, 100 and 200, and the 50 rows
    // of the last page end the loop. Exactly 200 rows need a third read that returns nothing.
    for (qint64 page = 1;; ++page) {
        QVariantList args = where.arguments;
        // In this form of LIMIT the offset comes first and the row count second.
        args << (page - 1) * pageSize << pageSize;
        // Lists without their texts are the catalogue's, read on every change of the book: their
        // records share blocks. A record with its text stays apart, so that one kept alone does not
        // keep every other text of the book.
        const qint64 rows = f.containsContent
                                ? queryRecords<ChapterEntity>(
                                      ex, sql, args,
                                      [&result](ChapterEntity&& chapter) {
                                          // Moved, so the text is not copied again.
                                          result.append(std::make_shared<ChapterEntity>(std::move(chapter)));
                                      })
                                : appendRecordBlock<ChapterEntity>(ex, sql, args, result);
        if (rows != pageSize)
            break;
    }
    return result;
}

// Counts chapters and outline entries together, trashed and expunged rows included, because the
// filter offers no condition on them.
qint64 TBChapter::getTotalRow(SqlExecutor& ex, const ChapterCountFilter& f) const {
    QueryConditionBuilder where;
    if (f.volumeId)
        where.add(QStringLiteral("volumeId = ?"), *f.volumeId);
    if (f.isConflict)
        where.add(QStringLiteral("conflict = ?"), *f.isConflict ? 1 : 0);
    if (f.isDirty)
        where.add(QStringLiteral("dirty = ?"), *f.isDirty ? 1 : 0);
    return firstInt(
        rawQuery(ex, QStringLiteral("SELECT COUNT(id) FROM book_chapter WHERE ") + where.joinConditions(),
                 where.arguments));
}

// Chapters and outline entries of a volume are ranked apart. Trashed rows count too, so a restored
// chapter keeps a sort that was taken into account meanwhile.
qint64 TBChapter::getChapterMaxSort(SqlExecutor& ex, const QString& bookId, const QString& volumeId,
                                    bool isOutline) const {
    return firstInt(
        rawQuery(ex,
                 QStringLiteral("SELECT MAX(sort) FROM book_chapter WHERE bookId = ? AND volumeId = ? AND ") +
                     (isOutline ? QStringLiteral("type > ?") : QStringLiteral("type = ?")),
                 {bookId, volumeId, 0}));
}

// Leaves volumeId and sort alone, so a restored chapter returns to its old place, unlike a book,
// which loses its group.
qint64 TBChapter::markTrash(SqlExecutor& ex, const QString& id, qint64 deletedAt, qint64 now) const {
    return rawUpdate(ex,
                     QStringLiteral("UPDATE book_chapter SET dirty=?, updatedAt=?, deletedAt=? WHERE id=?"),
                     {1, now, deletedAt, id});
}

qint64 TBChapter::softDeleteChapter(SqlExecutor& ex, const QString& id) const {
    // Read once so that updatedAt and deletedAt get the same value.
    const qint64 now = Clock::nowMs();
    return markTrash(ex, id, now, now);
}

qint64 TBChapter::restoreChapter(SqlExecutor& ex, const QString& id) const {
    return markTrash(ex, id, 0, Clock::nowMs());
}

// A chapter the server never had is removed at once. Otherwise the row stays, marked expunged and
// dirty, and its content column is not cleared by this statement.
qint64 TBChapter::hardDeleteChapter(SqlExecutor& ex, const QString& id, bool neverSynced) const {
    if (neverSynced)
        return deleteChapterFromDB(ex, id);
    const qint64 now = Clock::nowMs();
    return rawUpdate(
        ex,
        QStringLiteral("UPDATE book_chapter SET expunged=?, dirty=?, updatedAt=?, deletedAt=? WHERE id=?"),
        {1, 1, now, now, id});
}

qint64 TBChapter::deleteChapterFromDB(SqlExecutor& ex, const QString& id) const {
    return rawDelete(ex, QStringLiteral("DELETE FROM ") + table_ + QStringLiteral(" WHERE id=?"), {id});
}

// One DELETE per id without a transaction of its own; ids that match no row have no effect.
void TBChapter::deleteBatchChapterFromDB(SqlExecutor& ex, const QStringList& ids) const {
    for (const QString& id : ids)
        deleteChapterFromDB(ex, id);
}

// --- asynchronous forms: one job each ---

QCoro::Task<qint64> TBChapter::createChapter(ChapterEntity& record, CreateOptions options) const {
    applyCreateRule(record, options, Clock::nowMs());
    // Calls insertChapter rather than createChapter, which would apply the rule a second time with
    // a later clock reading.
    return execute([self = *this, copy = record](SqlExecutor& ex) { return self.insertChapter(ex, copy); });
}

// The record is written to after the await, so it must stay alive until the task ends. The job
// itself works on a copy.
QCoro::Task<bool> TBChapter::updateChapter(ChapterEntity& record, ChapterUpdateOptions options) const {
    const qint64 now = Clock::nowMs();
    auto task = execute([self = *this, copy = record, options, now](SqlExecutor& ex) mutable {
        // The old stamps are kept to notice a copy that was stamped although no row was written.
        // With dirty 0 and updatedAt 100, a local update at 200 of a missing chapter leaves 1 and
        // 200 in the copy, and the caller's record receives them just as in the synchronous form.
        const qint64 before = copy.updatedAt;
        const qint64 beforeDirty = copy.dirty;
        const bool written = self.updateChapterAt(ex, copy, options, now);
        const bool stamped = written || copy.updatedAt != before || copy.dirty != beforeDirty;
        return std::pair{written, stamped ? UpdateStamps::of(copy) : UpdateStamps{}};
    });
    const auto [written, stamps] = co_await std::move(task);
    stamps.applyTo(record);
    co_return written;
}

QCoro::Task<bool> TBChapter::updateChapterText(ChapterEntity& record) const {
    const qint64 now = Clock::nowMs();
    auto task = execute([self = *this, copy = record, now](SqlExecutor& ex) mutable {
        const bool written = self.updateChapterTextAt(ex, copy, now);
        // The written flag is enough here, because updateChapterTextAt leaves the copy untouched
        // unless the row changed.
        return std::pair{written, written ? UpdateStamps::of(copy) : UpdateStamps{}};
    });
    const auto [written, stamps] = co_await std::move(task);
    stamps.applyTo(record);
    co_return written;
}

QCoro::Task<ChapterPtr> TBChapter::findChapter(QString id) const {
    // The mapper is copied into the job because the statement needs its table_.
    return execute([self = *this, id](SqlExecutor& ex) { return self.findChapter(ex, id); });
}

QCoro::Task<QList<ChapterPtr>> TBChapter::findChapterList(ChapterListFilter filter) const {
    return execute([self = *this, filter](SqlExecutor& ex) { return self.findChapterList(ex, filter); });
}

QCoro::Task<qint64> TBChapter::getTotalRow(ChapterCountFilter filter) const {
    return execute([self = *this, filter](SqlExecutor& ex) { return self.getTotalRow(ex, filter); });
}

QCoro::Task<qint64> TBChapter::getChapterMaxSort(QString bookId, QString volumeId, bool isOutline) const {
    return execute([self = *this, bookId, volumeId, isOutline](SqlExecutor& ex) {
        return self.getChapterMaxSort(ex, bookId, volumeId, isOutline);
    });
}

QCoro::Task<qint64> TBChapter::softDeleteChapter(QString id) const {
    // Taken before posting, so time spent waiting for the worker does not shift the stamps.
    const qint64 now = Clock::nowMs();
    return execute([self = *this, id, now](SqlExecutor& ex) { return self.markTrash(ex, id, now, now); });
}

QCoro::Task<qint64> TBChapter::restoreChapter(QString id) const {
    const qint64 now = Clock::nowMs();
    return execute([self = *this, id, now](SqlExecutor& ex) { return self.markTrash(ex, id, 0, now); });
}

QCoro::Task<qint64> TBChapter::hardDeleteChapter(QString id, bool neverSynced) const {
    // The time of expunging is read on the worker, unlike that of trashing and restoring above.
    return execute([self = *this, id, neverSynced](SqlExecutor& ex) {
        return self.hardDeleteChapter(ex, id, neverSynced);
    });
}

QCoro::Task<qint64> TBChapter::deleteChapterFromDB(QString id) const {
    return execute([self = *this, id](SqlExecutor& ex) { return self.deleteChapterFromDB(ex, id); });
}

QCoro::Task<> TBChapter::deleteBatchChapterFromDB(QStringList ids) const {
    // All ids are removed within one job, on the same executor.
    return execute([self = *this, ids](SqlExecutor& ex) { self.deleteBatchChapterFromDB(ex, ids); });
}
