// How a live conversation ends: close reports that fail, a peer that never
// closes, the clock's warning and time limit, a start that never hears
// back, a media interruption, and the ledger the clock keeps fresh.
#include "CloudTalkTestSupport.h"

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Phase = CloudTalkModel::Phase;

class CloudTalkEndingTest : public CloudTalkFixture {
protected:
    std::vector<FakeService::Request> closes() {
        return requestsTo("POST", std::string("voice/session/") + FakeRealtimeRoutes::sessionID + "/close");
    }
    // A manual clock for every timer of the engine.
    CloudTalkModel& manualTalk(ScriptedLivePeer::Script script = {}) {
        // Set before talk() prepares the engine, so that its timers sleep on the manual clock from
        // the start.
        sleeper = manual->sleeper();
        return talk(script);
    }
    // Stops the conversation, moving the manual clock until the bill's polls are done.
    void stopAdvancing(CloudTalkModel& engine) {
        bool done = false;
        // The lambda captures nothing and takes its references as parameters, because a coroutine
        // keeps its parameters in its frame while captures stay behind in the lambda object. The
        // coroutine is started without being awaited: stop() sleeps on the manual clock, and
        // waiting for it here would leave nobody to move that clock.
        const auto stop = [](CloudTalkModel& e, bool& done) -> QCoro::Task<> {
            co_await e.stop();
            done = true;
        };
        stop(engine, done);
        ASSERT_TRUE(waitUntil(
            [&] {
                manual->advance(1);
                return done;
            },
            std::chrono::seconds(20)));
    }
    bool logged(const QString& prefix) const { return log.sink->contains(DiagnosticCategory::cloudTalk, prefix); }

    // Two clocks work together in these tests. *now is the time the engine reads, and this one
    // only wakes its sleeping timers. Tests therefore set *now first and advance afterwards, so
    // that the woken tick sees the new time.
    std::shared_ptr<ManualClock> manual = std::make_shared<ManualClock>();
};

TEST_F(CloudTalkEndingTest, AFailedCloseAttemptClosesInBandAndTheRetryReports) {
    CloudTalkModel& engine = talk();
    goLive(engine);
    // Refuses just the next close report. The second one meets the normal route and succeeds,
    // which gives the two requests counted below and removes the ledger entry.
    realtime.refuseNext("/close", 503, "voice_cloud_unavailable", "0");
    bool stopped = false;
    const auto stop = [](CloudTalkModel& e, bool& done) -> QCoro::Task<> {
        co_await e.stop();
        done = true;
    };
    stop(engine, stopped);
    // The service's session.closed is delivered only after the engine has sent session.close over
    // the peer, which it does once its first report has failed.
    ASSERT_TRUE(waitUntil([&] { return sentTypes().contains(u"session.close"_s); }, std::chrono::seconds(10)));
    deliver(R"({"type":"session.closed","reason":"close_requested","usage":{"seconds":12.5}})");
    ASSERT_TRUE(waitUntil([&] { return stopped; }, std::chrono::seconds(20)));
    EXPECT_EQ(closes().size(), 2u);
    EXPECT_TRUE(logged(u"Cloud Talk close report retried: attempt=1 code=voice_cloud_unavailable status=503"_s));
    EXPECT_EQ(engine.phase(), Phase::ended);
    EXPECT_TRUE((*peer)->isClosed());
    EXPECT_TRUE(model->openCloudVoice().entries().empty());
}

TEST_F(CloudTalkEndingTest, ARefusedCloseReportKeepsTheEntryAndNamesWhatMayStillBeBilled) {
    CloudTalkModel& engine = talk();
    goLive(engine);
    *now = now->addSecs(42);
    // After this refusal the conversation ends with its entry kept for a later attempt. The entry
    // holds 42 measured seconds, the distance *now was moved after going live, and one failed
    // close.
    realtime.refuseNext("/close", 400, "voice_cloud_invalid_request");
    runTask(engine.stop(), std::chrono::seconds(20));
    EXPECT_EQ(engine.phase(), Phase::ended);
    EXPECT_EQ(engine.status(),
              u"Conversation ended Vellora could not tell the service this conversation ended. It will keep trying when you "
              u"are back online and the next time you open the app; until the service hears it, it can bill this "
              u"conversation up to its 30-minute limit (30 credits)."_s);
    const auto entries = model->openCloudVoice().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().reason, u"user_stopped"_s);
    EXPECT_EQ(entries.front().measuredSeconds, 42);
    EXPECT_EQ(entries.front().failedCloses, 1);
    // The prefix also shows that the log names the session by a hash and not by its id.
    EXPECT_TRUE(logged(u"Cloud Talk close report failed: session=<hash:"_s));
}

