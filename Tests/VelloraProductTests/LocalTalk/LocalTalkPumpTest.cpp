#include "LocalTalkTestSupport.h"
#include "HeldLibrary.h"
#include "VelloraSpeechIntegration/LocalSpeechRuntime.h"

#include "VelloraProduct/Models/Organization/LocalOrganizationWorker.h"
#include "VelloraSessionCore/VoiceInstructionRevision.h"
#include "VelloraSessionCore/VoiceNoteOperation.h"
#include "VelloraSessionCore/VoiceOrganizationProposal.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/Utf8.h"

#include <QCoro/QCoroTimer>
#include <QJsonObject>

#include <QCryptographicHash>

namespace vellora::test {
namespace {

using Phase = LocalTalkCoordinator::Phase;

QString hashed(const QString& text) {
    return QStringLiteral("<hash:")
           + QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(12))
           + QStringLiteral(">");
}

// A conversation that was stopped with spoken turns still waiting for text.
class LocalTalkPumpTest : public LocalTalkFixture {
protected:
    void begin(Phase phase = Phase::stopping) {
        access().showNewSession();
        journal = access().begin(phase, false);
        epochFolder = access().sourceDirectory(talk().session()->id, access().epoch()->id);
    }
    void pumpToEnd() {
        access().kickPump();
        runTask(access().pumpEnded(), std::chrono::seconds(60));
    }
    VoiceTalkTurn stored(const QString& id) { return store().talkTurn(talk().session()->id, id); }

    std::shared_ptr<CaptureAudioJournal> journal;
    QString epochFolder;
};

TEST_F(LocalTalkPumpTest, startsNothingOutsideListeningAndStopping) {
    begin(Phase::paused);
    const VoiceTalkTurn turn = spokenTurn(*journal);
    access().pendingASR() = {turn.id};
    for (const Phase phase : {Phase::ready, Phase::paused, Phase::failed}) {
        access().setPhase(phase);
        access().kickPump();
        EXPECT_FALSE(access().hasPumpTask());
        EXPECT_FALSE(talk().working());
    }
    EXPECT_EQ(access().pendingASR(), QStringList{turn.id});
    EXPECT_EQ(stored(turn.id).state, VoiceTalkTurnState::transcribing);
}

class SpokenTranscriptTest : public LocalTalkPumpTest {
protected:
    SpokenTranscriptTest() { speechDirective = "say=Buy-milk"; }
};

TEST_F(SpokenTranscriptTest, transcribesOldestFirstOnceEachOnTheRealRuntimeAndRemovesEveryExport) {
    readySpeech();
    begin();
    const VoiceTalkTurn older = spokenTurn(*journal, 0.6);
    const VoiceTalkTurn newer = spokenTurn(*journal, 0.4);
    access().pendingASR() = {older.id, newer.id};
    pumpToEnd();

    EXPECT_TRUE(access().pendingASR().isEmpty());
    for (const VoiceTalkTurn& turn : {older, newer}) {
        const VoiceTalkTurn now = stored(turn.id);
        EXPECT_EQ(now.state, VoiceTalkTurnState::finalized);
        EXPECT_EQ(now.transcript->text, QStringLiteral("Buy-milk"));
    }
    const QStringList lines = talkLinesStarting(QStringLiteral("Talk turn transcribed: "));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Talk turn transcribed: turn=") + hashed(older.id) + QStringLiteral(" ms=")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Talk turn transcribed: turn=") + hashed(newer.id) + QStringLiteral(" ms=")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" characters=8 words=1"))) << lines[0].toStdString();
    EXPECT_TRUE(wavesIn(epochFolder).isEmpty()) << wavesIn(epochFolder).join(u' ').toStdString();
    EXPECT_EQ(talk().status(), QStringLiteral("Transcribing on this computer\u2026"));
    EXPECT_FALSE(talk().working());
    EXPECT_TRUE(access().needsOrganization());
}

class EmptyTranscriptTest : public LocalTalkPumpTest {
protected:
    EmptyTranscriptTest() { speechDirective = "mode=empty"; }
};

TEST_F(EmptyTranscriptTest, storesTheEmptyTranscriptAndCountsNothing) {
    readySpeech();
    begin();
    const VoiceTalkTurn turn = spokenTurn(*journal);
    access().pendingASR() = {turn.id};
    pumpToEnd();
    const VoiceTalkTurn now = stored(turn.id);
    EXPECT_EQ(now.state, VoiceTalkTurnState::finalized);
    EXPECT_EQ(now.transcript->text, QString());
    const QStringList lines = talkLinesStarting(QStringLiteral("Talk turn transcribed: "));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" characters=0 words=0"))) << lines[0].toStdString();
}

