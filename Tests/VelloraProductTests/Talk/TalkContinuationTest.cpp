// A running conversation moving to its next voice connection: by a provider
// close and by the clock, the bill of the old connection settled and booked,
// the opening that continues it, the resume history shrinking on context
// limits, the mute state carried over, stops along the way and the resume
// of a conversation whose next connection did not open.
#include "CloudTalkTestSupport.h"

#include "TestCases.h"

#include <QJsonArray>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Phase = CloudTalkModel::Phase;

// Has to stay above nextID: namespace-scope objects of one file are initialised in order, and
// nextID is built from this one by replacing its last character with 1.
const QString oldID = QString::fromLatin1(FakeRealtimeRoutes::sessionID);
// The first continuation the routes open.
const QString nextID = oldID.left(oldID.size() - 1) + u'1';
// These three texts are compared whole with what the engine shows: the first two with status(),
// recentTurns with continuationNotice(). A changed wording in the engine has to be changed here
// too.
const QString continuing = u"Continuing your conversation\u2026"_s;
const QString couldNotOpen = u"The next voice connection could not be opened. Your full transcript is still here."_s;
const QString recentTurns =
    u"This voice connection starts with recent turns. Earlier exact turns remain available to the agent while this "
    u"conversation is open."_s;

// Fixture for a conversation that outlives its connection. A test takes engine(), goes live, ends
// the first connection with expire() or the clock, and then reads the requests the fake service
// recorded. The peer pointer of the base fixture follows the newest connection, while handlers
// keeps one entry for each connection made.
class TalkContinuation : public CloudTalkFixture {
protected:
    // Sets the cooperative defaults: the routes open continuations, and the old session's hang-up
    // is acknowledged. Tests of the other outcomes override one of the two before going live. A
    // skip in the base set-up does not leave this function by itself, hence the explicit return.
    void SetUp() override {
        CloudTalkFixture::SetUp();
        if (IsSkipped()) return;
        realtime.continueSessions(true);
        realtime.hangUpAs("acknowledged");
    }

    // The engine with a factory that also keeps each peer's event handler,
    // so that a test can play a late event of an old connection.
    CloudTalkModel& engine() {
        // Use this instead of talk(), and before goLive(): a peer made by an earlier factory would
        // be missing from handlers, and startPeer() would then count wrongly.
        CloudTalkModel& e = talk();
        const LiveVoicePeerFactory scripted = ScriptedLivePeer::factory(peer, {});
        auto kept = handlers;
        // Captures the shared list and not the fixture. The handler is copied into the list before
        // it is moved on; in the other order the list would hold a moved-from handler.
        e.setPeerFactory([scripted, kept](LiveVoicePeer::EventHandler handler) {
            kept->push_back(handler);
            return scripted(std::move(handler));
        });
        return e;
    }

