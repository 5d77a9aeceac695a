// A cloud recording from the capture page of the real window: Record (the
// button or Ctrl+Shift+R) through the notes model's own cloud recording
// model, its transcription on the scripted peer against the fake service,
// in the compact window, whose Stop and Save ends it in the saved cloud note.
#include "VelloraProductTests/Window/WindowTestSupport.h"

#include "VelloraProductTests/CloudRecording/CloudRecordingTestSupport.h"
#include "Artefacts.h"
#include "TestCases.h"

#include "VelloraProduct/Presenters/Window/CompactSession.h"

#include <QQuickItem>
#include <QTest>
#include <iostream>

namespace vellora::test {
namespace {

using Phase = CloudRecordModel::Phase;

enum class Press { button, shortcut };

struct StartCase {
    const char* name;
    Press press;
};

class CloudRecordThroughTheWindow : public LoadedWindowOn<CloudRecordFixture> {
protected:
    void SetUp() override {
        LoadedWindowOn<CloudRecordFixture>::SetUp();
        // The fixture's clocks, microphone and peer, and the notes model's own
        // talk engine against the fake's availability.
        CloudRecordModel::Configuration config = configuration();
        config.talkEngine = nullptr;
        config.evidenceSink = nullptr;
        notes->cloudRecord().configure(std::move(config));
    }

    void TearDown() override {
        if (HasFailure())
            for (const QString& line : logs.sink->texts(DiagnosticCategory::cloud)) std::cerr << line.toStdString() << '\n';
        closeWindow();
        controller.reset();
        LoadedWindowOn<CloudRecordFixture>::TearDown();
    }

    CloudRecordModel& cloud() { return notes->cloudRecord(); }

    // The capture page in its default size, with the controller that turns
    // the window compact for a running session.
    void open() {
        notes->navigation().setSection(u"capture"_s);
        controller = std::make_unique<NotesWindowController>(*notes, std::make_unique<StandInSurface>(), std::nullopt, nullptr,
                                                             [this] { return CompactSession::running(*notes); });
        // The microphone of this machine does not decide what the page shows.
        NotesWindowFixture microphone;
        microphone.microphone = NotesWindowFixture::Microphone::allowed;
        ASSERT_NE(load(*notes, microphone), nullptr);
        ASSERT_TRUE(waitUntil([&] { return item(u"primaryAction"_s)->isEnabled(); })) << "Record can start";
    }

    QString text(const QString& name) const { return item(name) ? item(name)->property("text").toString() : QString(); }
    bool until(const std::function<bool()>& condition) {
        return settleUntil([&] {
            QCoreApplication::processEvents();
            return condition();
        });
    }

    void press(Press how) {
        if (how == Press::button)
            click(u"primaryAction"_s);
        else
            key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    }

    // The service's first event on the opened transcription makes it capture.
    void becomeCapturing() {
        ASSERT_TRUE(waitUntil([&] { return *peer && !(*peer)->answers().empty(); })) << cloud().status().toStdString();
        deliver(transcriptionCreated());
        ASSERT_TRUE(waitUntil([&] { return cloud().phase() == Phase::capturing; })) << cloud().status().toStdString();
    }

    // The window in the four appearances, back to the first.
    void saveAppearances(const QString& view) {
        for (const ArtefactAppearance& appearance : artefactAppearances()) {
            appearance.apply();
            QTest::mouseMove(window, QPoint(window->width() / 2, 22));
            settleLayout(window);
            saveArtefact(window, u"capture"_s, view, appearance);
        }
        artefactAppearances().front().apply();
        settleLayout(window);
    }

    // The compact window at its own size, in the four appearances.
    void saveCompactAppearances(const QString& view) {
        const QSize before = window->size();
        window->resize(420, 196);
        saveAppearances(view);
        window->resize(before);
        settleLayout(window);
    }

