/*
 * Checks how sessions and openings left in the ledger are closed later, which of them stay, and
 * when billing is reloaded. Most tests write ledger files through a second ledger object, prepare
 * the fake service's answers, run the sweep against the conversation stub and then compare the
 * close requests with what the ledger still holds. Lost continuations add a pending opening to the
 * stub, whose shown session and receipts the sweep may replace. The last sweep tests cover
 * concurrent callers and an account that leaves midway, and a separate test covers the conditions
 * for resuming.
 */
#include "TalkRelayTestSupport.h"
#include "TestCases.h"

#include "VelloraProduct/Models/Talk/TalkRecoverySweep.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Ledger = CloudVoiceOpenSessions;

const QString first = u"11111111-aaaa-4aaa-8aaa-000000000001"_s;
const QString second = u"11111111-aaaa-4aaa-8aaa-000000000002"_s;
const QString third = u"11111111-aaaa-4aaa-8aaa-000000000003"_s;
const QString operation = u"22222222-bbbb-4bbb-8bbb-000000000001"_s;

class RecoverySweep : public TalkFixture {
protected:
    // A conversation that is over, with the account confirmed.
    ConversationStub& idle() {
        ConversationStub& talk = conversation();
        // With busy left at true the sweep would not reload billing, and the shown session would
        // count as in use.
        talk.busy = false;
        talk.live = false;
        return talk;
    }
    // What an earlier run of the application left in the ledger files.
    Ledger earlierRun() { return Ledger(model->openCloudVoice().directory()); }
    // Without measured seconds the sweep has to derive them from the two times: seenAfter 30 gives
    // 30 seconds, and -5 gives 0. Without seenAfter the entry has no start at all.
    static Ledger::Entry entry(const QString& id, std::optional<double> measured = std::nullopt,
                               std::optional<QString> reason = std::nullopt, std::optional<qint64> seenAfter = std::nullopt) {
        Ledger::Entry e;
        e.sessionID = id;
        e.kind = u"live"_s;
        e.tenantID = talkTenant;
        e.userID = talkUser;
        e.openedAt = QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
        e.lastSeenAt = e.openedAt;
        if (seenAfter) {
            e.startedAt = e.openedAt;
            e.lastSeenAt = e.openedAt.addSecs(*seenAfter);
        }
        e.measuredSeconds = measured;
        e.reason = std::move(reason);
        return e;
    }
    // The age counts back from the stub's still clock and not from real time, so 119 and 120
    // seconds stay distinct on a slow machine.
    Ledger::Opening opening(const QString& id, qint64 age) const {
        return {id, u"live"_s, talkTenant, talkUser, stub->clock.addSecs(-age), 0};
    }
    void sweep() { runTask(sweeper.finishOpenSessions(*stub), std::chrono::seconds(10)); }

    struct Close {
        std::string path;
        double seconds;
        QString reason;
    };
    // Gives the closes of sessions and of operations in the order they arrived. A missing field
    // reads as 0 or as an empty string, so a test that expects 0 seconds does not prove that the
    // field was sent.
    std::vector<Close> closes() const {
        std::vector<Close> out;
        for (const auto& request : voiceRequests("/close")) {
            const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
            out.push_back({request.path, body.value(u"reportedSeconds"_s).toDouble(), body.value(u"reason"_s).toString()});
        }
        return out;
    }
    static std::string sessionClose(const QString& id) { return "/api/v1/voice/session/" + id.toStdString() + "/close"; }
    static std::string operationClose(const QString& id) { return "/api/v1/voice/operation/" + id.toStdString() + "/close"; }
    // Tests compare this with a count taken before the sweep, so loads made while the fixture was
    // set up do not matter.
    int billingReloads() const { return int(requestsTo("GET", "billing/status").size()); }
    // Answers one request only; a second close to the same path would get the service's ordinary
    // answer.
    void refuse(const std::string& path, int status, const std::string& code) {
        service.respondOnce("POST", path,
                            FakeService::Response::json(status, R"({"error":{"code":")" + code + R"(","message":"No."}})"));
    }

