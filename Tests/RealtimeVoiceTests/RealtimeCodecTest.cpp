/*
 * Checks the JSON of voice events in both directions: incoming text is parsed and compared with a
 * whole expected event, and outgoing events are encoded and compared as exact text. The builders
 * make() and tmake() start from a default event and set just the fields a row cares about, so a
 * field the parser fills by surprise shows up as a mismatch. Refused live messages go through
 * liveFailure(), which turns the exception into a comparable reason, while the transcription table
 * marks a refusal with an empty expected value. The test classes hold no state, so rows can run in
 * any order.
 */
#include "VelloraRealtimeVoiceIntegration/LiveServerEvent.h"
#include "VelloraRealtimeVoiceIntegration/TranscriptionServerEvent.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudFailure.h"

#include <functional>

#include "TestCases.h"

#include <gtest/gtest.h>

namespace vellora::test {
namespace {

using L = LiveServerEvent::Case;
using T = TranscriptionServerEvent::Case;
using Reason = DataChannelEventError::Reason;

// An empty result means the parser accepted the bytes. Just LiveVoiceEventError is caught, so an
// exception of another type leaves this helper and fails the calling test instead of passing for a
// refusal.
std::optional<Reason> liveFailure(const QByteArray& bytes) {
    try {
        LiveServerEvent::parse(bytes);
        return std::nullopt;
    } catch (const LiveVoiceEventError& e) {
        return e.reason();
    }
}

// A message of exactly `size` bytes: an unknown event padded with blanks.
QByteArray padded(qsizetype size) {
    // This text is 12 bytes long, so padded(100) adds 88 blanks. A size below 12 can't be met.
    // Blanks after the closing brace are legal JSON, which leaves the length as the one thing that
    // varies.
    QByteArray bytes = R"({"type":"x"})";
    return bytes + QByteArray(size - bytes.size(), ' ');
}

TEST(LiveServerEvents, SizeAndShapeRefusals) {
    // The limit is inclusive: a message of exactly maximumBytes parses, and one more blank gives
    // tooLarge rather than malformed.
    EXPECT_EQ(liveFailure(padded(LiveServerEvent::maximumBytes)), std::nullopt);
    EXPECT_EQ(liveFailure(padded(LiveServerEvent::maximumBytes + 1)), Reason::tooLarge);
    // Three kinds of bad input share one reason: text that is broken or not an object, a type that
    // is absent or not a string, and a known type whose payload is missing or wrong. A usage of -1
    // seconds and the string "3" are both refused, not clamped or converted.
    for (const QByteArray& bytes : {QByteArray("[]"), QByteArray(R"("text")"), QByteArray("{"), QByteArray(R"({"a":1})"),
                                    QByteArray(R"({"type":5})"), QByteArray(R"({"type":"session.usage.updated"})"),
                                    QByteArray(R"({"type":"session.usage.updated","usage":{"seconds":-1}})"),
                                    QByteArray(R"({"type":"session.usage.updated","usage":{"seconds":"3"}})"),
                                    QByteArray(R"({"type":"response.event","event":"x"})")})
        EXPECT_EQ(liveFailure(bytes), Reason::malformed) << bytes.constData();
}

// The expected value is a complete event, so one equality check covers the kind and the fields
// together.
struct LiveCase {
    const char* name;
    const char* json;
    LiveServerEvent expected;
};

// A default-constructed std::function tests false, so a row without a fill step gets a bare event
// of that kind.
LiveServerEvent make(L kind, std::function<void(LiveServerEvent&)> fill = {}) {
    LiveServerEvent e;
    e.kind = kind;
    if (fill) fill(e);
    return e;
}

class LiveParsing : public ::testing::TestWithParam<LiveCase> {};

// A refusal by the parser throws out of the test body and fails the row, so this table can hold
// accepted messages only.
TEST_P(LiveParsing, GivesTheEvent) { EXPECT_EQ(LiveServerEvent::parse(GetParam().json), GetParam().expected); }

// Several rows pin what the parser tolerates. When delta and text are both present, delta wins;
// when neither is, the event comes out without text. An error whose payload is not an object still
// gives an error event. A type the parser doesn't know becomes unknown with its name kept, so new
// server messages don't fail. A finished item of type message stays a plain response event even
// though it has a call_id and a name.
INSTANTIATE_TEST_SUITE_P(
    Types, LiveParsing,
    ::testing::Values(
        LiveCase{"usage", R"({"type":"session.usage.updated","usage":{"seconds":12}})",
                 make(L::usageUpdated, [](auto& e) { e.seconds = 12.0; })},
        LiveCase{"closedBare", R"({"type":"session.closed"})", make(L::sessionClosed)},
        LiveCase{"startedWithSession", R"({"type":"session.started","session":{"id":"s1"}})",
                 make(L::sessionStarted, [](auto& e) { e.sessionID = QStringLiteral("s1"); })},
        LiveCase{"deltaPrefersDelta", R"({"type":"session.output_transcript.delta","delta":"a","text":"b"})",
                 make(L::outputTranscriptDelta, [](auto& e) { e.text = QStringLiteral("a"); })},
        LiveCase{"deltaEmpty", R"({"type":"session.input_transcript.delta"})", make(L::inputTranscriptDelta)},
        LiveCase{"errorTypeAsCode", R"({"type":"error","error":{"type":"server_error","message":"m"}})",
                 make(L::error,
                      [](auto& e) {
                          // The message has no code member, so the error's own type is used as the
                          // code.
                          e.code = QStringLiteral("server_error");
                          e.message = QStringLiteral("m");
                      })},
        LiveCase{"errorWithoutObject", R"({"type":"error","error":"x"})", make(L::error)},
        LiveCase{"otherResponseEvent", R"({"type":"response.event","event":{"type":"response.created"}})",
                 make(L::responseEvent, [](auto& e) { e.type = QStringLiteral("response.created"); })},
        LiveCase{
            "functionCallObjectArguments",
            R"({"type":"response.event","event":{"type":"response.output_item.done","item":{"call_id":"c1","name":"read_note","arguments":{"b":1,"a":"x/y"}}}})",
            make(L::functionCall,
                 [](auto& e) {
                     e.callID = QStringLiteral("c1");
                     e.name = QStringLiteral("read_note");
                     // Arguments sent as an object are turned back into compact text with sorted
                     // keys: b before a on the wire comes out as a before b, with the slash
                     // unescaped. The item in this row names no type and is still read as a
                     // function call.
                     e.arguments = QStringLiteral(R"({"a":"x/y","b":1})");
                 })},
        LiveCase{
            "functionCallNumberArguments",
            R"({"type":"response.event","event":{"type":"response.output_item.done","item":{"type":"function_call","call_id":"c","name":"n","arguments":3}}})",
            make(L::functionCall,
                 [](auto& e) {
                     e.callID = QStringLiteral("c");
                     e.name = QStringLiteral("n");
                     // Arguments that are neither text nor an object, here the number 3, become an
                     // empty object, so the call still reaches its handler.
                     e.arguments = QStringLiteral("{}");
                 })},
        LiveCase{
            "itemOfAnotherType",
            R"({"type":"response.event","event":{"type":"response.output_item.done","item":{"type":"message","call_id":"c","name":"n"}}})",
            make(L::responseEvent, [](auto& e) { e.type = QStringLiteral("response.output_item.done"); })},
        LiveCase{"delegationNested", R"({"type":"session.delegation.created","delegation":{"id":"d"}})",
                 make(L::delegationCreated, [](auto& e) { e.id = QStringLiteral("d"); })},
        LiveCase{"muted", R"({"type":"session.input_audio.muted"})", make(L::inputMuted)},
        LiveCase{"future", R"({"type":"session.future_thing"})",
                 make(L::unknown, [](auto& e) { e.type = QStringLiteral("session.future_thing"); })}),
    caseName);

TEST(LiveClientEvents, EncodeWithSortedKeysByteEqualEachTime) {
    // The id is passed in by the caller rather than generated inside, which makes the bytes
    // predictable.
    EXPECT_EQ(LiveClientEvent::of(LiveClientEvent::Case::close).encoded(QStringLiteral("e1")),
              R"({"event_id":"e1","type":"session.close"})");
    // The tool output is JSON text carried as a string, so its quotes are escaped inside the outer
    // JSON. The slash in the call id is written as \/ here, unlike in the parsed arguments above,
    // where it stays plain.
    const LiveClientEvent output = LiveClientEvent::functionCallOutput(QStringLiteral("c/1"), QStringLiteral(R"({"ok":true})"));
    const QByteArray expected =
        R"({"event_id":"e2","item":{"call_id":"c\/1","output":"{\"ok\":true}","type":"function_call_output"},"type":"response.item.create"})";
    EXPECT_EQ(output.encoded(QStringLiteral("e2")), expected);
    EXPECT_EQ(output.encoded(QStringLiteral("e2")), output.encoded(QStringLiteral("e2")));
    // The second argument names the key that holds the id. This event already has an item member,
    // so using that name throws instead of overwriting the payload.
    EXPECT_THROW(output.encoded(QStringLiteral("e"), QStringLiteral("item")), VoiceCloudFailure);
    // Adding or removing an allowed client event type has to change this count too.
    EXPECT_EQ(LiveClientEvent::allowed().size(), 5);
}

