// Record in the real window from the private sound server's input "mic":
// a microphone that sends nothing (suspended with pactl) never traps Record
// or Stop and Save, and a start while another program holds the library
// leaves no audio behind that recovery would not offer back.
#include "RecordingWindowFixture.h"

#include "AccessibilityEvents.h"
#include "HeldLibrary.h"
#include "PulseTestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

using Phase = VoiceCaptureModel::Phase;

// How long past its own bound a start or a stop may take to end here.
constexpr auto slack = std::chrono::seconds(3);

class RecordingSoundServer : public RecordingWindowFixture {
protected:
    void SetUp() override {
        RecordingWindowFixture::SetUp();
        if (IsSkipped()) return;
        if (const auto missing = soundServerMissing()) VELLORA_SKIP_MISSING(*missing);
        soundServerInput = true;
    }
    void TearDown() override {
        // The server outlives the test program's tests: leave "mic" running.
        suspendInput(false);
        RecordingWindowFixture::TearDown();
    }

    static void suspendInput(bool suspended) {
        runTool(u"pactl"_s, {u"suspend-source"_s, u"mic"_s, suspended ? u"1"_s : u"0"_s});
    }
    // The recording streams clients hold on the server's inputs.
    static int inputStreams() {
        QProcess pactl;
        pactl.start(u"pactl"_s, {u"list"_s, u"source-outputs"_s, u"short"_s});
        if (!pactl.waitForFinished(10'000)) return -1;
        const QList<QByteArray> lines = pactl.readAllStandardOutput().split('\n');
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [](const QByteArray& line) { return line.contains("protocol-native"); }));
    }

