/*
 * Reads and writes the rows of the book table and, on request, assembles a book with its volumes,
 * chapters and outline entries through the chapter and volume mappers. The forms that take an
 * executor hold the SQL and run on the database worker; the asynchronous forms at the end copy
 * their arguments into one job that calls those forms or their helpers. Some methods read the
 * clock before the job is posted and others inside it, so a new write has to choose which moment
 * it stamps.
 */
#include "data/local/tb_book.h"

#include "base/clock.h"
#include "data/local/row_reader.h"
#include "data/local/schema_sql.h"
#include "data/local/tb_chapter.h"
#include "data/local/tb_volume.h"

namespace {

// The book's own columns and its five live figures; tombstones drop out only by deletedAt. Each
// figure is a subquery on the row's own id, so reading one book touches only its own chapters
// and no figure is grouped through a temporary tree.
const QString bookSelect = QStringLiteral(
    "SELECT main.*, "
    "(SELECT COUNT(*) FROM book_volume WHERE bookId = main.id AND deletedAt = 0) AS volumeCount, "
    "(SELECT COUNT(*) FROM book_chapter WHERE bookId = main.id AND deletedAt = 0 AND type = 0) AS "
    "chapterCount, "
    "(SELECT COUNT(*) FROM book_chapter WHERE bookId = main.id AND deletedAt = 0 AND type > 0) AS "
    "outlineCount, "
    "(SELECT COALESCE(SUM(wordCount), 0) FROM book_chapter WHERE bookId = main.id AND deletedAt = 0 AND "
    "type = 0) AS chapterWordCount, "
    "(SELECT COALESCE(SUM(wordCount), 0) FROM book_chapter WHERE bookId = main.id AND deletedAt = 0 AND "
    "type > 0) AS outlineWordCount FROM book AS main ");

// The row alone travels to the worker; the loaded tree stays with its owner.
BookEntity rowCopy(const BookEntity& record) {
    // The lists hold shared pointers, so a plain copy would let the job hold the very chapters and
    // volumes the caller is using. Clearing touches the copy alone.
    BookEntity copy = record;
    copy.chapterList.clear();
    copy.volumeList.clear();
    copy.outlineList.clear();
    return copy;
}

} // namespace

const QString& TBBook::createTableSQL() {
    return schema_sql::bookTable;
}

const QString& TBBook::createIndexSQL() {
    return schema_sql::bookIndexes;
}

// Writes the record as it stands, so the create rule must have been applied before. Columns, marks
// and values match by position, fifteen of each: a new column goes into all three at the same
// place.
qint64 TBBook::insertBook(SqlExecutor& ex, const BookEntity& r) {
    return rawInsert(
        ex,
        QStringLiteral("INSERT INTO book(id, groupId, recentChapterId, cover, name, author, tag, "
                       "quickInput, sort, usn, dirty, expunged, createdAt, updatedAt, deletedAt) "
                       "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {r.id.value(), r.groupId, r.recentChapterId, r.cover, r.name.value(), r.author, r.tag, r.quickInput,
         r.sort, r.usn, r.dirty, r.expunged, r.createdAt, r.updatedAt, r.deletedAt});
}

// The caller's record itself is stamped, before the INSERT reads it.
qint64 TBBook::createBook(SqlExecutor& ex, BookEntity& record, CreateOptions options) const {
    applyCreateRule(record, options, Clock::nowMs());
    return insertBook(ex, record);
}

// Compares with the stored row first and answers 0 with the record untouched when nothing differs.
// createdAt is not among the written columns, so the stored creation time stays even if the record
// carries another.
qint64 TBBook::updateBookAt(SqlExecutor& ex, BookEntity& r, UpdateOptions options, qint64 now) const {
    // Default options add no condition on deletedAt or expunged, so a book in the trash is found
    // and compared too.
    const BookPtr stored = findBook(ex, r.id, false);
    if (sameJson(r, stored.get()))
        return 0;
    // Must come after the comparison, since new stamps could make an unchanged book look changed,
    // and before the UPDATE, which binds them.
    applyUpdateRule(r, options, now);
    return rawUpdate(
        ex,
        QStringLiteral("UPDATE book SET groupId=?, recentChapterId=?, cover=?, name=?, author=?, tag=?, "
                       "quickInput=?, sort=?, usn=?, dirty=?, expunged=?, updatedAt=?, deletedAt=? "
                       "WHERE id=?"),
        {r.groupId, r.recentChapterId, r.cover, r.name.value(), r.author, r.tag, r.quickInput, r.sort, r.usn,
         r.dirty, r.expunged, r.updatedAt, r.deletedAt, r.id.value()});
}

qint64 TBBook::updateBook(SqlExecutor& ex, BookEntity& record, UpdateOptions options) const {
    return updateBookAt(ex, record, options, Clock::nowMs());
}

