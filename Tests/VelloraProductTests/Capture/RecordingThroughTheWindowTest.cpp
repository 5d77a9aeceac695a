#include "RecordingWindowFixture.h"

#include "AccessibilityEvents.h"
#include "Artefacts.h"
#include "HeldLibrary.h"
#include "NoRoomForFiles.h"
#include "UnwritableFolder.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"

#include <QElapsedTimer>
#include <QPointer>

#include <algorithm>
#include <optional>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// A whole local recording by keys on the offscreen window.
class RecordingThroughTheWindow : public RecordingWindowFixture {
protected:
    void clickItem(const QString& name) {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        clickCentre(window, target);
    }
    QString toastAction() const { return view->toast().action; }
    // The one saved note is the library's selection, open in the editor.
    void expectSavedNoteInTheEditor() {
        ASSERT_TRUE(waitUntil([&] { return notes().selection().has_value(); })) << voice().status().toStdString();
        ASSERT_EQ(notes().notes().size(), 1u);
        EXPECT_EQ(*notes().selection(), notes().notes().front().id);
        EXPECT_EQ(notes().section(), u"notes"_s);
        EXPECT_TRUE(waitUntil([&] { return shown(u"editorPage"_s); }));
    }
    // Records a second by keys that fails within `bound`, until the panel
    // says why.
    void recordASecondThatFails(std::chrono::seconds bound) {
        startByKey();
        feed(1.0);
        recordKey();
        ASSERT_TRUE(waitUntil([&] { return voice().phase() == VoiceCaptureModel::Phase::failed; }, bound))
            << voice().status().toStdString();
        ASSERT_TRUE(waitUntil([&] { return shown(u"recordStatus"_s); }));
    }
    // Opens the recording `id` from the Sessions page, once its row shows.
    void openFromSessions(const QString& id) {
        click(u"destination:sessions"_s);
        const QString row = u"sessionRow:"_s + id;
        ASSERT_TRUE(waitUntil([&] { return shown(row); }, std::chrono::seconds(5)));
        click(row);
        ASSERT_TRUE(waitUntil([&] { return shown(u"sessionBanner"_s); }, std::chrono::seconds(5)));
    }
};

TEST_F(RecordingThroughTheWindow, CtrlShiftRRecordsTurnsCompactAndStopsIntoANote) {
    installModel();
    load();
    // The page checks the model itself when it is shown.
    ASSERT_TRUE(waitUntil([&] { return voice().modelReady(); })) << voice().modelStatus().toStdString();
    ASSERT_TRUE(item(u"primaryAction"_s)->isEnabled());
    startByKey();
    feed(1.5);
    ASSERT_TRUE(waitUntil([&] { return notes().windowLayout().compact; })) << "the window follows the recording";
    ASSERT_TRUE(waitUntil([&] { return shown(u"compactCaptureView"_s); }));
    EXPECT_TRUE(shown(u"compactMeter"_s));
    EXPECT_TRUE(shown(u"compactStop"_s));
    EXPECT_FALSE(shown(u"capturePage"_s));
    feed(1.5);
    recordKey();
    ASSERT_TRUE(waitUntil([&] { return voice().phase() != VoiceCaptureModel::Phase::capturing; }));
    ASSERT_TRUE(waitUntil([&] { return !notes().windowLayout().compact; }, std::chrono::seconds(60)))
        << voice().status().toStdString();
    EXPECT_EQ(voice().phase(), VoiceCaptureModel::Phase::saved) << voice().status().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !store().list().empty(); }));
    // Saved from the compact window: its note opens by itself, and the page
    // stays on it when the full window returns.
    expectSavedNoteInTheEditor();
    EXPECT_EQ(toastAction(), QString()) << "the compact path's toast has no button";
}

// The Capture page stays behind the notes list, hidden, while the list
// shows; its key records only while it shows, as when it came back.
TEST_F(RecordingThroughTheWindow, CtrlShiftRRecordsOnlyWhileTheCapturePageShows) {
    installModel();
    load();
    ASSERT_TRUE(waitUntil([&] { return voice().modelReady(); })) << voice().modelStatus().toStdString();
    const QPointer<QQuickItem> page = item(u"capturePage"_s);
    ASSERT_TRUE(page);
    click(u"destination:notes"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"libraryPage"_s); }));
    recordKey();
    settle();
    EXPECT_FALSE(microphone.running());
    EXPECT_EQ(voice().phase(), VoiceCaptureModel::Phase::ready) << voice().status().toStdString();
    click(u"destination:capture"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"capturePage"_s); }));
    EXPECT_EQ(item(u"capturePage"_s), page.data()) << "the page came back as it was left";
    startByKey();
}