    // One object for the whole test, because callers can share a running sweep only through the
    // same instance.
    TalkRecoverySweep sweeper;
};

// Four entries, one per rule: first has its own seconds and reason, second has neither and falls
// back to 30 seconds and app_interrupted, third is being recorded, and the last is the session of
// the busy conversation. Only the first two may be closed.
TEST_F(RecoverySweep, ClosesEachSessionWithItsSecondsAndReasonAndSkipsTheOnesInUse) {
    ConversationStub& talk = idle();
    {
        Ledger earlier = earlierRun();
        earlier.opened(entry(first, 12.5, u"transport_continuation"_s));
        earlier.opened(entry(second, std::nullopt, std::nullopt, 30));
        earlier.opened(entry(third));
        earlier.opened(entry(talkSessionID));
    }
    talk.busy = true; // the shown session is the running conversation's
    talk.recording = third;
    const int reloadsBefore = billingReloads();
    sweep();

    const auto sent = closes();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].path, sessionClose(first));
    EXPECT_EQ(sent[0].seconds, 12.5);
    EXPECT_EQ(sent[0].reason, u"transport_continuation"_s);
    EXPECT_EQ(sent[1].path, sessionClose(second));
    EXPECT_EQ(sent[1].seconds, 30);
    EXPECT_EQ(sent[1].reason, u"app_interrupted"_s);
    QStringList left;
    for (const auto& e : model->openCloudVoice().entries()) left << e.sessionID;
    EXPECT_EQ(left, (QStringList{third, talkSessionID}));
    // The engine is busy: the sweep leaves billing to the conversation.
    EXPECT_EQ(billingReloads(), reloadsBefore);
}

TEST_F(RecoverySweep, ReloadsBillingOnceAfterAFinishedItemAndShowsTheBalance) {
    ConversationStub& talk = idle();
    // Last seen five seconds before its start, as after a clock set back: the seconds sent must be
    // 0 and not -5.
    earlierRun().opened(entry(first, std::nullopt, std::nullopt, -5));
    const int reloadsBefore = billingReloads();
    sweep();
    ASSERT_EQ(closes().size(), 1u);
    EXPECT_EQ(closes()[0].seconds, 0);
    EXPECT_EQ(billingReloads(), reloadsBefore + 1);
    // The balance starts empty, so a value here shows that the sweep handed one to its host.
    EXPECT_EQ(talk.balance, 10);
    EXPECT_TRUE(model->openCloudVoice().entries().empty());
}

// The first close succeeds and the second loses its answer. The third entry and the opening must
// then not be tried at all, which leaves two requests, while the one finished item still brings
// one billing reload.
TEST_F(RecoverySweep, GoingOfflineEndsBothPhasesAndBillsOnlyWhatFinished) {
    ConversationStub& talk = idle();
    {
        Ledger earlier = earlierRun();
        earlier.opened(entry(first));
        earlier.opened(entry(second));
        earlier.opened(entry(third));
        earlier.openingSent(opening(operation, 300));
    }
    // Status 200 with a body cut short: the service was reached, but no complete answer came back,
    // so the entry must stay.
    FakeService::Response dropped = FakeService::Response::json(200, std::string(256, ' '));
    dropped.truncate = true;
    service.respondOnce("POST", sessionClose(second), dropped);
    const int reloadsBefore = billingReloads();
    sweep();

    EXPECT_EQ(closes().size(), 2u);
    EXPECT_TRUE(voiceRequests("operation/" + operation.toStdString() + "/close").empty());
    // The lost answer is counted on the entry it belongs to, which also shows that the entry was
    // kept.
    EXPECT_EQ(model->openCloudVoice().entry(second)->failedCloses, 1);
    EXPECT_TRUE(model->openCloudVoice().entry(third));
    EXPECT_EQ(model->openCloudVoice().openings().size(), 1u);
    EXPECT_EQ(billingReloads(), reloadsBefore + 1);
    EXPECT_EQ(talk.balance, 10);
}