struct FailureCase : NamedCase {
    QString unit; // one user-perceived character
    qsizetype keptCharacters;
};

class FailedTranscription : public LocalTalkPumpTest, public ::testing::WithParamInterface<FailureCase> {};

// The turn keeps the first 800 characters of a 1,000-character sentence
// (fewer where 800 would not fit the store's 1,024-byte bound on reasons);
// the status shows all of it; each entry is tried once and every export is
// removed, after a failure as after a success.
TEST_P(FailedTranscription, keepsTheSentencesStartInTheTurnAndShowsAllOfIt) {
    begin();
    const VoiceTalkTurn next = spokenTurn(*journal);
    const VoiceTalkTurn failing = spokenTurn(*journal);
    QString sentence;
    for (int i = 0; i < 1'000; ++i) sentence += GetParam().unit;
    QStringList exported;
    access().setTranscriber([&](QString audioFile, QString language) -> QCoro::Task<QString> {
        exported.append(audioFile);
        EXPECT_TRUE(QFile::exists(audioFile));
        EXPECT_EQ(language, QStringLiteral("en"));
        if (exported.size() == 2) throw Error(sentence);
        co_return QStringLiteral("first");
    });
    access().pendingASR() = {next.id, failing.id};
    pumpToEnd();
    EXPECT_EQ(talk().status(), sentence);

    ASSERT_EQ(exported.size(), 2);
    const VoiceTalkTurn failed = stored(failing.id);
    EXPECT_EQ(failed.state, VoiceTalkTurnState::failed);
    ASSERT_TRUE(failed.reason.has_value());
    EXPECT_EQ(utf8::graphemeCount(*failed.reason), GetParam().keptCharacters);
    EXPECT_TRUE(sentence.startsWith(*failed.reason));
    EXPECT_EQ(stored(next.id).transcript->text, QStringLiteral("first"));
    EXPECT_TRUE(wavesIn(epochFolder).isEmpty()) << wavesIn(epochFolder).join(u' ').toStdString();
    const QStringList errors = talkLinesStarting(QStringLiteral("Talk transcription failed: turn=") + hashed(failing.id));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral(" ms=")));
}

INSTANTIATE_TEST_SUITE_P(Sentences, FailedTranscription,
                         ::testing::Values(FailureCase{{"latin"}, QStringLiteral("a"), 800},
                                           // e and a combining accent: 3 bytes a character.
                                           FailureCase{{"accented"}, QStringLiteral("e\u0301"), 341}),
                         caseName);

// Saving a heard turn waits for a library another program holds on the
// store's side, not on the main thread: the window keeps turning (and here
// its turns let the other program go), and the transcript is then saved.
TEST_F(LocalTalkPumpTest, aLibraryHeldByAnotherProgramDoesNotStopTheWindowWhileATranscriptIsSaved) {
    begin();
    const VoiceTalkTurn turn = spokenTurn(*journal);
    access().pendingASR() = {turn.id};
    HeldLibrary other(libraryFolder());
    // The other program takes the library as the words come back, just
    // before they are saved.
    bool held = false;
    access().setTranscriber([&](QString, QString) {
        held = other.hold(20);
        return [](QString text) -> QCoro::Task<QString> { co_return text; }(QStringLiteral("Buy milk"));
    });

    pumpToEnd();
    EXPECT_TRUE(held);
    EXPECT_GE(other.turns(), 20);
    const VoiceTalkTurn saved = stored(turn.id);
    EXPECT_EQ(saved.state, VoiceTalkTurnState::finalized);
    ASSERT_TRUE(saved.transcript);
    EXPECT_EQ(saved.transcript->text, QStringLiteral("Buy milk"));
}

TEST_F(LocalTalkPumpTest, aTurnWithoutSavedAudioFailsAsMissingAndTheStatusSaysSo) {
    begin();
    const VoiceTalkEpoch epoch = *access().epoch();
    const VoiceTalkTurn reserved = store().reserveTalkAudioTurn(talk().session()->id, newID(), epoch.id, epoch.ownerToken,
                                                                journal->appendedBytes(), newID());
    access().pendingASR() = {reserved.id};
    pumpToEnd();
    EXPECT_EQ(stored(reserved.id).state, VoiceTalkTurnState::failed);
    EXPECT_EQ(*stored(reserved.id).reason, QStringLiteral("This Talk source could not be found."));
    EXPECT_EQ(talk().status(), QStringLiteral("This Talk source could not be found."));
    EXPECT_TRUE(talkLinesStarting(QStringLiteral("Talk transcription failed: turn=") + hashed(reserved.id)).size() == 1);
}

