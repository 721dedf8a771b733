/*
 * Holds the fixed tables of keys and modifiers that hot keys may use and translates between their
 * names, Qt key codes and display labels. The key table is built on the first call of
 * HotKeyKeys::all(), and byName() and byQtKey() search it in order. Hot keys carry key names, so
 * keyLabel() and textForm() go through byName() to reach a label. Lookups that find nothing return
 * null, nullopt or an empty text, while keyLabel() falls back to the name itself.
 */
#include "platform/hot_key.h"

#include "base/id_util.h"

#include <Qt>

// Each call takes a new id from IDUtil, so an id does not show whether two hot keys share a
// combination; compare key and modifiers for that.
HotKey HotKey::create(const QString& keyCode, QList<KeyModifier> modifiers, HotKeyScope scope) {
    return HotKey{keyCode, std::move(modifiers), IDUtil::getId(), scope};
}

namespace {
QList<FacilityKey> buildKeys() {
    static const char* const letters[] = {"keyA", "keyB", "keyC", "keyD", "keyE", "keyF", "keyG",
                                          "keyH", "keyI", "keyJ", "keyK", "keyL", "keyM", "keyN",
                                          "keyO", "keyP", "keyQ", "keyR", "keyS", "keyT", "keyU",
                                          "keyV", "keyW", "keyX", "keyY", "keyZ"};
    static const char* const letterLabels[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                               "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                               "S", "T", "U", "V", "W", "X", "Y", "Z"};
    static const char* const digits[] = {"digit0", "digit1", "digit2", "digit3", "digit4",
                                         "digit5", "digit6", "digit7", "digit8", "digit9"};
    static const char* const digitLabels[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static const char* const functions[] = {"f1", "f2", "f3", "f4",  "f5",  "f6",
                                            "f7", "f8", "f9", "f10", "f11", "f12"};
    static const char* const functionLabels[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                 "F7", "F8", "F9", "F10", "F11", "F12"};
    QList<FacilityKey> keys;
    // Qt numbers its letter keys consecutively, so one index serves all four columns: 2 gives
    // "keyC", "C", Qt::Key_C and 0x63. Names and labels must therefore stay in alphabetical order.
    for (int i = 0; i < 26; ++i)
        keys.append({letters[i], letterLabels[i], Qt::Key_A + i, 0x61u + unsigned(i)});
    for (int i = 0; i < 10; ++i)
        keys.append({digits[i], digitLabels[i], Qt::Key_0 + i, 0x30u + unsigned(i)});
    // Index 11 gives "f12", Qt::Key_F12 and 0xffbe + 11 = 0xffc9.
    for (int i = 0; i < 12; ++i)
        keys.append({functions[i], functionLabels[i], Qt::Key_F1 + i, 0xffbeu + unsigned(i)});
    // Some labels here are not ASCII, which is why keyLabel() decodes them as UTF-8, while the
    // names are plain ASCII and compared as Latin-1.
    keys.append({
        {"tab", "⇥", Qt::Key_Tab, 0xff09},
        {"space", "␣", Qt::Key_Space, 0x20},
        {"enter", "↵", Qt::Key_Return, 0xff0d},
        {"escape", "Esc", Qt::Key_Escape, 0xff1b},
        {"backspace", "⌫", Qt::Key_Backspace, 0xff08},
        {"delete", "Del", Qt::Key_Delete, 0xffff},
        {"insert", "Ins", Qt::Key_Insert, 0xff63},
        {"home", "Home", Qt::Key_Home, 0xff50},
        {"end", "End", Qt::Key_End, 0xff57},
        {"pageUp", "PgUp", Qt::Key_PageUp, 0xff55},
        {"pageDown", "PgDn", Qt::Key_PageDown, 0xff56},
        {"arrowLeft", "←", Qt::Key_Left, 0xff51},
        {"arrowUp", "↑", Qt::Key_Up, 0xff52},
        {"arrowRight", "→", Qt::Key_Right, 0xff53},
        {"arrowDown", "↓", Qt::Key_Down, 0xff54},
        {"comma", ",", Qt::Key_Comma, 0x2c},
        {"period", ".", Qt::Key_Period, 0x2e},
        {"slash", "/", Qt::Key_Slash, 0x2f},
        {"semicolon", ";", Qt::Key_Semicolon, 0x3b},
        {"quote", "'", Qt::Key_Apostrophe, 0x27},
        {"bracketLeft", "[", Qt::Key_BracketLeft, 0x5b},
        {"bracketRight", "]", Qt::Key_BracketRight, 0x5d},
        {"backslash", "\\", Qt::Key_Backslash, 0x5c},
        {"minus", "-", Qt::Key_Minus, 0x2d},
        {"equal", "=", Qt::Key_Equal, 0x3d},
        {"backquote", "`", Qt::Key_QuoteLeft, 0x60},
    });
    return keys;
}

struct ModifierInfo {
    KeyModifier modifier;
    const char* name;
    const char* label;
};

// Names and labels are looked up in this table alone: a modifier without a row gets an empty name
// and label, and modifierByName() cannot find it.
constexpr ModifierInfo modifierTable[] = {
    {KeyModifier::capsLock, "capsLock", "⇪"},  {KeyModifier::shift, "shift", "⇧"},
    {KeyModifier::control, "control", "Ctrl"}, {KeyModifier::alt, "alt", "Alt"},
    {KeyModifier::meta, "meta", "⊞"},          {KeyModifier::fn, "fn", "fn"},
};
} // namespace

// The list is const and lives until the program ends, so the pointers that byName() and byQtKey()
// return into it stay valid after the call.
const QList<FacilityKey>& HotKeyKeys::all() {
    static const QList<FacilityKey> keys = buildKeys();
    return keys;
}

// The comparison is case-sensitive: "keyA" is found, "KeyA" gives null.
const FacilityKey* HotKeyKeys::byName(const QString& name) {
    for (const auto& k : all())
        if (name == QLatin1String(k.name))
            return &k;
    return nullptr;
}

const FacilityKey* HotKeyKeys::byQtKey(int qtKey) {
    // Shift+Tab reaches Qt as its own key.
    if (qtKey == Qt::Key_Backtab)
        qtKey = Qt::Key_Tab;
    // Qt reports the keypad's Enter as Key_Enter and the main one as Key_Return. The table lists
    // only Key_Return, so both lead to "enter".
    if (qtKey == Qt::Key_Enter)
        qtKey = Qt::Key_Return;
    for (const auto& k : all())
        if (k.qtKey == qtKey)
            return &k;
    return nullptr;
}

QString HotKeyKeys::modifierName(KeyModifier modifier) {
    for (const auto& m : modifierTable)
        if (m.modifier == modifier)
            return QString::fromLatin1(m.name);
    return {};
}

// Nullopt marks an unknown name, so a caller can tell it from a real modifier.
std::optional<KeyModifier> HotKeyKeys::modifierByName(const QString& name) {
    for (const auto& m : modifierTable)
        if (name == QLatin1String(m.name))
            return m.modifier;
    return std::nullopt;
}

QString HotKeyKeys::modifierLabel(KeyModifier modifier) {
    for (const auto& m : modifierTable)
        if (m.modifier == modifier)
            return QString::fromUtf8(m.label);
    return {};
}

// An unknown key code is shown as it stands, so the text of a hot key never lacks its key part
// unless the code is empty.
QString HotKeyKeys::keyLabel(const QString& keyCode) {
    const FacilityKey* key = byName(keyCode);
    return key ? QString::fromUtf8(key->label) : keyCode;
}

// Modifiers appear in the order of the hot key's own list and without separators: control and
// shift with "keyA" give "Ctrl⇧A", shift and control give "⇧CtrlA".
QString HotKeyKeys::textForm(const HotKey& key) {
    QString out;
    for (KeyModifier m : key.modifiers)
        out += modifierLabel(m);
    return out + keyLabel(key.keyCode);
}