// Runs through the engine and not through this fixture's sweeper, so it fails if the engine is
// given another sweep by default. The evidence names also fix the order: sessions first, then
// openings.
TEST_F(RecoverySweep, IsTheEnginesSweepByDefault) {
    idle();
    CloudTalkModel& engine = model->cloudTalk();
    engine.configure({});
    QStringList evidence;
    engine.setEvidenceSink([&](const QString& name, const QVariantMap&) { evidence << name; });
    {
        Ledger earlier = earlierRun();
        earlier.opened(entry(first, 7));
        // Young: the stand-in kept these; a lost opening is closed at once.
        earlier.openingSent(opening(operation, 1));
    }
    const int reloadsBefore = billingReloads();
    runTask(engine.finishOpenSessions(), std::chrono::seconds(10));

    const auto sent = closes();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].path, sessionClose(first));
    EXPECT_EQ(sent[0].seconds, 7);
    EXPECT_EQ(sent[0].reason, u"app_interrupted"_s);
    EXPECT_EQ(sent[1].path, operationClose(operation));
    EXPECT_EQ(sent[1].reason, u"open_lost"_s);
    EXPECT_TRUE(model->openCloudVoice().entries().empty());
    EXPECT_TRUE(model->openCloudVoice().openings().empty());
    EXPECT_EQ(billingReloads(), reloadsBefore + 1);
    EXPECT_EQ(engine.balance(), 10);
    EXPECT_EQ(evidence, (QStringList{u"session-finished-later"_s, u"opening-finished-later"_s}));
}

// A 404 with this code ends the entry just as a successful close does, but nothing was billed by
// it, so the billing count must not move.
TEST_F(RecoverySweep, ASessionTheServiceNoLongerHasIsDroppedWithoutReloadingBilling) {
    idle();
    earlierRun().opened(entry(first));
    refuse(sessionClose(first), 404, "voice_cloud_session_not_found");
    const int reloadsBefore = billingReloads();
    sweep();
    EXPECT_TRUE(model->openCloudVoice().entries().empty());
    EXPECT_EQ(billingReloads(), reloadsBefore);
    // Polled, so the record may reach the sink after the sweep has returned.
    EXPECT_TRUE(waitUntil([&] {
        return log.sink->contains(DiagnosticCategory::cloudTalk, u"Cloud voice session the service no longer has was dropped"_s);
    }));
}

// The kept flag is the expected outcome for an opening of this age, in seconds, when the service
// answers that it knows no such session.
struct OpeningAgeCase {
    const char* name;
    qint64 age;
    bool kept;
};

class UnknownOpenings : public RecoverySweep, public ::testing::WithParamInterface<OpeningAgeCase> {};

// The close is sent in every case; the age decides only whether the opening is forgotten after the
// 404. At 119 seconds it stays for a later sweep, at 120 it goes.
TEST_P(UnknownOpenings, AreKeptUntilTheyAreTwoMinutesOld) {
    idle();
    earlierRun().openingSent(opening(operation, GetParam().age));
    refuse(operationClose(operation), 404, "voice_cloud_session_not_found");
    sweep();
    EXPECT_EQ(model->openCloudVoice().openings().size(), GetParam().kept ? 1u : 0u);
    // Closed whatever its age: the service may still bill a young one.
    EXPECT_EQ(closes().size(), 1u);
    EXPECT_EQ(closes()[0].reason, u"open_lost"_s);
    EXPECT_EQ(closes()[0].seconds, 0);
}

INSTANTIATE_TEST_SUITE_P(Talk, UnknownOpenings,
                         ::testing::Values(OpeningAgeCase{"at119s", 119, true}, OpeningAgeCase{"at120s", 120, false},
                                           OpeningAgeCase{"atOneSecond", 1, true}),
                         vellora::test::caseName);

// ---- Lost continuations

