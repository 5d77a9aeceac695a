/*
 * Drives voice sessions through the store's event journal, from creation through capture and final
 * transcript items to the saved note. An event carries its own identity and the revision it was
 * built on, and the returned session holds the revision the next event must use. The tests
 * therefore thread that returned value from call to call. Replays, stale revisions, closed
 * sessions and bad items are told apart by the sentence or kind of VoiceJournalError. The last
 * tests edit the database directly to reach states the store's own calls do not produce here.
 */
#include "StoreTestSupport.h"
#include "TestCases.h"

#include "VelloraSupport/CloudError.h"
#include "VelloraSessionCore/VoiceJournalError.h"

#include <QUuid>

namespace vellora::test {
namespace {

using Change = VoiceSessionChange;

// The speaker defaults to user because record mode refuses items from the assistant.
VoiceTranscriptItem item(const QString& id, qint64 sequence, const QString& text,
                         VoiceTranscriptSpeaker speaker = VoiceTranscriptSpeaker::user) {
    return VoiceTranscriptItem{id, sequence, speaker, text};
}

class VoiceJournalTest : public StoreTest {
protected:
    // A random identity makes each call a separate session. It starts at revision 1.
    VoiceSession recording() {
        return store->createVoiceSession(QUuid::createUuid(), VoiceSessionMode::record, QStringLiteral("verbatim-record-v1"));
    }
    // Sends the change against the revision of the session passed in, so callers must hand over
    // the latest returned value or get a conflict. Without an event name it makes a fresh
    // identity, which means two calls with the same change are two events and not a replay.
    VoiceSession apply(const VoiceSession& session, const Change& change, QString event = {}) {
        if (event.isEmpty()) event = QUuid::createUuid().toString(QUuid::WithoutBraces);
        return store->applyVoiceEvent(session.id, event, session.revision, change);
    }
    // A recording moved to inputClosed with the given final items.
    VoiceSession closedWith(const QStringList& texts) {
        VoiceSession session = apply(recording(), Change::capture(VoiceCaptureState::capturing));
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // Each accepted event raises the revision, so the result replaces the session before
            // the next item is sent.
            session = apply(session, Change::finalTranscript(item(QStringLiteral("i%1").arg(i), i, texts[i])));
        }
        return apply(session, Change::capture(VoiceCaptureState::inputClosed));
    }
    // Fails the test unless the body throws VoiceJournalError, then gives back its sentence for
    // comparison.
    QString journalError(const std::function<void()>& body) { return expectThrow<VoiceJournalError>(body).description(); }
};

TEST_F(VoiceJournalTest, theRecordingRoadCreatesOneNoteWithItsReceipt) {
    VoiceSession session = apply(recording(), Change::capture(VoiceCaptureState::capturing));
    const Change final = Change::finalTranscript(item(QStringLiteral("item-0"), 0, QStringLiteral("Hello there")));
    const VoiceSession afterFinal =
        store->applyVoiceEvent(session.id, QStringLiteral("record-final-v1"), session.revision, final);
    session = apply(afterFinal, Change::capture(VoiceCaptureState::inputClosed));
    // The empty title falls back to "Voice note". The 1 is the number of final items the caller
    // expects the transcript to hold.
    const Change save = Change::saveRecording(QString(), 1);
    const VoiceSession saved = store->applyVoiceEvent(session.id, QStringLiteral("record-save-v1"), session.revision, save);

    ASSERT_TRUE(saved.noteReceipt);
    // The note identity is derived from the session's, so a session has one predictable note.
    EXPECT_EQ(saved.noteReceipt->noteID, QStringLiteral("local-voice-") + session.id);
    EXPECT_EQ(saved.noteReceipt->noteRevision, 1);
    EXPECT_EQ(saved.noteReceipt->finalItemCount, 1);
    const auto notes = store->list();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, QStringLiteral("Voice note"));
    EXPECT_EQ(notes[0].body(), QStringLiteral("Hello there"));
    EXPECT_TRUE(notes[0].labels.isEmpty());
    // Compared as exact bytes: the keys are in alphabetical order without spaces, and a change to
    // either breaks this check.
    EXPECT_EQ(notes::JSONValue(notes[0].agentProvenanceJson()).toJson(),
              QByteArray("{\"instructionRevision\":\"verbatim-record-v1\",\"mode\":\"record\",\"sessionId\":\"")
                  + session.id.toUtf8() + "\"}");

