// The talk store: audio epochs, turns and the idempotent journal of every
// talk operation of the conversations held in the local library.
#include "VelloraProduct/Store/LocalNotesStore.h"

#include "VelloraProduct/Store/RecordDecoding.h"
#include "VelloraProduct/Store/SqliteStatement.h"
#include "VelloraProduct/Store/StoreErrors.h"
#include "VelloraSessionCore/VoiceInstructionRevision.h"
#include "VelloraSessionCore/VoiceTalkTurnRules.h"
#include "VelloraSupport/Utf8.h"

#include <QUuid>

namespace vellora {

namespace {

// Thirty minutes is 1,800 seconds, so this limit allows 48,000 bytes a second, or 24,000 samples
// of two bytes each.
constexpr qint64 kMaxSourceBytes = 86400000;
const QString kPcmBounds = QStringLiteral("Talk audio must fit within a committed 30-minute PCM16 source.");

QString decimal(qint64 value) { return QString::number(value); }

// An offset must be even because a PCM16 sample takes two bytes, and an odd one would split a
// sample. The limit itself is a valid offset, since a range may end there.
bool validPcmOffset(qint64 bytes) { return bytes >= 0 && bytes <= kMaxSourceBytes && bytes % 2 == 0; }

// Accepts 1 to 64 UTF-8 bytes of letters, marks, numbers and hyphens. "en-US" passes, while
// "en_US" fails because the underscore is punctuation. This checks the form only, not whether the
// language exists.
void validateLanguage(const QString& language) {
    const qsizetype bytes = utf8::byteLength(language);
    bool valid = bytes >= 1 && bytes <= 64;
    for (char32_t scalar : language.toUcs4()) {
        if (!valid) break;
        if (scalar == U'-') continue;
        switch (QChar::category(scalar)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
            break;
        default:
            valid = false;
        }
    }
    if (!valid) store::talkInvalid(QStringLiteral("A bounded speech language identifier is required."));
}

} // namespace

// ---- Shared pieces ----------------------------------------------------------

void LocalNotesStore::talkUUID(const QString& text) {
    // QUuid gives a null value both for text it cannot parse and for the all-zero UUID, so the
    // text itself has to tell the two apart.
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000")) {
        store::talkInvalid(QStringLiteral("Talk epochs and owner tokens must use canonical UUID identities."));
    }
    // QUuid also parses braces and capital letters. Comparing with the lowercase form without
    // braces leaves one spelling per UUID, which matters because ids and tokens are later compared
    // as plain strings.
    if (uuid.toString(QUuid::WithoutBraces).toLower() != text) {
        store::talkInvalid(QStringLiteral("Talk epochs and owner tokens must use canonical UUID identities."));
    }
}

// Looks an event up in the journal. A new event gives nullopt, a repeat of the same request gives
// the saved receipt, and the same event id with another request is refused. Callers ask this
// before they check any state, so a retry gets its first answer even if the session has since
// closed or the revision has moved on.
std::optional<QJsonObject> LocalNotesStore::talkReplay(Db db, const QString& sessionID, const QString& eventID,
                                                       const QString& request) {
    voiceIdentifier(eventID);
    auto row =
        statement(db, "SELECT request,receipt FROM voice_talk_events WHERE session_id=? AND event_id=?", {sessionID, eventID});
    if (!row.step()) return std::nullopt;
    const QString stored = row.requireText(0);
    const QString receipt = row.requireText(1);
    // Both sides are digests of the full argument list, so a change in one argument is enough to
    // make the reuse an error.
    if (stored != request) store::talkReused();
    return record::object(record::parse(receipt.toUtf8()), QStringLiteral("receipt"));
}

// Must run in the same transaction as the change it records. If the change were saved without its
// entry, a retry would be treated as new; an entry without its change would replay a result that
// was never stored.
void LocalNotesStore::insertTalkEvent(Db db, const QString& sessionID, const QString& eventID, const QString& request,
                                      const QString& receipt) {
    statement(db, "INSERT INTO voice_talk_events(session_id,event_id,request,receipt) VALUES (?,?,?,?)",
              {sessionID, eventID, request, receipt})
        .run();
}

