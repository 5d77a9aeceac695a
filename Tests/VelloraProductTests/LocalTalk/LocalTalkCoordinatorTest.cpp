/*
 * Drives a LocalTalkCoordinator through the phases of a conversation and checks three things: what
 * it shows, what it leaves in the store, and which requests it turns down. Most tests share the
 * fixture's coordinator, store, voice and notes models. Its rig carries switches and callbacks
 * that a test sets before the step that meets them. A step is either run to its end with runTask,
 * or kept as a QCoro::Task so the state halfway can be read before runTask finishes it. The usual
 * order is to show a session, which leaves it paused, start it until it listens, then stop it into
 * paused or failed.
 */
#include "LocalTalkTestSupport.h"
#include "HeldLibrary.h"

#include "VelloraProduct/Models/Talk/TalkAvailability.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"

#include <QCoro/QCoroTimer>
#include "VelloraSessionCore/VoiceJournalError.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"

namespace vellora::test {
namespace {

using Phase = LocalTalkCoordinator::Phase;

class LocalTalkCoordinatorTest : public LocalTalkFixture {};

// ---- Readings ----------------------------------------------------------------------

TEST_F(LocalTalkCoordinatorTest, timerTextShowsWholeMinutesAndSecondsUncapped) {
    // 59.9 gives 00:59, so a part second is cut off, not rounded up to 01:00. 3,725 seconds are 62
    // times 60 plus 5, so the minutes run past 59 and no hours field appears.
    const std::pair<double, const char*> cases[] = {{0, "00:00"}, {59.9, "00:59"}, {60, "01:00"}, {3'725, "62:05"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(LocalTalkCoordinator::timerTextOf(seconds), QString::fromLatin1(text)) << seconds;
    EXPECT_EQ(talk().timerText(), QStringLiteral("00:00")) << "nothing advances the seconds";
}

// The value in active is the answer expected from the phase alone, with the three flags off.
struct PhaseCase : NamedCase {
    Phase phase;
    bool active;
};

// No fixture is needed here, because holdsWork is asked as a static function of its four
// arguments.
class ActiveWorkByPhase : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(ActiveWorkByPhase, holdsWorkInTheRunningPhasesAndForEveryFlag) {
    const Phase phase = GetParam().phase;
    // With the flags off the phase decides. The calls after it raise one flag at a time, so each
    // flag must be enough by itself, even in ready, paused and failed, where the phase alone says
    // no.
    EXPECT_EQ(LocalTalkCoordinator::holdsWork(phase, false, false, false), GetParam().active);
    EXPECT_TRUE(LocalTalkCoordinator::holdsWork(phase, true, false, false)) << "working";
    EXPECT_TRUE(LocalTalkCoordinator::holdsWork(phase, false, true, false)) << "the pump task holds work in any phase";
    EXPECT_TRUE(LocalTalkCoordinator::holdsWork(phase, false, false, true)) << "a running finish";
}

INSTANTIATE_TEST_SUITE_P(
    Phases, ActiveWorkByPhase,
    ::testing::Values(PhaseCase{{"ready"}, Phase::ready, false}, PhaseCase{{"preparing"}, Phase::preparing, true},
                      PhaseCase{{"listening"}, Phase::listening, true}, PhaseCase{{"stopping"}, Phase::stopping, true},
                      PhaseCase{{"paused"}, Phase::paused, false}, PhaseCase{{"failed"}, Phase::failed, false}),
    caseName);

// The coordinator's own readings, in the phases a conversation goes through.
TEST_F(LocalTalkCoordinatorTest, theRunningPhasesHoldWorkAndTheSavedOnesDoNot) {
    EXPECT_FALSE(talk().hasActiveWork()) << "ready";
    showNewSession();
    EXPECT_FALSE(talk().hasActiveWork()) << "paused";
    // The held microphone keeps the start waiting, which is what makes the preparing phase visible
    // to the test. It has to be set before start() and released before runTask, or the start could
    // not reach listening.
    rig->holdMicrophone = true;
    QCoro::Task<> starting = talk().start(false);
    ASSERT_TRUE(waitUntil([&] { return talk().phase() == Phase::preparing; }));
    EXPECT_TRUE(talk().hasActiveWork());
    EXPECT_TRUE(talk().isBusy());
    rig->holdMicrophone = false;
    runTask(std::move(starting));
    ASSERT_EQ(talk().phase(), Phase::listening);
    EXPECT_TRUE(talk().isBusy());
    // stop(true) ends in failed, where stop(false) ends in paused. Neither phase counts as active,
    // so a failed conversation does not block the next request.
    runTask(talk().stop(true));
    EXPECT_EQ(talk().phase(), Phase::failed);
    EXPECT_FALSE(talk().hasActiveWork());
    EXPECT_FALSE(talk().isBusy());
}

TEST_F(LocalTalkCoordinatorTest, aPumpTaskAndARunningFinishEachHoldWork) {
    showNewSession();
    startConversation();
    // The transcriber below waits for this flag, so the test decides when a transcription may end.
    // The same flag holds the pump in the first half and the finish in the second.
    bool answer = false;
    int transcribing = 0;
    int most = 0;
    rig->transcriber = [&](QString, QString) -> QCoro::Task<QString> {
        // The counter goes up before the coroutine can suspend and down after it resumes, and most
        // keeps the peak. One pump gives 1, 0, 1, 0 and a peak of 1. A second pump entering while
        // the first waits would make the peak 2.
        most = std::max(most, ++transcribing);
        while (!answer) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        --transcribing;
        co_return QStringLiteral("heard");
    };

    // Two utterances kick the pump twice; one pump takes them in turn.
    const QString first = say();
    const QString second = say();
    EXPECT_TRUE(talk().working());
    EXPECT_TRUE(talk().hasActiveWork());
    answer = true;
    // The two turns are read after the pump has ended, because until then a transcript may still
    // be missing. Both must be there, so the second kick was not lost although it started no pump
    // of its own.
    pumpEnded();
    EXPECT_EQ(most, 1) << "a second pump ran beside the first";
    for (const QString& id : {first, second})
        EXPECT_EQ(store().talkTurn(talk().session()->id, id).transcript->text, QStringLiteral("heard"));

    // A finish holds work until it ends, in whatever phase it leaves.
    answer = false;
    // With answer false again, this utterance gives the coming finish a transcription it cannot
    // complete yet.
    say();
    bool stopped = false;
    // The lambda captures nothing and takes its state as parameters on purpose. A coroutine keeps
    // its parameters in its own frame, but captures stay in the lambda object, which is gone at
    // the end of this statement while the coroutine is still suspended. The returned task is
    // dropped, so the stopped flag is how the test learns that the finish has ended.
    [](LocalTalkCoordinator& talk, bool& stopped) -> QCoro::Task<> {
        co_await talk.stop(false);
        stopped = true;
    }(talk(), stopped);
    ASSERT_EQ(talk().phase(), Phase::stopping);
    // Waiting for the closed epoch moves the check to a late point of the finish: the store
    // already has the epoch as ended, yet the transcription is still held, so the work must still
    // count as active.
    ASSERT_TRUE(
        waitUntil([&] { return store().talkEpoch(talk().session()->id, epoch().id).state == VoiceTalkEpochState::closed; }));
    EXPECT_TRUE(talk().hasActiveWork());
    talk().newSession();
    EXPECT_TRUE(talk().session().has_value()) << "newSession() during a finish changes nothing";
    answer = true;
    // The flag is a local that the detached coroutine writes to, so the test must not return
    // before it is set.
    ASSERT_TRUE(waitUntil([&] { return stopped; }));
    EXPECT_FALSE(talk().hasActiveWork());
    EXPECT_EQ(talk().phase(), Phase::paused);
}

TEST_F(LocalTalkCoordinatorTest, newSessionClearsTheShownConversationUnlessWorkIsActive) {
    showNewSession();
    // A saved turn, a running conversation, a waiting backlog and a draft are all put in place
    // first, so that the clearing at the end has something to remove in each reading.
    typedTurn();
    startConversation();
    // Typed input without a worker waits to be organized.
    talk().setTypedInput(QStringLiteral("Buy milk"));
    runTask(talk().sendText());
    // Sending emptied the input, so a new draft is typed to show that the refused newSession()
    // leaves it alone and the accepted one drops it.
    talk().setTypedInput(QStringLiteral("draft"));
    ASSERT_TRUE(talk().backlog().organization);

    talk().newSession();
    EXPECT_TRUE(talk().session().has_value()) << "a listening conversation is active work";
    EXPECT_EQ(talk().typedInput(), QStringLiteral("draft"));

    runTask(talk().stop(false));
    ASSERT_FALSE(talk().hasActiveWork());
    // The backlog outlives the stop while hasActiveWork() is already false. Work that merely waits
    // therefore does not keep newSession() from clearing the page.
    ASSERT_TRUE(talk().backlog().organization);
    talk().newSession();
    EXPECT_FALSE(talk().session().has_value());
    EXPECT_TRUE(talk().turns().empty());
    EXPECT_TRUE(talk().typedInput().isEmpty());
    EXPECT_TRUE(talk().backlog().transcripts.isEmpty());
    EXPECT_FALSE(talk().backlog().organization);
    EXPECT_EQ(talk().phase(), Phase::ready);
    EXPECT_EQ(talk().status(), QStringLiteral("Ready to talk"));
}

TEST_F(LocalTalkCoordinatorTest, canStartIsFalseAndStartOnlyRefusesWithTheBlocker) {
    // The application's own opening.
    LocalTalkCoordinator::Options application = TalkRig::options(rig, voice());
    application.open = nullptr;
    talk().configure(std::move(application));

    EXPECT_FALSE(talk().canStart());
    const QString blocker = talk().startBlocker();
    // The expected text is taken from the notes model, so the test checks that the coordinator
    // passes on that reason and does not depend on its wording.
    EXPECT_EQ(blocker, notes().talkAvailability().message()) << "a local library is not ready for Talk";
    EXPECT_FALSE(blocker.isEmpty());
    runTask(talk().start(true));
    EXPECT_EQ(talk().status(), blocker);
    // A refusal is reported in the status alone. The phase stays ready, not failed, and no session
    // is created.
    EXPECT_EQ(talk().phase(), Phase::ready);
    EXPECT_FALSE(talk().session().has_value());

    // Nor does a shown conversation start: nothing is opened.
    const VoiceSession session = showNewSession();
    runTask(talk().start(true));
    EXPECT_EQ(talk().status(), blocker);
    EXPECT_EQ(talk().phase(), Phase::paused);
    EXPECT_FALSE(talk().epoch().has_value());
    EXPECT_TRUE(store().talkEpochs(session.id, -1, 10).empty());
    // Two refused starts leave two equal lines, one for the start without a session and one for
    // the start with a shown session.
    EXPECT_EQ(talkLinesStarting(QStringLiteral("Talk start blocked: ")),
              (QStringList{QStringLiteral("Talk start blocked: ") + blocker, QStringLiteral("Talk start blocked: ") + blocker}));
}

// ---- select and the store's pages ----------------------------------------------------------

TEST_F(LocalTalkCoordinatorTest, selectShowsASavedConversationOnTheCapturePage) {
    // savedSession() writes to the store without showing anything, so what the coordinator holds
    // afterwards comes from select().
    const VoiceSession session = savedSession();
    typedTurn(QStringLiteral("first"), session.id);
    typedTurn(QStringLiteral("second"), session.id);

    runTask(talk().select(session));
    EXPECT_EQ(talk().phase(), Phase::paused);
    EXPECT_EQ(talk().status(), shownStatus);
    ASSERT_EQ(talk().turns().size(), 2u);
    EXPECT_EQ(talk().turns()[0].transcript->text, QStringLiteral("first"));
    // Selecting also moves the models around the coordinator: the voice model goes to talk mode
    // and the notes window to the capture section.
    EXPECT_EQ(voice().mode(), VoiceSessionMode::talk);
    EXPECT_EQ(notes().section(), QStringLiteral("capture"));
}

// The page opens at once; the conversation is read beside the window, on the
// worker's open connection, which another program holding the library does
// not stop.
TEST_F(LocalTalkCoordinatorTest, selectOpensThePageAtOnceAndShowsTheTurnsWhileAnotherProgramHoldsTheLibrary) {
    const VoiceSession session = savedSession();
    typedTurn(QStringLiteral("first"), session.id);
    // Another conversation shown first opens the worker's connection.
    showNewSession();
    talk().newSession();
    // The section is moved away first. Otherwise the capture section left by the earlier
    // conversation would satisfy the check below even if select() did nothing to it.
    notes().navigation().setSection(QStringLiteral("notes"));
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold());

    // The task is kept, not run, so the next checks see what select() does before it first waits:
    // phase and page are set, the turns are not read yet.
    QCoro::Task<> selecting = talk().select(session);
    EXPECT_EQ(talk().phase(), Phase::paused);
    EXPECT_EQ(notes().section(), QStringLiteral("capture"));
    EXPECT_TRUE(talk().turns().empty());
    runTask(std::move(selecting));
    ASSERT_EQ(talk().turns().size(), 1u);
    EXPECT_EQ(talk().turns()[0].transcript->text, QStringLiteral("first"));
    // The hold is still in place at the end, which proves that the turns arrived during it and not
    // after a release.
    EXPECT_TRUE(other.held());
}

// A reading of a conversation no longer shown is dropped.
TEST_F(LocalTalkCoordinatorTest, aLateReadingOfAnEarlierConversationIsDropped) {
    const VoiceSession first = savedSession();
    typedTurn(QStringLiteral("first"), first.id);
    const VoiceSession second = savedSession();
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold(20));
    // Both selections begin before either reading is taken in, and the second one decides which
    // session is shown. The first conversation has one turn and the second has none, so a late
    // reading that was wrongly accepted would appear as a turn on an empty page.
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
    const VoiceSession session = savedSession();
    // The session is deleted after the test took its copy, so select() gets an identity the store
    // no longer has. The copy stays as the shown session, which lets the page name the
    // conversation that failed.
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
    const VoiceSession talkSession = savedSession();
    // Both copies differ from a talk session in one field, so mode or execution alone must be the
    // reason for the refusal, not a missing record.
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
    // A conversation running in another session is active work.
    const VoiceSession running = showNewSession();
    startConversation();
    // The session passed here is one that would be accepted at rest. The listening conversation is
    // what turns it away, and it goes on undisturbed.
    runTask(talk().select(talkSession));
    EXPECT_EQ(talk().session()->id, running.id);
    EXPECT_EQ(talk().phase(), Phase::listening);
}

class CloudLibraryTest : public LocalTalkFixture {
protected:
    // googletest builds the fixture object before it calls SetUp and the test body, so the flag is
    // already set when either runs.
    CloudLibraryTest() { cloudLibrary = true; }
};

TEST_F(CloudLibraryTest, selectCancelAndRecoveryDoNothingOutsideTheLocalLibrary) {
    ASSERT_FALSE(notes().isLocal());
    const QString revision = store().currentVoiceInstructions().id;
    // The session is made in talk mode, so its mode is not what makes select() ignore it.
    const VoiceSession session = store().createVoiceSession(QUuid::createUuid(), VoiceSessionMode::talk, revision);
    runTask(talk().select(session));
    EXPECT_FALSE(talk().session().has_value());
    EXPECT_EQ(voice().mode(), VoiceSessionMode::record);

    VoiceOrganizationJob job;
    // In the local library an unknown job puts a not-found sentence in the status. The unchanged
    // status below therefore shows that the request ended before the lookup.
    job.request.jobID = QStringLiteral("missing-job");
    runTask(talk().cancel(job));
    EXPECT_EQ(talk().status(), QStringLiteral("Ready to talk")) << "the store is not asked about the job";

    runTask(talk().recoverSavedSource());
    EXPECT_EQ(talk().phase(), Phase::ready);
    EXPECT_EQ(talk().status(), QStringLiteral("Ready to talk"));
    EXPECT_FALSE(talk().working());
}

// The notes model's voice context, whose library turns to the cloud when the
// test says so; everything else is the notes model's own.
class SwitchedLibrary final : public VoiceContext {
public:
    // The wrapped context is held by reference and not owned, so it must outlive this object.
    explicit SwitchedLibrary(VoiceContext& notes) : m_notes(notes) {}
    bool cloud = false;

