/*
 * Turns escaped exceptions into log entries. An exception from an event handler goes through
 * describe() for its text and stack, then takes one of two routes by event type: a view event
 * gives a set of report lines, another event one uncaught entry. The terminate handler uses
 * describe() too, and then lets the process end.
 */
#include "app/error_hooks.h"

#include "base/log_util.h"

#include <QMetaEnum>
#include <QObject>

#include <cstdio>
#include <execinfo.h>

// Records the stack at construction, at most 64 frames, because the frames between throw and catch
// are gone once a handler runs. If the symbols cannot be had, the trace stays empty and the
// loggers fall back to a place name.
TracedError::TracedError(const std::string& what)
    : std::runtime_error(what) {
    void* frames[64];
    const int n = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, n);
    QStringList lines;
    for (int i = 0; i < n && symbols; ++i)
        lines << QStringLiteral("#%1 %2").arg(i).arg(QString::fromLocal8Bit(symbols[i]));
    // One block holds the whole symbol array, so a single free is enough; the lines above are
    // copies.
    std::free(symbols);
    trace_ = lines.join(QLatin1Char('\n'));
}

bool ErrorHooks::isFrameworkEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::LayoutRequest:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::Show:
    case QEvent::ShowToParent:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
        return true;
    default:
        return false;
    }
}

// Rethrows the exception to learn its type, so `error` must not be null. `trace` is written for a
// TracedError alone; callers pass an empty string and test whether it was filled. TracedError has
// to be caught before std::exception, its base, or the stack would be lost.
QString ErrorHooks::describe(std::exception_ptr error, QString* trace) {
    try {
        std::rethrow_exception(error);
    } catch (const TracedError& e) {
        if (trace)
            *trace = e.trace();
        return QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

void ErrorHooks::handleEventException(QObject* receiver, QEvent* event, std::exception_ptr error) {
    QString trace;
    const QString text = describe(error, &trace);
    // An event type without a name in the enum gives an empty string, hence "unknown" below. A
    // paint event on a QWidget named canvas reads: Paint event of QWidget "canvas".
    const QString eventName = QString::fromLatin1(
        QMetaEnum::fromType<QEvent::Type>().valueToKey(event ? event->type() : QEvent::None));
    QString where =
        QStringLiteral("%1 event").arg(eventName.isEmpty() ? QStringLiteral("unknown") : eventName);
    if (receiver) {
        where += QStringLiteral(" of ") + QString::fromLatin1(receiver->metaObject()->className());
        if (!receiver->objectName().isEmpty())
            where += QStringLiteral(" \"") + receiver->objectName() + QLatin1Char('"');
    }
    if (event && isFrameworkEvent(event->type())) {
        const QString description = QStringLiteral("Exception caught while handling the ") + where;
        const QString report = QStringLiteral("EXCEPTION CAUGHT BY THE VIEW LAYER\n") + description +
                               QStringLiteral("\nThe exception was:\n") + text;
        // What Qt's own reporting would have shown, on the console only.
        const QByteArray console = (report + QLatin1Char('\n')).toUtf8();
        std::fwrite(console.constData(), 1, size_t(console.size()), stderr);
        LogUtil::hook(QStringLiteral("error[1]"), text);
        LogUtil::hook(QStringLiteral("error[2]"), description);
        LogUtil::hook(QStringLiteral("error[3]"), report);
        if (!trace.isEmpty())
            LogUtil::hook(QStringLiteral("error[4]"), trace);
        return;
    }
    // The second text is the stack when there is one, otherwise the place.
    LogUtil::uncaught(text, trace.isEmpty() ? QStringLiteral("while handling the ") + where : trace);
}

namespace {
std::terminate_handler previousTerminate = nullptr;

[[noreturn]] void onTerminate() {
    // Terminate can also be reached with no exception in flight; then there is nothing to log.
    if (auto error = std::current_exception()) {
        QString trace;
        const QString text = ErrorHooks::describe(error, &trace);
        LogUtil::uncaught(text, trace.isEmpty() ? QStringLiteral("terminate") : trace);
    }
    if (previousTerminate)
        previousTerminate();
    std::abort();
}
} // namespace

// Call this once: a second call would store onTerminate as its own predecessor, and it would then
// call itself without end.
void ErrorHooks::installTerminateHandler() {
    previousTerminate = std::set_terminate(onTerminate);
}
