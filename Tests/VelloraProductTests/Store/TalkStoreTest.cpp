/*
 * Drives the Talk operations of a real store over a temporary library and checks both what they
 * return and what they leave behind. An epoch is begun, activated, checkpointed and ended. A typed
 * turn settles at once, while audio and assistant turns are reserved and then moved on by events.
 * An event carries its own identity and the revision it expects, so tests hand the latest returned
 * epoch or turn to the next change; an old copy is used to provoke a replay or a conflict. Epoch
 * changes also move the session's capture state, which is read back from the store.
 */
#include "OrganizationTestSupport.h"

#include "VelloraSupport/CloudError.h"
#include "VelloraSessionCore/VoiceJournalError.h"
#include "VelloraSessionCore/VoiceTalkError.h"

namespace vellora::test {
namespace {

// Lower case with hyphens and no braces. The store refuses the same identity in upper case, so
// tests needing a valid one take it from here.
QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
// No audio is hashed in these tests. Two digests are equal or different purely by the character
// chosen.
QString digest(char c) { return QString(64, QLatin1Char(c)); }

// A local conversation still preparing, under stored instructions.
class TalkStoreTest : public StoreTest {
protected:
    // The session is created under the id of the current instructions, so that revision has to be
    // read first. The `session` member stays as it was at creation; later state comes from
    // current().
    void SetUp() override {
        const VoiceInstructionRevision revision = store->currentVoiceInstructions();
        session = store->createVoiceSession(QUuid::createUuid(), VoiceSessionMode::talk, revision.id);
    }
    // The default event is evaluated per call, so two plain calls are two separate operations. The
    // epoch id is also new per call, which is why the replay test calls the store directly with a
    // fixed one.
    VoiceTalkEpoch begin(const QString& event = uuid()) {
        return store->beginTalkEpoch(session.id, uuid(), owner, QStringLiteral("en-US"), event);
    }
    // The revision expected by the store is taken from the epoch passed in. After a successful
    // change, continue with the returned epoch, or the next change is sent with a stale revision.
    VoiceTalkEpoch change(const VoiceTalkEpoch& epoch, const VoiceTalkEpochChange& change, const QString& event = uuid()) {
        return store->applyTalkEpochEvent(session.id, epoch.id, owner, event, epoch.revision, change);
    }
    VoiceTalkEpoch activeEpoch() { return change(begin(), VoiceTalkEpochChange::activate()); }
    // Takes no owner, unlike change(): an audio range carries the owner token inside the change
    // itself.
    VoiceTalkTurn turnChange(const VoiceTalkTurn& turn, const VoiceTalkTurnChange& change, const QString& event = uuid()) {
        return store->applyTalkTurnEvent(session.id, turn.id, event, turn.revision, change);
    }
    VoiceSession current() { return store->voiceSession(session.id); }
    // An error of another type fails the test and is rethrown by expectThrow, so a matching
    // sentence also proves the error's type.
    QString talkError(const std::function<void()>& body) { return expectThrow<VoiceTalkError>(body).description(); }
    // `digestChar` sets the digest of the committed prefix up to `checkpoint`, while the range's
    // own digest stays fixed at 'a'. Ranges reporting the same checkpoint therefore agree unless a
    // test passes another character.
    VoiceTalkAudioRange range(qint64 start, qint64 end, qint64 checkpoint, char digestChar = 'c') {
        return VoiceTalkAudioRange{start, end, digest('a'), checkpoint, digest(digestChar), QStringLiteral("silence")};
    }

