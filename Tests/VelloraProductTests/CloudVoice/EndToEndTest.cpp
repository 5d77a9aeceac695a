/*
 * Drives a whole transcription session over a real WebRTC link on loopback, from opening to
 * settled receipt. The session talks to a fake HTTP service and to an answering peer, through
 * which the tests send the provider's events. Holding a route at the fake freezes the session at a
 * known point, so that the ledger can be read from disk while a request is unanswered. All the
 * session's timers also hang on one shared stop source, which the teardown stops.
 */
#include "VelloraProduct/Models/CloudVoice/CloudTranscriptionSession.h"
#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"

#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegrationTests/CloudTestSupport.h"
#include "VelloraLiveIntegration/WebRTCLivePeer.h"

#include "AnsweringWebRtcPeer.h"
#include "CloudVoiceTestSupport.h"
#include "FakeRealtimeRoutes.h"
#include "FakeService.h"
#include "RecordingLogSink.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <atomic>

// GLib's tables, allocated when GStreamer loads it and kept until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using Session = CloudTranscriptionSession;
using Ledger = CloudVoiceOpenSessions;

const QString token = u"realtime-token"_s;
const QString tenant = u"5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f"_s;
const QString user = u"7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d"_s;
const QString sessionID = QString::fromLatin1(FakeRealtimeRoutes::sessionID);

// The JSON is joined without escaping, so the item and the text must not hold quotes or
// backslashes.
std::string delta(const char* item, const char* text) {
    return std::string(R"({"type":"conversation.item.input_audio_transcription.delta","item_id":")") + item + R"(","delta":")"
           + text + R"("})";
}
// std::to_string writes six decimals, so 1.5 is sent as 1.500000. The last two braces close the
// usage object and then the event.
std::string completed(const char* item, const char* text, double seconds) {
    return std::string(R"({"type":"conversation.item.input_audio_transcription.completed","item_id":")") + item
           + R"(","transcript":")" + text + R"(","usage":{"type":"duration","seconds":)" + std::to_string(seconds) + "}}";
}

// The playout goes to a second null sink, away from the microphone.
void routePlayoutAway() {
    // The order matters: the sink has to be loaded before it can be made the default, so each
    // command is waited for before the next one starts.
    for (const QStringList& arguments :
         {QStringList{u"load-module"_s, u"module-null-sink"_s, u"sink_name=out"_s, u"rate=48000"_s},
          QStringList{u"set-default-sink"_s, u"out"_s}}) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(u"pactl"_s, arguments);
        process.waitForFinished();
    }
}

// A real clock's sleep that also ends when `end` is stopped, so that no
// timer the session left running outlives the test.
QCoro::Task<> sleepUntilEnded(Sleeper real, std::shared_ptr<std::stop_source> end, double seconds, std::stop_token stop) {
    // Both tokens feed this one source, since the real sleeper takes a single token. The callbacks
    // are declared after it and so are destroyed first, which means neither can reach a dead
    // source. If a token is already stopped, its callback runs at once and the sleep begins with a
    // stopped token.
    std::stop_source either;
    std::stop_callback byCaller(stop, [&either] { either.request_stop(); });
    std::stop_callback byTest(end->get_token(), [&either] { either.request_stop(); });
    co_await real(seconds, either.get_token());
}
Sleeper endedWith(Sleeper real, std::shared_ptr<std::stop_source> end) {
    // The coroutine takes its arguments by value, so its frame keeps the sleeper and the stop
    // source alive even if this lambda is gone before the sleep ends.
    return [real, end](double seconds, std::stop_token stop) { return sleepUntilEnded(real, end, seconds, std::move(stop)); };
}

