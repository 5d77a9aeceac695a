#include "RecordingWindowFixture.h"

#include "AccessibilityEvents.h"
#include "Artefacts.h"
#include "HeldLibrary.h"
#include "NoRoomForFiles.h"

#include <QPointer>

#include <algorithm>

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
    EXPECT_TRUE(status->property("text").toString().startsWith(u"Could not write voice data"_s))
        << status->property("text").toString().toStdString();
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
    for (const ArtefactAppearance& appearance : {artefactAppearances()[0], artefactAppearances()[1]}) {
        appearance.apply();
        saveArtefact(window, u"capture"_s, u"record-held-library"_s, appearance);
    }
    artefactAppearances()[0].apply();
    const QString sentence = u"Another program is using the local library. Try again when the library is free."_s;
    const auto text = [&](const QString& name) { return shown(name) ? item(name)->property("text").toString() : QString(); };
    EXPECT_EQ(text(u"recordHeading"_s), u"The recording did not start"_s);
    EXPECT_EQ(text(u"recordStatus"_s), sentence);
    int said = 0;
    for (QObject* found : window->contentItem()->findChildren<QObject*>())
        if (isShown(found) && found->property("message").toString().contains(u"Another program"_s)) ++said;
    EXPECT_EQ(said, 0) << "no banner under the panel says it again";
}

} // namespace
