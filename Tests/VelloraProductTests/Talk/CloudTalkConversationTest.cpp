// Whole conversations against the fake service and the scripted peer:
// start, events, tool calls, mute, stop, close report and settlement.
#include "CloudTalkTestSupport.h"

#include "TestCases.h"

#include <QJsonArray>
#include <thread>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Phase = CloudTalkModel::Phase;
using Outcome = CloudTalkModel::Outcome;

// Records the calls it is handed and answers each at once.
class RecordingRelay final : public TalkToolRelay {
public:
    // Finishes without suspending, so calls are recorded in the order they are handed over. A
    // relay has to lower the pending count itself; leaving that out would keep pendingOutputs
    // above 0 in ToolCallIntakeRules.
    QCoro::Task<> perform(TalkToolCall call, TalkRelayHost& host) override {
        calls.push_back(call.providerCallID);
        host.setPendingOutputs(host.pendingOutputs() - 1);
        co_return;
    }
    QStringList calls;
};

class CloudTalkConversationTest : public CloudTalkFixture {
protected:
    // Returns a copy read at that moment, so it has to be called again after each step that may
    // change the ledger.
    std::vector<CloudVoiceOpenSessions::Entry> ledgerEntries() { return model->openCloudVoice().entries(); }

    // The text is pasted into the JSON unescaped, so it must not hold quotes, backslashes or line
    // breaks.
    static std::string delta(const char* type, const std::string& text) {
        return std::string(R"({"type":")") + type + R"(","delta":")" + text + R"("})";
    }
    // The arguments field is a string that holds JSON, not a nested object. Identity and name are
    // pasted in unescaped, like the text of a delta.
    static std::string call(const std::string& id, const std::string& name = "create_note") {
        return R"({"type":"response.event","event":{"type":"response.output_item.done","item":{"type":"function_call","call_id":")"
               + id + R"(","name":")" + name + R"(","arguments":"{}"}}})";
    }
};

