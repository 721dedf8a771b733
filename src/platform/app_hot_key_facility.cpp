#include "platform/app_hot_key_facility.h"

#include "base/log_util.h"

#include <QCoreApplication>
#include <QKeyEvent>

AppHotKeyFacility::AppHotKeyFacility() = default;

AppHotKeyFacility::~AppHotKeyFacility() {
    if (filtering_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool AppHotKeyFacility::registerKey(const HotKey& key, Handler keyDown) {
    if (!HotKeyKeys::byName(key.keyCode)) {
        LogUtil::w(QStringLiteral("未知的热键: ") + key.keyCode);
        return false;
    }
    if (!filtering_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        filtering_ = true;
    }
    registry_.add(key, std::move(keyDown));
    return true;
}

void AppHotKeyFacility::unregister(const HotKey& key) {
    registry_.take(key);
}

void AppHotKeyFacility::unregisterAll() {
    registry_.takeAll();
}

QList<HotKey> AppHotKeyFacility::registeredHotKeyList() const {
    return registry_.keys();
}

std::optional<HotKey> AppHotKeyFacility::keyOf(const QKeyEvent& event) {
    const FacilityKey* key = HotKeyKeys::byQtKey(event.key());
    if (!key)
        return std::nullopt;
    HotKey out;
    out.keyCode = QString::fromLatin1(key->name);
    const Qt::KeyboardModifiers m = event.modifiers();
    if (m & Qt::ControlModifier)
        out.modifiers << KeyModifier::control;
    if (m & Qt::AltModifier)
        out.modifiers << KeyModifier::alt;
    if (m & Qt::ShiftModifier)
        out.modifiers << KeyModifier::shift;
    if (m & Qt::MetaModifier)
        out.modifiers << KeyModifier::meta;
    return out;
}

bool AppHotKeyFacility::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Every key event reaches a window first and is then handed down to the focus widget; taking
    // it at the window sees each press once and before any widget.
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWindowType() ||
        registry_.entries().isEmpty())
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const auto pressed = keyOf(*keyEvent);
    if (!pressed)
        return false;
    const auto matches = registry_.matching(pressed->keyCode, pressed->modifiers);
    if (matches.isEmpty())
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claimed here, the press is delivered as a key event instead of firing a shortcut.
        keyEvent->accept();
        return true;
    }
    // A held key fires once, as a grab does.
    if (!keyEvent->isAutoRepeat())
        for (const auto& entry : matches)
            entry.handler(entry.key);
    return true;
}
