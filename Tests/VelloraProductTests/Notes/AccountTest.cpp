// The account: construction with a saved session, its confirmation,
// retries and renewal, sign-out, sign-in, library switching, billing and
// account deletion, on a real keyring against the fake service.
#include "NotesTestSupport.h"

#include "VelloraSupport/CloudError.h"
#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"
#include "VelloraProduct/Store/LocalNotesStore.h"

#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>

namespace vellora {
namespace {

using test::runTask;
using test::waitUntil;

// A UTC time counted from now, with milliseconds; a negative count gives a time in the past.
QString isoIn(qint64 seconds) { return QDateTime::currentDateTimeUtc().addSecs(seconds).toString(Qt::ISODateWithMs); }

// Adds to the notes fixture a way to leave a task running while the test goes on, and the routes a
// sign-in needs.
class Account : public test::NotesFixture {
protected:
    // Starts a task without waiting for it; `done` turns true at its end.
    template <typename Task>
    static void start(Task&& task, bool& done) {
        // The lambda captures nothing on purpose: it is gone at the end of this statement, while
        // its parameters live on in the coroutine's frame. The task is moved into that frame;
        // `finished` refers to the caller's flag, which has to outlive the task.
        [](std::decay_t<Task> running, bool& finished) -> QCoro::Task<> {
            co_await std::move(running);
            // Not reached when the task throws, so a waitUntil() on the flag then runs out instead
            // of passing.
            finished = true;
        }(std::forward<Task>(task), done);
    }

    // Call it before the test's first sign-in request.
    void installSignIn() {
        test::account::installSignInRoutes(service, handshake, R"({"methods":["email","google"],"supportsNativeSignIn":true})",
                                           "https://login.example.org/");
        account.install(service);
    }