TEST_F(LocalTalkPumpTest, theWarmUpFlagIsClearedWithoutWarmingWhileStoppingAndWarmsWhileListening) {
    readySpeech();
    // The model check warms the helper on its own: once it has, the helper
    // is unloaded, so that only the pump could load it again.
    const std::shared_ptr<LocalSpeechRuntime> runtime = voice().speechRuntime();
    ASSERT_TRUE(runtime);
    ASSERT_TRUE(waitUntil([&] { return runtime->isLoaded(); }, std::chrono::seconds(60)));
    runTask(runtime->unload(), std::chrono::seconds(60));
    begin(Phase::stopping);
    access().needsSpeechPrewarm() = true;
    pumpToEnd();
    EXPECT_FALSE(access().needsSpeechPrewarm());
    EXPECT_FALSE(runTask(voice().speechRuntimeIsLoaded()));

    access().setPhase(Phase::listening);
    access().needsSpeechPrewarm() = true;
    pumpToEnd();
    EXPECT_FALSE(access().needsSpeechPrewarm());
    EXPECT_TRUE(runTask(voice().speechRuntimeIsLoaded()));
    EXPECT_FALSE(talk().working());
}

// ---- Organizing a finished batch ----------------------------------------------------------

// A listening conversation with a library note, a worker whose generator
// answers with `reply` (or throws, or waits), and typed input to organize.
class OrganizerTest : public LocalTalkPumpTest {
protected:
    void prepare(bool review = false) {
        notes();
        if (review) {
            const VoiceInstructionRevision current = store().currentVoiceInstructions();
            store().saveVoiceInstructions(current.id, newID(), current.body, VoiceAutomationPolicy::review);
        }
        note = store().create(notes::NoteInput(std::nullopt, QStringLiteral("Groceries"), QStringLiteral("eggs"), QStringList{},
                                               std::nullopt, std::nullopt),
                              newID());
        begin(Phase::listening);
        access().worker() = std::make_shared<LocalOrganizationWorker>(
            notes().voiceContext(), [this](QString, QString, std::stop_token stop) -> QCoro::Task<QString> {
                ++generated;
                while (holding) {
                    if (stop.stop_requested()) throw CancelledError();
                    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                }
                if (failure) throw Error(*failure);
                const QString copy = reply;
                co_return copy;
            });
    }
    QString appendReply() const {
        const VoiceOrganizationProposal proposal(
            {VoiceNoteOperation::append(QStringLiteral("o1"), note.id, note.revision, QStringLiteral("milk"))});
        return QString::fromUtf8(json::canonical(proposal.toJson()));
    }
    static QString noChangeReply(const QString& reason) {
        return QString::fromUtf8(
            json::canonical(QJsonObject{{QStringLiteral("schemaVersion"), 1}, {QStringLiteral("noChangeReason"), reason}}));
    }
    // Typed input, sent as the user would.
    void say(const QString& text) {
        talk().setTypedInput(text);
        runTask(talk().sendText());
    }

    notes::Note note;
    QString reply;
    std::optional<QString> failure;
    bool holding = false;
    int generated = 0;
};

struct OutcomeCase : NamedCase {
    bool review;
    int reply; // 0 append, 1 no change, 2 failure
    const char* status;
    const char* logged;
};

class OrganizerOutcome : public OrganizerTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OrganizerOutcome, showsTheJobsOutcome) {
    prepare(GetParam().review);
    if (GetParam().reply == 0) reply = appendReply();
    if (GetParam().reply == 1) reply = noChangeReply(QStringLiteral("Nothing new to save."));
    if (GetParam().reply == 2) failure = QStringLiteral("The on-device model is unavailable.");
    say(QStringLiteral("Buy milk for the groceries"));
    runTask(access().pumpEnded(), std::chrono::seconds(60));
    EXPECT_EQ(generated, 1);
    EXPECT_EQ(talk().status(), QString::fromUtf8(GetParam().status));
    ASSERT_EQ(talk().jobs().size(), 1u);
    EXPECT_FALSE(access().needsOrganization());
    EXPECT_FALSE(access().hasBackground());
    const QString jobID = talk().jobs()[0].request.jobID;
    EXPECT_EQ(talkLinesStarting(QStringLiteral("Talk organizer job queued: job=") + hashed(jobID) + QStringLiteral(" sources=1"))
                  .size(),
              1);
    EXPECT_EQ(talkLinesStarting(QString::fromUtf8(GetParam().logged) + hashed(jobID)).size(), 1)
        << talkLines().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, OrganizerOutcome,
    ::testing::Values(OutcomeCase{{"committed"}, false, 0, "Notes saved \u00B7 Listening", "Talk organizer job finished: job="},
                      OutcomeCase{{"review"}, true, 0, "Note changes ready for review", "Talk organizer job finished: job="},
                      OutcomeCase{{"noChange"}, false, 1, "Nothing new to save.", "Talk organizer job finished: job="},
                      OutcomeCase{
                          {"failed"}, false, 2, "The on-device model is unavailable.", "Talk organizer job failed: job="}),
    caseName);

