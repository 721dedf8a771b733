/*
 * Provides system-wide hot keys on X11 by grabbing key combinations on the root windows.
 * registerKey() turns a hot key into grabs, one per keycode that produces it, and records them in
 * grabs_ under the key's identifier. Key events then reach nativeEventFilter(), which compares
 * them with those grabs and queues the handlers. Hot keys may share a grab, so release() gives one
 * back to the server only when no list in grabs_ still contains it; callers take their own entry
 * out first.
 */
#include "platform/x11_hot_key_facility.h"

#include "base/log_util.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
constexpr quint16 lockMask = XCB_MOD_MASK_LOCK;
constexpr quint16 numLockMask = XCB_MOD_MASK_2;
// Mod2 is left out, so Num Lock never decides a match; the mouse button bits that X puts in the
// same state field drop out too.
constexpr quint16 comparedMask =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// An empty result means X cannot express the modifier, which makes the whole hot key impossible to
// register.
std::optional<quint16> maskOf(KeyModifier modifier) {
    switch (modifier) {
    case KeyModifier::shift:
        return XCB_MOD_MASK_SHIFT;
    case KeyModifier::capsLock:
        return XCB_MOD_MASK_LOCK;
    case KeyModifier::control:
        return XCB_MOD_MASK_CONTROL;
    case KeyModifier::alt:
        return XCB_MOD_MASK_1;
    case KeyModifier::meta:
        return XCB_MOD_MASK_4;
    case KeyModifier::fn:
        // The Fn key never reaches X.
        return std::nullopt;
    }
    return std::nullopt;
}
} // namespace

std::unique_ptr<X11HotKeyFacility> X11HotKeyFacility::create() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    return std::unique_ptr<X11HotKeyFacility>(new X11HotKeyFacility(x11->connection()));
}

