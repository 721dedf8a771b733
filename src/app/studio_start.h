#pragma once

#include <QStringList>
#include <qcoro/qcorotask.h>

class StartupEnvironment;

// Runs the start-up sequence as the program starts: an error out of a step ends it there and is
// logged as uncaught; a second instance of the program says so, sets `exitCode` to 1 and ends the
// event loop. `exitCode` stays as it was while the studio runs.
QCoro::Task<> startStudio(QStringList args, StartupEnvironment& env, int& exitCode);
