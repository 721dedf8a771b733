/*
 * Stands in for the hot key registry, the window and the keyboard hook, with the state in public
 * fields that a test reads and sets directly. The window and the hook install themselves on
 * construction and install null on destruction, whichever instance is current, so two of a kind
 * should not overlap.
 */
#pragma once

#include "platform/hot_key_facility.h"
#include "platform/keyboard_hook.h"
#include "platform/window_port.h"

#include <QList>

// Records registrations and presses keys by hand.
class FakeHotKeyFacility : public HotKeyFacility {
public:
    bool registerKey(const HotKey& key, Handler keyDown) override {
        registry.add(key, std::move(keyDown));
        return true;
    }
    void unregister(const HotKey& key) override { registry.take(key); }
    void unregisterAll() override { registry.takeAll(); }
    QList<HotKey> registeredHotKeyList() const override { return registry.keys(); }

    // Presses the combination: every registration that matches fires. Returns how many did.
    int press(const QString& keyCode, const QList<KeyModifier>& modifiers) {
        // The matches are collected before the first handler runs, so a handler may change the
        // registrations.
        const auto hits = registry.matching(keyCode, modifiers);
        for (const auto& entry : hits)
            entry.handler(entry.key);
        return int(hits.size());
    }

    HotKeyRegistry registry;
};

// A window that only records its state. Installs itself while it lives.
class FakeWindowPort : public WindowPort {
public:
    FakeWindowPort() { WindowPort::install(this); }
    ~FakeWindowPort() override { WindowPort::install(nullptr); }

    bool isMinimized() const override { return minimized; }
    void minimize() override {
        minimized = true;
        // Calls are logged in order, even when the state does not change: minimizing twice leaves
        // two entries.
        calls << QStringLiteral("minimize");
    }
    void restore() override {
        minimized = false;
        calls << QStringLiteral("restore");
    }
    bool isFocused() const override { return focused; }
    bool isFullScreen() const override { return fullScreen; }
    void setFullScreen(bool on) override {
        fullScreen = on;
        calls << (on ? QStringLiteral("fullScreen") : QStringLiteral("leaveFullScreen"));
    }
    bool isAlwaysOnTop() const override { return onTop; }
    void setAlwaysOnTop(bool on) override {
        onTop = on;
        calls << (on ? QStringLiteral("onTop") : QStringLiteral("notOnTop"));
    }

    bool minimized = false;
    bool fullScreen = false;
    bool onTop = false;
    // No method changes this, not even minimize(); the test sets it.
    bool focused = true;
    QStringList calls;
};

// A keyboard hook the test drives. Installs itself while it lives.
class FakeKeyboardHook : public KeyboardHook {
public:
    FakeKeyboardHook() { KeyboardHook::install(this); }
    ~FakeKeyboardHook() override { KeyboardHook::install(nullptr); }

    // With startable false the hook refuses to start, yet listeners can still be added and send()
    // still reaches them.
    bool start() override { return startable; }
    int addKeyListener(Listener listener) override {
        // Ids count up from 1 and are not reused: after 1 and 2, removing 1 makes the next one 3.
        listeners << std::make_pair(nextId, std::move(listener));
        return nextId++;
    }
    void removeKeyListener(int id) override {
        listeners.removeIf([id](const auto& e) { return e.first == id; });
    }
    void send(bool down, int key) {
        for (const auto& [id, listener] : listeners)
            listener(KeyHookEvent{down, key});
    }

    bool startable = true;
    QList<std::pair<int, Listener>> listeners;
    int nextId = 1;
};