TEST_F(RecordingThroughTheWindow, OpenOnTheSavedToastOpensTheNote) {
    installModel();
    load();
    ASSERT_TRUE(waitUntil([&] { return voice().modelReady(); })) << voice().modelStatus().toStdString();
    startByKey();
    feed(1.5);
    ASSERT_TRUE(waitUntil([&] { return shown(u"compactStop"_s); }));
    // Stop and Save, then Show Library while the helper transcribes (its
    // sandboxed start alone outlasts the two clicks): the note is saved
    // while the window is full.
    clickItem(u"compactStop"_s);
    ASSERT_EQ(voice().phase(), VoiceCaptureModel::Phase::transcribing) << voice().status().toStdString();
    clickItem(u"showLibrary"_s);
    ASSERT_TRUE(notes().windowLayout().isFull());
    ASSERT_TRUE(waitUntil([&] { return shown(u"toastAction"_s); }, std::chrono::seconds(60))) << voice().status().toStdString();
    EXPECT_EQ(toastAction(), u"Open"_s);
    EXPECT_FALSE(notes().selection()) << "nothing opens before Open";
    clickItem(u"toastAction"_s);
    expectSavedNoteInTheEditor();
    EXPECT_FALSE(view->toastText()) << "the toast leaves at once";
}

TEST_F(RecordingThroughTheWindow, WithoutASpeechModelTheKeptRecordingWaitsForOne) {
    load();
    startByKey();
    feed(1.0);
    ASSERT_TRUE(waitUntil([&] { return shown(u"compactStop"_s); }));
    recordKey();
    ASSERT_TRUE(waitUntil([&] { return voice().phase() == VoiceCaptureModel::Phase::failed; }, std::chrono::seconds(60)))
        << voice().status().toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown(u"recordPanel"_s); }));
    ASSERT_TRUE(shown(u"retryRecording"_s));
    EXPECT_FALSE(item(u"retryRecording"_s)->isEnabled()) << "no model is ready";
    // Kept for later is a status, not a failure.
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(item(u"recordStatus"_s));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->role(), QAccessible::StaticText);
    EXPECT_EQ(status->text(QAccessible::Name), voice().status());
}

// The disk fills while the voice is written: the panel's failure is read as
// an alert, and posted as one, with the model's own sentence.
TEST_F(RecordingThroughTheWindow, ARecordingThatCannotBeWrittenIsAnnouncedAsAnAlert) {
    installModel();
    load();
    ASSERT_TRUE(waitUntil([&] { return voice().modelReady(); })) << voice().modelStatus().toStdString();
    AccessibilityEvents events;
    startByKey();
    feed(0.5);
    {
        NoRoomForFiles full;
        // Audio goes on until the recording stops at the first write that fails.
        for (int i = 0; i < 100 && voice().phase() == VoiceCaptureModel::Phase::capturing; ++i) {
            microphone.push(tonePCM(0.1, 0.5, voice().seconds()));
            QTest::qWait(20);
        }
        ASSERT_TRUE(waitUntil([&] { return voice().phase() == VoiceCaptureModel::Phase::failed; }, std::chrono::seconds(30)))
            << voice().status().toStdString();
        ASSERT_TRUE(waitUntil([&] { return shown(u"recordPanel"_s); }));
        settle();
    }
    QQuickItem* status = item(u"recordStatus"_s);
    // Said as what happened and what to do, with no file's name or the
    // system's words.
    EXPECT_EQ(status->property("text").toString(),
              u"The recording stopped because the disk is full. What was recorded is kept: free some space, then choose "
              u"Retry in Sessions."_s);
    EXPECT_FALSE(shown(u"recordHeading"_s)) << "audio was kept: the recording did start";
    saveArtefactsLightAndDark(window, u"capture"_s, u"record-disk-full"_s);
    const std::vector<AccessibleElement> tree = accessibleTree(window);
    const auto found = std::find_if(tree.begin(), tree.end(), [&](const AccessibleElement& e) { return e.object == status; });
    ASSERT_NE(found, tree.end()) << "the sentence is not in the window's accessibility tree";
    EXPECT_EQ(found->role, QAccessible::AlertMessage);
    EXPECT_EQ(found->name, status->property("text").toString());
    const std::vector<QAccessible::Event> posted = events.of(status);
    EXPECT_EQ(std::count(posted.begin(), posted.end(), QAccessible::Alert), 1);
}

