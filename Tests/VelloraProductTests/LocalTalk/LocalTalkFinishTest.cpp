/*
 * Stops a listening conversation under different conditions and compares what the window shows
 * (phase, status, log lines) with what the store and the audio journal hold afterwards. A test
 * calls begin(), arranges one disturbance, and then runs stop() to its end or starts it beside
 * itself with stopBeside(). A clean finish closes the stored epoch and ends paused; a stop that is
 * interrupted from the start, or an audio failure, ends failed and leaves the epoch active.
 * begin() has to come first, because the epoch identifier and the status trail that later checks
 * use are set there.
 */
#include "LocalTalkTestSupport.h"
#include "HeldLibrary.h"

#include "VelloraSessionCore/VoiceInstructionRevision.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"

#include <QCoro/QCoroTimer>

namespace vellora::test {
namespace {

using Phase = LocalTalkCoordinator::Phase;

// Starts with a space because it is appended straight to the sentence that names the problem.
const QString recoveryHint = QStringLiteral(" Saved source needs recovery; the microphone is off.");
const QString interruptedStatus = QStringLiteral("Conversation interrupted \u00B7 Recover saved source \u00B7 Microphone off");
const QString savedStatus = QStringLiteral("Conversation saved \u00B7 Microphone off");

// A listening conversation over a real journal, whose spoken turns are
// transcribed by a stand-in that answers at once unless held.
class LocalTalkFinishTest : public LocalTalkFixture {
protected:
    void begin() {
        showNewSession();
        // Looks at the flag every 5 ms, so a test holds transcripts back by setting it and lets
        // them go by clearing it, with no signal needed.
        rig->transcriber = [this](QString, QString) -> QCoro::Task<QString> {
            while (holding) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return QStringLiteral("heard");
        };
        startConversation();
        // Kept apart from the coordinator, which drops its own epoch when a clean finish ends,
        // while storedEpoch() still needs the identifier.
        epochID = epoch().id;
        trail = std::make_unique<StatusTrail>(talk());
    }
    VoiceTalkEpoch storedEpoch() { return store().talkEpoch(talk().session()->id, epochID); }
    CaptureAudioCheckpoint journalCheckpoint() {
        return CaptureAudioJournal::readCheckpoint(epochFolder(), rig->journal->sessionID(), true);
    }
    void stop(bool interrupted) { runTask(talk().stop(interrupted), std::chrono::seconds(60)); }
    // Stops beside the test; `returned` counts the stops that returned.
    void stopBeside(bool interrupted) {
        // The lambda takes parameters instead of captures because parameters live in the
        // coroutine's frame. Captures would live in the temporary closure, which is gone at the
        // end of this statement while the stop is still suspended. QCoro starts a task at once, so
        // the stop has already run to its first suspension when this helper returns.
        [](LocalTalkCoordinator& talk, bool interrupted, int& returned) -> QCoro::Task<> {
            co_await talk.stop(interrupted);
            ++returned;
        }(talk(), interrupted, returned);
    }