// The session with the GStreamer peer on loopback, the fake's answers made
// by a second webrtcbin, and the real clocks.
class CloudTranscriptionEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        routePlayoutAway();
        const QString folderPath = ledger.directory();
        // The callback opens a ledger of its own on the folder, so the count comes from the disk
        // and not from the object the session writes through.
        routes.answerOffers([this, folderPath](const std::string& offer) {
            // Runs while the fake holds the opening's answer.
            openingsOnDiskAtAnswer = int(Ledger(folderPath).openings().size());
            return answering.answer(offer);
        });
    }
    // The stop has to come first: it wakes the sleeping timers, and the short event run then lets
    // their coroutines end while the fixture's members still exist.
    void TearDown() override {
        clocksEnd->request_stop();
        runEventsFor(std::chrono::milliseconds(50));
        QNetworkAccessManager().clearConnectionCache();
    }

    std::unique_ptr<Session> make() {
        AccountSession account;
        account.token = token;
        account.expiresAt = u"2030-01-01T00:00:00Z"_s;
        account.user = AccountUser{user, u"someone@example.com"_s, std::nullopt, tenant};
        account.tenant = AccountTenant{tenant, u"Someone"_s, u"pro"_s};
        Session::Configuration config{ProductService(fakeServiceConfiguration(fake), std::make_shared<MemoryStorage>(token))
                                          .voiceCloud(account, std::make_shared<NativeCloudVoiceTransport>()),
                                      WebRTCLivePeer::factory({{u"127.0.0.1"_s}, {}}),
                                      [] { return QDateTime::currentDateTimeUtc(); }};
        // The session gets a plain pointer to the fixture's ledger, so it must not outlive the
        // fixture. The tests hold it in a local variable for that reason.
        config.ledger = &ledger;
        config.account = Session::Account{tenant, user};
        // With this interval the three polls of the settling test fit well inside its limit of
        // twenty seconds.
        config.settleInterval = 0.5;
        config.continuousSleep = endedWith(continuousSleeper(), clocksEnd);
        config.monotonicSleep = endedWith(monotonicSleeper(), clocksEnd);
        return std::make_unique<Session>(std::move(config));
    }

    // Asks with a zero wait again and again instead of blocking once, which leaves this thread
    // free to run the session's half of the handshake.
    bool channelReached() {
        return waitUntil([&] { return answering.waitForChannel(std::chrono::milliseconds(0)); }, std::chrono::seconds(20));
    }

    ScopedRecordingSink logs;
    FakeService fake;
    // Declaration order counts here: the routes are built from the fake, and the ledger from the
    // folder, so each must come after what it uses.
    FakeRealtimeRoutes routes{fake, token.toStdString()};
    AnsweringWebRtcPeer answering;
    TempFolder folder;
    Ledger ledger{folder.file(u"CloudVoice"_s)};
    // Minus one means that no offer was answered yet, which keeps that case apart from an answer
    // given with nothing on disk.
    std::atomic<int> openingsOnDiskAtAnswer = -1;
    std::shared_ptr<std::stop_source> clocksEnd = std::make_shared<std::stop_source>();
};