    QObject* object() noexcept override { return m_notes.object(); }
    VoiceWork& voiceWork() noexcept override { return m_notes.voiceWork(); }
    const ProductService& service() const noexcept override { return m_notes.service(); }
    LocalNotesStore& localStore() const noexcept override { return m_notes.localStore(); }
    const std::shared_ptr<UserDefaults>& preferences() const noexcept override { return m_notes.preferences(); }
    const SpeechSetup& speechSetup() const noexcept override { return m_notes.speechSetup(); }
    // This is the one answer that is not simply passed on. With cloud set it is false whatever the
    // notes model says. With cloud unset the notes model decides, so the switch can take the local
    // library away but cannot make a cloud library local.
    bool isLocal() const noexcept override { return !cloud && m_notes.isLocal(); }
    const std::optional<AccountSession>& session() const noexcept override { return m_notes.session(); }
    bool sessionConfirmed() const noexcept override { return m_notes.sessionConfirmed(); }
    bool cloudReady() const noexcept override { return m_notes.cloudReady(); }
    bool accountUnconfirmed() const noexcept override { return m_notes.accountUnconfirmed(); }
    bool accountCheckFailed() const noexcept override { return m_notes.accountCheckFailed(); }
    bool needsSignIn() const noexcept override { return m_notes.needsSignIn(); }
    const std::optional<BillingStatus>& billing() const noexcept override { return m_notes.billing(); }
    bool libraryWorkRuns() const noexcept override { return m_notes.libraryWorkRuns(); }
    bool loading() const noexcept override { return m_notes.loading(); }
    QCoro::Task<> loadingChange() override { return m_notes.loadingChange(); }
    const std::vector<LibraryNote>& notes() const noexcept override { return m_notes.notes(); }
    const std::vector<notes::NoteLabel>& labels() const noexcept override { return m_notes.labels(); }
    std::optional<QString> openNoteID() const override { return m_notes.openNoteID(); }
    TalkAvailability talkAvailability() override { return m_notes.talkAvailability(); }
    QCoro::Task<> refresh() override { return m_notes.refresh(); }
    QCoro::Task<> restoreSession() override { return m_notes.restoreSession(); }
    QCoro::Task<> useLocalLibrary() override { return m_notes.useLocalLibrary(); }
    QCoro::Task<> networkReturned() override { return m_notes.networkReturned(); }
    QCoro::Task<std::optional<BillingStatus>> reloadBilling() override { return m_notes.reloadBilling(); }
    QCoro::Task<std::optional<BillingStatus>> reloadBilling(AccountSession account) override {
        return m_notes.reloadBilling(std::move(account));
    }
    QCoro::Task<> refreshBilling() override { return m_notes.refreshBilling(); }
    QCoro::Task<std::optional<QString>> navigateForTalk(VoiceCloudNavigation navigation, QString expectedTenantID,
                                                        QString expectedUserID, std::function<bool()> isCurrent) override {
        // The identities and the callback arrive by value and are moved on, so they must not be
        // used here after the call.
        return m_notes.navigateForTalk(navigation, std::move(expectedTenantID), std::move(expectedUserID), std::move(isCurrent));
    }
    void guardCloudOrganizationEdits(const QSet<QString>& noteIDs) const override {
        m_notes.guardCloudOrganizationEdits(noteIDs);
    }
    void guardLocalOrganizationEdits(const QSet<QString>& noteIDs) const override {
        m_notes.guardLocalOrganizationEdits(noteIDs);
    }
    void showSection(const QString& section) override { m_notes.showSection(section); }
    void showNote(const LibraryNote& note, bool clearSearch) override { m_notes.showNote(note, clearSearch); }
    void showSessionDetail(const QString& sessionID) override { m_notes.showSessionDetail(sessionID); }

private:
    VoiceContext& m_notes;
};

// A conversation shown in the local library is not recovered once the
// library is the cloud one.
TEST_F(LocalTalkCoordinatorTest, aShownConversationIsNotRecoveredOutsideTheLocalLibrary) {
    // The fixture's coordinator is bound to the real notes context, so this test builds its own on
    // the switchable one. The library is declared first because locals are destroyed in reverse
    // order, and the coordinator must go before the context it works on.
    SwitchedLibrary library(notes().voiceContext());
    LocalTalkCoordinator coordinator(library, notes().voiceWork());
    bool prepared = false;
    // The callback records that a recovery was prepared and hands back an empty lease. If the flag
    // stays false, the coordinator turned back before it asked for the saved source.
    rig->recovery = [&prepared](LocalNotesStore&, QString) -> QCoro::Task<LocalTalkRecovery::Lease> {
        prepared = true;
        co_return LocalTalkRecovery::Lease();
    };
    coordinator.configure(TalkRig::options(rig, voice()));
    runTask(coordinator.select(savedSession()));
    ASSERT_EQ(coordinator.phase(), Phase::paused);
    // The switch comes after the selection, since select() does nothing outside the local library
    // and there would be no shown conversation to test.
    library.cloud = true;
    runTask(coordinator.recoverSavedSource());
    EXPECT_FALSE(prepared);
    EXPECT_EQ(coordinator.phase(), Phase::paused);
    EXPECT_EQ(coordinator.status(), shownStatus);
    EXPECT_FALSE(coordinator.working());
}

// The turn pages the coordinator reads, counted at the store's connection.
class StatementCounter {
public:
    explicit StatementCounter(LocalNotesStore& store, const char* prefix)
        : m_db(StoreProbe::connection(store)), m_prefix(prefix) {
        // SQLite keeps one trace callback per connection, so a second counter on the same store
        // would replace this one. It also keeps the address of this object, which must therefore
        // stay where it is while it counts. The prefix is held as a bare pointer, which suits the
        // string literals passed here.
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementCounter::traced, this);
    }
    // The store's connection lives on after the counter. Without this call SQLite would go on
    // calling traced() with the address of a destroyed object.
    ~StatementCounter() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    int count = 0;

private:
    // SQLite calls this when a statement begins to run, not for each row, so a page of a hundred
    // turns adds one to the count.
    static int traced(unsigned, void* self, void* statement, void*) {
        auto* counter = static_cast<StatementCounter*>(self);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        // The null check must come first, because a string_view cannot be built from a null
        // pointer. The prefix is compared letter by letter from the start of the SQL, so a change
        // of case or spacing in the query would leave the count at zero.
        if (sql && std::string_view(sql).starts_with(counter->m_prefix)) ++counter->count;
        return 0;
    }
    sqlite3* m_db;
    const char* m_prefix;
};

struct PagingCase : NamedCase {
    // The number of turns saved, and below it the number of page queries expected to read them.
    int turns;
    int pages;
};

class TurnPaging : public LocalTalkFixture, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(TurnPaging, readsPagesOfAHundredUntilAShorterPage) {
    const VoiceSession session = savedSession();
    // The text of each turn is its index, so order and completeness can be checked by text: with
    // 250 turns the last one reads 249.
    for (int i = 0; i < GetParam().turns; ++i) typedTurn(QString::number(i), session.id);
    StatementCounter pages(store(), "SELECT turn_id FROM voice_talk_turns");
    EXPECT_EQ(LocalTalkCoordinator::read(store(), session.id).turns.size(), static_cast<size_t>(GetParam().turns));
    // The count is checked before select(), which reads the same turns again and could add to it.
    EXPECT_EQ(pages.count, GetParam().pages);
    runTask(talk().select(session));
    ASSERT_EQ(talk().turns().size(), static_cast<size_t>(GetParam().turns));
    // Strictly rising sequences across the page borders rule out a turn read twice or pages joined
    // in the wrong order.
    for (size_t i = 1; i < talk().turns().size(); ++i) EXPECT_LT(talk().turns()[i - 1].sequence, talk().turns()[i].sequence);
    if (GetParam().turns > 0) {
        EXPECT_EQ(talk().turns().back().transcript->text, QString::number(GetParam().turns - 1));
    }
}

// 250 turns come as 100, 100 and 50, and the short third page ends the reading. Exactly 100 fill
// one page, so a second, empty one is needed to learn that nothing follows. No turns still cost
// one query.
INSTANTIATE_TEST_SUITE_P(Pages, TurnPaging,
                         ::testing::Values(PagingCase{{"twoHundredFifty"}, 250, 3}, PagingCase{{"exactlyOneHundred"}, 100, 2},
                                           PagingCase{{"none"}, 0, 1}),
                         caseName);

// ---- stop and mute ---------------------------------------------------------------------------

TEST_F(LocalTalkCoordinatorTest, stopWithNothingRunningHasNoEffectAndLogsNothing) {
    runTask(talk().stop(false));
    EXPECT_EQ(talk().phase(), Phase::ready);
    EXPECT_EQ(talk().status(), QStringLiteral("Ready to talk"));
    showNewSession();
    runTask(talk().stop(false));
    EXPECT_EQ(talk().phase(), Phase::paused);
    // Selecting a deleted session is a quick way into the failed phase without starting a
    // microphone. Together with ready and paused above, this covers the phases in which nothing
    // runs.
    const VoiceSession gone = savedSession();
    store().deleteVoiceSession(gone.id);
    runTask(talk().select(gone));
    ASSERT_EQ(talk().phase(), Phase::failed);
    const QString failed = talk().status();
    runTask(talk().stop(true));
    EXPECT_EQ(talk().phase(), Phase::failed);
    EXPECT_EQ(talk().status(), failed);
    EXPECT_TRUE(talkLinesStarting(QStringLiteral("Talk stop")).isEmpty());

    // A start still waiting for the microphone is only told to cancel; it
    // then finishes what it opened.
    showNewSession();
    rig->holdMicrophone = true;
    QCoro::Task<> starting = talk().start(false);
    ASSERT_TRUE(waitUntil([&] { return talk().phase() == Phase::preparing; }));
    // This stop returns while the start is still pending. The ending is left to the start itself,
    // which is why the phase stays at preparing until the microphone is released.
    runTask(talk().stop(false));
    EXPECT_EQ(talk().phase(), Phase::preparing) << "a pending microphone start is only told to cancel";
    EXPECT_EQ(talk().status(), QStringLiteral("Cancelling microphone start\u2026"));
    EXPECT_TRUE(talkLinesStarting(QStringLiteral("Talk stop")).isEmpty());
    rig->holdMicrophone = false;
    runTask(std::move(starting));
    EXPECT_EQ(rig->script->made, 0) << "no source is made for a cancelled start";
    EXPECT_EQ(talk().phase(), Phase::paused);
    EXPECT_EQ(talk().status(), QStringLiteral("Conversation saved \u00B7 Microphone off"));
    // The epoch was already open when the microphone was asked for, so a cancelled start still has
    // one to close. Left open, it would need a recovery.
    EXPECT_EQ(store().talkEpoch(talk().session()->id, epoch().id).state, VoiceTalkEpochState::closed);
}

TEST_F(LocalTalkCoordinatorTest, setMutedSwitchesOnlyAListeningSourceAndAFailureStopsAsAnInterruption) {
    showNewSession();
    runTask(talk().setMuted(true));
    EXPECT_FALSE(talk().muted()) << "paused";
    // Here the source exists but its start is held, a later point of preparing than a microphone
    // that has not answered. Muting must wait for listening, not just for a source.
    rig->script->holdStart = true;
    QCoro::Task<> starting = talk().start(false);
    ASSERT_TRUE(waitUntil([&] { return rig->script->alive; }));
    ASSERT_EQ(talk().phase(), Phase::preparing);
    runTask(talk().setMuted(true));
    EXPECT_FALSE(talk().muted()) << "a source still starting";
    rig->script->holdStart = false;
    runTask(std::move(starting));

    ASSERT_EQ(talk().phase(), Phase::listening);
    runTask(talk().setMuted(true));
    EXPECT_TRUE(talk().muted());
    EXPECT_EQ(talk().status(), QStringLiteral("Microphone muted \u00B7 Spoken replies enabled"));
    runTask(talk().setMuted(false));
    EXPECT_EQ(talk().status(), QStringLiteral("Listening \u00B7 On this computer"));

    // The scripted source refuses the switch. The coordinator then keeps muted at false, clears
    // changingMute and stops the source once. It ends in failed with a recovery notice, not in
    // paused as after an ordinary stop.
    rig->script->muteFailure = QStringLiteral("The microphone could not be switched.");
    runTask(talk().setMuted(true));
    EXPECT_FALSE(talk().muted());
    EXPECT_FALSE(talk().changingMute());
    EXPECT_EQ(rig->script->stops, 1);
    EXPECT_EQ(talk().phase(), Phase::failed);
    EXPECT_EQ(talk().status(), QStringLiteral("Conversation interrupted \u00B7 Recover saved source \u00B7 Microphone off"));
}

// ---- Folders, turns, typed input, jobs ------------------------------------------------------------

TEST_F(LocalTalkCoordinatorTest, sourceDirectoryTakesOnlyLowerCaseCanonicalIdentities) {
    const QString session = newID();
    const QString epoch = newID();
    const QString root = store().directory() + QStringLiteral("/VoiceSessions/") + session;
    // Without an epoch the answer is the session's own folder, and with one it is that epoch's
    // folder under TalkAudio.
    const auto folderOf = [&](const QString& sessionID, const std::optional<QString>& epochID) {
        return LocalTalkRecovery::sourceDirectory(store().directory(), sessionID, epochID);
    };
    EXPECT_EQ(folderOf(session, std::nullopt), root);
    EXPECT_EQ(folderOf(session, epoch), root + QStringLiteral("/TalkAudio/") + epoch);
    EXPECT_FALSE(QDir(root).exists()) << "nothing is created";

    // The identities become parts of a path, so only one spelling may pass. Upper case, braces, a
    // plain name and a leading path step are all turned away, and a bad epoch gives the same
    // sentence as a bad session.
    const std::pair<QString, std::optional<QString>> refused[] = {
        {session.toUpper(), std::nullopt},
        {session, epoch.toUpper()},
        {session, QStringLiteral("epoch-1")},
        {QStringLiteral("{") + session + QStringLiteral("}"), std::nullopt},
        {QStringLiteral("../") + session, std::nullopt},
    };
    for (const auto& [sessionID, epochID] : refused) {
        EXPECT_EQ(errorOf<VoiceTalkError>([&] { folderOf(sessionID, epochID); }),
                  QStringLiteral("This Talk source could not be found."))
            << sessionID.toStdString() << " " << epochID.value_or(QString()).toStdString();
    }
}

TEST_F(LocalTalkCoordinatorTest, aTurnChangeWithoutAShownSessionIsRefusedAndTheStoreKeepsTheTurn) {
    showNewSession();
    startConversation();
    const VoiceTalkTurn turn = spokenTurn();
    // The stop must come first, since newSession() changes nothing while the conversation is
    // listening. The turn copied above then belongs to a session that is saved but no longer
    // shown.
    runTask(talk().stop(true));
    talk().newSession();
    {
        // The short prefix counts any SELECT on the store's connection. The inner block ends the
        // counting before the test reads the turn itself.
        StatementCounter reads(store(), "SELECT");
        runTask(talk().skipTranscript(turn));
        EXPECT_EQ(reads.count, 0) << "refused before the store is read";
    }
    EXPECT_EQ(talk().status(), QStringLiteral("This Talk source could not be found."));
    EXPECT_EQ(store().talkTurn(turn.sessionID, turn.id).state, VoiceTalkTurnState::transcribing);
}

struct TypedCase : NamedCase {
    QString text;
    // The phase belongs to the case because the same text can be sent while listening and not in
    // paused or stopping.
    Phase phase;
    bool sendable;
};

class TypedInputLimit : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedInputLimit, countsUtf8BytesAsTyped) {
    EXPECT_EQ(LocalTalkCoordinator::sendable(GetParam().phase, GetParam().text), GetParam().sendable);
}