// Record while another program holds the library, held since the window
// opened: the page says once, under a heading, that the recording did not
// start and that it can be tried again, with no edit said kept.
TEST_F(RecordingThroughTheWindow, RecordOnAHeldLibrarySaysOnceThatItDidNotStart) {
    installModel();
    notes().localStore().open();
    notes().localStore().closeLibrary();
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold());
    load();
    ASSERT_TRUE(waitUntil([&] { return voice().modelReady(); })) << voice().modelStatus().toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown(u"notice.message"_s); }, std::chrono::seconds(15)))
        << "the failed load of the library is told on the page";
    recordKey();
    ASSERT_TRUE(waitUntil([&] { return voice().phase() == VoiceCaptureModel::Phase::failed; }, std::chrono::seconds(15)))
        << voice().status().toStdString();
    ASSERT_TRUE(waitUntil([&] { return shown(u"recordPanel"_s); }));
    settle();
    saveArtefactsLightAndDark(window, u"capture"_s, u"record-held-library"_s);
    const QString sentence = u"Another program is using the local library. Try again when the library is free."_s;
    const auto text = [&](const QString& name) { return shown(name) ? item(name)->property("text").toString() : QString(); };
    EXPECT_EQ(text(u"recordHeading"_s), u"The recording did not start"_s);
    EXPECT_EQ(text(u"recordStatus"_s), sentence);
    int said = 0;
    for (QObject* found : window->contentItem()->findChildren<QObject*>())
        if (isShown(found) && found->property("message").toString().contains(u"Another program"_s)) ++said;
    EXPECT_EQ(said, 0) << "no banner under the panel says it again";
}

// Record where the library folder can hold no recording's folder (its
// VoiceSessions is a file): the page says the recording did not start, and
// no session is left behind, in the file or in Sessions, however often it
// is tried.
TEST_F(RecordingThroughTheWindow, ARecordingRefusedAtItsStartLeavesNoSession) {
    installModel();
    load();
    ASSERT_TRUE(waitUntil([&] { return voice().modelReady(); })) << voice().modelStatus().toStdString();
    const QString sessions = libraryFolder() + u"/VoiceSessions"_s;
    ASSERT_TRUE(QDir(sessions).removeRecursively());
    {
        QFile blocker(sessions);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        recordKey();
        ASSERT_TRUE(waitUntil([&] { return voice().phase() == VoiceCaptureModel::Phase::failed; }, std::chrono::seconds(15)))
            << voice().status().toStdString();
        ASSERT_TRUE(waitUntil([&] { return shown(u"recordPanel"_s); }));
        settle();
        EXPECT_EQ(text(u"recordHeading"_s), u"The recording did not start"_s);
        EXPECT_FALSE(microphone.running());
        EXPECT_TRUE(store().voiceSessions(QString(), 10).empty()) << "a session row is left behind";
    }
    click(u"destination:sessions"_s);
    settle();
    int rows = 0;
    for (QObject* found : window->contentItem()->findChildren<QObject*>())
        if (isShown(found) && found->objectName().startsWith(u"sessionRow:"_s)) ++rows;
    EXPECT_EQ(rows, 0) << "Sessions lists a recording that never started";
}

// Record over a library folder this process may not write (its voice
// folder cannot be made): the page says where to look, with no identifier.
TEST_F(RecordingThroughTheWindow, RecordOnALibraryFolderThatCannotBeWrittenSaysWhereToLook) {
    installModel();
    load();
    ASSERT_TRUE(waitUntil([&] { return voice().modelReady(); })) << voice().modelStatus().toStdString();
    {
        UnwritableFolder locked(libraryFolder());
        ASSERT_TRUE(locked.holds());
        // The voice sessions' folder too, where one was made already.
        std::optional<UnwritableFolder> sessions;
        if (QFileInfo(libraryFolder() + u"/VoiceSessions"_s).isDir()) {
            sessions.emplace(libraryFolder() + u"/VoiceSessions"_s);
            ASSERT_TRUE(sessions->holds());
        }
        recordKey();
        ASSERT_TRUE(waitUntil([&] { return voice().phase() == VoiceCaptureModel::Phase::failed; }, std::chrono::seconds(15)))
            << voice().status().toStdString();
        ASSERT_TRUE(waitUntil([&] { return shown(u"recordPanel"_s); }));
        settle();
        saveArtefactsLightAndDark(window, u"capture"_s, u"record-library-unwritable"_s);
    }
    EXPECT_EQ(text(u"recordHeading"_s), u"The recording did not start"_s);
    EXPECT_EQ(text(u"recordStatus"_s), u"Vellora cannot write to its library folder. Check the folder's permissions in "
                                       u"your file manager, then record again."_s);
}