    // The text is pasted in without JSON escaping, so it must hold no quotes or backslashes.
    static std::string delta(const char* type, const std::string& text) {
        return std::string(R"({"type":")") + type + R"(","delta":")" + text + R"("})";
    }
    // `count` transcript lines, the speakers taking turns.
    void speak(int count) {
        for (int i = 0; i < count; ++i)
            deliver(delta(i % 2 == 0 ? "session.input_transcript.delta" : "session.output_transcript.delta",
                          "line " + std::to_string(i)));
    }
    // Waits for the exact number, so a surplus line makes it time out instead of passing.
    bool linesReach(CloudTalkModel& e, std::size_t count) {
        return waitUntil([&] { return e.lines().size() == count; });
    }

    // The provider ends the connection itself and gives 20 seconds as its usage. This is the
    // trigger for a continuation in every test but the one driven by the clock.
    void expire() { deliver(R"({"type":"session.closed","reason":"expired","usage":{"seconds":20}})"); }

    // Waits for the n-th peer to take the service's answer, then starts it.
    void startPeer(int n) {
        // The number of handlers is tested first because, until the new peer exists, the peer
        // pointer still names the old one, whose answers are already there. A failed ASSERT leaves
        // only this helper: the start event is then not delivered and the test fails at its next
        // wait.
        ASSERT_TRUE(
            waitUntil([&] { return int(handlers->size()) >= n && !(*peer)->answers().empty(); }, std::chrono::seconds(10)));
        deliver(R"({"type":"session.started"})");
    }

    // Bodies of all opening requests in the order sent, refused ones included. Index 0 is the one
    // from goLive(), index 1 the first continuation, and later ones are replays or retries.
    std::vector<QJsonObject> openings() const {
        std::vector<QJsonObject> out;
        for (const auto& request : requestsTo("POST", "voice/live-session"))
            out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object());
        return out;
    }
    // The bodies of the close reports for one session. Tests check the size as well as the
    // content, since a session reported twice would be an error.
    std::vector<QJsonObject> closesOf(const QString& id) const {
        std::vector<QJsonObject> out;
        for (const auto& request : requestsTo("POST", "voice/session/" + id.toStdString() + "/close"))
            out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object());
        return out;
    }
    // Each call queues one-off answers, so it belongs after goLive(), whose own opening would
    // otherwise use up the first refusal. When the queue is empty the routes answer normally
    // again.
    void refuseOpenings(int count, int status, const std::string& code) {
        for (int i = 0; i < count; ++i)
            service.respondOnce("POST", "/api/v1/voice/live-session",
                                FakeService::Response::json(status, R"({"error":{"code":")" + code + R"(","message":"No."}})"));
    }
    // True for either final phase, so a test that cares which one it was checks phase()
    // afterwards.
    bool ended(CloudTalkModel& e) {
        return waitUntil([&] { return e.phase() == Phase::ended || e.phase() == Phase::failed; }, std::chrono::seconds(20));
    }
    // Live on the new connection with its microphone on.
    bool liveAgain(CloudTalkModel& e) {
        // The phase alone is not enough: a muted conversation is live too, but shows another
        // status.
        return waitUntil([&] { return e.phase() == Phase::live && e.status() == u"Listening"_s; }, std::chrono::seconds(10));
    }
    bool endedWith(CloudTalkModel& e, const QString& status) {
        return waitUntil([&] { return e.phase() == Phase::ended && e.status() == status; }, std::chrono::seconds(20));
    }
    // Stops the conversation; its report answers in time, so the peer closes at once.
    void stopLive(CloudTalkModel& e) { runTask(e.stop(), std::chrono::seconds(20)); }

    // Shared with the factory given to the engine, whose copy keeps the list alive independently
    // of this member.
    std::shared_ptr<std::vector<LiveVoicePeer::EventHandler>> handlers =
        std::make_shared<std::vector<LiveVoicePeer::EventHandler>>();
};

