#pragma once

// The main of a benchmark program that needs a Qt application (an event
// loop, fonts, windows) while its benchmarks run.
#include <benchmark/benchmark.h>
#include <functional>

namespace bench {

// The benchmarks the command line asks for, in an application of type App
// (QCoreApplication, QGuiApplication or QApplication); `beforeExit` runs
// after them while the application still does. An argument neither Qt nor
// the benchmark library knows is reported, and nothing runs.
template <typename App>
int runBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {}) {
    App application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit) beforeExit();
    return 0;
}

} // namespace bench
