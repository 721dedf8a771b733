#include "data/local/row_reader.h"

#include "data/local/sql_error.h"
#include "entity/book_entity.h"

#include <QAnyStringView>
#include <QSqlResult>
#include <QStringDecoder>

#include <sqlite3.h>

namespace row_reader {

Json jsonOf(const QVariant& value) {
    if (value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QByteArray:
        return value.toByteArray().toStdString();
    default:
        return value.toString().toStdString();
    }
}

namespace {

// A text column's QString is the text itself; the map's trip through UTF-8 gives it back
// unchanged, since the driver only ever hands out well-formed UTF-16.
template <typename Field>
void readText(Field& field, const QVariant& value, QString& previous) {
    if (value.isNull())
        return;
    if (value.typeId() == QMetaType::QString) {
        const auto& text = *static_cast<const QString*>(value.constData());
        // An empty text is never shared: it holds no storage, and an empty one must not turn null.
        if (text.isEmpty() || text != previous)
            previous = text;
        field = previous;
        return;
    }
    if (auto converted = jsonConvert().convert<QString>(jsonOf(value)))
        field = std::move(*converted);
}

} // namespace

void read(QString& field, const QVariant& value, QString& previous) {
    readText(field, value, previous);
}

void read(Required<QString>& field, const QVariant& value, QString& previous) {
    readText(field, value, previous);
}

void read(qint64& field, const QVariant& value, QString& /*previous*/) {
    if (value.isNull())
        return;
    if (value.typeId() == QMetaType::LongLong) {
        field = value.toLongLong();
        return;
    }
    if (const auto converted = jsonConvert().convert<qint64>(jsonOf(value)))
        field = *converted;
}

namespace {

// The value the SQLite driver makes of a column (QSQLiteResult's fetch).
QVariant driverValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default:
        return QVariant(QString(static_cast<const QChar*>(sqlite3_column_text16(statement, column)),
                                sqlite3_column_bytes16(statement, column) / qsizetype(sizeof(QChar))));
    }
}

// Unused room, in characters, that a converted text gives back.
constexpr qsizetype largeSlack = 64 * 1024;

template <typename Field>
void readTextColumn(Field& field, sqlite3_stmt* statement, int column, QString& previous, TextArena* arena) {
    const int type = sqlite3_column_type(statement, column);
    if (type == SQLITE_NULL)
        return;
    if (type != SQLITE_TEXT) {
        readText(field, driverValue(statement, column), previous);
        return;
    }
    // The file holds UTF-8: the text is read as stored and converted once, by Qt, instead of
    // SQLite converting it into a buffer of its own that is then copied. Bytes that are not
    // well-formed UTF-8 (another tool's file, a lone surrogate bound by the program) take
    // SQLite's conversion, as the driver reads them.
    const QUtf8StringView utf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                               sqlite3_column_bytes(statement, column));
    // A text of n UTF-16 units takes n to 3n bytes of UTF-8: most unequal texts are told apart by
    // their lengths alone.
    const bool mayEqual = previous.size() <= utf8.size() && utf8.size() <= 3 * previous.size();
    if (utf8.isEmpty() || !mayEqual || !QAnyStringView::equal(previous, utf8)) {
        if (arena && !utf8.isEmpty() && arena->decode(utf8, previous)) {
            field = previous;
            return;
        }
        // Converted without checking first: the conversion puts U+FFFD for every malformed
        // sequence, so a text without one was well-formed, and only one with one (malformed, or
        // holding U+FFFD itself) is checked. A long chapter's text is not walked twice.
        QString decoded = utf8.toString();
        if (!decoded.contains(QChar::ReplacementCharacter) || utf8.isValidUtf8()) {
            // The conversion reserved a character for every byte, three times what a Chinese text
            // needs: a long text gives the rest back (its block shrinks where it lies).
            if (decoded.capacity() - decoded.size() > largeSlack)
                decoded.squeeze();
            previous = std::move(decoded);
            field = previous;
            return;
        }
    } else if (utf8.isValidUtf8()) {
        // A text equal to the row before's is shared without building it again.
        field = previous;
        return;
    }
    const QStringView text(static_cast<const QChar*>(sqlite3_column_text16(statement, column)),
                           sqlite3_column_bytes16(statement, column) / qsizetype(sizeof(QChar)));
    if (text.isEmpty() || text != previous)
        previous = QString(text.data(), text.size());
    field = previous;
}

} // namespace