    test::account::HandshakeRecord handshake;
};

// ---- Construction ----------------------------------------------------------------

struct ModeCase : test::NamedCase {
    // Empty means the setting is not written at all. A QVariant, so that a value that is not a
    // string can be stored too.
    std::optional<QVariant> stored;
    bool local;
};

class StoredMode : public Account, public ::testing::WithParamInterface<ModeCase> {};

// Construction alone decides the library and what is shown. The keyring holds an account in each
// case, but a local library does not show it, and a cloud library shows it as unconfirmed because
// no request has been made yet.
TEST_P(StoredMode, OnlyCloudExactlyIsTheCloudLibraryAndShowsTheSavedAccountUnconfirmed) {
    vault->save(test::accountSession());
    // Written before the model exists, since the constructor is what reads it. The key starts with
    // the bundle ID.
    if (GetParam().stored) defaults->setValue(configuration->bundleID() + QStringLiteral(".workspaceMode"), *GetParam().stored);
    NotesModel notes(*configuration, defaults, platform);
    EXPECT_EQ(notes.isLocal(), GetParam().local);
    EXPECT_EQ(notes.hasSession(), !GetParam().local);
    EXPECT_FALSE(notes.sessionConfirmed());
    EXPECT_EQ(notes.section(), QStringLiteral("notes"));
    EXPECT_EQ(service.requestCount(), 0u);
    EXPECT_EQ(notes.accountUnconfirmed(), !GetParam().local);
}

// The comparison is exact: "Cloud" differs in case and `true` is not a string, so both end up
// local, just like a missing setting.
INSTANTIATE_TEST_SUITE_P(Modes, StoredMode,
                         ::testing::Values(ModeCase{"missing", std::nullopt, true},
                                           ModeCase{"cloud", QVariant(QStringLiteral("cloud")), false},
                                           ModeCase{"otherCase", QVariant(QStringLiteral("Cloud")), true},
                                           ModeCase{"local", QVariant(QStringLiteral("local")), true},
                                           ModeCase{"notAString", QVariant(true), true}),
                         test::caseName);

// The account is saved first and the keyring locked afterwards, so the failure occurs while the
// constructor reads it. The stored library mode still holds: the model is in the cloud library,
// just without an account.
TEST_F(Account, ALockedKeyringAtConstructionShowsNoAccountAndNoMessage) {
    vault->save(test::accountSession());
    defaults->setValue(configuration->bundleID() + QStringLiteral(".workspaceMode"), QStringLiteral("cloud"));
    test::lockKeyring();
    NotesModel notes(*configuration, defaults, platform);
    EXPECT_FALSE(notes.isLocal());
    EXPECT_FALSE(notes.hasSession());
    EXPECT_EQ(notes.message(), QString());
    // Two calls give the same object, so it is made once and kept.
    EXPECT_EQ(&notes.openCloudVoice(), &notes.openCloudVoice());
    // The expected folder is a sibling of the local store's: next to a folder named Local lies
    // CloudVoice.
    EXPECT_EQ(notes.openCloudVoice().directory(),
              QDir(QFileInfo(notes.localStore().directory()).dir().path()).filePath(QStringLiteral("CloudVoice")));
    EXPECT_EQ(QFileInfo(notes.localStore().directory()).fileName(), QStringLiteral("Local"));
}

// ---- Confirmation, retries and renewal --------------------------------------------

TEST_F(Account, ThreeCallersShareOneWhoAmIThenTheLibraryLoads) {
    cloudNotes.addNote(QStringLiteral("Plan"));
    // Keeps the first check open long enough for the two other calls to arrive while it is under
    // way.
    account.whoami().delayMs = 300;
    NotesModel& notes = cloudModel();
    bool restored = false, refreshed = false, returned = false;
    start(notes.restoreSession(), restored);
    // Can be checked without waiting, because a QCoro task runs at once up to its first
    // suspension.
    EXPECT_TRUE(notes.busy());
    EXPECT_TRUE(notes.loading());
    EXPECT_EQ(notes.libraryEmptyState().kind, LibraryEmptyState::Kind::loading);
    start(notes.refresh(), refreshed);
    start(notes.networkReturned(), returned);
    ASSERT_TRUE(waitUntil([&] { return restored && refreshed && returned; }));
    // One request for three callers: the later two waited for the check in flight instead of
    // sending their own.
    EXPECT_EQ(account.whoami().count, 1);
    EXPECT_EQ(requestsTo("GET", "auth/whoami").front().header("Authorization"), "Bearer " + test::sessionToken);
    EXPECT_TRUE(notes.sessionConfirmed());
    EXPECT_EQ(notes.notes().size(), 1u);
    EXPECT_FALSE(notes.loading());
    EXPECT_FALSE(notes.busy());
}

// A 401 is an answer, not a passing failure: the model lets go of the account at once and asks for
// a sign-in, while the saved copy stays in the keyring.
TEST_F(Account, ARefusedAccountIsWithdrawnAndAsksForSignIn) {
    account.whoami().status = 401;
    NotesModel& notes = cloudModel();
    runTask(notes.restoreSession());
    EXPECT_FALSE(notes.hasSession());
    EXPECT_TRUE(notes.needsSignIn());
    EXPECT_FALSE(notes.message().isEmpty());
    EXPECT_TRUE(notes.showsSignIn());
    EXPECT_TRUE(vault->restore()) << "only a sign-out asked for during the check clears the keyring";
}

// A check refused on the network's return, or on a retry after a passing
// failure, ends as the refused restore above does: the account is
// withdrawn with the refusal's sentence, the keyring keeps it, and no
// further retry runs.
enum class LaterCheck { networkReturn, retry };

struct LaterCheckCase : test::NamedCase {
    LaterCheck check;
};

class RefusedLater : public Account, public ::testing::WithParamInterface<LaterCheckCase> {};

TEST_P(RefusedLater, WithdrawsTheAccountLikeARefusedRestore) {
    const LaterCheck check = GetParam().check;
    // The retry case must first fail in passing, so it starts with 503; the pause then changes the
    // answer to 401. The other case is refused on its first check.
    account.whoami().status = check == LaterCheck::retry ? 503 : 401;
    auto* whoami = &account.whoami();
    // Stands in for the wait between two checks and returns immediately. It holds a pointer to the
    // route rather than a reference to a local, because the model is a fixture member and outlives
    // this function.
    NotesPause refuseFromNowOn = [whoami](double) -> QCoro::Task<> {
        whoami->status = 401;
        co_return;
    };
    vault->save(test::accountSession());
    // Built by hand because the check needs this test's own pause.
    model = std::make_unique<NotesModel>(ProductService(*configuration, vault), libraryFolder(), true, billingFollowUp(),
                                         AccountCheckRetry(retryDelays, keychainDelays, refuseFromNowOn), platform);
    NotesModel& notes = *model;
    runTask(check == LaterCheck::retry ? notes.restoreSession() : notes.networkReturned());
    // The restore can return after the first failed check with the retry still to come, so the
    // withdrawal is waited for.
    ASSERT_TRUE(waitUntil([&] { return !notes.hasSession(); }));
    // With a retry, 503 and then 401 make two requests; on the network's return the single 401
    // makes one.
    EXPECT_EQ(account.whoami().count, check == LaterCheck::retry ? 2 : 1);
    EXPECT_EQ(notes.message(), QStringLiteral("Sign in again to continue."));
    EXPECT_TRUE(notes.needsSignIn());
    EXPECT_FALSE(notes.accountCheckFailed());
    EXPECT_TRUE(vault->restore());
    // Gives an unwanted retry time to show up before the count is read a second time.
    test::expectNothingFor(std::chrono::milliseconds(100));
    EXPECT_EQ(account.whoami().count, check == LaterCheck::retry ? 2 : 1) << "no retry after a refusal";
}

INSTANTIATE_TEST_SUITE_P(Checks, RefusedLater,
                         ::testing::Values(LaterCheckCase{"networkReturn", LaterCheck::networkReturn},
                                           LaterCheckCase{"retry", LaterCheck::retry}),
                         test::caseName);

// One check plus one after each of the five pauses makes 6 requests. The second restore adds
// another 6, for 12 requests and 10 pauses in all.
TEST_F(Account, APassingFailureRetriesAfterTheFivePausesThenStops) {
    account.whoami().status = 503;
    NotesModel& notes = cloudModel();
    runTask(notes.restoreSession());
    EXPECT_TRUE(notes.accountCheckFailed());
    // Unlike a 401, a 503 says nothing about the account, so it stays shown while the retries run.
    EXPECT_TRUE(notes.hasSession());
    EXPECT_FALSE(notes.message().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return account.whoami().count == 6; }));
    // These add up to 223 seconds; the fixture's pause records the values, which is how the
    // schedule can be compared here.
    EXPECT_EQ(*retryPauses.seconds, (std::vector<double>{3, 10, 30, 60, 120}));
    test::expectNothingFor(std::chrono::milliseconds(100));
    EXPECT_EQ(account.whoami().count, 6);
    runTask(notes.restoreSession());
    ASSERT_TRUE(waitUntil([&] { return account.whoami().count == 12; }));
    EXPECT_EQ(retryPauses.seconds->size(), 10u) << "a Try Again starts a fresh schedule";
}

