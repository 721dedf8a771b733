/*
 * Turns one Qt key press into a storable hot key and keeps the choices for the quick-input
 * modifier. fromKeyPress only classifies a press and stores nothing; record takes its result,
 * stores it and announces the change. The settings themselves stay in HotKeyUtil, so no state is
 * held here beyond constant tables.
 */
#include "pages/settings/logics/hot_key_recording_logic.h"

#include "event/event_bus.h"
#include "event/events.h"

#include <QHash>

namespace {
// US layout: the symbol a shifted key gives, and the key that carries it.
int unshifted(int qtKey) {
    // Shift + Tab reaches Qt as Key_Backtab and the keypad's Enter as Key_Enter; both are brought
    // back to the plain key as well.
    static const QHash<int, int> table{
        {Qt::Key_Exclam, Qt::Key_1},
        {Qt::Key_At, Qt::Key_2},
        {Qt::Key_NumberSign, Qt::Key_3},
        {Qt::Key_Dollar, Qt::Key_4},
        {Qt::Key_Percent, Qt::Key_5},
        {Qt::Key_AsciiCircum, Qt::Key_6},
        {Qt::Key_Ampersand, Qt::Key_7},
        {Qt::Key_Asterisk, Qt::Key_8},
        {Qt::Key_ParenLeft, Qt::Key_9},
        {Qt::Key_ParenRight, Qt::Key_0},
        {Qt::Key_Underscore, Qt::Key_Minus},
        {Qt::Key_Plus, Qt::Key_Equal},
        {Qt::Key_BraceLeft, Qt::Key_BracketLeft},
        {Qt::Key_BraceRight, Qt::Key_BracketRight},
        {Qt::Key_Bar, Qt::Key_Backslash},
        {Qt::Key_Colon, Qt::Key_Semicolon},
        {Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
        {Qt::Key_Less, Qt::Key_Comma},
        {Qt::Key_Greater, Qt::Key_Period},
        {Qt::Key_Question, Qt::Key_Slash},
        {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
        {Qt::Key_Backtab, Qt::Key_Tab},
        {Qt::Key_Enter, Qt::Key_Return},
    };
    // A key outside the table stands for itself.
    return table.value(qtKey, qtKey);
}

bool isModifierKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

bool isFunctionKey(int qtKey) {
    // Relies on Qt numbering F1 to F24 without gaps.
    return qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24;
}
} // namespace

const QList<HotKeyRecordingLogic::Row>& HotKeyRecordingLogic::rows() {
    static const QList<Row> list{
        {HotKeyType::boos, QStringLiteral("老板键")},
        {HotKeyType::sync, QStringLiteral("同步数据")},
        {HotKeyType::currentChapterFindReplace, QStringLiteral("本章查找替换")},
        {HotKeyType::fullBookFindReplace, QStringLiteral("全书查找替换")},
        {HotKeyType::format, QStringLiteral("一键排版")},
        {HotKeyType::immersiveMode, QStringLiteral("沉浸模式")},
    };
    return list;
}

// Ctrl + Shift + 1 arrives as Key_Exclam with two modifiers: the key becomes Key_1, the list
// control, shift, and the result is recorded. Shift + 1 alone is refused, while F5 alone is
// recorded with an empty list.
HotKeyRecordingLogic::Result HotKeyRecordingLogic::fromKeyPress(int qtKey, Qt::KeyboardModifiers modifiers) {
    Result result;
    // While a combination is being built up, its Ctrl or Shift arrives first as a press of its
    // own; it must pass without a toast.
    if (isModifierKey(qtKey))
        return result;
    const FacilityKey* key = HotKeyKeys::byQtKey(unshifted(qtKey));
    // Tested before the modifiers, so an unknown key is ignored quietly even when pressed alone.
    if (!key)
        return result;
    QList<KeyModifier> list;
    // The fixed order of these tests gives the list its order. Other flags are left out, so a
    // keypad digit counts as the same digit of the main row.
    if (modifiers & Qt::ControlModifier)
        list << KeyModifier::control;
    if (modifiers & Qt::ShiftModifier)
        list << KeyModifier::shift;
    if (modifiers & Qt::AltModifier)
        list << KeyModifier::alt;
    if (modifiers & Qt::MetaModifier)
        list << KeyModifier::meta;
    // Shift is not enough by itself: a system-wide Shift + A would take the capital letter away
    // from typing everywhere.
    const bool hasGrabModifier = list.contains(KeyModifier::control) || list.contains(KeyModifier::alt) ||
                                 list.contains(KeyModifier::meta);
    if (!hasGrabModifier && !isFunctionKey(key->qtKey)) {
        result.outcome = Outcome::refused;
        return result;
    }
    result.outcome = Outcome::recorded;
    result.key = HotKey::create(QString::fromLatin1(key->name), list, HotKeyScope::system);
    return result;
}

bool HotKeyRecordingLogic::record(HotKeyType type, const Result& result) {
    if (result.outcome != Outcome::recorded)
        return false;
    // Stored before the event is fired, so that a listener reading the setting finds the new
    // combination.
    HotKeyUtil::setHotKey(result.key, type);
    eventBus().fire(HotKeyChangedEvent{});
    return true;
}

const QList<KeyModifier>& HotKeyRecordingLogic::quickInputModifiers() {
    // The position in this list is the index used by the dropdown, quickInputIndex and
    // selectQuickInputModifier; reordering it moves all three together.
    static const QList<KeyModifier> list{KeyModifier::control, KeyModifier::meta, KeyModifier::alt};
    return list;
}

int HotKeyRecordingLogic::quickInputIndex() {
    return int(quickInputModifiers().indexOf(HotKeyUtil::getQuickInputKeyModifier()));
}

void HotKeyRecordingLogic::selectQuickInputModifier(int index) {
    // Also turns away -1, the index that stands for no entry.
    if (index < 0 || index >= quickInputModifiers().size())
        return;
    HotKeyUtil::setQuickInputKeyModifier(quickInputModifiers().at(index));
}