// Reads the book row first and answers null when no row fits the id and the state flags. With the
// tree flag a book of three volumes takes at least seven reads: the book, the chapters asked for
// with an empty volumeId, the volumes, three chapter lists and the outline.
BookPtr TBBook::findBook(SqlExecutor& ex, const QString& id, bool tree, const BookFindOptions& o) const {
    QueryConditionBuilder where;
    where.add(QStringLiteral("id = ?"), id);
    addStateConditions(where, std::nullopt, o.isDeleted, o.isExpunged);
    const BookPtr book = queryFirstRecord<BookEntity>(
        ex, bookSelect + QStringLiteral("WHERE ") + where.joinConditions() + QStringLiteral(" ORDER BY sort"),
        where.arguments);
    if (!book || !tree)
        return book;

    const TBChapter chapters;
    // The children are filtered by the same state flags as the book: isDeleted=false leaves
    // trashed chapters out, while isDeleted=true loads nothing but trashed ones.
    const auto chapterFilter = [&](std::optional<QString> volumeId, bool isOutline) {
        return ChapterListFilter{.bookId = id,
                                 .volumeId = std::move(volumeId),
                                 .isOutline = isOutline,
                                 .isDeleted = o.isDeleted,
                                 .isExpunged = o.isExpunged,
                                 .containsContent = o.containsContent};
    };
    // QString() still counts as a set filter, so the volumeId condition is added. The outline read
    // below passes std::nullopt instead, which leaves the condition out and takes entries of every
    // volume.
    book->chapterList = chapters.findChapterList(ex, chapterFilter(QString(), false));
    book->volumeList = TBVolume().findVolumeList(
        ex, VolumeListFilter{.bookId = id, .isDeleted = o.isDeleted, .isExpunged = o.isExpunged});
    for (const VolumePtr& volume : std::as_const(book->volumeList))
        volume->chapterList = chapters.findChapterList(ex, chapterFilter(volume->id.value(), false));
    book->outlineList = chapters.findChapterList(ex, chapterFilter(std::nullopt, true));
    return book;
}

// WHERE is always written, so with no filter set joinConditions must still give a valid
// expression. Books with equal sort come in no fixed order.
QList<BookPtr> TBBook::findBookList(SqlExecutor& ex, const BookListFilter& f) const {
    QueryConditionBuilder where;
    if (f.groupId)
        where.add(QStringLiteral("groupId = ?"), *f.groupId);
    addStateConditions(where, f.isDirty, f.isDeleted, f.isExpunged);
    return queryRecordList<BookEntity>(
        ex, bookSelect + QStringLiteral("WHERE ") + where.joinConditions() + QStringLiteral(" ORDER BY sort"),
        where.arguments);
}

qint64 TBBook::getTotalRow(SqlExecutor& ex, std::optional<bool> isDirty) const {
    // The flag is our own constant, never outside input.
    QString sql = QStringLiteral("SELECT COUNT(id) FROM book WHERE 1=1");
    if (isDirty)
        sql += *isDirty ? QStringLiteral(" AND dirty=1") : QStringLiteral(" AND dirty=0");
    return firstInt(rawQuery(ex, sql));
}

// Has no state condition, so trashed and expunged rows still in the group count too. For a group
// without books MAX gives one row holding NULL, not zero rows.
qint64 TBBook::getBookMaxSort(SqlExecutor& ex, const QString& groupId) const {
    return firstInt(rawQuery(ex, QStringLiteral("SELECT MAX(sort) FROM book WHERE groupId=?"), {groupId}));
}

// The shared statement of trashing and restoring: a deletedAt above 0 puts the book in the trash,
// 0 takes it out. Either way the row becomes dirty; its sort stays as it was.
qint64 TBBook::moveToShelf(SqlExecutor& ex, const QString& id, qint64 deletedAt, qint64 now) {
    // Trashed and restored books both leave their group: a restored book lands on the root shelf.
    return rawUpdate(
        ex, QStringLiteral("UPDATE book SET groupId=?, dirty=?, updatedAt=?, deletedAt=? WHERE id=?"),
        {QString(), 1, now, deletedAt, id});
}

qint64 TBBook::softDeleteBook(SqlExecutor& ex, const QString& id) const {
    // One clock reading for both columns, so updatedAt and deletedAt are equal.
    const qint64 now = Clock::nowMs();
    return moveToShelf(ex, id, now, now);
}

qint64 TBBook::restoreBook(SqlExecutor& ex, const QString& id) const {
    return moveToShelf(ex, id, 0, Clock::nowMs());
}

// The statement names the book row alone; volumes and chapters are left to their own mappers.
qint64 TBBook::hardDeleteBook(SqlExecutor& ex, const QString& id, bool neverSynced) const {
    return expungeRow(ex, table, id, neverSynced, Clock::nowMs());
}

qint64 TBBook::deleteBookFromDB(SqlExecutor& ex, const QString& id) const {
    return deleteRow(ex, table, id);
}

// Runs one DELETE per id, and none for an empty list. It opens no transaction itself: a caller
// that needs all or nothing calls it from an action of runTransaction.
void TBBook::deleteBatchBookFromDB(SqlExecutor& ex, const QStringList& ids) const {
    for (const QString& id : ids)
        deleteBookFromDB(ex, id);
}

