#include "base/image_adjust_util.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {
// A deterministic photo stand-in: soft gradients with a few hard edges.
QImage photo(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(30, 90, 160));
    g.setColorAt(0.5, QColor(220, 180, 90));
    g.setColorAt(1, QColor(40, 140, 60));
    p.fillRect(image.rect(), g);
    for (int i = 0; i < 12; ++i)
        p.fillRect(QRect(i * w / 12, (i * 37) % h, w / 20, h / 6), QColor(200, 30 + i * 15, 60));
    return image;
}
} // namespace

// The free crop dialog blurs the whole capture of a large picture (up to 3000 x 3000 pixels at a
// deviation of up to 20 pixels) on a worker; the box passes keep it independent of the deviation.
static void BM_GaussianBlur(benchmark::State& state) {
    const int side = int(state.range(0));
    const double sigma = double(state.range(1));
    const QImage image = photo(side, side);
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageAdjustUtil::gaussianBlur(image, sigma));
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_GaussianBlur)
    ->Args({1000, 2})
    ->Args({1000, 20})
    ->Args({3000, 20})
    ->Unit(benchmark::kMillisecond);

// Brightness, saturation and hue over a full capture.
static void BM_AdjustColors(benchmark::State& state) {
    const int side = int(state.range(0));
    const QImage image = photo(side, side);
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageAdjustUtil::adjustColors(image, 0.2, -0.4, 0.3));
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_AdjustColors)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

// The re-encoding of a chosen background before the crop.
static void BM_EncodeJpeg(benchmark::State& state) {
    const QImage image = photo(4000, 3000);
    qsizetype bytes = 0;
    for (auto _ : state) {
        bytes = ImageAdjustUtil::encodeJpeg(image, 80).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeJpeg)->Unit(benchmark::kMillisecond);