// 5,461 three-byte characters are 16,383 bytes.
const QString nearlyFull = QString(5'461, QChar(0x20AC));

// One blank brings the text to 16,384 bytes, which still passes, and a second makes 16,385, which
// does not. Blanks therefore count towards the limit and are not trimmed first. Counting
// characters would give 5,463 for the longer text and let it through. Text made of blanks alone is
// refused however short it is.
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
    showNewSession();
    // The blanks and the line break around the words are there to show that the stored transcript
    // is not trimmed.
    const QString typed = QStringLiteral("  Buy milk \n");
    talk().setTypedInput(typed);
    // Text may be typed while paused, but it can be sent once the conversation listens. The draft
    // survives the start in between.
    EXPECT_FALSE(talk().canSendText()) << "paused";
    startConversation();
    ASSERT_TRUE(talk().canSendText());
    runTask(talk().sendText());
    EXPECT_TRUE(talk().typedInput().isEmpty());
    ASSERT_EQ(talk().turns().size(), 1u);
    EXPECT_EQ(talk().turns()[0].kind, VoiceTalkTurnKind::userText);
    EXPECT_EQ(talk().turns()[0].transcript->text, typed);
    // Without a worker the pump has nothing to organize and ends at once.
    EXPECT_FALSE(talk().working());
    EXPECT_TRUE(talk().backlog().organization);
}

