#pragma once

#include "data/local/sql_executor.h"
#include "entity/json_convert.h"
#include "entity/required.h"

#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QUtf8StringView>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <vector>

struct BookEntity;
struct ChapterEntity;
struct VolumeEntity;
struct sqlite3_stmt;

// Reads a statement's rows straight into records, each field from its column, with no map in
// between. The record is the one the map route gives (TBBase::rawQuery, then the record's
// fromJson): a missing or NULL column leaves the field's default, an integer fills a number field
// and a text a text field as they are, and every other pairing (a number in a text field, a text
// in a number field, a real, a blob) goes through the map route's own conversion. Columns are
// matched to fields once per statement, by name as the map's keys are: exactly, and the last of a
// name given twice.
namespace row_reader {

// The value the map route keeps for a column: integers stay integers, NULL is null.
Json jsonOf(const QVariant& value);

// Short texts of many rows written side by side into a few shared buffers instead of one heap
// block each. A text read through it is an ordinary QString that holds a reference to its buffer
// (so a buffer lives until the last of its texts is gone); a change to one of them copies it out
// first, as for any shared text. Texts are '\0'-terminated in the buffer, as QString keeps them.
class TextArena {
public:
    // Texts longer than this (in UTF-8 bytes) get a block of their own: a long one kept alone must
    // not keep its neighbours alive.
    static constexpr qsizetype maxTextBytes = 256;
    // Characters per buffer.
    static constexpr qsizetype bufferSize = 8 * 1024;

    // Decodes `utf8` (as QString::fromUtf8 does) into the current buffer and sets `text` to it;
    // false, leaving `text` alone, when the text is too long or not well-formed UTF-8.
    bool decode(QUtf8StringView utf8, QString& text);

private:
    QString buffer_;
    qsizetype used_ = 0;
};

// `previous` is the column's text in the row before: an equal text shares its storage, so that a
// statement's rows of one book or volume hold one copy of its id, not one per row.
void read(QString& field, const QVariant& value, QString& previous);
void read(Required<QString>& field, const QVariant& value, QString& previous);
void read(qint64& field, const QVariant& value, QString& previous);

// The same, from column `column` of the row `statement` stands on, without the driver's QVariant:
// the value is the one the SQLite driver would hand out (an integer as qint64, a real as double,
// a blob as QByteArray, a text as its UTF-16), so the field comes out as above.
// With an `arena`, a short text is kept in it.
void read(QString& field, sqlite3_stmt* statement, int column, QString& previous, TextArena* arena);
void read(Required<QString>& field, sqlite3_stmt* statement, int column, QString& previous, TextArena* arena);
void read(qint64& field, sqlite3_stmt* statement, int column, QString& previous, TextArena* arena);

// The SQLite statement under `query`, or null when the query runs on another driver.
sqlite3_stmt* statementOf(const QSqlQuery& query);
// Steps `statement` (the one under `query`) to its next row: false past the last. A failing step
// throws SqlError with the text the driver's own failure would have.
bool stepRow(sqlite3_stmt* statement, const QSqlQuery& query);

// The integer TBBase::intValue makes of a value of the map route: a number (a real cut toward
// zero), a text that holds one (else 0), 0 for anything else.
qint64 intOf(const Json& value);

// The row a statement stands on, read by column index without a map or the driver's copy.
class RowView {
public:
    RowView(sqlite3_stmt* statement, const QSqlQuery& query)
        : statement_(statement)
        , query_(query) {}
    // The column as intOf reads the map route's value of it.
    qint64 integer(int column) const;

private:
    sqlite3_stmt* statement_;
    const QSqlQuery& query_;
};

// The column names of a statement, and the index of the last one called `name` (-1 for none).
QStringList columnNames(const QSqlRecord& columns);
// The names the driver gives the columns of `statement`.
QStringList columnNames(sqlite3_stmt* statement);
int columnIndex(const QStringList& names, const char* name);

} // namespace row_reader

// A field of `Record` and the name of the column it is read from.
template <typename Record>
struct RowColumn {
    const char* name;
    void (*read)(Record& record, const QVariant& value, QString& previous);
    void (*readColumn)(Record& record, sqlite3_stmt* statement, int column, QString& previous,
                       row_reader::TextArena* arena);
};

