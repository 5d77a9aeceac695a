// Record in the real window from the private sound server's input "mic":
// a microphone that sends nothing (suspended with pactl) never traps Record
// or Stop and Save, and a start while another program holds the library
// leaves no audio behind that recovery would not offer back.
#include "RecordingWindowFixture.h"

#include "AccessibilityEvents.h"
#include "HeldLibrary.h"
#include "NoRoomForFiles.h"
#include "VelloraCaptureIntegrationTests/PulseTestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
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
    // The recording goes on past the loss before it is stopped.
    const double lostAt = voice().seconds();
    ASSERT_TRUE(waitUntil([&] { return voice().seconds() >= lostAt + 0.3; }, std::chrono::seconds(10)))
        << voice().status().toStdString();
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

// How a recording ends, by the user's hand or not.
enum class Ending { stopAndSave, diskFull, microphoneRemoved, refusedByTheLibrary };
struct EndingCase : NamedCase {
    Ending ending;
};

// The window controller drives the real window here, so that every ending
// leaves the compact window as the application's does: the window's size
// changes while the recording's ending is shown. Each ending is run several
// times over, as a race between the two shows only now and then.
class EndingInTheWindow : public RecordingSoundServer, public ::testing::WithParamInterface<EndingCase> {
protected:
    static constexpr int trials = 6;

    void TearDown() override {
        if (m_micRemoved) restoreMicrophone();
        RecordingSoundServer::TearDown();
    }

    void loadDrivingTheWindow() {
        notes().navigation().setSection(u"capture"_s);
        view = std::make_unique<NotesWindowView>(notes());
        ASSERT_NE(loadMainWindow(*this, *view), nullptr);
        controller = std::make_unique<NotesWindowController>(notes(), std::make_unique<RemappingSurface>(*window), std::nullopt,
                                                             nullptr, [this] { return CompactSession::running(notes()); });
    }

    void recordUntilCapturing() {
        if (!shown(u"capturePage"_s)) click(u"destination:capture"_s);
        clickRecord();
        ASSERT_TRUE(waitUntil([&] { return voice().phase() == Phase::capturing; }, std::chrono::seconds(10)))
            << voice().status().toStdString();
        ASSERT_TRUE(waitUntil([&] { return shown(u"compactStop"_s); }));
        ASSERT_TRUE(waitUntil([&] { return window->width() < NotesWindowController::fullMinimum.width(); }))
            << "the window did not turn compact";
    }

    // The recording's own way to its end.
    void end(Ending ending) {
        switch (ending) {
        case Ending::stopAndSave:
            ASSERT_NO_FATAL_FAILURE(recordUntilCapturing());
            click(u"compactStop"_s);
            break;
        case Ending::diskFull: {
            ASSERT_NO_FATAL_FAILURE(recordUntilCapturing());
            NoRoomForFiles full;
            ASSERT_TRUE(waitUntil([&] { return !voice().isRecordingBusy(); }, std::chrono::seconds(30)))
                << voice().status().toStdString();
            break;
        }
        case Ending::microphoneRemoved:
            ASSERT_NO_FATAL_FAILURE(recordUntilCapturing());
            removeMicrophone();
            break;
        case Ending::refusedByTheLibrary: {
            store().list();
            HeldLibrary other(libraryFolder());
            ASSERT_TRUE(other.hold());
            if (!shown(u"capturePage"_s)) click(u"destination:capture"_s);
            clickRecord();
            ASSERT_TRUE(waitUntil([&] { return !voice().isRecordingBusy(); }, std::chrono::seconds(10)))
                << voice().status().toStdString();
            break;
        }
        }
        ASSERT_TRUE(waitUntil([&] { return !voice().isRecordingBusy(); }, std::chrono::seconds(60)))
            << voice().status().toStdString();
    }

    // The full window is back at its size, drawn, with the ending told.
    void expectFullWindowTelling(Ending ending) {
        ASSERT_TRUE(waitUntil([&] { return notes().windowLayout().isFull(); }, std::chrono::seconds(10)));
        ASSERT_TRUE(waitUntil([&] { return window->width() >= NotesWindowController::fullMinimum.width(); }))
            << "the window stayed at " << window->width() << " wide";
        settle();
        // The silent input of the sound server is a recording without
        // speech: Stop and Save ends it as one, on the capture page.
        EXPECT_EQ(voice().phase(), Phase::failed) << voice().status().toStdString();
        if (ending == Ending::stopAndSave) {
            EXPECT_TRUE(voice().status().startsWith(u"No speech was detected."_s)) << voice().status().toStdString();
        }
        ASSERT_TRUE(waitUntil([&] { return shown(u"recordStatus"_s); })) << "the ending is not on the capture page";
        EXPECT_EQ(text(u"recordStatus"_s), voice().status());
    }

    void removeMicrophone() {
        QProcess pactl;
        pactl.start(u"pactl"_s, {u"list"_s, u"modules"_s, u"short"_s});
        ASSERT_TRUE(pactl.waitForFinished(10'000));
        for (const QByteArray& line : pactl.readAllStandardOutput().split('\n')) {
            if (!line.contains("module-remap-source") || !line.contains("source_name=mic")) continue;
            ASSERT_TRUE(runTool(u"pactl"_s, {u"unload-module"_s, QString::fromLatin1(line.split('\t').value(0))}));
            m_micRemoved = true;
            return;
        }
        FAIL() << "no microphone module to remove";
    }
    void restoreMicrophone() {
        runTool(u"pactl"_s, {u"load-module"_s, u"module-remap-source"_s, u"master=spk.monitor"_s, u"source_name=mic"_s,
                             u"source_properties=device.description=VirtualMic"_s});
        runTool(u"pactl"_s, {u"set-default-source"_s, u"mic"_s});
        m_micRemoved = false;
    }

private:
    bool m_micRemoved = false;
};

TEST_P(EndingInTheWindow, leavesTheCompactWindowForTheFullOneTellingHowItEnded) {
    const Ending ending = GetParam().ending;
    installModel();
    ASSERT_NO_FATAL_FAILURE(loadDrivingTheWindow());
    // The user drags the full window's edge all the while, so that the
    // window is laid out for a new size on many turns of the ending.
    EdgeDragging dragging(*window, [&] { return notes().windowLayout().isFull(); });
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE(trial);
        ASSERT_NO_FATAL_FAILURE(end(ending));
        ASSERT_NO_FATAL_FAILURE(expectFullWindowTelling(ending));
        if (ending == Ending::microphoneRemoved) restoreMicrophone();
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingInTheWindow,
                         ::testing::Values(EndingCase{{"stopAndSave"}, Ending::stopAndSave},
                                           EndingCase{{"diskFull"}, Ending::diskFull},
                                           EndingCase{{"microphoneRemoved"}, Ending::microphoneRemoved},
                                           EndingCase{{"refusedByTheLibrary"}, Ending::refusedByTheLibrary}),
                         caseName);

} // namespace