TEST_F(CloudTranscriptionEndToEnd, OpensGoesLiveTranscribesStopsClosesAndSettles) {
    auto session = make();
    auto opening = startOpening(*session);
    ASSERT_TRUE(channelReached());
    // This first event lets the session go live without the two-second wait that the next test
    // measures.
    ASSERT_TRUE(answering.sendText(R"({"type":"session.created"})"));
    ASSERT_TRUE(waitUntil([&] { return opening->done; }, std::chrono::seconds(20)));
    ASSERT_FALSE(opening->error) << opening->error->toStdString();
    EXPECT_EQ(openingsOnDiskAtAnswer, 1) << "the opening is written before the request";
    EXPECT_EQ(session->phase(), Session::Phase::live);
    // Once the answer is in, the opening record has given way to an entry under the service's
    // session ID.
    EXPECT_TRUE(ledger.entry(sessionID));
    EXPECT_TRUE(ledger.openings().empty());

    // Item a collects "Hel" and "lo", then its completed event sets the final text "Hello." with
    // the full stop. Item b has only a delta, so it alone makes up the live text, while both count
    // as turns.
    ASSERT_TRUE(answering.sendText(delta("a", "Hel")));
    ASSERT_TRUE(answering.sendText(delta("a", "lo")));
    ASSERT_TRUE(answering.sendText(completed("a", "Hello.", 1.5)));
    ASSERT_TRUE(answering.sendText(delta("b", "By")));
    ASSERT_TRUE(waitUntil([&] { return session->liveText() == u"By"_s; }, std::chrono::seconds(10)));
    ASSERT_EQ(session->turns().size(), 2u);
    EXPECT_EQ(session->turns()[0].text, u"Hello."_s);

    // Without the hold the close could be accepted, and the entry removed, before the test has
    // read it.
    routes.hold("/close", true);
    auto outcome = std::make_shared<std::optional<Session::StopOutcome>>();
    // The stop is left running while the test goes on to play the provider. The coroutine captures
    // nothing and gets its state as arguments, because the lambda object itself is gone after this
    // statement.
    [](Session& s, std::shared_ptr<std::optional<Session::StopOutcome>> out) -> QCoro::Task<> {
        *out = co_await s.stop(4, u"user_stopped"_s);
    }(*session, outcome);
    ASSERT_TRUE(waitUntil([&] { return !answering.received().empty(); }, std::chrono::seconds(10)));
    // The whole message must match, key order included, with a lower-case version 4 UUID as the
    // event ID.
    static const QRegularExpression commit(
        u"^\\{\"event_id\":\"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\","
        u"\"type\":\"input_audio_buffer\\.commit\"\\}$"_s);
    EXPECT_TRUE(commit.match(QString::fromStdString(answering.received().front())).hasMatch()) << answering.received().front();
    // Answers the commit by completing item b, the turn that the stop is still waiting for.
    ASSERT_TRUE(answering.sendText(completed("b", "Bye.", 0.5)));

    // The close figures are on disk by the time the service has the request.
    ASSERT_TRUE(waitUntil([&] { return routes.heldRequests("/close") == 1; }, std::chrono::seconds(15)));
    const auto entry = Ledger(ledger.directory()).entry(sessionID);
    ASSERT_TRUE(entry);
    // The 4 is the figure passed to stop. The provider's 2 is the sum of the two completed events,
    // 1.5 and 0.5.
    EXPECT_EQ(entry->measuredSeconds, 4);
    EXPECT_EQ(entry->providerSeconds, 2);
    EXPECT_EQ(entry->reason, u"user_stopped"_s);
    EXPECT_TRUE(logs.sink->contains(DiagnosticCategory::cloudTalk, u"WebRTC peer closed after "_s)) << "closed before the report";
    EXPECT_FALSE(logs.sink->contains(DiagnosticCategory::cloud, u"peer close did not return"_s));
    routes.hold("/close", false);

    ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }, std::chrono::seconds(15)));
    ASSERT_TRUE((*outcome)->receipt);
    EXPECT_EQ(session->phase(), Session::Phase::closed);
    EXPECT_FALSE(ledger.entry(sessionID)) << "removed once the close was accepted";
    const auto done = session->completedTurns();
    ASSERT_EQ(done.size(), 2u) << "the last turn was awaited";
    EXPECT_EQ(done[1].text, u"Bye."_s);

    // The fake settles at the third poll, and the log line below must name the same number.
    routes.settleAtPoll(3);
    const auto receipt = runTask(session->settle(), std::chrono::seconds(20));
    ASSERT_TRUE(receipt);
    EXPECT_TRUE(receipt->replayed);
    EXPECT_EQ(receipt->session.state, u"closed"_s);
    EXPECT_TRUE(logs.sink->contains(DiagnosticCategory::cloud, u"Cloud transcription settled after 3 poll(s)"_s));
}

TEST_F(CloudTranscriptionEndToEnd, GoesLiveTwoSecondsAfterTheChannelOpensWithoutAFirstEvent) {
    auto session = make();
    auto opening = startOpening(*session);
    ASSERT_TRUE(channelReached());
    QElapsedTimer sinceChannel;
    sinceChannel.start();
    ASSERT_TRUE(waitUntil([&] { return opening->done; }, std::chrono::seconds(20)));
    ASSERT_FALSE(opening->error) << opening->error->toStdString();
    EXPECT_EQ(session->phase(), Session::Phase::live);
    // The offerer sees its channel open no later than the answerer does.
    EXPECT_GE(sinceChannel.elapsed(), 1500);
    EXPECT_TRUE(
        logs.sink->contains(DiagnosticCategory::cloud, u"Cloud transcription channel open without session.created after "_s));
    // No turn was begun, so the peer sends nothing here and the stop must still end with a
    // receipt.
    const auto stopped = runTask(session->stop(0, u"user_stopped"_s), std::chrono::seconds(20));
    EXPECT_TRUE(stopped.receipt);
}

} // namespace
} // namespace vellora::test
