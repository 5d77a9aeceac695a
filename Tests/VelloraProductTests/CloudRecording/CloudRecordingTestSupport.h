/*
 * Sets up a signed-in notes model and a cloud recording model against a fake service, and lets a
 * test drive time, the microphone answer and the peer's messages by hand. The recording model gets
 * its clocks, peer and talk engine from the fixture's fields through one configuration, and
 * results are read back from such fields too: counters, waits, evidence and the fake's request
 * list. Fields that shape the recording are set before the model is first asked for; then
 * capturing is started, and messages and clock rounds follow. Teardown lets remaining work end
 * before the fake stops.
 */
#pragma once

#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegrationTests/CloudTestSupport.h"
#include "VelloraPlatform/BrowserAuthenticationSession.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordTalkEngine.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include "VelloraProductTests/CloudVoice/CloudVoiceTestSupport.h"
#include "FakeNotesRoutes.h"
#include "FakeRealtimeRoutes.h"
#include "FakeService.h"
#include "FakeVoiceRecordRoutes.h"
#include "RecordingLogSink.h"
#include "ScriptedLivePeer.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace vellora::test {

using namespace Qt::StringLiterals;

inline const QString recordToken = u"record-token"_s;
inline const QString recordTenant = u"5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f"_s;
inline const QString recordUser = u"7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d"_s;

// Passing another user gives a second account in the same tenant with the same token, so the fake
// routes still accept its requests.
inline AccountSession recordAccount(const QString& user = recordUser) {
    AccountSession s;
    s.token = recordToken;
    s.expiresAt = u"2030-01-01T00:00:00Z"_s;
    s.user = AccountUser{user, u"someone@example.com"_s, std::nullopt, recordTenant};
    s.tenant = AccountTenant{recordTenant, u"Someone"_s, u"pro"_s};
    return s;
}

// The talk engine as the recording sees it: a counted sweep and an
// availability the test sets.
class StubTalkEngine final : public CloudRecordTalkEngine {
public:
    // Starts with transcription and live both open, so a test has to close something on purpose to
    // see a refusal.
    StubTalkEngine() {
        VoiceCloudAvailability open;
        open.transcription = true;
        open.live = true;
        availability = open;
    }
    QCoro::Task<> finishOpenSessions() override {
        ++sweeps;
        co_return;
    }
    QCoro::Task<> refreshAvailability(bool force) override {
        ++checks;
        // Latches: one forced check keeps this true, however many unforced checks come after it.
        forced = forced || force;
        co_return;
    }
    std::optional<bool> cloudVoiceEnabled() const override { return enabled; }
    std::optional<VoiceCloudAvailability> serviceAvailability() const override { return availability; }
    std::optional<QString> availabilityProblem() const override { return problem; }
    // Leaves an explicit false in `enabled`, not an empty optional, while the service's
    // availability becomes unknown.
    void markNotAvailable() override {
        enabled = false;
        availability.reset();
    }

    int sweeps = 0;
    int checks = 0;
    bool forced = false;
    std::optional<bool> enabled = true;
    std::optional<VoiceCloudAvailability> availability;
    std::optional<QString> problem;
};

class NoBrowser final : public BrowserAuthenticationSessionFactory {
public:
    // Drops its arguments, the completion included, so no sign-in ever reports back through it.
    std::unique_ptr<BrowserAuthenticationSession> make(const QUrl&, const QString&,
                                                       BrowserAuthenticationSession::Completion) override {
        return nullptr;
    }
};

// Runs a task in the background; `done` turns true when it has ended.
inline std::shared_ptr<bool> launch(QCoro::Task<> task) {
    auto done = std::make_shared<bool>(false);
    // The lambda captures nothing and takes the task and the flag as parameters, because
    // parameters are kept in the coroutine's frame while captures would die with the temporary
    // lambda at the first suspension. A task that ends by an exception skips the assignment and
    // leaves the flag false.
    [](QCoro::Task<> t, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await std::move(t);
        *flag = true;
    }(std::move(task), done);
    return done;
}

