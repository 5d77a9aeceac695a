// Costs of the idioms every store and journal leans on.
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/PrivateFiles.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static QJsonObject sampleRecord(int items) {
    QJsonArray transcript;
    for (int i = 0; i < items; ++i)
        transcript.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("item-%1").arg(i)},
                                      {QStringLiteral("text"), QStringLiteral("Words spoken in turn %1, with a/slash.").arg(i)},
                                      {QStringLiteral("startByte"), qint64(i) * 48000}});
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("0d9f0c1e-5a7b-4c53-9f2e-6b1d2a3c4e5f")},
                       {QStringLiteral("mode"), QStringLiteral("record")},
                       {QStringLiteral("transcript"), transcript}};
}

static void canonicalWriter(benchmark::State& state) {
    const QJsonObject record = sampleRecord(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(vellora::json::canonical(record));
}
BENCHMARK(canonicalWriter)->Arg(10)->Arg(1000);

static void atomicWrite(benchmark::State& state) {
    QTemporaryDir folder;
    const QByteArray data(static_cast<qsizetype>(state.range(0)), 'x');
    const QString path = folder.filePath(QStringLiteral("capture.json"));
    for (auto _ : state) vellora::files::writeAtomically(path, data);
}
BENCHMARK(atomicWrite)->Arg(256)->Arg(65536)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