    // Retried changes return their first receipts, even after the session moved on.
    EXPECT_EQ(store->applyVoiceEvent(session.id, QStringLiteral("record-save-v1"), session.revision, save), saved);
    // A replay must repeat the revision first sent. Capturing gave 2, the final item was sent on 2
    // and returned 3, so 3 - 1 restores the original request.
    EXPECT_EQ(store->applyVoiceEvent(session.id, QStringLiteral("record-final-v1"), afterFinal.revision - 1, final), afterFinal);
    // Neither replay added a note.
    EXPECT_EQ(count("notes"), 1);
    EXPECT_EQ(store->voiceSession(session.id), saved);
}

TEST_F(VoiceJournalTest, replayIsCheckedBeforeRevisionAndState) {
    VoiceSession session = recording();
    const Change change = Change::capture(VoiceCaptureState::capturing);
    const VoiceSession first = store->applyVoiceEvent(session.id, QStringLiteral("e1"), 1, change);
    store->applyVoiceEvent(session.id, QStringLiteral("e2"), 2, Change::capture(VoiceCaptureState::cancelled));
    // The session is now cancelled and at revision 3, so a revision or state check made first
    // would refuse this retry. Finding the stored event first returns the old result.
    EXPECT_EQ(store->applyVoiceEvent(session.id, QStringLiteral("e1"), 1, change), first);
    // The replay wrote no row of its own.
    EXPECT_EQ(count("voice_events"), 2);

    // The base revision belongs to what an event identity stands for: the same change sent on 2
    // instead of 1 counts as different content.
    EXPECT_EQ(journalError([&] { store->applyVoiceEvent(session.id, QStringLiteral("e1"), 2, change); }),
              QStringLiteral("This recording operation was already used for different content."));
    // Revision 3 is current here, so this refusal comes from the cancelled state alone.
    EXPECT_EQ(journalError([&] {
                  store->applyVoiceEvent(session.id, QStringLiteral("e3"), 3, Change::capture(VoiceCaptureState::capturing));
              }),
              QStringLiteral("This session is closed to further changes. Its saved source has been kept."));
    // This event is both stale and sent to a closed session. The conflict wins, which fixes the
    // order: replay, then revision, then state.
    const auto conflict = expectThrow<VoiceJournalError>(
        [&] { store->applyVoiceEvent(session.id, QStringLiteral("e4"), 1, Change::capture(VoiceCaptureState::paused)); });
    EXPECT_EQ(conflict.kind(), VoiceJournalError::Kind::conflict);
    EXPECT_EQ(conflict.currentRevision(), 3);
}

struct ItemCase : test::NamedCase {
    qint64 sequence;
    // Size in UTF-8 bytes, which the test turns into text of that exact length.
    qsizetype textBytes;
    bool accepted;
};

// Joins the journal helpers with a parameter, so each row runs against a session of its own.
class FinalItemBoundsTest : public VoiceJournalTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(FinalItemBoundsTest, boundsOfSequenceAndText) {
    const ItemCase& row = GetParam();
    VoiceSession session = apply(recording(), Change::capture(VoiceCaptureState::capturing));
    // Multi-byte text: the limit counts UTF-8 bytes, not characters.
    QString text = QString(row.textBytes / 2, QChar(0x00E9));
    // Each é takes two bytes, so an odd size needs one ASCII letter: 262145 becomes 131072 é and
    // an x. That is 131073 characters, far below the limit if characters were counted.
    if (row.textBytes % 2) text += QLatin1Char('x');
    const Change change = Change::finalTranscript(item(QStringLiteral("x"), row.sequence, text));
    if (row.accepted) {
        EXPECT_NO_THROW(apply(session, change));
    } else {
        EXPECT_EQ(journalError([&] { apply(session, change); }),
                  QStringLiteral("This final transcript item is outside the supported recording bounds."));
    }
}