    // Shared by the epochs of one test, so a wrong owner has to be passed explicitly, as a fresh
    // uuid().
    const QString owner = uuid();
    VoiceSession session;
};

TEST_F(TalkStoreTest, epochsAreOrderedAndExclusive) {
    const VoiceTalkEpoch first = begin();
    EXPECT_EQ(first.order, 0);
    EXPECT_EQ(first.state, VoiceTalkEpochState::preparing);
    EXPECT_EQ(talkError([&] { begin(); }),
              QStringLiteral("Close or recover the existing Talk audio epoch before opening another."));
    // Ending the epoch frees the session for another one. Orders continue from the closed epoch,
    // so the next is 1.
    change(first, VoiceTalkEpochChange::end(std::nullopt, QStringLiteral("stop"), false));
    EXPECT_EQ(begin().order, 1);
    // The epoch opened just above is still open, and that is what gets reported, even though this
    // call also reuses the id of a closed epoch.
    EXPECT_EQ(talkError([&] { store->beginTalkEpoch(session.id, first.id, owner, QStringLiteral("en"), uuid()); }),
              QStringLiteral("Close or recover the existing Talk audio epoch before opening another."));
}

TEST_F(TalkStoreTest, beginValidatesIdentitiesAndLanguageBeforeTheDatabase) {
    const QString uuidSentence = QStringLiteral("Talk epochs and owner tokens must use canonical UUID identities.");
    const QString languageSentence = QStringLiteral("A bounded speech language identifier is required.");
    EXPECT_EQ(talkError([&] { store->beginTalkEpoch(session.id, uuid().toUpper(), owner, QStringLiteral("en"), uuid()); }),
              uuidSentence);
    EXPECT_EQ(talkError([&] { store->beginTalkEpoch(session.id, uuid(), QStringLiteral("x"), QStringLiteral("en"), uuid()); }),
              uuidSentence);
    // 65 characters is one too many; the last call of this test passes with 62 + 2 = 64.
    EXPECT_EQ(talkError([&] { store->beginTalkEpoch(session.id, uuid(), owner, QString(65, QLatin1Char('a')), uuid()); }),
              languageSentence);
    // An underscore is refused, while a hyphen followed by a digit is accepted below.
    EXPECT_EQ(talkError([&] { store->beginTalkEpoch(session.id, uuid(), owner, QStringLiteral("en_US"), uuid()); }),
              languageSentence);
    // Success here also shows that the refused calls opened no epoch, since an open one would
    // block this call.
    EXPECT_NO_THROW(
        store->beginTalkEpoch(session.id, uuid(), owner, QString(62, QLatin1Char('a')) + QStringLiteral("-1"), uuid()));
}

TEST_F(TalkStoreTest, eventsReplayTheirFirstReceipt) {
    const QString event = uuid();
    const QString epochID = uuid();
    const VoiceTalkEpoch first = store->beginTalkEpoch(session.id, epochID, owner, QStringLiteral("en"), event);
    change(first, VoiceTalkEpochChange::activate());
    // The epoch has been activated since, yet the replay returns the receipt as first given, still
    // preparing and at its first revision.
    EXPECT_EQ(store->beginTalkEpoch(session.id, epochID, owner, QStringLiteral("en"), event), first);
    EXPECT_EQ(talkError([&] { store->beginTalkEpoch(session.id, epochID, owner, QStringLiteral("de"), event); }),
              QStringLiteral("This Talk operation identity was already used for different content."));
    // One row for the begin and one for the activation. Neither the replay nor the refused reuse
    // added a row.
    EXPECT_EQ(count("voice_talk_events"), 2);
}

TEST_F(TalkStoreTest, epochChangesDriveTheSessionCapture) {
    VoiceTalkEpoch epoch = activeEpoch();
    EXPECT_EQ(epoch.state, VoiceTalkEpochState::active);
    EXPECT_EQ(current().capture, VoiceCaptureState::capturing);

    epoch = change(epoch, VoiceTalkEpochChange::checkpoint(VoiceTalkCheckpoint{1000, digest('1')}));
    EXPECT_EQ(epoch.revision, 3);
    // The length is unchanged at 1000 bytes, so a different digest would mean that committed audio
    // was rewritten.
    EXPECT_EQ(talkError([&] {
                  change(epoch, VoiceTalkEpochChange::checkpoint(VoiceTalkCheckpoint{1000, digest('2')}));
              }),
              QStringLiteral("The committed Talk audio prefix cannot move backward or change its digest."));
    // PCM16 samples take two bytes, so an odd length of 1001 would cut a sample in half.
    EXPECT_EQ(talkError([&] {
                  change(epoch, VoiceTalkEpochChange::checkpoint(VoiceTalkCheckpoint{1001, digest('1')}));
              }),
              QStringLiteral("Talk audio must fit within a committed 30-minute PCM16 source."));
    // The limit itself is accepted: 30 minutes are 1,800 seconds, and 1,800 x 48,000 bytes =
    // 86,400,000.
    EXPECT_NO_THROW(epoch = change(epoch, VoiceTalkEpochChange::checkpoint(VoiceTalkCheckpoint{86400000, digest('1')})));

    // Calls the store directly, because change() would send the current revision and the stale 1
    // is the point here. The error reports the revision the epoch has now.
    const auto conflict = expectThrow<VoiceTalkError>(
        [&] { store->applyTalkEpochEvent(session.id, epoch.id, owner, uuid(), 1, VoiceTalkEpochChange::activate()); });
    EXPECT_EQ(conflict.kind(), VoiceTalkError::Kind::conflict);
    EXPECT_EQ(conflict.currentRevision(), epoch.revision);

    // A blank reason is accepted, and ending without a final checkpoint keeps the last one
    // committed.
    epoch = change(epoch, VoiceTalkEpochChange::end(std::nullopt, QStringLiteral("   "), false));
    EXPECT_EQ(epoch.state, VoiceTalkEpochState::closed);
    EXPECT_EQ(epoch.checkpoint->bytes, 86400000);
    // Ending an active epoch pauses the capture; ending one still preparing interrupts it, as the
    // next test shows.
    EXPECT_EQ(current().capture, VoiceCaptureState::paused);
    EXPECT_EQ(expectThrow<VoiceTalkError>([&] {
                  change(epoch, VoiceTalkEpochChange::end(std::nullopt, QStringLiteral("x"), true));
              }).kind(),
              VoiceTalkError::Kind::closed);
}

TEST_F(TalkStoreTest, endingAPreparingEpochInterruptsTheSession) {
    const VoiceTalkEpoch epoch = begin();
    // Zero bytes is refused here because of the epoch's state: it has not been activated yet.
    EXPECT_EQ(talkError([&] {
                  change(epoch, VoiceTalkEpochChange::checkpoint(VoiceTalkCheckpoint{0, digest('1')}));
              }),
              QStringLiteral("Start the audio epoch before checkpointing."));
    change(epoch, VoiceTalkEpochChange::end(std::nullopt, QStringLiteral("stop"), false));
    EXPECT_EQ(current().capture, VoiceCaptureState::interrupted);
    // The session's capture change shares the epoch change's fate.
    const VoiceTalkEpoch next = begin();
    // The trigger makes the insertion of the event row fail. It has to be created after begin(),
    // which writes an event row too.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON voice_talk_events BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_THROW(change(next, VoiceTalkEpochChange::activate()), CloudError);
    EXPECT_EQ(current().capture, VoiceCaptureState::interrupted);
    // Compares the whole epoch, so neither its state nor its revision may have moved with the
    // failed activation.
    EXPECT_EQ(store->talkEpoch(session.id, next.id), next);
}

TEST_F(TalkStoreTest, epochPagesAndTheirBounds) {
    const VoiceTalkEpoch a = begin();
    change(a, VoiceTalkEpochChange::end(std::nullopt, QStringLiteral("x"), false));
    const VoiceTalkEpoch b = begin();
    // The cursor is an order and is exclusive: -1 starts before order 0, and 0 starts at the
    // second epoch.
    const auto page = store->talkEpochs(session.id, -1, 1);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].id, a.id);
    EXPECT_EQ(store->talkEpochs(session.id, 0, 100).front(), b);
    // An unknown session gives an empty page rather than an error.
    EXPECT_TRUE(store->talkEpochs(QStringLiteral("unknown"), -1, 100).empty());
    // The values just outside the bounds: a cursor below -1, and limits on either side of 1 to
    // 100.
    for (auto [after, limit] : {std::pair<qint64, qint64>{-2, 1}, {-1, 0}, {-1, 101}}) {
        EXPECT_EQ(talkError([&] { store->talkEpochs(session.id, after, limit); }),
                  QStringLiteral("Read 1\u2013100 Talk audio epochs per page."));
    }
}

