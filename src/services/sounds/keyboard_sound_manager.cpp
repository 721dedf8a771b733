/*
 * Turns key presses from the platform's keyboard hook into typing sounds. initialize() registers a
 * listener whose events go to onKey(), which filters them by window focus, the switch and the
 * focused field before playKeySound() looks up the set and hands the sound to the output. The
 * registered field list, the switch and the listener id are the state that connects these steps,
 * so nothing sounds on a key press until initialize() has succeeded, the switch is on and a field
 * has been added.
 */
#include "services/sounds/keyboard_sound_manager.h"

#include "base/log_util.h"
#include "platform/keyboard_hook.h"
#include "platform/window_port.h"
#include "services/sounds/keyboard_sound_output.h"
#include "services/sounds/keyboard_sound_synth.h"
#include "settings/hive_util.h"

#include <QGuiApplication>

namespace {
struct SetInfo {
    const char* name;
    const char* folder;
};

// In the order the settings offer them.
constexpr SetInfo setTable[] = {
    {"钢琴", "gangqin"},
    {"泉水", "quanshui"},
    {"水滴", "shuidi"},
    {"剑气", "jianqi"},
    {"木鱼", "muyu"},
    {"打字机", "daziji"},
    {"爆裂鼓手", "baoliegushou"},
    {"机械键盘1", "jixie1"},
    {"机械键盘2", "jixie2"},
    {"机械键盘3", "jixie3"},
    {"Cherry_G80_3000", "Cherry_G80_3000"},
    {"Cherry_G80_3494", "Cherry_G80_3494"},
};
} // namespace

KeyboardSoundManager& KeyboardSoundManager::instance() {
    static KeyboardSoundManager manager;
    return manager;
}

// Defined here, like the destructor, because the header only forward-declares KeyboardSoundOutput
// and the unique_ptr member needs the complete type.
KeyboardSoundManager::KeyboardSoundManager() = default;

KeyboardSoundManager::~KeyboardSoundManager() {
    // The listener captures `this`, so it must be removed before the manager goes. The hook is
    // looked up again because it may not exist at this point.
    if (keyListenerId_)
        if (KeyboardHook* hook = KeyboardHook::instance())
            hook->removeKeyListener(*keyListenerId_);
}

const QStringList& KeyboardSoundManager::soundSetNameList() {
    static const QStringList names = [] {
        QStringList out;
        for (const auto& s : setTable)
            out << QString::fromUtf8(s.name);
        return out;
    }();
    return names;
}

QString KeyboardSoundManager::soundSetFolder(const QString& name) {
    for (const auto& s : setTable)
        if (name == QString::fromUtf8(s.name))
            return QString::fromLatin1(s.folder);
    return {};
}

// A missing hook or a failed start leaves keyListenerId_ empty, so a later call tries again.
void KeyboardSoundManager::initialize() {
    if (keyListenerId_)
        return;
    KeyboardHook* hook = KeyboardHook::instance();
    if (!hook) {
        LogUtil::d(QStringLiteral("此平台没有hid监听后端"));
        return;
    }
    if (!hook->start()) {
        LogUtil::d(QStringLiteral("初始化hid监听失败"));
        return;
    }
    keyListenerId_ = hook->addKeyListener([this](const KeyHookEvent& event) { onKey(event); });
    soundSetList_.clear();
    // This order differs from setTable's. Each name must match an entry there exactly, or its
    // folder comes out empty.
    for (const char* name : {"爆裂鼓手", "打字机", "钢琴", "机械键盘1", "机械键盘2", "机械键盘3", "剑气",
                             "木鱼", "泉水", "水滴", "Cherry_G80_3000", "Cherry_G80_3494"}) {
        const QString n = QString::fromUtf8(name);
        soundSetList_ << SoundSet{n, soundSetFolder(n)};
    }
}

void KeyboardSoundManager::addFocusNode(QObject* node) {
    if (node && !focusNodeList_.contains(node))
        focusNodeList_ << node;
}

void KeyboardSoundManager::removeFocusNode(QObject* node) {
    focusNodeList_.removeAll(node);
}

int KeyboardSoundManager::focusNodeCount() const {
    int count = 0;
    // A destroyed field leaves a null QPointer in the list, which is not counted.
    for (const auto& node : focusNodeList_)
        count += node ? 1 : 0;
    return count;
}

// Only the switch is taken; playKeySound() reads the other values from the settings.
void KeyboardSoundManager::setupSoundConfig(bool isEnable, const QString&, double, double) {
    isEnableKeyboardSound_ = isEnable;
}

bool KeyboardSoundManager::isInFocusNode() const {
    QObject* focus = focusSource_ ? focusSource_() : QGuiApplication::focusObject();
    if (!focus)
        return false;
    for (const auto& node : focusNodeList_) {
        if (!node)
            continue;
        // Climbs from the focused object through its parents, so focus on a child inside a
        // registered field counts as well as focus on the field itself.
        for (QObject* o = focus; o; o = o->parent())
            if (o == node)
                return true;
    }
    return false;
}

void KeyboardSoundManager::onKey(const KeyHookEvent& event) {
    if (!WindowPort::instance().isFocused())
        return;
    // Releases are dropped, so one keystroke does not sound twice.
    if (!isEnableKeyboardSound_ || !event.down)
        return;
    if (!isInFocusNode())
        return;
    playKeySound(event.key);
}

// Checks neither focus nor the switch, which onKey() has done by then; a direct call plays
// regardless.
void KeyboardSoundManager::playKeySound(int key) {
    const QString soundName = KeyboardSoundSynth::soundNameOf(key);
    if (soundName.isEmpty())
        return;
    QString folder = soundSetFolder(HiveUtil::getString(setNameKey));
    // An unset or unknown set name falls back to the table's first entry, whose folder is
    // "gangqin".
    if (folder.isEmpty())
        folder = soundSetFolder(soundSetNameList().first());
    // Absent settings read as the first-run values.
    const double volume = HiveUtil::containsKey(volumeKey) ? HiveUtil::getDouble(volumeKey) : 1.0;
    const double rate = HiveUtil::containsKey(playbackRateKey) ? HiveUtil::getDouble(playbackRateKey) : 1.0;
    // An output given through setOutput() takes precedence. After setOutput(nullptr), an output
    // made earlier is reused instead of built again.
    if (!output_) {
        if (!ownOutput_)
            ownOutput_ = std::make_unique<EffectKeyboardSoundOutput>();
        output_ = ownOutput_.get();
    }
    output_->play(folder, soundName, volume, rate);
}
