#include "platform/window_port.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace {
WindowPort* installed = nullptr;
QPointer<QWindow> mainWindow;
} // namespace

WindowPort& WindowPort::instance() {
    static QtWindowPort qtPort;
    return installed ? *installed : qtPort;
}

void WindowPort::install(WindowPort* port) {
    installed = port;
}

void QtWindowPort::setWindow(QWindow* window) {
    mainWindow = window;
}

QWindow* QtWindowPort::window() {
    if (mainWindow)
        return mainWindow;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->type() == Qt::Window)
            return w;
    return nullptr;
}

bool QtWindowPort::isMinimized() const {
    QWindow* w = window();
    return w && (w->windowStates() & Qt::WindowMinimized);
}

void QtWindowPort::minimize() {
    if (QWindow* w = window())
        w->showMinimized();
}

void QtWindowPort::restore() {
    QWindow* w = window();
    if (!w)
        return;
    w->setWindowStates(w->windowStates() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->requestActivate();
}

bool QtWindowPort::isFocused() const {
    return QGuiApplication::focusWindow() != nullptr;
}

bool QtWindowPort::isFullScreen() const {
    QWindow* w = window();
    return w && (w->windowStates() & Qt::WindowFullScreen);
}

void QtWindowPort::setFullScreen(bool on) {
    QWindow* w = window();
    if (!w)
        return;
    const Qt::WindowStates states = w->windowStates();
    w->setWindowStates(on ? (states | Qt::WindowFullScreen) : (states & ~Qt::WindowFullScreen));
}

bool QtWindowPort::isAlwaysOnTop() const {
    QWindow* w = window();
    return w && (w->flags() & Qt::WindowStaysOnTopHint);
}

void QtWindowPort::setAlwaysOnTop(bool on) {
    QWindow* w = window();
    if (!w)
        return;
    w->setFlag(Qt::WindowStaysOnTopHint, on);
    // Changing the flags hides a native window; bring it back as it was.
    if (!w->isVisible())
        w->show();
}