template <auto Member, typename Record>
RowColumn<Record> rowColumn(const char* name) {
    return {name,
            [](Record& record, const QVariant& value, QString& previous) {
                row_reader::read(record.*Member, value, previous);
            },
            [](Record& record, sqlite3_stmt* statement, int column, QString& previous,
               row_reader::TextArena* arena) {
                row_reader::read(record.*Member, statement, column, previous, arena);
            }};
}

// The columns of a record: one for every field of its JSON form, under the same name.
template <typename Record>
std::span<const RowColumn<Record>> rowColumns();
template <>
std::span<const RowColumn<BookEntity>> rowColumns<BookEntity>();
template <>
std::span<const RowColumn<ChapterEntity>> rowColumns<ChapterEntity>();
template <>
std::span<const RowColumn<VolumeEntity>> rowColumns<VolumeEntity>();

template <typename Record>
class RowReader {
public:
    // Matches the record's fields to the statement's columns.
    explicit RowReader(const QSqlRecord& columns)
        : RowReader(row_reader::columnNames(columns)) {}
    explicit RowReader(const QStringList& names) {
        const auto fields = rowColumns<Record>();
        slots_.reserve(fields.size());
        for (const RowColumn<Record>& field : fields) {
            const int at = row_reader::columnIndex(names, field.name);
            if (at >= 0)
                slots_.push_back({at, field.read, field.readColumn, {}});
        }
    }

    // The record of the row the query stands on.
    Record read(const QSqlQuery& query) {
        Record record;
        for (Slot& slot : slots_)
            slot.read(record, query.value(slot.column), slot.previous);
        return record;
    }

    // The record of the row `statement` stands on.
    Record read(sqlite3_stmt* statement) {
        Record record;
        readInto(record, statement);
        return record;
    }
    // The same into `record`, a default one.
    void readInto(Record& record, sqlite3_stmt* statement) {
        for (Slot& slot : slots_)
            slot.readColumn(record, statement, slot.column, slot.previous, arena_);
    }

    // Short texts of the rows read from statements are kept in `arena` (null: each in its own).
    void setTextArena(row_reader::TextArena* arena) { arena_ = arena; }

private:
    struct Slot {
        int column;
        void (*read)(Record& record, const QVariant& value, QString& previous);
        void (*readColumn)(Record& record, sqlite3_stmt* statement, int column, QString& previous,
                           row_reader::TextArena* arena);
        QString previous;
    };
    std::vector<Slot> slots_;
    row_reader::TextArena* arena_ = nullptr;
};

namespace row_reader {
// Runs `sql` under the failure rule of TBBase's raw operations (it lives beside them) and hands
// the statement, before its first row, to `read`; answers what `read` answers.
qint64 runQuery(SqlExecutor& ex, const QString& sql, const QVariantList& arguments,
                const std::function<qint64(QSqlQuery& query)>& read);

// Runs `sql` through SqlExecutor::execDirect under the same failure rule, each row to `row`.
qint64 runDirect(SqlExecutor& ex, const QString& sql, const QVariantList& arguments,
                 const std::function<bool(sqlite3_stmt* statement)>& row);
// The same through SqlExecutor::execKept.
qint64 runKept(SqlExecutor& ex, const QString& sql, const QVariantList& arguments,
               const SqlExecutor::KeptRows& rows);

// Every row of `sql` handed to `each` as a RowView, with the failure rule of TBBase::rawQuery.
// Answers the number of rows.
template <typename Each>
qint64 queryRows(SqlExecutor& ex, const QString& sql, const QVariantList& arguments, Each&& each) {
    return runQuery(ex, sql, arguments, [&each](QSqlQuery& q) {
        qint64 count = 0;
        sqlite3_stmt* const statement = statementOf(q);
        if (!statement) {
            for (; q.next(); ++count)
                each(RowView(nullptr, q));
            return count;
        }
        for (bool more = q.next(); more; more = stepRow(statement, q)) {
            each(RowView(statement, q));
            ++count;
        }
        return count;
    });
}
} // namespace row_reader