TEST_F(TalkStoreTest, typedTurnsStartTheConversationAndSettleAtOnce) {
    // Empty text is accepted and still yields a settled turn with a transcript.
    const VoiceTalkTurn typed = store->addTalkTextTurn(session.id, QStringLiteral("t0"), QString(), uuid());
    EXPECT_EQ(typed.sequence, 0);
    EXPECT_EQ(typed.state, VoiceTalkTurnState::finalized);
    EXPECT_EQ(typed.outcome, VoiceTalkTurnOutcome::completed);
    EXPECT_EQ(typed.reason, QStringLiteral("typed"));
    ASSERT_TRUE(typed.transcript);
    EXPECT_EQ(typed.transcript->id, QStringLiteral("t0"));
    const VoiceSession after = current();
    EXPECT_EQ(after.capture, VoiceCaptureState::capturing);
    // This single call both starts the capture and adds the transcript item, and the session moves
    // on by two revisions.
    EXPECT_EQ(after.revision, session.revision + 2);
    EXPECT_EQ(store->voiceItems(session.id, -1, 100).size(), 1u);

    // Typed and assistant turns share one sequence, so this one follows the typed turn's 0.
    const VoiceTalkTurn assistant = store->reserveTalkAssistantTurn(session.id, QStringLiteral("a1"), uuid());
    EXPECT_EQ(assistant.sequence, 1);
    EXPECT_EQ(assistant.state, VoiceTalkTurnState::generating);
    // The event is new but the turn id belongs to the typed turn, so a turn id cannot be reused
    // for another kind of turn.
    EXPECT_EQ(talkError([&] { store->reserveTalkAssistantTurn(session.id, QStringLiteral("t0"), uuid()); }),
              QStringLiteral("This Talk operation identity was already used for different content."));
    EXPECT_EQ(expectThrow<VoiceTalkError>([&] { turnChange(typed, VoiceTalkTurnChange::cancel(QStringLiteral("x"))); }).kind(),
              VoiceTalkError::Kind::closed);
}

