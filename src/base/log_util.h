#pragma once

#include <QDebug>
#include <QString>

#include <type_traits>

// The program's logger. A call prints one line "[level] time:yyyy-MM-dd HH:mm:ss.zzz[uuu] msg"
// when logging is enabled and the running level reaches the call's level (d 4, i 3, w 2, e 1).
// Printing goes through Qt's message handler; the print hook installed at start-up appends every
// printed line, whoever printed it, to the day's file "<tmp>/quill_logs/yyyy-MM-dd.nlg".
class LogUtil {
public:
    static inline bool enabled = false;
    static inline int level = 4;
    // A line longer than this is cut, its full length noted: outside data (a reply, a frame) must
    // not fill the disk through the log.
    static inline qsizetype maxLineLength = 8192;
    // A day's file stops growing past this size, with one line saying so; a full disk would take
    // the settings store and the database down with it.
    static inline qint64 maxDailyBytes = 256LL * 1024 * 1024;

    static void d(const QString& msg) { log(4, msg); }
    static void i(const QString& msg) { log(3, msg); }
    static void w(const QString& msg) { log(2, msg); }
    static void e(const QString& msg) { log(1, msg); }

    template <typename T>
    requires(!std::is_convertible_v<T, QString>) static void d(const T& msg) { log(4, text(msg)); }
    template <typename T>
    requires(!std::is_convertible_v<T, QString>) static void i(const T& msg) { log(3, text(msg)); }
    template <typename T>
    requires(!std::is_convertible_v<T, QString>) static void w(const T& msg) { log(2, text(msg)); }
    template <typename T>
    requires(!std::is_convertible_v<T, QString>) static void e(const T& msg) { log(1, text(msg)); }

    // The line, cut to maxLineLength when longer, with its full length noted. The print hook and
    // the file write apply it to every line.
    static QString capped(const QString& line);

    // The line form; the time is read now.
    static QString getLogFormat(const QString& msg, const QString& levelName);

    // Appends the line and "\n" to the file of the day on which the write starts. Safe to call from
    // any thread; appends are serialised.
    static void saveLog(const QString& line);

    // The log folder, created when missing.
    static QString getLogsDirectory();

    // Error-hook lines: tagged ("error[1]", ...) and written straight to the day's file, not
    // printed, whether or not logging is enabled.
    static void hook(const QString& tag, const QString& msg);

    // An error that escaped a handler or a detached task: "uncaught[1]" with the error and
    // "uncaught[2]" with the trace go to the file; the error and trace are printed to the
    // console only.
    static void uncaught(const QString& error, const QString& trace = {});

    // Routes Qt's messages (ours and every library's) to the day's file, then to the console.
    static void installPrintHook();
    static void removePrintHook();

    template <typename T>
    static QString text(const T& value) {
        QString out;
        QDebug(&out).noquote().nospace() << value;
        return out;
    }

private:
    static void log(int callLevel, const QString& msg);
};

// The long-text logger: configured off at start-up and never switched on.
class LongLogUtil {
public:
    static inline bool enabled = false;
    static void d(const QString& text);
};
