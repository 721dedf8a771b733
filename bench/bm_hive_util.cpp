#include "settings/hive_util.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A store grown by a long session of small writes: 100,000 frames over 2,000 keys, written
// directly so that no compaction runs while it is built.
void fillStore(const QString& folder) {
    HiveBox box(folder, QStringLiteral("settings"));
    box.open();
    QByteArray bytes;
    for (int i = 0; i < 100000; ++i) {
        const QString key = QStringLiteral("setting_%1").arg(i % 2000);
        const HiveValue value = (i % 3 == 0)   ? HiveValue::ofInt(i)
                                : (i % 3 == 1) ? HiveValue::ofBool(i % 2 == 0)
                                               : HiveValue::ofText(QStringLiteral("value %1").arg(i));
        bytes += HiveFrame::encode(HiveFrame::textKey(key), &value);
    }
    box.close();
    QFile file(folder + QStringLiteral("/settings.hive"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

void BM_SettingsOpen(benchmark::State& state) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/hive");
    fillStore(folder);
    for (auto _ : state) {
        HiveBox box(folder, QStringLiteral("settings"));
        if (box.open() != HiveBox::OpenStatus::opened)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(box.liveCount());
    }
}
BENCHMARK(BM_SettingsOpen)->Unit(benchmark::kMillisecond);

void BM_SettingsPut(benchmark::State& state) {
    QTemporaryDir dir;
    HiveUtil::initAt(dir.path() + QStringLiteral("/hive"));
    qint64 i = 0;
    for (auto _ : state) {
        // 500 keys: compaction runs now and then, as it does in the studio.
        HiveUtil::setInt(QStringLiteral("key_%1").arg(i % 500), i);
        ++i;
    }
    HiveUtil::close();
}
BENCHMARK(BM_SettingsPut);

} // namespace
