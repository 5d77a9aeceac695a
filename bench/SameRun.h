#pragma once

// A benchmark's action timed beside its baseline in the same run, and the
// two counters every such benchmark prints: "ratio" (action over baseline)
// and "goal" (the ratio it should stay within).
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace bench {

// The wall time of one call of `action`, in seconds.
template <typename Action>
double seconds(Action&& action) {
    const auto start = std::chrono::steady_clock::now();
    std::forward<Action>(action)();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline void reportRatio(benchmark::State& state, double ratio, double goal) {
    state.counters["ratio"] = ratio;
    state.counters["goal"] = goal;
}

// Times `batch` calls of `action` and of `baseline` in turn, one pair of
// batches per iteration, so that a shared machine's load weighs on both
// alike; "ratio" is the fastest action batch over the fastest baseline batch.
template <typename Action, typename Baseline>
void alternate(benchmark::State& state, int batch, Action&& action, Baseline&& baseline, double goal) {
    const auto batchSeconds = [batch](auto& call) {
        return seconds([&] {
            for (int i = 0; i < batch; ++i) call();
        });
    };
    double fastestAction = std::numeric_limits<double>::infinity();
    double fastestBaseline = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        fastestAction = std::min(fastestAction, batchSeconds(action));
        fastestBaseline = std::min(fastestBaseline, batchSeconds(baseline));
    }
    state.counters["action_us"] = fastestAction / batch * 1e6;
    state.counters["baseline_us"] = fastestBaseline / batch * 1e6;
    reportRatio(state, fastestAction / fastestBaseline, goal);
}

} // namespace bench
