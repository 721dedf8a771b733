#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class KeyboardSoundDevice;
class KeyboardSoundVoice;

// Where the typing sounds go.
class KeyboardSoundOutput {
public:
    virtual ~KeyboardSoundOutput() = default;
    virtual void play(const QString& folder, const QString& soundName, double volume,
                      double playbackRate) = 0;
};

// Plays the synthesised sounds through a few voices per sound, so that fast typing overlaps
// instead of cutting the previous sound off. The files are made once per set, key and rate in the
// cache folder. The voices come from the module "keyboard_sound"; without it, or on a machine
// without audio output, the studio stays silent (logged once).
class EffectKeyboardSoundOutput : public KeyboardSoundOutput {
public:
    static constexpr int voicesPerSound = 3;
    // Past this many sounds the oldest pool is dropped (a rate slider moved through many values).
    static constexpr int maxSounds = 64;

    EffectKeyboardSoundOutput();
    ~EffectKeyboardSoundOutput() override;

    void play(const QString& folder, const QString& soundName, double volume, double playbackRate) override;

    // Whether the module loaded and found an audio output (known after the first play).
    bool canPlay() const { return device_ != nullptr; }

private:
    struct Pool {
        QList<KeyboardSoundVoice*> voices;
        int next = 0;
    };
    // The file of the sound, written when missing; "" when it cannot be made.
    static QString soundFile(const QString& folder, const QString& soundName, int ratePercent);

    std::optional<bool> hasOutput_;
    std::unique_ptr<KeyboardSoundDevice> device_;
    QHash<QString, Pool> pools_;
    QList<QString> order_;
};