TEST_F(Account, TheServiceComingBackDuringTheRetriesConfirmsTheAccount) {
    account.whoami().status = 503;
    int pauses = 0;
    retryDelays = {3, 10, 30, 60, 120};
    auto* whoami = &account.whoami();
    NotesPause pause = [&pauses, whoami](double) -> QCoro::Task<> {
        // The first check and the two after pauses 1 and 2 get 503. The third pause repairs the
        // service, so the fourth check confirms the account and the last two pauses are not used:
        // 4 requests, 3 pauses.
        if (++pauses == 3) whoami->status = 200;
        co_return;
    };
    vault->save(test::accountSession());
    model = std::make_unique<NotesModel>(ProductService(*configuration, vault), libraryFolder(), true, billingFollowUp(),
                                         AccountCheckRetry(retryDelays, keychainDelays, pause), platform);
    runTask(model->restoreSession());
    ASSERT_TRUE(waitUntil([&] { return model->sessionConfirmed(); }));
    test::expectNothingFor(std::chrono::milliseconds(100));
    EXPECT_EQ(account.whoami().count, 4);
    EXPECT_EQ(pauses, 3);
}

// The expiry is kept as text because its format matters too, as the last case shows.
struct ExpiryCase : test::NamedCase {
    QString expiresAt;
    bool renews;
};

class Expiries : public Account, public ::testing::WithParamInterface<ExpiryCase> {};

// Two checks overlap, one asked for by the user and one by the network's return. They have to
// share the renewal as well as the whoami request, since a second renewal would start from a token
// already replaced.
TEST_P(Expiries, ASessionWithinADayIsRenewedOnceForTwoChecks) {
    const AccountSession saved = test::accountSession(QString::fromStdString(test::sessionToken), GetParam().expiresAt);
    // Holds the first check open until the second caller has joined it.
    account.whoami().delayMs = 200;
    NotesModel& notes = cloudModel(saved);
    bool visible = false, quiet = false;
    start(notes.restoreSession(), visible);
    start(notes.networkReturned(), quiet);
    ASSERT_TRUE(waitUntil([&] { return visible && quiet; }));
    EXPECT_EQ(account.whoami().count, 1);
    EXPECT_EQ(account.renew().count, GetParam().renews ? 1 : 0);
    ASSERT_TRUE(notes.session());
    if (GetParam().renews) {
        // The renewal is sent with the old token; the new one must then reach both the model and
        // the keyring, or the next launch would restore the old one.
        EXPECT_EQ(account.renewBearers(), std::vector<std::string>{"Bearer " + test::sessionToken});
        EXPECT_EQ(notes.session()->token, QStringLiteral("renewed-token"));
        EXPECT_EQ(vault->restore()->token, QStringLiteral("renewed-token"));
    } else {
        EXPECT_EQ(notes.session()->token, QString::fromStdString(test::sessionToken));
    }
}

