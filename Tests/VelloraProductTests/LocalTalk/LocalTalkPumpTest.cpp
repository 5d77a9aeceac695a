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

// A listening conversation whose spoken turns wait for text.
class LocalTalkPumpTest : public LocalTalkFixture {
protected:
    void begin() {
        showNewSession();
        startConversation();
    }
    VoiceTalkTurn stored(const QString& id) { return store().talkTurn(talk().session()->id, id); }
};

struct PumpPhaseCase : NamedCase {
    Phase phase;
    bool pumps;
};

class PumpPhases : public ::testing::TestWithParam<PumpPhaseCase> {};

TEST_P(PumpPhases, workOnlyWhileAConversationListensOrStops) {
    EXPECT_EQ(LocalTalkCoordinator::pumpsIn(GetParam().phase), GetParam().pumps);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, PumpPhases,
    ::testing::Values(PumpPhaseCase{{"ready"}, Phase::ready, false}, PumpPhaseCase{{"preparing"}, Phase::preparing, false},
                      PumpPhaseCase{{"listening"}, Phase::listening, true}, PumpPhaseCase{{"stopping"}, Phase::stopping, true},
                      PumpPhaseCase{{"paused"}, Phase::paused, false}, PumpPhaseCase{{"failed"}, Phase::failed, false}),
    caseName);

class SpokenTranscriptTest : public LocalTalkPumpTest {
protected:
    SpokenTranscriptTest() { speechDirective = "say=Buy-milk"; }
};

// Two turns wait while the pump holds a first one: they are transcribed
// oldest first.
TEST_F(SpokenTranscriptTest, transcribesOldestFirstOnceEachOnTheRealRuntimeAndRemovesEveryExport) {
    readySpeech();
    begin();
    bool gate = true;
    rig->transcriber = [&](QString file, QString language) -> QCoro::Task<QString> {
        while (gate) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        QCoro::Task<QString> heard = voice().transcribeTalk(file, language);
        co_return co_await std::move(heard);
    };
    const QString first = say(0.5);
    // Past the warm-up, the pump took it to the gate.
    ASSERT_TRUE(waitUntil([&] { return talk().backlog().transcripts.isEmpty(); }, std::chrono::seconds(60)));
    const QString older = say(0.6);
    const QString newer = say(0.4);
    ASSERT_EQ(talk().backlog().transcripts, (QStringList{older, newer}));
    gate = false;
    pumpEnded();

    EXPECT_TRUE(talk().backlog().transcripts.isEmpty());
    for (const QString& turn : {first, older, newer}) {
        const VoiceTalkTurn now = stored(turn);
        EXPECT_EQ(now.state, VoiceTalkTurnState::finalized);
        EXPECT_EQ(now.transcript->text, QStringLiteral("Buy-milk"));
    }
    const QStringList lines = talkLinesStarting(QStringLiteral("Talk turn transcribed: "));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Talk turn transcribed: turn=") + hashed(older) + QStringLiteral(" ms=")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Talk turn transcribed: turn=") + hashed(newer) + QStringLiteral(" ms=")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" characters=8 words=1"))) << lines[1].toStdString();
    EXPECT_TRUE(wavesIn(epochFolder()).isEmpty()) << wavesIn(epochFolder()).join(u' ').toStdString();
    EXPECT_EQ(talk().status(), QStringLiteral("Transcribing on this computer\u2026"));
    EXPECT_FALSE(talk().working());
    EXPECT_TRUE(talk().backlog().organization);
}

class EmptyTranscriptTest : public LocalTalkPumpTest {
protected:
    EmptyTranscriptTest() { speechDirective = "mode=empty"; }
};

