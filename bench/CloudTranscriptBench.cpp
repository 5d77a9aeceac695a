// 2,000 deltas grow one turn up to 20,000 characters: each delta is measured
// against one grapheme count of the turn as it stands, in the same run
// (goal: each delta within 3 times that count).

#include "VelloraProduct/Models/CloudVoice/CloudTranscriptTurns.h"
#include "VelloraSupport/Utf8.h"

#include "SameRun.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace Qt::StringLiterals;

void BM_DeltasIntoOneTurnAgainstAGraphemeCount(benchmark::State& state) {
    const QString piece = u"Hello, w\u00F6rld "_s; // 14 characters
    double deltas = 0, counts = 0, worst = 0;
    for (auto _ : state) {
        vellora::CloudTranscriptTurns turns;
        for (int i = 0; i < 2'000; ++i) {
            const QString before = turns.turns().empty() ? QString() : turns.turns()[0].text;
            auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(vellora::utf8::graphemeCount(before));
            const double count = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            start = std::chrono::steady_clock::now();
            turns.delta(u"item"_s, piece);
            const double delta = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            counts += count;
            deltas += delta;
            if (i >= 100 && count > 0) worst = std::max(worst, delta / count);
        }
        benchmark::DoNotOptimize(turns.turns()[0].text.size());
    }
    state.counters["worst_delta_per_count"] = worst;
    bench::reportRatio(state, deltas / counts, 3);
}
BENCHMARK(BM_DeltasIntoOneTurnAgainstAGraphemeCount)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
