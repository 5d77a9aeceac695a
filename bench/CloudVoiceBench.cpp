// The source manifest of a largest WAV part is made and checked with one
// SHA-256 pass each: both are measured against one SHA-256 of the same
// bytes in the same run (goal: each within 1.1 times the hash alone).

#include "VelloraCloudIntegration/CloudVoiceSourceManifest.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr qint64 partBytes = 25'000'000;
const QString sourceID = QStringLiteral("1b2c3d4e-5f60-4718-a9b0-c1d2e3f4a5b6");

QByteArray largestPart() {
    QByteArray wave(partBytes, '\0');
    const auto put32 = [&wave](qsizetype at, quint32 v) { qToLittleEndian(v, wave.data() + at); };
    const auto put16 = [&wave](qsizetype at, quint16 v) { qToLittleEndian(v, wave.data() + at); };
    std::memcpy(wave.data(), "RIFF", 4);
    put32(4, partBytes - 8);
    std::memcpy(wave.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 24'000);
    put32(28, 48'000);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(wave.data() + 36, "data", 4);
    put32(40, partBytes - 44);
    for (qsizetype i = 44; i < wave.size(); ++i) wave[i] = static_cast<char>(i * 7);
    return wave;
}

template <typename Work>
double secondsOf(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ManifestOfLargestPartAgainstOneHash(benchmark::State& state) {
    const QByteArray wave = largestPart();
    const vellora::CloudVoiceSourceManifest manifest(sourceID, 0, wave);
    double hash = 0, make = 0, validate = 0;
    for (auto _ : state) {
        hash += secondsOf([&] { benchmark::DoNotOptimize(QCryptographicHash::hash(wave, QCryptographicHash::Sha256)); });
        make += secondsOf([&] { benchmark::DoNotOptimize(vellora::CloudVoiceSourceManifest(sourceID, 0, wave)); });
        validate += secondsOf([&] { manifest.validate(wave); });
    }
    state.counters["sha256_ms"] = benchmark::Counter(hash * 1000, benchmark::Counter::kAvgIterations);
    state.counters["make_per_hash"] = make / hash;
    state.counters["validate_per_hash"] = validate / hash;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * partBytes * 3);
}
BENCHMARK(BM_ManifestOfLargestPartAgainstOneHash)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
