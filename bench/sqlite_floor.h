#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The floors of the database benchmarks: the same statements on the same kind of file through the
// sqlite3 C API alone, with the connection settings the studio's worker uses (WAL, synchronous
// NORMAL, the same page cache and memory map), no worker thread, no Qt SQL layer, no entities.
namespace floor_sql {

class Statement;

class Connection {
public:
    explicit Connection(const QString& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ok() const { return db_ != nullptr; }
    // Runs statements without results; false (and the message in error()) on failure.
    bool exec(const char* sql);
    bool exec(const QString& sql) { return exec(sql.toUtf8().constData()); }
    const std::string& error() const { return error_; }
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::string error_;
};

// One prepared statement, bound from 1, read from 0. Text is copied out as UTF-8.
class Statement {
public:
    Statement(Connection& connection, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement& bind(int index, const std::string& text);
    Statement& bind(int index, std::int64_t value);
    // True while a row is there; resets the statement (keeping bindings) once done.
    bool step();
    // Runs a statement without rows to its end; false on failure.
    bool run();
    int columns() const;
    std::string text(int column) const;
    // The column's UTF-8 as stored, converted once by Qt.
    QString string(int column) const;
    std::int64_t integer(int column) const;
    bool isText(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// A row read as the mappers read one: every column, text copied, numbers as numbers.
struct Row {
    std::vector<std::string> texts;
    std::vector<std::int64_t> numbers;
};
// Every row of a stepped statement.
std::vector<Row> readAll(Statement& statement);

} // namespace floor_sql
