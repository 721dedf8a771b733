#pragma once

#include "platform/hot_key_facility.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QSet>

#include <memory>

struct xcb_connection_t;

// Global hot keys on X11: each key is grabbed on the root windows through the application's own
// xcb connection, and a native event filter takes the grabbed presses before Qt sees them, so the
// keys work while another program has the keyboard and while the window is minimised.
class X11HotKeyFacility : public HotKeyFacility, public QAbstractNativeEventFilter {
public:
    // Null unless the application runs on the xcb platform.
    static std::unique_ptr<X11HotKeyFacility> create();
    ~X11HotKeyFacility() override;

    bool registerKey(const HotKey& key, Handler keyDown) override;
    void unregister(const HotKey& key) override;
    void unregisterAll() override;
    QList<HotKey> registeredHotKeyList() const override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    explicit X11HotKeyFacility(xcb_connection_t* connection);

    // One X grab: a key code with its modifier mask, not counting Caps Lock and Num Lock.
    struct Grab {
        quint8 keycode = 0;
        quint16 mods = 0;
        bool withLock = false;
        bool operator==(const Grab&) const = default;
    };
    QList<quint8> keycodesOf(unsigned keysym) const;
    std::optional<QList<Grab>> grabsOf(const HotKey& key) const;
    bool grab(const Grab& g);
    void ungrab(const Grab& g);
    void release(const QList<Grab>& grabs);
    bool matches(const Grab& g, quint8 keycode, quint16 state) const;

    xcb_connection_t* connection_;
    QList<quint32> roots_;
    HotKeyRegistry registry_;
    // Per registration identifier, the grabs it holds; a grab is released when no registration
    // holds it any more.
    QHash<QString, QList<Grab>> grabs_;
    QSet<quint8> down_;
};