// The microphone stops sending audio after 3 s of speech: past the same
// bound as at the start the compact window says so where the meter froze,
// and Stop and Save still makes a note of what it sent.
TEST_F(RecordingThroughTheWindow, AMicrophoneThatGoesSilentIsToldAndStopAndSaveKeepsWhatItSent) {
    installModel();
    load();
    ASSERT_TRUE(waitUntil([&] { return voice().modelReady(); })) << voice().modelStatus().toStdString();
    startByKey();
    feed(3.0);
    ASSERT_TRUE(waitUntil([&] { return shown(u"compactStatus"_s); }));
    const QString listening = text(u"compactStatus"_s);
    QElapsedTimer clock;
    clock.start();
    const QString sentence = u"The microphone stopped sending audio. What it sent is kept."_s;
    ASSERT_TRUE(waitUntil([&] { return text(u"compactStatus"_s) == sentence; },
                          VoiceCaptureModel::audioGapBound + std::chrono::seconds(3)))
        << text(u"compactStatus"_s).toStdString();
    EXPECT_GE(clock.elapsed(), VoiceCaptureModel::audioGapBound.count() - 500) << "told before the bound";
    EXPECT_NE(listening, sentence);
    EXPECT_EQ(accessible(u"compactStatus"_s), std::pair(QAccessible::AlertMessage, sentence));
    EXPECT_EQ(voice().phase(), VoiceCaptureModel::Phase::capturing) << "the recording goes on";
    EXPECT_TRUE(item(u"compactStop"_s)->isEnabled());
    // At the compact window's own size, where the whole sentence must fit.
    const QSize full = window->size();
    window->resize(420, 196);
    settle();
    EXPECT_FALSE(item(u"compactStatus"_s)->property("truncated").toBool()) << "the sentence is cut short";
    saveAppearances(u"capture"_s, u"compact-microphone-silent"_s);
    window->resize(full);
    settle();

    clickItem(u"compactStop"_s);
    expectSavedNoteInTheEditor();
    const auto sessions = store().voiceSessions(QString(), 10);
    ASSERT_EQ(sessions.size(), 1u);
    const CaptureAudioCheckpoint kept =
        CaptureAudioJournal::readCheckpoint(sessionFolder(sessions[0].id), QUuid::fromString(sessions[0].id), true);
    EXPECT_GE(kept.duration(), 2.9) << "the audio before the silence is kept";
}

// Audio that arrives again after a silence takes the sentence back.
TEST_F(RecordingThroughTheWindow, AudioThatComesBackEndsTheSilentMicrophoneSentence) {
    installModel();
    load();
    ASSERT_TRUE(waitUntil([&] { return voice().modelReady(); })) << voice().modelStatus().toStdString();
    startByKey();
    feed(1.0);
    ASSERT_TRUE(
        waitUntil([&] { return voice().microphoneSilent(); }, VoiceCaptureModel::audioGapBound + std::chrono::seconds(3)));
    feed(0.5);
    EXPECT_FALSE(voice().microphoneSilent());
    settle();
    EXPECT_EQ(text(u"compactStatus"_s), u"Becomes a note when you stop."_s);
    EXPECT_EQ(accessible(u"compactStatus"_s).first, QAccessible::StaticText);
}

