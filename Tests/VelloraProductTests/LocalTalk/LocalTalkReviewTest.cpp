/*
 * Drives a LocalTalkCoordinator through the actions left to a user once a conversation broke off:
 * recovering its saved source, skipping a transcript, cancelling or approving an organization job,
 * and sending text while another program holds the library. The fixture can make a real
 * interrupted conversation, with an open epoch, a journal on disk and turns without text. The
 * tests then swap the rig's transcriber, recovery or worker, run one action, and compare the
 * coordinator's phase and status with the store's records.
 */
#include "LocalTalkTestSupport.h"
#include "HeldLibrary.h"

#include "VelloraProduct/Models/Organization/LocalOrganizationWorker.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vellora::test {
namespace {

using Phase = LocalTalkCoordinator::Phase;

const QString recovered = QStringLiteral("Conversation recovered \u00B7 Microphone off");
const QString stillWaiting = QStringLiteral("Some saved audio still needs transcription. Its source is kept.");
const QString skipReason = QStringLiteral("Transcript skipped by user; raw audio kept");
const QString skippedStatus = QStringLiteral("Audio kept without a transcript. Recover saved source before resuming.");

// A conversation that was interrupted while it listened: its epoch is still
// open, its spoken turns wait for text, and it is shown again.
class LocalTalkReviewTest : public LocalTalkFixture {
protected:
    // Stops a live conversation as interrupted, leaves it with newSession and selects it again, so
    // a test starts from what the store holds. With zero spoken turns the spoken list stays empty;
    // otherwise it keeps each turn as it was when said, not its later state.
    VoiceSession interruptedConversation(int spokenTurns) {
        const VoiceSession session = showNewSession();
        startConversation();
        epochID = epoch().id;
        epochFolder = LocalTalkRecovery::sourceDirectory(store().directory(), session.id, epochID);
        for (int i = 0; i < spokenTurns; ++i) spoken.push_back(spokenTurn());
        // An interrupted stop keeps the epoch open for an explicit recovery.
        runTask(talk().stop(true), std::chrono::seconds(60));
        EXPECT_EQ(talk().phase(), Phase::failed);
        talk().newSession();
        runTask(talk().select(session));
        EXPECT_EQ(talk().phase(), Phase::paused);
        return session;
    }
    // The rig looks its transcriber up on each call, so replacing it works after the coordinator
    // was built. The failing flag is read when a transcription runs, so a test may set it
    // afterwards.
    void answering(QString text) {
        rig->transcriber = [this, text](QString, QString) -> QCoro::Task<QString> {
            // Counted before the failure is thrown, so a failed attempt counts as well.
            ++transcriptions;
            if (failing) throw Error(QStringLiteral("The speech helper stopped."));
            // A lambda coroutine's captures live in the lambda and not in the coroutine's frame,
            // so the text is copied into the frame before it is returned.
            const QString copy = text;
            co_return copy;
        };
    }
    void recover() { runTask(talk().recoverSavedSource(), std::chrono::seconds(60)); }
    // Takes the ownership and gives it back at once; a refusal arrives as an exception and counts
    // as not free. Asking also creates the lock file, which the test with a second process relies
    // on.
    bool ownershipIsFree() {
        try {
            CaptureAudioJournal::acquireSessionOwnership(sessionFolder())->release();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    QString epochID;
    QString epochFolder;
    std::vector<VoiceTalkTurn> spoken;
    int transcriptions = 0;
    bool failing = false;
};

TEST_F(LocalTalkReviewTest, aRecoveryTranscribesTheTurnsItsLeaseNamesAndEndsPaused) {
    const VoiceSession session = interruptedConversation(2);
    answering(QStringLiteral("recovered words"));
    QStringList handed;
    // Disconnected before the locals it reads go.
    QObject watching;
    // The backlog changes as the turns are worked through, so only the first list that is not
    // empty is kept: the one the recovery handed over.
    QObject::connect(&talk(), &LocalTalkCoordinator::changed, &watching, [&] {
        if (handed.isEmpty() && !talk().backlog().transcripts.isEmpty()) handed = talk().backlog().transcripts;
    });
    recover();
    EXPECT_EQ(handed, (QStringList{spoken[0].id, spoken[1].id}));
    EXPECT_EQ(transcriptions, 2);
    EXPECT_EQ(talk().phase(), Phase::paused);
    EXPECT_EQ(talk().status(), recovered);
    EXPECT_FALSE(talk().working());
    EXPECT_FALSE(talk().hasActiveWork());
    for (const VoiceTalkTurn& turn : talk().turns()) EXPECT_EQ(turn.state, VoiceTalkTurnState::finalized);
    EXPECT_EQ(store().talkEpoch(session.id, epochID).state, VoiceTalkEpochState::interrupted);
    EXPECT_TRUE(talk().backlog().replacesFailedJob);
    EXPECT_TRUE(ownershipIsFree());
    EXPECT_TRUE(QFile::exists(epochFolder + QStringLiteral("/source.pcm")));
}

TEST_F(LocalTalkReviewTest, aConversationWithoutTurnsRecoversPaused) {
    showNewSession();
    answering(QString());
    recover();
    EXPECT_EQ(talk().phase(), Phase::paused);
    EXPECT_EQ(talk().status(), recovered);
    EXPECT_EQ(transcriptions, 0);
}

TEST_F(LocalTalkReviewTest, aTurnTheRecoveryCouldNotTranscribeLeavesItFailedWithItsSourceKept) {
    interruptedConversation(1);
    answering(QString());
    failing = true;
    recover();
    // One call for one turn: a failure is not tried again within the same recovery.
    EXPECT_EQ(transcriptions, 1);
    EXPECT_EQ(talk().phase(), Phase::failed);
    EXPECT_EQ(talk().status(), stillWaiting);
    EXPECT_EQ(talk().turns()[0].state, VoiceTalkTurnState::failed);
    EXPECT_FALSE(talk().working());
    EXPECT_TRUE(ownershipIsFree());
}

TEST_F(LocalTalkReviewTest, aFailedPreparationShowsItsSentenceAndReloadsTheHistory) {
    const VoiceSession session = interruptedConversation(1);
    answering(QString());
    QDir(epochFolder).removeRecursively();
    recover();
    EXPECT_EQ(talk().phase(), Phase::failed);
    EXPECT_EQ(talk().status(), QStringLiteral("This Talk source could not be found."));
    EXPECT_FALSE(talk().working());
    EXPECT_EQ(transcriptions, 0);
    const auto& sessions = voice().sessions();
    EXPECT_TRUE(std::any_of(sessions.begin(), sessions.end(), [&](const VoiceSession& s) { return s.id == session.id; }))
        << "the history was reloaded";
    EXPECT_TRUE(ownershipIsFree());
    EXPECT_EQ(store().talkTurn(session.id, spoken[0].id).state, VoiceTalkTurnState::transcribing);
}

struct GuardCase : NamedCase {
    // Puts the notes model into the state that has to block a recovery. It does nothing for
    // activeWork and noSession, which need the coordinator and are set up by name in the test
    // body.
    std::function<void(NotesModel&)> apply;
};

class RecoveryGuards : public LocalTalkReviewTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(RecoveryGuards, leaveEverythingAsItWas) {
    showNewSession();
    bool prepared = false;
    // Records that a preparation was asked for. The empty lease is there to satisfy the return
    // type, since a working guard stops the recovery before this is called.
    rig->recovery = [&prepared](LocalNotesStore&, QString) -> QCoro::Task<LocalTalkRecovery::Lease> {
        prepared = true;
        co_return LocalTalkRecovery::Lease();
    };
    GetParam().apply(notes());
    if (QString::fromLatin1(GetParam().name) == QStringLiteral("noSession")) talk().newSession();
    if (QString::fromLatin1(GetParam().name) == QStringLiteral("activeWork")) startConversation();
    const QString status = talk().status();
    const Phase phase = talk().phase();
    recover();
    EXPECT_FALSE(prepared);
    EXPECT_EQ(talk().status(), status);
    EXPECT_EQ(talk().phase(), phase);
    EXPECT_TRUE(talkLines().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Guards, RecoveryGuards,
                         ::testing::Values(GuardCase{{"activeWork"}, [](NotesModel&) {}},
                                           GuardCase{{"libraryRequest"}, [](NotesModel& m) { m.setBusy(true); }},
                                           GuardCase{{"accountRequest"}, [](NotesModel& m) { m.setAccountBusy(true); }},
                                           GuardCase{{"workspaceSwitch"}, [](NotesModel& m) { m.setSwitchingWorkspace(true); }},
                                           GuardCase{{"deletion"}, [](NotesModel& m) { m.setDeletionInFlight(true); }},
                                           GuardCase{{"noSession"}, [](NotesModel&) {}}),
                         caseName);

// ---- skipTranscript ----------------------------------------------------------------------

TEST_F(LocalTalkReviewTest, skipTranscriptCancelsAWaitingSpokenTurnAndKeepsItsAudio) {
    interruptedConversation(1);
    const VoiceTalkTurn turn = talk().turns()[0];
    ASSERT_EQ(turn.state, VoiceTalkTurnState::transcribing);
    runTask(talk().skipTranscript(turn));
    const VoiceTalkTurn now = talk().turns()[0];
    EXPECT_EQ(now.state, VoiceTalkTurnState::finalized);
    EXPECT_EQ(now.outcome, VoiceTalkTurnOutcome::cancelled);
    EXPECT_EQ(now.reason, skipReason);
    EXPECT_EQ(talk().status(), skippedStatus);
    EXPECT_EQ(talk().phase(), Phase::paused);
    EXPECT_TRUE(ownershipIsFree());
    EXPECT_TRUE(QFile::exists(epochFolder + QStringLiteral("/source.pcm")));
}

TEST_F(LocalTalkReviewTest, skipTranscriptLeavesOtherTurnsAloneAndRefusesAnotherSessionsTurn) {
    interruptedConversation(1);
    const VoiceTalkTurn typed = typedTurn();
    const VoiceTalkTurn reply = store().reserveTalkAssistantTurn(talk().session()->id, newID(), newID());
    // Only this copy says finalized, while the store still has the turn transcribing: the
    // coordinator goes by the state of the turn it is given.
    VoiceTalkTurn finalized = talk().turns()[0];
    finalized.state = VoiceTalkTurnState::finalized;
    for (const VoiceTalkTurn& ignored : {typed, reply, finalized}) {
        runTask(talk().skipTranscript(ignored));
        EXPECT_EQ(talk().status(), QStringLiteral("Saved conversation \u00B7 Press Resume conversation to continue"));
    }
    VoiceTalkTurn foreign = talk().turns()[0];
    // The turn's own identifier stays real, so the foreign session is the one thing that can get
    // it refused.
    foreign.sessionID = newID();
    runTask(talk().skipTranscript(foreign));
    EXPECT_EQ(talk().status(), QStringLiteral("This Talk source could not be found."));
    EXPECT_EQ(store().talkTurn(talk().session()->id, foreign.id).state, VoiceTalkTurnState::transcribing);
}

TEST_F(LocalTalkReviewTest, skipTranscriptWhileAnotherProcessOwnsTheSessionChangesNothing) {
    interruptedConversation(1);
    const VoiceTalkTurn turn = talk().turns()[0];
    ASSERT_TRUE(ownershipIsFree()); // creates the private lock file
    // Encoded before the fork, since building the path allocates memory, which is not
    // async-signal-safe in the child.
    const QByteArray lockPath = QFile::encodeName(sessionFolder() + QStringLiteral("/.talk-owner.lock"));
    // The pipe tells the test when the child has tried the lock; without it skipTranscript could
    // run first and find the session free.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Another process holds the ownership (only async-signal-safe calls
    // after the fork).
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The child opens the file itself, because a flock lock belongs to the open file
        // description: only a separate one conflicts with other holders.
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
        const char held = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        // Stays alive to keep the descriptor open and the lock held; returning would run the rest
        // of the tests a second time in the child.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    // Blocks until the child has written its answer. With the parent's write end closed, a child
    // that died first gives 0 bytes here and not an endless wait.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(held, 'y');

    runTask(talk().skipTranscript(turn));
    EXPECT_NE(talk().status(), skippedStatus);
    EXPECT_FALSE(talk().status().isEmpty());
    EXPECT_EQ(store().talkTurn(turn.sessionID, turn.id).state, VoiceTalkTurnState::transcribing);

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // Checked after waitpid: by then the child is gone and its descriptor closed, so a lock still
    // held would be the coordinator's own.
    EXPECT_TRUE(ownershipIsFree()) << "the coordinator holds nothing afterwards";
}

// ---- Writes while another program holds the library ------------------------------------

enum class HeldWrite { sendText, cancel, skipTranscript, failedTranscription };
struct HeldWriteCase : NamedCase {
    HeldWrite write;
};
class WriteWhileHeld : public LocalTalkReviewTest, public ::testing::WithParamInterface<HeldWriteCase> {};

// Each write waits for the library on a worker: the window keeps turning
// until the other program lets go, and the write then lands.
TEST_P(WriteWhileHeld, theWindowKeepsTurningAndTheWriteLandsOnceTheLibraryIsFree) {
    // A job covers finished turns only, so its conversation has no spoken
    // one; typed text goes to a listening conversation.
    if (GetParam().write == HeldWrite::sendText)
        showNewSession();
    else
        interruptedConversation(GetParam().write == HeldWrite::cancel ? 0 : 1);
    const VoiceTalkTurn turn = spoken.empty() ? VoiceTalkTurn{} : spoken[0];
    HeldLibrary other(libraryFolder());
    switch (GetParam().write) {
    case HeldWrite::sendText: {
        // Starting writes the epoch to the store, so it comes before the hold; the 20 turns then
        // fall on the write of the text alone.
        startConversation();
        talk().setTypedInput(QStringLiteral("Buy milk"));
        ASSERT_TRUE(other.hold(20));
        runTask(talk().sendText());
        EXPECT_TRUE(talk().typedInput().isEmpty());
        ASSERT_EQ(talk().turns().size(), 1u);
        EXPECT_EQ(talk().turns()[0].transcript->text, QStringLiteral("Buy milk"));
        break;
    }
    case HeldWrite::cancel: {
        const VoiceOrganizationJob job = pendingJob();
        ASSERT_TRUE(other.hold(20));
        runTask(talk().cancel(job));
        EXPECT_EQ(store().organizationJob(job.request.jobID).status, VoiceOrganizationJobStatus::cancelled);
        break;
    }
    case HeldWrite::skipTranscript:
        ASSERT_TRUE(other.hold(20));
        runTask(talk().skipTranscript(turn));
        EXPECT_EQ(talk().status(), skippedStatus);
        EXPECT_EQ(store().talkTurn(turn.sessionID, turn.id).outcome, VoiceTalkTurnOutcome::cancelled);
        EXPECT_TRUE(ownershipIsFree());
        break;
    case HeldWrite::failedTranscription: {
        // The other program takes the library as the helper fails, just
        // before the failure is saved.
        bool held = false;
        // Not a coroutine itself: it takes the library during the call, then returns a task that
        // fails. Its captures are references, valid because recover finishes inside this case.
        rig->transcriber = [&](QString, QString) {
            held = other.hold(20);
            return []() -> QCoro::Task<QString> {
                throw Error(QStringLiteral("The speech helper stopped."));
                // Never reached, but a co_return makes the lambda a coroutine, so the error
                // travels in the task instead of leaving the call.
                co_return QString();
            }();
        };
        recover();
        EXPECT_TRUE(held);
        const VoiceTalkTurn failed = store().talkTurn(turn.sessionID, turn.id);
        EXPECT_EQ(failed.state, VoiceTalkTurnState::failed);
        EXPECT_EQ(failed.reason, QStringLiteral("The speech helper stopped."));
        break;
    }
    }
    // A write that blocked the main thread would stop the count, so reaching 20 shows that it
    // waited elsewhere.
    EXPECT_GE(other.turns(), 20);
}

INSTANTIATE_TEST_SUITE_P(Writes, WriteWhileHeld,
                         ::testing::Values(HeldWriteCase{{"sendText"}, HeldWrite::sendText},
                                           HeldWriteCase{{"cancel"}, HeldWrite::cancel},
                                           HeldWriteCase{{"skipTranscript"}, HeldWrite::skipTranscript},
                                           HeldWriteCase{{"failedTranscription"}, HeldWrite::failedTranscription}),
                         caseName);

// Two texts sent before the first is stored land in the order they were sent.
TEST_F(LocalTalkReviewTest, textsSentWhileTheLibraryIsHeldAreStoredInTheOrderSent) {
    showNewSession();
    startConversation();
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold(20));
    talk().setTypedInput(QStringLiteral("first"));
    // The task starts at once and is left unfinished, so both texts are on their way while the
    // library is held. Running the second to its end before the first is awaited shows that the
    // order comes from sending, not from which task the test runs first.
    QCoro::Task<> first = talk().sendText();
    talk().setTypedInput(QStringLiteral("second"));
    runTask(talk().sendText());
    runTask(std::move(first));
    const std::vector<VoiceTalkTurn> stored = store().talkTurns(talk().session()->id, -1, false, 10);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].transcript->text, QStringLiteral("first"));
    EXPECT_EQ(stored[1].transcript->text, QStringLiteral("second"));
}

// ---- approve -------------------------------------------------------------------------------

TEST_F(LocalTalkReviewTest, approveWithoutAWorkerOnlyReloads) {
    showNewSession();
    const VoiceOrganizationJob job = pendingJob();
    // pendingJob puts the job in the store without telling the coordinator, so its list stays
    // empty until something reloads it.
    EXPECT_TRUE(talk().jobs().empty());
    runTask(talk().approve(job));
    EXPECT_EQ(talk().jobs().size(), 1u) << "the conversation was reloaded";
    EXPECT_EQ(talk().turns().size(), 1u);
    EXPECT_EQ(talk().jobs()[0].status, VoiceOrganizationJobStatus::pending);
    EXPECT_EQ(talk().status(), shownStatus);
}

TEST_F(LocalTalkReviewTest, aRefusedApprovalShowsTheWorkersSentence) {
    showNewSession();
    const VoiceOrganizationJob job = pendingJob();
    rig->worker = std::make_shared<LocalOrganizationWorker>(
        notes().voiceContext(), [](QString, QString, std::stop_token) -> QCoro::Task<QString> { co_return QString(); });
    // The rig's options copy the worker once, unlike the transcriber, which is looked up on each
    // call, so the coordinator has to be configured again to get it.
    configure();
    runTask(talk().approve(job));
    EXPECT_EQ(talk().status(), QStringLiteral("This organization job has no pending proposal to approve."));
}

} // namespace
} // namespace vellora::test