    std::unique_ptr<NotesWindowController> controller;
};

class CloudRecordStarts : public CloudRecordThroughTheWindow, public testing::WithParamInterface<StartCase> {};

TEST_P(CloudRecordStarts, RecordCapturesAndStopSavesACloudNote) {
    open();
    EXPECT_EQ(text(u"primaryAction"_s), u"Record"_s);
    fake.clearRequests();
    press(GetParam().press);
    becomeCapturing();
    EXPECT_EQ(requests("POST", "/voice/transcription-session").size(), 1u);
    EXPECT_EQ(notes->captureSurface(), CaptureSurface::record);
    // The running recording turns the window compact, as a local one does.
    ASSERT_TRUE(waitUntil([&] { return notes->windowLayout() == WindowLayout::compactFor(CaptureKind::record); }));
    ASSERT_TRUE(waitUntil([&] { return shown(u"compactStop"_s); })) << "the compact window can stop it";
    EXPECT_EQ(text(u"compactStop"_s), u"Stop and Save"_s);

    deliver(transcriptionCompleted("item-1", "Call Ana about the trip", 2.0));
    ASSERT_TRUE(waitUntil([&] { return cloud().liveTurns().size() == 1; }));
    if (GetParam().press == Press::button) saveCompactAppearances(u"compact-cloud-record-capturing"_s);
    fake.clearRequests();
    click(u"compactStop"_s);
    ASSERT_TRUE(until([&] { return cloud().phase() == Phase::saved && !cloud().settling(); })) << cloud().status().toStdString();
    ASSERT_EQ(cloudNotes.notes().size(), 1u) << "the fake got the note";
    const QString noteID = cloudNotes.notes().front().value(u"id"_s).toString();
    EXPECT_TRUE(cloudNotes.notes().front().value(u"bodyMarkdown"_s).toString().contains(u"Call Ana about the trip"_s));

    // The window is full again on the saved note, which the recording
    // opened; the controller leaves it there (a capture page put back would
    // show the record surface again).
    ASSERT_TRUE(waitUntil([&] { return notes->windowLayout().isFull(); }));
    ASSERT_TRUE(until([&] { return notes->selection() == noteID; })) << "the saved note is open";
    runEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(notes->section(), u"notes"_s);
    EXPECT_EQ(notes->captureSurface(), CaptureSurface::hidden);
    EXPECT_EQ(notes->selection(), noteID);
    EXPECT_EQ(view->toastText(), u"Saved to Notes"_s);
    EXPECT_EQ(requests("GET", "/notes").size(), 1u) << "the saved note is listed and opened by one read of the library";
    if (GetParam().press == Press::button) saveAppearances(u"capture-cloud-record-saved"_s);
}

INSTANTIATE_TEST_SUITE_P(ByClickAndKey, CloudRecordStarts,
                         testing::Values(StartCase{"RecordButton", Press::button}, StartCase{"CtrlShiftR", Press::shortcut}),
                         vellora::test::caseName);

// The toast belongs to the save: opening the saved recording again from
// Sessions shows its receipt, never "Saved to Notes" a second time.
TEST_F(CloudRecordThroughTheWindow, TheSavedToastShowsOnceAndNotWhenTheRecordingIsOpenedAgain) {
    open();
    press(Press::button);
    becomeCapturing();
    deliver(transcriptionCompleted("item-1", "Call Ana about the trip", 2.0));
    ASSERT_TRUE(waitUntil([&] { return cloud().liveTurns().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return shown(u"compactStop"_s); }));
    click(u"compactStop"_s);
    ASSERT_TRUE(until([&] { return cloud().phase() == Phase::saved && !cloud().settling(); })) << cloud().status().toStdString();
    ASSERT_TRUE(waitUntil([&] { return notes->windowLayout().isFull() && view->toastText().has_value(); }));
    EXPECT_EQ(view->toastText(), u"Saved to Notes"_s);
    ASSERT_TRUE(waitUntil([&] { return !view->toastText(); }, std::chrono::seconds(8))) << "the toast times out";

    click(u"destination:sessions"_s);
    // The one row of this computer's recording, whatever its identifier.
    const std::function<QQuickItem*(QQuickItem*)> rowIn = [&](QQuickItem* under) -> QQuickItem* {
        for (QQuickItem* child : under->childItems()) {
            if (child->objectName().startsWith(u"row.live:"_s) && isShown(child)) return child;
            if (QQuickItem* found = rowIn(child)) return found;
        }
        return nullptr;
    };
    const auto savedRow = [&] { return rowIn(window->contentItem()); };
    ASSERT_TRUE(waitUntil([&] { return savedRow() != nullptr; })) << "the saved recording is listed";
    settleLayout(window);
    for (int opening = 0; opening < 2; ++opening) {
        clickCentre(window, savedRow());
        ASSERT_TRUE(until([&] { return shown(u"cloudStageCard"_s) && cloud().phase() == Phase::saved; }));
        runEventsFor(std::chrono::milliseconds(300));
        EXPECT_FALSE(view->toastText().has_value()) << "opening " << opening + 1;
        EXPECT_FALSE(shown(u"windowToast"_s));
        if (opening == 0) saveAppearances(u"capture-cloud-record-opened-again"_s);
        click(u"destination:sessions"_s);
        ASSERT_TRUE(waitUntil([&] { return savedRow() != nullptr; }));
        settleLayout(window);
    }
}

TEST_F(CloudRecordThroughTheWindow, SignedOutRecordIsDisabledAndStartsNothing) {
    notes->setSession(std::nullopt);
    notes->navigation().setSection(u"capture"_s);
    ASSERT_NE(load(*notes), nullptr);
    fake.clearRequests();
    // Signed out, the window shows the sign-in landing: no Record to press.
    EXPECT_EQ(view->screen(), u"landing"_s);
    EXPECT_EQ(item(u"primaryAction"_s), nullptr);
    key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    runEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(cloud().phase(), Phase::ready);
    EXPECT_TRUE(requests("POST", "/voice/transcription-session").empty());
}

// A start the service's availability refuses: the panel says why; once it
// is closed the page offers this computer, and its button switches there.
TEST_F(CloudRecordThroughTheWindow, ARefusedStartOffersThisComputerOnThePage) {
    realtime.refuseNext("voice/availability", 503);
    open();
    click(u"primaryAction"_s);
    ASSERT_TRUE(waitUntil([&] { return cloud().phase() == Phase::attention; })) << cloud().status().toStdString();
    ASSERT_TRUE(cloud().fallbackToLocalAvailable());
    ASSERT_TRUE(waitUntil([&] { return shown(u"cloudStageCard"_s); }));
    EXPECT_EQ(text(u"cloudRecordStatus"_s), cloud().status());
    EXPECT_FALSE(shown(u"notice.recordLocally"_s)) << "the panel carries the offer while it shows";
    EXPECT_TRUE(requests("POST", "/voice/transcription-session").empty());

    click(u"cloudAction.close"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"notice.recordLocally"_s); }));
    EXPECT_EQ(item(u"notice.recordLocally"_s)->property("message").toString(),
              u"Record on this computer works without the cloud: free, offline, transcribed by the local speech model."_s);
    saveAppearances(u"capture-cloud-record-locally"_s);
    click(u"noticeRecordLocally"_s);
    ASSERT_TRUE(waitUntil([&] { return notes->isLocal(); }));
    EXPECT_EQ(notes->voice().mode(), VoiceSessionMode::record);
    ASSERT_TRUE(waitUntil([&] { return !shown(u"notice.recordLocally"_s); }));
}