// The limit is 24 hours: 23 hours is inside it, 25 outside, and a time already past also renews.
// The last case is one hour ahead but written without milliseconds, and is not renewed. The times
// are computed when the tests are registered, so the hour of margin covers a slow run.
INSTANTIATE_TEST_SUITE_P(
    Expiry, Expiries,
    ::testing::Values(ExpiryCase{"in23Hours", isoIn(23 * 3600), true}, ExpiryCase{"past", isoIn(-60), true},
                      ExpiryCase{"in25Hours", isoIn(25 * 3600), false},
                      ExpiryCase{"withoutFraction", QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate), false}),
    test::caseName);

// The service has already issued a new token when saving it fails. The first try and those after
// 1, 2 and 4 seconds make four; then the renewed session is ended at the service, as nothing on
// this machine could restore it.
TEST_F(Account, ALockedKeyringAfterARenewalTriesFourTimesThenEndsTheRenewedSession) {
    account.renew().delayMs = 300;
    account.whoami().status = 200;
    NotesModel& notes = cloudModel(test::accountSession(QString::fromStdString(test::sessionToken), isoIn(3600)));
    bool done = false;
    start(notes.restoreSession(), done);
    // The keyring must be locked between the renewal request and its answer: earlier would disturb
    // the first read, later would let the new token be saved. The 300 ms delay leaves room for
    // that.
    ASSERT_TRUE(waitUntil([&] { return account.renew().count == 1; }));
    test::lockKeyring();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Just the first three pauses are compared; more may follow them.
    ASSERT_GE(retryPauses.seconds->size(), 3u);
    EXPECT_EQ(std::vector<double>(retryPauses.seconds->begin(), retryPauses.seconds->begin() + 3),
              (std::vector<double>{1, 2, 4}));
    // The expected sentence comes from making the same locked keyring fail here, so the text is
    // not repeated in the test.
    EXPECT_EQ(notes.message(), test::errorOf<CloudError>([&] { vault->restore(); }));
    EXPECT_TRUE(notes.hasSession());
    ASSERT_TRUE(waitUntil([&] { return !account.logoutBearers().empty(); }));
    // The logout carries the new token, not the one the model started with.
    EXPECT_EQ(account.logoutBearers().front(), "Bearer renewed-token");
}

TEST_F(Account, ACheckThatOutlivesASwitchToTheLocalLibraryPublishesNothing) {
    account.whoami().delayMs = 400;
    NotesModel& notes = cloudModel();
    bool done = false;
    start(notes.networkReturned(), done);
    // Makes sure the check has really been sent before the library is switched.
    ASSERT_TRUE(waitUntil([&] { return account.whoami().count == 1; }));
    runTask(notes.useLocalLibrary());
    // The late answer has to arrive before anything is checked, or the checks below would pass
    // without testing it.
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(notes.isLocal());
    EXPECT_FALSE(notes.hasSession());
    EXPECT_FALSE(notes.sessionConfirmed());
    // A confirmation that still took effect would have loaded the cloud notes.
    EXPECT_TRUE(requestsTo("GET", "notes").empty());
}

// Going local hides the account but leaves it in the keyring, so coming back needs no sign-in: it
// is restored and confirmed again.
TEST_F(Account, SwitchingToLocalAndBackBringsTheSavedAccountBack) {
    NotesModel& notes = confirmedModel();
    runTask(notes.useLocalLibrary());
    EXPECT_TRUE(notes.isLocal());
    EXPECT_FALSE(notes.hasSession());
    runTask(notes.restoreCloudSession());
    EXPECT_FALSE(notes.isLocal());
    EXPECT_TRUE(notes.sessionConfirmed());
    EXPECT_EQ(notes.session()->user.id, QStringLiteral("u1"));
}