// The rows sit on both sides of each bound: 9999 passes and 10000 fails, 262144 bytes pass and
// 262145 fail. Empty text is accepted as an item; a transcript without speech is refused later, at
// the save.
INSTANTIATE_TEST_SUITE_P(Cases, FinalItemBoundsTest,
                         ::testing::Values(ItemCase{"lastSequenceLargestText", 9999, 262144, true},
                                           ItemCase{"sequence10000", 10000, 1, false}, ItemCase{"negativeSequence", -1, 1, false},
                                           ItemCase{"textOneByteOver", 0, 262145, false}, ItemCase{"emptyText", 0, 0, true}),
                         test::caseName);

TEST_F(VoiceJournalTest, captureMovesFollowTheTransitionTable) {
    const QString unavailable = QStringLiteral("This recording state change is no longer available.");
    VoiceSession session = recording();
    // Input cannot be closed before capture has begun.
    EXPECT_EQ(journalError([&] { apply(session, Change::capture(VoiceCaptureState::inputClosed)); }), unavailable);
    session = apply(session, Change::capture(VoiceCaptureState::capturing));
    // Entering the state a session is already in is refused, not ignored.
    EXPECT_EQ(journalError([&] { apply(session, Change::capture(VoiceCaptureState::capturing)); }), unavailable);
    // Sequence and text are within bounds here. The item is refused because this new session is
    // not capturing, and it gets the same sentence as a bounds error.
    EXPECT_EQ(
        journalError([&] { apply(recording(), Change::finalTranscript(item(QStringLiteral("a"), 0, QStringLiteral("x")))); }),
        QStringLiteral("This final transcript item is outside the supported recording bounds."));
}

TEST_F(VoiceJournalTest, itemsCollideByIdOrSequenceUnlessIdentical) {
    VoiceSession session = apply(recording(), Change::capture(VoiceCaptureState::capturing));
    const Change first = Change::finalTranscript(item(QStringLiteral("a"), 0, QStringLiteral("one")));
    session = apply(session, first);
    session = apply(session, first); // a new event, the same item: no second row
    EXPECT_EQ(count("voice_items"), 1);
    // The repeated item still counts as an event: 1 created, 2 capturing, 3 first item, 4 the same
    // item again.
    EXPECT_EQ(session.revision, 4);
    const QString reused = QStringLiteral("This recording operation was already used for different content.");
    // Same identity and sequence, other text.
    EXPECT_EQ(journalError([&] { apply(session, Change::finalTranscript(item(QStringLiteral("a"), 0, QStringLiteral("two")))); }),
              reused);
    // Same sequence and text, other identity. Either key alone is enough for a collision.
    EXPECT_EQ(journalError([&] { apply(session, Change::finalTranscript(item(QStringLiteral("b"), 0, QStringLiteral("one")))); }),
              reused);
    // Identity b and sequence 1 are both free, so the speaker is the one reason left to refuse.
    EXPECT_EQ(journalError([&] {
                  apply(session, Change::finalTranscript(
                                     item(QStringLiteral("b"), 1, QStringLiteral("x"), VoiceTranscriptSpeaker::assistant)));
              }),
              QStringLiteral("Record mode cannot contain an assistant response."));
}

// One transcript and the save attempted on it. The texts become items i0, i1 and so on, in list
// order.
struct SaveCase : test::NamedCase {
    QStringList texts;
    // When given, it needs an entry for each text, since it is indexed by the text's position.
    std::vector<qint64> sequences; // stored sequences, default 0..n-1
    // The item count claimed by the save, which may differ on purpose from the number of texts.
    qint64 count;
    const char* sentence; // nullptr: saved
};

