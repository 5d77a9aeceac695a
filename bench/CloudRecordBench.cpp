// Sealing a 48,000,002-byte recording and rebuilding one full part, each
// against one SHA-256 pass over the same 48,000,002 bytes of audio in the
// same run. Both re-verify the capture checkpoint on purpose, so their
// goal is a multiple of that pass (each within 1.5 times the passes the
// journal's algorithm prescribes):
// - seal: the checkpoint once, then per part the range digest (checkpoint
//   and range), the WAV (checkpoint and range) and the part manifest (the
//   WAV), 480,000,006 bytes in all: 10 passes;
// - wave of a full part: the checkpoint, the WAV (checkpoint and range) and
//   the manifest's check (the WAV), 144,000,000 bytes in all: 3 passes.

#include "BenchmarkMain.h"
#include "SameRun.h"
#include "VelloraCloudRecordIntegration/CloudRecordJournal.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraSupport/Sha256.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QCoro/QCoroTask>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <chrono>
#include <exception>
#include <optional>

namespace {

using namespace vellora;

constexpr qint64 recordingBytes = 48'000'002;
constexpr double sealPasses = 480'000'006.0 / recordingBytes;
constexpr double wavePasses = 144'000'000.0 / recordingBytes;

// The outcome of one awaited task; the records have no default value.
template <typename T>
struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    QEventLoop loop;
};

template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, Outcome<T>* outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value.emplace(true);
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->loop.quit();
}

// Runs the event loop until the journal's task ends (benchmark driver only).
template <typename T>
T await(QCoro::Task<T>&& task) {
    Outcome<T> outcome;
    auto settling = settle(std::move(task), &outcome);
    if (!outcome.value && !outcome.error) outcome.loop.exec();
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

CloudVoiceIdentity identity() {
    return CloudVoiceIdentity(QStringLiteral("https://api.example.test/api/v1/"), ServiceConfiguration::developmentBundleID,
                              QStringLiteral("5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f"),
                              QStringLiteral("7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d"));
}

QByteArray audio() {
    QByteArray pcm(recordingBytes, '\0');
    for (qint64 i = 0; i + 1 < recordingBytes; i += 2)
        qToLittleEndian<qint16>(static_cast<qint16>((i / 2 * 7) % 20000 - 10000), pcm.data() + i);
    return pcm;
}

// A bound journal with the recording captured, in its own folder.
std::shared_ptr<CloudRecordJournal> recorded(const QString& root, const QByteArray& pcm) {
    auto journal = CloudRecordJournal::create(root, identity(), QStringLiteral("en"), QString());
    const CloudRecordManifest manifest = await(journal->snapshot());
    CloudVoiceSession session;
    session.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    session.operationId = manifest.createOperationID;
    session.mode = QStringLiteral("record");
    session.language = manifest.language;
    session.instructions = manifest.instructions;
    session.state = QStringLiteral("capturing");
    await(journal->bind(session));
    auto capture = await(journal->beginCapture());
    for (qsizetype at = 0; at < pcm.size(); at += 1'048'576)
        capture->append(pcm.sliced(at, std::min<qsizetype>(1'048'576, pcm.size() - at)));
    capture->finish();
    return journal;
}

// One SHA-256 pass over the captured file, read as the journal reads it.
double onePass(const QString& source) {
    return bench::seconds([&] {
        QFile file(source);
        file.open(QIODevice::ReadOnly);
        Sha256 hash;
        QByteArray buffer(1'048'576, Qt::Uninitialized);
        for (qint64 got; (got = file.read(buffer.data(), buffer.size())) > 0;) hash.add(QByteArrayView(buffer.constData(), got));
        benchmark::DoNotOptimize(hash.peek());
    });
}

void BM_SealAgainstOnePass(benchmark::State& state) {
    const QByteArray pcm = audio();
    QTemporaryDir root;
    double hash = 0, seal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto journal = recorded(root.path(), pcm);
        hash += onePass(journal->audioDirectory() + QStringLiteral("/source.pcm"));
        state.ResumeTiming();
        seal += bench::seconds([&] { benchmark::DoNotOptimize(await(journal->seal())); });
    }
    state.counters["one_pass_ms"] = benchmark::Counter(hash * 1000, benchmark::Counter::kAvgIterations);
    state.counters["prescribed_passes"] = sealPasses;
    state.counters["ratio"] = seal / (hash * sealPasses);
    state.counters["goal"] = 1.5;
}
BENCHMARK(BM_SealAgainstOnePass)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WaveOfAFullPartAgainstOnePass(benchmark::State& state) {
    const QByteArray pcm = audio();
    QTemporaryDir root;
    const auto journal = recorded(root.path(), pcm);
    await(journal->seal());
    double hash = 0, wave = 0;
    for (auto _ : state) {
        state.PauseTiming();
        hash += onePass(journal->audioDirectory() + QStringLiteral("/source.pcm"));
        state.ResumeTiming();
        wave += bench::seconds([&] { benchmark::DoNotOptimize(await(journal->wave(0))); });
    }
    state.counters["one_pass_ms"] = benchmark::Counter(hash * 1000, benchmark::Counter::kAvgIterations);
    state.counters["prescribed_passes"] = wavePasses;
    state.counters["ratio"] = wave / (hash * wavePasses);
    state.counters["goal"] = 1.5;
}
BENCHMARK(BM_WaveOfAFullPartAgainstOnePass)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) { return bench::runBenchmarks<QCoreApplication>(argc, argv); }
