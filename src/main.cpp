#include "app/app_startup_environment.h"
#include "app/error_hooks.h"
#include "app/quill_application.h"
#include "app/studio_start.h"
#include "base/log_util.h"

int main(int argc, char* argv[]) {
    LogUtil::installPrintHook();
    ErrorHooks::installTerminateHandler();
    QuillApplication app(argc, argv);
    AppStartupEnvironment env;
    int exitCode = -1;
    {
        auto task = startStudio(QCoreApplication::arguments().mid(1), env, exitCode);
        // The steps finish before the event loop starts unless one of them waits for it.
        if (exitCode >= 0)
            return exitCode;
    }
    return app.exec();
}