TEST_F(CloudTalkConversationTest, AWholeConversationIsOpenedReportedAndSettled) {
    // Keeps the bill open until the third poll, which the settlement line in the log must report
    // further down.
    realtime.settleAtPoll(3);
    CloudTalkModel& engine = talk();
    engine.start();
    // The start was not awaited and continues while waitUntil runs. The pointer is tested first
    // because no peer exists until the engine has made one.
    ASSERT_TRUE(waitUntil([&] { return *peer && !(*peer)->answers().empty(); }));
    ASSERT_EQ(ledgerEntries().size(), 1u) << "the entry replaces the opening when the answer arrives";
    EXPECT_TRUE(model->openCloudVoice().openings().empty());
    // The answer alone does not start the conversation's clock; the session.started event does,
    // and the entry then takes the fixture's time.
    EXPECT_FALSE(ledgerEntries().front().startedAt.has_value());
    deliver(R"({"type":"session.started","session":{"id":"provider-1"}})");
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::live; }));
    EXPECT_EQ(engine.status(), u"Listening"_s);
    EXPECT_EQ(ledgerEntries().front().startedAt, *now);
    EXPECT_EQ(engine.balance(), 39);

    deliver(delta("session.input_transcript.delta", "Make a list"));
    deliver(delta("session.output_transcript.delta", "Sure,"));
    deliver(delta("session.output_transcript.delta", " done."));
    // Three deltas make two lines: the user's one, and one for the two output deltas, which are
    // joined as they came.
    ASSERT_TRUE(waitUntil([&] { return engine.lines().size() == 2 && engine.lines().back().text == u"Sure, done."_s; }));

    bool muted = false;
    // Captures nothing and takes all it needs as parameters, because a coroutine's frame copies
    // its parameters but not a lambda's captures. The flag is held by reference, so it must
    // outlive the task.
    const auto mute = [](CloudTalkModel& e, bool value, bool& done) -> QCoro::Task<> {
        co_await e.setMuted(value);
        done = true;
    };
    mute(engine, true, muted);
    ASSERT_TRUE(waitUntil([&] { return sentTypes().contains(u"session.input_audio.mute"_s); }));
    // The microphone is already off when the request goes out, before the service has confirmed
    // anything.
    EXPECT_EQ((*peer)->microphoneSwitches(), std::vector<bool>{false});
    deliver(R"({"type":"session.input_audio.muted"})");
    // setMuted finishes after the service's answer, so the flag turns true here and not at the
    // request.
    ASSERT_TRUE(waitUntil([&] { return muted; }));
    EXPECT_TRUE(engine.muted());
    EXPECT_EQ(engine.status(), u"Muted \u00b7 The conversation keeps running and using credits"_s);
    bool unmuted = false;
    mute(engine, false, unmuted);
    ASSERT_TRUE(waitUntil([&] { return sentTypes().contains(u"session.input_audio.unmute"_s); }));
    deliver(R"({"type":"session.input_audio.unmuted"})");
    ASSERT_TRUE(waitUntil([&] { return unmuted; }));
    EXPECT_FALSE(engine.muted());
    EXPECT_EQ((*peer)->microphoneSwitches(), (std::vector<bool>{false, true}));
    EXPECT_EQ(engine.status(), u"Listening"_s);

    *now = now->addSecs(95);
    // Stopping covers the close report and the polls for the bill, hence the longer limit.
    runTask(engine.stop(), std::chrono::seconds(20));
    EXPECT_EQ(engine.phase(), Phase::ended);
    EXPECT_EQ(engine.status(), u"Conversation ended"_s);
    EXPECT_FALSE(engine.awaitingFinalBill());
    ASSERT_TRUE(engine.receipt());
    EXPECT_TRUE(engine.receipt()->session.isSettled());
    EXPECT_TRUE(ledgerEntries().empty());
    // Measured on the fixture's clock, which was moved on by 95 seconds just before the stop, so
    // no real time has to pass.
    EXPECT_EQ(engine.seconds(), 95);
    EXPECT_EQ(engine.balance(), 10) << "the reloaded billing";
    EXPECT_TRUE((*peer)->isClosed());
    const auto closes = requestsTo("POST", std::string("voice/session/") + FakeRealtimeRoutes::sessionID + "/close");
    // One stop must lead to one close report.
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_NE(closes.front().body.find("user_stopped"), std::string::npos);
    EXPECT_TRUE(log.sink->contains(DiagnosticCategory::cloudTalk, u"Cloud Talk settled after 3 poll(s)"_s));
    EXPECT_TRUE(log.sink->contains(DiagnosticCategory::cloudTalk, u"Cloud Talk closed: session=<hash:"_s));
    EXPECT_EQ(log.sink->texts(DiagnosticCategory::cloudTalk).filter(u"reason=user_stopped state=closing"_s).size(), 1);
    // The summary takes its time and credits from the receipt, here 00:00 and 0, and not from the
    // 95 seconds counted locally. The 10 left is the reloaded balance.
    EXPECT_EQ(engine.settlementSummary(), u"00:00 billed \u00b7 0 credits \u00b7 10 left"_s);
}

TEST_F(CloudTalkConversationTest, EventsFromAnotherThreadArriveInOrder) {
    CloudTalkModel& engine = talk();
    goLive(engine);
    std::thread sender([this] {
        // The digits repeat 0 to 9 thirty times, so a lost or swapped delta changes the joined
        // text.
        for (int i = 0; i < 300; ++i) deliver(delta("session.output_transcript.delta", std::to_string(i % 10)));
    });
    // Joined before the wait, so all 300 deltas have been handed over when the lines are first
    // examined.
    sender.join();
    QString expected;
    for (int i = 0; i < 300; ++i) expected += QString::number(i % 10);
    ASSERT_TRUE(waitUntil([&] { return !engine.lines().empty() && engine.lines().back().received.size() == 300; }));
    // Deltas from another thread still extend one line and do not open new ones.
    EXPECT_EQ(engine.lines().size(), 1u);
    EXPECT_EQ(engine.lines().back().received, expected);
    runTask(engine.stop(), std::chrono::seconds(20));
}

TEST_F(CloudTalkConversationTest, AnAwaitedFinishHoldsLaterEventsBack) {
    CloudTalkModel& engine = talk();
    goLive(engine);
    // The close answers only after the lost connection's finishing began.
    deliver(delta("session.output_transcript.delta", "Before"));
    (*peer)->deliver(LiveVoicePeerEvent::of(LiveVoicePeerEvent::Case::channelClosed));
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::failed; }, std::chrono::seconds(20)));
    EXPECT_EQ(engine.status(),
              u"The connection to the voice service dropped, so the conversation ended. Your notes were kept."_s);
    // The delta delivered before the drop is kept, so a lost connection does not cost the
    // transcript.
    EXPECT_EQ(engine.lines().size(), 1u);
    const auto closes = requestsTo("POST", std::string("voice/session/") + FakeRealtimeRoutes::sessionID + "/close");
    ASSERT_EQ(closes.size(), 1u);
    // The lost channel does not excuse the report: the session is still closed over HTTP, with its
    // own reason.
    EXPECT_NE(closes.front().body.find("connection_lost"), std::string::npos);
    EXPECT_TRUE(log.sink->contains(DiagnosticCategory::cloudTalk, u"Cloud Talk connection lost while live"_s));
    EXPECT_EQ(log.sink->texts(DiagnosticCategory::cloudTalk).filter(u"reason=connection_lost state=closing"_s).size(), 1);
}

