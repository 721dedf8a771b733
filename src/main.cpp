#include "app/app_startup_environment.h"
#include "app/error_hooks.h"
#include "app/quill_application.h"
#include "app/single_instance.h"
#include "base/log_util.h"

#include <QMessageBox>

#include <cstdio>

namespace {
// Runs the start-up sequence. An error out of a step ends it there and is logged as uncaught;
// a second instance of the program says so and ends.
QCoro::Task<> start(QStringList args, AppStartupEnvironment& env, int& exitCode) {
    try {
        co_await realRunApp(std::move(args), env);
    } catch (const SettingsLockedError&) {
        const QString line = QStringLiteral("青简已在运行：设置存储正被另一个进程使用，本次启动退出。");
        LogUtil::e(line);
        if (!LogUtil::enabled)
            std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        // Started from the desktop nobody reads standard error: the running studio comes to the
        // front, or a small message says it runs.
        if (!SingleInstance::activateRunning())
            QMessageBox::information(nullptr, QStringLiteral("青简"),
                                     QStringLiteral("青简已在运行，请切换到已打开的青简窗口。"));
        exitCode = 1;
        QCoreApplication::exit(exitCode);
    } catch (...) {
        QString trace;
        const QString text = ErrorHooks::describe(std::current_exception(), &trace);
        LogUtil::uncaught(text, trace.isEmpty() ? QStringLiteral("start-up") : trace);
    }
}
} // namespace

int main(int argc, char* argv[]) {
    LogUtil::installPrintHook();
    ErrorHooks::installTerminateHandler();
    QuillApplication app(argc, argv);
    AppStartupEnvironment env;
    int exitCode = -1;
    {
        auto task = start(QCoreApplication::arguments().mid(1), env, exitCode);
        // The steps finish before the event loop starts unless one of them waits for it.
        if (exitCode >= 0)
            return exitCode;
    }
    return app.exec();
}