// The gate the talk writes pass before touching epochs or turns. A session in another mode is
// reported as missing, and a cancelled one is closed to everything. Closed input blocks only
// callers that pass acceptingInput, so work already under way can still be ended or settled
// afterwards.
VoiceSession LocalNotesStore::talkSession(Db db, const QString& sessionID, bool acceptingInput) {
    auto session = voiceSession(db, sessionID);
    if (!session || session->mode != VoiceSessionMode::talk) store::talkMissing();
    instructions(db, session->instructionRevision);
    if (session->capture == VoiceCaptureState::cancelled) store::talkClosed();
    if (acceptingInput && session->capture == VoiceCaptureState::inputClosed) store::talkClosed();
    return *session;
}

// ---- Epochs -------------------------------------------------------------------

VoiceTalkEpoch LocalNotesStore::talkEpoch(Db db, const QString& sessionID, const QString& epochID) {
    auto row = statement(db, "SELECT payload FROM voice_talk_epochs WHERE session_id=? AND epoch_id=?", {sessionID, epochID});
    if (!row.step()) store::talkMissing();
    VoiceTalkEpoch epoch = store::decodeRecord<VoiceTalkEpoch>(row.requireText(0));
    // The payload repeats the identity held in the key columns, so a row whose two copies disagree
    // is rejected instead of being used under the wrong session or epoch.
    if (epoch.id != epochID || epoch.sessionID != sessionID || epoch.revision <= 0) {
        store::talkInvalid(QStringLiteral("This Talk epoch could not be validated."));
    }
    return epoch;
}

VoiceTalkEpoch LocalNotesStore::talkEpoch(const QString& sessionID, const QString& epochID) {
    return talkEpoch(connection(), sessionID, epochID);
}

// Inserts a new epoch or updates a saved one. An update changes only the state and the payload, so
// the order column keeps its first value. The state is stored beside the payload so that SQL can
// find open epochs without decoding them.
void LocalNotesStore::putTalkEpoch(Db db, const VoiceTalkEpoch& epoch) {
    statement(db,
              "INSERT INTO voice_talk_epochs(session_id,epoch_id,epoch_order,state,payload) VALUES (?,?,?,?,?) "
              "ON CONFLICT(session_id,epoch_id) DO UPDATE SET state=excluded.state,payload=excluded.payload",
              {epoch.sessionID, epoch.id, decimal(epoch.order), rawValue(epoch.state), voiceJSON(epoch.toJson())})
        .run();
}

// Reads one page in epoch order. Orders start at 0, so -1 asks for the first page, and the order
// of the last epoch returned asks for the next.
std::vector<VoiceTalkEpoch> LocalNotesStore::talkEpochs(const QString& sessionID, qint64 afterOrder, qint64 limit) {
    if (afterOrder < -1 || limit < 1 || limit > 100)
        store::talkInvalid(QStringLiteral("Read 1\u2013100 Talk audio epochs per page."));
    Db db = connection();
    QStringList ids;
    {
        // The ids are collected first and this scope ends the query before the loop below opens a
        // statement for each epoch.
        auto rows = statement(db,
                              "SELECT epoch_id FROM voice_talk_epochs WHERE session_id=? AND epoch_order>? "
                              "ORDER BY epoch_order LIMIT ?",
                              {sessionID, decimal(afterOrder), decimal(limit)});
        while (rows.step()) ids.append(rows.requireText(0));
    }
    std::vector<VoiceTalkEpoch> out;
    for (const QString& id : ids) out.push_back(talkEpoch(db, sessionID, id));
    return out;
}