bool TextArena::decode(QUtf8StringView utf8, QString& text) {
    if (utf8.size() > maxTextBytes)
        return false;
    // Stateless, as QString::fromUtf8 decodes: a malformed sequence becomes U+FFFD.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const qsizetype room = decoder.requiredSpace(utf8.size()) + 1;
    if (buffer_.isNull() || buffer_.size() - used_ < room) {
        buffer_ = QString(bufferSize, Qt::Uninitialized);
        used_ = 0;
    }
    // Written through the data pointer: the buffer is shared with the texts already handed out,
    // and the room after them is no text's.
    QString::DataPointer& data = buffer_.data_ptr();
    QChar* const start = reinterpret_cast<QChar*>(data.data()) + used_;
    QChar* const end = decoder.appendToBuffer(start, QByteArrayView(utf8.data(), utf8.size()));
    const QStringView decoded(start, end);
    // As the single-row reads check it: only a text holding U+FFFD may be malformed.
    if (decoded.contains(QChar::ReplacementCharacter) && !utf8.isValidUtf8())
        return false;
    *end = QChar(0);
    QString::DataPointer piece = data;
    piece.ptr = reinterpret_cast<char16_t*>(start);
    piece.size = decoded.size();
    text = QString(std::move(piece));
    used_ += decoded.size() + 1;
    return true;
}

void read(QString& field, sqlite3_stmt* statement, int column, QString& previous, TextArena* arena) {
    readTextColumn(field, statement, column, previous, arena);
}

void read(Required<QString>& field, sqlite3_stmt* statement, int column, QString& previous,
          TextArena* arena) {
    readTextColumn(field, statement, column, previous, arena);
}

void read(qint64& field, sqlite3_stmt* statement, int column, QString& previous, TextArena* /*arena*/) {
    const int type = sqlite3_column_type(statement, column);
    if (type == SQLITE_INTEGER)
        field = sqlite3_column_int64(statement, column);
    else if (type != SQLITE_NULL)
        read(field, driverValue(statement, column), previous);
}

qint64 intOf(const Json& value) {
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float())
        return static_cast<qint64>(value.get<double>());
    if (value.is_string()) {
        bool ok = false;
        const qint64 v = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }
    return 0;
}

qint64 RowView::integer(int column) const {
    if (!statement_)
        return intOf(jsonOf(query_.value(column)));
    // One call into the statement for the value (each such call takes the connection's lock);
    // its type and number are read from the value itself.
    sqlite3_value* value = sqlite3_column_value(statement_, column);
    if (sqlite3_value_type(value) == SQLITE_INTEGER)
        return sqlite3_value_int64(value);
    return intOf(jsonOf(driverValue(statement_, column)));
}

sqlite3_stmt* statementOf(const QSqlQuery& query) {
    const QSqlResult* result = query.result();
    if (!result)
        return nullptr;
    const QVariant handle = result->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt* const*>(handle.constData());
}

bool stepRow(sqlite3_stmt* statement, const QSqlQuery& query) {
    const int stepped = sqlite3_step(statement);
    if (stepped == SQLITE_ROW)
        return true;
    if (stepped == SQLITE_DONE)
        return false;
    // As the driver reports a failed fetch: the code sqlite3_reset answers, SQLite's message.
    const int code = sqlite3_reset(statement);
    const QString message =
        QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(sqlite3_db_handle(statement))));
    throw SqlError(message + QStringLiteral(" (code %1), sql: ").arg(code) + query.lastQuery().simplified());
}

