// Costs of the idioms every store and journal leans on.
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/PrivateFiles.h"
#include "VelloraSupport/Sha256.h"

#include <QCryptographicHash>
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

// The hashing rate of a long recording's checks (finalisation, recovery,
// upload re-hash tens of megabytes in 1 MiB reads): the running hash the
// journal and its readers use, beside Qt's own SHA-256 on the same data.
static void sha256Running(benchmark::State& state) {
    const QByteArray chunk(1'048'576, '\x5a');
    for (auto _ : state) {
        vellora::Sha256 hash;
        for (int i = 0; i < 16; ++i) hash.add(chunk);
        benchmark::DoNotOptimize(hash.peek());
    }
    state.SetBytesProcessed(state.iterations() * 16 * chunk.size());
}
BENCHMARK(sha256Running)->Unit(benchmark::kMillisecond);

static void sha256QtForComparison(benchmark::State& state) {
    const QByteArray chunk(1'048'576, '\x5a');
    for (auto _ : state) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (int i = 0; i < 16; ++i) hash.addData(chunk);
        benchmark::DoNotOptimize(hash.result());
    }
    state.SetBytesProcessed(state.iterations() * 16 * chunk.size());
}
BENCHMARK(sha256QtForComparison)->Unit(benchmark::kMillisecond);

// The journal's pattern: a tenth of a second appended, a digest peeked once
// a second (every tenth append) without ending the running state.
static void sha256AppendAndPeek(benchmark::State& state) {
    const QByteArray chunk(4'800, '\x5a');
    vellora::Sha256 hash;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) hash.add(chunk);
        benchmark::DoNotOptimize(hash.peekHex());
    }
    state.SetBytesProcessed(state.iterations() * 10 * chunk.size());
}
BENCHMARK(sha256AppendAndPeek)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