// Accepted and refused messages share one table here, so the expected event is optional.
struct TranscriptionCase {
    const char* name;
    const char* json;
    std::optional<TranscriptionServerEvent> expected; // none: malformed
};

TranscriptionServerEvent tmake(T kind, std::function<void(TranscriptionServerEvent&)> fill = {}) {
    TranscriptionServerEvent e;
    e.kind = kind;
    if (fill) fill(e);
    return e;
}

class TranscriptionParsing : public ::testing::TestWithParam<TranscriptionCase> {};

TEST_P(TranscriptionParsing, GivesTheEventOrMalformed) {
    const auto& c = GetParam();
    // The refusal branch must return before the comparison below, because dereferencing an empty
    // optional is undefined. It checks the exception type but not its reason.
    if (!c.expected) {
        EXPECT_THROW(TranscriptionServerEvent::parse(c.json), TranscriptionEventError);
        return;
    }
    EXPECT_EQ(TranscriptionServerEvent::parse(c.json), *c.expected);
}

// Two different type names, session.started and transcription_session.created, lead to the same
// sessionCreated kind. A commit may lack its item id, but a delta without one, or with the number
// 3 in its place, is refused. A delta that has an id but no text is accepted with the text left at
// its default.
INSTANTIATE_TEST_SUITE_P(
    Types, TranscriptionParsing,
    ::testing::Values(
        TranscriptionCase{"started", R"({"type":"session.started"})", tmake(T::sessionCreated)},
        TranscriptionCase{"created", R"({"type":"transcription_session.created"})", tmake(T::sessionCreated)},
        TranscriptionCase{"updated", R"({"type":"transcription_session.updated"})", tmake(T::sessionUpdated)},
        TranscriptionCase{"committedWithoutItem", R"({"type":"input_audio_buffer.committed"})", tmake(T::committed)},
        TranscriptionCase{"deltaWithoutItem", R"({"type":"conversation.item.input_audio_transcription.delta","delta":"a"})",
                          std::nullopt},
        TranscriptionCase{"deltaNumericItem", R"({"type":"conversation.item.input_audio_transcription.delta","item_id":3})",
                          std::nullopt},
        TranscriptionCase{"deltaWithoutText", R"({"type":"conversation.item.input_audio_transcription.delta","item_id":"i"})",
                          tmake(T::delta, [](auto& e) { e.itemID = QStringLiteral("i"); })},
        TranscriptionCase{
            "completedBadUsage",
            R"({"type":"conversation.item.input_audio_transcription.completed","item_id":"i","transcript":"t","usage":{"seconds":-1}})",
            tmake(T::completed,
                  [](auto& e) {
                      // A usage of -1 seconds is dropped and the transcript survives, so the
                      // expected event leaves usageSeconds unset. The live parser refuses a whole
                      // usage message for the same value.
                      e.itemID = QStringLiteral("i");
                      e.text = QStringLiteral("t");
                  })},
        TranscriptionCase{
            "completedUsage",
            R"({"type":"conversation.item.input_audio_transcription.completed","item_id":"i","usage":{"seconds":2.5}})",
            tmake(T::completed,
                  [](auto& e) {
                      e.itemID = QStringLiteral("i");
                      // Fractions of a second are kept as they are, and a missing transcript
                      // doesn't refuse the event.
                      e.usageSeconds = 2.5;
                  })},
        TranscriptionCase{"closedBare", R"({"type":"session.closed"})", tmake(T::sessionClosed)},
        TranscriptionCase{"errorType", R"({"type":"error","error":{"type":"invalid"}})",
                          tmake(T::error, [](auto& e) { e.code = QStringLiteral("invalid"); })},
        TranscriptionCase{"array", "[]", std::nullopt}, TranscriptionCase{"numericType", R"({"type":1})", std::nullopt}),
    caseName);

TEST(TranscriptionClientEvents, CommitEncodesStably) {
    const TranscriptionClientEvent commit{TranscriptionClientEvent::Case::commit};
    EXPECT_EQ(commit.encoded(QStringLiteral("e"), QStringLiteral("event_id")),
              R"({"event_id":"e","type":"input_audio_buffer.commit"})");
    // The collision rule of the live events holds here too: type is already a key of the message,
    // so it can't also carry the id.
    EXPECT_THROW(commit.encoded(QStringLiteral("e"), QStringLiteral("type")), VoiceCloudFailure);
}

} // namespace
} // namespace vellora::test
