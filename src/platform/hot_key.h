#pragma once

#include <QList>
#include <QString>

#include <optional>

// A key combination as the global hot-key facility knows it. Its key and modifier names are
// stored in the settings, so they never change.
enum class KeyModifier { capsLock, shift, control, alt, meta, fn };
enum class HotKeyScope { system, inapp };

struct HotKey {
    // A name of the facility's key list ("keyA", "digit1", "tab", "f5" ...).
    QString keyCode;
    QList<KeyModifier> modifiers;
    QString identifier;
    HotKeyScope scope = HotKeyScope::system;

    // A key with a new random identifier.
    static HotKey create(const QString& keyCode, QList<KeyModifier> modifiers,
                         HotKeyScope scope = HotKeyScope::system);
};

// One key of the facility's list: its stored name, its label, Qt's key and the X11 key symbol.
struct FacilityKey {
    const char* name;
    const char* label;
    int qtKey;
    unsigned keysym;
};

class HotKeyKeys {
public:
    static const QList<FacilityKey>& all();
    static const FacilityKey* byName(const QString& name);
    static const FacilityKey* byQtKey(int qtKey);

    static QString modifierName(KeyModifier modifier);
    static std::optional<KeyModifier> modifierByName(const QString& name);
    // The facility's own short labels ("Ctrl", "⇧", "⊞" ...).
    static QString modifierLabel(KeyModifier modifier);
    // The key's label; the name itself for a key outside the list.
    static QString keyLabel(const QString& keyCode);

    // The form that decides whether two keys are the same: modifier labels in order, then the key
    // label, with nothing between.
    static QString textForm(const HotKey& key);
};