// The job is queued beside the window: while another program holds the
// library the window keeps turning, and the job lands once it is free.
TEST_F(OrganizerTest, aJobQueuedWhileAnotherProgramHoldsTheLibraryLandsOnceItIsFree) {
    prepare();
    reply = noChangeReply(QStringLiteral("Nothing new to save."));
    HeldLibrary other(libraryFolder());
    // Taken once the typed turn is shown and the pump sets out to queue its job.
    bool held = false;
    QObject::connect(&talk(), &LocalTalkCoordinator::changed, &talk(), [&] {
        if (!held && !talk().turns().empty() && talk().working()) held = other.hold(20);
    });
    say(QStringLiteral("Buy milk for the groceries"));
    runTask(access().pumpEnded(), std::chrono::seconds(60));
    EXPECT_TRUE(held);
    EXPECT_EQ(generated, 1);
    ASSERT_EQ(talk().jobs().size(), 1u);
    EXPECT_EQ(talk().status(), QStringLiteral("Nothing new to save."));
    EXPECT_GE(other.turns(), 20);
}

TEST_F(OrganizerTest, aJobTheWorkerCannotClaimLogsNoStatusAndChangesNothing) {
    prepare();
    // The one open job covers the typed turn, and another attempt holds it.
    const VoiceOrganizationJob job = pendingJob();
    ASSERT_TRUE(store().claimOrganizationJob(job.request.jobID, 300).has_value());
    access().needsOrganization() = true;
    access().kickPump();
    runTask(access().pumpEnded(), std::chrono::seconds(60));
    EXPECT_EQ(generated, 0);
    EXPECT_EQ(store().organizationJobs(talk().session()->id, std::nullopt, 1'000'000, 10).size(), 1u) << "nothing enqueued";
    const QStringList finished =
        talkLinesStarting(QStringLiteral("Talk organizer job finished: job=") + hashed(job.request.jobID));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished[0].contains(QStringLiteral(" status=none ms="))) << finished[0].toStdString();
    EXPECT_EQ(talk().status(), QStringLiteral("Ready to talk"));
}

TEST_F(OrganizerTest, aSpokenTurnWithoutTextKeepsTheBatchFromBeingOrganized) {
    prepare();
    reply = appendReply();
    spokenTurn(*journal); // transcribing, not queued
    say(QStringLiteral("Buy milk"));
    runTask(access().pumpEnded(), std::chrono::seconds(60));
    EXPECT_EQ(generated, 0);
    EXPECT_TRUE(talk().jobs().empty());
    EXPECT_TRUE(access().needsOrganization()) << "the batch still waits";
}

TEST_F(OrganizerTest, cancellingTheRunningJobCancelsItsTaskAndNewInputDoesToo) {
    prepare();
    reply = appendReply();
    holding = true;
    say(QStringLiteral("Buy milk for the groceries"));
    ASSERT_TRUE(waitUntil([&] { return generated == 1; }, std::chrono::seconds(30)));
    ASSERT_TRUE(access().hasBackground());
    const VoiceOrganizationJob job = store().organizationJobs(talk().session()->id, std::nullopt, 1'000'000, 10)[0];
    runTask(talk().cancel(job));
    runTask(access().pumpEnded(), std::chrono::seconds(60));
    EXPECT_EQ(store().organizationJob(job.request.jobID).status, VoiceOrganizationJobStatus::cancelled);
    EXPECT_EQ(
        talkLinesStarting(QStringLiteral("Talk organizer job cancelled by new input or stop: job=") + hashed(job.request.jobID))
            .size(),
        1);
    EXPECT_EQ(store().talkTurn(talk().session()->id, talk().turns()[0].id).transcript->text,
              QStringLiteral("Buy milk for the groceries"));

    // New input cancels the next run as well, and its own job follows.
    holding = true;
    say(QStringLiteral("Also bread for the groceries"));
    ASSERT_TRUE(waitUntil([&] { return generated == 2; }, std::chrono::seconds(30)));
    holding = false;
    say(QStringLiteral("And apples for the groceries"));
    runTask(access().pumpEnded(), std::chrono::seconds(60));
    EXPECT_GE(talkLinesStarting(QStringLiteral("Talk organizer job cancelled by new input or stop: job=")).size(), 2);
    EXPECT_EQ(talk().status(), QStringLiteral("Notes saved \u00B7 Listening"));
}

} // namespace
} // namespace vellora::test
