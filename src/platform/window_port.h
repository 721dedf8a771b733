#pragma once

class QWindow;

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
};

// The port over a Qt window: the one set with setWindow (start-up sets the main window), else the
// first visible top-level window.
class QtWindowPort : public WindowPort {
public:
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
