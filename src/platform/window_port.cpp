#include "platform/window_port.h"

#include <QEvent>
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

// Minimised as the screen shows it. Qt takes the state it asks for at once; on X the window
// manager carries it out by unmapping the window. With no window manager running, nothing does,
// and the window stays on the screen and keeps the keyboard: it is not minimised.
bool shownMinimized(const QWindow* w) {
    if (!(w->windowStates() & Qt::WindowMinimized))
        return false;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return !w->isExposed();
    return true;
}

// Focused means the main window itself holds the keyboard and is not minimised: a window of ours
// on top of it (a system dialog) counts as a blur, as another program does.
void checkWindowFocus() {
    QWindow* w = mainWindow;
    if (!w)
        return;
    WindowPort::reportWindowFocus(QGuiApplication::focusWindow() == w && !shownMinimized(w));
}

// Looks again when the window is shown or hidden: the window manager minimises and restores a
// window by unmapping and mapping it.
class ExposureWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched == mainWindow)
            QMetaObject::invokeMethod(
                this, [] { checkWindowFocus(); }, Qt::QueuedConnection);
        return false;
    }
};
QPointer<ExposureWatch> exposureWatch;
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
    delete exposureWatch;
    mainWindow = window;
    if (!window) {
        windowFocused = true;
        return;
    }
    windowFocused = QGuiApplication::focusWindow() == window && !shownMinimized(window);
    exposureWatch = new ExposureWatch(window);
    window->installEventFilter(exposureWatch);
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
    return w && shownMinimized(w);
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
