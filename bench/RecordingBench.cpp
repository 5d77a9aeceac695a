// Finalising a 30-minute recording, the speech helper excluded: the
// verified checkpoint read, the WAV export from that same read and the
// runtime's 24 → 16 kHz conversion, beside a baseline of one SHA-256 pass
// over the recording's 86,400,000 bytes (the journal's hashing) plus the same
// conversion, measured in the same run. The goal: the counter "ratio" at
// most 1.5. The conversion runs an event loop, so the run has an
// application.
#include "BenchmarkMain.h"
#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraSpeechIntegration/LocalWhisperAudio.h"
#include "VelloraSupport/Sha256.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

using namespace vellora;

// Writes one recording of the journal's maximum length, then times finalising it in turn with the
// baseline. Both timed functions use the recording from recording(), which is made on the first
// call, before the clock is read. Each removes the two WAV files it made after taking its time, so
// the next call writes them anew and the deletion is not counted.
constexpr qint64 recordingBytes = CaptureAudioJournal::maximumBytes;

struct Recording {
    // folder is initialised from temp, so temp has to stay declared first.
    QTemporaryDir temp;
    QString folder = temp.filePath(QStringLiteral("session"));
    QUuid session = QUuid::createUuid();

    Recording() {
        CaptureAudioJournal journal(folder, session, QStringLiteral("en"));
        // One second of sound: 24,000 frames of two bytes. 1,800 appends make exactly 86,400,000
        // bytes, so the last does not pass the maximum.
        QByteArray second(48'000, '\0');
        // Runs on across the blocks, so the tone has no jump where one second meets the next.
        qint64 frame = 0;
        for (qint64 written = 0; written < recordingBytes; written += second.size()) {
            for (qsizetype i = 0; i < second.size(); i += 2, ++frame) {
                const double t = static_cast<double>(frame) / 24'000.0;
                qToLittleEndian<qint16>(static_cast<qint16>(8000.0 * std::sin(2 * M_PI * 220.0 * t)), second.data() + i);
            }
            journal.append(second);
        }
        journal.finish();
    }
    QString converted() const { return temp.filePath(QStringLiteral("converted.wav")); }
};

Recording& recording() {
    static Recording shared;
    return shared;
}

double finalizeSeconds() {
    Recording& r = recording();
    const auto began = std::chrono::steady_clock::now();
    const CaptureAudioCheckpoint checkpoint = CaptureAudioJournal::readCheckpoint(r.folder, r.session, true);
    const QString wav = CaptureAudioJournal::wave(r.folder, checkpoint, std::nullopt);
    LocalWhisperAudio::convert(wav, r.converted(), [] {});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    QFile::remove(wav);
    QFile::remove(r.converted());
    return seconds;
}

double baselineSeconds() {
    Recording& r = recording();
    // Exported before the clock starts: the baseline counts the conversion of this WAV but not its
    // writing.
    const QString wav = CaptureAudioJournal::wave(r.folder, r.session, std::nullopt);
    const auto began = std::chrono::steady_clock::now();
    QFile source(r.folder + QStringLiteral("/source.pcm"));
    source.open(QIODevice::ReadOnly);
    Sha256 hash;
    QByteArray buffer(1'048'576, '\0');
    // Hashes only the bytes got, as a read may be short: after 82 full buffers, 416,768 bytes
    // remain for the last.
    for (qint64 got; (got = source.read(buffer.data(), buffer.size())) > 0;) hash.add(QByteArrayView(buffer.constData(), got));
    benchmark::DoNotOptimize(hash.peekHex());
    LocalWhisperAudio::convert(wav, r.converted(), [] {});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    QFile::remove(wav);
    QFile::remove(r.converted());
    return seconds;
}

void BM_FinalizeThirtyMinutes(benchmark::State& state) {
    double finalize = 0;
    double baseline = 0;
    for (auto _ : state) {
        const double f = finalizeSeconds();
        // Under UseManualTime this is the time the row shows, so the baseline pass below stays out
        // of it.
        state.SetIterationTime(f);
        finalize += f;
        state.PauseTiming();
        baseline += baselineSeconds();
        state.ResumeTiming();
    }
    state.counters["baseline_s"] = baseline / static_cast<double>(state.iterations());
    // Both sums hold the same number of runs, so this equals the ratio of the means: 3.6 s over
    // 3.0 s gives 1.2.
    state.counters["ratio"] = finalize / baseline;
    state.counters["goal"] = 1.5;
}
BENCHMARK(BM_FinalizeThirtyMinutes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return bench::runBenchmarks<QCoreApplication>(argc, argv); }
