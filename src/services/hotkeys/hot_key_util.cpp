/*
 * Keeps each hot key's choice as JSON in the settings store, falls back to a table of defaults,
 * and hands the resulting keys to the facility with callbacks that lead back here. Registering the
 * editor keys fills a list of concrete keys, which unregistering later uses to find its own among
 * those the facility holds. A press carries no type: the dispatcher reads the current choices
 * again and compares text forms to find what the key serves. Recording mutes the callbacks without
 * unregistering anything.
 */
#include "services/hotkeys/hot_key_util.h"

#include "base/async.h"
#include "base/log_util.h"
#include "entity/json_field.h"
#include "platform/window_port.h"
#include "services/sync/sync_util.h"
#include "settings/hive_util.h"

#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::ordered_json;

struct TypeInfo {
    HotKeyType type;
    const char* name;
    const char* keyCode;
    bool shift;
    bool control;
};

// Rows stand in the order of the enumerators because infoOf() indexes by the enum's value: redo is
// 1 and finds the second row. A new type needs its row at the same position. The names are part of
// the storage keys, so renaming one loses the choice stored under it. The two flags are shift,
// then control.
constexpr TypeInfo typeTable[] = {
    {HotKeyType::undo, "undo", "keyZ", false, true},
    {HotKeyType::redo, "redo", "keyY", false, true},
    {HotKeyType::intent, "intent", "tab", false, false},
    {HotKeyType::boos, "boos", "keyB", false, true},
    {HotKeyType::sync, "sync", "keyS", false, true},
    {HotKeyType::format, "format", "keyL", false, true},
    {HotKeyType::currentChapterFindReplace, "currentChapterFindReplace", "keyF", false, true},
    {HotKeyType::fullBookFindReplace, "fullBookFindReplace", "keyF", true, true},
    {HotKeyType::immersiveMode, "immersiveMode", "keyK", false, true},
};

const TypeInfo& infoOf(HotKeyType type) {
    return typeTable[int(type)];
}

QString storeKeyOf(HotKeyType type) {
    return HotKeyUtil::storeKeyPrefix + HotKeyUtil::typeName(type);
}
} // namespace

HotKeyUtil& HotKeyUtil::instance() {
    static HotKeyUtil util;
    return util;
}

QString HotKeyUtil::typeName(HotKeyType type) {
    return QString::fromLatin1(infoOf(type).name);
}

QList<HotKeyType> HotKeyUtil::allTypes() {
    QList<HotKeyType> out;
    for (const auto& info : typeTable)
        out << info.type;
    return out;
}

// Control is added before Shift, and hotKeyDesc() shows modifiers in list order, so
// fullBookFindReplace reads as control, shift, then the F key.
HotKey HotKeyUtil::getDefaultHotKey(HotKeyType type) {
    const TypeInfo& info = infoOf(type);
    QList<KeyModifier> modifiers;
    if (info.control)
        modifiers << KeyModifier::control;
    if (info.shift)
        modifiers << KeyModifier::shift;
    return HotKey::create(QString::fromLatin1(info.keyCode), modifiers);
}

QString HotKeyUtil::toStoredText(const HotKey& key) {
    Json modifiers = Json::array();
    for (KeyModifier m : key.modifiers)
        modifiers.push_back(HotKeyKeys::modifierName(m).toStdString());
    Json json = Json::object();
    json["keyCode"] = key.keyCode.toStdString();
    json["modifiers"] = std::move(modifiers);
    json["identifier"] = key.identifier.toStdString();
    json["scope"] = key.scope == HotKeyScope::inapp ? "inapp" : "system";
    return jsonDumpText(json);
}

std::optional<HotKey> HotKeyUtil::fromStoredText(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const Json json = Json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const auto keyCode = jsonTextField(json, "keyCode");
    if (!keyCode)
        return std::nullopt;
    HotKey key;
    key.keyCode = *keyCode;
    if (!HotKeyKeys::byName(key.keyCode))
        return std::nullopt;
    const auto modifiers = json.find("modifiers");
    // A missing array means a key without modifiers. One entry that is not a known modifier
    // rejects the whole key, since dropping just that entry would leave a different combination
    // from the one stored.
    if (modifiers != json.end()) {
        if (!modifiers->is_array())
            return std::nullopt;
        for (const auto& m : *modifiers) {
            const auto modifier =
                m.is_string() ? HotKeyKeys::modifierByName(QString::fromStdString(m.get<std::string>()))
                              : std::nullopt;
            if (!modifier)
                return std::nullopt;
            key.modifiers << *modifier;
        }
    }
    if (const auto identifier = jsonTextField(json, "identifier"))
        key.identifier = *identifier;
    // unregisterEditor() matches on identifiers, so a key stored without one borrows a new one
    // from a throwaway key. Each read of such a text gives another identifier.
    if (key.identifier.isEmpty())
        key.identifier = HotKey::create({}, {}).identifier;
    // A missing or unknown scope counts as system; only the exact text "inapp" selects the other.
    key.scope =
        jsonTextField(json, "scope") == QStringLiteral("inapp") ? HotKeyScope::inapp : HotKeyScope::system;
    return key;
}

