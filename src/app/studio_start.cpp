#include "app/studio_start.h"

#include "app/error_hooks.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "base/log_util.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <cstdio>

QCoro::Task<> startStudio(QStringList args, StartupEnvironment& env, int& exitCode) {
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
