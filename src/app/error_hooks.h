#pragma once

#include <QEvent>
#include <QString>

#include <exception>
#include <stdexcept>

class QObject;

// An error that carries the stack where it was made; the error hooks write that stack too.
class TracedError : public std::runtime_error {
public:
    explicit TracedError(const std::string& what);
    const QString& trace() const { return trace_; }

private:
    QString trace_;
};

// Where errors that nobody caught end up: the day's log file.
//
// An exception out of an event handler is caught by the application object. When the event was
// part of building, laying out or painting a view it is a framework error and gives the lines
// "error[1]" (the exception), "error[2]" (one line saying where), "error[3]" (the whole report)
// and, when the exception carries a stack, "error[4]"; these go to the file only, and the report
// is printed to the console as before. Any other escaped exception gives "uncaught[1]" and
// "uncaught[2]". Either way the program keeps running.
class ErrorHooks {
public:
    static bool isFrameworkEvent(QEvent::Type type);
    static void handleEventException(QObject* receiver, QEvent* event, std::exception_ptr error);
    // What a catch sees of an exception: its text and the stack it carries, if any.
    static QString describe(std::exception_ptr error, QString* trace = nullptr);
    // Logs an uncaught exception before the process ends.
    static void installTerminateHandler();
};
