// Conversion of a recording into the speech helper's 16 kHz mono input: a
// 30-minute capture export (24 kHz mono 16-bit) per iteration. The goal is a
// small fraction of a second per minute of audio; the counter
// "s_per_audio_minute" reports it.
#include "VelloraSpeechIntegration/LocalWhisperAudio.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr int rate = 24000;
constexpr double minutes = 30.0;

QString writeRecording(const QTemporaryDir& folder) {
    const QString path = folder.filePath(QStringLiteral("recording.wav"));
    const auto frames = static_cast<std::uint32_t>(rate * 60 * minutes);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const auto put32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string header = "RIFF";
    put32(header, 36 + frames * 2);
    header += std::string("WAVEfmt \x10\0\0\0\x01\0\x01\0", 16);
    put32(header, rate);
    put32(header, rate * 2);
    header += std::string("\x02\0\x10\0data", 8);
    put32(header, frames * 2);
    file.write(header.data(), static_cast<qint64>(header.size()));
    std::string block;
    block.reserve(rate * 2);
    for (std::uint32_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / rate;
        const auto v = static_cast<std::int16_t>(8000.0 * std::sin(2 * M_PI * (220.0 + 30.0 * std::sin(t)) * t));
        block.push_back(static_cast<char>(v & 0xFF));
        block.push_back(static_cast<char>((v >> 8) & 0xFF));
        if (block.size() >= rate * 2) {
            file.write(block.data(), static_cast<qint64>(block.size()));
            block.clear();
        }
    }
    file.write(block.data(), static_cast<qint64>(block.size()));
    return path;
}

void BM_ConvertThirtyMinutes(benchmark::State& state) {
    QTemporaryDir folder;
    const QString source = writeRecording(folder);
    int n = 0;
    for (auto _ : state) {
        const QString target = folder.filePath(QStringLiteral("input%1.wav").arg(n++));
        const auto result = vellora::LocalWhisperAudio::convert(source, target, [] {});
        benchmark::DoNotOptimize(result.signal);
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
    // Minutes converted per second, inverted: seconds of work per minute of audio.
    state.counters["s_per_audio_minute"] = benchmark::Counter(minutes * static_cast<double>(state.iterations()),
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConvertThirtyMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
