/*
 * Answers a play request with a cached WAV file and a pool of voices made for it. The first call
 * looks for an audio device and keeps the answer; later calls round the rate, then look the sound
 * up by folder, name and rate. Only a miss goes through soundFile and creates voices. pools_ and
 * order_ hold the same keys and must change together, since order_ decides which pool goes first.
 */
#include "services/sounds/keyboard_sound_output.h"

#include "base/log_util.h"
#include "platform/module_loader.h"
#include "services/sounds/keyboard_sound_device.h"
#include "services/sounds/keyboard_sound_synth.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

EffectKeyboardSoundOutput::EffectKeyboardSoundOutput() = default;

// The pools own their voices as raw pointers. This body runs before the members are destroyed, so
// the voices go while device_ still exists.
EffectKeyboardSoundOutput::~EffectKeyboardSoundOutput() {
    for (auto& pool : pools_)
        qDeleteAll(pool.voices);
}

QString EffectKeyboardSoundOutput::soundFile(const QString& folder, const QString& soundName,
                                             int ratePercent) {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                        QStringLiteral("/quill_sounds/") + folder;
    const QString path = dir + QLatin1Char('/') + soundName + QLatin1Char('@') +
                         QString::number(ratePercent) + QStringLiteral(".wav");
    if (QFileInfo::exists(path))
        return path;
    const QByteArray bytes = KeyboardSoundSynth::wav(folder, soundName, ratePercent / 100.0);
    if (bytes.isEmpty() || !QDir().mkpath(dir))
        return {};
    // The text reaches the final path only on commit, so a failed write leaves no partial file for
    // the exists check above to accept later.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        LogUtil::w(QStringLiteral("码字音效文件写入失败: ") + path);
        return {};
    }
    return path;
}

void EffectKeyboardSoundOutput::play(const QString& folder, const QString& soundName, double volume,
                                     double playbackRate) {
    if (!hasOutput_) {
        const auto create = reinterpret_cast<CreateKeyboardSoundDevice>(
            ModuleLoader::resolve(QStringLiteral("keyboard_sound"), createKeyboardSoundDeviceSymbol));
        std::unique_ptr<KeyboardSoundDevice> device(create ? create() : nullptr);
        hasOutput_ = device && device->hasOutput();
        if (*hasOutput_)
            device_ = std::move(device);
        else
            LogUtil::i(QStringLiteral("没有音频输出设备，码字音效不发声"));
    }
    // The negated comparisons also turn away NaN.
    if (!*hasOutput_ || !(playbackRate > 0) || !(volume > 0))
        return;
    // Rates a slider gives differ in the second digit; files are made per 5 %.
    const int ratePercent = int(std::lround(std::min(playbackRate, 2.0) * 20)) * 5;
    // A rate of 1.13 gives 22.6, rounded to 23, so 115; rates below 0.025 round to 0 and stay
    // silent.
    if (ratePercent <= 0)
        return;
    const QString key =
        folder + QLatin1Char('/') + soundName + QLatin1Char('@') + QString::number(ratePercent);
    auto it = pools_.find(key);
    if (it == pools_.end()) {
        const QString path = soundFile(folder, soundName, ratePercent);
        if (path.isEmpty())
            return;
        // Age counts from creation, not last use. The dropped sound's file stays in the cache, so
        // its return costs only new voices.
        if (order_.size() >= maxSounds) {
            auto oldest = pools_.take(order_.takeFirst());
            qDeleteAll(oldest.voices);
        }
        Pool pool;
        for (int i = 0; i < voicesPerSound; ++i)
            pool.voices << device_->createVoice(path);
        it = pools_.insert(key, pool);
        order_ << key;
    }
    Pool& pool = *it;
    // Voices take turns 0, 1, 2, 0, so a fourth quick press reuses the first one.
    KeyboardSoundVoice* voice = pool.voices.at(pool.next);
    pool.next = (pool.next + 1) % pool.voices.size();
    voice->play(float(std::clamp(volume, 0.0, 1.0)));
}
