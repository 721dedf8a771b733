#pragma once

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

    const QStringList& lines() const { return lines_; }
    // Number of captured lines that contain `fragment`.
    int count(const QString& fragment) const;
    void clear() { lines_.clear(); }
    void append(const QString& line) { lines_.append(line); }

private:
    QStringList lines_;
};