// A stored keyB without modifiers is passed over for the boss key, which falls back to control
// with keyB, but is accepted for the indent, whose own default is a plain tab.
HotKey HotKeyUtil::getHotKey(HotKeyType type) {
    auto stored = fromStoredText(HiveUtil::getString(storeKeyOf(type)));
    // Every key but the indent is grabbed for the whole desktop: a stored plain key is not used.
    if (stored && (type == HotKeyType::intent || canBeGlobal(*stored)))
        return *stored;
    return getDefaultHotKey(type);
}

void HotKeyUtil::setHotKey(const HotKey& hotKey, HotKeyType type) {
    HiveUtil::setString(storeKeyOf(type), toStoredText(hotKey));
}

KeyModifier HotKeyUtil::getQuickInputKeyModifier() {
    return HotKeyKeys::modifierByName(HiveUtil::getString(quickInputModifierKey))
        .value_or(KeyModifier::control);
}

void HotKeyUtil::setQuickInputKeyModifier(KeyModifier modifier) {
    HiveUtil::setString(quickInputModifierKey, HotKeyKeys::modifierName(modifier));
}

// The text form decides, because two calls of getDefaultHotKey() give different identifiers and a
// press could otherwise not be matched to a default read anew.
bool HotKeyUtil::isSameHotKey(const HotKey& a, const HotKey& b) {
    return HotKeyKeys::textForm(a) == HotKeyKeys::textForm(b);
}

bool HotKeyUtil::canBeGlobal(const HotKey& key) {
    for (KeyModifier m : key.modifiers)
        if (m != KeyModifier::capsLock && m != KeyModifier::fn)
            return true;
    return false;
}

QString HotKeyUtil::keyModifierDesc(KeyModifier modifier) {
    switch (modifier) {
    case KeyModifier::capsLock:
        return QStringLiteral("CapsLock");
    case KeyModifier::shift:
        return QStringLiteral("Shift");
    case KeyModifier::control:
        return QStringLiteral("Ctrl");
    case KeyModifier::alt:
        return QStringLiteral("Alt");
    case KeyModifier::meta:
        return QStringLiteral("Win");
    case KeyModifier::fn:
        return QStringLiteral("Fn");
    }
    return {};
}

QString HotKeyUtil::hotKeyDesc(const HotKey& hotKey) {
    QString out;
    for (KeyModifier m : hotKey.modifiers)
        out += HotKeyKeys::modifierLabel(m) + QStringLiteral(" + ");
    return out + HotKeyKeys::keyLabel(hotKey.keyCode);
}

// Registration reads this list by position and dispatch searches it for the pressed key, so the
// order defines the phrase numbers: digit1 is index 0 and digit0 is index 9. It must hold at least
// maxQuickInputCount entries.
const QStringList& HotKeyUtil::quickInputKeyCodeList() {
    static const QStringList keys = {
        QStringLiteral("digit1"), QStringLiteral("digit2"), QStringLiteral("digit3"),
        QStringLiteral("digit4"), QStringLiteral("digit5"), QStringLiteral("digit6"),
        QStringLiteral("digit7"), QStringLiteral("digit8"), QStringLiteral("digit9"),
        QStringLiteral("digit0"),
    };
    return keys;
}

HotKeyFacility& HotKeyUtil::facility() const {
    return facility_ ? *facility_ : HotKeyFacility::instance();
}

bool HotKeyUtil::isRegistered(const HotKey& hotKey) const {
    for (const HotKey& key : facility().registeredHotKeyList())
        if (isSameHotKey(key, hotKey))
            return true;
    return false;
}

void HotKeyUtil::registerEditorHotKey(int quickInputCount, EditorHotKeyHandler handler) {
    LogUtil::d(QStringLiteral("注册编辑器热键"));
    // This has to come before the new handler is stored, since it clears the handler as well as
    // the old key list.
    unregisterEditor();
    editorHotKeyHandler_ = std::move(handler);
    for (HotKeyType type : {HotKeyType::sync, HotKeyType::undo, HotKeyType::redo, HotKeyType::intent,
                            HotKeyType::currentChapterFindReplace, HotKeyType::fullBookFindReplace,
                            HotKeyType::format, HotKeyType::immersiveMode})
        editorHotKeyList_ << getHotKey(type);
    const KeyModifier modifier = getQuickInputKeyModifier();
    // A count of 12 is cut to 10, as at(10) would run past the digit list; zero or a negative
    // count registers no phrase key.
    const int phrases = std::min(quickInputCount, maxQuickInputCount);
    for (int i = 0; i < phrases; ++i)
        editorHotKeyList_ << HotKey::create(quickInputKeyCodeList().at(i), {modifier});
    // When two editor keys are equal, the second finds the first registered and is skipped, and
    // one press still serves both in onEditorKeyDown(). The skipped key stays in the list although
    // the facility does not hold it.
    for (const HotKey& key : std::as_const(editorHotKeyList_)) {
        if (isRegistered(key))
            continue;
        facility().registerKey(key, [this](const HotKey& pressed) { onEditorKeyDown(pressed); });
    }
}

