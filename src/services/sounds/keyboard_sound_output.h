#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QSoundEffect;

// Where the typing sounds go.
class KeyboardSoundOutput {
public:
    virtual ~KeyboardSoundOutput() = default;
    virtual void play(const QString& folder, const QString& soundName, double volume,
                      double playbackRate) = 0;
};

// Plays the synthesised sounds through a few QSoundEffects per sound, so that fast typing
// overlaps instead of cutting the previous sound off. The files are made once per set, key and
// rate in the cache folder. A machine without audio output stays silent (logged once).
class EffectKeyboardSoundOutput : public KeyboardSoundOutput {
public:
    static constexpr int voicesPerSound = 3;
    // Past this many sounds the oldest pool is dropped (a rate slider moved through many values).
    static constexpr int maxSounds = 64;

    EffectKeyboardSoundOutput();
    ~EffectKeyboardSoundOutput() override;

    void play(const QString& folder, const QString& soundName, double volume, double playbackRate) override;

private:
    struct Pool {
        QList<QSoundEffect*> voices;
        int next = 0;
    };
    // The file of the sound, written when missing; "" when it cannot be made.
    static QString soundFile(const QString& folder, const QString& soundName, int ratePercent);

    std::optional<bool> hasOutput_;
    QHash<QString, Pool> pools_;
    QList<QString> order_;
};