class LostContinuation : public RecoverySweep {
protected:
    // A conversation whose next connection's opening got no answer.
    ConversationStub& waitingForTheNext(qint64 age = 300) {
        ConversationStub& talk = idle();
        // Throws if the fixture's session has no policy, so the tests below cannot run with an
        // empty one.
        policy = talk.shown->talkPolicy.value();
        // Carries the stub's current run, without which currentPendingContinuation() would give
        // nothing. The opening is held here alone; a test that also needs it in the ledger records
        // it there itself.
        talk.continuation = TalkPendingContinuation{opening(operation, age), talk.run, talkSessionID, policy};
        // The shown session gets a receipt, so that a test can see it move to the completed ones
        // when the next session takes its place.
        VoiceCloudCloseReceipt previous;
        previous.session = *talk.shown;
        talk.shownReceipt = previous;
        return talk;
    }
    // The close of the operation is where the service reveals which session the lost opening had
    // created. The session id and the policy given here decide whether it belongs to the
    // conversation.
    void answerWith(const QString& sessionID, const std::string& policyJson, const std::string& settlement = "settled") {
        const std::string body =
            R"({"session":)"
            + FakeRealtimeRoutes::sessionJson(sessionID.toStdString(), "live", "closed",
                                              R"(,"settlement":")" + settlement + R"(","talkPolicy":)" + policyJson)
            + R"(,"balanceAfter":21,"replayed":false})";
        service.respondOnce("POST", operationClose(operation), FakeService::Response::json(200, body));
    }
    static std::string continuing(const std::string& extra = {}) {
        std::string json = FakeRealtimeRoutes::talkPolicyJson();
        // Drops the closing brace so that continuationOf lands inside the policy object; the brace
        // is added back at the end. Any extra text must begin with its own comma.
        json.pop_back();
        return json + R"(,"continuationOf":")" + FakeRealtimeRoutes::sessionID + "\"" + extra + "}";
    }

    VoiceCloudTalkPolicy policy;
};

// The adopted session replaces the shown one and its receipt, and the earlier receipt moves to the
// completed list, so neither part of the conversation is lost. Nothing was written to the ledger:
// the pending continuation alone leads to the close.
TEST_F(LostContinuation, IsAdoptedWhenItsSessionContinuesTheConversation) {
    ConversationStub& talk = waitingForTheNext();
    answerWith(first, continuing());
    sweep();
    EXPECT_FALSE(talk.continuation);
    ASSERT_TRUE(talk.shownReceipt);
    EXPECT_EQ(talk.shownReceipt->session.id, first);
    EXPECT_EQ(talk.shown->id, first);
    ASSERT_EQ(talk.completed.size(), 1u);
    EXPECT_EQ(talk.completed[0].session.id, talkSessionID);
    EXPECT_EQ(talk.status, u"Conversation ended"_s);
    EXPECT_EQ(closes().size(), 1u);
}

TEST_F(LostContinuation, UnderAnotherPolicyStaysInTheLedger) {
    ConversationStub& talk = waitingForTheNext();
    // Here the opening is known twice, to the ledger and to the conversation. It must still be
    // closed only once, as the count at the end checks.
    model->openCloudVoice().openingSent(talk.continuation->opening);
    model->openCloudVoice().openingUnanswered(operation);
    std::string other = continuing();
    // If the policy text no longer held this number, find would give npos and replace would throw,
    // so the test cannot pass with an unchanged policy.
    other.replace(other.find("1800,"), 5, "3600,");
    answerWith(first, other);
    sweep();
    EXPECT_TRUE(talk.continuation);
    EXPECT_EQ(talk.shown->id, talkSessionID);
    EXPECT_TRUE(model->openCloudVoice().opening(operation));
    EXPECT_EQ(closes().size(), 1u);
}

// At 200 seconds the opening is past the two minutes for which an unknown one is kept, so the 404
// is final: the continuation is cleared and the user is told.
TEST_F(LostContinuation, ThatOpenedNothingIsDroppedWithItsSentence) {
    ConversationStub& talk = waitingForTheNext(200);
    refuse(operationClose(operation), 404, "voice_cloud_session_not_found");
    sweep();
    EXPECT_FALSE(talk.continuation);
    EXPECT_EQ(talk.status, TalkRecoverySweep::continuationLost);
}