class SaveRecordingTest : public VoiceJournalTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveRecordingTest, savesOrRefusesTheTranscript) {
    const SaveCase& row = GetParam();
    VoiceSession session = apply(recording(), Change::capture(VoiceCaptureState::capturing));
    for (qsizetype i = 0; i < row.texts.size(); ++i) {
        const qint64 sequence = row.sequences.empty() ? i : row.sequences[std::size_t(i)];
        session = apply(session, Change::finalTranscript(item(QStringLiteral("i%1").arg(i), sequence, row.texts[i])));
    }
    session = apply(session, Change::capture(VoiceCaptureState::inputClosed));
    const Change save = Change::saveRecording(QStringLiteral("Title"), row.count);
    // A null sentence marks a row that must save.
    if (!row.sentence) {
        const VoiceSession saved = apply(session, save);
        ASSERT_TRUE(saved.noteReceipt);
        // Items are joined by a blank line, so "one" and "two" become two Markdown paragraphs.
        EXPECT_EQ(store->list().front().body(), row.texts.join(QStringLiteral("\n\n")));
        EXPECT_EQ(store->list().front().title, QStringLiteral("Title"));
    } else {
        EXPECT_EQ(journalError([&] { apply(session, save); }), QString::fromUtf8(row.sentence));
        EXPECT_EQ(count("notes"), 0);
        // A refused save leaves the whole session as it was, revision included, so the same
        // session value can be used for another attempt.
        EXPECT_EQ(store->voiceSession(session.id), session);
    }
}

// In "gap" the count of 2 matches, but sequences 0 and 2 leave out 1, so matching the count is not
// enough. Too few items has its own sentence, while "extra" (3 stored, 2 claimed) shares the one
// for a gap. In "countZero" the input is closed and an item exists; the claimed count of 0 alone
// causes the refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveRecordingTest,
    ::testing::Values(SaveCase{"twoItems", {QStringLiteral("one"), QStringLiteral("two")}, {}, 2, nullptr},
                      SaveCase{"gap",
                               {QStringLiteral("one"), QStringLiteral("two")},
                               {0, 2},
                               2,
                               "The final transcript is incomplete. Its saved source is still available."},
                      SaveCase{"missing", {QStringLiteral("one")}, {}, 2, "Some final transcript items are still missing."},
                      SaveCase{"extra",
                               {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                               {},
                               2,
                               "The final transcript is incomplete. Its saved source is still available."},
                      SaveCase{"onlySpaces",
                               {QStringLiteral("  "), QStringLiteral(" ")},
                               {},
                               2,
                               "No speech was transcribed. No empty note was created."},
                      SaveCase{"countZero",
                               {QStringLiteral("a")},
                               {},
                               0,
                               "Close the recording input and finish transcription before saving its note."}),
    test::caseName);

TEST_F(VoiceJournalTest, aSavedSessionIsClosedToNewEvents) {
    VoiceSession saved = apply(closedWith({QStringLiteral("text")}), Change::saveRecording(QStringLiteral("T"), 1));
    const QString closed = QStringLiteral("This session is closed to further changes. Its saved source has been kept.");
    EXPECT_EQ(journalError([&] { apply(saved, Change::capture(VoiceCaptureState::cancelled)); }), closed);
    // The content is that of the first save, but apply gives it a new event identity, so it is no
    // replay and meets the closed session.
    EXPECT_EQ(journalError([&] { apply(saved, Change::saveRecording(QStringLiteral("T"), 1)); }), closed);
}

