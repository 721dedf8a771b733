// The module "keyboard_sound": typing sounds through QSoundEffect. Built on its own, linked only
// with Qt Multimedia.
#include "services/sounds/keyboard_sound_device.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace {

// Plays one WAV file through its own QSoundEffect, so separate voices can overlap while a repeated
// play of the same voice restarts it.
class EffectVoice : public KeyboardSoundVoice {
public:
    explicit EffectVoice(const QString& path) { effect_.setSource(QUrl::fromLocalFile(path)); }

    void play(float volume) override {
        effect_.setVolume(volume);
        // Stopped first so that play() begins again from the start of the sound.
        effect_.stop();
        effect_.play();
    }

private:
    QSoundEffect effect_;
};

class EffectDevice : public KeyboardSoundDevice {
public:
    bool hasOutput() const override { return !QMediaDevices::audioOutputs().isEmpty(); }
    // Returns a plain heap object that the device keeps no record of.
    KeyboardSoundVoice* createVoice(const QString& path) override { return new EffectVoice(path); }
};

} // namespace

// C linkage keeps the exported name unmangled, so it matches createKeyboardSoundDeviceSymbol; the
// two must be renamed together.
extern "C" Q_DECL_EXPORT KeyboardSoundDevice* quillCreateKeyboardSoundDevice() {
    return new EffectDevice;
}