    // Record on the capture page, as the user clicks it.
    void clickRecord() {
        ASSERT_TRUE(waitUntil([&] { return shown(u"primaryAction"_s) && item(u"primaryAction"_s)->isEnabled(); }));
        click(u"primaryAction"_s);
    }
    // The compact window while the microphone starts: the chip reads
    // Recording, and "Starting microphone…" is a status a screen reader meets.
    void expectStartingInTheCompactWindow() {
        ASSERT_TRUE(waitUntil([&] { return shown(u"compactStatus"_s) && text(u"compactStatus"_s) == u"Starting microphone…"_s; }))
            << voice().status().toStdString();
        EXPECT_EQ(item(u"compactTitle"_s)->property("title").toString(), u"Recording"_s);
        EXPECT_TRUE(item(u"compactStop"_s)->isEnabled());
        const std::vector<AccessibleElement> tree = accessibleTree(window);
        const auto found = std::find_if(tree.begin(), tree.end(),
                                        [&](const AccessibleElement& e) { return e.object == item(u"compactStatus"_s); });
        ASSERT_NE(found, tree.end()) << "the status is not in the window's accessibility tree";
        EXPECT_EQ(found->role, QAccessible::StaticText);
        EXPECT_EQ(found->name, u"Starting microphone…"_s);
    }
    // Waits for the recording to end, noting every chip title shown while
    // the microphone starts.
    bool endsWithin(std::chrono::milliseconds bound, QStringList& titles) {
        return waitUntil(
            [&] {
                if (voice().phase() == Phase::preparing && shown(u"compactTitle"_s)) {
                    const QString title = item(u"compactTitle"_s)->property("title").toString();
                    if (titles.isEmpty() || titles.last() != title) titles.append(title);
                }
                return !voice().isRecordingBusy();
            },
            bound);
    }
    // The one session of the library, cancelled with an empty, finished journal.
    void expectOneCancelledSessionWithoutAudio() {
        const auto sessions = store().voiceSessions(QString(), 100);
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].capture, VoiceCaptureState::cancelled) << "no session is left to attend to";
        const CaptureAudioCheckpoint checkpoint =
            CaptureAudioJournal::readCheckpoint(sessionFolder(sessions[0].id), QUuid::fromString(sessions[0].id), true);
        EXPECT_EQ(checkpoint.bytes, 0);
        EXPECT_TRUE(checkpoint.inputClosed);
    }
    // Every journal folder belongs to a stored session: one whose journal
    // holds audio is offered back (a note, or a recording that waits for the
    // speech model or needs attention), one without audio is cancelled.
    void expectNoAudioLeftBehind() {
        const QStringList folders =
            QDir(libraryFolder() + u"/VoiceSessions"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& id : folders) {
            std::optional<VoiceSession> session;
            try {
                session = store().voiceSession(id);
            } catch (const std::exception&) {}
            ASSERT_TRUE(session) << "the journal " << id.toStdString() << " has no session";
            const qint64 bytes = CaptureAudioJournal::readCheckpoint(sessionFolder(id), QUuid::fromString(id), true).bytes;
            // Sessions that are not cancelled are listed: saved, waiting or
            // needing attention.
            EXPECT_EQ(session->capture == VoiceCaptureState::cancelled, bytes == 0) << id.toStdString() << ": " << bytes;
        }
    }
    // Records until the first level report and stops in the compact window:
    // the recording's audio is kept for the speech model.
    void recordAndStop() {
        clickRecord();
        ASSERT_TRUE(waitUntil([&] { return voice().phase() == Phase::capturing; }, std::chrono::seconds(10)))
            << voice().status().toStdString();
        ASSERT_TRUE(waitUntil([&] { return shown(u"compactStop"_s); }));
        click(u"compactStop"_s);
        ASSERT_TRUE(waitUntil([&] { return !voice().isRecordingBusy(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(voice().awaitingSpeechModel()) << voice().status().toStdString();
    }
    // Once the server lets the held open return, the input is let go.
    void expectTheInputReleasedOnResume() {
        suspendInput(false);
        EXPECT_TRUE(waitUntil([] { return inputStreams() == 0; }, std::chrono::seconds(10))) << inputStreams() << " streams";
    }
};

TEST_F(RecordingSoundServer, AMicrophoneThatSendsNothingEndsTheStartWithinItsBound) {
    load();
    suspendInput(true);
    clickRecord();
    QElapsedTimer clock;
    clock.start();
    ASSERT_NO_FATAL_FAILURE(expectStartingInTheCompactWindow());
    QStringList titles;
    ASSERT_TRUE(endsWithin(VoiceCaptureModel::firstAudioBound + slack, titles)) << voice().status().toStdString();
    EXPECT_GE(clock.elapsed(), VoiceCaptureModel::firstAudioBound.count() - 1'000) << "the start ended before its bound";
    EXPECT_FALSE(titles.contains(u"Finishing"_s)) << titles.join(u", "_s).toStdString();

    EXPECT_EQ(voice().phase(), Phase::failed);
    const QString sentence = u"The microphone did not send any audio, so nothing was recorded. Check the input in your "
                             u"system's Sound settings, under Input, then try again."_s;
    EXPECT_EQ(voice().status(), sentence);
    ASSERT_TRUE(waitUntil([&] { return !notes().windowLayout().compact && shown(u"recordStatus"_s); }));
    EXPECT_EQ(text(u"recordStatus"_s), sentence);
    EXPECT_FALSE(shown(u"retryRecording"_s));
    ASSERT_NO_FATAL_FAILURE(expectOneCancelledSessionWithoutAudio());
    expectTheInputReleasedOnResume();
}

TEST_F(RecordingSoundServer, StopAndSaveWhileTheMicrophoneStartsEndsAtOnce) {
    load();
    suspendInput(true);
    clickRecord();
    ASSERT_NO_FATAL_FAILURE(expectStartingInTheCompactWindow());
    click(u"compactStop"_s);
    QStringList titles;
    // Well inside the start's own bound: the stop waits for no microphone.
    ASSERT_TRUE(endsWithin(std::chrono::milliseconds(2'000), titles)) << voice().status().toStdString();
    EXPECT_EQ(voice().phase(), Phase::ready);
    const QString sentence = u"Recording cancelled before the microphone started."_s;
    EXPECT_EQ(voice().status(), sentence);
    ASSERT_TRUE(waitUntil([&] { return !notes().windowLayout().compact; }));
    // Told where the user is now: on the capture page, as a start that the
    // microphone ended would be, until Close.
    ASSERT_TRUE(waitUntil([&] { return shown(u"recordStatus"_s); })) << "the page says nothing";
    EXPECT_EQ(text(u"recordStatus"_s), sentence);
    EXPECT_EQ(accessible(u"recordStatus"_s), std::pair(QAccessible::StaticText, sentence));
    EXPECT_FALSE(shown(u"retryRecording"_s));
    saveAppearances(u"capture"_s, u"panel-cancelled-before-microphone"_s);
    click(u"closePanel"_s);
    EXPECT_FALSE(shown(u"recordStatus"_s));
    ASSERT_NO_FATAL_FAILURE(expectOneCancelledSessionWithoutAudio());
    expectTheInputReleasedOnResume();
}

// The input is suspended after 3 s of speech: past the start's bound the
// compact window says the microphone stopped sending audio, the recording
// goes on, and Stop and Save keeps the audio it sent for the speech model.
TEST_F(RecordingSoundServer, AMicrophoneThatStopsSendingIsToldAndStopAndSaveKeepsItsAudio) {
    load();
    clickRecord();
    ASSERT_TRUE(
        waitUntil([&] { return voice().phase() == Phase::capturing && voice().seconds() >= 3.0; }, std::chrono::seconds(15)))
        << voice().status().toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown(u"compactStatus"_s); }));
    suspendInput(true);
    QElapsedTimer clock;
    clock.start();
    const QString sentence = u"The microphone stopped sending audio. What it sent is kept."_s;
    ASSERT_TRUE(waitUntil([&] { return text(u"compactStatus"_s) == sentence; }, VoiceCaptureModel::audioGapBound + slack))
        << text(u"compactStatus"_s).toStdString();
    EXPECT_GE(clock.elapsed(), VoiceCaptureModel::audioGapBound.count() - 1'000) << "told before the bound";
    EXPECT_EQ(voice().phase(), Phase::capturing);
    const QString id = voice().selected()->id;

    click(u"compactStop"_s);
    ASSERT_TRUE(waitUntil([&] { return !voice().isRecordingBusy(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(voice().awaitingSpeechModel()) << voice().status().toStdString();
    const CaptureAudioCheckpoint kept = CaptureAudioJournal::readCheckpoint(sessionFolder(id), QUuid::fromString(id), true);
    EXPECT_GE(kept.duration(), 2.5) << "the audio before the silence is kept";
    expectTheInputReleasedOnResume();
}

// Another program removes the recording's session from the library while it
// records, as a log deleted under the app once lost it: Stop and Save stores
// the session again, and its kept audio is offered for recovery.
TEST_F(RecordingSoundServer, ASessionTheLibraryLostWhileRecordingIsOfferedBackWithItsAudio) {
    load();
    clickRecord();
    ASSERT_TRUE(waitUntil([&] { return voice().phase() == Phase::capturing; }, std::chrono::seconds(10)))
        << voice().status().toStdString();
    const QString id = voice().selected()->id;
    ASSERT_TRUE(runTool(u"sqlite3"_s, {u"-cmd"_s, u".timeout 5000"_s, libraryFolder() + u"/notes.sqlite3"_s,
                                       u"DELETE FROM voice_sessions WHERE id = '"_s + id + u"'"_s}));
    QTest::qWait(300);
    click(u"compactStop"_s);
    ASSERT_TRUE(waitUntil([&] { return !voice().isRecordingBusy(); }, std::chrono::seconds(30)));
    EXPECT_EQ(voice().phase(), Phase::failed) << voice().status().toStdString();
    ASSERT_NO_FATAL_FAILURE(expectNoAudioLeftBehind());
    ASSERT_TRUE(waitUntil([&] {
        const auto& listed = voice().sessions();
        return std::any_of(listed.begin(), listed.end(), [&](const VoiceSession& s) { return s.id == id; });
    })) << "the recording is not in the history";
    EXPECT_EQ(store().voiceSession(id).capture, VoiceCaptureState::interrupted);
}

// Another program holds the library when Record is clicked: past the busy
// time-out the start is refused and keeps nothing; within it the start goes
// on and records. Either way a later recording keeps its audio.
struct HeldStartCase : NamedCase {
    int releaseTurn; // 0: held until the start has ended
};
class HeldLibraryAtRecord : public RecordingSoundServer, public ::testing::WithParamInterface<HeldStartCase> {};

TEST_P(HeldLibraryAtRecord, leavesNoAudioThatRecoveryWouldNotOfferBack) {
    load();
    store().list();
    const int releaseTurn = GetParam().releaseTurn;
    HeldLibrary other(libraryFolder());
    bool startingAtRelease = false;
    bool madeWhileHeld = false;
    ASSERT_TRUE(other.hold(releaseTurn, [&] {
        startingAtRelease = voice().phase() == Phase::preparing;
        madeWhileHeld = voice().selected().has_value();
    }));
    if (releaseTurn == 0) {
        clickRecord();
        ASSERT_TRUE(waitUntil([&] { return !voice().isRecordingBusy(); }, std::chrono::seconds(10)))
            << voice().status().toStdString();
        EXPECT_EQ(voice().phase(), Phase::failed);
        ASSERT_TRUE(waitUntil([&] { return shown(u"recordStatus"_s); }));
        EXPECT_EQ(text(u"recordStatus"_s), voice().status());
        other.release();
        EXPECT_TRUE(QDir(libraryFolder() + u"/VoiceSessions"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_TRUE(store().voiceSessions(QString(), 100).empty());
    }
    ASSERT_NO_FATAL_FAILURE(recordAndStop());
    EXPECT_EQ(startingAtRelease, releaseTurn > 0) << "the start waits for the library";
    EXPECT_FALSE(madeWhileHeld) << "the session cannot be made while another program holds the library";
    EXPECT_EQ(store().voiceSessions(QString(), 100).size(), 1u);
    expectNoAudioLeftBehind();
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldLibraryAtRecord,
                         ::testing::Values(HeldStartCase{{"pastTheBusyTimeOut"}, 0}, HeldStartCase{{"withinTheBusyTimeOut"}, 40}),
                         caseName);

} // namespace
