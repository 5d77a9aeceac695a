// The Talk panel following a long conversation: 2,000 deltas into the last
// of 500 lines beside 200 changes. Each delta the panel reads the engine's
// timeline, updates its list model (one changed row) and its decisions; that
// should cost at most three times the engine's timeline call alone, timed
// in the same run ("ratio").
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Presenters/TalkViews/TalkPanelPresentation.h"
#include "VelloraProduct/Presenters/TalkViews/TalkTimelineModel.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using vellora::CloudTalkModel;
using vellora::TalkChange;
using vellora::TalkLine;
using vellora::VoiceCloudTool;
using vellora::VoiceTranscriptSpeaker;
using Clock = std::chrono::steady_clock;

// Built afresh for each side of the comparison, with equal contents.
struct Conversation {
    std::vector<TalkLine> lines;
    std::vector<TalkChange> changes;

    Conversation() {
        for (int id = 1; id <= 500; ++id) {
            TalkLine line(id, id % 2 ? VoiceTranscriptSpeaker::user : VoiceTranscriptSpeaker::assistant, QString());
            line.append(QStringLiteral("A sentence of the conversation, number %1, about the garden.").arg(id));
            lines.push_back(std::move(line));
        }
        for (int i = 0; i < 200; ++i) {
            // The value 2 * i + 1 runs over 1, 3, ... 399, the ids of user lines, which spreads
            // the changes over the conversation instead of gathering them at its end.
            TalkChange change(QStringLiteral("call-%1").arg(i), VoiceCloudTool(VoiceCloudTool::Case::appendNote), std::nullopt,
                              TalkChange::State::applied,
                              {{QStringLiteral("note-%1").arg(i), QStringLiteral("Garden %1").arg(i), std::nullopt, false}},
                              std::nullopt, {}, 2 * i + 1, std::nullopt);
            change.subject.noteTitle = QStringLiteral("Garden %1").arg(i);
            changes.push_back(std::move(change));
        }
    }
};

const QString& delta() {
    static const QString text = QStringLiteral(" and then");
    return text;
}

void panelFollowsDeltas(benchmark::State& state) {
    double engineSeconds = 0;
    double panelSeconds = 0;
    qint64 deltas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Two copies that grow in step: at each delta both sides work on text of the same length.
        // After 2,000 deltas of 9 characters the last line is 18,000 characters longer.
        Conversation engineRun;
        Conversation panelRun;
        vellora::TalkTimelineModel model;
        // Filled before the deltas start, so the panel's first measured update changes one row and
        // does not insert them all.
        model.setEntries(CloudTalkModel::timeline(panelRun.lines, panelRun.changes), {true, true, true});
        state.ResumeTiming();
        for (int i = 0; i < 2000; ++i) {
            // Appended before the clock is read, here and for the panel, so neither total includes
            // the growing of the text.
            engineRun.lines.back().append(delta());
            const auto engineStart = Clock::now();
            benchmark::DoNotOptimize(CloudTalkModel::timeline(engineRun.lines, engineRun.changes));
            engineSeconds += std::chrono::duration<double>(Clock::now() - engineStart).count();

            panelRun.lines.back().append(delta());
            const auto panelStart = Clock::now();
            // The panel's time includes a timeline call of its own, so the ratio starts near 1. A
            // goal of 3 leaves about two more such calls' worth for the model, the snapshot and
            // the decisions.
            model.setEntries(CloudTalkModel::timeline(panelRun.lines, panelRun.changes), {true, true, true});
            vellora::TalkPanelSnapshot snapshot;
            snapshot.phase = CloudTalkModel::Phase::live;
            snapshot.take(panelRun.lines, panelRun.changes);
            benchmark::DoNotOptimize(vellora::TalkPanelPresentation::scrollKey(snapshot));
            benchmark::DoNotOptimize(vellora::TalkPanelPresentation::footer(snapshot));
            panelSeconds += std::chrono::duration<double>(Clock::now() - panelStart).count();
            ++deltas;
        }
    }
    // Seconds over all deltas, turned into microseconds for one: 0.2 s over 2,000 deltas gives
    // 100.
    state.counters["engineUsPerDelta"] = engineSeconds / double(deltas) * 1e6;
    state.counters["panelUsPerDelta"] = panelSeconds / double(deltas) * 1e6;
    state.counters["ratio"] = panelSeconds / engineSeconds;
    state.counters["goal"] = 3;
    if (panelSeconds > 3 * engineSeconds) state.SkipWithError("the panel's update costs more than 3x the timeline call");
}
// One iteration already averages over 2,000 deltas. Its own reported time covers both sides
// together, so the counters are the figures to read.
BENCHMARK(panelFollowsDeltas)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