TEST_F(TalkStoreTest, assistantTurnsSpeakSectionByStepAndSettleWithWhatWasPlayed) {
    store->addTalkTextTurn(session.id, QStringLiteral("t0"), QStringLiteral("hi"), uuid());
    VoiceTalkTurn turn = store->reserveTalkAssistantTurn(session.id, QStringLiteral("a1"), uuid());
    // The sections must join back into the text exactly: "Hello" and "there" give "Hellothere",
    // without the space.
    EXPECT_EQ(talkError([&] {
                  turnChange(turn, VoiceTalkTurnChange::assistantText(QStringLiteral("Hello there"),
                                                                      {QStringLiteral("Hello"), QStringLiteral("there")}));
              }),
              QStringLiteral("Assistant speech sections must preserve the complete bounded response exactly."));
    turn = turnChange(turn, VoiceTalkTurnChange::assistantText(QStringLiteral("Hello there"),
                                                               {QStringLiteral("Hello "), QStringLiteral("there")}));
    EXPECT_EQ(turn.state, VoiceTalkTurnState::ready);
    // Sections count from 0 and are acknowledged in order, so 1 is refused while 0 is outstanding.
    EXPECT_EQ(talkError([&] { turnChange(turn, VoiceTalkTurnChange::speechSection(1)); }),
              QStringLiteral("Only the next fully played assistant section may be acknowledged."));
    turn = turnChange(turn, VoiceTalkTurnChange::speechSection(0));
    const VoiceTalkSpeechInterruption stop{1, 10, 100};
    turn = turnChange(turn, VoiceTalkTurnChange::finishAssistant(QStringLiteral("barge-in"), stop));
    EXPECT_EQ(turn.state, VoiceTalkTurnState::finalized);
    EXPECT_EQ(turn.outcome, VoiceTalkTurnOutcome::interrupted);
    ASSERT_TRUE(turn.transcript);
    // Section 0 alone was acknowledged, so the transcript keeps "Hello " with its trailing space
    // and drops "there".
    EXPECT_EQ(turn.transcript->text, QStringLiteral("Hello "));
    EXPECT_EQ(turn.transcript->speaker, VoiceTranscriptSpeaker::assistant);
    EXPECT_EQ(turn.transcript->sequence, 1);
    // One journal event for the typed turn and one for the assistant turn. The prefix has 16
    // characters, which leaves 64 for the rest of the id.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM voice_events WHERE event_id LIKE 'talk-transcript-%' AND length(event_id)=80"),
              QStringLiteral("2"));
}