// The account lives in its own part: it tells each change once, its summary
// change with the library mode, session and confirmation, and cloudReady()
// holds exactly while a confirmed session of the cloud library is shown.
TEST_F(Account, TheAccountTellsEachChangeOnceAndCloudReadyFollowsTheConfirmation) {
    NotesModel& notes = cloudModel();
    EXPECT_FALSE(notes.cloudReady()) << "a saved account before the service confirmed it";
    // Hides the fixture's member of the same name: in the rest of this test `account` is the
    // model's account state, not the fake service.
    AccountState& account = notes.account();
    QSignalSpy confirmed(&account, &AccountState::sessionConfirmedChanged);
    QSignalSpy state(&account, &AccountState::stateChanged);
    runTask(notes.restoreSession());
    EXPECT_TRUE(notes.cloudReady());
    EXPECT_EQ(confirmed.count(), 1);
    EXPECT_GE(state.count(), 1);

    // Holds the signal as a member pointer, so a single loop can watch a different signal for each
    // setter.
    struct Change {
        const char* name;
        void (AccountState::*signal)();
        std::function<void()> set;
    };
    const std::vector<Change> changes{
        {"needsSignIn", &AccountState::needsSignInChanged, [&] { account.setNeedsSignIn(true); }},
        {"accountCheckFailed", &AccountState::accountCheckFailedChanged, [&] { account.setAccountCheckFailed(true); }},
        {"signOutNotice", &AccountState::signOutNoticeChanged,
         [&] { account.setSignOutNotice(NotesModel::sessionNotEndedMessage); }},
        {"billing", &AccountState::billingChanged, [&] { account.setBilling(BillingStatus{}); }},
    };
    for (const Change& change : changes) {
        QSignalSpy spy(&account, change.signal);
        change.set();
        // The same value a second time must emit nothing, which is why one signal is expected for
        // two calls.
        change.set();
        EXPECT_EQ(spy.count(), 1) << change.name;
    }

    QSignalSpy local(&account, &AccountState::isLocalChanged);
    // Forgets the signals of the restore, so the count below covers the switch alone.
    state.clear();
    runTask(notes.useLocalLibrary());
    EXPECT_FALSE(notes.cloudReady());
    EXPECT_EQ(local.count(), 1);
    EXPECT_GE(state.count(), 2) << "the session and the library mode changed";
}

// ---- Sign-out --------------------------------------------------------------------

struct SignOutCase : test::NamedCase {
    // An HTTP status, or the fake service's marker for a dropped connection.
    int logoutStatus;
    bool signInMeanwhile;
    bool notice;
};

class SignOut : public Account, public ::testing::WithParamInterface<SignOutCase> {};

// A sign-out has two halves: the model and the keyring are cleared at once, and the service is
// told in the background. A notice is due if the second half may have left the session alive.
TEST_P(SignOut, TheLocalSignOutIsImmediateAndTheNoticeFollowsTheServiceAnswer) {
    installSignIn();
    account.logout().status = GetParam().logoutStatus;
    // Keeps the service's answer outstanding while the local half is checked.
    account.logout().delayMs = 300;
    cloudNotes.addNote(QStringLiteral("Plan"));
    NotesModel& notes = cloudModel(); // restored at launch, not yet confirmed
    bool done = false;
    start(notes.signOut(), done);
    EXPECT_FALSE(notes.hasSession());
    EXPECT_FALSE(vault->restore());
    EXPECT_TRUE(notes.showsSignIn());
    // By the time the old session's 503 arrives, a new account is in use, and a notice about the
    // former one would be misleading.
    if (GetParam().signInMeanwhile) {
        const EmailCodeRequest request = runTask(notes.requestEmailCode(QStringLiteral("ada@example.com")));
        runTask(notes.signIn(request, QStringLiteral("123456")));
        EXPECT_TRUE(notes.sessionConfirmed());
    }
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Sent with the former token, although model and keyring had already dropped it.
    EXPECT_EQ(account.logoutBearers().front(), "Bearer " + test::sessionToken);
    EXPECT_EQ(notes.signOutNotice(),
              GetParam().notice ? std::optional<QString>(NotesModel::sessionNotEndedMessage) : std::nullopt);
}

// 200 ends the session and 401 means the service does not know it, so neither gives a notice.
// After a dropped connection, a 503 or a 403 the session may live on, so they do, unless someone
// has signed in meanwhile.
INSTANTIATE_TEST_SUITE_P(Answers, SignOut,
                         ::testing::Values(SignOutCase{"ended", 200, false, false},
                                           SignOutCase{"offline", test::FakeAccountCore::dropConnection, false, true},
                                           SignOutCase{"serviceDown", 503, false, true},
                                           SignOutCase{"refused403", 403, false, true},
                                           SignOutCase{"unknownSession401", 401, false, false},
                                           SignOutCase{"signedInBeforeTheAnswer", 503, true, false}),
                         test::caseName);