TEST_F(CloudTalkEndingTest, APeerThatDoesNotCloseInTimeDoesNotHoldTheEndBack) {
    ScriptedLivePeer::Script script;
    // The peer needs 2.5 s to close and the engine waits at most 0.5 s for it. The gap of about 2
    // s is what lets the checks below find the conversation over while the peer is still closing.
    script.closeDelay = std::chrono::milliseconds(2500);
    CloudTalkModel& engine = talk(script);
    CloudTalkModel::Options o = options();
    o.peerCloseBound = 0.5;
    // The bound is set before the conversation begins, so the end that follows already runs under
    // it.
    engine.configure(o);
    goLive(engine);
    (*peer)->deliver(LiveVoicePeerEvent::disconnected(u"gone"_s));
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::failed; }, std::chrono::seconds(20)));
    EXPECT_TRUE(logged(u"Cloud Talk connection lost while live"_s));
    EXPECT_EQ(closes().size(), 1u) << "reported after the bounded peer close";
    EXPECT_FALSE((*peer)->closeFinished());
    // The close runs on in the background, holding the peer, until it ends.
    EXPECT_TRUE(waitUntil([&] { return (*peer)->closeFinished(); }, std::chrono::seconds(10)));
}

TEST_F(CloudTalkEndingTest, TheClockWarnsNearTheEndAndStopsAtTheLimit) {
    CloudTalkModel& engine = manualTalk();
    goLive(engine);
    *now = at("2026-01-01T10:28:05.000Z");
    // At 10:28:05 the end at 10:30:00 is 115 s away, shown as 01:55. The elapsed time reads 28:00
    // and not 28:05 because this conversation counts from 10:00:05, five seconds after its session
    // was minted.
    manual->advance(1);
    ASSERT_TRUE(waitUntil([&] { return engine.expiryWarning().has_value(); }));
    EXPECT_EQ(engine.expiryWarning(), u"This conversation ends in 01:55 \u00b7 Your selected Talk limit"_s);
    EXPECT_EQ(engine.seconds(), 28 * 60);
    EXPECT_EQ(engine.timerText(), u"28:00"_s);
    *now = at("2026-01-01T10:29:59.000Z");
    manual->advance(1);
    // The tick at 10:29:59, one second before the end, already stops the conversation.
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::ended; }, std::chrono::seconds(20)));
    EXPECT_EQ(engine.status(), u"Conversation ended \u00b7 The service is still settling it"_s);
    // While the bill is open the settling sentence stands in place of the reason for the end. The
    // reason is kept and shown again once a poll brings the settled bill.
    ASSERT_TRUE(engine.awaitingFinalBill());
    // The first poll of the bill settles it; the limit's sentence comes back.
    ASSERT_TRUE(waitUntil(
        [&] {
            manual->advance(1);
            return !engine.awaitingFinalBill();
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(engine.status(), u"This conversation reached your selected Talk limit."_s);
    EXPECT_EQ(engine.expiryWarning(), std::nullopt);
    ASSERT_EQ(closes().size(), 1u);
    // The close report gives the limit as its reason, not a stop by the user.
    EXPECT_NE(closes().front().body.find("\"expired\""), std::string::npos);
}

TEST_F(CloudTalkEndingTest, TheClockRefreshesTheLedgerEntryEvery15Seconds) {
    CloudTalkModel& engine = manualTalk();
    goLive(engine);
    // Usage reported by the service changes the engine's reading at once but reaches the ledger
    // only with the next refresh, which is why the 9 seconds are looked for there at the end.
    deliver(R"({"type":"session.usage.updated","usage":{"seconds":9}})");
    ASSERT_TRUE(waitUntil([&] { return engine.providerSeconds() == 9; }));
    const QDateTime opened = *now;
    *now = opened.addMSecs(14'900);
    manual->advance(1);
    // Elapsed time above 14 s proves that the tick at 14.9 s has run. Without this wait the
    // unchanged entry could simply mean that no tick had happened yet.
    ASSERT_TRUE(waitUntil([&] { return engine.seconds() > 14; }));
    EXPECT_EQ(model->openCloudVoice().entries().front().lastSeenAt, opened);
    *now = opened.addSecs(15);
    manual->advance(1);
    ASSERT_TRUE(waitUntil([&] { return model->openCloudVoice().entries().front().lastSeenAt == opened.addSecs(15); }));
    EXPECT_EQ(model->openCloudVoice().entries().front().providerSeconds, 9);
    stopAdvancing(engine);
}

TEST_F(CloudTalkEndingTest, TheLastMinuteAsksOnceForTheNextWindowAndAdoptsItsHold) {
    CloudTalkModel& engine = manualTalk();
    // A conversation without a stop time that one connection may carry for an hour.
    realtime.openWithPolicy(
        R"({"version":1,"logicalOperationId":"11111111-2222-4333-8444-555555555555","startedAt":"2026-01-01T10:00:00Z","autoStopSeconds":0,"transportSafetySeconds":3600,"renewalWindowSeconds":900})");
    goLive(engine);
    const std::string renew = std::string("voice/session/") + FakeRealtimeRoutes::sessionID + "/renew";
    *now = at("2026-01-01T10:28:59.000Z"); // 61 s before the end
    manual->advance(1);
    // Waits for the tick to have run, so that the empty request list shows a decision not to ask
    // at 61 s and not a tick still to come.
    ASSERT_TRUE(waitUntil([&] { return engine.seconds() > 1700; }));
    EXPECT_TRUE(requestsTo("POST", renew).empty());
    *now = at("2026-01-01T10:29:10.000Z"); // 50 s before the end: elapsed 1,750 s, target 2,650 s
    manual->advance(1);
    // The balance of 38 arrives with the answer to the renewal, so seeing it means that the
    // request has gone out and its answer has been adopted.
    ASSERT_TRUE(waitUntil([&] { return engine.balance() == 38; }));
    const auto requests = requestsTo("POST", renew);
    ASSERT_EQ(requests.size(), 1u);
    // The requested target is the elapsed time plus one renewal window: 1,750 + 900 = 2,650
    // seconds.
    EXPECT_NE(requests.front().body.find("2650"), std::string::npos);
    EXPECT_EQ(engine.holdCredits(), 30);
    EXPECT_EQ(engine.renewalProblem(), std::nullopt);
    stopAdvancing(engine);
}

TEST_F(CloudTalkEndingTest, AStartThatNeverHearsBackFailsAfterItsTimeLimit) {
    CloudTalkModel& engine = manualTalk();
    engine.start();
    // The holder is empty until the factory has made a peer, so it is tested before it is used.
    // The wait also needs a pending sleep: advancing earlier would pass the 20 seconds before the
    // time limit was being counted.
    ASSERT_TRUE(waitUntil([&] { return *peer && !(*peer)->answers().empty() && manual->pending() > 0; }));
    manual->advance(20);
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::failed; }, std::chrono::seconds(20)));
    EXPECT_EQ(engine.status(), u"The conversation did not start. Try again in a moment."_s);
    EXPECT_TRUE(logged(u"Cloud Talk session.started did not arrive within 20"_s));
    // The service had already opened the session, so a start that fails this late still has to be
    // reported as closed, with its own reason.
    ASSERT_EQ(closes().size(), 1u);
    EXPECT_NE(closes().front().body.find("connect_failed"), std::string::npos);
}