void HotKeyUtil::unregisterEditor() {
    LogUtil::d(QStringLiteral("卸载编辑器内的快捷键"));
    editorHotKeyHandler_ = nullptr;
    // A copy of the held keys is walked, so unregistering during the loop cannot disturb the
    // iteration.
    const auto registered = facility().registeredHotKeyList();
    // The identifier is compared too, because the list may contain a key that was skipped as equal
    // to the boss key. Matching by text form alone would then take the boss key away with the
    // editor's keys.
    for (const HotKey& key : std::as_const(editorHotKeyList_))
        for (const HotKey& held : registered)
            if (isSameHotKey(held, key) && held.identifier == key.identifier)
                facility().unregister(held);
    editorHotKeyList_.clear();
}

void HotKeyUtil::registerGlobalHotKey() {
    LogUtil::d(QStringLiteral("注册全局快捷键"));
    const HotKey boss = getHotKey(HotKeyType::boos);
    if (isRegistered(boss))
        return;
    facility().registerKey(boss, [this](const HotKey& pressed) { onBossKeyDown(pressed); });
}

// The boss key goes as well and needs registerGlobalHotKey() to return. The editor list is left
// filled; the next registerEditorHotKey() empties it through unregisterEditor().
void HotKeyUtil::unregisterAll() {
    LogUtil::d(QStringLiteral("卸载所有快捷键"));
    editorHotKeyHandler_ = nullptr;
    facility().unregisterAll();
}

// Holding the key is the whole effect: its callback starts nothing and writes a log line at most.
void HotKeyUtil::registerKioskHotKey() {
    LogUtil::d(QStringLiteral("注册Kiosk模式禁用的快捷键"));
    for (const HotKey& key : std::as_const(kioskHotKeyList_)) {
        if (isRegistered(key))
            continue;
        facility().registerKey(key, [this](const HotKey& pressed) {
            if (!isRecording_)
                LogUtil::d(QStringLiteral("拦截了热键: ") + HotKeyKeys::textForm(pressed));
        });
    }
}

void HotKeyUtil::unregisterKioskHotKey() {
    LogUtil::d(QStringLiteral("卸载Kiosk模式禁用的快捷键"));
    const auto registered = facility().registeredHotKeyList();
    for (const HotKey& key : std::as_const(kioskHotKeyList_))
        for (const HotKey& held : registered)
            if (held.identifier == key.identifier)
                facility().unregister(held);
}

void HotKeyUtil::callEditor(const EditorHotKeyCall& call) {
    // A copy: the handler may register the keys again, which replaces the held one.
    if (auto handler = editorHotKeyHandler_)
        handler(call);
}

void HotKeyUtil::onEditorKeyDown(const HotKey& pressed) {
    if (isRecording_)
        return;
    LogUtil::d(QStringLiteral("按下热键: ") + HotKeyKeys::textForm(pressed));
    // Independent tests: a key equal to two types' keys serves both, in this order.
    if (isSameHotKey(pressed, getHotKey(HotKeyType::sync))) {
        if (syncStarter_)
            syncStarter_();
        else
            fireAndForget(SyncUtil::instance().doSync(), QStringLiteral("hot key sync"));
    }
    for (HotKeyType type : {HotKeyType::undo, HotKeyType::redo, HotKeyType::intent})
        if (isSameHotKey(pressed, getHotKey(type)))
            callEditor({type, std::nullopt});
    // Exactly one modifier is required, so with control chosen, control with digit3 gives index 2,
    // while control and shift with digit3 is no phrase. A key outside the digit list gives -1 and
    // is ignored.
    if (pressed.modifiers.size() == 1 && pressed.modifiers.first() == getQuickInputKeyModifier()) {
        const int index = int(quickInputKeyCodeList().indexOf(pressed.keyCode));
        if (index >= 0)
            callEditor({std::nullopt, index});
    }
    for (HotKeyType type : {HotKeyType::currentChapterFindReplace, HotKeyType::fullBookFindReplace,
                            HotKeyType::format, HotKeyType::immersiveMode})
        if (isSameHotKey(pressed, getHotKey(type)))
            callEditor({type, std::nullopt});
}

void HotKeyUtil::onBossKeyDown(const HotKey& pressed) {
    if (isRecording_)
        return;
    LogUtil::d(QStringLiteral("按下热键: ") + HotKeyKeys::textForm(pressed));
    WindowPort& window = WindowPort::instance();
    // The window is asked at each press instead of keeping a flag, so the toggle stays right when
    // the window was minimised by other means.
    if (window.isMinimized())
        window.restore();
    else
        window.minimize();
}