TEST_F(CloudTalkConversationTest, TwoFinishesOfARunShareOneTaskAndAStaleRunChangesNothing) {
    CloudTalkModel& engine = talk();
    goLive(engine);
    CloudTalkModelTestAccess access{engine};
    // Finishing is tied to the run it was meant for, so the test needs the identity of the live
    // one.
    const QUuid run = currentRun(engine);
    bool first = false, second = false;
    const auto finish = [](CloudTalkModelTestAccess a, QUuid run, QString reason, Outcome outcome, bool& done) -> QCoro::Task<> {
        co_await a.finish(run, reason, outcome);
        done = true;
    };
    finish(access, run, u"connection_lost"_s, Outcome::failed(u"First."_s), first);
    // Called while the first finish is still under way. It waits for that one's result, and its
    // own reason and outcome are dropped.
    finish(access, run, u"user_stopped"_s, Outcome::ended(u"Second."_s), second);
    ASSERT_TRUE(waitUntil([&] { return first && second; }, std::chrono::seconds(20)));
    // The first caller's outcome stands, and the service sees a single close for both.
    EXPECT_EQ(engine.status(), u"First."_s);
    EXPECT_EQ(requestsTo("POST", std::string("voice/session/") + FakeRealtimeRoutes::sessionID + "/close").size(), 1u);
    // A fresh identity matches no run, so this finish returns without touching the status of the
    // ended one.
    runTask(access.finish(QUuid::createUuid(), u"cancelled"_s, Outcome::cancelled()));
    EXPECT_EQ(engine.status(), u"First."_s);
}

TEST_F(CloudTalkConversationTest, ToolCallIntakeRules) {
    auto recording = std::make_shared<RecordingRelay>();
    relay = recording;
    CloudTalkModel& engine = talk();
    goLive(engine);
    // One character over the limit; the 200 letters sent below are the longest identity accepted.
    // An identity with a space and an empty one are refused too.
    deliver(call(std::string(201, 'a')));
    deliver(call("has space"));
    deliver(call(""));
    deliver(call(std::string(200, 'b')));
    // A transcript line between the calls makes their positions differ: the call before it gets
    // after = 0, the next one after = 1.
    deliver(delta("session.input_transcript.delta", "Hello"));
    deliver(call("c1", "Create_Note"));
    // Repeats an identity already taken, so it must be neither listed nor relayed again.
    deliver(call("c1"));
    deliver(call("c2", std::string(80, 'x')));
    // Waits for the list and the relay together, since a call being listed does not mean it has
    // been relayed.
    ASSERT_TRUE(waitUntil([&] { return engine.changes().size() == 3 && recording->calls.size() == 3; }));
    // The session carries a talk policy: change identifiers are qualified.
    const QString session = QString::fromLatin1(FakeRealtimeRoutes::sessionID);
    EXPECT_EQ(engine.changes()[0].id, CloudTalkModel::qualifiedCallID(session, QString(200, u'b')));
    EXPECT_EQ(engine.changes()[0].after, 0);
    EXPECT_EQ(engine.changes()[1].after, 1);
    // Tool names are case-sensitive. "Create_Note" matches no known tool, but the change keeps the
    // name as sent and the call is still relayed.
    EXPECT_EQ(engine.changes()[1].tool, std::nullopt);
    EXPECT_EQ(engine.changes()[1].name, u"Create_Note"_s);
    // The name of 80 letters is cut to 64.
    EXPECT_EQ(engine.changes()[2].name.size(), 64);
    // The relay gets the provider's plain identities; the qualified form is used for the changes
    // shown.
    EXPECT_EQ(recording->calls, (QStringList{QString(200, u'b'), u"c1"_s, u"c2"_s})) << "relayed in arrival order";
    EXPECT_EQ(engine.pendingOutputs(), 0);
    // Four calls were dropped (too long, with a space, empty, repeated), but the log holds this
    // line once.
    EXPECT_EQ(log.sink->texts(DiagnosticCategory::cloudTalk).filter(u"invalid or repeated id"_s).size(), 1);
    EXPECT_EQ(log.sink->texts(DiagnosticCategory::cloudTalk).filter(u"tool=malformed"_s).size(), 2);

    runTask(engine.stop(), std::chrono::seconds(20));
    deliver(call("late"));
    expectNothingFor(std::chrono::milliseconds(100));
    EXPECT_EQ(engine.changes().size(), 3u) << "a call after the end is dropped";
}

