// One whole conversation through the real GStreamer peer: its offer is
// answered by a second webrtcbin standing in for the service's media
// endpoint, and the service's events cross the real data channel.
#include "CloudTalkTestSupport.h"

#include "VelloraLiveIntegration/WebRTCLivePeer.h"

#include "AnsweringWebRtcPeer.h"

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Phase = CloudTalkModel::Phase;

// The engine and the answering side run in one process. The fake service passes the engine's offer
// to the answering peer, and from then on events travel over the data channel between the two.
class CloudTalkLivePeer : public CloudTalkFixture {
protected:
    // Starts the conversation over the GStreamer peer until the service's first event.
    void goLiveOverTheRealPeer(CloudTalkModel& engine) {
        // Replaces the scripted peer that talk() put in. It has to happen before start(), which
        // makes the peer.
        engine.setPeerFactory(&WebRTCLivePeer::make);
        engine.start();
        // The channel is waited for in slices of 10 ms so that the event loop can turn in between.
        // The engine needs that loop to send its offer and take the answer.
        ASSERT_TRUE(waitUntil([&] { return answering.waitForChannel(std::chrono::milliseconds(10)); }, std::chrono::seconds(30)));
        ASSERT_TRUE(answering.sendText(R"({"type":"session.started","session":{"id":"provider-1"}})"));
        ASSERT_TRUE(waitUntil([&] { return engine.phase() == Phase::live; }, std::chrono::seconds(20)));
    }

    AnsweringWebRtcPeer answering;
};

TEST_F(CloudTalkLivePeer, AConversationRunsOverTheRealPeer) {
    realtime.answerOffers([this](const std::string& offer) { return answering.answer(offer); });
    CloudTalkModel& engine = talk();
    // A failed ASSERT inside a helper leaves only the helper. This wrapper ends the test as well,
    // before it uses a channel that never opened.
    ASSERT_NO_FATAL_FAILURE(goLiveOverTheRealPeer(engine));
    ASSERT_TRUE(answering.sendText(R"({"type":"session.output_transcript.delta","delta":"Hello from the notes"})"));
    ASSERT_TRUE(waitUntil([&] { return !engine.lines().empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(engine.lines().front().text, u"Hello from the notes"_s);
    ASSERT_EQ(model->openCloudVoice().entries().size(), 1u);

    runTask(engine.stop(), std::chrono::seconds(30));
    EXPECT_EQ(engine.phase(), Phase::ended);
    EXPECT_EQ(engine.status(), u"Conversation ended"_s);
    EXPECT_TRUE(model->openCloudVoice().entries().empty());
    EXPECT_EQ(requestsTo("POST", std::string("voice/session/") + FakeRealtimeRoutes::sessionID + "/close").size(), 1u);
}

TEST_F(CloudTalkLivePeer, AConversationMovesToItsNextConnectionOverTheRealPeer) {
    realtime.continueSessions(true);
    realtime.hangUpAs("acknowledged");
    // Lives in the test body and is captured by reference, so it has to outlast the conversation
    // that uses it.
    AnsweringWebRtcPeer next;
    // Picks the peer for each offer. fetch_add returns the old value, so the first offer sees 0
    // and goes to the fixture's peer, and a later one goes to the next. The shared pointer keeps
    // one count however often the callback is copied.
    auto offers = std::make_shared<std::atomic<int>>(0);
    realtime.answerOffers(
        [this, &next, offers](const std::string& offer) { return (offers->fetch_add(1) == 0 ? answering : next).answer(offer); });
    CloudTalkModel& engine = talk();
    ASSERT_NO_FATAL_FAILURE(goLiveOverTheRealPeer(engine));
    ASSERT_TRUE(answering.sendText(R"({"type":"session.output_transcript.delta","delta":"Before the switch"})"));
    ASSERT_TRUE(waitUntil([&] { return engine.lines().size() == 1; }, std::chrono::seconds(10)));

    // The service closes the connection as expired while the user has not stopped. The engine
    // answers with a second connection and does not end the conversation.
    ASSERT_TRUE(answering.sendText(R"({"type":"session.closed","reason":"expired","usage":{"seconds":30}})"));
    ASSERT_TRUE(waitUntil([&] { return next.waitForChannel(std::chrono::milliseconds(10)); }, std::chrono::seconds(30)));
    ASSERT_TRUE(next.sendText(R"({"type":"session.started","session":{"id":"provider-2"}})"));
    // Live again once the new microphone is on.
    ASSERT_TRUE(
        waitUntil([&] { return engine.phase() == Phase::live && engine.status() == u"Listening"_s; }, std::chrono::seconds(20)));
    ASSERT_TRUE(next.sendText(R"({"type":"session.input_transcript.delta","delta":"After the switch"})"));
    // The count goes from one to two: the line spoken before the switch stays in the transcript.
    ASSERT_TRUE(waitUntil([&] { return engine.lines().size() == 2; }, std::chrono::seconds(10)));
    EXPECT_EQ(engine.lines().back().text, u"After the switch"_s);
    EXPECT_NE(engine.session()->id, QString::fromLatin1(FakeRealtimeRoutes::sessionID));

    runTask(engine.stop(), std::chrono::seconds(30));
    EXPECT_EQ(engine.phase(), Phase::ended);
    // Two sessions were opened, one for each connection, and neither may leave an entry behind.
    EXPECT_TRUE(model->openCloudVoice().entries().empty());
    EXPECT_EQ(requestsTo("POST", "voice/live-session").size(), 2u);
}

} // namespace
} // namespace vellora::test
