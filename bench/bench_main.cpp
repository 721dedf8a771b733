#include "platform/heap_release.h"

#include <QApplication>

#include <benchmark/benchmark.h>

// Benchmarks run with a (headless) widget application, so those of text measuring, images, views and the
// event loop work as they do in the studio, on the allocator settings the studio starts with.
int main(int argc, char** argv) {
    HeapRelease::configureAllocator();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