// The chosen model is installed, the transcription helper is not: the
// recording waits for the helper, and the panel, the sessions list, the
// badge and its page all name the helper, each once.
TEST_F(RecordingThroughTheWindow, ARecordingWaitingForTheMissingHelperSaysSoOnceEverywhere) {
    ASSERT_NO_FATAL_FAILURE(loadWithoutTheHelper(u"libexec/vellora/whisper-cli"_s));
    ASSERT_TRUE(waitUntil([&] { return voice().helperMissing(); })) << voice().modelStatus().toStdString();
    ASSERT_NO_FATAL_FAILURE(recordASecondThatFails(std::chrono::seconds(30)));
    settle();
    EXPECT_TRUE(text(u"recordStatus"_s).contains(u"transcription helper"_s)) << text(u"recordStatus"_s).toStdString();
    EXPECT_FALSE(shown(u"panelSpeechModelBanner"_s)) << "the helper sentence is said twice";
    saveAppearances(u"capture"_s, u"panel-helper-missing"_s);

    const QString id = voice().selected()->id;
    click(u"destination:sessions"_s);
    const QString row = u"sessionRow:"_s + id;
    ASSERT_TRUE(waitUntil([&] { return shown(row); }, std::chrono::seconds(5)));
    EXPECT_EQ(item(row)->property("status").toString(), u"Waiting for the transcription helper"_s);
    click(row);
    ASSERT_TRUE(waitUntil([&] { return shown(u"sessionBanner"_s); }, std::chrono::seconds(5)));
    settle();
    EXPECT_EQ(item(u"sessionBadge"_s)->property("text").toString(), u"Waiting for the transcription helper"_s);
    EXPECT_EQ(item(u"sessionBanner"_s)->property("title").toString(), u"Waiting for the transcription helper"_s);
    EXPECT_EQ(item(u"sessionBanner"_s)->property("message").toString(),
              u"Its audio is saved on this computer. It becomes a note on its own once the transcription helper is in place."_s);
    EXPECT_EQ(text(u"transcriptEmpty"_s), u"The transcript appears once the transcription helper is in place."_s);
    EXPECT_FALSE(shown(u"retryRecording"_s));
    saveAppearances(u"sessions"_s, u"detail-helper-missing"_s);
}

// The helper hears nothing in a finished recording: its page says so, as
// the capture page did, and keeps the audio for a retry.
TEST_F(RecordingThroughTheWindow, AFinishedRecordingWithoutSpeechSaysSoOnItsPage) {
    bytes = std::make_shared<const std::string>(modelBytes(8192, "mode=empty"));
    model = modelFor(*bytes, u"ggml-fabricated.bin"_s, u"fabricated"_s);
    serveSpeechModel(service, model.source().path().toStdString(), bytes);
    installModel();
    load();
    ASSERT_TRUE(waitUntil([&] { return voice().modelReady(); })) << voice().modelStatus().toStdString();
    ASSERT_NO_FATAL_FAILURE(recordASecondThatFails(std::chrono::seconds(60)));
    EXPECT_EQ(text(u"recordStatus"_s), u"No speech was detected. Your audio was kept; no empty note was created."_s);

    const QString id = voice().selected()->id;
    ASSERT_NO_FATAL_FAILURE(openFromSessions(id));
    settle();
    EXPECT_EQ(item(u"sessionBanner"_s)->property("title").toString(), u"No speech was detected"_s);
    EXPECT_EQ(item(u"sessionBanner"_s)->property("message").toString(),
              u"Its audio was kept on this computer; no empty note was created. Retry to transcribe it again."_s);
    EXPECT_EQ(text(u"sessionBannerButton"_s), u"Retry"_s);
    EXPECT_EQ(text(u"transcriptEmpty"_s), u"No speech was detected in this recording."_s);
    EXPECT_EQ(item(u"detail:Status"_s)->property("value").toString(), u"Recorded \u00B7 No speech detected"_s);
    saveAppearances(u"sessions"_s, u"detail-no-speech"_s);

    // After a restart its page reads the same.
    closeWindow();
    m_notes.reset();
    load();
    ASSERT_NO_FATAL_FAILURE(openFromSessions(id));
    settle();
    EXPECT_EQ(item(u"sessionBanner"_s)->property("title").toString(), u"No speech was detected"_s);
    EXPECT_EQ(text(u"transcriptEmpty"_s), u"No speech was detected in this recording."_s);
    EXPECT_EQ(item(u"detail:Status"_s)->property("value").toString(), u"Recorded \u00B7 No speech detected"_s);
    saveArtefactsLightAndDark(window, u"sessions"_s, u"detail-no-speech-after-restart"_s);
}

} // namespace