    QString epochID;
    bool holding = false;
    int returned = 0;
    std::unique_ptr<StatusTrail> trail;
};

TEST_F(LocalTalkFinishTest, aFinishWithNothingSaidSavesTheConversationAndLetsItsSourceGo) {
    begin();
    ASSERT_TRUE(rig->script->alive);
    stop(false);
    EXPECT_EQ(talk().phase(), Phase::paused);
    EXPECT_EQ(talk().status(), savedStatus);
    EXPECT_EQ(talkLinesStarting(QStringLiteral("Talk stop requested: ")),
              QStringList{QStringLiteral("Talk stop requested: interrupted=false turns=0 pendingSpeech=0")});
    EXPECT_EQ(talkLinesStarting(QStringLiteral("Talk stopped: ")),
              QStringList{QStringLiteral(
                  "Talk stopped: phase=paused turns=0 finalized=0 userAudio=0 assistant=0 jobs=0 cleanFinish=true")});
    EXPECT_FALSE(talk().hasActiveWork());
    EXPECT_EQ(rig->script->stops, 1);
    EXPECT_FALSE(rig->script->alive) << "the source is let go";
    EXPECT_FALSE(talk().epoch().has_value());
    EXPECT_EQ(storedEpoch().state, VoiceTalkEpochState::closed);
}

class SpokenFinishTest : public LocalTalkFinishTest {
protected:
    // Set in the constructor, which googletest runs before SetUp(), so the directive is there when
    // the fixture is set up.
    SpokenFinishTest() { speechDirective = "say=Noted"; }
};

// The landed file-fed source speaks two utterances; the pump transcribes
// them on the real runtime while listening; an assistant turn is answered;
// the stop then ends the epoch with the journal's verified checkpoint.
TEST_F(SpokenFinishTest, aCleanFinishEndsTheEpochWithTheVerifiedCheckpointAndLogsTheCounts) {
    readySpeech();
    QByteArray speech = talkTone(0.8);
    // 24,000 * 2 * 6 / 5 is 57,600 zero bytes, a silent gap that parts the two tones. Without it
    // they could be heard as one utterance, and the wait below needs exactly two finalized user
    // turns.
    speech += QByteArray(24'000 * 2 * 6 / 5, '\0');
    speech += talkTone(0.8);
    useFileAudio(speech);
    begin();
    rig->transcriber = nullptr;
    const auto userTurnsFinal = [&] {
        return std::count_if(talk().turns().begin(), talk().turns().end(),
                             [](const VoiceTalkTurn& turn) {
                                 return turn.kind == VoiceTalkTurnKind::userAudio && turn.state == VoiceTalkTurnState::finalized;
                             })
               == 2;
    };
    ASSERT_TRUE(waitUntil(userTurnsFinal, std::chrono::seconds(60))) << talk().status().toStdString();
    const QString sessionID = talk().session()->id;
    const VoiceTalkTurn reply = store().reserveTalkAssistantTurn(sessionID, newID(), newID());
    // Each event names the revision it is based on, so the result of one call feeds the next. The
    // last result is dropped because no further event follows.
    VoiceTalkTurn answered =
        store().applyTalkTurnEvent(sessionID, reply.id, newID(), reply.revision,
                                   VoiceTalkTurnChange::assistantText(QStringLiteral("Sure."), {QStringLiteral("Sure.")}));
    answered = store().applyTalkTurnEvent(sessionID, reply.id, newID(), answered.revision, VoiceTalkTurnChange::speechSection(0));
    store().applyTalkTurnEvent(sessionID, reply.id, newID(), answered.revision,
                               VoiceTalkTurnChange::finishAssistant(QStringLiteral("completed"), std::nullopt));
    // Read after the assistant's events, so that the revision compared below moves by the stop
    // alone.
    const VoiceTalkEpoch before = storedEpoch();

    stop(false);
    EXPECT_EQ(talk().phase(), Phase::paused);
    EXPECT_EQ(talk().status(), savedStatus);
    const VoiceTalkEpoch after = storedEpoch();
    EXPECT_EQ(after.state, VoiceTalkEpochState::closed);
    EXPECT_EQ(after.endReason, QStringLiteral("stopped"));
    EXPECT_EQ(after.revision, before.revision + 1) << "one epoch event, based on the stored revision";
    // Read from the journal itself, to compare the stored byte count and hash with an independent
    // source.
    const CaptureAudioCheckpoint committed = journalCheckpoint();
    ASSERT_TRUE(after.checkpoint.has_value());
    EXPECT_EQ(after.checkpoint->bytes, committed.bytes);
    EXPECT_EQ(after.checkpoint->sha256, committed.sha256);
    EXPECT_EQ(store().voiceSession(sessionID).capture, VoiceCaptureState::paused);
    // The three turns are the two spoken ones and the reply, which was written straight to the
    // store; the counts therefore include a turn the coordinator did not create.
    EXPECT_EQ(talkLinesStarting(QStringLiteral("Talk stopped: ")),
              QStringList{QStringLiteral(
                  "Talk stopped: phase=paused turns=3 finalized=3 userAudio=2 assistant=1 jobs=0 cleanFinish=true")});
    EXPECT_FALSE(talk().epoch());
    EXPECT_EQ(talk().level(), 0.0);
    EXPECT_TRUE(wavesIn(epochFolder()).isEmpty());
    // The ownership is free again.
    EXPECT_NO_THROW(CaptureAudioJournal::acquireSessionOwnership(sessionFolder())->release());
}

// The epoch's transaction waits for a library another program holds on the
// store's side, not on the main thread: the window keeps turning (and here
// its turns let the other program go), and the finish then saves cleanly.
TEST_F(LocalTalkFinishTest, aLibraryHeldByAnotherProgramDoesNotStopTheWindowWhileTheEpochCloses) {
    begin();
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold(20));

    stop(false);
    // The turns can only be counted while the event loop runs, so a stop that blocked the main
    // thread would not reach 20.
    EXPECT_GE(other.turns(), 20);
    EXPECT_EQ(talk().phase(), Phase::paused);
    EXPECT_EQ(talk().status(), savedStatus);
    EXPECT_EQ(storedEpoch().state, VoiceTalkEpochState::closed);
}

TEST_F(LocalTalkFinishTest, anInterruptedStopOnlyCheckpointsTheEpochAndTheTranscriptsStillArrive) {
    begin();
    // Set before the words are spoken and cleared only after the stop has started, so the stop
    // meets a turn that has no transcript yet.
    holding = true;
    const QString turn = say();
    stopBeside(true);
    holding = false;
    ASSERT_TRUE(waitUntil([&] { return returned == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(talk().phase(), Phase::failed);
    EXPECT_EQ(talk().status(), interruptedStatus);
    const VoiceTalkEpoch after = storedEpoch();
    EXPECT_EQ(after.state, VoiceTalkEpochState::active) << "kept open for an explicit recovery";
    EXPECT_EQ(after.checkpoint->bytes, rig->journal->committedBytes());
    EXPECT_EQ(store().talkTurn(talk().session()->id, turn).transcript->text, QStringLiteral("heard"));
    // value(0) gives an empty string when there is no such line, so a missing line fails the check
    // instead of reading past the list.
    EXPECT_EQ(talkLinesStarting(QStringLiteral("Talk stopped: ")).value(0).endsWith(QStringLiteral("cleanFinish=false")), true);
}

TEST_F(LocalTalkFinishTest, aStopDuringTheFinishJoinsItAndItsInterruptionDecidesTheOutcome) {
    begin();
    holding = true;
    say();
    stopBeside(false);
    // The finish waits for the held pump once it closed the epoch.
    ASSERT_TRUE(waitUntil([&] { return storedEpoch().state == VoiceTalkEpochState::closed; }));
    const QString statusBefore = talk().status();
    // Joins the finish in progress: both calls return from the one finish, which is why only one
    // request line and one stopped line are logged.
    stopBeside(true);
    EXPECT_EQ(talk().status(), statusBefore) << "the joining stop changes no status";
    EXPECT_EQ(returned, 0);
    holding = false;
    ASSERT_TRUE(waitUntil([&] { return returned == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(talk().phase(), Phase::failed);
    EXPECT_EQ(talk().status(), interruptedStatus);
    EXPECT_EQ(talkLinesStarting(QStringLiteral("Talk stop requested: ")).size(), 1);
    // The epoch was closed before the second stop came; the flag was clear
    // when the finish first read it.
    EXPECT_EQ(storedEpoch().state, VoiceTalkEpochState::closed);
    const QStringList stopped = talkLinesStarting(QStringLiteral("Talk stopped: "));
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_TRUE(stopped[0].startsWith(QStringLiteral("Talk stopped: phase=failed ")));
    // A clean finish beside phase=failed is no contradiction here: the epoch had closed properly,
    // and the late interruption changes only the phase and the status.
    EXPECT_TRUE(stopped[0].endsWith(QStringLiteral(" cleanFinish=true")));
}

TEST_F(LocalTalkFinishTest, aFailingAudioStopShowsItsSentenceAtOnceAndBeforeTheRecoveryHint) {
    begin();
    rig->script->stopFailure = QStringLiteral("The microphone stopped badly.");
    stop(false);
    // The sentence appears alone first and then with the hint appended, so at least two statuses
    // must have been seen.
    ASSERT_GE(trail->seen().size(), 2);
    EXPECT_TRUE(trail->seen().contains(QStringLiteral("The microphone stopped badly.")));
    EXPECT_EQ(talk().status(), QStringLiteral("The microphone stopped badly.") + recoveryHint);
    EXPECT_EQ(talk().phase(), Phase::failed);
    EXPECT_EQ(storedEpoch().state, VoiceTalkEpochState::active) << "only checkpointed";
}

TEST_F(LocalTalkFinishTest, aRecordedDeliveryFailureIsTheProblem) {
    begin();
    audio().fail(QStringLiteral("Talk storage could not keep up. Saved audio is available in Sessions."));
    // Must not replace the first failure, which is the one the status names.
    audio().fail(QStringLiteral("A later failure."));
    stop(false);
    EXPECT_EQ(talk().status(),
              QStringLiteral("Talk storage could not keep up. Saved audio is available in Sessions.") + recoveryHint);
    EXPECT_EQ(talk().phase(), Phase::failed);
    EXPECT_EQ(storedEpoch().state, VoiceTalkEpochState::active);
    EXPECT_TRUE(storedEpoch().checkpoint.has_value());
}

TEST_F(LocalTalkFinishTest, aJournalChangedAfterItsCheckpointIsNeitherCheckpointedNorEnded) {
    begin();
    spokenTurn(1.0);
    const VoiceTalkEpoch before = storedEpoch();
    {
        // Overwrites two bytes in place at offset 100. The length stays the same, so only a check
        // of the content can notice the change. The block ends before the stop so that QFile's
        // destructor has flushed and closed the file.
        QFile source(epochFolder() + QStringLiteral("/source.pcm"));
        ASSERT_TRUE(source.open(QIODevice::ReadWrite));
        source.seek(100);
        source.write("\x7f\x7f", 2);
    }
    stop(false);
    const QStringList errors = talkLinesStarting(QStringLiteral("Talk epoch could not be closed: "));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(storedEpoch(), before) << "nothing is changed in the store";
    EXPECT_EQ(talk().phase(), Phase::failed);
    EXPECT_TRUE(talk().status().endsWith(recoveryHint));
    // Makes sure that a sentence stands before the hint. With an empty one the endsWith() check on
    // the log line would hold for any text.
    EXPECT_GT(talk().status().size(), recoveryHint.size());
    const QString sentence = talk().status().chopped(recoveryHint.size());
    EXPECT_TRUE(errors[0].endsWith(sentence)) << "a product error is logged with its description";
    EXPECT_TRUE(QFile::exists(epochFolder() + QStringLiteral("/source.pcm")));
}

TEST_F(LocalTalkFinishTest, aTurnStillTranscribingAfterThePumpAsksForRecovery) {
    begin();
    spokenTurn(); // never reported by the source
    stop(false);
    // The audio itself ended well, so the phase is paused, not failed; only the status asks for
    // recovery.
    EXPECT_EQ(talk().phase(), Phase::paused);
    EXPECT_EQ(talk().status(), QStringLiteral("Saved source needs recovery \u00B7 Microphone off"));
}

// Each row picks the automation policy, how the job ends, and the status that the stop must then
// show.
struct JobCase : NamedCase {
    bool review;
    bool fail;
    const char* status;
};

class FinishedJobs : public LocalTalkFinishTest, public ::testing::WithParamInterface<JobCase> {};

// A failed job needs attention; one waiting for review does not.
TEST_P(FinishedJobs, decideWhetherNoteChangesNeedAttention) {
    notes();
    if (GetParam().review) {
        // Saved before the conversation and its job exist, so that the job is made under the
        // review policy. The instruction text is passed on unchanged.
        const VoiceInstructionRevision current = store().currentVoiceInstructions();
        store().saveVoiceInstructions(current.id, newID(), current.body, VoiceAutomationPolicy::review);
    }
    begin();
    const VoiceOrganizationJob job = pendingJob();
    // The claim hands out the attempt token that both outcomes below have to present. Without a
    // lease there is nothing to fail or complete.
    const auto lease = store().claimOrganizationJob(job.request.jobID, 60);
    ASSERT_TRUE(lease.has_value());
    if (GetParam().fail)
        store().failOrganizationJob(job.request.jobID, lease->attemptToken, QStringLiteral("No model."));
    else
        store().completeOrganizationJobNoChange(job.request.jobID, lease->attemptToken, QStringLiteral("Nothing new."));
    stop(false);
    EXPECT_EQ(talk().status(), QString::fromUtf8(GetParam().status));
    EXPECT_EQ(talk().phase(), Phase::paused);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, FinishedJobs,
    ::testing::Values(JobCase{{"failed"}, false, true, "Conversation saved \u00B7 Some note changes need attention"},
                      JobCase{{"review"}, true, false, "Conversation saved \u00B7 Microphone off"}),
    caseName);

} // namespace
} // namespace vellora::test