// Opens a new audio epoch for a session. The arguments are checked before the transaction starts;
// the journal, the session, the limit and the open epochs are checked inside it, so that no other
// write can come between the checks and the insert.
VoiceTalkEpoch LocalNotesStore::beginTalkEpoch(const QString& sessionID, const QString& epochID, const QString& ownerToken,
                                               const QString& language, const QString& eventID) {
    talkUUID(epochID);
    talkUUID(ownerToken);
    validateLanguage(language);
    // The leading word names the operation, so an event id used for one kind of operation cannot
    // replay as another. Each argument that shapes the result belongs in this list.
    const QString request = hash(voiceJSON(QStringList{QStringLiteral("beginEpoch"), sessionID, epochID, ownerToken, language}));
    return transaction([&](Transaction& tx) -> VoiceTalkEpoch {
        if (auto receipt = talkReplay(tx, sessionID, eventID, request)) return VoiceTalkEpoch::fromJson(*receipt);
        talkSession(tx, sessionID, true);
        qint64 highest = -1;
        {
            // COALESCE turns the missing maximum of an empty table into -1, so the first epoch
            // gets order 0.
            auto count = statement(tx, "SELECT COUNT(*),COALESCE(MAX(epoch_order),-1) FROM voice_talk_epochs WHERE session_id=?",
                                   {sessionID});
            if (!count.step()) store::throwStorageFailure();
            if (count.integer(0) >= 10000) store::talkInvalid(QStringLiteral("This conversation reached its audio epoch limit."));
            highest = count.integer(1);
        }
        {
            // A session has at most one epoch that is preparing or active. The id is checked as
            // well, because putTalkEpoch would otherwise overwrite the finished epoch that holds
            // it.
            auto taken = statement(tx,
                                   "SELECT 1 FROM voice_talk_epochs WHERE session_id=? AND "
                                   "(state IN ('preparing','active') OR epoch_id=?)",
                                   {sessionID, epochID});
            if (taken.step()) {
                store::talkInvalid(QStringLiteral("Close or recover the existing Talk audio epoch before opening another."));
            }
        }
        const VoiceTalkEpoch epoch = VoiceTalkEpoch::create(epochID, sessionID, highest + 1, ownerToken, language, timestamp());
        putTalkEpoch(tx, epoch);
        insertTalkEvent(tx, sessionID, eventID, request, voiceJSON(epoch.toJson()));
        return epoch;
    });
}

// Applies one change to an open epoch and, where needed, moves the session's capture state with
// it. The caller must hold the epoch's owner token and name the revision it last saw. The epoch,
// the session event and the journal entry are saved in one transaction, so they take effect
// together or not at all.
VoiceTalkEpoch LocalNotesStore::applyTalkEpochEvent(const QString& sessionID, const QString& epochID, const QString& ownerToken,
                                                    const QString& eventID, qint64 baseRevision,
                                                    const VoiceTalkEpochChange& change) {
    const QString request = hash(voiceJSON(
        QStringList{QStringLiteral("epoch"), sessionID, epochID, ownerToken, decimal(baseRevision), voiceJSON(change.toJson())}));
    return transaction([&](Transaction& tx) -> VoiceTalkEpoch {
        if (auto receipt = talkReplay(tx, sessionID, eventID, request)) return VoiceTalkEpoch::fromJson(*receipt);
        // Closed input is accepted here so that an epoch can still be checkpointed or ended; the
        // Activate case refuses it for itself.
        const VoiceSession session = talkSession(tx, sessionID, false);
        VoiceTalkEpoch epoch = talkEpoch(tx, sessionID, epochID);
        if (epoch.ownerToken != ownerToken) {
            store::talkInvalid(QStringLiteral("This Talk audio owner no longer matches the saved epoch."));
        }
        // A caller working from an older revision is told the current one, so its change cannot
        // silently replace a newer one.
        if (epoch.revision != baseRevision) store::talkConflict(epoch.revision);
        if (epoch.state != VoiceTalkEpochState::preparing && epoch.state != VoiceTalkEpochState::active) store::talkClosed();

        std::optional<VoiceCaptureState> capture;
        std::visit(record::Overloaded{
                       [&](const VoiceTalkEpochChange::Activate&) {
                           if (epoch.state != VoiceTalkEpochState::preparing
                               || session.capture == VoiceCaptureState::inputClosed) {
                               store::talkClosed();
                           }
                           epoch.state = VoiceTalkEpochState::active;
                           // A later epoch may start while the session is already capturing, and
                           // then no session event is written.
                           if (session.capture != VoiceCaptureState::capturing) capture = VoiceCaptureState::capturing;
                       },
                       [&](const VoiceTalkEpochChange::Checkpoint& checkpoint) {
                           if (epoch.state != VoiceTalkEpochState::active) {
                               store::talkInvalid(QStringLiteral("Start the audio epoch before checkpointing."));
                           }
                           // The new checkpoint is checked against the saved one, so this must
                           // come before the assignment that replaces it.
                           talkCheckpoint(checkpoint.checkpoint, epoch.checkpoint);
                           epoch.checkpoint = checkpoint.checkpoint;
                       },
                       [&](const VoiceTalkEpochChange::End& end) {
                           talkReason(end.reason);
                           if (end.checkpoint) {
                               talkCheckpoint(*end.checkpoint, epoch.checkpoint);
                               epoch.checkpoint = end.checkpoint;
                           }
                           epoch.state = end.interrupted ? VoiceTalkEpochState::interrupted : VoiceTalkEpochState::closed;
                           epoch.endReason = end.reason;
                           // A session that never got past preparing becomes interrupted even on a
                           // normal end. A capturing one becomes paused, or interrupted if the end
                           // was. In other states, such as closed input, the session stays as it
                           // is.
                           if (session.capture == VoiceCaptureState::preparing) {
                               capture = VoiceCaptureState::interrupted;
                           } else if (session.capture == VoiceCaptureState::capturing) {
                               capture = end.interrupted ? VoiceCaptureState::interrupted : VoiceCaptureState::paused;
                           }
                       },
                   },
                   change.value);
        if (capture) {
            // The session event gets its own id, derived from the caller's, so the same talk event
            // leads to the same session event id. The revision is the one read in this
            // transaction.
            applyVoiceEvent(tx, sessionID, QStringLiteral("talk-epoch-") + hash(eventID), session.revision,
                            VoiceSessionChange::capture(*capture), std::nullopt);
        }
        // Equal to the stored revision plus one, since the two were compared above.
        epoch.revision = baseRevision + 1;
        epoch.updatedAt = timestamp();
        putTalkEpoch(tx, epoch);
        insertTalkEvent(tx, sessionID, eventID, request, voiceJSON(epoch.toJson()));
        return epoch;
    });
}