TEST_F(RecoverySweep, ConcurrentCallersShareOneSweep) {
    idle();
    {
        Ledger earlier = earlierRun();
        earlier.opened(entry(first));
        earlier.opened(entry(second));
    }
    auto done = std::make_shared<int>(0);
    // The task starts running at once and goes on after the returned object is dropped. The
    // counter is shared, so it outlives the test body if a caller finishes late.
    const auto caller = [](TalkRecoverySweep* s, ConversationStub* t, std::shared_ptr<int> done) -> QCoro::Task<> {
        co_await s->finishOpenSessions(*t);
        ++*done;
    };
    caller(&sweeper, stub.get(), done);
    // The first call has already run up to its first suspension here, so the second one meets a
    // running sweep. Two sessions then give two closes, not four.
    EXPECT_TRUE(sweeper.isRunning());
    caller(&sweeper, stub.get(), done);
    ASSERT_TRUE(waitUntil([&] { return *done == 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(closes().size(), 2u);
    EXPECT_FALSE(sweeper.isRunning());
}

// The account changes while the first close is unanswered. That late answer must not remove its
// entry, the second close must not be sent, and billing must stay untouched.
TEST_F(RecoverySweep, AnAccountThatLeftWhileAnAnswerWasOnItsWayKeepsItsItems) {
    idle();
    earlierRun().opened(entry(first));
    earlierRun().opened(entry(second));
    FakeService::Response late = FakeService::Response::json(
        200, R"({"session":)" + FakeRealtimeRoutes::sessionJson(first.toStdString(), "live", "closing") + "}");
    late.delay = std::chrono::milliseconds(1500);
    service.respondOnce("POST", sessionClose(first), late);
    const int reloadsBefore = billingReloads();
    auto done = std::make_shared<bool>(false);
    // The lambda is a temporary that is gone after this statement, while its coroutine goes on.
    // Everything it needs is therefore passed as a parameter, which the coroutine keeps, and not
    // captured.
    [](TalkRecoverySweep* s, ConversationStub* t, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await s->finishOpenSessions(*t);
        *done = true;
    }(&sweeper, stub.get(), done);
    // Leaving only after the request has arrived puts the change of account inside the delay of
    // 1500 ms.
    ASSERT_TRUE(waitUntil([&] { return !voiceRequests("/close").empty(); }));
    runTask(model->useLocalLibrary());
    ASSERT_TRUE(waitUntil([&] { return *done; }, std::chrono::seconds(10)));
    EXPECT_EQ(closes().size(), 1u);
    // Read through a new ledger object, so this checks the files and not the model's memory.
    EXPECT_EQ(earlierRun().entries().size(), 2u);
    EXPECT_EQ(billingReloads(), reloadsBefore);
}

// Starts from a check that passes and then breaks one condition at a time. Exactly 60 seconds
// before the stop is still enough, 59 is not.
TEST(ResumeCheck, WantsASettledResumableSessionWithAMinuteLeft) {
    const QString policy = QString::fromStdString(FakeRealtimeRoutes::talkPolicyJson());
    VoiceCloudCloseReceipt receipt;
    receipt.session = VoiceCloudSession::fromJson(
        QJsonDocument::fromJson(QByteArray::fromStdString(FakeRealtimeRoutes::sessionJson(
                                    FakeRealtimeRoutes::sessionID, "live", "closed",
                                    R"(,"settlement":"settled","hangup":"acknowledged","talkPolicy":)" + policy.toStdString())))
            .object());
    const QDateTime stop = receipt.session.talkPolicy->stop().value();
    TalkResumeCheck check{false, false, false, true, false, receipt, stop.addSecs(-60), true};
    EXPECT_TRUE(check.canResume());
    check.now = stop.addSecs(-59);
    EXPECT_FALSE(check.canResume());
    // Back to the time that passed before, so that the missing lines are the only reason for the
    // refusal.
    check.now = stop.addSecs(-60);
    check.hasLines = false;
    EXPECT_FALSE(check.canResume());
    check.hasLines = true;
    // The session is still closed and settled; without the acknowledged hangup it cannot be
    // resumed.
    check.receipt->session.hangup.reset();
    EXPECT_FALSE(check.canResume());
}

} // namespace
} // namespace vellora::test
