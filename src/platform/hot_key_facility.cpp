/*
 * Chooses which facility serves global hot keys and keeps the list of registrations. An installed
 * facility takes precedence over the default, which is built on first need and then kept. The
 * registry removes entries by identifier but finds them for a key event by key code and modifiers,
 * so the two lookups can select different entries.
 */
#include "platform/hot_key_facility.h"

#include "platform/app_hot_key_facility.h"
#include "platform/x11_hot_key_facility.h"

#include <algorithm>

namespace {
HotKeyFacility* installed = nullptr;

// The same modifiers in any order: the grab and the key event know no order.
bool sameModifiers(QList<KeyModifier> a, QList<KeyModifier> b) {
    // Sorting and dropping repeats makes the lists comparable as sets: control, shift, control and
    // shift, control both become shift, control.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    b.erase(std::unique(b.begin(), b.end()), b.end());
    return a == b;
}
} // namespace

HotKeyFacility& HotKeyFacility::instance() {
    if (installed)
        return *installed;
    static std::unique_ptr<HotKeyFacility> fallback = createDefault();
    return *fallback;
}

void HotKeyFacility::install(HotKeyFacility* facility) {
    installed = facility;
}

std::unique_ptr<HotKeyFacility> HotKeyFacility::createDefault() {
    if (auto x11 = X11HotKeyFacility::create())
        return x11;
    return std::make_unique<AppHotKeyFacility>();
}

void HotKeyRegistry::add(const HotKey& key, HotKeyFacility::Handler handler) {
    entries_.append({key, std::move(handler)});
}

QList<HotKeyRegistry::Entry> HotKeyRegistry::take(const HotKey& key) {
    QList<Entry> taken;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->key.identifier == key.identifier) {
            taken.append(std::move(*it));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

QList<HotKeyRegistry::Entry> HotKeyRegistry::takeAll() {
    // The registry is already empty when the caller receives the old entries.
    return std::exchange(entries_, {});
}

QList<HotKey> HotKeyRegistry::keys() const {
    QList<HotKey> out;
    for (const auto& e : entries_)
        out.append(e.key);
    return out;
}

QList<HotKeyRegistry::Entry> HotKeyRegistry::matching(const QString& keyCode,
                                                      const QList<KeyModifier>& modifiers) const {
    QList<Entry> out;
    // The modifier sets must be equal, so pressing control+shift with a key does not match an
    // entry for control and that key.
    for (const auto& e : entries_)
        if (e.key.keyCode == keyCode && sameModifiers(e.key.modifiers, modifiers))
            out.append(e);
    return out;
}