// ---- Turns: rows, reservation and paging --------------------------------------

VoiceTalkTurn LocalNotesStore::talkTurn(Db db, const QString& sessionID, const QString& turnID) {
    auto row = statement(db, "SELECT payload FROM voice_talk_turns WHERE session_id=? AND turn_id=?", {sessionID, turnID});
    if (!row.step()) store::talkMissing();
    VoiceTalkTurn turn = store::decodeRecord<VoiceTalkTurn>(row.requireText(0));
    // The same identity check as for epochs: the payload must name the turn and session it was
    // looked up by, and revisions start at 1.
    if (turn.id != turnID || turn.sessionID != sessionID || turn.revision < 1) {
        store::talkInvalid(QStringLiteral("This Talk turn could not be validated."));
    }
    return turn;
}

VoiceTalkTurn LocalNotesStore::talkTurn(const QString& sessionID, const QString& turnID) {
    return talkTurn(connection(), sessionID, turnID);
}

// Inserts a turn or updates a saved one. An update leaves the sequence and epoch columns alone, so
// a turn keeps its place in the conversation for good.
void LocalNotesStore::putTalkTurn(Db db, const VoiceTalkTurn& turn) {
    const QString text = voiceJSON(turn.toJson());
    // The limit of 1 MiB applies to the encoded JSON in UTF-8 bytes, so escapes and the other
    // fields count as well as the text.
    if (utf8::byteLength(text) > 1048576) store::talkInvalid(QStringLiteral("This Talk turn exceeds its storage limit."));
    statement(db,
              "INSERT INTO voice_talk_turns(session_id,turn_id,sequence,epoch_id,state,payload) VALUES (?,?,?,?,?,?) "
              "ON CONFLICT(session_id,turn_id) DO UPDATE SET state=excluded.state,payload=excluded.payload",
              {turn.sessionID, turn.id, decimal(turn.sequence), turn.epochID.value_or(QString()), rawValue(turn.state), text})
        .run();
}