inline QByteArray transcriptionCreated() { return QByteArray(R"({"type":"session.created"})"); }
// The texts go into the JSON unescaped, so they must hold no quotes or backslashes. With item "a",
// text "hi" and 1.5 seconds the message ends in
// "item_id":"a","transcript":"hi","usage":{"type":"duration","seconds":1.5}}; without seconds the
// usage object is left out altogether.
inline QByteArray transcriptionCompleted(const char* item, const char* text, std::optional<double> seconds = std::nullopt) {
    QByteArray out = QByteArray(R"({"type":"conversation.item.input_audio_transcription.completed","item_id":")") + item
                     + R"(","transcript":")" + text + "\"";
    if (seconds) out += R"(,"usage":{"type":"duration","seconds":)" + QByteArray::number(*seconds) + "}";
    return out + "}";
}
inline QByteArray transcriptionDelta(const char* item, const char* text) {
    return QByteArray(R"({"type":"conversation.item.input_audio_transcription.delta","item_id":")") + item + R"(","delta":")"
           + text + R"("})";
}

// A cloud notes model on the fake service (its notes, realtime voice,
// record-mode voice and billing routes) with a signed-in, confirmed account,
// and a cloud recording model built on it with test clocks, a scripted peer,
// a stub talk engine and a private preferences file.
class CloudRecordFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fake.on("GET", "/api/v1/billing/status", [this](const FakeService::Request&) {
            ++billingReloads;
            return FakeService::Response::json(200, R"({"plan":"pro","credits":{"balance":10,"monthlyGrant":100}})");
        });
        platform.browserSessions = std::make_shared<NoBrowser>();
        notes = std::make_unique<NotesModel>(
            ProductService(fakeServiceConfiguration(fake), storage), folder.file(u"Data/Local"_s), true,
            BillingFollowUp({}, [](const QUrl&) { return false; }), AccountCheckRetry({}, {}), platform);
        notes->setSession(recordAccount());
        notes->setSessionConfirmed(true);
        // The preferences live in the test's own temporary folder, so one test's settings can't
        // reach another.
        defaults = std::shared_ptr<UserDefaults>(UserDefaults::atPath(folder.file(u"defaults.json"_s)));
    }

    void TearDown() override {
        // Lets released sessions and pending requests end before the fake goes.
        for (int i = 0; i < 20; ++i) {
            // Twenty rounds carry both clocks 100 seconds forward in about 100 ms of real time.
            // Small steps matter: a coroutine woken in one round may ask for another sleep, which
            // a later round then ends, where a single jump would leave it waiting.
            monotonic.advance(5);
            ticks.advance(5);
            runEventsFor(std::chrono::milliseconds(5));
        }
        // The recording model goes before the notes model, since it was built on that model's
        // voice context. Events run after each so that work released by the destruction can
        // finish.
        recorder.reset();
        runEventsFor(std::chrono::milliseconds(20));
        notes.reset();
        runEventsFor(std::chrono::milliseconds(20));
        // A request still on its way would keep its coroutine suspended past
        // the end of the test: the fake's close lets each one end now.
        fake.stop();
        runEventsFor(std::chrono::milliseconds(50));
        QNetworkAccessManager().clearConnectionCache();
    }

    // The callbacks hold `this`, so the fixture has to outlive the model that is given them. The
    // model's own sleeps run on `ticks`; of the session's two sleepers, one ends at once and is
    // merely recorded, and the other waits for `monotonic` to be moved.
    CloudRecordModel::Configuration configuration() {
        CloudRecordModel::Configuration config;
        config.peerFactory = ScriptedLivePeer::factory(peer, peerScript);
        config.microphonePermission = [this]() -> QCoro::Task<bool> {
            ++microphoneAsks;
            // The question is counted before the hold, so a test can see that it was asked while
            // the answer is still out. The grant is read after the hold, so it can be changed in
            // between.
            if (holdMicrophone) co_await Wakeup::wait(microphone);
            co_return microphoneGranted;
        };
        config.now = [this] { return clockNow; };
        config.sleep = ticks.sleeper();
        config.sessionContinuousSleep = instantSleeper(sessionWaits);
        config.sessionMonotonicSleep = monotonic.sleeper();
        config.talkEngine = talk;
        config.defaults = defaults;
        config.evidenceSink = [this](const QString& event, const QVariantMap& figures) { evidence.push_back({event, figures}); };
        return config;
    }

    CloudRecordModel& model() {
        // Created on the first call and kept. Replacing `talk` or `defaults` later has no effect
        // on it, because their pointers were handed over here.
        if (!recorder) recorder = std::make_unique<CloudRecordModel>(notes->voiceContext(), configuration());
        return *recorder;
    }

    // Waits while the transcription session's own clocks move on.
    bool settleUntil(const std::function<bool()>& condition) {
        return waitUntil(
            [&] {
                // Moves one second for each check of the condition, so the total depends on how
                // often it is polled; don't rely on an exact time afterwards.
                monotonic.advance(1);
                return condition();
            },
            std::chrono::seconds(10));
    }

    // Starts a recording and brings it to capturing.
    void startCapturing() {
        // `start()` can't finish until the peer has delivered the session's first event, so it
        // runs in the background while this method plays the service's part. A failed ASSERT
        // leaves just this helper, not the calling test.
        started = launch(model().start());
        ASSERT_TRUE(waitUntil([&] { return *peer && !(*peer)->answers().empty(); })) << model().status().toStdString();
        (*peer)->deliver(LiveVoicePeerEvent::message(transcriptionCreated()));
        ASSERT_TRUE(waitUntil([&] { return *started; }));
        ASSERT_EQ(model().phase(), CloudRecordModel::Phase::capturing) << model().status().toStdString();
    }

    // Needs a peer to exist already, as it does after `startCapturing`.
    void deliver(const QByteArray& message) { (*peer)->deliver(LiveVoicePeerEvent::message(message)); }

    // One round of the recording clock at `elapsed` seconds after the start:
    // waits for the clock's tick to be pending, then until the round has run
    // (the next tick is pending, or the recording left capturing).
    void tickAt(double elapsed) {
        EXPECT_TRUE(waitUntil([&] { return ticks.pending() == 1; })) << "no tick pending at " << elapsed;
        // The wall clock is set before the sleep is ended, so the woken round reads the new time:
        // 2.5 gives 10:00:02.500. The tick clock moves by one second whatever `elapsed` is, so a
        // test can jump far ahead in a single round.
        clockNow = startTime.addMSecs(qint64(elapsed * 1000));
        ticks.advance(1);
        // `advance` takes the ended sleep off the clock's list before waking it, so a pending
        // sleep seen here is the next round's.
        EXPECT_TRUE(waitUntil([&] { return ticks.pending() == 1 || model().phase() != CloudRecordModel::Phase::capturing; }));
    }

    std::vector<FakeService::Request> requests(const std::string& method, const std::string& suffix) const {
        std::vector<FakeService::Request> found;
        // Matches the end of the path, so callers can leave out the prefix and any identifiers
        // before the suffix.
        for (const auto& r : fake.requests())
            if (r.method == method && r.path.ends_with(suffix)) found.push_back(r);
        return found;
    }

    ScopedRecordingSink logs;
    TempFolder folder;
    FakeService fake;
    FakeVoiceRecordRoutes recordRoutes{fake, recordToken.toStdString(), recordTenant.toStdString(), "bucket.example"};
    FakeRealtimeRoutes realtime{fake, recordToken.toStdString()};
    FakeNotesRoutes cloudNotes{fake, recordToken.toStdString(), "/api/v1/"};
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>(recordToken);
    NotesPlatform platform;
    std::unique_ptr<NotesModel> notes;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<StubTalkEngine> talk = std::make_shared<StubTalkEngine>();
    // The outer pointer exists from the start and is shared with the factory; the inner one stays
    // null until the factory makes a peer, so check it before use.
    std::shared_ptr<std::shared_ptr<ScriptedLivePeer>> peer = std::make_shared<std::shared_ptr<ScriptedLivePeer>>();
    ScriptedLivePeer::Script peerScript;
    bool microphoneGranted = true;
    bool holdMicrophone = false;
    std::shared_ptr<Wakeup> microphone = Wakeup::make();
    int microphoneAsks = 0;
    int billingReloads = 0;
    QDateTime startTime = QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
    // Initialised from `startTime`, which must therefore stay declared above it.
    QDateTime clockNow = startTime;
    ManualClock ticks, monotonic;
    std::shared_ptr<std::vector<double>> sessionWaits = std::make_shared<std::vector<double>>();
    std::vector<std::pair<QString, QVariantMap>> evidence;
    std::shared_ptr<bool> started;
    // Declared last so that it is destroyed first, before the clocks and fakes its callbacks
    // reach.
    std::unique_ptr<CloudRecordModel> recorder;
};

} // namespace vellora::test