TEST_F(TalkStoreTest, audioTurnsNeedTheirRangeBeforeTheNextUtterance) {
    const VoiceTalkEpoch epoch = activeEpoch();
    VoiceTalkTurn first = store->reserveTalkAudioTurn(session.id, QStringLiteral("u0"), epoch.id, owner, 0, uuid());
    EXPECT_EQ(first.state, VoiceTalkTurnState::capturing);
    EXPECT_EQ(scalar("SELECT epoch_id FROM voice_talk_turns WHERE turn_id='u0'"), epoch.id);
    // The start lies well past the first utterance, but u0 has no range yet, so where it ends is
    // unknown.
    EXPECT_EQ(talkError([&] { store->reserveTalkAudioTurn(session.id, QStringLiteral("u1"), epoch.id, owner, 6000, uuid()); }),
              QStringLiteral("Finish the earlier audio range, or start a new audio epoch after recovery."));
    EXPECT_EQ(talkError([&] { turnChange(first, VoiceTalkTurnChange::audioRange(range(0, 5000, 5000), uuid())); }),
              QStringLiteral("This audio range does not match the Talk epoch owner."));
    // Start and end are both 0: an empty range is not an utterance.
    EXPECT_EQ(talkError([&] { turnChange(first, VoiceTalkTurnChange::audioRange(range(0, 0, 5000), owner)); }),
              QStringLiteral("The complete utterance must fit inside committed audio."));

    // The epoch had no checkpoint yet. The range's 6000 is committed along with it, which raises
    // the epoch's revision by one without a separate epoch event.
    first = turnChange(first, VoiceTalkTurnChange::audioRange(range(0, 5000, 6000), owner));
    EXPECT_EQ(first.state, VoiceTalkTurnState::transcribing);
    EXPECT_EQ(store->talkEpoch(session.id, epoch.id).checkpoint->bytes, 6000);
    EXPECT_EQ(store->talkEpoch(session.id, epoch.id).revision, epoch.revision + 1);

    // 4998 is even, so alignment is not the problem; it falls inside the saved range 0 to 5000.
    // Starting at 5000 is allowed because the end is exclusive.
    EXPECT_EQ(talkError([&] { store->reserveTalkAudioTurn(session.id, QStringLiteral("u1"), epoch.id, owner, 4998, uuid()); }),
              QStringLiteral("Talk utterances cannot overlap saved source ranges."));
    const VoiceTalkTurn second = store->reserveTalkAudioTurn(session.id, QStringLiteral("u1"), epoch.id, owner, 5000, uuid());
    EXPECT_EQ(second.sequence, 1);
    // The checkpoint is again 6000 bytes, but with digest 'd' where 'c' was committed.
    EXPECT_EQ(talkError([&] { turnChange(second, VoiceTalkTurnChange::audioRange(range(5000, 5500, 6000, 'd'), owner)); }),
              QStringLiteral("The committed audio digest changed."));

    first = turnChange(first, VoiceTalkTurnChange::userTranscript(QStringLiteral("buy milk")));
    EXPECT_EQ(first.outcome, VoiceTalkTurnOutcome::completed);
    EXPECT_EQ(first.reason, QStringLiteral("transcribed"));
    // With true, the settled u0 is left out and the page holds one turn; with false it holds both.
    EXPECT_EQ(store->talkTurns(session.id, -1, true, 100).size(), 1u);
    EXPECT_EQ(store->talkTurns(session.id, -1, false, 100).size(), 2u);

    // Negative, odd and past the limit. The turn u1 still lacks its range, yet the start is what
    // gets reported, so it is checked before the pending turn.
    for (qint64 start : {qint64(-2), qint64(1), qint64(86400002)}) {
        EXPECT_EQ(
            talkError([&] { store->reserveTalkAudioTurn(session.id, QStringLiteral("u9"), epoch.id, owner, start, uuid()); }),
            QStringLiteral("Talk audio must fit within a committed 30-minute PCM16 source."));
    }
    // The limit is a valid position but leaves no room for audio, hence a different sentence from
    // the one above.
    EXPECT_EQ(
        talkError([&] { store->reserveTalkAudioTurn(session.id, QStringLiteral("u9"), epoch.id, owner, 86400000, uuid()); }),
        QStringLiteral("This audio epoch reached its duration limit."));
}

