#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

// Collects every message printed while it lives (instead of printing it), so a test can assert
// that a line was or was not logged. Restores the previous handler on destruction.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Read these on the UI thread once the other threads are quiet; count() may be asked while
    // the database worker still logs.
    const QStringList& lines() const { return lines_; }
    // Number of captured lines that contain `fragment`.
    int count(const QString& fragment) const;
    void clear();
    void append(const QString& line);

private:
    mutable QMutex mutex_;
    QStringList lines_;
};
