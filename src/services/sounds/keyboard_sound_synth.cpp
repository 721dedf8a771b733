/*
 * Builds each typing sound as a list of samples and wraps it in a WAV. A request enters through
 * wav, which turns the playback rate into a sample clock; samples then picks a recipe by folder
 * and key name and runs it through the generators click, tone, glide or sweep. These work in free
 * amplitude, because wavBytes scales the result to a common peak before writing 16-bit values.
 * Noise and filters start afresh in each generator call, so nothing carries over between sounds.
 */
#include "services/sounds/keyboard_sound_synth.h"

#include <Qt>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr double pi = 3.14159265358979323846;

// Deterministic white noise in [-1, 1].
class Noise {
public:
    double next() {
        // Unsigned overflow wraps modulo 2^32, which the generator relies on.
        state_ = state_ * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 0 to 2^24 - 1; dividing by 2^23 and subtracting 1 maps
        // that to -1 up to just below 1.
        return double(state_ >> 8) / double(1u << 23) - 1.0;
    }

private:
    // The fixed seed makes every Noise object repeat the same sequence, which keeps the files
    // reproducible.
    quint32 state_ = 0x1234567u;
};

// A band-pass filter (constant peak gain).
class BandPass {
public:
    // The centre is capped at 0.45 of the rate, below half the clock, so that sin(w) and alpha
    // stay positive and the filter stable. At a clock of 11025 Hz a 6000 Hz band is pulled down to
    // about 4961 Hz.
    BandPass(double centre, double q, double rate) {
        const double w = 2 * pi * std::min(centre, rate * 0.45) / rate;
        const double alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        b0_ = alpha / a0;
        b2_ = -alpha / a0;
        a1_ = -2 * std::cos(w) / a0;
        a2_ = (1 - alpha) / a0;
    }
    double process(double x) {
        const double y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        // The older values must move back before the newer ones are overwritten, or both delays
        // would hold the same sample.
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double b0_, b2_, a1_, a2_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

double decay(double t, double tau) {
    return std::exp(-t / tau);
}

// Keys of a set differ a little, so that typing does not drone: letters walk a pentatonic scale.
double letterStep(const QString& name) {
    static const int pentatonic[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
    // 'C' takes entry 2, four semitones up, a factor of about 1.26; 'K' wraps round to the pitch
    // of 'A'. Longer names such as "Comma" get 1.0.
    if (name.size() == 1 && name.at(0).isLetter())
        return std::pow(2.0, pentatonic[(name.at(0).unicode() - 'A') % 10] / 12.0);
    return 1.0;
}

// Recipe for a key press: a burst of filtered noise plus an optional decaying sine. With thock at
// 0 the sine is skipped and thockTau is not read.
struct Click {
    double centre; // Hz of the click's band
    double q;
    double clickTau; // s
    double thock;    // Hz of the body's tone, 0 for none
    double thockTau;
    double length; // s
};

// The variation scales both the noise band and the body tone, so a key shifts as a whole while its
// length and decay stay the same.
std::vector<double> click(const Click& c, double rate, double variation) {
    const int n = int(c.length * rate);
    std::vector<double> out(size_t(std::max(n, 0)));
    Noise noise;
    BandPass band(c.centre * variation, c.q, rate);
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        double v = band.process(noise.next()) * 3.0 * decay(t, c.clickTau);
        if (c.thock > 0)
            v += 0.5 * std::sin(2 * pi * c.thock * variation * t) * decay(t, c.thockTau);
        out[size_t(i)] = v;
    }
    return out;
}

// Adds sines at whole multiples of freq, each weaker by k^1.5: the second has about 0.35 of the
// first one's strength. With one harmonic it is a plain sine.
std::vector<double> tone(double freq, double tau, double length, double rate, int harmonics) {
    const int n = int(length * rate);
    std::vector<double> out(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        double v = 0;
        for (int k = 1; k <= harmonics; ++k)
            v += std::sin(2 * pi * freq * k * t) / std::pow(k, 1.5);
        // A short attack keeps the start from clicking.
        out[size_t(i)] = v * std::min(1.0, t / 0.003) * decay(t, tau);
    }
    return out;
}

// The pitch moves by equal ratios: from 150 to 45 Hz it passes about 82 Hz halfway. Both ends must
// be above zero for the ratio to work.
std::vector<double> glide(double from, double to, double tau, double length, double rate) {
    const int n = int(length * rate);
    std::vector<double> out(size_t(std::max(n, 0)));
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        const double f = from * std::pow(to / from, std::min(1.0, t / length));
        // Phase is summed step by step because the frequency changes; computing it as frequency
        // times t would give the wrong pitch during the glide.
        phase += 2 * pi * f / rate;
        out[size_t(i)] = std::sin(phase) * std::min(1.0, t / 0.002) * decay(t, tau);
    }
    return out;
}

// A swish: noise whose band falls from `from` to `to`, two filters cross-faded.
std::vector<double> sweep(double from, double to, double tau, double length, double rate) {
    const int n = int(length * rate);
    std::vector<double> out(size_t(std::max(n, 0)));
    Noise noise;
    BandPass high(from, 3, rate);
    BandPass lowBand(to, 3, rate);
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        const double x = noise.next();
        const double mix = t / length;
        // Both filters take every sample, even when their share is near zero, so their state is
        // already settled as the mix moves over.
        const double v = (1 - mix) * high.process(x) + mix * lowBand.process(x);
        // The half sine starts the noise at zero and brings it back there at the end; the faint
        // tone at twice `from` fades twice as fast.
        out[size_t(i)] = 3 * v * std::sin(pi * t / length) * decay(t, tau) +
                         0.3 * std::sin(2 * pi * 2 * from * t) * decay(t, tau / 2);
    }
    return out;
}

