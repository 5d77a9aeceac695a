// A long assistant answer arriving as 2,000 deltas into one line of up to
// 20,000 characters, the timeline read after each delta, against one
// normalisation of the whole line in the same run: each delta should cost
// at most about three normalisations of the line ("ratio": the mean delta
// over the fastest normalisation, timed between the answers).
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Models/Talk/TalkTranscriptText.h"

#include "SameRun.h"

#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <limits>

namespace {

using vellora::CloudTalkModel;
using vellora::TalkChange;
using vellora::TalkLine;

const QString& delta() {
    static const QString text = QStringLiteral("caf\u00e9 e\u0301 "); // ten UTF-16 units, mixed clusters
    return text;
}

void deltasIntoOneLine(benchmark::State& state) {
    const std::vector<TalkChange> changes{TalkChange(QStringLiteral("c"), std::nullopt, std::nullopt, TalkChange::State::applied,
                                                     {}, std::nullopt, {}, 0, std::nullopt)};
    const QString whole = delta().repeated(2000);
    double answers = 0;
    double normalisation = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        answers += bench::seconds([&] {
            std::vector<TalkLine> lines{TalkLine(1, vellora::VoiceTranscriptSpeaker::assistant, QString())};
            for (int i = 0; i < 2000; ++i) {
                TalkLine& last = lines.back();
                if (!CloudTalkModel::startsBelowActivity(last, delta(), changes)) last.append(delta());
                benchmark::DoNotOptimize(CloudTalkModel::timeline(lines, changes));
            }
        });
        state.PauseTiming();
        for (int i = 0; i < 5; ++i)
            normalisation = std::min(
                normalisation, bench::seconds([&] { benchmark::DoNotOptimize(vellora::TalkTranscriptText::normalized(whole)); }));
        state.ResumeTiming();
    }
    state.counters["perDelta"] =
        benchmark::Counter(double(state.iterations()) * 2000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench::reportRatio(state, answers / (double(state.iterations()) * 2000) / normalisation, 3);
}
BENCHMARK(deltasIntoOneLine)->Unit(benchmark::kMillisecond);

void normaliseTheWholeLine(benchmark::State& state) {
    const QString line = delta().repeated(2000);
    for (auto _ : state) benchmark::DoNotOptimize(vellora::TalkTranscriptText::normalized(line));
}
BENCHMARK(normaliseTheWholeLine)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
