/*
 * Drives a cloud recording from start through live turns, stop, note save and billing, and checks
 * what reaches the service, the disk and the status line. Scripted parts stand in for the service,
 * the microphone, the talk engine, the realtime peer and the clock, and a test sets them before
 * the start that has to see them. Events then arrive through `deliver` and time through `tickAt`.
 * Calls that a test has to act in the middle of are started with `launch` and awaited with
 * `waitUntil` or `settleUntil`; the others run to their end in `runTask`. Three parameterised
 * suites cover blocked starts, service refusals and the expiry warning.
 */
#include "CloudRecordingTestSupport.h"
#include "NoRoomForFiles.h"

#include "VelloraCloudRecordIntegration/CloudLiveRecord.h"
#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"

#include <QDir>

namespace vellora::test {
namespace {

using Phase = CloudRecordModel::Phase;

// A body that is not a JSON object gives an empty object, so a malformed request shows up as a
// failed comparison and not as a crash.
QJsonObject bodyOf(const FakeService::Request& request) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

class CloudRecordLive : public CloudRecordFixture {
protected:
    // Keeps the order of the close requests and adds one entry for each, even when the reason is
    // absent (an empty string). Comparing against a one-element list therefore also proves that
    // the session was closed exactly once.
    QStringList closeReasons() const {
        QStringList reasons;
        for (const auto& r : requests("POST", "/close")) reasons.push_back(bodyOf(r).value(u"reason"_s).toString());
        return reasons;
    }
    // Counts the recordings that left a folder on disk. A `Live` directory that was never created
    // lists as empty, so 0 covers both "nothing made yet" and "made but empty".
    int liveFolders() const {
        return int(QDir(folder.file(u"Data/CloudRecordings/Live"_s)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    }
};

TEST_F(CloudRecordLive, ARecordingIsTranscribedSavedOnceAsANoteAndItsBillSettled) {
    // The settlement is held back until the third poll; the count of 2.0 second waits near the end
    // of this test depends on this 3.
    realtime.settleAtPoll(3);
    startCapturing();
    EXPECT_EQ(model().status(), u"Recording · Transcribing in the cloud"_s);
    EXPECT_EQ(talk->sweeps, 1);
    EXPECT_TRUE(talk->forced);
    ASSERT_TRUE(model().live());
    EXPECT_EQ(model().live()->sessionID, QString::fromLatin1(FakeRealtimeRoutes::sessionID));
    // This is the balance before the bill. After the stop the receipt's `balanceAfter`, 10,
    // replaces it.
    EXPECT_EQ(model().balance(), 39);
    EXPECT_EQ(model().creditsPerMinute(), 1);

    // A delta only feeds the provisional text. It becomes a turn when the completed event for the
    // same item arrives.
    deliver(transcriptionDelta("item-1", "Shopping"));
    ASSERT_TRUE(waitUntil([&] { return model().provisional() == u"Shopping"_s; }));
    deliver(transcriptionCompleted("item-1", "Shopping list for the weekend", 2.5));
    // A blank turn is still counted among the live turns, which is why the wait below expects 3.
    // It is left out of the transcript, the manifest's turns and the `completedTurns` figure,
    // which all hold just the two spoken ones.
    deliver(transcriptionCompleted("item-2", "   "));
    deliver(transcriptionCompleted("item-3", "Milk and bread", 1.5));
    ASSERT_TRUE(waitUntil([&] { return model().liveTurns().size() == 3; }));
    EXPECT_EQ(model().transcript(), u"Shopping list for the weekend\n\nMilk and bread"_s);
    // The timer drops the part second, so 75.5 s reads 01:15, while the manifest keeps the exact
    // 75.5 as `audioSeconds`.
    tickAt(75.5);
    EXPECT_EQ(model().timerText(), u"01:15"_s);

    auto stopped = launch(model().stop());
    ASSERT_TRUE(settleUntil([&] { return *stopped; })) << model().status().toStdString();

    EXPECT_EQ(closeReasons(), QStringList{u"user_stopped"_s});
    const auto posts = requests("POST", "/api/v1/notes");
    ASSERT_EQ(posts.size(), 1u);
    const QJsonObject body = bodyOf(posts.front());
    // `keys()` returns the names sorted, so the expected list must be alphabetical. Comparing the
    // whole list also fails on any extra field sent with the note.
    EXPECT_EQ(body.keys(), (QStringList{u"bodyMarkdown"_s, u"title"_s}));
    // The title is the text of the first turn; the body repeats that turn and joins the rest with
    // blank lines.
    EXPECT_EQ(body.value(u"title"_s).toString(), u"Shopping list for the weekend"_s);
    EXPECT_EQ(body.value(u"bodyMarkdown"_s).toString(), u"Shopping list for the weekend\n\nMilk and bread"_s);
    ASSERT_TRUE(model().live());
    // The recording's local ID doubles as the idempotency key. It exists before the note does and
    // stays the same across attempts, which is what lets a repeated save lead to a single note.
    EXPECT_EQ(QString::fromStdString(posts.front().header("Idempotency-Key")), model().live()->localID);
    EXPECT_TRUE(model().live()->noteID);
    EXPECT_TRUE(model().live()->finished);
    EXPECT_EQ(model().live()->turns.size(), 2u);
    EXPECT_DOUBLE_EQ(model().live()->audioSeconds, 75.5);
    ASSERT_TRUE(model().live()->receipt);
    EXPECT_EQ(model().live()->receipt->settlement, u"settled"_s);
    EXPECT_EQ(model().live()->receipt->closeReason, u"user_stopped"_s);
    EXPECT_EQ(model().live()->receipt->balanceAfter, 10);
    EXPECT_EQ(model().phase(), Phase::saved);
    // The billed time, the credits and the remaining balance come from the settled receipt, so
    // this sentence can only be complete once polling has ended.
    EXPECT_EQ(model().status(), u"Note saved · 00:00 billed · 0 credits · 10 left"_s);
    EXPECT_FALSE(model().settling());
    EXPECT_EQ(model().balance(), 10);
    EXPECT_TRUE(model().notesSaved());

    // The settlement polled three times, two seconds apart.
    EXPECT_EQ(std::count(sessionWaits->begin(), sessionWaits->end(), 2.0), 3);
    std::vector<QString> events;
    for (const auto& [name, figures] : evidence) events.push_back(name);
    // The order matters as well as the names: the checks below pick the closed and settled entries
    // by position.
    EXPECT_EQ(events, (std::vector<QString>{u"transcription-session-opened"_s, u"transcription-session-closed"_s,
                                            u"transcription-session-settled"_s}));
    EXPECT_EQ(evidence[1].second.value(u"completedTurns"_s).toLongLong(), 2);
    EXPECT_EQ(evidence[1].second.value(u"reason"_s).toString(), u"user_stopped"_s);
    EXPECT_TRUE(evidence[2].second.contains(u"hangup"_s)) << "an absent value is an explicit null";
    EXPECT_TRUE(notes->openCloudVoice().pending(recordTenant, recordUser).empty()) << "the close was reported";

    // The library shows the note and the live record is listed.
    EXPECT_EQ(notes->notes().size(), 1u);
    EXPECT_EQ(model().liveRecords().size(), 1u);
}

TEST_F(CloudRecordLive, ARetriedSaveSendsTheSameKeyAndTheLibraryHoldsOneNote) {
    startCapturing();
    deliver(transcriptionCompleted("item-1", "Call the plumber"));
    ASSERT_TRUE(waitUntil([&] { return model().liveTurns().size() == 1; }));
    // Only one request gets this 503. The retry further down reaches the fake's ordinary answer
    // without any reset.
    fake.respondOnce("POST", "/api/v1/notes", FakeService::Response::json(503, R"({"error":{"code":"down","message":"Down."}})"));
    auto stopped = launch(model().stop());
    // Waits for the settlement as well as for the stop, so that the phase and the status are read
    // when neither can still change them.
    ASSERT_TRUE(settleUntil([&] { return *stopped && !model().settling(); }));
    EXPECT_EQ(model().phase(), Phase::attention);
    // The service answered: the user is online, the service had the problem.
    EXPECT_EQ(model().status(),
              u"The transcript is kept on this computer; the service had a problem saving the note. Retry in a moment."_s);

    runTask(model().retrySaveNote());
    EXPECT_EQ(model().phase(), Phase::saved);
    const auto posts = requests("POST", "/api/v1/notes");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].header("Idempotency-Key"), posts[1].header("Idempotency-Key"));
    // By now the record carries its note ID, so this call must end without a request.
    runTask(model().retrySaveNote());
    EXPECT_EQ(requests("POST", "/api/v1/notes").size(), 2u) << "a linked record is not saved again";
    EXPECT_EQ(notes->notes().size(), 1u);
}

// One way in which the talk engine's answer stops a start before the microphone is asked for.
struct BlockedCase {
    const char* name;
    // Empty means that it is not known whether the account has cloud voice, which is logged as
    // "unknown" and not as "false".
    std::optional<bool> enabled;
    // False removes the availability that the fixture provides; true leaves it in place.
    bool answer;
    // When the engine supplies a sentence, it takes the place of the general "Could not reach
    // Vellora." and the offer to record locally is appended to it.
    std::optional<QString> problem;
    QString status;
    QString logged;
};

class CloudRecordBlocked : public CloudRecordFixture, public ::testing::WithParamInterface<BlockedCase> {};

TEST_P(CloudRecordBlocked, NothingIsRecordedAndThisComputerIsOffered) {
    const BlockedCase& c = GetParam();
    talk->enabled = c.enabled;
    // Enablement and availability are varied separately. "enabledWithoutAnswer" shows that being
    // enabled is not enough without an answer, and "switchedOff" that an answer does not help an
    // account which is not enabled.
    if (!c.answer) talk->availability.reset();
    talk->problem = c.problem;
    runTask(model().start());
    EXPECT_EQ(model().phase(), Phase::attention);
    EXPECT_EQ(model().status(), c.status);
    EXPECT_TRUE(model().fallbackToLocalAvailable());
    EXPECT_EQ(microphoneAsks, 0);
    EXPECT_TRUE(logs.sink->contains(DiagnosticCategory::cloud,
                                    u"Cloud Record start blocked before the microphone: enabled="_s + c.logged));
    // No realtime peer may have been created either, since the start ended before connecting.
    EXPECT_FALSE(*peer);
}

// GoogleTest needs the suffixes from `caseName` to be unique and made of letters, digits or
// underscores, so a new row needs a `name` of that form.
INSTANTIATE_TEST_SUITE_P(
    Table, CloudRecordBlocked,
    ::testing::Values(
        BlockedCase{"unknown", std::nullopt, false, std::nullopt,
                    u"Could not reach Vellora. Record on this computer instead; it stays free and works offline."_s,
                    u"unknown"_s},
        BlockedCase{"enabledWithoutAnswer", true, false, u"The service did not answer."_s,
                    u"The service did not answer. Record on this computer instead; it stays free and works offline."_s,
                    u"true"_s},
        BlockedCase{"switchedOff", false, true, std::nullopt,
                    u"Cloud transcription is not switched on for your account yet, so nothing was recorded or billed. "
                    u"Record on this computer instead; it stays free and works offline."_s,
                    u"false"_s}),
    caseName);

// Maps a reason given by the service to the sentence that the user sees.
struct RefusalCase {
    const char* name;
    QString reason;
    QString status;
};

class CloudRecordRefused : public CloudRecordFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CloudRecordRefused, TheAvailabilityRefusalIsShownBeforeTheMicrophone) {
    VoiceCloudAvailability refused;
    // Only transcription is refused while live voice stays available, so the start has to look at
    // its own kind and not at the answer as a whole.
    refused.transcription = false;
    refused.live = true;
    refused.balance = 4;
    // The two rates differ on purpose: the 7 expected below proves that the transcription rate is
    // shown and not the 9 for live voice.
    refused.creditsPerMinute = VoiceCloudAvailability::PerKind<qint64>{7, 9};
    refused.reasons = VoiceCloudAvailability::PerKind<QString>{GetParam().reason, std::nullopt};
    talk->availability = refused;
    runTask(model().start());
    EXPECT_EQ(model().phase(), Phase::attention);
    EXPECT_EQ(model().status(), GetParam().status);
    EXPECT_TRUE(model().fallbackToLocalAvailable());
    EXPECT_EQ(microphoneAsks, 0);
    // In the credits case the figures from the refusal itself must reach the model, so the user
    // can compare a balance of 4 with a price of 7 a minute.
    if (GetParam().reason == u"insufficient_credits") {
        EXPECT_EQ(model().balance(), 4);
        EXPECT_EQ(model().creditsPerMinute(), 7);
    }
}

// The last row uses a reason that has no sentence of its own and so pins the general fallback. The
// sentences for credits and open sessions do not mention this computer, yet the fallback flag is
// expected in those rows too.
INSTANTIATE_TEST_SUITE_P(
    Table, CloudRecordRefused,
    ::testing::Values(
        RefusalCase{"credits", u"insufficient_credits"_s,
                    u"Not enough credits for a cloud voice session. Add credits or wait for your monthly renewal."_s},
        RefusalCase{"daily", u"voice_cloud_daily_limit"_s,
                    u"Your daily cloud voice allowance is used up. Try again later, or record on this computer."_s},
        RefusalCase{"openSessions", u"voice_cloud_limit"_s, u"Close your other cloud voice session first, then try again."_s},
        RefusalCase{
            "other", u"maintenance"_s,
            u"Cloud voice is unavailable right now. Record on this computer instead; it stays free and works offline."_s}),
    caseName);

// Without an engine of its own the recording asks the notes model's cloud
// talk engine: one check, whose answer and sentence Talk shares, and a start
// refused as not available turns cloud voice off for Talk as well.
TEST_F(CloudRecordLive, AvailabilityIsTheCloudTalkEnginesOneCheck) {
    auto config = configuration();
    config.talkEngine.reset();
    // The engine is chosen from the configuration when the model is built, so a changed
    // configuration needs a new model. It shares the notes model's context, which is how it comes
    // to use the same `cloudTalk`.
    recorder = std::make_unique<CloudRecordModel>(notes->voiceContext(), config);
    CloudTalkModel& cloudTalk = notes->cloudTalk();

    // Refuses a single availability request, so the second start below gets past the check and
    // reaches the session request.
    realtime.refuseNext("voice/availability", 503, "voice_cloud_unavailable");
    runTask(recorder->start());
    EXPECT_EQ(recorder->phase(), Phase::attention);
    ASSERT_TRUE(cloudTalk.availabilityProblem());
    EXPECT_EQ(recorder->status(),
              *cloudTalk.availabilityProblem() + u" Record on this computer instead; it stays free and works offline."_s);
    EXPECT_EQ(requests("GET", "/voice/availability").size(), 1u);
    EXPECT_TRUE(requests("POST", "/transcription-session").empty());

    // Here the availability check succeeds and the 404 comes from opening the session. It is read
    // as "not switched on for this account", not as a passing failure.
    realtime.refuseNext("transcription-session", 404);
    runTask(recorder->start());
    EXPECT_EQ(requests("GET", "/voice/availability").size(), 2u) << "every start asks again";
    EXPECT_EQ(requests("POST", "/transcription-session").size(), 1u);
    EXPECT_EQ(recorder->status(), u"Cloud transcription is not switched on for your account yet. Record on this "
                                  u"computer instead; it stays free and works offline."_s);
    // The refusal is written back to the shared engine: enabled becomes a definite false and the
    // availability it had just fetched is dropped.
    EXPECT_EQ(cloudTalk.cloudVoiceEnabled(), false);
    EXPECT_FALSE(cloudTalk.serviceAvailability());
}

TEST_F(CloudRecordLive, ADeniedMicrophoneOrAMissingEngineStopsBeforeAnythingIsMade) {
    microphoneGranted = false;
    runTask(model().start());
    EXPECT_EQ(model().phase(), Phase::attention);
    EXPECT_EQ(model().status(), u"Allow Vellora microphone access in Settings, then try recording again."_s);
    // Local recording needs the same microphone, so it is not offered as a way out here.
    EXPECT_FALSE(model().fallbackToLocalAvailable());
    EXPECT_EQ(liveFolders(), 0);

    microphoneGranted = true;
    auto config = configuration();
    // With the microphone granted, the missing peer factory is the only thing left that can stop
    // this start.
    config.peerFactory.reset();
    recorder = std::make_unique<CloudRecordModel>(notes->voiceContext(), config);
    runTask(recorder->start());
    EXPECT_EQ(recorder->status(), u"This build of Vellora cannot transcribe in the cloud: the cloud voice engine is missing."_s);
    EXPECT_EQ(liveFolders(), 0);
    EXPECT_TRUE(requests("POST", "/transcription-session").empty());
}

TEST_F(CloudRecordLive, AStopDuringTheMicrophonePromptEndsReadyWithNothingOnDisk) {
    // Keeps the permission prompt unanswered until `Wakeup::fire`, which opens the gap in which
    // the stop arrives.
    holdMicrophone = true;
    auto start = launch(model().start());
    ASSERT_TRUE(waitUntil([&] { return microphoneAsks == 1; }));
    // The stop returns while the start is still pending. It only leaves its request behind, and
    // the start acts on it once the prompt is answered.
    runTask(model().stop());
    EXPECT_EQ(model().status(), u"Stopping before capture starts…"_s);
    Wakeup::fire(microphone);
    ASSERT_TRUE(waitUntil([&] { return *start; }));
    EXPECT_EQ(model().phase(), Phase::ready);
    EXPECT_EQ(model().status(), u"Recording stopped before the microphone started."_s);
    EXPECT_EQ(liveFolders(), 0);
}

TEST_F(CloudRecordLive, AStopWhileConnectingClosesTheOpenedSessionAsCancelled) {
    auto start = launch(model().start());
    // An answer on the peer means that the session already exists at the service, while the
    // created event has not arrived. From this point a cancel has to close the session, or it
    // would stay open.
    ASSERT_TRUE(waitUntil([&] { return *peer && !(*peer)->answers().empty(); }));
    runTask(model().stop());
    EXPECT_EQ(model().status(), u"Cancelling…"_s);
    // The start is still pending when this event comes in; it then ends as cancelled instead of
    // going on to capture.
    deliver(transcriptionCreated());
    ASSERT_TRUE(settleUntil([&] { return *start; }));
    EXPECT_EQ(model().phase(), Phase::cancelled);
    EXPECT_EQ(model().status(), u"Recording cancelled."_s);
    EXPECT_EQ(closeReasons(), QStringList{u"cancelled"_s});
    EXPECT_TRUE(requests("POST", "/api/v1/notes").empty());
    ASSERT_TRUE(model().live());
    EXPECT_TRUE(model().live()->sessionID) << "the manifest got its session fields first";
}

TEST_F(CloudRecordLive, WithoutSpeechNoEmptyNoteIsMadeAndTheNoticesFollowInOrder) {
    startCapturing();
    tickAt(10);
    // With these arguments the session closes as "expired" instead of "user_stopped", and the time
    // limit notice is appended after the one about missing speech.
    auto stopped = launch(model().stop(true, false));
    ASSERT_TRUE(settleUntil([&] { return *stopped && !model().settling(); }));
    EXPECT_EQ(model().phase(), Phase::attention);
    EXPECT_EQ(model().status(),
              u"No speech was transcribed; no empty note was created. The cloud transcription reached its time limit."_s);
    EXPECT_EQ(closeReasons(), QStringList{u"expired"_s});
    EXPECT_TRUE(requests("POST", "/api/v1/notes").empty());

    runTask(model().stop());
    EXPECT_EQ(closeReasons().size(), 1) << "a second stop changes nothing";
}

TEST_F(CloudRecordLive, TheClockStopsAtTheRecordingLimitAndTouchesTheLedgerEveryFifteenSeconds) {
    // Moving the start back 1,200 s keeps the reservation out of the way: at 1,798.9 s about 1,201
    // s of it remain, so neither the expiry warning nor the expiry stop can interfere with the
    // recording limit.
    startTime = startTime.addSecs(-1200); // the session's reservation ends 3,000 s after the start
    clockNow = startTime;
    startCapturing();
    deliver(transcriptionCompleted("item-1", "Long talk"));
    ASSERT_TRUE(waitUntil([&] { return model().liveTurns().size() == 1; }));
    const QString id = QString::fromLatin1(FakeRealtimeRoutes::sessionID);
    // Reads the open-session ledger afresh on each call. If the session is not listed the result
    // is an invalid time, which fails the comparisons below.
    auto lastSeen = [&] {
        for (const auto& e : notes->openCloudVoice().pending(recordTenant, recordUser))
            if (e.sessionID == id) return e.lastSeenAt;
        return QDateTime();
    };
    tickAt(14.9);
    const QDateTime before = lastSeen();
    // The first round past 15 s updates the entry; the one at 14.9 s came too early.
    tickAt(15.2);
    // The ledger keeps whole seconds.
    EXPECT_EQ(lastSeen().toSecsSinceEpoch(), startTime.addSecs(15).toSecsSinceEpoch());
    // The touch depends on landing shortly after a multiple of 15 s, not on the time since the
    // last touch: 15.2 is 0.2 s past and counts, 31 is a full second past and does not.
    tickAt(31);
    EXPECT_EQ(lastSeen().toSecsSinceEpoch(), startTime.addSecs(15).toSecsSinceEpoch())
        << "a round late past 30 s touches nothing";
    EXPECT_NE(before, lastSeen());

    tickAt(1798.9);
    // Gives a stop wrongly begun at 1,798.9 s the chance to show before the phase is checked.
    runEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(model().phase(), Phase::capturing);
    EXPECT_FALSE(model().expiryWarning());
    tickAt(1799);
    ASSERT_TRUE(settleUntil([&] { return model().phase() == Phase::saved; })) << model().status().toStdString();
    // Reaching the recording limit closes like a stop by the user. Only the end of the reservation
    // closes as "expired".
    EXPECT_EQ(closeReasons(), QStringList{u"user_stopped"_s});
}

struct ExpiryCase {
    const char* name;
    // Seconds left of the reservation at the moment of the check, not seconds recorded.
    double remaining;
    std::optional<QString> warning;
};

class CloudRecordExpiry : public CloudRecordFixture, public ::testing::WithParamInterface<ExpiryCase> {};

// The fake's reservation ends 1,800.25 s after 10:00; this recording starts
// at 10:05, so it ends 1,500.25 s into the recording.
TEST_P(CloudRecordExpiry, WarnsInTheLastTwoMinutes) {
    startTime = startTime.addSecs(300);
    clockNow = startTime;
    startCapturing();
    // Turns the time left into a recording time: 120 s left is a tick at 1,380.25 s, the first
    // point with a warning, and 121 s left is 1,379.25 s, still without one. With 65.4 s left the
    // part second is dropped and the text says 01:05.
    tickAt(1500.25 - GetParam().remaining);
    EXPECT_EQ(recorder->expiryWarning(), GetParam().warning);
    EXPECT_EQ(recorder->phase(), Phase::capturing);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CloudRecordExpiry,
    ::testing::Values(ExpiryCase{"outside", 121, std::nullopt},
                      ExpiryCase{"twoMinutes", 120, u"Cloud transcription ends in 02:00 · Stop to save your note"_s},
                      ExpiryCase{"partSeconds", 65.4, u"Cloud transcription ends in 01:05 · Stop to save your note"_s}),
    caseName);

TEST_F(CloudRecordLive, AtOneSecondLeftTheWarningGoesAndTheRecordingStopsAsExpired) {
    startTime = startTime.addSecs(300);
    clockNow = startTime;
    startCapturing();
    deliver(transcriptionCompleted("item-1", "Before the end"));
    ASSERT_TRUE(waitUntil([&] { return model().liveTurns().size() == 1; }));
    // 1,500.25 − 1,430 leaves 70.25 s, well inside the warning period, so the later check proves
    // that a visible warning is taken away.
    tickAt(1430);
    ASSERT_TRUE(model().expiryWarning());
    // Exactly one second is left here. The recording stops itself before the reservation runs out,
    // and the warning is gone at once, without waiting for the save.
    tickAt(1499.25);
    EXPECT_FALSE(model().expiryWarning());
    ASSERT_TRUE(settleUntil([&] { return model().phase() == Phase::saved; })) << model().status().toStdString();
    EXPECT_EQ(closeReasons(), QStringList{u"expired"_s});
    EXPECT_TRUE(model().status().endsWith(u"The cloud transcription reached its time limit."_s));
}

TEST_F(CloudRecordLive, ALostConnectionFinishesOnceFromTheCompletedTurns) {
    startCapturing();
    deliver(transcriptionCompleted("item-1", "Kept words"));
    ASSERT_TRUE(waitUntil([&] { return model().liveTurns().size() == 1; }));
    (*peer)->deliver(LiveVoicePeerEvent::disconnected(u"gone"_s));
    // No `stop()` is called; the disconnect alone has to finish the recording. Either end phase is
    // accepted, because the checks below must hold in both.
    ASSERT_TRUE(settleUntil([&] { return model().phase() == Phase::saved || model().phase() == Phase::attention; }))
        << model().status().toStdString();
    EXPECT_EQ(closeReasons(), QStringList{u"connection_lost"_s});
    EXPECT_EQ(requests("POST", "/api/v1/notes").size(), 1u);
    ASSERT_TRUE(model().live());
    EXPECT_TRUE(model().live()->interruption);
    EXPECT_TRUE(model().status().contains(u" Words after "_s));
}

TEST_F(CloudRecordLive, ASignOutWhileConnectingClosesTheSessionAndPublishesNothingButReady) {
    auto start = launch(model().start());
    ASSERT_TRUE(waitUntil([&] { return *peer && !(*peer)->answers().empty(); }));
    // The session is already open at the service, so its close must still go out after the account
    // has gone. In contrast to a cancel by the user, the phase ends as ready and no live record
    // remains in the model.
    notes->setSession(std::nullopt);
    deliver(transcriptionCreated());
    ASSERT_TRUE(settleUntil([&] { return *start; }));
    EXPECT_EQ(closeReasons(), QStringList{u"cancelled"_s});
    EXPECT_EQ(model().phase(), Phase::ready);
    EXPECT_FALSE(model().isBusy());
    EXPECT_FALSE(model().live());
}

TEST_F(CloudRecordLive, ASignOutWhileCapturingStillKeepsTheTurnsInTheManifest) {
    startCapturing();
    deliver(transcriptionCompleted("item-1", "Words to keep"));
    ASSERT_TRUE(waitUntil([&] { return model().liveTurns().size() == 1; }));
    const QString localID = model().live()->localID;
    notes->setSession(std::nullopt);
    // Nothing calls `stop()` here either: after the sign-out and this tick the recording finishes
    // by itself, without posting a note.
    tickAt(20);
    ASSERT_TRUE(settleUntil([&] { return model().phase() == Phase::ready; })) << model().status().toStdString();
    EXPECT_EQ(closeReasons(), QStringList{u"user_stopped"_s});
    EXPECT_TRUE(requests("POST", "/api/v1/notes").empty());
    // Signed out, the record is looked up on disk by the identity it belongs to. The transport is
    // passed only to build the voice service that yields this identity.
    const CloudVoiceIdentity identity =
        notes->service().voice(recordAccount(), std::make_shared<NativeCloudVoiceTransport>()).identity();
    const auto listed = CloudLiveRecord::list(model().directory(), identity);
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_TRUE(listed.front().manifest);
    EXPECT_TRUE(listed.front().manifest->finished);
    ASSERT_EQ(listed.front().manifest->turns.size(), 1u);
    EXPECT_EQ(listed.front().manifest->turns.front().text, u"Words to keep"_s);
}

// The disk fills while capturing: neither the finishing manifest nor the
// note's link can be written. The words go into the note all the same, once,
// and the sentence says where they are instead of offering a retry that has
// nothing on disk to save.
TEST_F(CloudRecordLive, AFullDiskAtFinishingStillSavesTheWordsOnceAndSaysWhereTheyAre) {
    startCapturing();
    deliver(transcriptionCompleted("item-1", "Words that exist only in memory", 2.0));
    deliver(transcriptionCompleted("item-2", "and a second thought", 1.0));
    ASSERT_TRUE(waitUntil([&] { return model().liveTurns().size() == 2; }));
    // Copied before the stop so that the key sent with the note can be compared with the ID the
    // recording had while capturing.
    const QString localID = model().live()->localID;
    {
        // Writing fails only until this block ends. The listing and the retry below run with room
        // on the disk again, so the absence of a second post is not an effect of the failed
        // writes.
        const NoRoomForFiles full;
        auto stopped = launch(model().stop());
        ASSERT_TRUE(settleUntil([&] { return *stopped && !model().settling(); })) << model().status().toStdString();
    }
    EXPECT_EQ(closeReasons(), QStringList{u"user_stopped"_s});
    const auto posts = requests("POST", "/api/v1/notes");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(QString::fromStdString(posts.front().header("Idempotency-Key")), localID);
    EXPECT_EQ(bodyOf(posts.front()).value(u"bodyMarkdown"_s).toString(),
              u"Words that exist only in memory\n\nand a second thought"_s);
    // The words are in the library, yet the phase is attention and not saved, because the local
    // record could not be linked to the note.
    EXPECT_EQ(model().phase(), Phase::attention);
    EXPECT_EQ(model().status(), u"The note was saved in your cloud library, but this computer could not update the "
                                u"recording. Could not write the file (manifest.json): File too large."_s);
    EXPECT_TRUE(logs.sink->contains(DiagnosticCategory::cloud, u"Cloud Record could not save its manifest: "_s));

    // The record on disk is as it was before the stop, not half written.
    const CloudVoiceIdentity identity =
        notes->service().voice(recordAccount(), std::make_shared<NativeCloudVoiceTransport>()).identity();
    const auto listed = CloudLiveRecord::list(model().directory(), identity);
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_TRUE(listed.front().manifest);
    EXPECT_FALSE(listed.front().manifest->finished);
    EXPECT_FALSE(listed.front().manifest->noteID);
    // The manifest on disk still has no note ID, so it cannot tell that a note exists. The retry
    // must nevertheless not post the words again.
    runTask(model().retrySaveNote());
    EXPECT_EQ(requests("POST", "/api/v1/notes").size(), 1u) << "no second note";
}

} // namespace
} // namespace vellora::test
