#include "utils/log_util.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    LogUtil::installPrintHook();
    QApplication app(argc, argv);
    LogUtil::enabled = true;
    LogUtil::level = 3;

    QWidget window;
    window.setWindowTitle(QStringLiteral("青简"));
    window.resize(1080, 750);
    window.show();
    return app.exec();
}
