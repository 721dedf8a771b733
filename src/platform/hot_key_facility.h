#pragma once

#include "platform/hot_key.h"

#include <QList>

#include <functional>
#include <memory>

// The platform's global hot keys: a registered key calls its key-down handler on the UI thread.
// On X11 the keys are grabbed for the whole display, so they fire while another program has the
// keyboard and while the window is minimised; where no display-wide grab exists they act while
// one of the program's windows is active, before any widget sees the key.
//
// Registrations are synchronous on every platform the program knows, so the calls return when
// the key is grabbed or released.
class HotKeyFacility {
public:
    using Handler = std::function<void(const HotKey& pressed)>;

    virtual ~HotKeyFacility() = default;

    // False when the platform refused the key (unknown key, a modifier it cannot grab, a key
    // another program holds); the reason is logged.
    virtual bool registerKey(const HotKey& key, Handler keyDown) = 0;
    // Releases every registration with the key's identifier.
    virtual void unregister(const HotKey& key) = 0;
    virtual void unregisterAll() = 0;
    virtual QList<HotKey> registeredHotKeyList() const = 0;

    // The installed facility, else the default one made on first use.
    static HotKeyFacility& instance();
    // Not owned; nullptr returns to the default.
    static void install(HotKeyFacility* facility);
    // The X11 grab when the application runs on xcb, else the application-wide key filter.
    static std::unique_ptr<HotKeyFacility> createDefault();
};

// The book-keeping every facility shares: the registered keys with their handlers, in order.
class HotKeyRegistry {
public:
    struct Entry {
        HotKey key;
        HotKeyFacility::Handler handler;
    };

    void add(const HotKey& key, HotKeyFacility::Handler handler);
    // Removes the entries with the key's identifier; returns them.
    QList<Entry> take(const HotKey& key);
    QList<Entry> takeAll();
    QList<HotKey> keys() const;
    // The handlers whose key matches the pressed combination, copied so that a handler may
    // change the registrations.
    QList<Entry> matching(const QString& keyCode, const QList<KeyModifier>& modifiers) const;
    const QList<Entry>& entries() const { return entries_; }

private:
    QList<Entry> entries_;
};
