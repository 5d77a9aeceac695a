/*
 * Checks the rules that decide which change a Talk turn accepts and what state, transcript and
 * outcome it ends in. Small builders make a turn, an epoch and a change, and each table row pairs
 * them with an Expected result. One parameterised test body runs the rows: it applies the change,
 * applies the returned settlement if there is one, and compares the final turn, or else checks the
 * error that was thrown. Plain tests at the end cover the null epoch, the exact checkpoint
 * reported for an extended epoch, and the standalone validators.
 */
#include "SessionCoreTestSupport.h"
#include "TestCases.h"
#include "VelloraSessionCore/VoiceTalkError.h"
#include "VelloraSessionCore/VoiceTalkTurnRules.h"

#include <functional>

namespace vellora {
namespace {

using C = VoiceTalkTurnChange;
using S = VoiceTalkTurnState;
using O = VoiceTalkTurnOutcome;

// Both have the form of a lowercase SHA-256 digest, 64 hex digits, so rows get past the digest
// format check and can differ in value alone.
const QString digestA = QStringLiteral("a").repeated(64);
const QString digestB = QStringLiteral("b").repeated(64);
// epoch() stores this as its owner and range() sends it as the default token, so a row has to pass
// another token to get an owner mismatch.
const QString owner = QStringLiteral("16fd2706-8baf-433b-82eb-8c7fada847da");

// Sets the state directly instead of reaching it through earlier changes, so a row can start
// anywhere. The turn starts at byte 100 and belongs to epoch "e"; a range must start at that same
// byte, which is why the "otherStart" row with 102 is refused.
VoiceTalkTurn spoken(S state, bool withRange) {
    VoiceTalkTurn turn = VoiceTalkTurn::create(QStringLiteral("t-1"), QStringLiteral("s"), 1, VoiceTalkTurnKind::userAudio,
                                               QStringLiteral("e"), 100, QStringLiteral("c"));
    turn.state = state;
    // Utterance bytes 100 to 200 lie inside a source committed up to byte 300.
    if (withRange) turn.audioRange = VoiceTalkAudioRange{100, 200, digestA, 300, digestB, QStringLiteral("pause")};
    // Gives a failed turn a reason to lose: "failedTurnLosesItsReason" and "retryWithRange" expect
    // it to be gone after the move back to transcribing.
    if (state == S::failed) turn.reason = QStringLiteral("no speech");
    return turn;
}

// The acknowledged count is used just for a ready turn; in other states the text, sections and
// count stay as create() left them.
VoiceTalkTurn assistant(S state, int acknowledged) {
    VoiceTalkTurn turn = VoiceTalkTurn::create(QStringLiteral("t-2"), QStringLiteral("s"), 2, VoiceTalkTurnKind::assistant,
                                               std::nullopt, std::nullopt, QStringLiteral("c"));
    turn.state = state;
    if (state == S::ready) {
        turn.generatedText = QStringLiteral("One. Two.");
        // The second section keeps its leading space, because the sections joined together must
        // give the generated text exactly: "One." + " Two." is "One. Two.".
        turn.speechSections = {QStringLiteral("One."), QStringLiteral(" Two.")};
        turn.completedSectionCount = acknowledged;
    }
    return turn;
}

// Needs no state change here: the turn as created already refuses both fail and cancel as closed.
VoiceTalkTurn typed() {
    return VoiceTalkTurn::create(QStringLiteral("t-3"), QStringLiteral("s"), 3, VoiceTalkTurnKind::userText, std::nullopt,
                                 std::nullopt, QStringLiteral("c"));
}

// The default is an active epoch with 1000 committed bytes. Rows are built around that figure: a
// range naming 800 falls inside the prefix, 1000 meets it, and 2000 extends it.
VoiceTalkEpoch epoch(VoiceTalkEpochState state = VoiceTalkEpochState::active,
                     std::optional<VoiceTalkCheckpoint> checkpoint = VoiceTalkCheckpoint{1000, digestA}) {
    VoiceTalkEpoch e =
        VoiceTalkEpoch::create(QStringLiteral("e"), QStringLiteral("s"), 0, owner, QStringLiteral("en"), QStringLiteral("c"));
    e.state = state;
    e.checkpoint = checkpoint;
    return e;
}

// Mind the two digests: checkpointDigest covers the committed source up to checkpointBytes, while
// rangeDigest belongs to the utterance itself. The defaults match what epoch() holds, so a row
// spells out just the value it wants to be wrong.
C range(qint64 start, qint64 end, qint64 checkpointBytes, QString checkpointDigest = digestA, QString token = owner,
        QString rangeDigest = digestB) {
    return C::audioRange(VoiceTalkAudioRange{start, end, std::move(rangeDigest), checkpointBytes, std::move(checkpointDigest),
                                             QStringLiteral("pause")},
                         std::move(token));
}

// A row describes either a refusal or a result. With refusal empty and closed false, the change
// must succeed and the remaining fields are compared, so a field left unset is an expectation too:
// no reason means the turn must carry none.
struct Expected {
    QString refusal;          // invalid with this sentence
    bool closed = false;      // refused as closed
    // The default fits settled turns, which is why settles() leaves the state alone.
    S state = S::finalized;   // the state after the change (and its settlement)
    std::optional<O> outcome; // the outcome after the change
    std::optional<QString> transcript;
    std::optional<QString> reason;
    // True when the step must hand back a new checkpoint for the epoch.
    bool extendsEpoch = false;
};

// The sentence is compared whole with the error's description, so a change of wording in the rules
// fails these rows.
Expected refused(const char* sentence) {
    Expected x;
    x.refusal = QString::fromUtf8(sentence);
    return x;
}
Expected closed() {
    Expected x;
    x.closed = true;
    return x;
}
// For a turn that stays open: outcome and transcript remain unset and must be absent afterwards.
// Leaving out the reason demands that any earlier one was cleared.
Expected moves(S state, std::optional<QString> reason = std::nullopt, bool extendsEpoch = false) {
    Expected x;
    x.state = state;
    x.reason = std::move(reason);
    x.extendsEpoch = extendsEpoch;
    return x;
}
// For a turn that ends. The transcript is expected to exist even when its text is empty, as for a
// cancelled recording.
Expected settles(O outcome, QString text, QString reason) {
    Expected x;
    x.outcome = outcome;
    x.transcript = std::move(text);
    x.reason = std::move(reason);
    return x;
}

// An aggregate filled in order, with the row's name going to the base. The epoch comes last so
// that rows content with the default can omit it.
struct RuleCase : test::NamedCase {
    VoiceTalkTurn turn;
    C change;
    Expected expected;
    // The qualified name is needed because plain epoch would find this member instead of the
    // builder function.
    std::optional<VoiceTalkEpoch> epoch = ::vellora::epoch();
};

class TalkTurnRules : public ::testing::TestWithParam<RuleCase> {};

// Refusals and successes share one body. A thrown error in a row that expects success is not
// caught here, so the test framework reports it as a failure.
TEST_P(TalkTurnRules, AcceptOnlyTheListedChangesAndSettleAsListed) {
    const RuleCase& c = GetParam();
    const VoiceTalkEpoch* e = c.epoch ? &*c.epoch : nullptr;
    const Expected& x = c.expected;
    // An empty refusal means "no refusal", so a row cannot expect an error with an empty
    // description.
    if (!x.refusal.isEmpty() || x.closed) {
        try {
            applyTalkTurnChange(c.turn, c.change, e);
            ADD_FAILURE() << "the change was accepted";
        } catch (const VoiceTalkError& error) {
            // Closed refusals are checked by kind alone; invalid ones also by sentence, since many
            // different rules share that kind.
            EXPECT_EQ(error.kind(), x.closed ? VoiceTalkError::Kind::closed : VoiceTalkError::Kind::invalid);
            if (!x.closed) {
                EXPECT_EQ(error.description(), x.refusal);
            }
        }
        return;
    }
    const VoiceTalkTurnStep step = applyTalkTurnChange(c.turn, c.change, e);
    // A step may carry a settlement that is not yet applied to its turn. Applying it here lets one
    // set of checks serve both open and finished turns.
    const VoiceTalkTurn after = step.settlement ? settledTalkTurn(step.turn, *step.settlement) : step.turn;
    EXPECT_EQ(after.state, x.state);
    EXPECT_EQ(after.outcome, x.outcome);
    // Presence is compared first and the text only when both exist, because EXPECT_EQ does not
    // stop the test and an empty optional must not be dereferenced.
    EXPECT_EQ(after.transcript.has_value(), x.transcript.has_value());
    if (after.transcript && x.transcript) {
        EXPECT_EQ(after.transcript->text, *x.transcript);
        // Compares the whole item, not just its text, with the one built from the turn as it was
        // before the change.
        EXPECT_EQ(*after.transcript, talkTranscriptItem(c.turn, *x.transcript));
    }
    EXPECT_EQ(after.reason, x.reason);
    EXPECT_EQ(step.epochCheckpoint.has_value(), x.extendsEpoch);
    EXPECT_EQ(after.revision, c.turn.revision) << "revisions are the store's to raise";
}

// These sentences are shared by several rows and must match the rules' wording to the letter. One
// sentence can stand for several conditions, so a row shows that its input is refused, not which
// of those conditions caught it.
const char* reserved = "This audio range does not match its reserved Talk turn.";
const char* ownerSentence = "This audio range does not match the Talk epoch owner.";
const char* thirtyMinutes = "Talk audio must fit within a committed 30-minute PCM16 source.";
const char* utterance = "The complete utterance must fit inside committed audio.";
const char* sectionsSentence = "Assistant speech sections must preserve the complete bounded response exactly.";
const char* nextSection = "Only the next fully played assistant section may be acknowledged.";
const char* interruptionSentence = "Interruption progress must belong to the first incomplete speech section.";
const char* reasonSentence = "A bounded Talk completion or failure reason is required.";
const char* commitFirst = "Commit the complete saved audio range before final transcription.";
const char* retrySentence = "A complete saved audio range is required to retry transcription.";

// Each section is a single "s", so joining count of them equals the text of count repeated letters
// and the 64 and 65 rows differ from a valid response in number alone.
QStringList sections(int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out.append(QStringLiteral("s"));
    return out;
}

// The epoch's 1000 bytes decide these rows. A range naming 800 needs no new checkpoint, 1000 must
// repeat the same digest, and 2000 extends the prefix, which a closed epoch refuses. An
// interrupted epoch still takes a range inside its prefix, while a preparing one is refused even
// with the right owner. The size limit is inclusive: 30 minutes are 1800 seconds, at 48000 bytes
// each 86400000 bytes. The row above it uses 86400002, an even number, so that a split PCM16
// sample cannot be the cause; "oddEnd" tests that separately.
INSTANTIATE_TEST_SUITE_P(
    AudioRange, TalkTurnRules,
    ::testing::Values(
        RuleCase{"insideCommittedPrefix", spoken(S::capturing, false), range(100, 200, 800), moves(S::transcribing)},
        RuleCase{"extendsActiveEpoch", spoken(S::capturing, false), range(100, 200, 2000),
                 moves(S::transcribing, std::nullopt, true)},
        RuleCase{"firstCheckpointOfEpoch", spoken(S::capturing, false), range(100, 200, 200),
                 moves(S::transcribing, std::nullopt, true), epoch(VoiceTalkEpochState::active, std::nullopt)},
        RuleCase{"failedTurnLosesItsReason", spoken(S::failed, false), range(100, 200, 800), moves(S::transcribing)},
        RuleCase{"maximumBytes", spoken(S::capturing, false), range(100, 86400000, 86400000),
                 moves(S::transcribing, std::nullopt, true)},
        RuleCase{"alreadyHasRange", spoken(S::failed, true), range(100, 200, 300), refused(reserved)},
        RuleCase{"otherStart", spoken(S::capturing, false), range(102, 200, 800), refused(reserved)},
        RuleCase{"assistantTurn", assistant(S::generating, 0), range(100, 200, 800), refused(reserved)},
        RuleCase{"otherOwner", spoken(S::capturing, false),
                 range(100, 200, 800, digestA, QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7")), refused(ownerSentence)},
        RuleCase{"preparingEpoch", spoken(S::capturing, false), range(100, 200, 800), refused(ownerSentence),
                 epoch(VoiceTalkEpochState::preparing, std::nullopt)},
        RuleCase{"beyondThirtyMinutes", spoken(S::capturing, false), range(100, 200, 86400002), refused(thirtyMinutes)},
        RuleCase{"oddEnd", spoken(S::capturing, false), range(100, 201, 800), refused(thirtyMinutes)},
        RuleCase{"upperCaseDigest", spoken(S::capturing, false),
                 range(100, 200, 800, digestA, owner, QStringLiteral("A").repeated(64)),
                 refused("A lowercase SHA-256 source digest is required.")},
        RuleCase{"emptyUtterance", spoken(S::capturing, false), range(100, 100, 800), refused(utterance)},
        RuleCase{"endPastCheckpoint", spoken(S::capturing, false), range(100, 400, 300), refused(utterance)},
        RuleCase{"sameBytesOtherDigest", spoken(S::capturing, false), range(100, 200, 1000, digestB),
                 refused("The committed audio digest changed.")},
        RuleCase{"sameBytesSameDigest", spoken(S::capturing, false), range(100, 200, 1000, digestA), moves(S::transcribing)},
        RuleCase{"extendsClosedEpoch", spoken(S::capturing, false), range(100, 200, 2000),
                 refused("An audio range cannot extend a closed epoch's committed prefix."), epoch(VoiceTalkEpochState::closed)},
        RuleCase{"insideInterruptedEpoch", spoken(S::capturing, false), range(100, 200, 800), moves(S::transcribing),
                 epoch(VoiceTalkEpochState::interrupted)}),
    test::caseName);

// Failing a spoken turn leaves it open, with no outcome, so it can fail again or be retried once
// it has a saved range; cancelling settles it with an empty transcript. An empty transcript is a
// valid result. The overlong one is 131072 two-byte letters plus one, 262145 bytes in UTF-8 but
// just 131073 QString units, so it tells a byte limit from a character limit.
INSTANTIATE_TEST_SUITE_P(
    UserAudio, TalkTurnRules,
    ::testing::Values(
        RuleCase{"transcript", spoken(S::transcribing, true), C::userTranscript(QStringLiteral("Buy milk")),
                 settles(O::completed, QStringLiteral("Buy milk"), QStringLiteral("transcribed"))},
        RuleCase{"emptyTranscript", spoken(S::transcribing, true), C::userTranscript(QString()),
                 settles(O::completed, QString(), QStringLiteral("transcribed"))},
        RuleCase{"transcriptTooLong", spoken(S::transcribing, true),
                 C::userTranscript(QString::fromUtf8("\u00e9").repeated(131072) + QStringLiteral("x")), refused(commitFirst)},
        RuleCase{"transcriptWhileCapturing", spoken(S::capturing, false), C::userTranscript(QStringLiteral("x")),
                 refused(commitFirst)},
        RuleCase{"retryWithRange", spoken(S::failed, true), C::retryTranscription(), moves(S::transcribing)},
        RuleCase{"retryWithoutRange", spoken(S::failed, false), C::retryTranscription(), refused(retrySentence)},
        RuleCase{"retryWhileTranscribing", spoken(S::transcribing, true), C::retryTranscription(), refused(retrySentence)},
        RuleCase{"fail", spoken(S::transcribing, true), C::fail(QStringLiteral("engine stopped")),
                 moves(S::failed, QStringLiteral("engine stopped"))},
        RuleCase{"failAgain", spoken(S::failed, true), C::fail(QStringLiteral("again")),
                 moves(S::failed, QStringLiteral("again"))},
        RuleCase{"failWithoutReason", spoken(S::capturing, false), C::fail(QString()), refused(reasonSentence)},
        RuleCase{"cancel", spoken(S::capturing, false), C::cancel(QStringLiteral("user")),
                 settles(O::cancelled, QString(), QStringLiteral("user"))},
        RuleCase{"assistantTextOnSpokenTurn", spoken(S::capturing, false),
                 C::assistantText(QStringLiteral("a"), {QStringLiteral("a")}), refused(sectionsSentence)},
        RuleCase{"finishOnSpokenTurn", spoken(S::capturing, false), C::finishAssistant(QString(), std::nullopt),
                 refused("Only an assistant turn has speech playback to finish.")}),
    test::caseName);

// A settled assistant turn keeps only the sections acknowledged as played: with one of two, the
// transcript is "One." whether it finishes, fails or is cancelled. Finishing counts as completed
// only when both were played, and progress inside a section adds no text. An interruption must
// name the first unplayed section, so after one it is index 1, and after both there is none left
// to name. Sections are compared without Unicode normalisation, so "e" plus a combining accent
// does not equal the single accented letter. An empty section is refused although the joined text
// would still match.
INSTANTIATE_TEST_SUITE_P(
    Assistant, TalkTurnRules,
    ::testing::Values(
        RuleCase{"text", assistant(S::generating, 0),
                 C::assistantText(QStringLiteral("A.B."), {QStringLiteral("A."), QStringLiteral("B.")}), moves(S::ready)},
        RuleCase{"emptyTextWithoutSections", assistant(S::generating, 0), C::assistantText(QString(), {}), moves(S::ready)},
        RuleCase{"sectionsDifferFromText", assistant(S::generating, 0),
                 C::assistantText(QStringLiteral("A. B."), {QStringLiteral("A."), QStringLiteral("B.")}),
                 refused(sectionsSentence)},
        RuleCase{"sectionsOnlyCanonicallyEqual", assistant(S::generating, 0),
                 C::assistantText(QString::fromUtf8("\u00e9"), {QString::fromUtf8("e\u0301")}), refused(sectionsSentence)},
        RuleCase{"emptySection", assistant(S::generating, 0),
                 C::assistantText(QStringLiteral("A"), {QStringLiteral("A"), QString()}), refused(sectionsSentence)},
        RuleCase{"sixtyFourSections", assistant(S::generating, 0),
                 C::assistantText(QStringLiteral("s").repeated(64), sections(64)), moves(S::ready)},
        RuleCase{"sixtyFiveSections", assistant(S::generating, 0),
                 C::assistantText(QStringLiteral("s").repeated(65), sections(65)), refused(sectionsSentence)},
        RuleCase{"textTwice", assistant(S::ready, 0), C::assistantText(QStringLiteral("A"), {QStringLiteral("A")}),
                 refused(sectionsSentence)},
        RuleCase{"firstSection", assistant(S::ready, 0), C::speechSection(0), moves(S::ready)},
        RuleCase{"skippedSection", assistant(S::ready, 0), C::speechSection(1), refused(nextSection)},
        RuleCase{"sectionAfterLast", assistant(S::ready, 2), C::speechSection(2), refused(nextSection)},
        RuleCase{"sectionWhileGenerating", assistant(S::generating, 0), C::speechSection(0), refused(nextSection)},
        RuleCase{"finishAllPlayed", assistant(S::ready, 2), C::finishAssistant(QStringLiteral("done"), std::nullopt),
                 settles(O::completed, QStringLiteral("One. Two."), QStringLiteral("done"))},
        RuleCase{"finishHalfPlayed", assistant(S::ready, 1), C::finishAssistant(QStringLiteral("done"), std::nullopt),
                 settles(O::interrupted, QStringLiteral("One."), QStringLiteral("done"))},
        RuleCase{"finishWithInterruption", assistant(S::ready, 1),
                 C::finishAssistant(QStringLiteral("barge-in"), VoiceTalkSpeechInterruption{1, 9600, 11520000}),
                 settles(O::interrupted, QStringLiteral("One."), QStringLiteral("barge-in"))},
        RuleCase{"interruptionOfPlayedSection", assistant(S::ready, 1),
                 C::finishAssistant(QStringLiteral("barge-in"), VoiceTalkSpeechInterruption{0, 10, 20}),
                 refused(interruptionSentence)},
        RuleCase{"interruptionAfterAllPlayed", assistant(S::ready, 2),
                 C::finishAssistant(QStringLiteral("barge-in"), VoiceTalkSpeechInterruption{2, 10, 20}),
                 refused(interruptionSentence)},
        RuleCase{"interruptionWithoutFrames", assistant(S::ready, 0),
                 C::finishAssistant(QStringLiteral("barge-in"), VoiceTalkSpeechInterruption{0, 0, 0}),
                 refused(interruptionSentence)},
        RuleCase{"interruptionPastItsFrames", assistant(S::ready, 0),
                 C::finishAssistant(QStringLiteral("barge-in"), VoiceTalkSpeechInterruption{0, 21, 20}),
                 refused(interruptionSentence)},
        RuleCase{"finishWhileGenerating", assistant(S::generating, 0),
                 C::finishAssistant(QStringLiteral("stopped"), std::nullopt),
                 settles(O::interrupted, QString(), QStringLiteral("stopped"))},
        RuleCase{"finishWithLongReason", assistant(S::ready, 2),
                 C::finishAssistant(QString::fromUtf8("\u00e9").repeated(512) + QStringLiteral("x"), std::nullopt),
                 refused(reasonSentence)},
        RuleCase{"finishWithBlankReason", assistant(S::ready, 2), C::finishAssistant(QStringLiteral(" "), std::nullopt),
                 settles(O::completed, QStringLiteral("One. Two."), QStringLiteral(" "))},
        RuleCase{"fail", assistant(S::ready, 1), C::fail(QStringLiteral("voice lost")),
                 settles(O::failed, QStringLiteral("One."), QStringLiteral("voice lost"))},
        RuleCase{"cancel", assistant(S::ready, 1), C::cancel(QStringLiteral("user")),
                 settles(O::cancelled, QStringLiteral("One."), QStringLiteral("user"))},
        RuleCase{"retryOnAssistant", assistant(S::ready, 0), C::retryTranscription(), refused(retrySentence)}),
    test::caseName);

// The last two rows send changes that the same turns accept while open, as "insideCommittedPrefix"
// and "firstSection" show, so the refusal comes from the settlement. It must be reported as closed
// rather than as an invalid change.
INSTANTIATE_TEST_SUITE_P(
    Finalized, TalkTurnRules,
    ::testing::Values(RuleCase{"typedFail", typed(), C::fail(QStringLiteral("r")), closed()},
                      RuleCase{"typedCancel", typed(), C::cancel(QStringLiteral("r")), closed()},
                      RuleCase{"settledAudioRange",
                               settledTalkTurn(spoken(S::capturing, false), {QString(), O::cancelled, QStringLiteral("r")}),
                               range(100, 200, 800), closed()},
                      RuleCase{"settledAssistantSection",
                               settledTalkTurn(assistant(S::ready, 0), {QString(), O::cancelled, QStringLiteral("r")}),
                               C::speechSection(0), closed()}),
    test::caseName);

// The table rows all supply an epoch, so the null pointer is tried here. The same turn and range
// succeed with the default epoch, and the error must be of kind missing, not invalid.
TEST(TalkTurnRules, AudioRangeNeedsItsEpoch) {
    try {
        applyTalkTurnChange(spoken(S::capturing, false), range(100, 200, 800), nullptr);
        ADD_FAILURE() << "accepted without an epoch";
    } catch (const VoiceTalkError& error) {
        EXPECT_EQ(error.kind(), VoiceTalkError::Kind::missing);
    }
}

// The table checks only that a checkpoint is reported; this checks its value. The epoch is passed
// as a pointer to const, so the caller learns of the extension through the step: 1000 bytes grow
// to 2000, with the digest taken from the range.
TEST(TalkTurnRules, ExtendingAnEpochReportsItsNewCheckpoint) {
    const VoiceTalkEpoch active = epoch();
    const VoiceTalkTurnStep step = applyTalkTurnChange(spoken(S::capturing, false), range(100, 200, 2000, digestB), &active);
    // ASSERT rather than EXPECT, since the next line dereferences the optional.
    ASSERT_TRUE(step.epochCheckpoint);
    EXPECT_EQ(*step.epochCheckpoint, (VoiceTalkCheckpoint{2000, digestB}));
    EXPECT_EQ(step.turn.audioRange->checkpointBytes, 2000);
}

// A checkpoint may repeat the current one exactly or move forward with a new digest; without a
// current one, even zero bytes are accepted.
TEST(TalkValidators, CheckpointsNeverMoveBackwardOrChangeTheirDigest) {
    const VoiceTalkCheckpoint current{1000, digestA};
    EXPECT_NO_THROW(talkCheckpoint({1000, digestA}, current));
    EXPECT_NO_THROW(talkCheckpoint({1002, digestB}, current));
    EXPECT_NO_THROW(talkCheckpoint({0, digestB}, std::nullopt));
    const QString backward = QStringLiteral("The committed Talk audio prefix cannot move backward or change its digest.");
    // Two ways to break the order: 998 is less than the current 1000, and an equal 1000 with
    // another digest would mean that bytes already committed had changed.
    EXPECT_EQ(test::errorOf<VoiceTalkError>([&] { talkCheckpoint({998, digestA}, current); }), backward);
    EXPECT_EQ(test::errorOf<VoiceTalkError>([&] { talkCheckpoint({1000, digestB}, current); }), backward);
    // 1001 does move forward but is odd, so it would end in the middle of a two-byte sample. The
    // size rule answers here, not the order rule.
    EXPECT_EQ(test::errorOf<VoiceTalkError>([&] { talkCheckpoint({1001, digestA}, current); }), QString::fromUtf8(thirtyMinutes));
    EXPECT_EQ(test::errorOf<VoiceTalkError>([&] {
                  talkCheckpoint({-2, digestA}, std::nullopt);
              }),
              QString::fromUtf8(thirtyMinutes));
    // One digit short of 64.
    EXPECT_EQ(test::errorOf<VoiceTalkError>([&] { talkDigest(digestA.left(63)); }),
              QStringLiteral("A lowercase SHA-256 source digest is required."));
    // The bound is inclusive and counted in bytes: 1024 plain letters pass, while
    // "finishWithLongReason" is refused with 513 characters that take 2 * 512 + 1 = 1025 bytes in
    // UTF-8.
    EXPECT_NO_THROW(talkReason(QStringLiteral("x").repeated(1024)));
    EXPECT_EQ(test::errorOf<VoiceTalkError>([&] { talkReason(QString()); }), QString::fromUtf8(reasonSentence));
}

} // namespace
} // namespace vellora
