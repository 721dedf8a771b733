#pragma once

#include <QString>

// The audio side of the typing sounds, built as the module "keyboard_sound" (Qt Multimedia and the
// sound server's client are mapped only once the first typing sound plays). Everything crosses the
// module's edge through these two classes and one plain entry point.
class KeyboardSoundVoice {
public:
    virtual ~KeyboardSoundVoice() = default;
    // Starts the sound from its beginning, cutting off this voice's previous play.
    virtual void play(float volume) = 0;
};

class KeyboardSoundDevice {
public:
    virtual ~KeyboardSoundDevice() = default;
    virtual bool hasOutput() const = 0;
    // A voice playing the WAV file at `path`.
    virtual KeyboardSoundVoice* createVoice(const QString& path) = 0;
};

// The module's entry point: a new device, owned by the caller.
using CreateKeyboardSoundDevice = KeyboardSoundDevice* (*)();
inline constexpr char createKeyboardSoundDeviceSymbol[] = "quillCreateKeyboardSoundDevice";
