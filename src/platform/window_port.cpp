#include "platform/window_port.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace {
WindowPort* installed = nullptr;
QPointer<QWindow> mainWindow;
QList<WindowListener*> listeners;
bool windowFocused = true;
// The connections that watch the main window; replaced with it.
QList<QMetaObject::Connection> watching;

// Focused means the main window itself holds the keyboard and is not minimised: a window of ours
// on top of it (a system dialog) counts as a blur, as another program does.
void checkWindowFocus() {
    QWindow* w = mainWindow;
    if (!w)
        return;
    WindowPort::reportWindowFocus(QGuiApplication::focusWindow() == w &&
                                  !(w->windowStates() & Qt::WindowMinimized));
}
} // namespace

WindowPort& WindowPort::instance() {
    static QtWindowPort qtPort;
    return installed ? *installed : qtPort;
}

void WindowPort::install(WindowPort* port) {
    installed = port;
}

void WindowPort::addListener(WindowListener* listener) {
    if (listener && !listeners.contains(listener))
        listeners.append(listener);
}

void WindowPort::removeListener(WindowListener* listener) {
    listeners.removeAll(listener);
}

bool WindowPort::hasWindowFocus() {
    return windowFocused;
}

void WindowPort::reportWindowFocus(bool focused) {
    if (focused == windowFocused)
        return;
    windowFocused = focused;
    // A copy: a listener may remove itself or another.
    const auto current = listeners;
    for (WindowListener* listener : current) {
        if (!listeners.contains(listener))
            continue;
        if (focused)
            listener->onWindowFocus();
        else
            listener->onWindowBlur();
    }
}

void QtWindowPort::setWindow(QWindow* window) {
    for (const auto& connection : std::as_const(watching))
        QObject::disconnect(connection);
    watching.clear();
    mainWindow = window;
    if (!window) {
        windowFocused = true;
        return;
    }
    windowFocused =
        QGuiApplication::focusWindow() == window && !(window->windowStates() & Qt::WindowMinimized);
    watching << QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, window, &checkWindowFocus)
             << QObject::connect(window, &QWindow::windowStateChanged, window, &checkWindowFocus);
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
