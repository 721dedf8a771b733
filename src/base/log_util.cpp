#include "base/log_util.h"

#include "base/clock.h"
#include "base/file_util.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex& fileMutex() {
    static std::mutex m;
    return m;
}

QtMessageHandler& previousHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

bool& hookInstalled() {
    static bool installed = false;
    return installed;
}

QString dailyLimitNote() {
    return LogUtil::getLogFormat(QStringLiteral("今日日志已达 %1 字节，不再写入").arg(LogUtil::maxDailyBytes),
                                 QStringLiteral("warn"));
}

// The console copy of the log keeps to the same daily limit as the file: whatever collects the
// standard error (a journal, a redirected file) must not fill the disk either.
void printToConsole(const QString& text) {
    static std::mutex mutex;
    static QString day;
    static qint64 printed = 0;
    static bool stopped = false;
    QByteArray bytes = text.toUtf8() + '\n';
    std::lock_guard lock(mutex);
    const QString today = Clock::now().toString(QStringLiteral("yyyy-MM-dd"));
    if (today != day) {
        day = today;
        printed = 0;
        stopped = false;
    }
    if (stopped)
        return;
    if (printed + bytes.size() > LogUtil::maxDailyBytes) {
        // One line says why the console falls silent until the next day.
        stopped = true;
        bytes = dailyLimitNote().toUtf8() + '\n';
    }
    printed += bytes.size();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void printHook(QtMsgType, const QMessageLogContext&, const QString& msg) {
    const QString line = LogUtil::capped(msg);
    LogUtil::saveLog(line);
    printToConsole(line);
}

const char* levelName(int level) {
    switch (level) {
    case 4:
        return "debug";
    case 3:
        return "info";
    case 2:
        return "warn";
    default:
        return "error";
    }
}

} // namespace

QString LogUtil::getLogFormat(const QString& msg, const QString& levelName) {
    const auto now = Clock::wallNow();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    qint64 ms = micros / 1000;
    int extraMicros = int(micros % 1000);
    if (extraMicros < 0) {
        extraMicros += 1000;
        ms -= 1;
    }
    QString stamp = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (extraMicros != 0)
        stamp += QStringLiteral("%1").arg(extraMicros, 3, 10, QLatin1Char('0'));
    return QLatin1Char('[') + levelName + QStringLiteral("] time:") + stamp + QLatin1Char(' ') + msg;
}

QString LogUtil::getLogsDirectory() {
    const QString root = FileUtil::userTempRoot();
    if (root.isEmpty())
        return {};
    const QString dir = root + QStringLiteral("/quill_logs");
    ::mkdir(QFile::encodeName(dir).constData(), 0700);
    return dir;
}

QString LogUtil::capped(const QString& line) {
    if (line.size() <= maxLineLength)
        return line;
    // The note counts in the limit, so that a cut line passes unchanged through a second cut.
    const QString note = QStringLiteral("…[%1 chars in all]").arg(line.size());
    return line.left(std::max<qsizetype>(0, maxLineLength - note.size())) + note;
}

void LogUtil::saveLog(const QString& line) {
    std::lock_guard lock(fileMutex());
    // The day is chosen when the write starts, so a line built before midnight and written after
    // it lands in the new day's file.
    const QString name = Clock::now().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".nlg");
    const QString dir = getLogsDirectory();
    if (dir.isEmpty())
        return;
    // Only a regular file of this user is appended to, never one reached through a link; a new one
    // is readable by this user alone (it holds book names and errors).
    const QByteArray path = QFile::encodeName(dir + QLatin1Char('/') + name);
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return;
    }
    const QByteArray bytes = capped(line).toUtf8() + '\n';
    if (file.size() + bytes.size() > maxDailyBytes) {
        // One line says why the day's log ends here (once per file and run).
        static QString stoppedFile;
        if (stoppedFile != QFile::decodeName(path)) {
            stoppedFile = QFile::decodeName(path);
            file.write(dailyLimitNote().toUtf8() + '\n');
        }
        return;
    }
    file.write(bytes);
    file.flush();
}

void LogUtil::hook(const QString& tag, const QString& msg) {
    saveLog(getLogFormat(msg, tag));
}

void LogUtil::uncaught(const QString& error, const QString& trace) {
    saveLog(getLogFormat(error, QStringLiteral("uncaught[1]")));
    saveLog(getLogFormat(trace, QStringLiteral("uncaught[2]")));
    printToConsole(error + QLatin1Char(' ') + trace);
}

void LogUtil::installPrintHook() {
    if (hookInstalled())
        return;
    previousHandler() = qInstallMessageHandler(printHook);
    hookInstalled() = true;
}

void LogUtil::removePrintHook() {
    if (!hookInstalled())
        return;
    qInstallMessageHandler(previousHandler());
    hookInstalled() = false;
}

void LogUtil::log(int callLevel, const QString& msg) {
    if (!enabled || level < callLevel)
        return;
    const QString line = getLogFormat(msg, QString::fromLatin1(levelName(callLevel)));
    qInfo().noquote() << line;
}

void LongLogUtil::d(const QString& text) {
    if (enabled)
        LogUtil::d(text);
}
