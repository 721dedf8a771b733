#include "widget/webview_title_bar.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <memory>

std::optional<WebviewTitleBar::Args> WebviewTitleBar::parse(const QStringList& args) {
    if (args.size() < 2 || args.size() > 3 || args.first() != marker)
        return std::nullopt;
    Args out;
    bool ok = false;
    out.windowId = args.at(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (args.size() == 3) {
        out.extra = args.at(2).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    return out;
}

bool WebviewTitleBar::runIfTitleBarProcess(int& argc, char** argv, int* exitCode) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (!parse(args))
        return false;

    std::unique_ptr<QApplication> ownApp;
    if (!QApplication::instance())
        ownApp = std::make_unique<QApplication>(argc, argv);
    auto* view = new QWidget();
    view->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> guard(view);
    QEventLoop loop;
    QObject::connect(view, &QObject::destroyed, &loop, &QEventLoop::quit);
    view->show();
    const int code = guard ? loop.exec() : 0;
    if (exitCode)
        *exitCode = code;
    return true;
}
