#pragma once

#include "platform/hot_key.h"
#include "platform/hot_key_facility.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The program's hot keys, in this order (the stored names are these names).
enum class HotKeyType {
    undo,
    redo,
    intent, // paragraph indent
    boos,   // the boss key: minimises and restores the window
    sync,
    format,
    currentChapterFindReplace,
    fullBookFindReplace,
    immersiveMode,
};

// What the editor's handler is called with: exactly one of the two is set.
struct EditorHotKeyCall {
    std::optional<HotKeyType> hotKeyType;
    std::optional<int> quickInputIndex; // 0 to 9: the phrase on digit 1 ... digit 0
};

// The program's hot keys: their defaults and stored choices, their registration with the
// platform's global facility, and the dispatch of a press. The sync key starts a sync here; the
// other editor keys go to the handler the open editor registers. UI thread only.
class HotKeyUtil {
public:
    using EditorHotKeyHandler = std::function<void(const EditorHotKeyCall&)>;

    static HotKeyUtil& instance();

    static inline const QString storeKeyPrefix = QStringLiteral("hotkey_");
    static inline const QString quickInputModifierKey = QStringLiteral("hotkey_quick_input_modifier");
    static constexpr int maxQuickInputCount = 10;

    static QString typeName(HotKeyType type);
    static QList<HotKeyType> allTypes();

    // The table's default, with a new identifier.
    static HotKey getDefaultHotKey(HotKeyType type);
    // The stored key of the type, or its default when nothing usable is stored. Read anew on
    // every call, so a changed setting counts at the next press.
    static HotKey getHotKey(HotKeyType type);
    static void setHotKey(const HotKey& hotKey, HotKeyType type);
    static KeyModifier getQuickInputKeyModifier();
    static void setQuickInputKeyModifier(KeyModifier modifier);

    static bool isSameHotKey(const HotKey& a, const HotKey& b);
    // A key that may be grabbed for the whole desktop: it has at least one modifier other than
    // Caps Lock and Fn (a plain key grabbed system-wide would be taken from every program).
    static bool canBeGlobal(const HotKey& key);
    // "Ctrl", "Shift", "Alt", "Win", "CapsLock", "Fn".
    static QString keyModifierDesc(KeyModifier modifier);
    // Each modifier's label followed by " + ", then the key's label.
    static QString hotKeyDesc(const HotKey& hotKey);

    // The stored JSON form and its reader (nullopt for anything unusable).
    static QString toStoredText(const HotKey& key);
    static std::optional<HotKey> fromStoredText(const QString& text);

    // While true (the settings page records a key) every handler of this service does nothing.
    bool isRecording() const { return isRecording_; }
    void setRecording(bool recording) { isRecording_ = recording; }

    // The digit keys of the quick-input phrases: position i serves phrase i.
    static const QStringList& quickInputKeyCodeList();
    const QList<HotKey>& editorHotKeyList() const { return editorHotKeyList_; }
    // Keys swallowed while the editor is locked; none so far.
    const QList<HotKey>& kioskHotKeyList() const { return kioskHotKeyList_; }

    // Whether a key with the same text form is registered with the facility in this process.
    bool isRegistered(const HotKey& hotKey) const;

    // Drops the previous editor keys, then registers the eight editor keys and the phrase keys of
    // the first min(quickInputCount, 10) phrases; a key equal to one registered already (the boss
    // key among them) is left out. The handler gets every editor key but the sync key.
    void registerEditorHotKey(int quickInputCount, EditorHotKeyHandler handler);
    void unregisterEditor();
    // The boss key, unless it is registered already.
    void registerGlobalHotKey();
    void unregisterAll();
    void registerKioskHotKey();
    void unregisterKioskHotKey();

    // Seams: the facility (else the platform's) and what the sync key starts (else a sync run).
    void setFacility(HotKeyFacility* facility) { facility_ = facility; }
    void setSyncStarter(std::function<void()> starter) { syncStarter_ = std::move(starter); }

private:
    HotKeyFacility& facility() const;
    void onEditorKeyDown(const HotKey& pressed);
    void onBossKeyDown(const HotKey& pressed);
    void callEditor(const EditorHotKeyCall& call);

    bool isRecording_ = false;
    QList<HotKey> editorHotKeyList_;
    QList<HotKey> kioskHotKeyList_;
    EditorHotKeyHandler editorHotKeyHandler_;
    HotKeyFacility* facility_ = nullptr;
    std::function<void()> syncStarter_;
};
