/*
 * Pins the stored JSON form of Talk epochs, Talk turns and the changes applied to them. Small
 * builders supply a new epoch and a settled assistant turn; tests alter copies of these, write
 * them to exact text and read them back. Two tables hold the change forms, and each entry is
 * checked in both directions. The remaining tests cover refused input, the text counted as played,
 * and the error sentences.
 */
#include "SessionCoreTestSupport.h"
#include "TestCases.h"
#include "VelloraSessionCore/VoiceTalkEpochChange.h"
#include "VelloraSessionCore/VoiceTalkError.h"
#include "VelloraSessionCore/VoiceTalkTurnChange.h"

namespace vellora {
namespace {

using test::decode;
using test::errorOf;
using test::roundTrip;
using test::text;

// Both digests have 64 hex characters, the length of a SHA-256 value. They differ so that a mix-up
// between a range digest and a checkpoint digest cannot go unnoticed.
const QString digestA = QStringLiteral("a").repeated(64);
const QString digestB = QStringLiteral("0123456789abcdef").repeated(4);
// Shared by the epoch and turn change readers, which must reject zero or several case keys with
// the same words.
const QString oneKey = QStringLiteral("Invalid number of keys found, expected one.");

// The order is 0 on purpose: the first epoch is a valid value that must be written out, not
// treated as missing.
VoiceTalkEpoch newEpoch() {
    return VoiceTalkEpoch::create(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"), QStringLiteral("s-1"), 0,
                                  QStringLiteral("16fd2706-8baf-433b-82eb-8c7fada847da"), QStringLiteral("en-US"),
                                  QStringLiteral("2026-12-15T11:40:32.123Z"));
}

TEST(VoiceTalkEpoch, NewEpochIsPreparingAtRevisionOneWithoutCheckpointOrEndReason) {
    // The checkpoint and endReason keys are absent, not null, until they have a value. The one
    // timestamp argument appears as both createdAt and updatedAt.
    EXPECT_EQ(text(newEpoch()),
              QByteArray(R"({"createdAt":"2026-12-15T11:40:32.123Z","id":"7c9e6679-7425-40de-944b-e07fc1f90ae7",)"
                         R"("language":"en-US","order":0,"ownerToken":"16fd2706-8baf-433b-82eb-8c7fada847da",)"
                         R"("revision":1,"sessionID":"s-1","state":"preparing","updatedAt":"2026-12-15T11:40:32.123Z"})"));
}

TEST(VoiceTalkEpoch, EndedEpochRoundTripsAndEveryFieldCountsForEquality) {
    VoiceTalkEpoch epoch = newEpoch();
    epoch.state = VoiceTalkEpochState::interrupted;
    epoch.revision = 4;
    epoch.checkpoint = VoiceTalkCheckpoint{86400000, digestB};
    // The en dash lies outside ASCII, so the round trip also shows that such a reason survives
    // writing and reading.
    epoch.endReason = QString::fromUtf8("Mikrofon getrennt \u2013 neu verbinden");
    EXPECT_EQ(roundTrip(epoch), epoch);

    // Each inequality starts from a fresh copy of the ended epoch, so exactly one difference is
    // tested at a time: first updatedAt, then the presence of the checkpoint.
    VoiceTalkEpoch later = epoch;
    later.updatedAt = QStringLiteral("2026-12-15T11:41:00.000Z");
    EXPECT_NE(later, epoch);
    later = epoch;
    later.checkpoint.reset();
    EXPECT_NE(later, epoch);
}

TEST(VoiceTalkEpoch, NullCheckpointReadsAsAbsent) {
    const char* withNull = R"({"createdAt":"c","id":"e","language":"en","order":1,"ownerToken":"o","revision":2,)"
                           R"("sessionID":"s","state":"active","updatedAt":"u","checkpoint":null,"endReason":null})";
    const char* without = R"({"createdAt":"c","id":"e","language":"en","order":1,"ownerToken":"o","revision":2,)"
                          R"("sessionID":"s","state":"active","updatedAt":"u","other":true})";
    // Comparing whole epochs covers endReason as well as the checkpoint, and also shows that the
    // unknown "other" key leaves no trace.
    EXPECT_EQ(decode<VoiceTalkEpoch>(withNull), decode<VoiceTalkEpoch>(without));
    EXPECT_FALSE(decode<VoiceTalkEpoch>(withNull).checkpoint);
}

TEST(VoiceTalkEpoch, StateTextsOutsideTheRawValuesFailDecoding) {
    // Covers wrong capitals, an unknown word and an empty text. No fallback state is chosen for
    // any of them.
    for (const char* state : {"Active", "ACTIVE", "open", ""}) {
        // The state key comes last so that the tested text can be appended and the object closed
        // after it.
        const QByteArray json = QByteArray(R"({"createdAt":"c","id":"e","language":"en","order":1,"ownerToken":"o",)"
                                           R"("revision":2,"sessionID":"s","updatedAt":"u","state":")")
                                + state + "\"}";
        EXPECT_THROW(VoiceTalkEpoch::fromJson(record::parse(json)), DecodingError) << state;
        // The plain conversion reports the same texts as an empty optional, where the reader above
        // throws.
        EXPECT_FALSE(fromRawValue<VoiceTalkEpochState>(QString::fromUtf8(state)));
    }
    // Here the state is fine but order is missing; it is required and does not default to 0.
    EXPECT_THROW(decode<VoiceTalkEpoch>(R"({"createdAt":"c","id":"e","language":"en","ownerToken":"o","revision":2,)"
                                        R"("sessionID":"s","state":"active","updatedAt":"u"})"),
                 DecodingError);
}

// Pairs a change with its one stored form.
struct EpochChangeCase : test::NamedCase {
    VoiceTalkEpochChange change;
    const char* json;
};

class VoiceTalkEpochChangeForm : public ::testing::TestWithParam<EpochChangeCase> {};

TEST_P(VoiceTalkEpochChangeForm, WritesTheOneKeyFormAndReadsItBack) {
    // Compared as bytes, so a change in key order or escaping fails even when the result would
    // still read back correctly.
    EXPECT_EQ(text(GetParam().change), QByteArray(GetParam().json));
    EXPECT_EQ(decode<VoiceTalkEpochChange>(GetParam().json), GetParam().change);
}

// A case without values still writes an empty object, as activate does. A single unnamed value
// goes under "_0", and end uses named keys. An end without a checkpoint drops that key, but
// interrupted is written even when false, because the reader requires it.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceTalkEpochChangeForm,
    ::testing::Values(
        EpochChangeCase{"activate", VoiceTalkEpochChange::activate(), R"({"activate":{}})"},
        EpochChangeCase{
            "checkpoint", VoiceTalkEpochChange::checkpoint({4096, QStringLiteral("a").repeated(64)}),
            R"({"checkpoint":{"_0":{"bytes":4096,"sha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}}})"},
        EpochChangeCase{
            "endWithCheckpoint",
            VoiceTalkEpochChange::end(VoiceTalkCheckpoint{2, QStringLiteral("b").repeated(64)}, QStringLiteral("user stopped"),
                                      false),
            R"({"end":{"checkpoint":{"bytes":2,"sha256":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},"interrupted":false,"reason":"user stopped"}})"},
        EpochChangeCase{"endWithoutCheckpoint", VoiceTalkEpochChange::end(std::nullopt, QStringLiteral("device lost"), true),
                        R"({"end":{"interrupted":true,"reason":"device lost"}})"}),
    test::caseName);

