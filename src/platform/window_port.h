#pragma once

#include <QList>

class QWindow;

// Told when the program's main window gains or loses the keyboard focus: another program or a
// separate window of ours (a system file dialog) taking the keyboard, or minimising, is a blur.
class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void onWindowFocus() = 0;
    virtual void onWindowBlur() = 0;
};

// What the services ask of the program's main window: whether it is minimised, minimising and
// restoring it, whether the program has the keyboard focus, and the full-screen and always-on-top
// states of lock mode.
class WindowPort {
public:
    virtual ~WindowPort() = default;

    virtual bool isMinimized() const = 0;
    virtual void minimize() = 0;
    // Back to its size before minimising, raised and given the focus.
    virtual void restore() = 0;
    // Whether one of the program's windows has the keyboard focus.
    virtual bool isFocused() const = 0;
    virtual bool isFullScreen() const = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual bool isAlwaysOnTop() const = 0;
    virtual void setAlwaysOnTop(bool on) = 0;

    // The installed port, else the one over the main window.
    static WindowPort& instance();
    // Not owned; nullptr returns to the main window's port.
    static void install(WindowPort* port);

    // The listeners of the main window's focus, whichever port is installed. Not owned.
    static void addListener(WindowListener* listener);
    static void removeListener(WindowListener* listener);
    // The main window's focus as last reported; true while no window is watched.
    static bool hasWindowFocus();
    // Reports a change of the main window's focus to the listeners; a repeated state is dropped.
    // The port over the Qt window calls it; tests call it to stand in for the window.
    static void reportWindowFocus(bool focused);
};

// The port over a Qt window: the one set with setWindow (start-up sets the main window), else the
// first visible top-level window.
class QtWindowPort : public WindowPort {
public:
    // Also watches the window's focus and minimising for the listeners.
    static void setWindow(QWindow* window);

    bool isMinimized() const override;
    void minimize() override;
    void restore() override;
    bool isFocused() const override;
    bool isFullScreen() const override;
    void setFullScreen(bool on) override;
    bool isAlwaysOnTop() const override;
    void setAlwaysOnTop(bool on) override;

private:
    static QWindow* window();
};