TEST_F(CloudTalkConversationTest, AnUnansweredMuteStaysMutedAndSaysSo) {
    auto manual = std::make_shared<ManualClock>();
    // Set before talk(), so the engine waits on a clock that moves when the test says so.
    sleeper = manual->sleeper();
    CloudTalkModel& engine = talk();
    goLive(engine);
    bool done = false;
    const auto mute = [](CloudTalkModel& e, bool& done) -> QCoro::Task<> {
        co_await e.setMuted(true);
        done = true;
    };
    mute(engine, done);
    ASSERT_TRUE(waitUntil([&] { return sentTypes().contains(u"session.input_audio.mute"_s); }));
    // An answer for the opposite direction must not complete the pending mute; it is logged and
    // the wait goes on.
    deliver(R"({"type":"session.input_audio.unmuted"})");
    ASSERT_TRUE(waitUntil([&] {
        return log.sink->contains(DiagnosticCategory::cloudTalk,
                                  u"Cloud Talk ignored a mute answer for the other direction: muted=false"_s);
    }));
    EXPECT_FALSE(done);
    // Runs out the wait for the confirmation, after which setMuted returns without one.
    manual->advance(5);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // The local microphone stays off without the service's word, so a silent service cannot leave
    // the user heard while they believe they are muted.
    EXPECT_TRUE(engine.muted());
    EXPECT_EQ(
        engine.status(),
        u"Muted on this computer \u00b7 The voice service did not confirm; the conversation keeps running and using credits"_s);
    EXPECT_TRUE(log.sink->contains(DiagnosticCategory::cloudTalk, u"Cloud Talk mute acknowledged=false"_s));
    // The test moves the manual clock no further, so a wait during the finish would not end on it.
    // The sleeper reaches the engine through its options, hence the second configure.
    sleeper = monotonicSleeper();
    engine.configure(options());
    (*peer)->deliver(LiveVoicePeerEvent::of(LiveVoicePeerEvent::Case::channelClosed));
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::failed; }, std::chrono::seconds(20)));
}

TEST_F(CloudTalkConversationTest, StartFailuresEndTheRunWithTheirSentence) {
    struct Case {
        const char* name;
        // Sets up the failure just before the engine starts; it gets the fixture as an argument,
        // so the table itself needs no captures.
        std::function<void(CloudTalkConversationTest&)> arrange;
        Phase phase;
        QString status;
        // Open sessions expected in the ledger afterwards; 0 means nothing is left to close.
        size_t ledgerEntries;
    };
    const std::vector<Case> cases{
        {"microphone refused", [](CloudTalkConversationTest& t) { *t.microphoneAllowed = false; }, Phase::failed,
         u"Allow Vellora microphone access in Settings to talk to your notes."_s, 0},
        {"the plan refused",
         [](CloudTalkConversationTest& t) {
             t.realtime.refuseNext("voice/live-session", 402, "voice_cloud_insufficient_credits");
         },
         Phase::failed, VoiceCloudFailure(VoiceCloudFailure::Kind::notEntitled(), 402).message(), 0},
        {"a replayed opening is closed at once", [](CloudTalkConversationTest& t) { t.realtime.cutNextOpeningAnswers(1, true); },
         Phase::failed,
         u"The connection dropped while the conversation was opening, so it could not start. It was closed; the receipt below is what the service billed."_s,
         0}};
    // The rows share one fixture, so the microphone permission is restored first: the opening row
    // takes it away and would otherwise decide the later ones.
    for (const Case& c : cases) {
        *microphoneAllowed = true;
        c.arrange(*this);
        CloudTalkModel& engine = talk();
        runTask(engine.start(), std::chrono::seconds(20));
        EXPECT_EQ(engine.phase(), c.phase) << c.name;
        EXPECT_EQ(engine.status(), c.status) << c.name;
        EXPECT_EQ(ledgerEntries().size(), c.ledgerEntries) << c.name;
        // No opening may be left behind either. For the refused plan the first request was
        // answered clearly, so there is no doubt whether a session was opened.
        EXPECT_TRUE(model->openCloudVoice().openings().empty()) << c.name;
        // Clears the failed conversation, so the next row starts from a fresh state.
        engine.newConversation();
    }
}