TEST(VoiceTalkEpochChange, ReaderNeedsExactlyOneCaseKeyAndTheRequiredValues) {
    EXPECT_EQ(errorOf<DecodingError>([] { decode<VoiceTalkEpochChange>("{}"); }), oneKey);
    // Both keys are valid alone; together they leave no single change to apply.
    EXPECT_EQ(errorOf<DecodingError>(
                  [] { decode<VoiceTalkEpochChange>(R"({"activate":{},"end":{"interrupted":true,"reason":"r"}})"); }),
              oneKey);
    // Unknown keys are ignored in both places, inside the case's object and beside the case key.
    EXPECT_EQ(decode<VoiceTalkEpochChange>(R"({"activate":{"x":1},"unrelated":2})"), VoiceTalkEpochChange::activate());
    EXPECT_THROW(decode<VoiceTalkEpochChange>(R"({"end":{"reason":"r"}})"), DecodingError);
    // The value of activate must be an object even though nothing is read from it, so true is
    // refused.
    EXPECT_THROW(decode<VoiceTalkEpochChange>(R"({"activate":true})"), DecodingError);
    // An absent checkpoint and a checkpoint of 0 bytes are different values.
    EXPECT_NE(VoiceTalkEpochChange::end(std::nullopt, QStringLiteral("r"), false),
              VoiceTalkEpochChange::end(VoiceTalkCheckpoint{0, digestA}, QStringLiteral("r"), false));
}

