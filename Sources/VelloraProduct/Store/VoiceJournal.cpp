// The voice session journal: sessions, their final transcript items and
// every change applied to them, each at most once per event identifier.
#include "VelloraProduct/Store/LocalNotesStore.h"

#include "VelloraProduct/Store/NoteEncoding.h"
#include "VelloraProduct/Store/RecordDecoding.h"
#include "VelloraProduct/Store/SqliteStatement.h"
#include "VelloraProduct/Store/StoreErrors.h"
#include "VelloraSessionCore/VoiceText.h"
#include "VelloraSupport/Utf8.h"

#include <QJsonObject>

namespace vellora {

namespace {

// Thrown by the session read when a payload decodes but fails its field checks; the row is left
// untouched.
const QString kIncompatible = QStringLiteral("This session needs a compatible version of Vellora. Its source has been kept.");

// Statement parameters here are strings, so sequences, limits and revisions are passed as decimal
// text; 42 becomes "42".
QString decimal(qint64 value) { return QString::number(value); }

} // namespace

// Creation can be repeated: a second call with the same id, mode and instruction revision returns
// the stored session as it now stands, including changes applied since, and writes nothing. The
// same id with a different mode or revision is refused. Lookup and insert share one transaction.
VoiceSession LocalNotesStore::createVoiceSession(const QUuid& id, VoiceSessionMode mode, const QString& instructionRevision) {
    voiceIdentifier(instructionRevision);
    return transaction([&](Transaction& tx) {
        // The id is stored and compared as text, so one fixed spelling, lower case without braces,
        // keeps one UUID from naming two sessions.
        const QString sessionID = id.toString(QUuid::WithoutBraces).toLower();
        if (auto existing = voiceSession(tx, sessionID)) {
            if (existing->mode != mode || existing->instructionRevision != instructionRevision) store::journalReused();
            return *existing;
        }
        VoiceSession session = VoiceSession::create(sessionID, mode, VoiceExecution::local, instructionRevision, timestamp());
        putVoiceSession(tx, session);
        return session;
    });
}

// Inserts a new session or overwrites the payload of an existing one. It does not compare
// revisions, so the caller has to check the stored session first, in the same transaction, as both
// callers here do.
void LocalNotesStore::putVoiceSession(Db db, const VoiceSession& session) {
    statement(db,
              "INSERT INTO voice_sessions (id,payload) VALUES (?,?) "
              "ON CONFLICT(id) DO UPDATE SET payload=excluded.payload",
              {session.id, voiceJSON(session.toJson())})
        .run();
}

// An absent row gives nullopt, while a row this code cannot work with throws. Callers can
// therefore treat nullopt as "no such session" and never mistake an incompatible one for a free
// id.
std::optional<VoiceSession> LocalNotesStore::voiceSession(Db db, const QString& id) {
    auto row = statement(db, "SELECT payload FROM voice_sessions WHERE id = ?", {id});
    if (!row.step()) return std::nullopt;
    VoiceSession session = store::decodeRecord<VoiceSession>(row.requireText(0));
    // The id inside the payload must match the key it was read under, and revisions start at 1, so
    // a payload that decodes but breaks either rule is refused before a change can build on it.
    if (session.schemaVersion != 1 || session.id != id || session.execution != VoiceExecution::local || session.revision < 1) {
        store::journalInvalid(kIncompatible);
    }
    return session;
}

VoiceSession LocalNotesStore::voiceSession(const QString& id) {
    auto session = voiceSession(connection(), id);
    // The dereference below relies on journalMissing throwing; the other store::journal helpers
    // are used the same way throughout.
    if (!session) store::journalMissing();
    return *session;
}

// Pages by id rather than by offset: pass the last id of one page as afterID to get the next. The
// order is that of the id text, not of creation time.
std::vector<VoiceSession> LocalNotesStore::voiceSessions(const QString& afterID, qint64 limit) {
    if (limit < 1 || limit > 100) store::journalInvalid(QStringLiteral("Read at most 100 sessions per page."));
    Db db = connection();
    QStringList ids;
    {
        // Only ids are collected here; each session is then loaded through voiceSession, so a
        // listed session passes the same checks as one read alone. One incompatible session
        // therefore fails the whole page.
        auto rows = statement(db, "SELECT id FROM voice_sessions WHERE id > ? ORDER BY id LIMIT ?", {afterID, decimal(limit)});
        while (rows.step()) ids.append(rows.requireText(0));
    }
    std::vector<VoiceSession> out;
    for (const QString& id : ids) {
        auto session = voiceSession(db, id);
        if (!session) store::throwStorageFailure();
        out.push_back(std::move(*session));
    }
    return out;
}

std::vector<VoiceTranscriptItem> LocalNotesStore::voiceItems(const QString& sessionID, qint64 afterSequence, qint64 limit) {
    // Sequences start at 0 and the query takes those above afterSequence, so -1 reads from the
    // first item and is the lowest value accepted.
    if (afterSequence < -1 || limit < 1 || limit > 100) {
        store::journalInvalid(QStringLiteral("Read at most 100 transcript items per page."));
    }
    Db db = connection();
    // Without this check an unknown session would look like one that has no items yet.
    if (!voiceSession(db, sessionID)) store::journalMissing();
    return voiceItems(db, sessionID, afterSequence, limit);
}

// Reads one page without checking the bounds or the session, which is left to the caller. Saving a
// recording calls it with its own transaction.
std::vector<VoiceTranscriptItem> LocalNotesStore::voiceItems(Db db, const QString& sessionID, qint64 afterSequence,
                                                             qint64 limit) {
    std::vector<VoiceTranscriptItem> out;
    auto rows = statement(db,
                          "SELECT payload FROM voice_items WHERE session_id = ? AND sequence > ? "
                          "ORDER BY sequence LIMIT ?",
                          {sessionID, decimal(afterSequence), decimal(limit)});
    while (rows.step()) out.push_back(store::decodeRecord<VoiceTranscriptItem>(rows.requireText(0)));
    return out;
}

VoiceSession LocalNotesStore::applyVoiceEvent(const QString& sessionID, const QString& eventID, qint64 baseRevision,
                                              const VoiceSessionChange& change) {
    return transaction(
        [&](Transaction& tx) { return applyVoiceEvent(tx, sessionID, eventID, baseRevision, change, std::nullopt); });
}

// The order of steps matters. The request is fingerprinted, then a replay is answered from its
// receipt, and only then are the revision and the closed state checked. A retry of an applied
// event carries an outdated base revision, so checking that first would turn a harmless retry into
// a conflict. The change, the new session payload and the receipt are written in one transaction.
// A caller that already holds a transaction can name a talk turn whose id and sequence the
// transcript item may use.
VoiceSession LocalNotesStore::applyVoiceEvent(Transaction& tx, const QString& sessionID, const QString& eventID,
                                              qint64 baseRevision, const VoiceSessionChange& change,
                                              const std::optional<QString>& reservedTalkTurnID) {
    voiceIdentifier(eventID);
    // Base revision and change are hashed together, as in "3:" followed by the change's JSON. The
    // same event id sent with another change or another base revision thus gives a different hash
    // and is refused as reused.
    const QString request = hash(decimal(baseRevision) + QLatin1Char(':') + voiceJSON(change.toJson()));

    auto stored = voiceSession(tx, sessionID);
    if (!stored) store::journalMissing();
    VoiceSession session = *stored;

    {
        auto replay =
            statement(tx, "SELECT request,receipt FROM voice_events WHERE session_id = ? AND event_id = ?", {sessionID, eventID});
        if (replay.step()) {
            const QString storedRequest = replay.requireText(0);
            const QString receipt = replay.requireText(1);
            if (storedRequest != request) store::journalReused();
            // Returns the session as it was right after the event was first applied, even if later
            // events have moved it on.
            return store::decodeRecord<VoiceSession>(receipt);
        }
    }

    if (session.revision != baseRevision) store::journalConflict(session.revision);
    // A cancelled session or one whose note is saved takes no new events; replays of earlier ones
    // were already answered above.
    if (session.capture == VoiceCaptureState::cancelled || session.noteReceipt) store::journalClosed();

    std::visit(record::Overloaded{
                   [&](const VoiceSessionChange::Capture& capture) {
                       if (!allows(session.capture, capture.state)) {
                           store::journalInvalid(QStringLiteral("This recording state change is no longer available."));
                       }
                       // A talk conversation can be cancelled only once no epoch is preparing or
                       // active and every turn is finalized. The UNION with LIMIT 1 stops at the
                       // first row that stands in the way.
                       if (session.mode == VoiceSessionMode::talk && capture.state == VoiceCaptureState::cancelled) {
                           auto unsettled = statement(tx,
                                                      "SELECT 1 FROM voice_talk_epochs WHERE session_id=? AND state IN "
                                                      "('preparing','active') UNION ALL SELECT 1 FROM voice_talk_turns WHERE "
                                                      "session_id=? AND state!='finalized' LIMIT 1",
                                                      {sessionID, sessionID});
                           if (unsettled.step()) {
                               store::journalInvalid(QStringLiteral("Close Talk audio and settle or cancel its pending turns "
                                                                    "before cancelling the conversation."));
                           }
                       }
                       session.capture = capture.state;
                   },
                   [&](const VoiceSessionChange::FinalTranscript& transcript) {
                       const VoiceTranscriptItem& item = transcript.item;
                       voiceIdentifier(item.id);
                       // Items are still accepted after the input has closed, since only the
                       // preparing state is refused here. The sequence range 0 to 9999 matches the
                       // limit of 10000 items when saving.
                       if (session.capture == VoiceCaptureState::preparing || item.sequence < 0 || item.sequence > 9999
                           || utf8::byteLength(item.text) > 262144) {
                           store::journalInvalid(
                               QStringLiteral("This final transcript item is outside the supported recording bounds."));
                       }
                       if (session.mode == VoiceSessionMode::record && item.speaker != VoiceTranscriptSpeaker::user) {
                           store::journalInvalid(QStringLiteral("Record mode cannot contain an assistant response."));
                       }
                       {
                           auto turns = statement(tx,
                                                  "SELECT turn_id FROM voice_talk_turns WHERE session_id=? AND "
                                                  "(turn_id=? OR sequence=?)",
                                                  {sessionID, item.id, decimal(item.sequence)});
                           // One turn may hold the id and another the sequence:
                           // every matching turn must be the reserved turn itself.
                           while (turns.step()) {
                               const QString turnID = turns.requireText(0);
                               // A change that arrives without a reserved turn, as through the
                               // public overload, fails on any match, so it cannot take an id or
                               // sequence that a talk turn holds.
                               if (!reservedTalkTurnID || *reservedTalkTurnID != item.id || turnID != item.id) {
                                   store::journalReused();
                               }
                           }
                       }
                       const QString itemJson = voiceJSON(item.toJson());
                       bool present = false;
                       {
                           // Every colliding row must be this very item: one row may
                           // carry the id and another the sequence.
                           auto items = statement(tx,
                                                  "SELECT payload FROM voice_items WHERE session_id = ? AND "
                                                  "(item_id = ? OR sequence = ?)",
                                                  {sessionID, item.id, decimal(item.sequence)});
                           while (items.step()) {
                               if (items.requireText(0) != itemJson) store::journalReused();
                               present = true;
                           }
                       }
                       // An identical item sent under a new event id is not inserted twice, but
                       // the event still counts: the revision advances and a receipt is stored.
                       if (!present) {
                           statement(tx, "INSERT INTO voice_items (session_id,item_id,sequence,payload) VALUES (?,?,?,?)",
                                     {sessionID, item.id, decimal(item.sequence), itemJson})
                               .run();
                       }
                   },
                   [&](const VoiceSessionChange::SaveRecording& save) {
                       const QString incomplete =
                           QStringLiteral("The final transcript is incomplete. Its saved source is still available.");
                       if (session.mode != VoiceSessionMode::record || session.capture != VoiceCaptureState::inputClosed
                           || save.finalItemCount < 1 || save.finalItemCount > 10000 || utf8::byteLength(save.title) > 4096) {
                           store::journalInvalid(
                               QStringLiteral("Close the recording input and finish transcription before saving its note."));
                       }
                       QStringList texts;
                       qint64 accepted = 0;
                       qint64 total = 0;
                       qint64 after = -1;
                       // Reads the transcript in pages of 100 until one comes back empty. With 250
                       // items the pages hold 100, 100, 50 and 0, and each starts after the last
                       // sequence of the one before.
                       for (;;) {
                           const std::vector<VoiceTranscriptItem> page = voiceItems(tx, sessionID, after, 100);
                           if (page.empty()) break;
                           for (const VoiceTranscriptItem& item : page) {
                               // The number accepted so far is also the next sequence expected, so
                               // a gap fails at once: with 0, 1 and 3 stored, item 3 meets an
                               // expected 2.
                               if (item.sequence != accepted || item.sequence >= save.finalItemCount
                                   || item.speaker != VoiceTranscriptSpeaker::user) {
                                   store::journalInvalid(incomplete);
                               }
                               // Two bytes per item cover the blank line that joins the texts.
                               // Eight items of 262144 bytes come to 2097168 and exceed the limit;
                               // seven fit.
                               total += utf8::byteLength(item.text) + 2;
                               if (total > 2097152) {
                                   store::journalInvalid(QStringLiteral(
                                       "This transcript needs to be split into multiple notes. Its source has been kept."));
                               }
                               texts.append(item.text);
                               ++accepted;
                           }
                           after = page.back().sequence;
                       }
                       // Catches a missing tail, which the loop cannot see: with 0 to 2 stored and
                       // a final count of 5, only 3 were accepted.
                       if (accepted != save.finalItemCount) {
                           store::journalInvalid(QStringLiteral("Some final transcript items are still missing."));
                       }
                       const QString body = texts.join(QStringLiteral("\n\n"));
                       if (voicetext::isBlank(body)) {
                           store::journalInvalid(QStringLiteral("No speech was transcribed. No empty note was created."));
                       }
                       const QString key = QStringLiteral("voice-") + session.id;
                       // The note key comes from the session id, so a session has one possible
                       // note. If a note already exists under that id, saving is refused rather
                       // than linked to it.
                       if (get(tx, QStringLiteral("local-") + key)) store::journalReused();

                       QJsonObject provenance;
                       provenance.insert(QStringLiteral("sessionId"), session.id);
                       provenance.insert(QStringLiteral("instructionRevision"), session.instructionRevision);
                       provenance.insert(QStringLiteral("mode"), QStringLiteral("record"));
                       notes::NoteInput input =
                           store::noteInput(save.title.isEmpty() ? QStringLiteral("Voice note") : save.title, body, std::nullopt);
                       store::setProvenance(input, provenance);
                       // The note is created in the same transaction as the session update, so a
                       // later failure leaves neither a note without a receipt nor a receipt
                       // without a note.
                       const notes::Note note = create(tx, input, key);
                       session.noteReceipt = VoiceNoteReceipt{note.id, note.revision, save.finalItemCount};
                   },
               },
               change.value);

    // Equal to the stored revision plus one, as the check above made both the same. Every applied
    // event advances it by exactly one.
    session.revision = baseRevision + 1;
    session.updatedAt = timestamp();
    putVoiceSession(tx, session);
    // The receipt is the session after the change, revision included, so it has to be built after
    // the fields above are set.
    statement(tx, "INSERT INTO voice_events (session_id,event_id,request,receipt) VALUES (?,?,?,?)",
              {sessionID, eventID, request, voiceJSON(session.toJson())})
        .run();
    return session;
}

} // namespace vellora
