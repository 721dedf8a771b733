#pragma once

#include <QObject>
#include <QString>

#include <functional>

// One key event the keyboard hook reports: pressed or released, with Qt's logical key.
struct KeyHookEvent {
    bool down = true;
    int key = 0; // Qt::Key
};

// Reports the key presses and releases of the program. It listens inside the application only:
// nothing typed into another program is seen.
class KeyboardHook {
public:
    using Listener = std::function<void(const KeyHookEvent&)>;

    virtual ~KeyboardHook() = default;

    // False when the hook cannot listen.
    virtual bool start() = 0;
    // The listener's id, for removeKeyListener.
    virtual int addKeyListener(Listener listener) = 0;
    virtual void removeKeyListener(int id) = 0;

    // The installed hook, else the application's; null when the platform has none (no
    // application object).
    static KeyboardHook* instance();
    // Not owned; nullptr returns to the application's hook.
    static void install(KeyboardHook* hook);
};

// The application-wide event filter: each key event as it reaches one of the program's windows,
// so every press counts once whichever widget ends up handling it.
class AppKeyboardHook : public QObject, public KeyboardHook {
    Q_OBJECT
public:
    bool start() override;
    int addKeyListener(Listener listener) override;
    void removeKeyListener(int id) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
    bool started_ = false;
};
