#pragma once

#include <QString>

#include <stdexcept>

// A failure of the database layer: a statement, an open, a schema step or a closed handle. The
// text is what the log lines and the callers show; it never carries bound values (they may hold
// a user's writing).
class SqlError : public std::runtime_error {
public:
    explicit SqlError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}

    const QString& message() const { return message_; }

private:
    QString message_;
};
