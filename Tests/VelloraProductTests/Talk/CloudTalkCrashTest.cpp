// Crash trials: a child process holds a conversation against this test's
// fake service and is SIGKILLed at three moments. Each leaves on disk the
// ledger record the recovery sweep needs: the opening whose answer never
// came, the live entry seen moments before, the entry of a finishing with
// its measured seconds and reason.
#include "CloudTalkTestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <cstdio>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;

// These three names are the whole interface between the two processes: the parent sets them in
// startChild and the child reads them back. An unset mode means that nobody started this process
// as a child.
const char* childMode = "VELLORA_TALK_CHILD";
const char* childService = "VELLORA_TALK_SERVICE";
const char* childLibrary = "VELLORA_TALK_LIBRARY";

// The child: the same engine against the parent's service and folder.
class CloudTalkCrashChild : public CloudTalkFixture {};

// In an ordinary run of the test program the mode is empty and this test skips at once. Started by
// startChild, it stops at one of three points: "open" while the opening request is unanswered,
// "live" in a running conversation, "finish" while the close report is unanswered.
TEST_F(CloudTalkCrashChild, HoldsAConversationUntilKilled) {
    const QString mode = qEnvironmentVariable(childMode);
    if (mode.isEmpty()) GTEST_SKIP() << "runs only as the child of the crash trials";
    configuration.emplace(qEnvironmentVariable(childService), ServiceConfiguration::developmentBundleID, true);
    vault = keyringVault(*configuration, defaults, voiceAccount());
    model = std::make_unique<NotesModel>(ProductService(*configuration, vault), qEnvironmentVariable(childLibrary), true,
                                         billingFollowUp(), accountRetry(), platform);
    runTask(model->restoreSession());
    CloudTalkModel& engine = talk();
    if (mode == u"open") {
        // Started but not awaited: the parent holds the answer back, so waiting here would gain
        // nothing. The event loop further down carries the request out.
        engine.start();
    } else {
        goLive(engine);
        std::puts("live");
        // Standard output is a pipe here and therefore buffered. Without the flush the marker
        // would stay in this process and the parent would wait out its 30 seconds.
        std::fflush(stdout);
        if (mode == u"finish") engine.stop();
    }
    runEventsFor(std::chrono::seconds(60)); // the parent kills it long before
    FAIL() << "the child was not killed";
}

class CloudTalkCrashTrial : public CloudTalkFixture {
protected:
    QString library() const { return folder.file(QStringLiteral("Child/Local")); }
    // Each call builds a new object on the child's folder, so the checks rest on what the dead
    // process left on disk and not on state kept by the parent.
    CloudVoiceOpenSessions ledger() const { return CloudVoiceOpenSessions(folder.file(QStringLiteral("Child/CloudVoice"))); }

    // Holds every answer to requests on `path` for a while: the child dies first.
    void holdAnswers(const std::string& method, const std::string& path) {
        service.on(method, path, [](const FakeService::Request&) {
            // The late answer is an error, so even a child that outlived the delay would not be
            // told that its request succeeded.
            FakeService::Response held = FakeService::Response::json(503, "{}");
            held.delay = std::chrono::milliseconds(4000);
            return held;
        });
    }

    void startChild(const QString& mode) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childMode), mode);
        environment.insert(QString::fromLatin1(childService), fakeServiceBase(service).toString());
        environment.insert(QString::fromLatin1(childLibrary), library());
        child.setProcessEnvironment(environment);
        // Keeps the child's error output out of the stream in which the live trial looks for its
        // marker.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        // Runs this same executable again. The filter has to match the child's class and test name
        // exactly, or the new process would run no test at all.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=CloudTalkCrashChild.HoldsAConversationUntilKilled")});
        ASSERT_TRUE(child.waitForStarted(10'000));
    }

    // SIGKILL cannot be caught, so no destructor or late write runs in the child. The CrashExit
    // check proves that the signal ended it and that it had not already exited by itself.
    void kill() {
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10'000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    }

    bool requested(const std::string& method, const std::string& path) const { return !requestsTo(method, path).empty(); }

    // A failed assertion can leave a test with its child still running. It is ended before the
    // fixture takes down what the child uses.
    void TearDown() override {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(10'000);
        }
        CloudTalkFixture::TearDown();
    }

    QProcess child;
};

TEST_F(CloudTalkCrashTrial, KilledAfterTheOpeningLeftKeepsTheOpening) {
    holdAnswers("POST", "/api/v1/voice/live-session");
    startChild(u"open"_s);
    // The request's arrival at the service is the signal to kill. The opening must therefore be on
    // disk before the request leaves, and no entry can exist because no session was ever answered.
    ASSERT_TRUE(waitUntil([&] { return requested("POST", "voice/live-session"); }, std::chrono::seconds(30)));
    kill();
    const auto openings = ledger().openings();
    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(openings.front().kind, u"live"_s);
    EXPECT_EQ(openings.front().tenantID, tenant);
    EXPECT_EQ(openings.front().userID, user);
    EXPECT_TRUE(ledger().entries().empty());
}

TEST_F(CloudTalkCrashTrial, KilledWhileLiveKeepsTheEntrySeenMomentsBefore) {
    startChild(u"live"_s);
    QByteArray output;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Each read drains the pipe, so the pieces are collected. The marker may come split
            // over two reads or among the test framework's own lines.
            output += child.readAllStandardOutput();
            return output.contains("live\n");
        },
        std::chrono::seconds(30)));
    kill();
    const auto entries = ledger().entries();
    ASSERT_EQ(entries.size(), 1u);
    const CloudVoiceOpenSessions::Entry& entry = entries.front();
    EXPECT_EQ(entry.sessionID, QString::fromLatin1(FakeRealtimeRoutes::sessionID));
    ASSERT_TRUE(entry.startedAt.has_value());
    EXPECT_LE(std::abs(entry.lastSeenAt.secsTo(*now)), 15) << "seen at most 15 s before";
    EXPECT_FALSE(entry.reason.has_value());
    EXPECT_TRUE(ledger().openings().empty());
}

TEST_F(CloudTalkCrashTrial, KilledWhileTheCloseIsHeldKeepsTheFinishedEntry) {
    holdAnswers("POST", std::string("/api/v1/voice/session/") + FakeRealtimeRoutes::sessionID + "/close");
    startChild(u"finish"_s);
    ASSERT_TRUE(
        waitUntil([&] { return requested("POST", std::string("voice/session/") + FakeRealtimeRoutes::sessionID + "/close"); },
                  std::chrono::seconds(30)));
    kill();
    const auto entries = ledger().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().reason, u"user_stopped"_s);
    ASSERT_TRUE(entries.front().measuredSeconds.has_value());
    EXPECT_GE(*entries.front().measuredSeconds, 0);
    // The kill falls before any answer to the close, so the report counts as neither delivered nor
    // failed: reason and seconds are there, and the failure count is still zero.
    EXPECT_EQ(entries.front().failedCloses, 0);
}

} // namespace
} // namespace vellora::test
