#include "sqlite_floor.h"

#include <sqlite3.h>

namespace floor_sql {

Connection::Connection(const QString& path) {
    // Without the connection's own mutex, as Qt's driver opens it: one thread uses a connection.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close; a null handle means
        // SQLite could not allocate one.
        error_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    sqlite3_busy_timeout(db_, 5000);
    // A negative cache_size counts KiB: 32768 KiB is 32 MiB of pages, beside a 256 MiB memory map.
    if (!exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-32768; "
              "PRAGMA mmap_size=268435456")) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

Connection::~Connection() {
    sqlite3_close(db_);
}

bool Connection::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error_ = message ? message : "unknown error";
    sqlite3_free(message);
    return false;
}

Statement::Statement(Connection& connection, const char* sql) {
    if (sqlite3_prepare_v2(connection.handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may be gone by the time
    // of the step.
    sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

bool Statement::step() {
    if (sqlite3_step(stmt_) == SQLITE_ROW)
        return true;
    sqlite3_reset(stmt_);
    return false;
}

bool Statement::run() {
    const int result = sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
    return result == SQLITE_DONE || result == SQLITE_ROW;
}

int Statement::columns() const {
    return sqlite3_column_count(stmt_);
}

std::string Statement::text(int column) const {
    // The text is fetched before its length, so the length is that of the UTF-8 form; NULL gives
    // an empty string.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return bytes ? std::string(bytes, size_t(sqlite3_column_bytes(stmt_, column))) : std::string();
}

QString Statement::string(int column) const {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column)),
                             sqlite3_column_bytes(stmt_, column));
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

bool Statement::isText(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_TEXT;
}

std::vector<Row> readAll(Statement& statement) {
    std::vector<Row> rows;
    while (statement.step()) {
        Row row;
        for (int c = 0; c < statement.columns(); ++c) {
            // Texts and numbers lose their column positions: ('a', 5, NULL) becomes texts {a} and
            // numbers {5, 0}, as NULL reads as 0.
            if (statement.isText(c))
                row.texts.push_back(statement.text(c));
            else
                row.numbers.push_back(statement.integer(c));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace floor_sql