TEST_F(TalkContinuation, AProviderCloseMovesTheConversationToItsNextSession) {
    CloudTalkModel& e = engine();
    goLive(e);
    speak(2);
    ASSERT_TRUE(linesReach(e, 2));
    // Kept before the close, because *peer is replaced when the second connection is made.
    const std::shared_ptr<ScriptedLivePeer> first = *peer;
    expire();
    ASSERT_TRUE(waitUntil([&] { return e.phase() == Phase::connecting; }));
    EXPECT_EQ(e.status(), continuing);
    startPeer(2);
    ASSERT_TRUE(liveAgain(e));
    EXPECT_EQ(e.status(), u"Listening"_s);
    EXPECT_TRUE(first->isClosed());

    // The old session: reported once with the continuation's reason, settled and booked.
    const auto reported = closesOf(oldID);
    // Being live again implies the old session is already dealt with: one report, and its entry
    // gone from the open sessions while the new session has one.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].value(u"reason"_s).toString(), u"transport_continuation"_s);
    EXPECT_FALSE(model->openCloudVoice().entry(oldID));
    ASSERT_TRUE(model->openCloudVoice().entry(nextID));
    EXPECT_EQ(model->openCloudVoice().entry(nextID)->startedAt, *now);

    // The opening names the predecessor, inherits the policy and resumes the turns.
    const auto sent = openings();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].value(u"continuationOf"_s).toString(), oldID);
    EXPECT_EQ(sent[1].value(u"sessionPolicy"_s).toObject().value(u"autoStopSeconds"_s).toInt(), 1800);
    const QJsonArray history = sent[1].value(u"resumeHistory"_s).toArray();
    // At least two, not exactly two: the history may carry entries besides the turns. The turns
    // come first and in spoken order.
    ASSERT_GE(history.size(), 2);
    EXPECT_EQ(history[0].toObject().value(u"text"_s).toString(), u"line 0"_s);
    EXPECT_EQ(history[1].toObject().value(u"text"_s).toString(), u"line 1"_s);
    EXPECT_EQ(e.session()->id, nextID);
    // No bill is shown while the conversation runs on, and no notice appears because the full
    // history was accepted.
    EXPECT_EQ(e.receipt(), std::nullopt);
    EXPECT_EQ(e.continuationNotice(), std::nullopt);
    // The new peer's microphone is switched off first and on only later, so nothing is heard
    // before the connection is ready.
    EXPECT_EQ((*peer)->microphoneSwitches(), (std::vector<bool>{false, true}));

    // A late event of the old connection reaches nothing; the new one's do.
    handlers->front()(LiveVoicePeerEvent::message(QByteArray::fromStdString(delta("session.input_transcript.delta", "stale"))));
    // Had the stale delta been taken in, it would show as an extra line or as text in front of
    // "fresh"; the exact count and the exact text rule out both.
    deliver(delta("session.input_transcript.delta", "fresh"));
    ASSERT_TRUE(linesReach(e, 3));
    EXPECT_EQ(e.lines().back().received, u"fresh"_s);

    stopLive(e);
    EXPECT_EQ(e.phase(), Phase::ended);
    // The stop reports only the current session. The old one keeps its single report from the
    // move.
    EXPECT_EQ(closesOf(nextID).size(), 1u);
    EXPECT_EQ(closesOf(oldID).size(), 1u);
    EXPECT_TRUE(model->openCloudVoice().entries().empty());
}

TEST_F(TalkContinuation, TheClockMovesTheConversationBeforeTheConnectionsLimit) {
    // A connection that may carry ten minutes of a thirty-minute conversation.
    const std::string policy =
        R"({"version":1,"logicalOperationId":"11111111-2222-4333-8444-555555555555","startedAt":"2026-01-01T10:00:00Z","autoStopSeconds":1800,"stopsAt":"2026-01-01T10:30:00Z","transportSafetySeconds":600,"renewalWindowSeconds":300})";
    const std::string session =
        R"({"id":")" + oldID.toStdString()
        + R"(","kind":"live","model":"voice-1","transport":"webrtc","state":"open","mintedAt":"2026-01-01T10:00:00Z","expiresAt":"2026-01-01T10:10:00.250Z","reservedSeconds":600,"reservedCredits":10,"creditsPerMinute":1,"talkPolicy":)"
        + policy + R"(,"holdVersion":1})";
    // Queued before goLive() so that the first opening takes it; being a one-off, it leaves the
    // continuation to the normal routes.
    service.respondOnce(
        "POST", "/api/v1/voice/live-session",
        FakeService::Response::json(
            201,
            R"({"session":)" + session
                + R"(,"sdp":"v=0\r\n","connection":{"transport":"webrtc","dataChannel":"oai-events","allowedClientEvents":["session.close","session.input_audio.mute","session.input_audio.unmute","response.create","response.item.create"],"serverEvents":[],"toolCall":{"envelope":"e","item":"i","itemType":"t","relay":"r","submit":"s","continue":"c"}},"tools":["navigate_app"],"balance":39,"replayed":false})"));
    CloudTalkModel& e = engine();
    goLive(e);
    speak(1);
    ASSERT_TRUE(linesReach(e, 1));
    deliver(R"({"type":"session.usage.updated","usage":{"seconds":579}})");
    // The provider's count must have reached the engine before the clock jumps, or the closing
    // report could go out without the 579 seconds.
    ASSERT_TRUE(waitUntil([&] { return e.providerSeconds() == 579; }));
    const std::shared_ptr<ScriptedLivePeer> first = *peer;
    *now = at("2026-01-01T10:09:45.000Z");
    // There is no expire() here. Setting the clock to 10:09:45, 15.25 seconds before the session's
    // expiry at 10:10:00.250, is what brings about the second peer.
    startPeer(2);
    ASSERT_TRUE(liveAgain(e));
    const auto reported = closesOf(oldID);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].value(u"reason"_s).toString(), u"transport_continuation"_s);
    // The engine's own count and the provider's are sent as separate values, 580 and 579, and
    // neither overwrites the other.
    EXPECT_EQ(reported[0].value(u"reportedSeconds"_s).toDouble(), 580);
    EXPECT_EQ(reported[0].value(u"providerSeconds"_s).toDouble(), 579);
    EXPECT_TRUE(first->isClosed());
    EXPECT_EQ(e.session()->id, nextID);
    // The shown time is the whole conversation's.
    EXPECT_EQ(e.seconds(), 580);
}