// The keyring is cleared before the service is told. When clearing fails, the sign-out stops
// there: the account stays usable and no logout is sent, so the saved copy still matches a live
// session.
TEST_F(Account, ALockedKeyringKeepsTheAccountSignedInWithItsSentence) {
    NotesModel& notes = confirmedModel();
    test::lockKeyring();
    runTask(notes.signOut());
    EXPECT_TRUE(notes.hasSession());
    EXPECT_EQ(notes.message(), test::errorOf<CloudError>([&] { vault->clear(); }));
    EXPECT_EQ(account.logout().count, 0);
}

TEST_F(Account, KeepingTheWindowOpenAtTheDraftsQuestionCancelsTheSignOut) {
    cloudNotes.addNote(QStringLiteral("Plan"));
    NotesModel& notes = confirmedModel();
    notes.select(notes.notes().front());
    // Leaves an unsaved draft and a delayed save, the two things the sign-out has to deal with.
    notes.edit(NoteField::Title, QStringLiteral("unsaved"));
    // The answer is the index of the button: 0 keeps the window open, 1 discards the drafts and
    // signs out.
    alerts->answers = {0};
    runTask(notes.signOut());
    EXPECT_TRUE(notes.hasSession());
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown.front().buttons,
              (QStringList{QStringLiteral("Keep window open"), QStringLiteral("Discard drafts and sign out")}));
    alerts->answers = {1};
    runTask(notes.signOut());
    EXPECT_FALSE(notes.hasSession());
    EXPECT_TRUE(notes.drafts().empty());
    // Leaves the delayed save time to show itself before the requests are searched for a PATCH.
    test::expectNothingFor(std::chrono::milliseconds(900));
    EXPECT_TRUE(
        requestsTo("PATCH", "notes/" + cloudNotes.notes().front().value(QStringLiteral("id")).toString().toStdString()).empty())
        << "the pending delayed save was cancelled";
}

// A sign-out asked for while a check is running is put off, not dropped or reported as an error.
// The call returns with the account still shown, and the sign-out takes place when the check has
// ended.
TEST_F(Account, ASignOutDuringTheConfirmationRunsWhenItEnds) {
    account.whoami().delayMs = 300;
    NotesModel& notes = cloudModel();
    bool done = false;
    start(notes.restoreSession(), done);
    runTask(notes.signOut());
    EXPECT_TRUE(notes.hasSession());
    EXPECT_EQ(notes.message(), QString());
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Waited for separately, as the sign-out follows the end of the check.
    ASSERT_TRUE(waitUntil([&] { return !notes.hasSession(); }));
    EXPECT_FALSE(vault->restore());
    // The request to the service goes out after the local sign-out and needs its own wait.
    ASSERT_TRUE(waitUntil([&] { return !account.logoutBearers().empty(); }));
}

// The same 401 as in the refused restore, but with a sign-out pending the outcome differs: the
// keyring is cleared too, and neither a message nor a request to sign in appears, since the user
// wanted to leave anyway.
TEST_F(Account, ASignOutDuringARefusedConfirmationClearsTheKeyringAndSaysNothing) {
    account.whoami().status = 401;
    account.whoami().delayMs = 300;
    NotesModel& notes = cloudModel();
    bool done = false;
    start(notes.restoreSession(), done);
    runTask(notes.signOut());
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(notes.hasSession());
    EXPECT_FALSE(vault->restore());
    EXPECT_EQ(notes.message(), QString());
    EXPECT_FALSE(notes.needsSignIn());
}

// ---- Sign-in ---------------------------------------------------------------------

TEST_F(Account, SigningInFromTheLocalLibraryOpensTheAccountsCloudLibrary) {
    installSignIn();
    cloudNotes.addNote(QStringLiteral("Cloud note"));
    NotesModel& notes = localModel();
    const EmailCodeRequest request = runTask(notes.requestEmailCode(QStringLiteral("ada@example.com")));
    runTask(notes.signIn(request, QStringLiteral("123456")));
    // The sign-in itself changes the library; no separate switch is called.
    EXPECT_FALSE(notes.isLocal());
    EXPECT_TRUE(notes.sessionConfirmed());
    EXPECT_EQ(notes.notes().size(), 1u);
    EXPECT_FALSE(notes.busy());
    EXPECT_FALSE(notes.switchingWorkspace());
    // The new token is already in the keyring when signIn() ends, so a restart would find it.
    EXPECT_EQ(vault->restore()->token, QString::fromStdString(test::sessionToken));
}