// Picks the sequence for a new turn, and must run in the transaction that inserts it, or two turns
// could get the same number. Turns and transcript items share one numbering, which has to run from
// 0 without gaps.
qint64 LocalNotesStore::nextTalkSequence(Db db, const QString& sessionID, const QString& turnID) {
    voiceIdentifier(turnID);
    {
        // The id must be new among both turns and transcript items of the session, because a
        // settled turn passes its id on to the session event that carries its transcript.
        auto taken = statement(db,
                               "SELECT 1 FROM voice_talk_turns WHERE session_id=? AND turn_id=? UNION ALL "
                               "SELECT 1 FROM voice_items WHERE session_id=? AND item_id=?",
                               {sessionID, turnID, sessionID, turnID});
        if (taken.step()) store::talkReused();
    }
    // UNION drops duplicates, so a sequence found in both tables counts once. Turns 0, 1, 2 with
    // items 0, 1 give a count of 3 and a maximum of 2, so the next is 3. Sequences 0 and 2 alone
    // give a count of 2 where 3 is needed, and the gap is refused. An empty session gives 0 and
    // -1, so the first turn gets 0.
    auto used = statement(db,
                          "SELECT COUNT(*),COALESCE(MAX(sequence),-1) FROM (SELECT sequence FROM voice_talk_turns "
                          "WHERE session_id=? UNION SELECT sequence FROM voice_items WHERE session_id=?)",
                          {sessionID, sessionID});
    if (!used.step()) store::throwStorageFailure();
    const qint64 count = used.integer(0);
    // A count of 9,999 still passes and yields the last sequence, 9999, so a session holds at most
    // 10,000.
    if (count > 9999 || count != used.integer(1) + 1) {
        store::talkInvalid(
            QStringLiteral("Recover the missing conversation source or begin a new conversation before adding another turn."));
    }
    return count;
}

// Reads one page in conversation order, starting after the given sequence; -1 starts at the
// beginning. With unfinishedOnly it skips finalized turns by the state column, which putTalkTurn
// keeps in step with the payload.
std::vector<VoiceTalkTurn> LocalNotesStore::talkTurns(const QString& sessionID, qint64 afterSequence, bool unfinishedOnly,
                                                      qint64 limit) {
    if (afterSequence < -1 || limit < 1 || limit > 100)
        store::talkInvalid(QStringLiteral("Read 1\u2013100 Talk turns per page."));
    Db db = connection();
    const char* sql = unfinishedOnly ? "SELECT turn_id FROM voice_talk_turns WHERE session_id=? AND sequence>? AND "
                                       "state!='finalized' ORDER BY sequence LIMIT ?"
                                     : "SELECT turn_id FROM voice_talk_turns WHERE session_id=? AND sequence>? "
                                       "ORDER BY sequence LIMIT ?";
    QStringList ids;
    {
        auto rows = statement(db, sql, {sessionID, decimal(afterSequence), decimal(limit)});
        while (rows.step()) ids.append(rows.requireText(0));
    }
    std::vector<VoiceTalkTurn> out;
    for (const QString& id : ids) out.push_back(talkTurn(db, sessionID, id));
    return out;
}

// Reserves a place in the conversation for an utterance as soon as its start is known; the end of
// its range is saved later through applyTalkTurnEvent. This needs an active epoch, its owner token
// and a session that is capturing.
VoiceTalkTurn LocalNotesStore::reserveTalkAudioTurn(const QString& sessionID, const QString& turnID, const QString& epochID,
                                                    const QString& ownerToken, qint64 startByte, const QString& eventID) {
    if (!validPcmOffset(startByte)) store::talkInvalid(kPcmBounds);
    // The limit is a valid end but not a valid start, as no audio could follow it.
    if (startByte == kMaxSourceBytes) store::talkInvalid(QStringLiteral("This audio epoch reached its duration limit."));
    const QString request =
        hash(voiceJSON(QStringList{QStringLiteral("reserveAudio"), sessionID, turnID, epochID, ownerToken, decimal(startByte)}));
    return transaction([&](Transaction& tx) -> VoiceTalkTurn {
        if (auto receipt = talkReplay(tx, sessionID, eventID, request)) return VoiceTalkTurn::fromJson(*receipt);
        const VoiceSession session = talkSession(tx, sessionID, true);
        const VoiceTalkEpoch epoch = talkEpoch(tx, sessionID, epochID);
        if (epoch.state != VoiceTalkEpochState::active || epoch.ownerToken != ownerToken
            || session.capture != VoiceCaptureState::capturing) {
            store::talkClosed();
        }
        {
            // Looking at the newest turn of the epoch is enough, because each reservation makes
            // the same check against the one before it.
            auto latest = statement(tx,
                                    "SELECT payload FROM voice_talk_turns WHERE session_id=? AND epoch_id=? "
                                    "ORDER BY sequence DESC LIMIT 1",
                                    {sessionID, epochID});
            if (latest.step()) {
                const VoiceTalkTurn previous = store::decodeRecord<VoiceTalkTurn>(latest.requireText(0));
                if (!previous.audioRange) {
                    store::talkInvalid(
                        QStringLiteral("Finish the earlier audio range, or start a new audio epoch after recovery."));
                }
                // An utterance may start exactly where the last one ended. After a range ending at
                // 32000, a start of 32000 is accepted and 31998 is refused.
                if (startByte < previous.audioRange->endByte) {
                    store::talkInvalid(QStringLiteral("Talk utterances cannot overlap saved source ranges."));
                }
            }
        }
        const qint64 sequence = nextTalkSequence(tx, sessionID, turnID);
        const VoiceTalkTurn turn =
            VoiceTalkTurn::create(turnID, sessionID, sequence, VoiceTalkTurnKind::userAudio, epochID, startByte, timestamp());
        putTalkTurn(tx, turn);
        insertTalkEvent(tx, sessionID, eventID, request, voiceJSON(turn.toJson()));
        return turn;
    });
}

