/*
 * Pins the stored JSON form and the rules of a recording session and of the changes applied to it.
 * Records are written to exact text, read back and compared, so a renamed key, a reordered key or
 * a looser reader shows up as a failure. The capture states are checked separately, first for
 * which moves are allowed and then for which states call for recovery. The last test fixes the
 * user-facing sentences of the journal errors.
 */
#include "SessionCoreTestSupport.h"
#include "TestCases.h"
#include "VelloraSessionCore/VoiceJournalError.h"
#include "VelloraSessionCore/VoiceSession.h"
#include "VelloraSessionCore/VoiceSessionChange.h"

#include <set>

namespace vellora {
namespace {

using test::decode;
using test::errorOf;
using test::roundTrip;
using test::text;

// Returns a fresh value on each call, so tests may change the fields freely. The single timestamp
// passed in fills both createdAt and updatedAt.
VoiceSession sampleSession() {
    return VoiceSession::create(QStringLiteral("3f2a1c7e-0b5d-4e8f-9a61-2c4d6e8f0a1b"), VoiceSessionMode::record,
                                VoiceExecution::local, QStringLiteral("verbatim-record-v1"),
                                QStringLiteral("2026-01-31T09:15:02.125Z"));
}

TEST(VoiceSession, NewSessionStartsPreparingAtRevisionOneWithoutReceipt) {
    const VoiceSession session = sampleSession();
    // Keys come out in sorted order, and a session with no receipt leaves the noteReceipt key out
    // instead of writing null. The revision and schemaVersion are not passed to create, which
    // starts both at 1.
    EXPECT_EQ(text(session),
              QByteArray(R"({"capture":"preparing","createdAt":"2026-01-31T09:15:02.125Z","execution":"local",)"
                         R"("id":"3f2a1c7e-0b5d-4e8f-9a61-2c4d6e8f0a1b","instructionRevision":"verbatim-record-v1",)"
                         R"("mode":"record","revision":1,"schemaVersion":1,"updatedAt":"2026-01-31T09:15:02.125Z"})"));
    EXPECT_TRUE(session.needsCaptureRecovery());
}

TEST(VoiceSession, SavedSessionRoundTripsWithItsReceipt) {
    VoiceSession session = sampleSession();
    session.mode = VoiceSessionMode::talk;
    session.execution = VoiceExecution::cloud;
    session.capture = VoiceCaptureState::inputClosed;
    session.revision = 9;
    session.updatedAt = QStringLiteral("2026-01-31T09:20:00.000Z");
    session.noteReceipt = VoiceNoteReceipt{QStringLiteral("local-voice-x/y"), 3, 12};
    EXPECT_EQ(roundTrip(session), session);
    // Inside the raw literal \/ is two characters: stored records escape the slash in the note id.
    // Dropping that escape would still read back equal but would change the saved bytes.
    EXPECT_TRUE(text(session).contains(R"("noteReceipt":{"finalItemCount":12,"noteID":"local-voice-x\/y","noteRevision":3})"));

    VoiceSession other = session;
    // Equality covers the receipt's presence as well as its contents: first it is removed, then it
    // returns with only the note revision changed from 3 to 4.
    other.noteReceipt.reset();
    EXPECT_NE(other, session);
    other.noteReceipt = VoiceNoteReceipt{QStringLiteral("local-voice-x/y"), 4, 12};
    EXPECT_NE(other, session);
}

TEST(VoiceSession, ReaderIgnoresUnknownKeysAndTreatsNullReceiptAsAbsent) {
    // The timestamps are just "a" and "b", which shows that the reader takes them as text and does
    // not check a date format. The extra key may hold any JSON value, here an array.
    const auto session =
        decode<VoiceSession>(R"({"capture":"paused","createdAt":"a","execution":"local","id":"s","instructionRevision":"r",)"
                             R"("mode":"talk","revision":2,"schemaVersion":1,"updatedAt":"b","noteReceipt":null,"extra":[1]})");
    EXPECT_FALSE(session.noteReceipt.has_value());
    EXPECT_EQ(session.capture, VoiceCaptureState::paused);
    EXPECT_EQ(session.mode, VoiceSessionMode::talk);
}

TEST(VoiceSession, ReaderRefusesMissingKeysWrongTypesAndUnknownRawValues) {
    // Each entry breaks one thing in an otherwise readable session. In order: capture is missing,
    // revision is a string, revision is a fraction, the capture state has a capital letter, the
    // execution value is unknown, and id is null. Null is accepted for the optional receipt but
    // not for a required key.
    const char* broken[] = {
        R"({"createdAt":"a","execution":"local","id":"s","instructionRevision":"r","mode":"talk","revision":2,"schemaVersion":1,"updatedAt":"b"})",
        R"({"capture":"paused","createdAt":"a","execution":"local","id":"s","instructionRevision":"r","mode":"talk","revision":"2","schemaVersion":1,"updatedAt":"b"})",
        R"({"capture":"paused","createdAt":"a","execution":"local","id":"s","instructionRevision":"r","mode":"talk","revision":2.5,"schemaVersion":1,"updatedAt":"b"})",
        R"({"capture":"Paused","createdAt":"a","execution":"local","id":"s","instructionRevision":"r","mode":"talk","revision":2,"schemaVersion":1,"updatedAt":"b"})",
        R"({"capture":"paused","createdAt":"a","execution":"edge","id":"s","instructionRevision":"r","mode":"talk","revision":2,"schemaVersion":1,"updatedAt":"b"})",
        R"({"capture":"paused","createdAt":"a","execution":"local","id":null,"instructionRevision":"r","mode":"talk","revision":2,"schemaVersion":1,"updatedAt":"b"})",
    };
    // Printing the JSON tells which entry was wrongly accepted, since the entries have no names.
    for (const char* json : broken) EXPECT_THROW(decode<VoiceSession>(json), DecodingError) << json;
}

TEST(VoiceSession, TranscriptItemTextsCompareByCanonicalEquivalence) {
    const VoiceTranscriptItem composed{QStringLiteral("i1"), 0, VoiceTranscriptSpeaker::user, QString::fromUtf8("caf\u00e9")};
    VoiceTranscriptItem decomposed = composed;
    decomposed.text = QString::fromUtf8("cafe\u0301");
    // Equality treats the composed and the decomposed spelling as the same text, but writing does
    // not normalize. Two equal items can therefore have different stored bytes, so comparing bytes
    // is not a substitute for comparing items.
    EXPECT_EQ(composed, decomposed);
    EXPECT_NE(text(composed), text(decomposed));
    EXPECT_EQ(text(composed), QByteArray("{\"id\":\"i1\",\"sequence\":0,\"speaker\":\"user\",\"text\":\"caf\xc3\xa9\"}"));
}

TEST(VoiceSession, EnumerationsConvertOnlyFromTheirExactRawValues) {
    EXPECT_EQ(fromRawValue<VoiceCaptureState>(u"inputClosed"), VoiceCaptureState::inputClosed);
    EXPECT_EQ(rawValue(VoiceTranscriptSpeaker::assistant), QStringLiteral("assistant"));
    // Matching is case-sensitive, and a miss gives an empty optional, not an exception. The
    // readers are what turn such a miss into a DecodingError.
    EXPECT_FALSE(fromRawValue<VoiceCaptureState>(u"inputclosed"));
    EXPECT_FALSE(fromRawValue<VoiceSessionMode>(u""));
    EXPECT_EQ(fromRawValue<VoiceExecution>(u"cloud"), VoiceExecution::cloud);
}

// The capture-state table: every pair of states, allowed exactly where listed.
TEST(VoiceCaptureState, AllowsExactlyTheListedMoves) {
    using S = VoiceCaptureState;
    // Closed input and cancellation are final: neither appears on the left of a pair. An
    // interrupted session may go back to capturing, while a preparing one can neither pause nor
    // close its input. Staying in the same state is not listed, so it counts as a refused move.
    const std::set<std::pair<S, S>> allowed = {
        {S::preparing, S::capturing},     {S::preparing, S::interrupted}, {S::preparing, S::cancelled},
        {S::capturing, S::paused},        {S::capturing, S::inputClosed}, {S::capturing, S::interrupted},
        {S::capturing, S::cancelled},     {S::paused, S::capturing},      {S::paused, S::inputClosed},
        {S::paused, S::interrupted},      {S::paused, S::cancelled},      {S::interrupted, S::capturing},
        {S::interrupted, S::inputClosed}, {S::interrupted, S::cancelled},
    };
    // Walks the type's own list of raw values, so a state added there is tested at once and is
    // expected to refuse its moves until they are listed above.
    for (const auto& [from, fromName] : RawValues<S>::cases) {
        for (const auto& [to, toName] : RawValues<S>::cases) {
            EXPECT_EQ(allows(from, to), allowed.count({from, to}) == 1) << fromName << " -> " << toName;
        }
    }
}

TEST(VoiceCaptureState, RecoveryIsNeededOnlyWhileTheInputWasNeverClosed) {
    using S = VoiceCaptureState;
    // An interrupted session does not ask for recovery although it may still resume capturing.
    // Recovery concerns sessions whose saved state still says preparing, capturing or paused.
    const std::pair<S, bool> table[] = {{S::preparing, true},    {S::capturing, true},    {S::paused, true},
                                        {S::inputClosed, false}, {S::interrupted, false}, {S::cancelled, false}};
    for (const auto& [state, needed] : table) {
        VoiceSession session = sampleSession();
        session.capture = state;
        EXPECT_EQ(session.needsCaptureRecovery(), needed) << rawValue(state).toStdString();
    }
}

// Holds one change beside its exact text, so a single case can check writing and reading.
struct ChangeCase : test::NamedCase {
    VoiceSessionChange change;
    const char* json;
};

class VoiceSessionChangeForm : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(VoiceSessionChangeForm, WritesTheOneKeyFormAndReadsItBack) {
    const ChangeCase& c = GetParam();
    // The written text must match byte for byte, which fixes key order and slash escaping; reading
    // alone would let both drift.
    EXPECT_EQ(text(c.change), QByteArray(c.json));
    EXPECT_EQ(decode<VoiceSessionChange>(c.json), c.change);
}

// A change is an object with one key, the name of its case. A lone unnamed value sits under "_0",
// while named values use their own names in sorted order, so finalItemCount comes before title
// even though it is passed second.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceSessionChangeForm,
    ::testing::Values(
        ChangeCase{"capture", VoiceSessionChange::capture(VoiceCaptureState::inputClosed), R"({"capture":{"_0":"inputClosed"}})"},
        ChangeCase{"finalTranscript",
                   VoiceSessionChange::finalTranscript({QStringLiteral("item-1"), 4, VoiceTranscriptSpeaker::assistant,
                                                        QStringLiteral("a/b")}),
                   R"({"finalTranscript":{"_0":{"id":"item-1","sequence":4,"speaker":"assistant","text":"a\/b"}}})"},
        ChangeCase{"saveRecording", VoiceSessionChange::saveRecording(QStringLiteral("Groceries"), 3),
                   R"({"saveRecording":{"finalItemCount":3,"title":"Groceries"}})"}),
    test::caseName);

TEST(VoiceSessionChange, ReaderNeedsExactlyOneCaseKey) {
    const QString oneKey = QStringLiteral("Invalid number of keys found, expected one.");
    EXPECT_EQ(errorOf<DecodingError>([] { decode<VoiceSessionChange>("{}"); }), oneKey);
    // Two known case keys are as ambiguous as none, and both give the same sentence.
    EXPECT_EQ(errorOf<DecodingError>([] {
                  decode<VoiceSessionChange>(R"({"capture":{"_0":"paused"},"saveRecording":{"finalItemCount":1,"title":"t"}})");
              }),
              oneKey);
    // Only known case names are counted. The unrelated "note" key is ignored, so one known key
    // remains and the change is read.
    EXPECT_EQ(decode<VoiceSessionChange>(R"({"capture":{"_0":"paused"},"note":1})"),
              VoiceSessionChange::capture(VoiceCaptureState::paused));
    // These four have exactly one case key and fail on what it holds: an unknown state, a bare
    // string where an object is needed, an array in place of a transcript item, and a missing
    // finalItemCount.
    EXPECT_THROW(decode<VoiceSessionChange>(R"({"capture":{"_0":"stopped"}})"), DecodingError);
    EXPECT_THROW(decode<VoiceSessionChange>(R"({"capture":"paused"})"), DecodingError);
    EXPECT_THROW(decode<VoiceSessionChange>(R"({"finalTranscript":{"_0":[]}})"), DecodingError);
    EXPECT_THROW(decode<VoiceSessionChange>(R"({"saveRecording":{"title":"t"}})"), DecodingError);
}

TEST(VoiceSessionChange, EqualityNeedsTheSameCaseAndValues) {
    EXPECT_NE(VoiceSessionChange::capture(VoiceCaptureState::paused), VoiceSessionChange::capture(VoiceCaptureState::capturing));
    EXPECT_NE(VoiceSessionChange::saveRecording(QStringLiteral("t"), 1),
              VoiceSessionChange::saveRecording(QStringLiteral("t"), 2));
    // The title is compared by canonical equivalence too: the single letter equals A followed by a
    // combining ring.
    EXPECT_EQ(VoiceSessionChange::saveRecording(QString::fromUtf8("\u00c5"), 1),
              VoiceSessionChange::saveRecording(QString::fromUtf8("A\u030a"), 1));
}

TEST(VoiceJournalError, DescribesEachCaseWithItsSentence) {
    // An invalid error carries its own sentence and returns it unchanged; the other kinds have
    // fixed ones.
    EXPECT_EQ(VoiceJournalError::invalid(QStringLiteral("A valid recording operation identity is required.")).description(),
              QStringLiteral("A valid recording operation identity is required."));
    const VoiceJournalError conflict = VoiceJournalError::conflict(42);
    EXPECT_EQ(conflict.currentRevision(), 42);
    EXPECT_EQ(conflict.kind(), VoiceJournalError::Kind::conflict);
    EXPECT_EQ(conflict.description(), QStringLiteral("This session changed in another window. Refresh before continuing."));
    // The current revision is meant for code, through currentRevision, and stays out of the
    // sentence shown to people.
    EXPECT_FALSE(conflict.description().contains(QStringLiteral("42")));
    EXPECT_EQ(VoiceJournalError::missing().description(), QStringLiteral("This recording session could not be found."));
    EXPECT_EQ(VoiceJournalError::reusedIdentity().description(),
              QStringLiteral("This recording operation was already used for different content."));
    EXPECT_EQ(VoiceJournalError::closed().description(),
              QStringLiteral("This session is closed to further changes. Its saved source has been kept."));
}

} // namespace
} // namespace vellora
