// The source manifest of a largest WAV part is made and checked with one
// SHA-256 pass each: both are measured against one SHA-256 of the same
// bytes in the same run (goal: each within 1.1 times the hash alone).

#include "SameRun.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceSourceManifest.h"

#include "CloudVoiceClientTests/CloudVoiceTestSupport.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr qint64 partBytes = 25'000'000;

void BM_ManifestOfLargestPartAgainstOneHash(benchmark::State& state) {
    const QByteArray wave = vellora::test::voice::makeWave(partBytes - 44);
    const QString& sourceID = vellora::test::voice::sourceID;
    const vellora::CloudVoiceSourceManifest manifest(sourceID, 0, wave);
    double hash = 0, make = 0, validate = 0;
    for (auto _ : state) {
        hash += bench::seconds([&] { benchmark::DoNotOptimize(QCryptographicHash::hash(wave, QCryptographicHash::Sha256)); });
        make += bench::seconds([&] { benchmark::DoNotOptimize(vellora::CloudVoiceSourceManifest(sourceID, 0, wave)); });
        validate += bench::seconds([&] { manifest.validate(wave); });
    }
    state.counters["sha256_ms"] = benchmark::Counter(hash * 1000, benchmark::Counter::kAvgIterations);
    state.counters["make_per_hash"] = make / hash;
    state.counters["validate_per_hash"] = validate / hash;
    // The goal holds for each: the ratio is the larger.
    state.counters["ratio"] = std::max(make, validate) / hash;
    state.counters["goal"] = 1.1;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * partBytes * 3);
}
BENCHMARK(BM_ManifestOfLargestPartAgainstOneHash)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