// Adds typed text as a turn that is reserved and settled in one transaction, so no unfinished
// typed turn is left behind if a step fails.
VoiceTalkTurn LocalNotesStore::addTalkTextTurn(const QString& sessionID, const QString& turnID, const QString& text,
                                               const QString& eventID) {
    if (utf8::byteLength(text) > 262144) store::talkInvalid(QStringLiteral("This Talk text exceeds the transcript item limit."));
    const QString request = hash(voiceJSON(QStringList{QStringLiteral("typedTurn"), sessionID, turnID, text}));
    return transaction([&](Transaction& tx) -> VoiceTalkTurn {
        if (auto receipt = talkReplay(tx, sessionID, eventID, request)) return VoiceTalkTurn::fromJson(*receipt);
        const VoiceSession session = talkSession(tx, sessionID, true);
        // Typing can open a conversation without any audio epoch, so the session moves from
        // preparing to capturing here.
        if (session.capture == VoiceCaptureState::preparing) {
            applyVoiceEvent(tx, sessionID, QStringLiteral("talk-typedStart-") + hash(eventID), session.revision,
                            VoiceSessionChange::capture(VoiceCaptureState::capturing), std::nullopt);
        }
        const qint64 sequence = nextTalkSequence(tx, sessionID, turnID);
        VoiceTalkTurn turn = VoiceTalkTurn::create(turnID, sessionID, sequence, VoiceTalkTurnKind::userText, std::nullopt,
                                                   std::nullopt, timestamp());
        putTalkTurn(tx, turn);
        // This replaces turn with its settled form, so the journal entry and the returned value
        // below both hold the finished turn.
        settleTalkTurn(tx, turn, text, VoiceTalkTurnOutcome::completed, QStringLiteral("typed"), eventID);
        insertTalkEvent(tx, sessionID, eventID, request, voiceJSON(turn.toJson()));
        return turn;
    });
}

// Reserves the place of a response before its text exists, so turns added meanwhile come after it.
// It belongs to no audio epoch and has no start offset.
VoiceTalkTurn LocalNotesStore::reserveTalkAssistantTurn(const QString& sessionID, const QString& turnID, const QString& eventID) {
    const QString request = hash(voiceJSON(QStringList{QStringLiteral("reserveAssistant"), sessionID, turnID}));
    return transaction([&](Transaction& tx) -> VoiceTalkTurn {
        if (auto receipt = talkReplay(tx, sessionID, eventID, request)) return VoiceTalkTurn::fromJson(*receipt);
        const VoiceSession session = talkSession(tx, sessionID, true);
        // Unlike typed text, a response cannot open the conversation.
        if (session.capture == VoiceCaptureState::preparing) {
            store::talkInvalid(QStringLiteral("Start the conversation before generating its response."));
        }
        const qint64 sequence = nextTalkSequence(tx, sessionID, turnID);
        const VoiceTalkTurn turn = VoiceTalkTurn::create(turnID, sessionID, sequence, VoiceTalkTurnKind::assistant, std::nullopt,
                                                         std::nullopt, timestamp());
        putTalkTurn(tx, turn);
        insertTalkEvent(tx, sessionID, eventID, request, voiceJSON(turn.toJson()));
        return turn;
    });
}

