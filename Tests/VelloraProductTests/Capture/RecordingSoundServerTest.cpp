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
    const QString sentence = u"The microphone did not send any audio, so nothing was recorded. Check the input in Settings → "
                             u"Sound → Input, then try again."_s;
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
    EXPECT_EQ(voice().status(), u"Recording cancelled before the microphone started."_s);
    EXPECT_TRUE(waitUntil([&] { return !notes().windowLayout().compact; }));
    ASSERT_NO_FATAL_FAILURE(expectOneCancelledSessionWithoutAudio());
    expectTheInputReleasedOnResume();
}

} // namespace