TEST_F(TalkContinuation, AMutedConversationIsMutedAgainWithNoSoundBeforeIt) {
    CloudTalkModel& e = engine();
    goLive(e);
    e.setMuted(true);
    ASSERT_TRUE(waitUntil([&] { return sentTypes().contains(u"session.input_audio.mute"_s); }));
    // Sending the mute event is not enough: the test plays the provider's confirmation before it
    // expects muted() with no change pending. The same exchange is repeated on the new connection.
    deliver(R"({"type":"session.input_audio.muted"})");
    ASSERT_TRUE(waitUntil([&] { return e.muted() && !e.changingMute(); }));
    expire();
    startPeer(2);
    ASSERT_TRUE(waitUntil([&] { return sentTypes().contains(u"session.input_audio.mute"_s); }, std::chrono::seconds(10)));
    deliver(R"({"type":"session.input_audio.muted"})");
    ASSERT_TRUE(waitUntil([&] { return e.phase() == Phase::live && e.muted() && !e.changingMute(); }));
    EXPECT_EQ(e.status(), u"Muted \u00b7 The conversation keeps running and using credits"_s);
    // Any switching on fails, unlike the false, true sequence of an unmuted continuation. An empty
    // list would pass as well.
    for (const bool on : (*peer)->microphoneSwitches()) EXPECT_FALSE(on);
}

TEST_F(TalkContinuation, ANewSessionUnderAnotherPolicyIsClosedAndTheLastBillStays) {
    // The routes still open nextID, but the engine does not accept it, so the conversation fails
    // with its transcript kept.
    realtime.continueSessions(false);
    CloudTalkModel& e = engine();
    goLive(e);
    speak(1);
    ASSERT_TRUE(linesReach(e, 1));
    expire();
    ASSERT_TRUE(ended(e));
    EXPECT_EQ(e.phase(), Phase::failed);
    EXPECT_EQ(e.status(), couldNotOpen);
    // The service opened it: it is closed and reported like any other.
    const auto reported = closesOf(nextID);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].value(u"reason"_s).toString(), u"continuation_failed"_s);
    EXPECT_EQ(e.lines().size(), 1u);
}

TEST_F(TalkContinuation, AnOldSessionThatHungUpOtherwiseOpensNoNewPaidConnection) {
    // Without an acknowledged hang-up the old bill stays open: the entry for oldID remains, the
    // receipt still names it, and the only opening is the one from goLive().
    realtime.hangUpAs(std::nullopt);
    CloudTalkModel& e = engine();
    goLive(e);
    expire();
    ASSERT_TRUE(ended(e));
    EXPECT_EQ(e.phase(), Phase::failed);
    EXPECT_EQ(e.status(), u"The previous connection is still closing or settling. Your transcript is here; no new paid "
                          u"connection was opened."_s);
    EXPECT_EQ(openings().size(), 1u);
    EXPECT_TRUE(model->openCloudVoice().entry(oldID));
    EXPECT_EQ(e.receipt()->session.id, oldID);
}

