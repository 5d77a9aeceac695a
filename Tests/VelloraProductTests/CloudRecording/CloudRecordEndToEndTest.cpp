/*
 * Runs one cloud recording from start to saved note with a real GStreamer peer on loopback, while
 * the service side stays a fake. The fixture loads a separate playout sink, hands each offer the
 * fake receives to a second peer, and owns a stop source that ends the session's real timers. The
 * test builds the model with real clocks, waits for the data channel, then plays the service by
 * sending its events over that channel. Order matters: the channel must be open before an event is
 * sent, and the recording must be capturing before a transcript arrives.
 */
#include "CloudRecordingTestSupport.h"

#include "VelloraLiveIntegration/WebRTCLivePeer.h"
#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"

#include "AnsweringWebRtcPeer.h"

#include <QProcess>

// GLib's tables, allocated when GStreamer loads it and kept until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }

namespace vellora::test {
namespace {

using Phase = CloudRecordModel::Phase;

// The texts are pasted into the JSON as they are, so they must not hold quotes or backslashes.
// std::to_string writes 1.5 as 1.500000, which is still a valid JSON number.
std::string completedText(const char* item, const char* text, double seconds) {
    return std::string(R"({"type":"conversation.item.input_audio_transcription.completed","item_id":")") + item
           + R"(","transcript":")" + text + R"(","usage":{"type":"duration","seconds":)" + std::to_string(seconds) + "}}";
}

// A real clock's sleep that also ends when `end` is stopped, so that no
// timer of the session outlives the test.
QCoro::Task<> sleepUntilEnded(Sleeper real, std::shared_ptr<std::stop_source> end, double seconds, std::stop_token stop) {
    std::stop_source either;
    // A stop_callback runs at once if its token is already stopped, so a sleep begun after the
    // test's end gets a stopped token from the outset.
    std::stop_callback byCaller(stop, [&either] { either.request_stop(); });
    std::stop_callback byTest(end->get_token(), [&either] { either.request_stop(); });
    co_await real(seconds, either.get_token());
}
Sleeper endedWith(Sleeper real, std::shared_ptr<std::stop_source> end) {
    // The coroutine takes `real` and `end` by value, so a sleep under way keeps its own copies
    // even if this function object is destroyed first.
    return [real, end](double seconds, std::stop_token stop) { return sleepUntilEnded(real, end, seconds, std::move(stop)); };
}

// The whole recording with the GStreamer peer on loopback, the fake's
// answers made by a second webrtcbin, and the session's real clocks.
class CloudRecordEndToEnd : public CloudRecordFixture {
protected:
    void SetUp() override {
        CloudRecordFixture::SetUp();
        // The playout goes to a second null sink, away from the microphone.
        for (const QStringList& arguments :
             {QStringList{u"load-module"_s, u"module-null-sink"_s, u"sink_name=out"_s, u"rate=48000"_s},
              QStringList{u"set-default-sink"_s, u"out"_s}}) {
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(u"pactl"_s, arguments);
            // Each command is waited for, since the sink must exist before it can be made the
            // default.
            process.waitForFinished();
        }
        realtime.answerOffers([this](const std::string& offer) { return answering.answer(offer); });
    }
    void TearDown() override {
        // The timers are told to end first, while the fixture they belong to is still whole.
        clocksEnd->request_stop();
        CloudRecordFixture::TearDown();
    }

    AnsweringWebRtcPeer answering;
    std::shared_ptr<std::stop_source> clocksEnd = std::make_shared<std::stop_source>();
};

TEST_F(CloudRecordEndToEnd, ARecordingWithTheRealPeerIsSavedAsANoteAndSettled) {
    realtime.settleAtPoll(3);
    CloudRecordModel::Configuration config = configuration();
    config.peerFactory = WebRTCLivePeer::factory({{u"127.0.0.1"_s}, {}, DiagnosticCategory::cloud});
    config.now = [] { return QDateTime::currentDateTimeUtc(); };
    config.settleInterval = 0.5;
    config.sessionContinuousSleep = endedWith(continuousSleeper(), clocksEnd);
    config.sessionMonotonicSleep = endedWith(monotonicSleeper(), clocksEnd);
    recorder = std::make_unique<CloudRecordModel>(notes->voiceContext(), config);

    auto started = launch(recorder->start());
    // A zero wait only asks; a blocking one would hold the thread on which the model's coroutine
    // has to go on.
    ASSERT_TRUE(waitUntil([&] { return answering.waitForChannel(std::chrono::milliseconds(0)); }, std::chrono::seconds(20)))
        << recorder->status().toStdString();
    ASSERT_TRUE(answering.sendText(R"({"type":"session.created"})"));
    ASSERT_TRUE(waitUntil([&] { return *started; }, std::chrono::seconds(20)));
    ASSERT_EQ(recorder->phase(), Phase::capturing) << recorder->status().toStdString();

    ASSERT_TRUE(answering.sendText(completedText("a", "Spoken through the real peer.", 1.5)));
    ASSERT_TRUE(waitUntil([&] { return recorder->liveTurns().size() == 1; }, std::chrono::seconds(10)));
    auto stopped = launch(recorder->stop());
    ASSERT_TRUE(waitUntil([&] { return *stopped; }, std::chrono::seconds(30))) << recorder->status().toStdString();

    EXPECT_EQ(recorder->phase(), Phase::saved);
    EXPECT_EQ(recorder->status(), u"Note saved · 00:00 billed · 0 credits · 10 left"_s);
    const auto posts = requests("POST", "/api/v1/notes");
    ASSERT_EQ(posts.size(), 1u);
    ASSERT_TRUE(recorder->live());
    // The key is the record's local id, which stays the same for the record, so a repeated save
    // can be recognised as the same note.
    EXPECT_EQ(QString::fromStdString(posts.front().header("Idempotency-Key")), recorder->live()->localID);
    EXPECT_EQ(cloudNotes.notes().size(), 1u);
    EXPECT_EQ(recorder->live()->turns.size(), 1u);
    EXPECT_TRUE(notes->openCloudVoice().pending(recordTenant, recordUser).empty());
    // The peer's lines are the recording's, none of them Talk's.
    EXPECT_FALSE(logs.sink->texts(DiagnosticCategory::cloud).filter(u"WebRTC data channel open"_s).isEmpty());
    // The category handed to the peer factory above decides where these lines go.
    EXPECT_TRUE(logs.sink->texts(DiagnosticCategory::cloudTalk).filter(u"WebRTC"_s).isEmpty());
}

} // namespace
} // namespace vellora::test