TEST_F(EmptyTranscriptTest, storesTheEmptyTranscriptAndCountsNothing) {
    readySpeech();
    begin();
    const QString turn = say();
    pumpEnded();
    const VoiceTalkTurn now = stored(turn);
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
    QString sentence;
    for (int i = 0; i < 1'000; ++i) sentence += GetParam().unit;
    QStringList exported;
    rig->transcriber = [&](QString audioFile, QString language) -> QCoro::Task<QString> {
        exported.append(audioFile);
        EXPECT_TRUE(QFile::exists(audioFile));
        EXPECT_EQ(language, QStringLiteral("en"));
        if (exported.size() == 2) throw Error(sentence);
        co_return QStringLiteral("first");
    };
    const QString next = say();
    const QString failing = say();
    pumpEnded();
    EXPECT_EQ(talk().status(), sentence);

    ASSERT_EQ(exported.size(), 2);
    const VoiceTalkTurn failed = stored(failing);
    EXPECT_EQ(failed.state, VoiceTalkTurnState::failed);
    ASSERT_TRUE(failed.reason.has_value());
    EXPECT_EQ(utf8::graphemeCount(*failed.reason), GetParam().keptCharacters);
    EXPECT_TRUE(sentence.startsWith(*failed.reason));
    EXPECT_EQ(stored(next).transcript->text, QStringLiteral("first"));
    EXPECT_TRUE(wavesIn(epochFolder()).isEmpty()) << wavesIn(epochFolder()).join(u' ').toStdString();
    const QStringList errors = talkLinesStarting(QStringLiteral("Talk transcription failed: turn=") + hashed(failing));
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
    HeldLibrary other(libraryFolder());
    // The other program takes the library as the words come back, just
    // before they are saved.
    bool held = false;
    rig->transcriber = [&](QString, QString) {
        held = other.hold(20);
        return [](QString text) -> QCoro::Task<QString> { co_return text; }(QStringLiteral("Buy milk"));
    };
    const QString turn = say();
    pumpEnded();
    EXPECT_TRUE(held);
    EXPECT_GE(other.turns(), 20);
    const VoiceTalkTurn saved = stored(turn);
    EXPECT_EQ(saved.state, VoiceTalkTurnState::finalized);
    ASSERT_TRUE(saved.transcript);
    EXPECT_EQ(saved.transcript->text, QStringLiteral("Buy milk"));
}

// A turn reserved at its onset whose range was never saved: the recovery
// hands it to the pump, which fails it as missing.
TEST_F(LocalTalkPumpTest, aTurnWithoutSavedAudioFailsAsMissingAndTheStatusSaysSo) {
    begin();
    const VoiceTalkTurn reserved = store().reserveTalkAudioTurn(talk().session()->id, newID(), epoch().id, epoch().ownerToken,
                                                                rig->journal->appendedBytes(), newID());
    runTask(talk().stop(true));
    const StatusTrail trail(talk());
    runTask(talk().recoverSavedSource(), std::chrono::seconds(60));
    EXPECT_EQ(stored(reserved.id).state, VoiceTalkTurnState::failed);
    EXPECT_EQ(*stored(reserved.id).reason, QStringLiteral("This Talk source could not be found."));
    EXPECT_TRUE(trail.seen().contains(QStringLiteral("This Talk source could not be found.")))
        << trail.seen().join(u'|').toStdString();
    EXPECT_TRUE(talkLinesStarting(QStringLiteral("Talk transcription failed: turn=") + hashed(reserved.id)).size() == 1);
}

// A start makes a warm-up due; the pump clears it without warming while
// the conversation is being stopped, and warms while it listens.
TEST_F(LocalTalkPumpTest, theWarmUpFlagIsClearedWithoutWarmingWhileStoppingAndWarmsWhileListening) {
    readySpeech();
    // The model check warms the helper on its own: once it has, the helper
    // is unloaded, so that only the pump could load it again.
    const std::shared_ptr<LocalSpeechRuntime> runtime = voice().speechRuntime();
    ASSERT_TRUE(runtime);
    ASSERT_TRUE(waitUntil([&] { return runtime->isLoaded(); }, std::chrono::seconds(60)));
    runTask(runtime->unload(), std::chrono::seconds(60));
    begin();
    EXPECT_TRUE(talk().backlog().warmUp);
    runTask(talk().stop(false), std::chrono::seconds(60));
    EXPECT_FALSE(talk().backlog().warmUp);
    EXPECT_FALSE(runTask(voice().speechRuntimeIsLoaded()));

    startConversation();
    EXPECT_TRUE(talk().backlog().warmUp);
    talk().setTypedInput(QStringLiteral("Buy milk"));
    runTask(talk().sendText());
    pumpEnded();
    EXPECT_FALSE(talk().backlog().warmUp);
    EXPECT_TRUE(runTask(voice().speechRuntimeIsLoaded()));
    EXPECT_FALSE(talk().working());
}

// ---- Organizing a finished batch ----------------------------------------------------------

// A listening conversation with a library note, a worker whose generator
// answers with `reply` (or throws, or waits), and typed input to organize.
class OrganizerTest : public LocalTalkPumpTest {
protected:
    void prepare(bool review = false, bool listening = true) {
        notes();
        if (review) {
            const VoiceInstructionRevision current = store().currentVoiceInstructions();
            store().saveVoiceInstructions(current.id, newID(), current.body, VoiceAutomationPolicy::review);
        }
        note = store().create(notes::NoteInput(std::nullopt, QStringLiteral("Groceries"), QStringLiteral("eggs"), QStringList{},
                                               std::nullopt, std::nullopt),
                              newID());
        rig->worker = std::make_shared<LocalOrganizationWorker>(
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
        configure();
        showNewSession();
        if (listening) startConversation();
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
    void send(const QString& text) {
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
    send(QStringLiteral("Buy milk for the groceries"));
    pumpEnded();
    EXPECT_EQ(generated, 1);
    EXPECT_EQ(talk().status(), QString::fromUtf8(GetParam().status));
    ASSERT_EQ(talk().jobs().size(), 1u);
    EXPECT_FALSE(talk().backlog().organization);
    EXPECT_FALSE(talk().backlog().organizing);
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
    // Disconnected before the locals it reads go.
    QObject watching;
    QObject::connect(&talk(), &LocalTalkCoordinator::changed, &watching, [&] {
        if (!held && !talk().turns().empty() && talk().working()) held = other.hold(20);
    });
    send(QStringLiteral("Buy milk for the groceries"));
    pumpEnded();
    EXPECT_TRUE(held);
    EXPECT_EQ(generated, 1);
    ASSERT_EQ(talk().jobs().size(), 1u);
    EXPECT_EQ(talk().status(), QStringLiteral("Nothing new to save."));
    EXPECT_GE(other.turns(), 20);
}

// A recovery organizes what it finds; here the one open job covers the
// typed turn, and another attempt holds it.
TEST_F(OrganizerTest, aJobTheWorkerCannotClaimLogsNoStatusAndChangesNothing) {
    prepare(false, false);
    const VoiceOrganizationJob job = pendingJob();
    ASSERT_TRUE(store().claimOrganizationJob(job.request.jobID, 300).has_value());
    const StatusTrail trail(talk());
    runTask(talk().recoverSavedSource(), std::chrono::seconds(60));
    EXPECT_EQ(generated, 0);
    EXPECT_EQ(store().organizationJobs(talk().session()->id, std::nullopt, 1'000'000, 10).size(), 1u) << "nothing enqueued";
    const QStringList finished =
        talkLinesStarting(QStringLiteral("Talk organizer job finished: job=") + hashed(job.request.jobID));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished[0].contains(QStringLiteral(" status=none ms="))) << finished[0].toStdString();
    EXPECT_EQ(trail.seen(), (QStringList{QStringLiteral("Verifying saved conversation\u2026"),
                                         QStringLiteral("Conversation recovered \u00B7 Microphone off")}))
        << "the organizer shows no status of its own";
}

TEST_F(OrganizerTest, aSpokenTurnWithoutTextKeepsTheBatchFromBeingOrganized) {
    prepare();
    reply = appendReply();
    spokenTurn(); // transcribing, never reported by the source
    send(QStringLiteral("Buy milk"));
    pumpEnded();
    EXPECT_EQ(generated, 0);
    EXPECT_TRUE(talk().jobs().empty());
    EXPECT_TRUE(talk().backlog().organization) << "the batch still waits";
}

TEST_F(OrganizerTest, cancellingTheRunningJobCancelsItsTaskAndNewInputDoesToo) {
    prepare();
    reply = appendReply();
    holding = true;
    send(QStringLiteral("Buy milk for the groceries"));
    ASSERT_TRUE(waitUntil([&] { return generated == 1; }, std::chrono::seconds(30)));
    ASSERT_TRUE(talk().backlog().organizing);
    const VoiceOrganizationJob job = store().organizationJobs(talk().session()->id, std::nullopt, 1'000'000, 10)[0];
    runTask(talk().cancel(job));
    pumpEnded();
    EXPECT_EQ(store().organizationJob(job.request.jobID).status, VoiceOrganizationJobStatus::cancelled);
    EXPECT_EQ(
        talkLinesStarting(QStringLiteral("Talk organizer job cancelled by new input or stop: job=") + hashed(job.request.jobID))
            .size(),
        1);
    EXPECT_EQ(store().talkTurn(talk().session()->id, talk().turns()[0].id).transcript->text,
              QStringLiteral("Buy milk for the groceries"));

    // New input cancels the next run as well, and its own job follows.
    holding = true;
    send(QStringLiteral("Also bread for the groceries"));
    ASSERT_TRUE(waitUntil([&] { return generated == 2; }, std::chrono::seconds(30)));
    holding = false;
    send(QStringLiteral("And apples for the groceries"));
    pumpEnded();
    EXPECT_GE(talkLinesStarting(QStringLiteral("Talk organizer job cancelled by new input or stop: job=")).size(), 2);
    EXPECT_EQ(talk().status(), QStringLiteral("Notes saved \u00B7 Listening"));
}

} // namespace
} // namespace vellora::test
