// A long assistant answer arriving as 2,000 deltas into one line of up to
// 20,000 characters, the timeline read after each delta, against one
// normalisation of the whole line in the same run: each delta should cost
// at most about three normalisations of the line.
#include "VelloraProduct/Talk/CloudTalkModel.h"
#include "VelloraProduct/Talk/TalkTranscriptText.h"

#include <QString>
#include <benchmark/benchmark.h>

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
    for (auto _ : state) {
        std::vector<TalkLine> lines{TalkLine(1, vellora::VoiceTranscriptSpeaker::assistant, QString())};
        for (int i = 0; i < 2000; ++i) {
            TalkLine& last = lines.back();
            if (!CloudTalkModel::startsBelowActivity(last, delta(), changes)) last.append(delta());
            benchmark::DoNotOptimize(CloudTalkModel::timeline(lines, changes));
        }
    }
    state.counters["perDelta"] =
        benchmark::Counter(double(state.iterations()) * 2000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(deltasIntoOneLine)->Unit(benchmark::kMillisecond);

void normaliseTheWholeLine(benchmark::State& state) {
    const QString line = delta().repeated(2000);
    for (auto _ : state) benchmark::DoNotOptimize(vellora::TalkTranscriptText::normalized(line));
}
BENCHMARK(normaliseTheWholeLine)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
