#include "bench_sandbox.h"
#include "platform/heap_release.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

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
    if (!bench::drainPool()) {
        // The pool's threads are waited for again as the program ends: with work stuck on one,
        // the run would never end. Its results are already written.
        std::fputs("work on the pool's threads never ended; leaving without waiting for it\n", stderr);
        std::fflush(nullptr);
        std::_Exit(2);
    }
    return 0;
}
