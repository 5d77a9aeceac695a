// What a log call costs its caller, and how fast the file log drains.
#include "BenchmarkMain.h"
#include "VelloraDiagnostics/DiagnosticFileLog.h"
#include "VelloraDiagnostics/DiagnosticLog.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vellora;

// One call with three public values and one hashed value, with the shared
// file log started: the caller renders and queues, the disk work is the queue's.
static void logCallWithMarkedValues(benchmark::State& state) {
    QTemporaryDir folder;
    DiagnosticFileLog::shared().start(folder.filePath(QStringLiteral("Logs")));
    const DiagnosticLog log(DiagnosticCategory::cloud);
    const QString route = QStringLiteral("/v1/notes/sync");
    const QString account = QStringLiteral("someone@example.com");
    qint64 attempt = 0;
    for (auto _ : state) {
        log.notice("Request finished: route=", Public(route), " status=", Public(200), " attempt=", Public(++attempt),
                   " account=", Hashed(account));
    }
    DiagnosticFileLog::shared().flush();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(logCallWithMarkedValues);

// Lines per second through formatting and one write each, until on disk.
static void fileLogThroughput(benchmark::State& state) {
    QTemporaryDir folder;
    DiagnosticFileLog fileLog(false);
    fileLog.start(folder.filePath(QStringLiteral("Logs")));
    const QString text =
        QStringLiteral("Request finished: route=/v1/notes/sync status=200 attempt=1 account=<hash:0123456789ab>");
    const auto lines = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < lines; ++i) fileLog.append(DiagnosticLevel::info, DiagnosticCategory::cloud, text);
        fileLog.flush();
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(fileLogThroughput)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::runBenchmarks<QCoreApplication>(argc, argv); }