// Models speech cut off part way. Section 0, "One.", was completed, and the interruption falls in
// section 1 after an estimated 480 of 9600 frames. The transcript therefore holds only "One.",
// while generatedText keeps the full answer.
VoiceTalkTurn settledAssistantTurn() {
    VoiceTalkTurn turn = VoiceTalkTurn::create(QStringLiteral("t-3"), QStringLiteral("s-1"), 3, VoiceTalkTurnKind::assistant,
                                               std::nullopt, std::nullopt, QStringLiteral("2026-12-15T11:40:32.123Z"));
    turn.generatedText = QStringLiteral("One. Two.");
    // The second section keeps its leading space, because sections are joined without a separator
    // and must add up to generatedText.
    turn.speechSections = {QStringLiteral("One."), QStringLiteral(" Two.")};
    turn.completedSectionCount = 1;
    turn.interruption = VoiceTalkSpeechInterruption{1, 480, 9600};
    turn.transcript = VoiceTranscriptItem{QStringLiteral("t-3"), 3, VoiceTranscriptSpeaker::assistant, QStringLiteral("One.")};
    turn.outcome = VoiceTalkTurnOutcome::interrupted;
    turn.reason = QStringLiteral("barge-in");
    turn.state = VoiceTalkTurnState::finalized;
    turn.revision = 4;
    return turn;
}

// The kind given to create decides the first state: userAudio starts capturing, assistant starts
// generating, and userText is finalized at once. All three begin at revision 1.
TEST(VoiceTalkTurn, NewTurnsStartInTheStateOfTheirKind) {
    const QString at = QStringLiteral("2026-12-15T11:40:32.123Z");
    const auto spoken = VoiceTalkTurn::create(QStringLiteral("t"), QStringLiteral("s"), 0, VoiceTalkTurnKind::userAudio,
                                              QStringLiteral("e"), 512, at);
    // Only this kind is given an epoch and a start byte here, so those keys appear in its text and
    // are missing from the assistant's below. The empty speechSections list is written out, unlike
    // the optional values, since the reader requires it.
    EXPECT_EQ(text(spoken),
              QByteArray(R"({"completedSectionCount":0,"createdAt":"2026-12-15T11:40:32.123Z","epochID":"e",)"
                         R"("id":"t","kind":"userAudio","revision":1,"sequence":0,"sessionID":"s","speechSections":[],)"
                         R"("startByte":512,"state":"capturing","updatedAt":"2026-12-15T11:40:32.123Z"})"));
    const auto assistant = VoiceTalkTurn::create(QStringLiteral("t"), QStringLiteral("s"), 1, VoiceTalkTurnKind::assistant,
                                                 std::nullopt, std::nullopt, at);
    EXPECT_EQ(text(assistant), QByteArray(R"({"completedSectionCount":0,"createdAt":"2026-12-15T11:40:32.123Z","id":"t",)"
                                          R"("kind":"assistant","revision":1,"sequence":1,"sessionID":"s","speechSections":[],)"
                                          R"("state":"generating","updatedAt":"2026-12-15T11:40:32.123Z"})"));
    const auto typed = VoiceTalkTurn::create(QStringLiteral("t"), QStringLiteral("s"), 2, VoiceTalkTurnKind::userText,
                                             std::nullopt, std::nullopt, at);
    EXPECT_EQ(typed.state, VoiceTalkTurnState::finalized);
    EXPECT_EQ(typed.revision, 1);
}

TEST(VoiceTalkTurn, FullTurnRoundTripsAndKeepsItsNestedForms) {
    const VoiceTalkTurn assistant = settledAssistantTurn();
    EXPECT_EQ(roundTrip(assistant), assistant);
    EXPECT_TRUE(text(assistant).contains(R"("interruption":{"estimatedFrames":480,"sectionIndex":1,"totalFrames":9600})"));
    EXPECT_TRUE(text(assistant).contains(R"("transcript":{"id":"t-3","sequence":3,"speaker":"assistant","text":"One."})"));

    VoiceTalkTurn spoken = VoiceTalkTurn::create(QStringLiteral("t-1"), QStringLiteral("s-1"), 1, VoiceTalkTurnKind::userAudio,
                                                 QStringLiteral("e-1"), 0, QStringLiteral("c"));
    // The values are given as start, end, range digest, checkpoint size, checkpoint digest and
    // reason. The range ends at byte 3200, inside the 4096 bytes the checkpoint covers.
    spoken.audioRange = VoiceTalkAudioRange{0, 3200, digestA, 4096, digestB, QStringLiteral("silence")};
    spoken.state = VoiceTalkTurnState::transcribing;
    EXPECT_EQ(roundTrip(spoken), spoken);
    // The text is sorted by key, so the checkpoint fields come first although the struct lists
    // them later. Putting digestB under the checkpoint and digestA under the range catches swapped
    // fields.
    const QByteArray range = QByteArray(R"("audioRange":{"checkpointBytes":4096,"checkpointSHA256":")") + digestB.toLatin1()
                             + R"(","endByte":3200,"rangeSHA256":")" + digestA.toLatin1()
                             + R"(","reason":"silence","startByte":0})";
    EXPECT_TRUE(text(spoken).contains(range));

    // One extra section is enough to make two turns unequal, so the list contents take part in the
    // comparison.
    VoiceTalkTurn other = assistant;
    other.speechSections.append(QStringLiteral("x"));
    EXPECT_NE(other, assistant);
}

