// Costs of the capture path: the journal's append (with its checkpoints)
// against the raw cost of SHA-256 plus write on the same data, a checkpoint
// alone, and the converter per second of 48 kHz stereo input. The capture
// path must stay well under 1 % of one core in real time (48,000 bytes of
// journal and one second of input a second).
#include "BenchmarkMain.h"
#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/VoicePCMConverter.h"
#include "VelloraSupport/Sha256.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr qsizetype chunkBytes = 4'800; // a tenth of a second

QByteArray chunk() {
    QByteArray bytes(chunkBytes, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
    return bytes;
}

// The same bytes hashed and written at the end of a fresh file: what the
// journal's append cannot do with less. Nanoseconds.
double rawSha256AndAppend(const QString& folder, const QByteArray& data, int appends) {
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/raw.pcm"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const auto start = std::chrono::steady_clock::now();
    vellora::Sha256 hash;
    off_t offset = 0;
    for (int i = 0; i < appends; ++i) {
        hash.add(data);
        benchmark::DoNotOptimize(::pwrite(fd, data.constData(), static_cast<size_t>(data.size()), offset));
        offset += data.size();
    }
    const auto end = std::chrono::steady_clock::now();
    ::close(fd);
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
}

// Appends of 4,800-byte chunks into a fresh journal, beside the raw hash and
// write of the same bytes into a fresh file in the same iteration. 100
// appends are ten seconds of audio with ten checkpoints; 9 appends (43,200
// bytes) stay below the checkpoint interval, so only the write and the
// running hash are timed: that ratio aims at 1.3.
void BM_JournalAppend(benchmark::State& state) {
    const QByteArray data = chunk();
    const int appends = static_cast<int>(state.range(0));
    double journalTime = 0, rawTime = 0;
    for (auto _ : state) {
        // The folders are made and removed outside the timing: deleting a
        // file of fresh dirty pages costs more than the appends that wrote it.
        auto temp = std::make_unique<QTemporaryDir>();
        rawTime += rawSha256AndAppend(temp->path(), data, appends);
        auto journal = std::make_unique<vellora::CaptureAudioJournal>(temp->filePath(QStringLiteral("s")), QUuid::createUuid(),
                                                                      QStringLiteral("en"));
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < appends; ++i) journal->append(data);
        const auto end = std::chrono::steady_clock::now();
        const double spent = double(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
        journalTime += spent;
        state.SetIterationTime(spent / 1e9);
        journal.reset();
        temp.reset();
    }
    state.SetBytesProcessed(state.iterations() * appends * chunkBytes);
    state.counters["ratio"] = rawTime > 0 ? journalTime / rawTime : 0;
    if (appends < 10) state.counters["goal"] = 1.3;
}
BENCHMARK(BM_JournalAppend)->ArgName("appends")->Arg(100)->Arg(9)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_JournalCheckpointAlone(benchmark::State& state) {
    QTemporaryDir temp;
    vellora::CaptureAudioJournal journal(temp.filePath(QStringLiteral("s")), QUuid::createUuid(), QStringLiteral("en"));
    journal.append(chunk());
    for (auto _ : state) benchmark::DoNotOptimize(journal.forceCheckpoint());
}
BENCHMARK(BM_JournalCheckpointAlone)->Unit(benchmark::kMicrosecond);

void BM_RawSha256AndWrite(benchmark::State& state) {
    const QByteArray data = chunk();
    QTemporaryDir temp;
    const QByteArray path = QFile::encodeName(temp.filePath(QStringLiteral("raw.pcm")));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    vellora::Sha256 hash;
    off_t offset = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            hash.add(data);
            benchmark::DoNotOptimize(::pwrite(fd, data.constData(), static_cast<size_t>(data.size()), offset));
            offset += data.size();
        }
        if (offset > 64'000'000) offset = 0;
    }
    ::close(fd);
    state.SetBytesProcessed(state.iterations() * 100 * chunkBytes);
}
BENCHMARK(BM_RawSha256AndWrite)->Unit(benchmark::kMillisecond);

void BM_Converter48kStereoFloat(benchmark::State& state) {
    QAudioFormat format;
    format.setSampleRate(48'000);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Float);
    vellora::VoicePCMConverter converter(format);
    QByteArray block(1'024 * 8, '\0');
    for (int i = 0; i < 1'024; ++i) {
        const float value = static_cast<float>(0.3 * std::sin(i * 0.05));
        std::memcpy(block.data() + i * 8, &value, 4);
        std::memcpy(block.data() + i * 8 + 4, &value, 4);
    }
    for (auto _ : state) benchmark::DoNotOptimize(converter.convert(QByteArrayView(block)));
    // Seconds of input converted per second of CPU: 100 means 1 % of a core in real time.
    state.counters["inputSecondsPerCpuSecond"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1'024.0 / 48'000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Converter48kStereoFloat);

} // namespace

// The converter's audio types want an application (else Qt warns that an
// event loop cannot be used without one).
int main(int argc, char** argv) { return bench::runBenchmarks<QCoreApplication>(argc, argv); }
