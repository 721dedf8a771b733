#pragma once

#include "platform/hot_key_facility.h"

#include <QObject>

class QKeyEvent;

// Hot keys where the display offers no global grab (Wayland, offscreen): an application-wide
// event filter takes a registered combination as it reaches one of the program's windows, before
// the focus widget or the window's shortcuts see it, so the keys act while the program is active.
class AppHotKeyFacility : public QObject, public HotKeyFacility {
    Q_OBJECT
public:
    AppHotKeyFacility();
    ~AppHotKeyFacility() override;

    bool registerKey(const HotKey& key, Handler keyDown) override;
    void unregister(const HotKey& key) override;
    void unregisterAll() override;
    QList<HotKey> registeredHotKeyList() const override;

    // The facility's key and modifiers of a key event; no key when it is outside the list.
    static std::optional<HotKey> keyOf(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HotKeyRegistry registry_;
    bool filtering_ = false;
};