TEST(VoiceTalkTurn, ReaderNeedsSpeechSectionsAndTreatsNullOptionalsAsAbsent) {
    // Left without its closing brace so that each check can add its own keys and then close the
    // object. It holds the required keys except speechSections.
    const char* base = R"({"completedSectionCount":0,"createdAt":"c","id":"t","kind":"assistant","revision":1,)"
                       R"("sequence":1,"sessionID":"s","state":"generating","updatedAt":"c")";
    // A missing section list is an error and is not read as empty, while the optional values below
    // may be null or left out.
    EXPECT_THROW(VoiceTalkTurn::fromJson(record::parse(QByteArray(base) + "}")), DecodingError);
    const VoiceTalkTurn turn = VoiceTalkTurn::fromJson(
        record::parse(QByteArray(base) + R"(,"speechSections":[],"outcome":null,"reason":null,"epochID":null})"));
    EXPECT_FALSE(turn.outcome);
    EXPECT_FALSE(turn.epochID);
    // The last two checks fail on content: "done" is not a known outcome, and a section must be a
    // string.
    EXPECT_THROW(VoiceTalkTurn::fromJson(record::parse(QByteArray(base) + R"(,"speechSections":[],"outcome":"done"})")),
                 DecodingError);
    EXPECT_THROW(VoiceTalkTurn::fromJson(record::parse(QByteArray(base) + R"(,"speechSections":[1]})")), DecodingError);
}

TEST(VoiceTalkTurn, PlayedTextJoinsTheAcknowledgedSections) {
    VoiceTalkTurn turn = settledAssistantTurn();
    // Joins the first completedSectionCount sections: 1 gives "One.", 2 adds " Two." with its own
    // space, and 0 gives empty text. The partly spoken section named in the interruption is not
    // included.
    EXPECT_EQ(turn.playedText(), QStringLiteral("One."));
    turn.completedSectionCount = 2;
    EXPECT_EQ(turn.playedText(), QStringLiteral("One. Two."));
    turn.completedSectionCount = 0;
    EXPECT_EQ(turn.playedText(), QString());
}

// The change is built through the same factory functions that callers use, and the text beside it
// is its only accepted written form.
struct TurnChangeCase : test::NamedCase {
    VoiceTalkTurnChange change;
    const char* json;
};

class VoiceTalkTurnChangeForm : public ::testing::TestWithParam<TurnChangeCase> {};

TEST_P(VoiceTalkTurnChangeForm, WritesTheOneKeyFormAndReadsItBack) {
    EXPECT_EQ(text(GetParam().change), QByteArray(GetParam().json));
    EXPECT_EQ(decode<VoiceTalkTurnChange>(GetParam().json), GetParam().change);
}