// How a cloud recording ends on the service's side: Stop and Save whose
// note the service refuses, or the connection lost while capturing.
enum class CloudEnding { saveRefused, connectionLost };
struct CloudEndingCase {
    const char* name;
    CloudEnding ending;
};

// The window controller drives the real window, which a window manager
// unmaps and maps again on each change of its chrome, while the user drags
// its edge: each ending leaves the compact window as the application's
// does, several times over, as the race between the two shows only now and
// then.
class CloudEndingInTheWindow : public CloudRecordThroughTheWindow, public testing::WithParamInterface<CloudEndingCase> {
protected:
    static constexpr int trials = 6;

    void openDrivingTheWindow() {
        notes->navigation().setSection(u"capture"_s);
        NotesWindowFixture microphone;
        microphone.microphone = NotesWindowFixture::Microphone::allowed;
        ASSERT_NE(load(*notes, microphone), nullptr);
        controller = std::make_unique<NotesWindowController>(*notes, std::make_unique<RemappingSurface>(*window), std::nullopt,
                                                             nullptr, [this] { return CompactSession::running(*notes); });
    }

    void recordUntilCompact() {
        if (!shown(u"capturePage"_s)) click(u"destination:capture"_s);
        if (shown(u"cloudAction.close"_s)) click(u"cloudAction.close"_s);
        ASSERT_TRUE(until([&] { return shown(u"primaryAction"_s) && item(u"primaryAction"_s)->isEnabled(); }))
            << "Record can start again: " << cloud().status().toStdString();
        *peer = nullptr;
        click(u"primaryAction"_s);
        ASSERT_NO_FATAL_FAILURE(becomeCapturing());
        ASSERT_TRUE(waitUntil([&] { return window->width() < NotesWindowController::fullMinimum.width(); }))
            << "the window did not turn compact";
    }