TEST_F(Account, UnsavedLocalDraftsRefuseASignInBeforeAnyRequest) {
    // Writes the note through a store of its own in the model's folder, before the model is made,
    // so that the refresh finds it.
    LocalNotesStore store(libraryFolder());
    notes::NoteInput input;
    input.title = QStringLiteral("Local");
    store.create(input, QStringLiteral("k1"));
    NotesModel& notes = localModel();
    runTask(notes.refresh());
    notes.select(notes.notes().front());
    NotesModel::Drafts drafts = notes.drafts();
    // Raising the generation is enough to make the draft count as unsaved; its text is not
    // touched. The drafts are a copy, so they have to be handed back with setDrafts().
    drafts.begin()->second.generation += 1;
    notes.setDrafts(drafts);
    try {
        runTask(notes.requestEmailCode(QStringLiteral("ada@example.com")));
        // Reached when nothing was thrown, which is the failure here.
        ADD_FAILURE() << "not refused";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Save your local drafts before opening a cloud account."));
        // Status 0 because no HTTP answer lies behind this error: the refusal is made locally,
        // which the request count below confirms.
        EXPECT_EQ(error.status(), 0);
    }
    EXPECT_EQ(service.requestCount(), 0u);
}

TEST_F(Account, ALoadOfTheFormerAccountPublishesNothingAfterASignIn) {
    installSignIn();
    // The first check must confirm u0, the owner of the saved session; the sign-in later brings
    // u1.
    account.setIdentity(test::FakeAccountCore::identityOf("u0", "t1", "pro"));
    cloudNotes.addNote(QStringLiteral("Fresh"));
    NotesModel& notes = cloudModel(
        test::accountSession(QStringLiteral("session-token"), QStringLiteral("2027-01-01T00:00:00.000Z"), QStringLiteral("u0")));
    runTask(notes.restoreSession());
    ASSERT_TRUE(notes.sessionConfirmed());
    // An empty list that arrives 500 ms late, served for one request. The refresh below starts
    // before the sign-in and takes it, so the new account's own load gets the normal answer with
    // one note.
    test::FakeService::Response stale = test::FakeService::Response::json(200, R"({"data":[],"hasMore":false})");
    stale.delay = std::chrono::milliseconds(500);
    service.respondOnce("GET", "/api/v1/notes", stale);
    bool loaded = false;
    start(notes.refresh(), loaded);
    const EmailCodeRequest request = runTask(notes.requestEmailCode(QStringLiteral("ada@example.com")));
    runTask(notes.signIn(request, QStringLiteral("123456")));
    EXPECT_EQ(notes.session()->user.id, QStringLiteral("u1"));
    // The late answer has to be in before the list is checked; had it been published, the list
    // would hold 0 notes instead of 1.
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    EXPECT_EQ(notes.notes().size(), 1u);
}

// ---- Billing ---------------------------------------------------------------------

struct FollowUpCase : test::NamedCase {
    bool upgrade;
    int reloads;
};

class BillingFollowUps : public Account, public ::testing::WithParamInterface<FollowUpCase> {};

// Opening the page arms a follow-up that runs when the application becomes active again. After a
// checkout it keeps asking, as the plan may change some time after the payment; after the portal
// one reload is enough.
TEST_P(BillingFollowUps, ComingBackFromThePaymentPageReloadsTheStatus) {
    NotesModel& notes = confirmedModel();
    runTask(notes.openBilling(GetParam().upgrade));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(notes.message(), QStringLiteral("Complete billing in your browser. Your plan updates here when you come back."));
    // Sends the application's own signal, which is how the return from the browser is noticed.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return account.billing().count == GetParam().reloads; }));
    // Reaching the count is not enough: a further reload would show up in this time.
    test::expectNothingFor(std::chrono::milliseconds(200));
    EXPECT_EQ(account.billing().count, GetParam().reloads);
    EXPECT_EQ(*billingPauses.seconds, GetParam().upgrade ? followUpDelays : std::vector<double>{});
    ASSERT_TRUE(notes.billing());
    // The portal's single reload clears the message. The checkout keeps it, because the plan is
    // still free when the polling ends.
    EXPECT_EQ(notes.message(), GetParam().upgrade ? QStringLiteral("Complete billing in your browser. Your plan updates "
                                                                   "here when you come back.")
                                                  : QString());
}

