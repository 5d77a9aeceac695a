// What one change of a running cloud recording costs the model at 1,000
// turns: bringing its turns up to the session's, then the transcript and
// provisional words the views read, measured against one copy of the turns
// alone in the same run (goal: within 3 times that copy). The change is the
// common one, a delta of the open turn; a completion after the last turn is
// measured beside it, with no goal of its own.

#include "VelloraProduct/Models/CloudVoice/CloudTranscriptText.h"
#include "VelloraProduct/Models/CloudVoice/CloudTranscriptTurns.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

vellora::CloudTranscriptTurns thousandTurns() {
    vellora::CloudTranscriptTurns turns;
    for (int i = 0; i < 1'000; ++i)
        turns.complete(u"item-"_s + QString::number(i),
                       u"A sentence of about sixty characters, spoken in turn "_s + QString::number(i), 1.5);
    return turns;
}

// The change the model makes and the words the views read of it.
double change(const vellora::CloudTranscriptTurns& turns, vellora::CloudTranscriptText& shown) {
    const auto start = Clock::now();
    shown.update(turns.turns());
    const QString transcript = shown.text();
    const QString provisional = shown.turns().empty() || shown.turns().back().completed ? QString() : shown.turns().back().text;
    benchmark::DoNotOptimize(transcript.size());
    benchmark::DoNotOptimize(provisional.size());
    return since(start);
}

double oneCopy(const vellora::CloudTranscriptTurns& turns) {
    const auto start = Clock::now();
    std::vector<vellora::CloudTranscriptTurns::Turn> copy = turns.turns();
    benchmark::DoNotOptimize(copy.data());
    return since(start);
}

void BM_ChangeAtAThousandTurnsAgainstOneCopy(benchmark::State& state) {
    vellora::CloudTranscriptTurns turns = thousandTurns();
    turns.delta(u"item-open"_s, u"words still"_s);
    vellora::CloudTranscriptText shown;
    shown.update(turns.turns());
    double changes = 0, copies = 0;
    int delta = 0;
    for (auto _ : state) {
        copies += oneCopy(turns);
        turns.delta(u"item-open"_s, delta++ % 2 ? u" still"_s : u" words"_s);
        changes += change(turns, shown);
    }
    state.counters["ratio"] = changes / copies;
    state.counters["goal"] = 3;
}
BENCHMARK(BM_ChangeAtAThousandTurnsAgainstOneCopy)->Unit(benchmark::kMicrosecond);

// A completion after the last turn: its words join the transcript.
void BM_CompletionAtAThousandTurnsAgainstOneCopy(benchmark::State& state) {
    vellora::CloudTranscriptTurns turns = thousandTurns();
    vellora::CloudTranscriptText shown;
    shown.update(turns.turns());
    double changes = 0, copies = 0;
    int next = 0;
    for (auto _ : state) {
        copies += oneCopy(turns);
        turns.complete(u"item-more-"_s + QString::number(next), u"Another completed sentence "_s + QString::number(next), 1);
        ++next;
        changes += change(turns, shown);
    }
    state.counters["change_per_copy"] = changes / copies;
}
BENCHMARK(BM_CompletionAtAThousandTurnsAgainstOneCopy)->Unit(benchmark::kMicrosecond)->Iterations(2'000);

} // namespace

BENCHMARK_MAIN();