TEST_F(LocalTalkCoordinatorTest, aRefusedTypedTurnKeepsTheInput) {
    showNewSession();
    startConversation();
    // The session is deleted behind the coordinator's back. It still believes it is listening, so
    // the refusal comes while the turn is being saved and not from the check on phase and text.
    store().deleteVoiceSession(talk().session()->id);
    talk().setTypedInput(QStringLiteral("kept"));
    runTask(talk().sendText());
    EXPECT_EQ(talk().typedInput(), QStringLiteral("kept"));
    // No turn was stored, so nothing may be marked as waiting to be organized.
    EXPECT_FALSE(talk().backlog().organization);
    EXPECT_EQ(talk().status(), QStringLiteral("This Talk source could not be found."));
}

TEST_F(LocalTalkCoordinatorTest, cancelWithoutAWorkerCancelsTheJobInTheStoreAndRefreshes) {
    showNewSession();
    const VoiceOrganizationJob job = pendingJob();
    // The job was written straight to the store, so the conversation has to be shown again before
    // jobs() lists it.
    reshow();
    ASSERT_EQ(talk().jobs().size(), 1u);
    runTask(talk().cancel(job));
    EXPECT_EQ(store().organizationJob(job.request.jobID).status, VoiceOrganizationJobStatus::cancelled);
    // The shown list changes without another reshow(), so cancel() itself reads the jobs again
    // after the store has changed.
    EXPECT_EQ(talk().jobs()[0].status, VoiceOrganizationJobStatus::cancelled);
    EXPECT_EQ(talk().status(), shownStatus);

    VoiceOrganizationJob missing = job;
    missing.request.jobID = QStringLiteral("no-such-job");
    runTask(talk().cancel(missing));
    EXPECT_EQ(talk().status(), QStringLiteral("This organization job could not be found."));
}

