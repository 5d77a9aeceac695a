#include "LocalTalkTestSupport.h"
#include "HeldLibrary.h"

#include "VelloraProduct/Models/Talk/TalkAvailability.h"

#include <QCoro/QCoroTimer>
#include "VelloraSessionCore/VoiceJournalError.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"

namespace vellora::test {
namespace {

using Phase = LocalTalkCoordinator::Phase;

class LocalTalkCoordinatorTest : public LocalTalkFixture {};

// ---- Readings ----------------------------------------------------------------------

TEST_F(LocalTalkCoordinatorTest, timerTextShowsWholeMinutesAndSecondsUncapped) {
    const std::pair<double, const char*> cases[] = {{0, "00:00"}, {59.9, "00:59"}, {60, "01:00"}, {3'725, "62:05"}};
    for (const auto& [seconds, text] : cases) {
        access().setSeconds(seconds);
        EXPECT_EQ(talk().timerText(), QString::fromLatin1(text)) << seconds;
    }
}

struct PhaseCase : NamedCase {
    Phase phase;
    bool active;
};

class ActiveWorkByPhase : public LocalTalkFixture, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(ActiveWorkByPhase, holdsWorkInTheRunningPhasesAndForEveryFlag) {
    access().setPhase(GetParam().phase);
    EXPECT_EQ(talk().hasActiveWork(), GetParam().active);
    EXPECT_EQ(talk().isBusy(), GetParam().active);

    access().working() = true;
    EXPECT_TRUE(talk().hasActiveWork());
    access().working() = false;
    EXPECT_EQ(talk().hasActiveWork(), GetParam().active);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, ActiveWorkByPhase,
    ::testing::Values(PhaseCase{{"ready"}, Phase::ready, false}, PhaseCase{{"preparing"}, Phase::preparing, true},
                      PhaseCase{{"listening"}, Phase::listening, true}, PhaseCase{{"stopping"}, Phase::stopping, true},
                      PhaseCase{{"paused"}, Phase::paused, false}, PhaseCase{{"failed"}, Phase::failed, false}),
    caseName);

TEST_F(LocalTalkCoordinatorTest, aPumpTaskAndARunningFinishEachHoldWork) {
    access().showNewSession();
    const auto journal = access().begin(Phase::listening, false);
    const VoiceTalkTurn turn = spokenTurn(*journal);
    bool answer = false;
    access().setTranscriber([&answer](QString, QString) -> QCoro::Task<QString> {
        while (!answer) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return QStringLiteral("heard");
    });
    access().pendingASR() = {turn.id};

    // Two kicks in a row start one pump.
    access().kickPump();
    access().kickPump();
    ASSERT_TRUE(access().hasPumpTask());
    access().setPhase(Phase::paused);
    EXPECT_TRUE(talk().hasActiveWork()) << "the pump task holds work in any phase";
    access().working() = false;
    EXPECT_TRUE(talk().hasActiveWork());
    answer = true;
    runTask(access().pumpEnded());
    EXPECT_FALSE(access().hasPumpTask());
    EXPECT_FALSE(talk().hasActiveWork());
    EXPECT_EQ(store().talkTurn(talk().session()->id, turn.id).transcript->text, QStringLiteral("heard"));

    // A finish holds work until it ends, in whatever phase it leaves.
    access().setPhase(Phase::listening);
    auto audio = std::make_shared<ControlledTalkAudio>();
    access().audio() = audio;
    answer = false;
    const VoiceTalkTurn second = spokenTurn(*journal);
    access().pendingASR() = {second.id};
    bool stopped = false;
    [](LocalTalkCoordinator& talk, bool& stopped) -> QCoro::Task<> {
        co_await talk.stop(false);
        stopped = true;
    }(talk(), stopped);
    ASSERT_TRUE(waitUntil([&] { return access().hasPumpTask(); }));
    EXPECT_TRUE(access().finishRuns());
    talk().newSession();
    EXPECT_TRUE(talk().session().has_value()) << "newSession() during a finish changes nothing";
    answer = true;
    ASSERT_TRUE(waitUntil([&] { return stopped; }));
    EXPECT_FALSE(talk().hasActiveWork());
    EXPECT_EQ(talk().phase(), Phase::paused);
}

TEST_F(LocalTalkCoordinatorTest, newSessionClearsTheShownConversationUnlessWorkIsActive) {
    access().showNewSession();
    typedTurn();
    access().refresh();
    talk().setTypedInput(QStringLiteral("draft"));
    access().pendingASR() = {QStringLiteral("turn")};
    access().needsOrganization() = true;

    access().working() = true;
    talk().newSession();
    EXPECT_TRUE(talk().session().has_value());
    EXPECT_EQ(talk().typedInput(), QStringLiteral("draft"));

    access().working() = false;
    access().setPhase(Phase::failed);
    talk().newSession();
    EXPECT_FALSE(talk().session().has_value());
    EXPECT_TRUE(talk().turns().empty());
    EXPECT_TRUE(talk().typedInput().isEmpty());
    EXPECT_TRUE(access().pendingASR().isEmpty());
    EXPECT_FALSE(access().needsOrganization());
    EXPECT_EQ(talk().phase(), Phase::ready);
    EXPECT_EQ(talk().status(), QStringLiteral("Ready to talk"));
}

TEST_F(LocalTalkCoordinatorTest, canStartIsFalseAndStartOnlyRefusesWithTheBlocker) {
    EXPECT_FALSE(talk().canStart());
    const QString blocker = talk().startBlocker();
    EXPECT_EQ(blocker, notes().talkAvailability().message()) << "a local library is not ready for Talk";
    EXPECT_FALSE(blocker.isEmpty());
    runTask(talk().start(true));
    EXPECT_EQ(talk().status(), blocker);
    EXPECT_EQ(talk().phase(), Phase::ready);
    EXPECT_FALSE(talk().session().has_value());
    EXPECT_EQ(talkLinesStarting(QStringLiteral("Talk start blocked: ")),
              QStringList{QStringLiteral("Talk start blocked: ") + blocker});
}

// ---- select and the store's pages ----------------------------------------------------------

TEST_F(LocalTalkCoordinatorTest, selectShowsASavedConversationOnTheCapturePage) {
    const VoiceSession session = access().showNewSession();
    typedTurn(QStringLiteral("first"));
    typedTurn(QStringLiteral("second"));
    talk().newSession();

    runTask(talk().select(session));
    EXPECT_EQ(talk().phase(), Phase::paused);
    EXPECT_EQ(talk().status(), QStringLiteral("Saved conversation \u00B7 Press Resume conversation to continue"));
    ASSERT_EQ(talk().turns().size(), 2u);
    EXPECT_EQ(talk().turns()[0].transcript->text, QStringLiteral("first"));
    EXPECT_EQ(voice().mode(), VoiceSessionMode::talk);
    EXPECT_EQ(notes().section(), QStringLiteral("capture"));
}

// The page opens at once; the conversation is read beside the window, on the
// worker's open connection, which another program holding the library does
// not stop.
TEST_F(LocalTalkCoordinatorTest, selectOpensThePageAtOnceAndShowsTheTurnsWhileAnotherProgramHoldsTheLibrary) {
    const VoiceSession session = access().showNewSession();
    typedTurn(QStringLiteral("first"));
    talk().newSession();
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold());

    QCoro::Task<> selecting = talk().select(session);
    EXPECT_EQ(talk().phase(), Phase::paused);
    EXPECT_EQ(notes().section(), QStringLiteral("capture"));
    EXPECT_TRUE(talk().turns().empty());
    runTask(std::move(selecting));
    ASSERT_EQ(talk().turns().size(), 1u);
    EXPECT_EQ(talk().turns()[0].transcript->text, QStringLiteral("first"));
    EXPECT_TRUE(other.held());
}

// A reading of a conversation no longer shown is dropped.
TEST_F(LocalTalkCoordinatorTest, aLateReadingOfAnEarlierConversationIsDropped) {
    const VoiceSession first = access().showNewSession();
    typedTurn(QStringLiteral("first"));
    const VoiceSession second = access().showNewSession();
    talk().newSession();
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold(20));
    QCoro::Task<> selectingFirst = talk().select(first);
    QCoro::Task<> selectingSecond = talk().select(second);
    // The library's work runs in the order asked for: the first reading
    // lands first.
    runTask(std::move(selectingFirst));
    ASSERT_TRUE(talk().session().has_value());
    EXPECT_EQ(talk().session()->id, second.id);
    EXPECT_TRUE(talk().turns().empty());
    runTask(std::move(selectingSecond));
    EXPECT_EQ(talk().session()->id, second.id);
    EXPECT_TRUE(talk().turns().empty());
    EXPECT_EQ(talk().phase(), Phase::paused);
}

TEST_F(LocalTalkCoordinatorTest, selectOfAGoneSessionFailsWithTheMissingSentenceAndStillShowsTheCapturePage) {
    const VoiceSession session = access().showNewSession();
    talk().newSession();
    store().deleteVoiceSession(session.id);

    runTask(talk().select(session));
    EXPECT_EQ(talk().phase(), Phase::failed);
    EXPECT_EQ(talk().status(), VoiceJournalError::missing().description());
    ASSERT_TRUE(talk().session().has_value());
    EXPECT_EQ(talk().session()->id, session.id);
    EXPECT_EQ(voice().mode(), VoiceSessionMode::talk);
    EXPECT_EQ(notes().section(), QStringLiteral("capture"));
}

TEST_F(LocalTalkCoordinatorTest, selectIgnoresRecordingsCloudSessionsAndActiveWork) {
    const VoiceSession talkSession = access().showNewSession();
    talk().newSession();
    VoiceSession recording = talkSession;
    recording.mode = VoiceSessionMode::record;
    VoiceSession cloud = talkSession;
    cloud.execution = VoiceExecution::cloud;
    for (const VoiceSession& refused : {recording, cloud}) {
        runTask(talk().select(refused));
        EXPECT_FALSE(talk().session().has_value());
        EXPECT_EQ(voice().mode(), VoiceSessionMode::record);
        EXPECT_EQ(notes().section(), QStringLiteral("notes"));
    }
    access().working() = true;
    runTask(talk().select(talkSession));
    EXPECT_FALSE(talk().session().has_value());
}

class CloudLibraryTest : public LocalTalkFixture {
protected:
    CloudLibraryTest() { cloudLibrary = true; }
};

TEST_F(CloudLibraryTest, selectCancelAndRecoveryDoNothingOutsideTheLocalLibrary) {
    ASSERT_FALSE(notes().isLocal());
    const QString revision = store().currentVoiceInstructions().id;
    const VoiceSession session = store().createVoiceSession(QUuid::createUuid(), VoiceSessionMode::talk, revision);
    runTask(talk().select(session));
    EXPECT_FALSE(talk().session().has_value());
    EXPECT_EQ(voice().mode(), VoiceSessionMode::record);

    VoiceOrganizationJob job;
    job.request.jobID = QStringLiteral("missing-job");
    runTask(talk().cancel(job));
    EXPECT_EQ(talk().status(), QStringLiteral("Ready to talk")) << "the store is not asked about the job";

    // Nor is a saved source recovered there, even with a conversation shown.
    access().showNewSession();
    access().setPhase(Phase::failed);
    runTask(talk().recoverSavedSource());
    EXPECT_EQ(talk().phase(), Phase::failed);
    EXPECT_EQ(talk().status(), QStringLiteral("Ready to talk"));
    EXPECT_FALSE(talk().working());
}

// The turn pages the coordinator reads, counted at the store's connection.
class StatementCounter {
public:
    explicit StatementCounter(LocalNotesStore& store, const char* prefix)
        : m_db(StoreProbe::connection(store)), m_prefix(prefix) {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementCounter::traced, this);
    }
    ~StatementCounter() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    int count = 0;

private:
    static int traced(unsigned, void* self, void* statement, void*) {
        auto* counter = static_cast<StatementCounter*>(self);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        if (sql && std::string_view(sql).starts_with(counter->m_prefix)) ++counter->count;
        return 0;
    }
    sqlite3* m_db;
    const char* m_prefix;
};

struct PagingCase : NamedCase {
    int turns;
    int pages;
};

class TurnPaging : public LocalTalkFixture, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(TurnPaging, readsPagesOfAHundredUntilAShorterPage) {
    const VoiceSession session = access().showNewSession();
    for (int i = 0; i < GetParam().turns; ++i) typedTurn(QString::number(i));
    talk().newSession();
    StatementCounter pages(store(), "SELECT turn_id FROM voice_talk_turns");
    EXPECT_EQ(access().read(store(), session.id).turns.size(), static_cast<size_t>(GetParam().turns));
    EXPECT_EQ(pages.count, GetParam().pages);
    runTask(talk().select(session));
    ASSERT_EQ(talk().turns().size(), static_cast<size_t>(GetParam().turns));
    for (size_t i = 1; i < talk().turns().size(); ++i) EXPECT_LT(talk().turns()[i - 1].sequence, talk().turns()[i].sequence);
    if (GetParam().turns > 0) {
        EXPECT_EQ(talk().turns().back().transcript->text, QString::number(GetParam().turns - 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, TurnPaging,
                         ::testing::Values(PagingCase{{"twoHundredFifty"}, 250, 3}, PagingCase{{"exactlyOneHundred"}, 100, 2},
                                           PagingCase{{"none"}, 0, 1}),
                         caseName);

// ---- stop and mute ---------------------------------------------------------------------------

TEST_F(LocalTalkCoordinatorTest, stopWithNothingRunningHasNoEffectAndLogsNothing) {
    for (const Phase phase : {Phase::ready, Phase::paused, Phase::failed}) {
        access().setPhase(phase);
        runTask(talk().stop(false));
        EXPECT_EQ(talk().phase(), phase);
    }
    EXPECT_EQ(talk().status(), QStringLiteral("Ready to talk"));
    EXPECT_TRUE(talkLinesStarting(QStringLiteral("Talk stop")).isEmpty());

    access().setPhase(Phase::preparing);
    runTask(talk().stop(false));
    EXPECT_EQ(talk().phase(), Phase::preparing) << "a pending microphone start is only told to cancel";
    EXPECT_EQ(talk().status(), QStringLiteral("Cancelling microphone start\u2026"));
    EXPECT_TRUE(talkLinesStarting(QStringLiteral("Talk stop")).isEmpty());
}

TEST_F(LocalTalkCoordinatorTest, setMutedSwitchesOnlyAListeningSourceAndAFailureStopsAsAnInterruption) {
    auto audio = std::make_shared<ControlledTalkAudio>();
    access().audio() = audio;
    access().setPhase(Phase::paused);
    runTask(talk().setMuted(true));
    EXPECT_FALSE(talk().muted());

    access().setPhase(Phase::listening);
    runTask(talk().setMuted(true));
    EXPECT_TRUE(talk().muted());
    EXPECT_EQ(talk().status(), QStringLiteral("Microphone muted \u00B7 Spoken replies enabled"));
    runTask(talk().setMuted(false));
    EXPECT_EQ(talk().status(), QStringLiteral("Listening \u00B7 On this computer"));

    audio->muteFailure = QStringLiteral("The microphone could not be switched.");
    runTask(talk().setMuted(true));
    EXPECT_FALSE(talk().muted());
    EXPECT_FALSE(talk().changingMute());
    EXPECT_EQ(audio->stops, 1);
    EXPECT_TRUE(access().stopWasInterrupted());
    EXPECT_EQ(talk().phase(), Phase::failed);
    EXPECT_EQ(talk().status(), QStringLiteral("Conversation interrupted \u00B7 Recover saved source \u00B7 Microphone off"));
}

// ---- Folders, turns, typed input, jobs ------------------------------------------------------------

TEST_F(LocalTalkCoordinatorTest, sourceDirectoryTakesOnlyLowerCaseCanonicalIdentities) {
    const QString session = newID();
    const QString epoch = newID();
    const QString root = store().directory() + QStringLiteral("/VoiceSessions/") + session;
    EXPECT_EQ(access().sourceDirectory(session, std::nullopt), root);
    EXPECT_EQ(access().sourceDirectory(session, epoch), root + QStringLiteral("/TalkAudio/") + epoch);
    EXPECT_FALSE(QDir(root).exists()) << "nothing is created";

    const std::pair<QString, std::optional<QString>> refused[] = {
        {session.toUpper(), std::nullopt},
        {session, epoch.toUpper()},
        {session, QStringLiteral("epoch-1")},
        {QStringLiteral("{") + session + QStringLiteral("}"), std::nullopt},
        {QStringLiteral("../") + session, std::nullopt},
    };
    for (const auto& [sessionID, epochID] : refused) {
        EXPECT_EQ(errorOf<VoiceTalkError>([&] { access().sourceDirectory(sessionID, epochID); }),
                  QStringLiteral("This Talk source could not be found."))
            << sessionID.toStdString() << " " << epochID.value_or(QString()).toStdString();
    }
}

TEST_F(LocalTalkCoordinatorTest, changeTurnWithoutAShownSessionThrowsBeforeTheStore) {
    StatementCounter reads(store(), "SELECT");
    EXPECT_EQ(errorOf<VoiceTalkError>(
                  [&] { (void)access().changeTurn(QStringLiteral("turn"), VoiceTalkTurnChange::cancel(QStringLiteral("x"))); }),
              QStringLiteral("This Talk source could not be found."));
    EXPECT_EQ(reads.count, 0);
}

struct TypedCase : NamedCase {
    QString text;
    Phase phase;
    bool sendable;
};

class TypedInputLimit : public LocalTalkFixture, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedInputLimit, countsUtf8BytesAsTyped) {
    access().setPhase(GetParam().phase);
    talk().setTypedInput(GetParam().text);
    EXPECT_EQ(talk().canSendText(), GetParam().sendable);
}

// 5,461 three-byte characters are 16,383 bytes.
const QString nearlyFull = QString(5'461, QChar(0x20AC));

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedInputLimit,
    ::testing::Values(TypedCase{{"exactlyTheLimitWithATrailingBlank"}, nearlyFull + QStringLiteral(" "), Phase::listening, true},
                      TypedCase{{"oneByteOverByTrailingBlanks"}, nearlyFull + QStringLiteral("  "), Phase::listening, false},
                      TypedCase{{"blanksAndLineBreaks"}, QStringLiteral("  \n\t \r\n"), Phase::listening, false},
                      TypedCase{{"notListening"}, QStringLiteral("hello"), Phase::paused, false},
                      TypedCase{{"stopping"}, QStringLiteral("hello"), Phase::stopping, false},
                      TypedCase{{"listening"}, QStringLiteral("hello"), Phase::listening, true}),
    caseName);

TEST_F(LocalTalkCoordinatorTest, sendTextStoresTheTextAsTypedAndKicksThePump) {
    access().showNewSession();
    access().setPhase(Phase::listening);
    const QString typed = QStringLiteral("  Buy milk \n");
    talk().setTypedInput(typed);
    runTask(talk().sendText());
    EXPECT_TRUE(talk().typedInput().isEmpty());
    ASSERT_EQ(talk().turns().size(), 1u);
    EXPECT_EQ(talk().turns()[0].kind, VoiceTalkTurnKind::userText);
    EXPECT_EQ(talk().turns()[0].transcript->text, typed);
    // Without a worker the pump has nothing to organize and ends at once.
    EXPECT_FALSE(access().hasPumpTask());
    EXPECT_FALSE(talk().hasActiveWork() && talk().working());
}

TEST_F(LocalTalkCoordinatorTest, aRefusedTypedTurnKeepsTheInput) {
    access().showNewSession();
    access().setPhase(Phase::listening);
    store().deleteVoiceSession(talk().session()->id);
    talk().setTypedInput(QStringLiteral("kept"));
    runTask(talk().sendText());
    EXPECT_EQ(talk().typedInput(), QStringLiteral("kept"));
    EXPECT_FALSE(access().needsOrganization());
    EXPECT_EQ(talk().status(), QStringLiteral("This Talk source could not be found."));
}

TEST_F(LocalTalkCoordinatorTest, cancelWithoutAWorkerCancelsTheJobInTheStoreAndRefreshes) {
    access().showNewSession();
    const VoiceOrganizationJob job = pendingJob();
    access().refresh();
    ASSERT_EQ(talk().jobs().size(), 1u);
    runTask(talk().cancel(job));
    EXPECT_EQ(store().organizationJob(job.request.jobID).status, VoiceOrganizationJobStatus::cancelled);
    EXPECT_EQ(talk().jobs()[0].status, VoiceOrganizationJobStatus::cancelled);
    EXPECT_EQ(talk().status(), QStringLiteral("Ready to talk"));

    VoiceOrganizationJob missing = job;
    missing.request.jobID = QStringLiteral("no-such-job");
    runTask(talk().cancel(missing));
    EXPECT_EQ(talk().status(), QStringLiteral("This organization job could not be found."));
}

TEST_F(LocalTalkCoordinatorTest, useOfflineAudioReplacesTheSourceOnlyWithoutActiveWork) {
    bool made = false;
    const TalkAudioFactory factory = [&made](std::shared_ptr<CaptureAudioJournal>, QUuid,
                                             TalkAudioSession::EventHandler) -> std::unique_ptr<TalkAudioSession> {
        made = true;
        return std::make_unique<ControlledTalkAudio>();
    };
    access().working() = true;
    talk().useOfflineAudio(factory);
    EXPECT_NE(access().audioFactory().target_type(), factory.target_type());

    access().working() = false;
    talk().useOfflineAudio(factory);
    ASSERT_EQ(access().audioFactory().target_type(), factory.target_type());
    access().audioFactory()(nullptr, QUuid(), {});
    EXPECT_TRUE(made);
    EXPECT_TRUE(runTask(access().microphoneAccess()()));
}

} // namespace
} // namespace vellora::test