TEST_F(TalkStoreTest, rangesInsideTheCheckpointLeaveTheEpochAndClosedEpochsCannotGrow) {
    VoiceTalkEpoch epoch = activeEpoch();
    epoch = change(epoch, VoiceTalkEpochChange::checkpoint(VoiceTalkCheckpoint{10000, digest('c')}));
    VoiceTalkTurn first = store->reserveTalkAudioTurn(session.id, QStringLiteral("u0"), epoch.id, owner, 0, uuid());
    // The checkpoint of 4000 lies behind the committed 10000. Its digest 'e' is not held against
    // the epoch's 'c', and the epoch keeps its revision.
    first = turnChange(first, VoiceTalkTurnChange::audioRange(range(0, 2000, 4000, 'e'), owner));
    EXPECT_EQ(store->talkEpoch(session.id, epoch.id), epoch);
    // Reserved while the epoch is still open, so that the turn is waiting for its range when the
    // epoch closes.
    VoiceTalkTurn next = store->reserveTalkAudioTurn(session.id, QStringLiteral("u2"), epoch.id, owner, 2000, uuid());
    epoch = change(epoch, VoiceTalkEpochChange::end(std::nullopt, QStringLiteral("stop"), false));
    EXPECT_EQ(talkError([&] { turnChange(next, VoiceTalkTurnChange::audioRange(range(2000, 12000, 12000), owner)); }),
              QStringLiteral("An audio range cannot extend a closed epoch's committed prefix."));
    // Closing does not strand the turn: 2000 to 9000 fits inside the committed 10000 bytes, and
    // the checkpoint matches in length and digest.
    EXPECT_NO_THROW(turnChange(next, VoiceTalkTurnChange::audioRange(range(2000, 9000, 10000), owner)));
}

TEST_F(TalkStoreTest, failedAudioTurnsRetryTranscriptionOnlyWithARange) {
    const VoiceTalkEpoch epoch = activeEpoch();
    VoiceTalkTurn turn = store->reserveTalkAudioTurn(session.id, QStringLiteral("u0"), epoch.id, owner, 0, uuid());
    turn = turnChange(turn, VoiceTalkTurnChange::fail(QStringLiteral("no audio")));
    EXPECT_EQ(turn.state, VoiceTalkTurnState::failed);
    EXPECT_EQ(talkError([&] { turnChange(turn, VoiceTalkTurnChange::retryTranscription()); }),
              QStringLiteral("A complete saved audio range is required to retry transcription."));
    // A failed turn can still receive its range. That moves it on and clears the failure reason,
    // and it makes the later retry possible.
    turn = turnChange(turn, VoiceTalkTurnChange::audioRange(range(0, 100, 100), owner));
    EXPECT_FALSE(turn.reason);
    turn = turnChange(turn, VoiceTalkTurnChange::fail(QStringLiteral("engine")));
    turn = turnChange(turn, VoiceTalkTurnChange::retryTranscription());
    EXPECT_EQ(turn.state, VoiceTalkTurnState::transcribing);
    turn = turnChange(turn, VoiceTalkTurnChange::cancel(QStringLiteral("stop")));
    EXPECT_EQ(turn.outcome, VoiceTalkTurnOutcome::cancelled);
    // Cancelling leaves a transcript with empty text rather than none.
    EXPECT_EQ(turn.transcript->text, QString());
}