// ---- Turns: changes and settlement ------------------------------------------------
// Which change a turn takes in which state, and what it becomes, are the turn
// rules of the session core; the store adds the reads, the writes, the
// revision and the journal entries around them.

void LocalNotesStore::settleTalkTurn(Transaction& tx, VoiceTalkTurn& value, const QString& text, VoiceTalkTurnOutcome outcome,
                                     const QString& reason, const QString& eventID) {
    // Read again instead of being passed in, because the caller may have just applied a session
    // event, as addTalkTextTurn does, and the event below needs the current revision. Closed input
    // is allowed, so a turn begun earlier can still be finished.
    const VoiceSession session = talkSession(tx, value.sessionID, false);
    const VoiceTalkTurn settled = settledTalkTurn(value, VoiceTalkSettlement{text, outcome, reason});
    // Hands the final transcript to the session under the turn's id. The settled turn must carry a
    // transcript, since it is dereferenced here without a test.
    applyVoiceEvent(tx, value.sessionID, QStringLiteral("talk-transcript-") + hash(eventID), session.revision,
                    VoiceSessionChange::finalTranscript(*settled.transcript), value.id);
    // The caller's turn is updated in place, so it must use this value afterwards and not a copy
    // made earlier.
    value = settled;
    putTalkTurn(tx, value);
}

// Applies one change to an unfinished turn. The checks run in a fixed order: replay, session,
// revision, then state. A repeated event thus returns its receipt even after the turn was
// finalized, and a caller with an old revision gets a conflict before it is told that the turn is
// closed.
VoiceTalkTurn LocalNotesStore::applyTalkTurnEvent(const QString& sessionID, const QString& turnID, const QString& eventID,
                                                  qint64 baseRevision, const VoiceTalkTurnChange& change) {
    const QString request = hash(
        voiceJSON(QStringList{QStringLiteral("turn"), sessionID, turnID, decimal(baseRevision), voiceJSON(change.toJson())}));
    return transaction([&](Transaction& tx) -> VoiceTalkTurn {
        if (auto receipt = talkReplay(tx, sessionID, eventID, request)) return VoiceTalkTurn::fromJson(*receipt);
        // Called only for its checks; the session itself is not needed here.
        talkSession(tx, sessionID, false);
        const VoiceTalkTurn stored = talkTurn(tx, sessionID, turnID);
        if (stored.revision != baseRevision) store::talkConflict(stored.revision);
        if (stored.state == VoiceTalkTurnState::finalized) store::talkClosed();

        // An audio range is checked against the epoch of its turn.
        std::optional<VoiceTalkEpoch> epoch;
        if (std::holds_alternative<VoiceTalkTurnChange::AudioRange>(change.value) && stored.epochID) {
            epoch = talkEpoch(tx, sessionID, *stored.epochID);
        }
        // Computes the next turn without writing anything. The rules get a null epoch for other
        // kinds of change and for turns that belong to no epoch.
        VoiceTalkTurnStep step = applyTalkTurnChange(stored, change, epoch ? &*epoch : nullptr);
        // An audio range can also move its epoch's checkpoint forward. The epoch's revision rises
        // with it, so a caller of applyTalkEpochEvent that still holds the earlier revision gets a
        // conflict and has to read the epoch again. The epoch is dereferenced here, so the rules
        // may return a checkpoint only when they were given one.
        if (step.epochCheckpoint) {
            epoch->checkpoint = step.epochCheckpoint;
            epoch->revision += 1;
            epoch->updatedAt = timestamp();
            putTalkEpoch(tx, *epoch);
        }

        VoiceTalkTurn turn = std::move(step.turn);
        // Set before settling, because settleTalkTurn derives the finished turn from this value
        // and saves it.
        turn.revision = baseRevision + 1;
        turn.updatedAt = timestamp();
        // A settling change is saved by settleTalkTurn together with its transcript; other changes
        // save just the turn.
        if (step.settlement) {
            settleTalkTurn(tx, turn, step.settlement->text, step.settlement->outcome, step.settlement->reason, eventID);
        } else {
            putTalkTurn(tx, turn);
        }
        // Written last so that the receipt holds the turn as it was finally saved, which is what a
        // retry will get back.
        insertTalkEvent(tx, sessionID, eventID, request, voiceJSON(turn.toJson()));
        return turn;
    });
}

} // namespace vellora