// A start asks the microphone unless offline audio replaced the source; a
// replacement during active work is ignored.
TEST_F(LocalTalkCoordinatorTest, useOfflineAudioReplacesTheSourceOnlyWithoutActiveWork) {
    rig->allowMicrophone = false;
    showNewSession();
    runTask(talk().start(false));
    EXPECT_EQ(rig->script->made, 0);
    EXPECT_EQ(talk().phase(), Phase::failed);
    EXPECT_EQ(talk().status(),
              QStringLiteral(
                  "No microphone was found. Connect one, then try again. Saved source needs recovery; the microphone is off."));

    int madeOffline = 0;
    int madeLater = 0;
    const auto counting = [this](int& made) -> TalkAudioFactory {
        // The returned factory keeps a reference to the caller's counter, which tells the two
        // replacements apart later. The script is captured as its own shared pointer, so the
        // sources made here follow the same script as the rig's.
        return [&made, script = rig->script](std::shared_ptr<CaptureAudioJournal> journal, QUuid epochID,
                                             TalkAudioSession::EventHandler onEvent) -> std::unique_ptr<TalkAudioSession> {
            ++made;
            return std::make_unique<ScriptedTalkAudio>(std::move(journal), epochID, std::move(onEvent), script);
        };
    };
    // The refused start left its epoch open; a recovery ends it.
    runTask(talk().recoverSavedSource(), std::chrono::seconds(60));
    ASSERT_EQ(talk().phase(), Phase::paused) << talk().status().toStdString();
    talk().useOfflineAudio(counting(madeOffline));
    // The microphone is still not allowed at this point, so reaching listening shows that the
    // offline source skips that question.
    runTask(talk().start(false));
    EXPECT_EQ(talk().phase(), Phase::listening) << "offline audio needs no microphone permission";
    EXPECT_EQ(madeOffline, 1);

    // The conversation is listening, so this replacement is dropped, not kept for later. The next
    // start calls the first factory again, which brings its count to 2 and leaves the later one at
    // 0.
    talk().useOfflineAudio(counting(madeLater));
    runTask(talk().stop(false));
    runTask(talk().start(false));
    EXPECT_EQ(talk().phase(), Phase::listening);
    EXPECT_EQ(madeOffline, 2);
    EXPECT_EQ(madeLater, 0);
}

} // namespace
} // namespace vellora::test
