/*
 * Supplies the SQL text for each table and its indexes; running it is left to the caller. A
 * table's string goes first and its index string after, since CREATE INDEX needs the table to
 * exist. The table statements have no IF NOT EXISTS and fail on a table already there, while the
 * index statements can be run again. An index string may hold several statements, and SQLite
 * prepares one at a time, so it has to be run piece by piece. No table declares a foreign key:
 * SQLite neither checks the linking ids nor cascades a delete.
 */
#pragma once

#include <QString>

// The statements that make the writing database's tables and indexes, one place per table so that
// the create and upgrade steps and the mappers agree.
namespace schema_sql {

// Has no deletedAt, unlike book, book_volume and the chapter table, so a query shared between them
// can't filter groups on it.
inline const QString groupTable = QStringLiteral(
    "CREATE TABLE book_group (id TEXT PRIMARY KEY, name TEXT, sort INTEGER, usn INTEGER, dirty INTEGER, "
    "expunged INTEGER, createdAt INTEGER, updatedAt INTEGER)");

// Holds fewer columns than BookEntity reads: userId and the volume, chapter, outline and word
// counts keep their defaults unless a query selects something under those names.
inline const QString bookTable = QStringLiteral(
    "CREATE TABLE book (id TEXT PRIMARY KEY, groupId TEXT, recentChapterId TEXT, cover TEXT, name TEXT, "
    "author TEXT, tag TEXT, quickInput TEXT, sort INTEGER, usn INTEGER, dirty INTEGER, expunged INTEGER, "
    "createdAt INTEGER, updatedAt INTEGER, deletedAt INTEGER)");

// usn and expunged are TEXT here, unlike every other table; bound integers still compare equal.
inline const QString volumeTable = QStringLiteral(
    "CREATE TABLE book_volume (id TEXT PRIMARY KEY, bookId TEXT, title TEXT, sort INTEGER, usn TEXT, "
    "dirty INTEGER, expunged TEXT, createdAt INTEGER, updatedAt INTEGER, deletedAt INTEGER)");

// The name goes into the SQL unquoted, so it must be a plain identifier. chapterIndexes and
// chapterOrderIndexes name book_chapter outright and don't follow a different name given here.
inline QString chapterTable(const QString& tableName) {
    // The second literal's leading space parts the name from the column list: "book_chapter" gives
    // "CREATE TABLE book_chapter (id TEXT ...".
    return QStringLiteral("CREATE TABLE ") + tableName +
           QStringLiteral(" (id TEXT PRIMARY KEY, bookId TEXT, volumeId TEXT, title TEXT, content TEXT, "
                          "wordCount INTEGER, type INTEGER, sort INTEGER, usn INTEGER, conflict INTEGER, "
                          "dirty INTEGER, expunged INTEGER, createdAt INTEGER, updatedAt INTEGER, "
                          "deletedAt INTEGER)");
}

// One chapter may have many rows, as chapterId is not unique. AUTOINCREMENT never hands out a
// deleted row's id again.
inline const QString historyTable = QStringLiteral(
    "CREATE TABLE book_chapter_history (id INTEGER PRIMARY KEY AUTOINCREMENT, chapterId TEXT, title TEXT, "
    "content TEXT, wordCount INTEGER, createdAt INTEGER, updatedAt INTEGER)");

inline const QString statisticTable = QStringLiteral(
    "CREATE TABLE book_statistic (id TEXT PRIMARY KEY, inputSeconds INTEGER, inputWordCount INTEGER, "
    "usn INTEGER, dirty INTEGER, createdAt INTEGER, updatedAt INTEGER)");

inline const QString syncTable = QStringLiteral(
    "CREATE TABLE book_sync (id INTEGER PRIMARY KEY AUTOINCREMENT, lastSyncUsn INTEGER, createdAt INTEGER, "
    "updatedAt INTEGER)");

// IF NOT EXISTS looks at the index name alone: new columns under an old name leave existing files
// with the old index. The "--" notes end at the line break, so the breaks must survive any
// splitting.
inline const QString bookIndexes = QStringLiteral(R"(
-- 书架按分组读取
CREATE INDEX IF NOT EXISTS idx_book_groupId ON book(groupId);
CREATE INDEX IF NOT EXISTS idx_book_dirty ON book(dirty);
CREATE INDEX IF NOT EXISTS idx_book_deletedAt ON book(deletedAt);
CREATE INDEX IF NOT EXISTS idx_book_expunged ON book(expunged);
CREATE INDEX IF NOT EXISTS idx_book_sort ON book(sort);
-- 书架、回收站与同步的组合条件
CREATE INDEX IF NOT EXISTS idx_book_groupId_dirty_deletedAt ON book(groupId, dirty, deletedAt);
CREATE INDEX IF NOT EXISTS idx_book_groupId_expunged_sort ON book(groupId, expunged, sort);
)");

inline const QString chapterIndexes = QStringLiteral(R"(
CREATE INDEX IF NOT EXISTS idx_book_chapter_bookId ON book_chapter(bookId);
-- 目录与字数统计
CREATE INDEX IF NOT EXISTS idx_book_chapter_bookId_deletedAt_type ON book_chapter(bookId, deletedAt, type);
CREATE INDEX IF NOT EXISTS idx_book_chapter_deletedAt_expunged ON book_chapter(deletedAt, expunged);
CREATE INDEX IF NOT EXISTS idx_book_chapter_sort ON book_chapter(sort);
CREATE INDEX IF NOT EXISTS idx_book_chapter_volumeId_type ON book_chapter(volumeId, type);
CREATE INDEX IF NOT EXISTS idx_book_chapter_wordCount ON book_chapter(wordCount);
)");

// The reading orders of a book's chapters (ORDER BY sort, id) by book and by volume, so that
// neither read sorts its rows in a temporary tree. Made when a file opens, not by a version step:
// a file with them is still a version 3 file.
inline const QString chapterOrderIndexes = QStringLiteral(R"(
CREATE INDEX IF NOT EXISTS idx_book_chapter_bookId_sort_id ON book_chapter(bookId, sort, id);
CREATE INDEX IF NOT EXISTS idx_book_chapter_volumeId_type_sort_id ON book_chapter(volumeId, type, sort, id);
)");

// In the last index a chapter's entries lie together, newest first, so its latest version is the
// first entry found, with no sort.
inline const QString historyIndexes = QStringLiteral(R"(
CREATE INDEX IF NOT EXISTS idx_book_chapter_history_chapterId ON book_chapter_history(chapterId);
CREATE INDEX IF NOT EXISTS idx_book_chapter_history_createdAt ON book_chapter_history(createdAt);
-- 按章节取最新的历史版本
CREATE INDEX IF NOT EXISTS idx_book_chapter_history_chapterId_createdAt ON book_chapter_history(chapterId, createdAt DESC);
)");

inline const QString groupIndexes = QStringLiteral(R"(
CREATE INDEX IF NOT EXISTS idx_book_group_sort ON book_group(sort);
CREATE INDEX IF NOT EXISTS idx_book_group_dirty ON book_group(dirty);
CREATE INDEX IF NOT EXISTS idx_book_group_expunged ON book_group(expunged);
)");

// The third index is named after wordCount, but the column it covers is inputWordCount.
inline const QString statisticIndexes = QStringLiteral(R"(
CREATE INDEX IF NOT EXISTS idx_book_statistic_createdAt ON book_statistic(createdAt);
CREATE INDEX IF NOT EXISTS idx_book_statistic_dirty ON book_statistic(dirty);
CREATE INDEX IF NOT EXISTS idx_book_statistic_wordCount_inputSeconds ON book_statistic(inputWordCount, inputSeconds);
-- 按时间段统计
CREATE INDEX IF NOT EXISTS idx_book_statistic_range ON book_statistic(createdAt, updatedAt);
)");

// With this index the largest lastSyncUsn is read from one end instead of by scanning the table.
inline const QString syncIndexes = QStringLiteral(R"(
CREATE INDEX IF NOT EXISTS idx_book_sync_lastSyncUsn ON book_sync(lastSyncUsn);
)");

// expunged is TEXT, so a bound 0 is turned into '0' before the lookup and equality still uses
// these indexes; a range would follow text order, with '10' before '9'.
inline const QString volumeIndexes = QStringLiteral(R"(
CREATE INDEX IF NOT EXISTS idx_book_volume_bookId ON book_volume(bookId);
CREATE INDEX IF NOT EXISTS idx_book_volume_sort ON book_volume(sort);
CREATE INDEX IF NOT EXISTS idx_book_volume_deletedAt ON book_volume(deletedAt);
CREATE INDEX IF NOT EXISTS idx_book_volume_expunged ON book_volume(expunged);
CREATE INDEX IF NOT EXISTS idx_book_volume_dirty ON book_volume(dirty);
CREATE INDEX IF NOT EXISTS idx_book_volume_bookId_sort ON book_volume(bookId, sort);
CREATE INDEX IF NOT EXISTS idx_book_volume_bookId_deletedAt_expunged ON book_volume(bookId, deletedAt, expunged);
)");

} // namespace schema_sql