TEST_F(CloudTalkConversationTest, AStopWhileConnectingCancelsTheStart) {
    CloudTalkModel& engine = talk();
    bool started = false;
    const auto run = [](CloudTalkModel& e, bool& done) -> QCoro::Task<> {
        co_await e.start();
        done = true;
    };
    run(engine, started);
    // The peer has its answer but session.started is not delivered, which holds the engine in the
    // connecting phase.
    ASSERT_TRUE(waitUntil([&] { return *peer && !(*peer)->answers().empty(); }));
    runTask(engine.stop());
    // stop() returns while the start is still unwinding. The final status appears when start()
    // itself has finished.
    EXPECT_EQ(engine.status(), u"Cancelling\u2026"_s);
    ASSERT_TRUE(waitUntil([&] { return started; }, std::chrono::seconds(20)));
    EXPECT_EQ(engine.status(), u"Conversation cancelled"_s);
    EXPECT_EQ(engine.phase(), Phase::ended) << "a receipt to show";
    const auto closes = requestsTo("POST", std::string("voice/session/") + FakeRealtimeRoutes::sessionID + "/close");
    ASSERT_EQ(closes.size(), 1u);
    // Reported as cancelled and not as user_stopped, because the conversation had not gone live.
    EXPECT_NE(closes.front().body.find("cancelled"), std::string::npos);
    EXPECT_TRUE(ledgerEntries().empty());
}

// The first opening's answer is lost, so the service may have opened and be
// billing a session; a coded refusal of the replay says nothing about it.
struct RefusedReplayCase : NamedCase {
    int status;
    std::string code;
};

class RefusedReplay : public CloudTalkConversationTest, public ::testing::WithParamInterface<RefusedReplayCase> {
protected:
    // Reads the operation identity the client put in its request; a body without that field gives
    // an empty string.
    static QString operationOf(const FakeService::Request& request) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object().value(u"operationId").toString();
    }
};

TEST_P(RefusedReplay, KeepsTheOpeningForTheSweep) {
    const RefusedReplayCase& c = GetParam();
    // The status says a session was created, but the body is cut off, so the client cannot learn
    // which one.
    FakeService::Response lost = FakeService::Response::json(201, std::string(256, ' '));
    lost.truncate = true;
    // Queued answers are used in order: the opening meets the cut one, its replay the refusal.
    service.respondOnce("POST", "/api/v1/voice/live-session", lost);
    service.respondOnce("POST", "/api/v1/voice/live-session",
                        FakeService::Response::json(c.status, R"({"error":{"code":")" + c.code + R"("}})"));
    CloudTalkModel& engine = talk();
    runTask(engine.start(), std::chrono::seconds(20));
    EXPECT_EQ(engine.phase(), Phase::failed);
    const auto sent = requestsTo("POST", "voice/live-session");
    ASSERT_EQ(sent.size(), 2u) << "one replay";
    // The replay carries the same operation identity, which lets the service recognise it as the
    // same opening and not a second session.
    EXPECT_EQ(operationOf(sent[0]), operationOf(sent[1]));
    const auto kept = model->openCloudVoice().pendingOpenings(tenant, user);
    ASSERT_EQ(kept.size(), 1u) << "kept, and no longer in flight";
    EXPECT_EQ(kept.front().operationID, operationOf(sent[0]));
    // Without a readable answer there is no session identity to enter in the ledger; the opening
    // record is all that remains.
    EXPECT_TRUE(ledgerEntries().empty());
}

// The 402 row shows the difference from StartFailuresEndTheRunWithTheirSentence: there the first
// request is refused and no opening remains, here the same refusal follows a lost answer and the
// opening is kept.
INSTANTIATE_TEST_SUITE_P(Talk, RefusedReplay,
                         ::testing::Values(RefusedReplayCase{{"conflict"}, 409, "voice_cloud_conflict"},
                                           RefusedReplayCase{{"noCredits"}, 402, "voice_cloud_insufficient_credits"},
                                           RefusedReplayCase{{"unavailable"}, 503, "voice_cloud_unavailable"}),
                         caseName);

} // namespace
} // namespace vellora::test
