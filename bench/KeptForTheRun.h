#pragma once

// What a benchmark program keeps for its whole run (a loaded library, a
// window over it) and the main that releases it before the application
// goes: a kept library's store thread stops through the event loop, which
// needs the application still there.
#include "BenchmarkMain.h"

#include <QByteArray>
#include <QGuiApplication>
#include <map>
#include <memory>
#include <utility>

namespace bench {

// The kept objects of type T, by key.
template <typename T>
std::map<int, std::unique_ptr<T>>& keptForTheRun() {
    static std::map<int, std::unique_ptr<T>> kept;
    return kept;
}

// The T kept under `key`, made from `args` at its first use.
template <typename T, typename... Args>
T& keptForTheRun(int key, Args&&... args) {
    std::unique_ptr<T>& kept = keptForTheRun<T>()[key];
    if (!kept) kept = std::make_unique<T>(std::forward<Args>(args)...);
    return *kept;
}

// A benchmark program's main: the specified benchmarks offscreen, then
// every kept T released while the application still runs.
template <typename T>
int runKeeping(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv, [] { keptForTheRun<T>().clear(); });
}

} // namespace bench
