/*
 * Passes the program's key presses and releases to listeners through an event filter on the
 * application object. Listeners may be added before or after start(), but events reach them only
 * once it has succeeded. The filter just observes, so the event carries on to its normal target.
 */
#include "platform/keyboard_hook.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {
KeyboardHook* installed = nullptr;
} // namespace

KeyboardHook* KeyboardHook::instance() {
    if (installed)
        return installed;
    if (!QCoreApplication::instance())
        return nullptr;
    static AppKeyboardHook appHook;
    return &appHook;
}

void KeyboardHook::install(KeyboardHook* hook) {
    installed = hook;
}

bool AppKeyboardHook::start() {
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (!started_) {
        app->installEventFilter(this);
        started_ = true;
    }
    return true;
}

int AppKeyboardHook::addKeyListener(Listener listener) {
    const int id = nextId_++;
    listeners_.append({id, std::move(listener)});
    return id;
}

void AppKeyboardHook::removeKeyListener(int id) {
    listeners_.removeIf([id](const auto& entry) { return entry.first == id; });
}

bool AppKeyboardHook::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Qt delivers a key to the QWindow before the widgets; isWindowType() keeps only that first
    // delivery.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWindowType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) {
            const KeyHookEvent hookEvent{type == QEvent::KeyPress, key->key()};
            // Iterating over a copy lets a listener add or remove listeners; one removed meanwhile
            // still gets this event.
            const auto listeners = listeners_;
            for (const auto& [id, listener] : listeners)
                listener(hookEvent);
        }
    }
    return false;
}