// The audioRange case mixes both styles: the range sits under "_0" while ownerToken keeps its
// name. In userTranscript only the slash of </b> is escaped and the brackets stay, unlike in the
// organizer's model input. A finish without an interruption leaves that key out.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceTalkTurnChangeForm,
    ::testing::Values(
        TurnChangeCase{
            "audioRange",
            VoiceTalkTurnChange::audioRange({2, 4, QStringLiteral("c").repeated(64), 8, QStringLiteral("d").repeated(64),
                                             QStringLiteral("pause")},
                                            QStringLiteral("owner")),
            R"({"audioRange":{"_0":{"checkpointBytes":8,"checkpointSHA256":"dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd","endByte":4,"rangeSHA256":"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc","reason":"pause","startByte":2},"ownerToken":"owner"}})"},
        TurnChangeCase{"userTranscript", VoiceTalkTurnChange::userTranscript(QStringLiteral("hi </b>")),
                       R"({"userTranscript":{"_0":"hi <\/b>"}})"},
        TurnChangeCase{"assistantText",
                       VoiceTalkTurnChange::assistantText(QStringLiteral("A.B."), {QStringLiteral("A."), QStringLiteral("B.")}),
                       R"({"assistantText":{"sections":["A.","B."],"text":"A.B."}})"},
        TurnChangeCase{"speechSection", VoiceTalkTurnChange::speechSection(3), R"({"speechSection":{"index":3}})"},
        TurnChangeCase{
            "finishAssistantWithInterruption",
            VoiceTalkTurnChange::finishAssistant(QStringLiteral("barge-in"), VoiceTalkSpeechInterruption{0, 10, 20}),
            R"({"finishAssistant":{"interruption":{"estimatedFrames":10,"sectionIndex":0,"totalFrames":20},"reason":"barge-in"}})"},
        TurnChangeCase{"finishAssistantWithoutInterruption",
                       VoiceTalkTurnChange::finishAssistant(QStringLiteral("done"), std::nullopt),
                       R"({"finishAssistant":{"reason":"done"}})"},
        TurnChangeCase{"fail", VoiceTalkTurnChange::fail(QStringLiteral("no speech")), R"({"fail":{"reason":"no speech"}})"},
        TurnChangeCase{"retryTranscription", VoiceTalkTurnChange::retryTranscription(), R"({"retryTranscription":{}})"},
        TurnChangeCase{"cancel", VoiceTalkTurnChange::cancel(QStringLiteral("user")), R"({"cancel":{"reason":"user"}})"}),
    test::caseName);

TEST(VoiceTalkTurnChange, ReaderNeedsExactlyOneCaseKeyAndTheRequiredValues) {
    EXPECT_EQ(errorOf<DecodingError>([] { decode<VoiceTalkTurnChange>(R"({"fail":{"reason":"a"},"cancel":{"reason":"b"}})"); }),
              oneKey);
    // An unknown name is not counted as a case key, so this object fails just like an empty one.
    EXPECT_EQ(errorOf<DecodingError>([] { decode<VoiceTalkTurnChange>(R"({"other":{}})"); }), oneKey);
    // A null interruption reads the same as a missing one, although the writer leaves the key out.
    EXPECT_EQ(decode<VoiceTalkTurnChange>(R"({"finishAssistant":{"reason":"r","interruption":null}})"),
              VoiceTalkTurnChange::finishAssistant(QStringLiteral("r"), std::nullopt));
    // Each of these has one valid case key and fails inside it: sections is missing, the
    // transcript sits under "text" where "_0" is needed, and the index is a string.
    EXPECT_THROW(decode<VoiceTalkTurnChange>(R"({"assistantText":{"text":"a"}})"), DecodingError);
    EXPECT_THROW(decode<VoiceTalkTurnChange>(R"({"userTranscript":{"text":"a"}})"), DecodingError);
    EXPECT_THROW(decode<VoiceTalkTurnChange>(R"({"speechSection":{"index":"1"}})"), DecodingError);
    // Both carry the same reason, so the case itself must take part in equality.
    EXPECT_NE(VoiceTalkTurnChange::fail(QStringLiteral("r")), VoiceTalkTurnChange::cancel(QStringLiteral("r")));
}

TEST(VoiceTalkError, DescribesEachCaseWithItsSentence) {
    EXPECT_EQ(VoiceTalkError::invalid(QString()).description(), QString());
    // The sentence does not depend on the revision, which callers read through currentRevision
    // instead.
    EXPECT_EQ(VoiceTalkError::conflict(2).description(), VoiceTalkError::conflict(99).description());
    EXPECT_EQ(VoiceTalkError::conflict(99).currentRevision(), 99);
    EXPECT_EQ(VoiceTalkError::conflict(2).description(),
              QStringLiteral("This Talk turn changed. Refresh its saved state before retrying."));
    EXPECT_EQ(VoiceTalkError::missing().description(), QStringLiteral("This Talk source could not be found."));
    EXPECT_EQ(VoiceTalkError::reusedIdentity().description(),
              QStringLiteral("This Talk operation identity was already used for different content."));
    EXPECT_EQ(VoiceTalkError::closed().description(),
              QStringLiteral("This Talk source is closed. Its saved content has been kept."));
}

} // namespace
} // namespace vellora