// The stored value is not compared, so giving the same chapter again still marks the book dirty
// and moves updatedAt.
qint64 TBBook::updateBookRecentChapterId(SqlExecutor& ex, const QString& bookId,
                                         const QString& chapterId) const {
    return rawUpdate(ex, QStringLiteral("UPDATE book SET recentChapterId=?, dirty=?, updatedAt=? WHERE id=?"),
                     {chapterId, 1, Clock::nowMs(), bookId});
}

QStringList TBBook::findBookQuickInputList(SqlExecutor& ex, const QString& bookId) const {
    // Selects the plain row, because the five figures would be counted for nothing here.
    const BookPtr book =
        queryFirstRecord<BookEntity>(ex, QStringLiteral("SELECT * FROM book WHERE id=?"), {bookId});
    // Needed because splitting an empty text gives one empty phrase, not an empty list. A missing
    // book answers the same as one without phrases.
    if (!book || book->quickInput.trimmed().isEmpty())
        return {};
    // Phrases are joined without escaping: empty pieces stay, a ";" inside a phrase splits it.
    return book->quickInput.split(QLatin1Char(';'));
}

qint64 TBBook::updateBookQuickInputList(SqlExecutor& ex, const QString& bookId,
                                        const QStringList& phrases) const {
    // An empty list joins to an empty text, which findBookQuickInputList reads back as an empty
    // list.
    return rawUpdate(ex, QStringLiteral("UPDATE book SET quickInput=?, dirty=?, updatedAt=? WHERE id=?"),
                     {phrases.join(QLatin1Char(';')), 1, Clock::nowMs(), bookId});
}

// --- asynchronous forms ---

QCoro::Task<qint64> TBBook::createBook(BookEntity& record, CreateOptions options) const {
    // Stamped before the job is built, so the copy carries the stamps and the caller sees them at
    // once. The record is not touched after this call returns.
    applyCreateRule(record, options, Clock::nowMs());
    return execute([copy = rowCopy(record)](SqlExecutor& ex) { return insertBook(ex, copy); });
}

// The new stamps are written into the record after the job ends, so the record must outlive the
// task. When the job reports 0 changed rows the record keeps its old stamps.
QCoro::Task<qint64> TBBook::updateBook(BookEntity& record, UpdateOptions options) const {
    const qint64 now = Clock::nowMs();
    return updateStamped(record, rowCopy(record),
                         [self = *this, options, now](SqlExecutor& ex, BookEntity& row) {
                             return self.updateBookAt(ex, row, options, now);
                         });
}

QCoro::Task<BookPtr> TBBook::findBook(QString id, bool tree, BookFindOptions options) const {
    // Of the two findBook overloads only the one that begins with an executor fits the parameter
    // type of runSync. Default arguments do not apply through a member pointer, so each one is
    // passed.
    return runSync(&TBBook::findBook, id, tree, options);
}

QCoro::Task<QList<BookPtr>> TBBook::findBookList(BookListFilter filter) const {
    return runSync(&TBBook::findBookList, filter);
}

QCoro::Task<qint64> TBBook::getTotalRow(std::optional<bool> isDirty) const {
    return runSync(&TBBook::getTotalRow, isDirty);
}

QCoro::Task<qint64> TBBook::getBookMaxSort(QString groupId) const {
    return runSync(&TBBook::getBookMaxSort, groupId);
}

QCoro::Task<qint64> TBBook::softDeleteBook(QString id) const {
    const qint64 now = Clock::nowMs();
    // Calls moveToShelf directly, so the time stored is that of the request, not of the moment the
    // worker reaches the job.
    return execute([id, now](SqlExecutor& ex) { return moveToShelf(ex, id, now, now); });
}

QCoro::Task<qint64> TBBook::restoreBook(QString id) const {
    const qint64 now = Clock::nowMs();
    return execute([id, now](SqlExecutor& ex) { return moveToShelf(ex, id, 0, now); });
}

QCoro::Task<qint64> TBBook::hardDeleteBook(QString id, bool neverSynced) const {
    // Here the time of expunging is read on the worker, inside hardDeleteBook.
    return runSync(&TBBook::hardDeleteBook, id, neverSynced);
}

QCoro::Task<qint64> TBBook::deleteBookFromDB(QString id) const {
    return runSync(&TBBook::deleteBookFromDB, id);
}

QCoro::Task<> TBBook::deleteBatchBookFromDB(QStringList ids) const {
    // The whole list is one job on one executor.
    return runSync(&TBBook::deleteBatchBookFromDB, ids);
}

QCoro::Task<qint64> TBBook::updateBookRecentChapterId(QString bookId, QString chapterId) const {
    return runSync(&TBBook::updateBookRecentChapterId, bookId, chapterId);
}

QCoro::Task<QStringList> TBBook::findBookQuickInputList(QString bookId) const {
    return runSync(&TBBook::findBookQuickInputList, bookId);
}

QCoro::Task<qint64> TBBook::updateBookQuickInputList(QString bookId, QStringList phrases) const {
    return runSync(&TBBook::updateBookQuickInputList, bookId, phrases);
}
