/*
 * Places the main window on a screen, fills it with one root view and decides whether a close goes
 * through. While prevention is on, closeEvent holds the close back and asks the registered
 * handler; destroyWindow() raises the flag that lets it pass.
 */
#include "app/app_window.h"

#include <QCloseEvent>
#include <QScreen>

namespace {
AppWindow* theWindow = nullptr;
}

AppWindow::AppWindow(bool systemTitleBar, QWidget* parent)
    : QWidget(parent) {
    Qt::WindowFlags flags = Qt::Window;
    if (!systemTitleBar)
        flags |= Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint;
    setWindowFlags(flags);
    // The first window made stays the shared instance: a later one does not replace it, and its
    // end does not clear it.
    if (!theWindow)
        theWindow = this;
}

AppWindow::~AppWindow() {
    if (theWindow == this)
        theWindow = nullptr;
}

AppWindow* AppWindow::instance() {
    return theWindow;
}

void AppWindow::prepare(const QSize& size, QScreen* screen) {
    if (isFullScreen() || isMaximized() || isMinimized())
        showNormal();
    resize(size);
    setMinimumSize(size);
    if (screen) {
        const QRect area = screen->geometry();
        // A 1000x700 window on a 1920x1080 screen at the origin: centre (959, 539) less (500, 350)
        // gives the corner (459, 189).
        move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    show();
    raise();
    activateWindow();
}

void AppWindow::bringToFront() {
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void AppWindow::setRoot(QWidget* root) {
    // The window owns its root, so pointers to the old view end here; null leaves the window
    // empty.
    delete root_;
    root_ = root;
    if (!root_)
        return;
    root_->setParent(this);
    root_->setGeometry(rect());
    root_->show();
    if (!root_->windowTitle().isEmpty())
        setWindowTitle(root_->windowTitle());
}

void AppWindow::resizeEvent(QResizeEvent*) {
    if (root_)
        root_->setGeometry(rect());
}

void AppWindow::destroyWindow() {
    // Set before close(), because closeEvent reads it during that call.
    destroying_ = true;
    close();
}

void AppWindow::closeEvent(QCloseEvent* event) {
    if (preventClose_ && !destroying_) {
        event->ignore();
        if (closeRequest_)
            closeRequest_();
        // A handler that decides at once calls destroyWindow() inside this close, where Qt refuses
        // a second close: this one goes through instead.
        if (!destroying_)
            return;
        event->accept();
    }
    QWidget::closeEvent(event);
}