TEST_F(CloudTalkEndingTest, AMediaInterruptionGetsItsGraceThenEndsTheConversation) {
    CloudTalkModel& engine = manualTalk();
    goLive(engine);
    (*peer)->deliver(LiveVoicePeerEvent::of(LiveVoicePeerEvent::Case::interrupted));
    ASSERT_TRUE(waitUntil([&] { return engine.reconnecting(); }));
    EXPECT_EQ(engine.status(), u"Reconnecting\u2026 The conversation resumes if the connection comes back."_s);
    (*peer)->deliver(LiveVoicePeerEvent::of(LiveVoicePeerEvent::Case::connected));
    // The connection is back within the grace, so this interruption is over and must not count
    // towards the next one.
    ASSERT_TRUE(waitUntil([&] { return !engine.reconnecting(); }));
    EXPECT_EQ(engine.status(), u"Listening"_s);
    (*peer)->deliver(LiveVoicePeerEvent::of(LiveVoicePeerEvent::Case::interrupted));
    (*peer)->deliver(LiveVoicePeerEvent::of(LiveVoicePeerEvent::Case::interrupted));
    ASSERT_TRUE(waitUntil([&] { return engine.reconnecting(); }));
    // Moves the clock past the grace. Nothing reconnected this time, so the conversation fails.
    manual->advance(6);
    ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::failed; }, std::chrono::seconds(20)));
    // Three interrupted events give two log lines: one for the first interruption and one for the
    // pair that arrived together afterwards.
    EXPECT_EQ(log.sink->texts(DiagnosticCategory::cloudTalk).filter(u"Cloud Talk media interrupted"_s).size(), 2)
        << "one timer per interruption, not per event";
    ASSERT_EQ(closes().size(), 1u);
    EXPECT_NE(closes().front().body.find("connection_lost"), std::string::npos);
}