INSTANTIATE_TEST_SUITE_P(Pages, BillingFollowUps,
                         ::testing::Values(FollowUpCase{"checkoutPollsSevenTimesWhileFree", true, 7},
                                           FollowUpCase{"portalReloadsOnce", false, 1}),
                         test::caseName);

TEST_F(Account, ARegionChangeDuringARefreshShowsNoPlan) {
    NotesModel& notes = confirmedModel();
    // Keeps the request open so that the region can change before its answer arrives.
    account.billing().delayMs = 300;
    QString region = QStringLiteral("DE");
    // Reads the local variable at each call, so assigning to `region` below changes what the model
    // sees.
    notes.currentRegion = [&region] { return std::optional<QString>(region); };
    bool done = false;
    start(notes.refreshBilling(), done);
    EXPECT_TRUE(notes.accountBusy());
    region = QStringLiteral("FR");
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // The answer was asked for in DE and arrives in FR, so its price may not apply; it is dropped
    // and the user is asked to refresh.
    EXPECT_FALSE(notes.billing());
    EXPECT_EQ(notes.message(), QStringLiteral("Refresh to see the current price."));
    EXPECT_FALSE(notes.accountBusy());
}

// The follow-up is armed once the browser has opened. If it did not, there is no payment page to
// come back from, and becoming active must not cause a request.
TEST_F(Account, ABrowserThatDoesNotOpenArmsNoFollowUp) {
    browserOpens = false;
    NotesModel& notes = confirmedModel();
    runTask(notes.openBilling(false));
    EXPECT_EQ(notes.message(), QStringLiteral("Could not open your browser. Try again."));
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    test::expectNothingFor(std::chrono::milliseconds(100));
    EXPECT_EQ(account.billing().count, 0);
}

// ---- Account deletion --------------------------------------------------------------

struct DeletionCase : test::NamedCase {
    QString typed;
    bool accepted;
};

class Deletion : public Account, public ::testing::WithParamInterface<DeletionCase> {};

// The typed text is compared as it stands, without trimming or folding case, and a mismatch is
// refused before any request. After an accepted deletion the account is gone from model and
// keyring, and both busy flags are down again.
TEST_P(Deletion, TheTypedAddressMustBeTheAccountsExactly) {
    NotesModel& notes = confirmedModel();
    runTask(notes.requestDeletion(GetParam().typed));
    if (!GetParam().accepted) {
        EXPECT_EQ(notes.message(), QStringLiteral("Enter your account email to confirm deletion."));
        EXPECT_EQ(account.deletion().count, 0);
        return;
    }
    EXPECT_EQ(notes.message(), QStringLiteral("Account deletion requested. Access is disabled while data removal is processed."));
    EXPECT_FALSE(notes.hasSession());
    EXPECT_FALSE(vault->restore());
    EXPECT_FALSE(notes.accountBusy());
    EXPECT_FALSE(notes.deletionInFlight());
}

INSTANTIATE_TEST_SUITE_P(Confirmations, Deletion,
                         ::testing::Values(DeletionCase{"exact", QStringLiteral("ada@example.com"), true},
                                           DeletionCase{"otherCase", QStringLiteral("Ada@example.com"), false},
                                           DeletionCase{"trailingBlank", QStringLiteral("ada@example.com "), false}),
                         test::caseName);

TEST_F(Account, ADeletionNotScheduledOrWithALockedKeyringSaysSo) {
    NotesModel& notes = confirmedModel();
    // The service answers but does not schedule the deletion; that counts as a refusal, so the
    // account stays signed in and can ask again.
    account.setScheduled(false);
    runTask(notes.requestDeletion(QStringLiteral("ada@example.com")));
    EXPECT_EQ(notes.message(), QStringLiteral("The deletion request was not accepted. Try again."));
    EXPECT_TRUE(notes.hasSession());
    account.setScheduled(true);
    // Now the service accepts but the keyring cannot be cleared. The deletion stands, so the model
    // drops the account all the same, and the message adds what the user has to do about the saved
    // copy.
    test::lockKeyring();
    runTask(notes.requestDeletion(QStringLiteral("ada@example.com")));
    EXPECT_EQ(notes.message(),
              QStringLiteral("Account deletion requested. Access is disabled while data removal is processed. Unlock "
                             "your login keyring to remove the saved, revoked session."));
    EXPECT_FALSE(notes.hasSession());
}

} // namespace
} // namespace vellora