QStringList columnNames(const QSqlRecord& columns) {
    QStringList names;
    names.reserve(columns.count());
    for (int i = 0; i < columns.count(); ++i)
        names.append(columns.fieldName(i));
    return names;
}

QStringList columnNames(sqlite3_stmt* statement) {
    return SqlExecutor::columnNames(statement);
}

int columnIndex(const QStringList& names, const char* name) {
    const QLatin1StringView wanted(name);
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        if (names[i] == wanted)
            return int(i);
    }
    return -1;
}

} // namespace row_reader

// The same fields, names and order as the records' JSON forms; the row reader's table test reads
// every column both ways.
namespace {

using B = BookEntity;
const RowColumn<B> bookColumns[] = {
    rowColumn<&B::id, B>("id"),
    rowColumn<&B::userId, B>("userId"),
    rowColumn<&B::groupId, B>("groupId"),
    rowColumn<&B::recentChapterId, B>("recentChapterId"),
    rowColumn<&B::cover, B>("cover"),
    rowColumn<&B::name, B>("name"),
    rowColumn<&B::author, B>("author"),
    rowColumn<&B::tag, B>("tag"),
    rowColumn<&B::quickInput, B>("quickInput"),
    rowColumn<&B::sort, B>("sort"),
    rowColumn<&B::usn, B>("usn"),
    rowColumn<&B::dirty, B>("dirty"),
    rowColumn<&B::expunged, B>("expunged"),
    rowColumn<&B::createdAt, B>("createdAt"),
    rowColumn<&B::updatedAt, B>("updatedAt"),
    rowColumn<&B::deletedAt, B>("deletedAt"),
    rowColumn<&B::volumeCount, B>("volumeCount"),
    rowColumn<&B::chapterCount, B>("chapterCount"),
    rowColumn<&B::outlineCount, B>("outlineCount"),
    rowColumn<&B::chapterWordCount, B>("chapterWordCount"),
    rowColumn<&B::outlineWordCount, B>("outlineWordCount"),
};

using C = ChapterEntity;
const RowColumn<C> chapterColumns[] = {
    rowColumn<&C::id, C>("id"),
    rowColumn<&C::userId, C>("userId"),
    rowColumn<&C::bookId, C>("bookId"),
    rowColumn<&C::volumeId, C>("volumeId"),
    rowColumn<&C::title, C>("title"),
    rowColumn<&C::content, C>("content"),
    rowColumn<&C::wordCount, C>("wordCount"),
    rowColumn<&C::type, C>("type"),
    rowColumn<&C::sort, C>("sort"),
    rowColumn<&C::usn, C>("usn"),
    rowColumn<&C::conflict, C>("conflict"),
    rowColumn<&C::dirty, C>("dirty"),
    rowColumn<&C::expunged, C>("expunged"),
    rowColumn<&C::createdAt, C>("createdAt"),
    rowColumn<&C::updatedAt, C>("updatedAt"),
    rowColumn<&C::deletedAt, C>("deletedAt"),
};

using V = VolumeEntity;
const RowColumn<V> volumeColumns[] = {
    rowColumn<&V::id, V>("id"),
    rowColumn<&V::userId, V>("userId"),
    rowColumn<&V::bookId, V>("bookId"),
    rowColumn<&V::title, V>("title"),
    rowColumn<&V::sort, V>("sort"),
    rowColumn<&V::usn, V>("usn"),
    rowColumn<&V::dirty, V>("dirty"),
    rowColumn<&V::expunged, V>("expunged"),
    rowColumn<&V::createdAt, V>("createdAt"),
    rowColumn<&V::updatedAt, V>("updatedAt"),
    rowColumn<&V::deletedAt, V>("deletedAt"),
};

} // namespace

template <>
std::span<const RowColumn<BookEntity>> rowColumns<BookEntity>() {
    return bookColumns;
}

template <>
std::span<const RowColumn<ChapterEntity>> rowColumns<ChapterEntity>() {
    return chapterColumns;
}

template <>
std::span<const RowColumn<VolumeEntity>> rowColumns<VolumeEntity>() {
    return volumeColumns;
}