// Rows read straight into records, with the failure rule of TBBase::rawQuery: `each` gets every
// row's record in order. Answers the number of rows.
template <typename Record, typename Each>
qint64 queryRecords(SqlExecutor& ex, const QString& sql, const QVariantList& arguments, Each&& each) {
    return row_reader::runQuery(ex, sql, arguments, [&each](QSqlQuery& q) {
        RowReader<Record> reader(q.record());
        qint64 count = 0;
        sqlite3_stmt* const statement = row_reader::statementOf(q);
        if (!statement) {
            for (; q.next(); ++count)
                each(reader.read(q));
            return count;
        }
        // The driver fetched the first row when the statement ran and keeps its values: the
        // record shares them. Every later row is stepped here, so the driver never copies it.
        if (!q.next())
            return count;
        each(reader.read(q));
        for (++count; row_reader::stepRow(statement, q); ++count)
            each(reader.read(statement));
        return count;
    });
}

template <typename Record>
QList<std::shared_ptr<Record>> queryRecordList(SqlExecutor& ex, const QString& sql,
                                               const QVariantList& arguments = {}) {
    QList<std::shared_ptr<Record>> out;
    queryRecords<Record>(ex, sql, arguments, [&out](Record&& record) {
        out.append(std::make_shared<Record>(std::move(record)));
    });
    return out;
}

namespace row_reader {
// Records built side by side, in parts that never move once made, owned together.
template <typename Record>
class RecordBlock {
public:
    // A default record in the block.
    Record& next() {
        if (parts_.empty() || used_ == partSize(parts_.size() - 1)) {
            parts_.push_back(std::make_unique<Record[]>(std::size_t(partSize(parts_.size()))));
            used_ = 0;
        }
        return parts_.back()[std::size_t(used_++)];
    }

private:
    // 16 records, then twice as many each time up to 256: a short list wastes little room, and no
    // part is so large that the allocator maps it apart.
    static qsizetype partSize(std::size_t index) { return qsizetype(16) << std::min<std::size_t>(index, 4); }

    std::vector<std::unique_ptr<Record[]>> parts_;
    qsizetype used_ = 0;
};
} // namespace row_reader

// The records of every row of `sql` appended to `out`, as queryRecordList reads them, with the
// same failure rule; answers the number of rows. For long lists read again and again (a book's
// catalogue): the statement is kept by the connection (SqlExecutor::execKept) and stepped without
// the driver's copies, the records are built side by side in one block and their short texts in
// a few shared buffers (see TextArena), instead of three heap blocks a row. Each record is handed
// out as a pointer that shares the block's ownership, so a record kept alone keeps its whole list.
template <typename Record>
qint64 appendRecordBlock(SqlExecutor& ex, const QString& sql, const QVariantList& arguments,
                         QList<std::shared_ptr<Record>>& out) {
    return row_reader::runKept(ex, sql, arguments, [&out, &sql](KeptSqliteStatement& kept) {
        sqlite3_stmt* const statement = kept.handle.get();
        qint64 count = 0;
        if (!SqlExecutor::step(statement, sql))
            return count;
        auto block = std::make_shared<row_reader::RecordBlock<Record>>();
        RowReader<Record> reader(kept.columnNames());
        row_reader::TextArena arena;
        reader.setTextArena(&arena);
        do {
            Record& record = block->next();
            reader.readInto(record, statement);
            out.append(std::shared_ptr<Record>(block, &record));
            ++count;
        } while (SqlExecutor::step(statement, sql));
        return count;
    });
}

// The record of the first row, or null, read from a statement of SQLite's own (see
// SqlExecutor::execDirect): for a row that may hold a chapter's text of millions of characters,
// which is then converted once, by Qt, from the UTF-8 the file holds.
template <typename Record>
std::shared_ptr<Record> queryFirstRecordDirect(SqlExecutor& ex, const QString& sql,
                                               const QVariantList& arguments = {}) {
    std::shared_ptr<Record> first;
    row_reader::runDirect(ex, sql, arguments, [&first](sqlite3_stmt* statement) {
        RowReader<Record> reader(row_reader::columnNames(statement));
        first = std::make_shared<Record>(reader.read(statement));
        return false;
    });
    return first;
}

// The record of the first row, or null.
template <typename Record>
std::shared_ptr<Record> queryFirstRecord(SqlExecutor& ex, const QString& sql,
                                         const QVariantList& arguments = {}) {
    std::shared_ptr<Record> first;
    queryRecords<Record>(ex, sql, arguments, [&first](Record&& record) {
        if (!first)
            first = std::make_shared<Record>(std::move(record));
    });
    return first;
}
