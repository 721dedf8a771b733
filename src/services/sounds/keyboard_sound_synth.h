#pragma once

#include <QByteArray>
#include <QString>

// The typing sounds are made by the program itself: each set has its own timbre, each sound is a
// short mono 16-bit WAV of the set's folder and the key's sound name. The same arguments always
// give the same bytes.
class KeyboardSoundSynth {
public:
    static constexpr int sampleRate = 22050;

    // The sound name of a key (Qt::Key): "A" to "Z", "Space", "Enter", "Backspace", "Up", "Down",
    // "Comma", "Semicolon", "Slash", "Period", "QuoteSingle", "BracketLeft", "BracketRight";
    // other keys that type something share "A"; modifier keys alone make no sound ("").
    static QString soundNameOf(int qtKey);

    // The WAV bytes; a playback rate above 1 plays faster and higher. Empty for an unknown set or
    // name, or a rate too small to hear.
    static QByteArray wav(const QString& folder, const QString& soundName, double playbackRate);
};