X11HotKeyFacility::X11HotKeyFacility(xcb_connection_t* connection)
    : connection_(connection) {
    // A key grab belongs to one root window, so the roots of all screens are collected.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_)); it.rem; xcb_screen_next(&it))
        roots_.append(it.data->root);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeyFacility::~X11HotKeyFacility() {
    // The application object may already be gone when this runs at exit.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Asks the server for the current keyboard layout and returns each keycode whose unmodified symbol
// is `keysym`; several keys may carry the same one. The list is empty when the request fails.
QList<quint8> X11HotKeyFacility::keycodesOf(unsigned keysym) const {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const quint8 first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto cookie = xcb_get_keyboard_mapping(connection_, first, quint8(count));
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(connection_, cookie, nullptr);
    QList<quint8> codes;
    if (!reply)
        return codes;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    // The table holds perCode symbols for each keycode in turn, the first being the one without
    // modifiers. With first 8 and perCode 7, i = 30 reads syms[210] and stands for keycode 38.
    for (int i = 0; i < count && perCode > 0; ++i)
        if (syms[i * perCode] == keysym)
            codes.append(quint8(first + i));
    std::free(reply);
    return codes;
}

std::optional<QList<X11HotKeyFacility::Grab>> X11HotKeyFacility::grabsOf(const HotKey& key) const {
    const FacilityKey* facilityKey = HotKeyKeys::byName(key.keyCode);
    if (!facilityKey)
        return std::nullopt;
    quint16 mods = 0;
    for (KeyModifier m : key.modifiers) {
        const auto mask = maskOf(m);
        if (!mask)
            return std::nullopt;
        mods |= *mask;
    }
    QList<Grab> out;
    // Caps Lock is kept apart from the other modifiers: Control with Caps Lock has mask 6 and is
    // stored as mods 4 with withLock true.
    for (quint8 code : keycodesOf(facilityKey->keysym))
        out.append({code, quint16(mods & ~lockMask), bool(mods & lockMask)});
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

bool X11HotKeyFacility::grab(const Grab& g) {
    // The grab is exact about modifiers: Caps Lock and Num Lock must not keep the key from firing.
    const quint16 base = g.mods | (g.withLock ? lockMask : 0);
    // For Control alone (4) the variants are 4 and 20, then 6 and 22 with Caps Lock on. A hot key
    // that itself asks for Caps Lock gets only 6 and 22.
    QList<quint16> variants = {base, quint16(base | numLockMask)};
    if (!g.withLock)
        variants << quint16(base | lockMask) << quint16(base | lockMask | numLockMask);
    bool ok = true;
    for (quint32 root : roots_) {
        for (quint16 mods : variants) {
            auto cookie = xcb_grab_key_checked(connection_, 1, root, mods, g.keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC);
            // Waiting for the answer to each request is what reveals a combination that another
            // program has already grabbed.
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                ok = false;
                std::free(error);
            }
        }
    }
    // Some variants may have succeeded before one failed. The server ignores an ungrab for a
    // combination this client does not hold, so the full set can be given back.
    if (!ok)
        ungrab(g);
    return ok;
}

void X11HotKeyFacility::ungrab(const Grab& g) {
    const quint16 base = g.mods | (g.withLock ? lockMask : 0);
    // These variants must stay the same as those in grab(), or some combinations would remain
    // grabbed.
    QList<quint16> variants = {base, quint16(base | numLockMask)};
    if (!g.withLock)
        variants << quint16(base | lockMask) << quint16(base | lockMask | numLockMask);
    for (quint32 root : roots_)
        for (quint16 mods : variants)
            xcb_ungrab_key(connection_, g.keycode, root, mods);
    // Unchecked requests wait in xcb's output buffer; without the flush the keys could stay
    // grabbed for a while.
    xcb_flush(connection_);
}

// Takes all the grabs of a hot key or none: grabs_ and the registry change only after the last one
// has succeeded.
bool X11HotKeyFacility::registerKey(const HotKey& key, Handler keyDown) {
    const auto grabs = grabsOf(key);
    if (!grabs) {
        LogUtil::w(QStringLiteral("热键无法注册: ") + HotKeyKeys::textForm(key));
        return false;
    }
    QList<Grab> taken;
    for (const Grab& g : *grabs) {
        bool held = false;
        // A grab already held for another of our hot keys is shared, not requested again.
        for (const auto& list : std::as_const(grabs_))
            held = held || list.contains(g);
        if (!held && !grab(g)) {
            LogUtil::w(QStringLiteral("热键已被其他程序占用: ") + HotKeyKeys::textForm(key));
            // `taken` is not in grabs_ yet, so this returns the new grabs and leaves those shared
            // with other hot keys in place.
            release(taken);
            return false;
        }
        taken.append(g);
    }
    grabs_[key.identifier] += taken;
    registry_.add(key, std::move(keyDown));
    return true;
}

void X11HotKeyFacility::release(const QList<Grab>& grabs) {
    for (const Grab& g : grabs) {
        bool held = false;
        for (const auto& list : std::as_const(grabs_))
            held = held || list.contains(g);
        if (!held)
            ungrab(g);
    }
}

void X11HotKeyFacility::unregister(const HotKey& key) {
    registry_.take(key);
    // take() removes the entry before release() looks through grabs_, so the hot key does not
    // count as a holder of its own grabs.
    release(grabs_.take(key.identifier));
}

void X11HotKeyFacility::unregisterAll() {
    registry_.takeAll();
    QList<Grab> all;
    for (const auto& list : std::as_const(grabs_))
        all += list;
    // Must come before release(), which would otherwise find every grab still held and return
    // none.
    grabs_.clear();
    release(all);
    down_.clear();
}

QList<HotKey> X11HotKeyFacility::registeredHotKeyList() const {
    return registry_.keys();
}

bool X11HotKeyFacility::matches(const Grab& g, quint8 keycode, quint16 state) const {
    // Control pressed with Caps Lock and Num Lock on arrives as state 22; the mask leaves 6, and
    // dropping Caps Lock leaves 4, equal to mods 4.
    quint16 clean = state & comparedMask;
    if (!g.withLock)
        clean &= ~lockMask;
    return keycode == g.keycode && clean == (g.mods | (g.withLock ? lockMask : 0));
}

bool X11HotKeyFacility::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is cleared before the type is
    // compared.
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // The press that starts a grab is reported on the root. The grab keeps owner events, so while
    // one of our windows has the keyboard everything after it (the release, the repeats, another
    // hot key pressed meanwhile) is reported on that window instead. So a press counts wherever
    // it arrives, and a release ends the held state wherever it arrives: on our own window Qt
    // still gets it, on the root nobody else wants it.
    const bool onRoot = roots_.contains(key->event);
    // The removal comes first so that the key stops counting as held even when the release arrives
    // on one of our windows.
    if (type == XCB_KEY_RELEASE)
        return down_.remove(key->detail) && onRoot;
    QList<HotKeyRegistry::Entry> hits;
    for (const auto& entry : registry_.entries()) {
        for (const Grab& g : grabs_.value(entry.key.identifier)) {
            if (matches(g, key->detail, key->state)) {
                hits.append(entry);
                // One matching grab is enough; going on could list the same entry twice.
                break;
            }
        }
    }
    if (hits.isEmpty())
        return false;
    // A held key repeats its press; it fires once until it is released.
    if (down_.contains(key->detail))
        return true;
    down_.insert(key->detail);
    // The handlers run from the event loop, not inside Qt's event dispatch.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [hits] {
            // The list was copied into the call, so a handler still runs if its key is
            // unregistered before the event loop gets here.
            for (const auto& entry : hits)
                entry.handler(entry.key);
        },
        Qt::QueuedConnection);
    return true;
}