TEST_F(VoiceJournalTest, createAndPageSessions) {
    const QUuid id = QUuid::createUuid();
    const VoiceSession first = store->createVoiceSession(id, VoiceSessionMode::talk, QStringLiteral("rev"));
    // Session identities are lower-case without braces, whatever form the caller's QUuid prints
    // in.
    EXPECT_EQ(first.id, id.toString(QUuid::WithoutBraces).toLower());
    // Creating again with the same identity, mode and instruction revision returns the existing
    // session; a different mode under that identity is refused.
    EXPECT_EQ(store->createVoiceSession(id, VoiceSessionMode::talk, QStringLiteral("rev")), first);
    EXPECT_EQ(journalError([&] { store->createVoiceSession(id, VoiceSessionMode::record, QStringLiteral("rev")); }),
              QStringLiteral("This recording operation was already used for different content."));
    for (int i = 0; i < 3; ++i) recording();
    // An empty identity starts at the first page. Pages are ordered by session identity, not by
    // time.
    const auto page = store->voiceSessions(QString(), 2);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_LT(page[0].id, page[1].id);
    // There are four sessions, one talk and three recordings. The cursor is exclusive, so two
    // remain after the first page.
    EXPECT_EQ(store->voiceSessions(page[1].id, 100).size(), 2u);
    EXPECT_EQ(journalError([&] { store->voiceSessions(QString(), 101); }), QStringLiteral("Read at most 100 sessions per page."));
    // Sequences start at 0, so -1 is the cursor that reads from the beginning and -2 is already
    // out of range.
    for (auto [after, limit] : {std::pair<qint64, qint64>{-2, 1}, {-1, 0}, {-1, 101}}) {
        EXPECT_EQ(journalError([&] { store->voiceItems(first.id, after, limit); }),
                  QStringLiteral("Read at most 100 transcript items per page."));
    }
    EXPECT_TRUE(store->voiceItems(first.id, -1, 100).empty());
    EXPECT_EQ(journalError([&] { store->voiceSession(QStringLiteral("none")); }),
              QStringLiteral("This recording session could not be found."));
}

TEST_F(VoiceJournalTest, anIncompatibleStoredSessionIsRefused) {
    const VoiceSession session = recording();
    // The payload stays valid JSON and just one value changes. The replace matches the stored text
    // exactly, so different spacing or another key name in the payload would leave it untouched
    // and this test would fail.
    exec("UPDATE voice_sessions SET payload = replace(payload, '\"execution\":\"local\"', '\"execution\":\"cloud\"')");
    EXPECT_EQ(journalError([&] { store->voiceSession(session.id); }),
              QStringLiteral("This session needs a compatible version of Vellora. Its source has been kept."));
}

TEST_F(VoiceJournalTest, aPayloadThatDoesNotDecodeFailsWithTheReadersOwnError) {
    const VoiceSession session = recording();
    // The closing brace is missing, so this fails as JSON before any field is looked at.
    exec("UPDATE voice_sessions SET payload = '{\"schemaVersion\":1'");
    EXPECT_THROW(store->voiceSession(session.id), DecodingError);
    store->create(notes::NoteInput(), QStringLiteral("n"));
    // Valid JSON this time, but without the fields of a note. Both failures surface as the
    // reader's own type and are not turned into a VoiceJournalError.
    exec("UPDATE notes SET payload = '{}'");
    EXPECT_THROW(store->list(), notes::JSONError);
}

TEST_F(VoiceJournalTest, aFailedEventRowTakesTheWholeChangeBack) {
    VoiceSession session = apply(recording(), Change::capture(VoiceCaptureState::capturing));
    // Installed after the capture event, because that event inserts a row here as well and would
    // be refused.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON voice_events BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_THROW(apply(session, Change::finalTranscript(item(QStringLiteral("a"), 0, QStringLiteral("x")))), CloudError);
    // No item may remain without its event: a leftover row would make the journal and the
    // transcript disagree.
    EXPECT_EQ(count("voice_items"), 0);
    EXPECT_EQ(store->voiceSession(session.id), session);
}

} // namespace
} // namespace vellora::test
