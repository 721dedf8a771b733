#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class KeyboardSoundOutput;
struct KeyHookEvent;

// A sound set the settings offer.
struct SoundSet {
    QString name;
    QString folder;
};

// The typing sounds: a key pressed while the program has the focus, sounds are on and the
// keyboard focus is in one of the editor's text fields plays the chosen set's sound. The set,
// volume and rate are read from the settings at each press; only the switch is held here.
class KeyboardSoundManager {
public:
    static inline const QString setNameKey = QStringLiteral("keyboardSoundSetName");
    static inline const QString volumeKey = QStringLiteral("keyboardSoundVolume");
    static inline const QString playbackRateKey = QStringLiteral("keyboardSoundPlaybackRate");

    static KeyboardSoundManager& instance();
    KeyboardSoundManager();
    ~KeyboardSoundManager();

    // The twelve sets in the order the settings list them; the first is the first-run choice.
    static const QStringList& soundSetNameList();
    // The folder name of a set ("" for an unknown name).
    static QString soundSetFolder(const QString& name);

    // Starts listening to the keyboard once; later calls do nothing.
    void initialize();
    bool isInitialized() const { return keyListenerId_.has_value(); }

    // The editor's text fields whose focus makes presses sound, each at most once.
    void addFocusNode(QObject* node);
    void removeFocusNode(QObject* node);
    int focusNodeCount() const;

    // Keeps the switch; the set, volume and rate are the settings' own and not kept.
    void setupSoundConfig(bool isEnable, const QString& setName, double volume, double playbackRate);
    bool isEnableKeyboardSound() const { return isEnableKeyboardSound_; }
    const QList<SoundSet>& soundSetList() const { return soundSetList_; }

    // The play step: the chosen set's sound of the key (Qt::Key) at the stored volume and rate.
    void playKeySound(int key);

    // Seams: where the primary focus is read (else the application's focus object) and what plays
    // the sounds (else the audio output, made on first use).
    void setFocusSource(std::function<QObject*()> source) { focusSource_ = std::move(source); }
    void setOutput(KeyboardSoundOutput* output) { output_ = output; }

private:
    void onKey(const KeyHookEvent& event);
    bool isInFocusNode() const;

    bool isEnableKeyboardSound_ = false;
    QList<QPointer<QObject>> focusNodeList_;
    QList<SoundSet> soundSetList_;
    std::optional<int> keyListenerId_;
    std::function<QObject*()> focusSource_;
    KeyboardSoundOutput* output_ = nullptr;
    std::unique_ptr<KeyboardSoundOutput> ownOutput_;
};