std::vector<double> drum(const QString& name, double rate) {
    if (name == QLatin1String("Space"))
        return glide(150, 45, 0.12, 0.25, rate); // kick
    if (name == QLatin1String("Enter"))
        return click({5000, 0.7, 0.25, 0, 0, 0.5}, rate, 1.0); // crash
    if (name == QLatin1String("Backspace"))
        return glide(220, 120, 0.1, 0.2, rate); // tom
    // Every other key is a snare, with half the letter spread: 'C' gives 1.13 instead of 1.26.
    auto snare = click({1800, 0.8, 0.05, 190, 0.04, 0.14}, rate, letterStep(name) * 0.5 + 0.5);
    return snare;
}

// Chooses the recipe by folder; an unknown folder gives an empty list, which wav passes on as no
// sound. Names are not checked: one without its own case sounds like an ordinary key with step and
// low at 1.0.
std::vector<double> samples(const QString& folder, const QString& name, double rate) {
    const double step = letterStep(name);
    const bool space = name == QLatin1String("Space");
    const bool enter = name == QLatin1String("Enter");
    const bool back = name == QLatin1String("Backspace");
    const double low = space || enter ? 0.75 : back ? 0.9 : 1.0;
    if (folder == QLatin1String("gangqin")) {
        const double base = enter ? 261.63 : space ? 196.0 : back ? 233.08 : 392.0 * step;
        return tone(base, enter ? 0.6 : 0.35, enter ? 0.9 : 0.5, rate, 5);
    }
    if (folder == QLatin1String("quanshui"))
        return glide(500 * step * low, 900 * step * low, 0.06, 0.14, rate);
    if (folder == QLatin1String("shuidi"))
        return glide(900 * step * low, 2200 * step * low, 0.03, 0.08, rate);
    if (folder == QLatin1String("jianqi"))
        return sweep(5000 * low, 900 * low, 0.12, 0.22, rate);
    if (folder == QLatin1String("muyu")) {
        // Both tones need the same length and rate, because the loop indexes partial by the size
        // of wood. The upper partial dies away about three times faster and colours mainly the
        // strike.
        auto wood = tone(620 * low * (0.9 + 0.1 * step), 0.035, 0.12, rate, 1);
        auto partial = tone(620 * 2.76 * low, 0.012, 0.12, rate, 1);
        for (size_t i = 0; i < wood.size(); ++i)
            wood[i] += 0.4 * partial[i];
        return wood;
    }
    if (folder == QLatin1String("daziji")) {
        if (enter)
            return tone(2093, 0.4, 0.6, rate, 2); // the carriage bell
        return click({3200, 2.5, 0.006, 900, 0.02, 0.07}, rate, 0.95 + 0.05 * step);
    }
    if (folder == QLatin1String("baoliegushou"))
        return drum(name, rate);
    // Keeps the keys of a set close together: 1.0 for 'A', about 1.07 for 'J'.
    const double v = 0.97 + 0.03 * step;
    if (folder == QLatin1String("jixie1"))
        return click({4200, 3.0, 0.004, 350 * low, 0.025, 0.08}, rate, v);
    if (folder == QLatin1String("jixie2"))
        return click({2600, 1.5, 0.008, 220 * low, 0.04, 0.1}, rate, v);
    // There is no body tone here to lower for the large keys, so low shifts the noise band
    // instead.
    if (folder == QLatin1String("jixie3"))
        return click({6000, 4.0, 0.003, 0, 0, 0.05}, rate, v * low);
    if (folder == QLatin1String("Cherry_G80_3000"))
        return click({3500, 2.0, 0.005, 160 * low, 0.05, 0.12}, rate, v);
    if (folder == QLatin1String("Cherry_G80_3494"))
        return click({2000, 1.2, 0.01, 120 * low, 0.06, 0.14}, rate, v);
    return {};
}

