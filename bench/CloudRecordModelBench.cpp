// What one change of a running cloud recording costs the model at 1,000
// turns: the copy of the session's turns that the change takes, then the
// transcript and provisional words the views read, measured against one copy
// of the turns alone in the same run (goal: within 3 times that copy).

#include "VelloraProduct/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/CloudVoice/CloudTranscriptTurns.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_ChangeAtAThousandTurnsAgainstOneCopy(benchmark::State& state) {
    vellora::CloudTranscriptTurns turns;
    for (int i = 0; i < 1'000; ++i)
        turns.complete(u"item-"_s + QString::number(i),
                       u"A sentence of about sixty characters, spoken in turn "_s + QString::number(i), 1.5);
    turns.delta(u"item-open"_s, u"words still"_s);
    double changes = 0, copies = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        std::vector<vellora::CloudTranscriptTurns::Turn> copy = turns.turns();
        benchmark::DoNotOptimize(copy.data());
        copies += since(start);

        start = Clock::now();
        std::vector<vellora::CloudTranscriptTurns::Turn> shown = turns.turns();
        const QString transcript = vellora::CloudRecordModel::transcriptOf(shown);
        const QString provisional = shown.empty() || shown.back().completed ? QString() : shown.back().text;
        benchmark::DoNotOptimize(transcript.size());
        benchmark::DoNotOptimize(provisional.size());
        changes += since(start);
    }
    state.counters["change_per_copy"] = changes / copies;
}
BENCHMARK(BM_ChangeAtAThousandTurnsAgainstOneCopy)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
