// Costs of the realtime data-channel codecs. Each parser runs over a recorded
// mix of events (deltas, completions, function calls, errors); the
// "fromJson" cases read the same bytes with QJsonDocument alone, the
// baseline the parsers should stay within 1.5 times of. The "Against" cases
// time the two in alternating batches in one run, so that a shared machine's
// load weighs on both alike: "ratio" is the fastest batch of the parser over
// the fastest batch of the baseline.
#include "VelloraRealtimeVoiceIntegration/LiveServerEvent.h"
#include "VelloraRealtimeVoiceIntegration/TranscriptionServerEvent.h"

#include <QJsonDocument>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

namespace {

// Runs two fixed lists of JSON messages through three kinds of loop: parseMix for a codec, readMix
// for the bare JSON read, and parseAgainstRead for both in turn. The small functions at the end
// pair a loop with a list and, where a codec is involved, with its event type. Each list is a
// static built on first use, and as it is passed in as an argument, that happens before the timed
// loop. A changed list changes the mean cost per message, so figures taken before and after do not
// compare.
const std::vector<QByteArray>& talkMix() {
    // Raw strings keep the backslashes, so the function call's arguments arrive as a JSON string
    // that itself holds JSON, with its quotes escaped.
    static const std::vector<QByteArray> mix{
        R"({"type":"session.output_transcript.delta","delta":"Here is what I found in your notes about the trip"})",
        R"({"type":"session.input_transcript.delta","delta":"Can you read my last note?"})",
        R"({"type":"response.event","event":{"type":"response.output_item.done","item":{"type":"function_call","call_id":"call_8f2","name":"read_note","arguments":"{\"noteId\":\"0f1e2d3c-4b5a-4978-8a6b-5c4d3e2f1a0b\"}"}}})",
        R"({"type":"session.usage.updated","usage":{"seconds":42.5}})",
        R"({"type":"error","error":{"code":"rate_limited","message":"Slow down","client_event_id":"e17"}})",
        R"({"type":"response.event","event":{"type":"response.done"}})",
    };
    return mix;
}

const std::vector<QByteArray>& transcriptionMix() {
    static const std::vector<QByteArray> mix{
        R"({"type":"conversation.item.input_audio_transcription.delta","item_id":"item_12","delta":"and then we"})",
        R"({"type":"conversation.item.input_audio_transcription.completed","item_id":"item_12","transcript":"And then we drove to the coast.","usage":{"seconds":3.2}})",
        R"({"type":"input_audio_buffer.speech_started","item_id":"item_13"})",
        R"({"type":"error","error":{"type":"invalid_request_error","message":"Bad buffer"}})",
    };
    return mix;
}

template <typename Event>
void parseMix(benchmark::State& state, const std::vector<QByteArray>& mix) {
    for (auto _ : state)
        for (const QByteArray& message : mix) benchmark::DoNotOptimize(Event::parse(message));
    // Counts messages, not passes: 1,000 iterations over the six talk messages are 6,000 items, so
    // the rate is per message whatever the length of the list.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mix.size()));
}

void readMix(benchmark::State& state, const std::vector<QByteArray>& mix) {
    for (auto _ : state)
        for (const QByteArray& message : mix) benchmark::DoNotOptimize(QJsonDocument::fromJson(message));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mix.size()));
}

template <typename Event>
void parseAgainstRead(benchmark::State& state, const std::vector<QByteArray>& mix) {
    // Repeats the mix so that one pair of clock readings spans many short parses: 1,200 messages
    // for talk, 800 for transcription.
    constexpr int batch = 200;
    const auto seconds = [&](auto&& action) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i)
            for (const QByteArray& message : mix) action(message);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Starting at infinity lets the first batch set the value. The two minima are kept separately,
    // so the ratio may compare batches from different iterations.
    double parse = std::numeric_limits<double>::infinity();
    double read = std::numeric_limits<double>::infinity();
    for (auto _ : state) {
        parse = std::min(parse, seconds([](const QByteArray& m) { benchmark::DoNotOptimize(Event::parse(m)); }));
        read = std::min(read, seconds([](const QByteArray& m) { benchmark::DoNotOptimize(QJsonDocument::fromJson(m)); }));
    }
    const double messages = double(batch) * double(mix.size());
    // Turns seconds per batch into nanoseconds per message: a fastest talk batch of 0.0024 s over
    // 1,200 messages is 2,000 ns.
    state.counters["parse_ns"] = parse / messages * 1e9;
    state.counters["fromJson_ns"] = read / messages * 1e9;
    state.counters["ratio"] = parse / read;
    state.counters["goal"] = 1.5;
}

void talkEvents(benchmark::State& state) { parseMix<vellora::LiveServerEvent>(state, talkMix()); }
void talkFromJson(benchmark::State& state) { readMix(state, talkMix()); }
void transcriptionEvents(benchmark::State& state) { parseMix<vellora::TranscriptionServerEvent>(state, transcriptionMix()); }
void transcriptionFromJson(benchmark::State& state) { readMix(state, transcriptionMix()); }
void talkEventsAgainstFromJson(benchmark::State& state) { parseAgainstRead<vellora::LiveServerEvent>(state, talkMix()); }
void transcriptionEventsAgainstFromJson(benchmark::State& state) {
    parseAgainstRead<vellora::TranscriptionServerEvent>(state, transcriptionMix());
}

} // namespace

BENCHMARK(talkEvents);
BENCHMARK(talkFromJson);
BENCHMARK(transcriptionEvents);
BENCHMARK(transcriptionFromJson);
// One iteration here is a parser batch and a baseline batch, so the time column shows both
// together; the counters tell them apart.
BENCHMARK(talkEventsAgainstFromJson)->Unit(benchmark::kMillisecond);
BENCHMARK(transcriptionEventsAgainstFromJson)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
