/*
 * Qt's handler is a plain function, so a file-level pointer leads it to the LogCapture, whose
 * mutex admits messages from several threads.
 */
#include "support/log_capture.h"

#include <QtGlobal>

namespace {
LogCapture* current = nullptr;
QtMessageHandler previous = nullptr;

void capture(QtMsgType, const QMessageLogContext&, const QString& msg);
} // namespace

LogCapture::LogCapture() {
    // Set first, so a message arriving right after installation finds its target.
    current = this;
    previous = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previous);
    current = nullptr;
}

void LogCapture::clear() {
    QMutexLocker lock(&mutex_);
    lines_.clear();
}

void LogCapture::append(const QString& line) {
    QMutexLocker lock(&mutex_);
    lines_.append(line);
}

int LogCapture::count(const QString& fragment) const {
    QMutexLocker lock(&mutex_);
    int n = 0;
    // A line counts once, however often it holds the fragment.
    for (const auto& line : lines_)
        n += line.contains(fragment) ? 1 : 0;
    return n;
}

namespace {
void capture(QtMsgType, const QMessageLogContext&, const QString& msg) {
    if (current)
        current->append(msg);
}
} // namespace