TEST_F(TalkContinuation, AStopWhileTheOldConnectionClosesEndsWithoutOpening) {
    CloudTalkModel& e = engine();
    goLive(e);
    // Held before the close, so that the old session's report is certain to be under way and
    // unanswered when the stop arrives.
    realtime.hold("/close", true);
    expire();
    ASSERT_TRUE(waitUntil([&] { return realtime.heldRequests("/close") == 1; }, std::chrono::seconds(10)));
    // The task is not awaited, because the held request is let go only on the next line.
    e.stop();
    realtime.hold("/close", false);
    ASSERT_TRUE(endedWith(e, u"Conversation ended"_s));
    EXPECT_EQ(openings().size(), 1u);
    EXPECT_FALSE(e.muted());
}

TEST_F(TalkContinuation, AStopBeforeTheNewConnectionStartsClosesItsSession) {
    CloudTalkModel& e = engine();
    goLive(e);
    expire();
    // Stops in the gap after the service has answered and before session.started is delivered;
    // startPeer() would skip past that gap.
    ASSERT_TRUE(waitUntil([&] { return handlers->size() == 2 && !(*peer)->answers().empty(); }, std::chrono::seconds(10)));
    e.stop();
    ASSERT_TRUE(endedWith(e, u"Conversation ended"_s));
    const auto reported = closesOf(nextID);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].value(u"reason"_s).toString(), u"user_stopped"_s);
}

TEST_F(TalkContinuation, ARefusedReplayOfALostOpeningKeepsThePendingContinuation) {
    CloudTalkModel& e = engine();
    goLive(e);
    speak(1);
    ASSERT_TRUE(linesReach(e, 1));
    // The service says 201 but the body is cut off, so the engine cannot know whether a session
    // was opened. The queued answers are used in order: this one for the continuation, the 409 for
    // its replay.
    FakeService::Response lost = FakeService::Response::json(201, std::string(256, ' '));
    lost.truncate = true;
    service.respondOnce("POST", "/api/v1/voice/live-session", lost);
    refuseOpenings(1, 409, "voice_cloud_conflict");
    expire();
    ASSERT_TRUE(ended(e));
    EXPECT_EQ(e.status(), couldNotOpen);
    const auto sent = openings();
    ASSERT_EQ(sent.size(), 3u) << "the opening, its continuation and one replay";
    // The replay reuses the operation id, which marks it as the same opening and not a second one.
    EXPECT_EQ(sent[1].value(u"operationId"_s), sent[2].value(u"operationId"_s));
    // The lost answer may have opened the next session: it stays for the
    // sweep, and so does the continuation that would resume it.
    const auto kept = model->openCloudVoice().pendingOpenings(tenant, user);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().operationID, sent[1].value(u"operationId"_s).toString());
    EXPECT_TRUE(e.receiptIsSettling());
}

// ---- Context limits

struct ContextLimitCase : NamedCase {
    // The cases below fill these members by position, after the name from NamedCase, so their
    // order matters.
    int turns;
    int status;
    std::string code;
    // Counts the first continuation as well as the retries: from300 has 9, one full opening and
    // eight reduced ones.
    int refusals;
    // Recent turns of each retry after the first opening.
    std::vector<int> recent;
    // Whether the conversation is live again in the end, or has failed.
    bool live;
};

class ContextLimits : public TalkContinuation, public ::testing::WithParamInterface<ContextLimitCase> {};

TEST_P(ContextLimits, RetryWithHalfTheRecentTurnsDownToNone) {
    const ContextLimitCase& c = GetParam();
    CloudTalkModel& e = engine();
    goLive(e);
    speak(c.turns);
    ASSERT_TRUE(linesReach(e, std::size_t(c.turns)));
    // Only after goLive(), so the refusals meet the continuation and its retries.
    refuseOpenings(c.refusals, c.status, c.code);
    expire();
    if (c.live) {
        startPeer(2);
        ASSERT_TRUE(liveAgain(e));
    } else {
        ASSERT_TRUE(ended(e));
        EXPECT_EQ(e.phase(), Phase::failed);
        EXPECT_EQ(e.status(), couldNotOpen);
    }
    const auto sent = openings();
    // The two extra are the first opening and the full continuation. For from300 that makes 2 + 8
    // = 10 requests.
    ASSERT_EQ(sent.size(), 2 + c.recent.size());
    std::vector<int> retried;
    // Each reduced history: the note on what it holds, the recent turns, the change context.
    for (std::size_t i = 2; i < sent.size(); ++i) retried.push_back(int(sent[i].value(u"resumeHistory"_s).toArray().size()) - 2);
    EXPECT_EQ(retried, c.recent);
    // More than 128 turns are expected to bring the notice even without a retry.
    EXPECT_EQ(e.continuationNotice().has_value(), !c.recent.empty() || c.turns > 128);
    if (!c.recent.empty()) {
        EXPECT_EQ(e.continuationNotice(), recentTurns);
    }
}