TEST_F(TalkStoreTest, turnEventsReplayAndConflict) {
    store->addTalkTextTurn(session.id, QStringLiteral("t0"), QStringLiteral("hi"), uuid());
    const VoiceTalkTurn turn = store->reserveTalkAssistantTurn(session.id, QStringLiteral("a1"), uuid());
    const QString event = uuid();
    // Empty text with no sections passes the rule that sections must join into the text, and the
    // turn can then finish as completed with nothing played.
    const auto text = VoiceTalkTurnChange::assistantText(QString(), {});
    const VoiceTalkTurn ready = turnChange(turn, text, event);
    const VoiceTalkTurn done = turnChange(ready, VoiceTalkTurnChange::finishAssistant(QStringLiteral("end"), std::nullopt));
    EXPECT_EQ(done.outcome, VoiceTalkTurnOutcome::completed);
    // The turn is settled and the revision sent is stale, yet the first receipt comes back: a
    // known event is recognised before the revision is checked.
    EXPECT_EQ(turnChange(turn, text, event), ready);
    // The expected revision is part of what an event identity stands for, so changing it alone
    // counts as different content.
    EXPECT_EQ(talkError([&] { store->applyTalkTurnEvent(session.id, turn.id, event, 2, text); }),
              QStringLiteral("This Talk operation identity was already used for different content."));
    // The same stale turn under a new event is a conflict, and the error carries the revision of
    // the settled turn.
    const auto conflict = expectThrow<VoiceTalkError>([&] { turnChange(turn, text); });
    EXPECT_EQ(conflict.currentRevision(), done.revision);
}

TEST_F(TalkStoreTest, aGapInTheSequenceBlocksNewTurns) {
    store->addTalkTextTurn(session.id, QStringLiteral("t0"), QStringLiteral("hi"), uuid());
    // The sole turn moves from sequence 0 to 5, so 0 to 4 are missing and the store refuses to
    // append after it.
    exec("UPDATE voice_talk_turns SET sequence = 5");
    EXPECT_EQ(talkError([&] { store->reserveTalkAssistantTurn(session.id, QStringLiteral("a1"), uuid()); }),
              QStringLiteral("Recover the missing conversation source or begin a new conversation before adding another turn."));
}

TEST_F(TalkStoreTest, aCancelledConversationIsClosedToTalkOperations) {
    const VoiceTalkEpoch epoch = activeEpoch();
    // The epoch is still active, so the journal refuses to cancel the session. This comes as a
    // VoiceJournalError, not a VoiceTalkError.
    EXPECT_EQ(expectThrow<VoiceJournalError>([&] {
                  const VoiceSession now = current();
                  store->applyVoiceEvent(session.id, uuid(), now.revision,
                                         VoiceSessionChange::capture(VoiceCaptureState::cancelled));
              }).description(),
              QStringLiteral("Close Talk audio and settle or cancel its pending turns before cancelling the conversation."));
    change(epoch, VoiceTalkEpochChange::end(std::nullopt, QStringLiteral("x"), false));
    // Read again after the epoch has ended, because that changed the session's capture and the
    // event must name the session's current revision.
    const VoiceSession now = current();
    store->applyVoiceEvent(session.id, uuid(), now.revision, VoiceSessionChange::capture(VoiceCaptureState::cancelled));
    EXPECT_EQ(expectThrow<VoiceTalkError>([&] { begin(); }).kind(), VoiceTalkError::Kind::closed);
}

} // namespace
} // namespace vellora::test