TEST_F(CloudTalkEndingTest, WithoutARelayEveryCallIsAnsweredThatItCannotRun) {
    CloudTalkModel& engine = talk();
    goLive(engine);
    deliver(
        R"({"type":"response.event","event":{"type":"response.output_item.done","item":{"type":"function_call","call_id":"c1","name":"create_note","arguments":"{}"}}})");
    ASSERT_TRUE(waitUntil([&] { return sentTypes().contains(u"response.create"_s); }));
    // The order matters: the output for the call goes first, and response.create then asks the
    // service to go on with it. A call that cannot run is still answered, so no output stays
    // pending.
    EXPECT_EQ(sentTypes(), (QStringList{u"response.item.create"_s, u"response.create"_s}));
    ASSERT_EQ(engine.changes().size(), 1u);
    EXPECT_EQ(engine.changes().front().state, TalkChange::State::failed);
    EXPECT_EQ(engine.pendingOutputs(), 0);
    // The first message sent must carry the id of the call it answers, c1, along with an event id
    // of its own, as long as a UUID written with hyphens.
    const QJsonObject output = QJsonDocument::fromJson((*peer)->sent().front()).object();
    EXPECT_EQ(output.value(u"item").toObject().value(u"call_id").toString(), u"c1"_s);
    EXPECT_EQ(output.value(u"event_id").toString().size(), 36);
    runTask(engine.stop(), std::chrono::seconds(20));
}

TEST_F(CloudTalkEndingTest, ASessionOnlyAllowingCloseRefusesMute) {
    // Set before the conversation opens, because the allow-list belongs to the session the service
    // hands out. It leaves out the mute command.
    realtime.allowLiveClientEvents({"session.close", "response.create"});
    CloudTalkModel& engine = talk();
    goLive(engine);
    runTask(engine.setMuted(true));
    EXPECT_EQ(engine.status(),
              u"Muted on this computer \u00b7 The voice service does not accept this command in this session."_s);
    // Muting takes effect on this computer although the command was refused. The status tells both
    // halves, and nothing goes to the peer.
    EXPECT_TRUE(engine.muted());
    EXPECT_TRUE(logged(u"Cloud Talk refused to send session.input_audio.mute: not in the session's allow-list"_s));
    EXPECT_TRUE((*peer)->sent().empty());
    runTask(engine.stop(), std::chrono::seconds(20));
}

} // namespace
} // namespace vellora::test