// Halving is integer division: 25 gives 12, 3 gives 1, and 1 gives 0, after which the engine gives
// up. With 300 turns the first retry holds 64, half of 128 and not of 300; with 100 it holds 50.
// The last case shares status 413 with two others but is not retried, so the error code decides
// and not the status.
INSTANTIATE_TEST_SUITE_P(
    Talk, ContextLimits,
    ::testing::Values(
        ContextLimitCase{{"from300"}, 300, 422, "voice_cloud_resume_context_limit", 9, {64, 32, 16, 8, 4, 2, 1, 0}, false},
        ContextLimitCase{{"from100"}, 100, 413, "payload_too_large", 8, {50, 25, 12, 6, 3, 1, 0}, false},
        ContextLimitCase{{"recoversAfterOne"}, 10, 413, "payload_too_large", 1, {5}, true},
        ContextLimitCase{{"anotherCodeFailsAtOnce"}, 10, 413, "request_too_large", 1, {}, false}),
    caseName);

// ---- Resuming

TEST_F(TalkContinuation, AConversationWhoseNextConnectionFailedCanBeResumed) {
    CloudTalkModel& e = engine();
    goLive(e);
    speak(1);
    ASSERT_TRUE(linesReach(e, 1));
    // This code is not retried with a shorter history, so one refusal is enough to end the
    // conversation.
    refuseOpenings(1, 413, "request_too_large");
    expire();
    ASSERT_TRUE(ended(e));
    ASSERT_EQ(e.status(), couldNotOpen);
    // The last settled bill stays on screen, and with it the way back.
    ASSERT_TRUE(e.receipt());
    EXPECT_EQ(e.receipt()->session.id, oldID);
    ASSERT_TRUE(e.canResumeConversation());

    auto done = std::make_shared<bool>(false);
    // Started without waiting, because the resume cannot finish until startPeer() below plays the
    // service's side. The lambda takes parameters and captures nothing: parameters are kept in the
    // coroutine frame, whereas captures would die with the temporary lambda at the first
    // suspension.
    [](CloudTalkModel& m, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await m.resumeConversation();
        *done = true;
    }(e, done);
    // The third peer: the second was made for the continuation that was refused.
    startPeer(3);
    ASSERT_TRUE(waitUntil([&] { return *done; }, std::chrono::seconds(10)));
    EXPECT_EQ(e.phase(), Phase::live);
    EXPECT_EQ(e.lines().size(), 1u);
    EXPECT_FALSE(e.canResumeConversation());
    // The old session was reported once: the resume trusts its settled bill.
    EXPECT_EQ(closesOf(oldID).size(), 1u);
    // The resumed opening still names the old session, since no session ever came of the refused
    // one.
    EXPECT_EQ(openings().back().value(u"continuationOf"_s).toString(), oldID);
}

TEST_F(TalkContinuation, ResumingWhenItCannotDoesNothing) {
    CloudTalkModel& e = engine();
    goLive(e);
    EXPECT_FALSE(e.canResumeConversation()) << "busy";
    stopLive(e);
    // No line was said: nothing to resume.
    EXPECT_FALSE(e.canResumeConversation());
    // The task must complete rather than hang, leave the phase alone and send no opening beyond
    // the one from goLive().
    runTask(e.resumeConversation());
    EXPECT_EQ(e.phase(), Phase::ended);
    EXPECT_EQ(openings().size(), 1u);
}

} // namespace
} // namespace vellora::test
