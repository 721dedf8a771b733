#pragma once

#include "services/hotkeys/hot_key_util.h"

#include <Qt>

#include <optional>

// The hot-key settings: which kinds are offered, and how a key press while a row waits becomes
// the row's new combination.
class HotKeyRecordingLogic {
public:
    struct Row {
        HotKeyType type;
        QString label;
    };
    static const QList<Row>& rows();

    enum class Outcome {
        noKey,    // a modifier alone, or a key the facility does not know: nothing happens
        refused,  // no Ctrl, Alt or Win with a key other than F1 to F24: toasted, nothing stored
        recorded, // `key` holds the new combination
    };
    struct Result {
        Outcome outcome = Outcome::noKey;
        HotKey key;
    };
    // The combination of one key press. The modifiers are put in one order (Ctrl, Shift, Alt, Win,
    // the order of the defaults), whatever order they were pressed in, so that a recorded key and
    // a default one compare equal; a shifted symbol counts as the key that carries it ("!" is the
    // 1 key), so Shift + 1 does not become a key of its own.
    static Result fromKeyPress(int qtKey, Qt::KeyboardModifiers modifiers);

    // Stores the result for `type` and posts HotKeyChangedEvent; false when nothing was stored.
    static bool record(HotKeyType type, const Result& result);

    // The quick-input modifier entries, in the order offered: Ctrl, Win, Alt.
    static const QList<KeyModifier>& quickInputModifiers();
    // The entry of the stored modifier, -1 when the stored one is not offered.
    static int quickInputIndex();
    static void selectQuickInputModifier(int index);

    static inline const QString refusedToast = QStringLiteral("全局快捷键需包含Ctrl、Alt或Win键");
};