QByteArray wavBytes(const std::vector<double>& data) {
    double peak = 0;
    for (double v : data)
        peak = std::max(peak, std::abs(v));
    // The loudest sample lands at 0.8 of full scale, about 26214, whatever the recipe's own level;
    // pure silence keeps a gain of 0 instead of dividing by zero.
    const double gain = peak > 0 ? 0.8 / peak : 0;
    QByteArray pcm(qsizetype(data.size() * 2), Qt::Uninitialized);
    for (size_t i = 0; i < data.size(); ++i) {
        const auto s = qint16(std::lround(std::clamp(data[i] * gain, -1.0, 1.0) * 32767));
        qToLittleEndian<qint16>(s, pcm.data() + i * 2);
    }
    QByteArray out;
    auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        out.append(b, 4);
    };
    auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian<quint16>(v, b);
        out.append(b, 2);
    };
    // The header names the normal rate even when the samples were made for another clock; that
    // mismatch is what changes speed and pitch.
    const auto rate = quint32(KeyboardSoundSynth::sampleRate);
    out.append("RIFF");
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for
    // the data header, then the samples.
    u32(quint32(36 + pcm.size()));
    out.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(quint32(pcm.size()));
    out.append(pcm);
    return out;
}
} // namespace

QString KeyboardSoundSynth::soundNameOf(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return QString(QChar(char16_t('A' + (qtKey - Qt::Key_A))));
    switch (qtKey) {
    case Qt::Key_Space:
        return QStringLiteral("Space");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Backspace:
        return QStringLiteral("Backspace");
    case Qt::Key_Up:
        return QStringLiteral("Up");
    case Qt::Key_Down:
        return QStringLiteral("Down");
    case Qt::Key_Comma:
        return QStringLiteral("Comma");
    case Qt::Key_Semicolon:
        return QStringLiteral("Semicolon");
    case Qt::Key_Slash:
        return QStringLiteral("Slash");
    case Qt::Key_Period:
        return QStringLiteral("Period");
    case Qt::Key_Apostrophe:
        return QStringLiteral("QuoteSingle");
    case Qt::Key_BracketLeft:
        return QStringLiteral("BracketLeft");
    case Qt::Key_BracketRight:
        return QStringLiteral("BracketRight");
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
        return {};
    // Digits, Tab and other keys not listed share one sound, and so one cached file.
    default:
        return QStringLiteral("A");
    }
}

QByteArray KeyboardSoundSynth::wav(const QString& folder, const QString& soundName, double playbackRate) {
    // The negated test also refuses NaN. The lower limit bounds the buffers too: at 0.05 the clock
    // is already 441000 Hz.
    if (soundName.isEmpty() || !(playbackRate >= 0.05))
        return {};
    // Made for a slower clock and played at the normal one: faster and higher by the rate.
    const double rate = sampleRate / std::min(playbackRate, 2.0);
    // At playback rate 2 the clock is 11025 Hz, so a 0.08 s click has 882 samples and lasts 0.04 s
    // when played, an octave higher.
    const auto data = samples(folder, soundName, rate);
    if (data.empty())
        return {};
    return wavBytes(data);
}