    void end(CloudEnding ending) {
        if (ending == CloudEnding::saveRefused) {
            fake.respondOnce("POST", "/api/v1/notes",
                             FakeService::Response::json(503, R"({"error":{"code":"down","message":"Down."}})"));
            click(u"compactStop"_s);
        } else {
            (*peer)->deliver(LiveVoicePeerEvent::disconnected(u"gone"_s));
        }
        ASSERT_TRUE(until([&] {
            return (cloud().phase() == Phase::saved || cloud().phase() == Phase::attention) && !cloud().settling();
        })) << cloud().status().toStdString();
    }

    // The full window is back at its size, drawn, with the ending told
    // where the recording left the window.
    void expectFullWindowTelling() {
        ASSERT_TRUE(waitUntil([&] { return notes->windowLayout().isFull(); }, std::chrono::seconds(10)));
        ASSERT_TRUE(waitUntil([&] { return window->width() >= NotesWindowController::fullMinimum.width(); }))
            << "the window stayed at " << window->width() << " wide";
        settle();
        if (cloud().phase() == Phase::saved) {
            EXPECT_TRUE(until([&] { return notes->section() == u"notes"_s && notes->selection().has_value(); }))
                << "the saved note is open";
        } else {
            ASSERT_TRUE(until([&] { return shown(u"cloudRecordStatus"_s); })) << "the ending is not on the capture page";
            EXPECT_EQ(text(u"cloudRecordStatus"_s), cloud().status());
        }
    }
};

TEST_P(CloudEndingInTheWindow, leavesTheCompactWindowForTheFullOneTellingHowItEnded) {
    ASSERT_NO_FATAL_FAILURE(openDrivingTheWindow());
    EdgeDragging dragging(*window, [&] { return notes->windowLayout().isFull(); });
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE(trial);
        ASSERT_NO_FATAL_FAILURE(recordUntilCompact());
        deliver(transcriptionCompleted("item-1", "Words before the end", 2.0));
        ASSERT_TRUE(waitUntil([&] { return cloud().liveTurns().size() == 1; }));
        ASSERT_NO_FATAL_FAILURE(end(GetParam().ending));
        ASSERT_NO_FATAL_FAILURE(expectFullWindowTelling());
        // The service answered the save with its own failure: the user is
        // online, so the page does not ask them to come back online.
        if (GetParam().ending == CloudEnding::saveRefused) {
            EXPECT_EQ(text(u"cloudRecordStatus"_s), u"The transcript is kept on this computer; the service had a problem "
                                                    u"saving the note. Retry in a moment."_s);
            if (trial == 0) saveArtefactsLightAndDark(window, u"capture"_s, u"cloud-record-save-refused"_s);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, CloudEndingInTheWindow,
                         testing::Values(CloudEndingCase{"saveRefused", CloudEnding::saveRefused},
                                         CloudEndingCase{"connectionLost", CloudEnding::connectionLost}),
                         vellora::test::caseName);

} // namespace
} // namespace vellora::test
