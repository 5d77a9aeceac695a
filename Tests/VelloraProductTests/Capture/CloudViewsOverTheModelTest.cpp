/*
 * Shows two QML pages in a test window and checks that what they display and offer keeps in step
 * with a cloud recording model. show() builds a window view over the shared notes model, loads a
 * page with it, then connects the page's presenter to a source over the recording model. The tests
 * act through model calls, events of the scripted peer or clicks, and read items back by name.
 * Changes reach the pages with a delay, so a test waits through until() for the first sign of a
 * change before it checks the rest. One test needs no page and reads the session summary straight
 * from the model.
 */
#include "CaptureViewHost.h"

#include "VelloraProductTests/CloudRecording/CloudRecordingTestSupport.h"
#include "Artefacts.h"

#include "VelloraCloudRecordIntegration/CloudLiveRecord.h"
#include "VelloraProduct/Presenters/Capture/CloudRecordPanelView.h"
#include "VelloraProduct/Presenters/Capture/CloudRecordingsPageView.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/Window/CompactSession.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>

namespace vellora::test {
namespace {

using Phase = CloudRecordModel::Phase;

const QUrl panelUrl(u"qrc:/qt/qml/Vellora/Product/qml/Capture/CloudRecordPanel.qml"_s);
const QUrl pageUrl(u"qrc:/qt/qml/Vellora/Product/qml/Capture/CloudRecordingsPage.qml"_s);
// Compared for equality with the status item's text, so the line break inside it counts as well.
const QString capturingSentence = u"Transcribing in the cloud as you speak.\nThe note is saved when you stop."_s;

// The cloud record panel and the cloud recordings page over the running
// cloud recording model (the real source over it) against the fake service,
// with the model's test clocks and scripted peer.
class CloudViewsOverTheModel : public ViewHostOver<CloudRecordFixture> {
protected:
    // The order matters: the loaded page holds a plain pointer to the view, so it goes first, and
    // the view refers to the notes model, so it goes before the base class tears down. Left to the
    // destructor, the view would outlive the base's TearDown.
    void TearDown() override {
        unload();
        view.reset();
        ViewHostOver::TearDown();
    }

    // Loads the page at url and returns its presenter, found under the given property name, or
    // null when the page does not load or has no such presenter. It can be called again within a
    // test: the new page replaces the old one while the models keep their state.
    template <typename Presenter>
    Presenter* show(const QUrl& url, const char* property, QSize size, bool fill = false, NotesWindowFixture fixture = {}) {
        unload();
        // Ends the old view before the next line builds the new one; the assignment alone would
        // have both alive for a moment.
        view.reset();
        view = std::make_unique<NotesWindowView>(*notes, std::move(fixture));
        // The page only borrows the view under the name "window"; the fixture stays its owner,
        // also when the load fails.
        if (!load(url, {{u"window"_s, QVariant::fromValue(view.get())}}, size, fill)) return nullptr;
        auto* shown = presenter<Presenter>(property);
        // The source can only be set once the page has made its presenter, so the page exists for
        // a moment without it. settle() then lets the page take up the model's state before the
        // caller looks at it.
        if (shown) shown->setSource(std::make_shared<ModelCloudRecordSource>(*notes, model()));
        settle();
        return shown;
    }
    // Waits for the views to catch up with a condition on what they show.
    bool until(const std::function<bool()>& condition) {
        // The condition runs again on each pass, so it should only read. Settling before each
        // check lets a model change reach the items first.
        return settleUntil([&] {
            settle();
            return condition();
        });
    }
    // Gives an empty string while the item does not exist, so a wait for certain words can begin
    // before the item is there. For the same reason a check for emptiness tells something only
    // after other words have been read from the item.
    QString words(const char* part) const {
        QQuickItem* found = item(u"cloudRecordWords"_s);
        return found ? found->property(part).toString() : QString();
    }

    // One recording through the model, saved as a note.
    void recordANote(const char* text) {
        startCapturing();
        deliver(transcriptionCompleted("item-1", text, 2.0));
        // The turn has to be in the model before the stop, so that there is text to save as a
        // note.
        ASSERT_TRUE(waitUntil([&] { return model().liveTurns().size() == 1; }));
        // launch() returns at once with a flag that turns true when the stop has finished, which
        // leaves this thread free to run the events the stop depends on. The phase is checked
        // apart from the flag, as a finished stop need not have saved anything.
        auto stopped = launch(model().stop());
        ASSERT_TRUE(settleUntil([&] { return *stopped; })) << model().status().toStdString();
        ASSERT_EQ(model().phase(), Phase::saved) << model().status().toStdString();
    }
    // Answers the session list with a single page, marked as the last by hasMore. The handler
    // keeps its own copy of the sessions because it is called long after this function has
    // returned. Call this before the recordings page is shown, as the page reads the list when it
    // comes on screen.
    void serveRemoteSessions(QJsonArray sessions) {
        fake.on("GET", "/api/v1/voice/sessions", [sessions](const FakeService::Request&) {
            const QJsonObject body{{u"sessions"_s, sessions}, {u"hasMore"_s, false}};
            return FakeService::Response::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
        });
    }
    // Only the id and the state vary, so a difference between two rows comes from one of these.
    static QJsonObject remoteSession(const char* id, const char* state) {
        return QJsonObject{{u"id"_s, QString::fromLatin1(id)},
                           {u"operationId"_s, u"0e000000-0000-4000-8000-000000000001"_s},
                           {u"mode"_s, u"record"_s},
                           {u"language"_s, u"en"_s},
                           {u"instructions"_s, CloudRecordModel::defaultInstructions},
                           {u"state"_s, QString::fromLatin1(state)},
                           {u"revision"_s, 1},
                           {u"eventSequence"_s, 1},
                           {u"sourceBytes"_s, 0},
                           {u"sourceSamples"_s, 48'000},
                           {u"createdAt"_s, u"2026-01-01T09:00:00Z"_s},
                           {u"updatedAt"_s, u"2026-01-01T09:00:00Z"_s}};
    }
    // A live record folder whose manifest cannot be read.
    void damagedLiveRecord() {
        const QString folder = model().directory() + u"/Live/0d000000-0000-4000-8000-000000000001"_s;
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile manifest(folder + u"/manifest.json"_s);
        ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
        manifest.write("{ not a manifest");
        // The owner can still read the file, so it is the content that fails and not the opening.
        // The text is flushed when the file object goes out of scope, before a page looks at the
        // folder.
        manifest.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    // An item of a menu, which opens in the window's overlay.
    void clickMenuItem(const QString& name) {
        // The menu has to be open already. The search starts from the window, as the overlay is
        // not part of the page's own items.
        auto* entry = qobject_cast<QQuickItem*>(findByName(window, name));
        ASSERT_NE(entry, nullptr) << name.toStdString();
        // An entry can exist before it is laid out, and the centre of an entry without a size
        // would be its corner. The position is therefore taken only after it is visible, has a
        // width and the window is polished: an entry of 200 by 40 is clicked at (100, 20) of its
        // own area, mapped to the window.
        ASSERT_TRUE(waitUntil([&] { return entry->isVisible() && entry->width() > 0; })) << name.toStdString();
        QQuickTest::qWaitForPolish(window);
        QTest::mouseClick(window, Qt::LeftButton, {},
                          entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
    }

    // Null until the first show(), and for the whole of a test that shows no page.
    std::unique_ptr<NotesWindowView> view;
};

TEST_F(CloudViewsOverTheModel, PanelFollowsARecordingFromReadyToTheOpenedNote) {
    ASSERT_NE(show<CloudRecordPanelView>(panelUrl, "view", {600, 520}), nullptr);
    notes->navigation().setCaptureSurface(CaptureSurface::record);
    ASSERT_TRUE(until([&] { return !model().loadingHistory(); })) << "the stage task reads the list";
    EXPECT_FALSE(shown(u"cloudRecordIntro"_s));
    EXPECT_EQ(text(u"cloudRecordStatus"_s), u"Ready for a cloud recording"_s);
    EXPECT_EQ(text(u"cloudRecordTimer"_s), u"0:00"_s);
    EXPECT_TRUE(shown(u"cloudAction.close"_s));

    startCapturing();
    ASSERT_TRUE(until([&] { return text(u"cloudRecordStatus"_s) == capturingSentence; }));
    EXPECT_TRUE(shown(u"cloudRecordMeter"_s));
    EXPECT_TRUE(shown(u"cloudAction.stop"_s));
    EXPECT_FALSE(shown(u"cloudAction.close"_s));
    // A placeholder stands where the partial words go until the first delta arrives. The completed
    // turn below carries the same item id as the delta, so its text replaces the partial words
    // instead of adding to them.
    EXPECT_EQ(words("partialWords"), u"Listening…"_s);
    deliver(transcriptionDelta("item-1", "Trip"));
    ASSERT_TRUE(until([&] { return words("partialWords") == u"Trip"_s; }));
    deliver(transcriptionCompleted("item-1", "Trip plans for Ana", 2.0));
    ASSERT_TRUE(until([&] { return words("finalWords") == u"Trip plans for Ana"_s; }));
    EXPECT_TRUE(words("partialWords").isEmpty());
    // 75.5 seconds are one minute and 15.5 seconds; the half is dropped, not rounded up, which
    // gives 1:15.
    tickAt(75.5);
    ASSERT_TRUE(until([&] { return text(u"cloudRecordTimer"_s) == u"1:15"_s; }));

    click(u"cloudAction.stop"_s);
    // The phase alone does not tell whether the model is still settling, so both are waited for
    // before the final status and actions are checked.
    ASSERT_TRUE(until([&] { return model().phase() == Phase::saved && !model().settling(); })) << model().status().toStdString();
    ASSERT_TRUE(until([&] { return text(u"cloudRecordStatus"_s) == model().status(); }));
    EXPECT_TRUE(model().status().startsWith(u"Note saved"_s)) << model().status().toStdString();
    EXPECT_EQ(words("finalWords"), u"Trip plans for Ana"_s);
    EXPECT_FALSE(shown(u"cloudAction.stop"_s));
    EXPECT_TRUE(shown(u"cloudAction.close"_s));
    ASSERT_TRUE(shown(u"cloudAction.openNote"_s));
    EXPECT_TRUE(item(u"cloudAction.openNote"_s)->isEnabled());
    ASSERT_EQ(cloudNotes.notes().size(), 1u);

    // The spy has to listen before the click, or it would miss the command.
    QSignalSpy posted(view->commands(), &NotesWindowCommand::posted);
    click(u"cloudAction.openNote"_s);
    ASSERT_TRUE(waitUntil([&] { return posted.size() == 1; }));
    EXPECT_EQ(posted.value(0).value(0).toString(), NotesWindowCommand::showMainWindow);
    EXPECT_EQ(notes->section(), u"notes"_s);
    // Compares the selection with the id under which the fake service holds the note. front() is
    // valid because the test has already stopped unless there is exactly one note.
    EXPECT_EQ(notes->selectionText(), cloudNotes.notes().front().value(u"id"_s).toString());
}

TEST_F(CloudViewsOverTheModel, ABlockedStartOffersThisComputerAndItsBannerSwitchesThere) {
    // Set before the start, which then ends in the attention phase instead of recording. The panel
    // is already on screen, so the banner has to appear through an update and not through the
    // first load.
    talk->enabled = false;
    ASSERT_NE(show<CloudRecordPanelView>(panelUrl, "view", {600, 520}), nullptr);
    runTask(model().start());
    ASSERT_TRUE(until([&] { return shown(u"cloudBanner.fallback"_s); }));
    EXPECT_EQ(text(u"cloudRecordStatus"_s), model().status());
    EXPECT_EQ(model().phase(), Phase::attention);
    EXPECT_TRUE(shown(u"cloudAction.close"_s));
    EXPECT_FALSE(shown(u"moreActions"_s)) << "nothing selected to recover";

    click(u"cloudBannerAction.fallback"_s);
    // The switch ends with the local library's load.
    ASSERT_TRUE(waitUntil([&] { return notes->isLocal() && !notes->loading(); }));
    // The switch keeps the user's place: still recording mode and still the capture section, now
    // over the local library.
    EXPECT_EQ(notes->voice().mode(), VoiceSessionMode::record);
    EXPECT_EQ(notes->section(), u"capture"_s);
}

// A session of the service, opened: the panel offers what can be done with
// it (no recovery: its audio is not on this computer) and cancels it.
TEST_F(CloudViewsOverTheModel, AnOpenedServiceSessionOffersItsActionsAndIsCancelled) {
    // The session is made with a client of the test's own and not by recording through the model,
    // so it exists at the service without any audio here. It is selected before the panel is
    // shown, which therefore opens straight onto it.
    const CloudVoiceClient voice = notes->service().voice(recordAccount(), std::make_shared<NativeCloudVoiceTransport>());
    const CloudVoiceSession session =
        runTask(voice.create(u"0a000000-0000-4000-8000-000000000001"_s, u"en"_s, CloudRecordModel::defaultInstructions));
    runTask(model().select(session));
    ASSERT_EQ(model().status(), u"Saved recording available · Recover to finish uploading"_s);
    ASSERT_NE(show<CloudRecordPanelView>(panelUrl, "view", {600, 520}), nullptr);
    ASSERT_TRUE(until([&] { return text(u"cloudRecordStatus"_s) == model().status(); }));
    EXPECT_TRUE(shown(u"cloudAction.close"_s));
    ASSERT_TRUE(shown(u"moreActions"_s));
    EXPECT_TRUE(item(u"moreActions"_s)->isEnabled());

    click(u"moreActions"_s);
    auto* refresh = qobject_cast<QQuickItem*>(findByName(window, u"menu.refresh"_s));
    ASSERT_NE(refresh, nullptr);
    EXPECT_TRUE(refresh->isEnabled());
    // The entry is missing altogether, not just disabled. Finding the refresh entry first shows
    // that the menu's entries can be found at this point.
    EXPECT_EQ(findByName(window, u"menu.recover"_s), nullptr);
    clickMenuItem(u"menu.cancel"_s);
    ASSERT_TRUE(until([&] { return model().phase() == Phase::cancelled; })) << model().status().toStdString();
    ASSERT_TRUE(until([&] { return text(u"cloudRecordStatus"_s) == u"Recording cancelled. Its saved audio was kept."_s; }));
    EXPECT_EQ(requests("POST", "/cancel").size(), 1u);
}

TEST_F(CloudViewsOverTheModel, SignedOutPanelIntroducesAndStartsNothing) {
    notes->setSession(std::nullopt);
    // Cleared after signing out, so that requests made up to then do not count against the panel.
    fake.clearRequests();
    ASSERT_NE(show<CloudRecordPanelView>(panelUrl, "view", {600, 520}), nullptr);
    EXPECT_TRUE(shown(u"cloudRecordIntro"_s));
    EXPECT_FALSE(shown(u"cloudRecordTimer"_s));
    // A request that must not happen cannot be waited for, so events run for a while to give a
    // wrongly started one time to reach the service.
    runEventsFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(fake.requests().empty()) << "the introduction has no stage task";
}

TEST_F(CloudViewsOverTheModel, RecordingsPageListsWhatTheModelFoundAndOpensARecording) {
    // The three kinds of entry, a saved recording, a damaged folder and two sessions of the
    // service, are all in place before the page is shown, because it loads its list on coming on
    // screen.
    recordANote("Groceries for the weekend");
    const QString localID = model().live()->localID;
    damagedLiveRecord();
    serveRemoteSessions({remoteSession("5e000000-0000-4000-8000-000000000001", "failed"),
                         remoteSession("5e000000-0000-4000-8000-000000000002", "cancelled")});

    ASSERT_NE(show<CloudRecordingsPageView>(pageUrl, "page", {800, 520}, true), nullptr);
    ASSERT_TRUE(until([&] { return shown(u"row.remote:5e000000-0000-4000-8000-000000000001"_s); }))
        << "loaded when the page came on screen";
    ASSERT_TRUE(shown(u"row.live:"_s + localID));
    EXPECT_EQ(item(u"row.live:"_s + localID)->property("title").toString(), u"Groceries for the weekend"_s);
    EXPECT_TRUE(item(u"row.remote:5e000000-0000-4000-8000-000000000001"_s)
                    ->property("subtitle")
                    .toString()
                    .endsWith(u"Needs attention"_s));
    EXPECT_TRUE(shown(u"row.remote:5e000000-0000-4000-8000-000000000002"_s));
    // The damaged folder is reported as a problem of its own beside the rows that could be read;
    // the banner for the whole list stays away.
    ASSERT_NE(item(u"cloudProblem.0"_s), nullptr);
    EXPECT_FALSE(item(u"cloudProblem.0"_s)->property("message").toString().isEmpty());
    EXPECT_FALSE(shown(u"cloudHistoryBanner"_s));

    click(u"row.live:"_s + localID);
    ASSERT_TRUE(until([&] { return notes->captureSurface() == CaptureSurface::record; }));
    ASSERT_TRUE(model().live());
    // The click opens the recording that was already there: same id and still saved, so no new
    // recording was started.
    EXPECT_EQ(model().live()->localID, localID);
    EXPECT_EQ(model().phase(), Phase::saved);
    EXPECT_EQ(notes->section(), u"capture"_s);
}

TEST_F(CloudViewsOverTheModel, RecordingsPageStatesFollowTheAccount) {
    // The page is loaded once and kept through all the states below, so each wait shows that it
    // follows a change of the account without being loaded again.
    ASSERT_NE(show<CloudRecordingsPageView>(pageUrl, "page", {800, 520}, true), nullptr);
    ASSERT_TRUE(until([&] { return shown(u"cloudSessionsEmpty"_s); }));
    click(u"cloudSessionsNew"_s);
    EXPECT_EQ(notes->section(), u"capture"_s);

    // While the saved account is being confirmed the list is not read from
    // the service; a failed confirmation shows the account's sentence.
    notes->setSessionConfirmed(false);
    ASSERT_TRUE(until([&] { return shown(u"cloudSessionsLoading"_s); }));
    notes->setAccountCheckFailed(true);
    ASSERT_TRUE(until([&] { return shown(u"cloudHistoryBanner"_s); }));
    EXPECT_EQ(item(u"cloudHistoryBanner"_s)->property("message").toString(), NotesModel::unconfirmedAccountMessage);

    notes->setSession(std::nullopt);
    ASSERT_TRUE(until([&] { return shown(u"cloudSessionsSignedOut"_s); }));
}

// ---- Artefacts -----------------------------------------------------------------

// What the window's running-session summary reads of a cloud recording: the
// model's own timer, status, levels and words while it captures, and no
// session once its note is saved.
TEST_F(CloudViewsOverTheModel, TheRunningSessionSummaryReadsTheRecording) {
    startCapturing();
    deliver(transcriptionCompleted("item-1", "Trip plans for Ana", 2.0));
    deliver(transcriptionDelta("item-2", "and book"));
    tickAt(75.5);
    // The delta was sent after the completed turn, so its words are the later sign to wait for.
    // The two items stay apart: the first is transcript, the second still provisional.
    ASSERT_TRUE(waitUntil([&] { return model().provisional() == u"and book"_s; }));
    const CloudRecordStage stage = CompactSession::stageOf(model());
    EXPECT_EQ(stage.phase, CloudRecordStage::Phase::capturing);
    // The same 75.5 seconds that the panel shows as 1:15 have two-digit minutes here.
    EXPECT_EQ(stage.timer, u"01:15"_s);
    EXPECT_EQ(stage.status, model().status());
    EXPECT_EQ(stage.transcript, u"Trip plans for Ana"_s);
    EXPECT_EQ(stage.provisional, u"and book"_s);
    EXPECT_EQ(stage.levels.size(), std::size_t(model().levels().size()));
    // Only the cloud recording is filled in, so the summary can come from nothing else.
    VoiceReadings readings;
    readings.cloudRecord = stage;
    const auto summary = CompactSession::summary(readings, {});
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->kind, CompactSessionState::Kind::cloudRecord);
    EXPECT_EQ(summary->timer, u"01:15"_s);
    EXPECT_TRUE(summary->live && summary->canStop);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(CompactSession::running(summary), (RunningSession{CaptureKind::record, true}));

    auto stopped = launch(model().stop());
    ASSERT_TRUE(settleUntil([&] { return *stopped; })) << model().status().toStdString();
    // A stage is a snapshot that does not follow the model, so it is taken again after the stop.
    // The saved stage still says that the notes were saved, yet it no longer counts as a session
    // to summarise.
    readings.cloudRecord = CompactSession::stageOf(model());
    EXPECT_EQ(readings.cloudRecord.phase, CloudRecordStage::Phase::saved);
    EXPECT_TRUE(readings.cloudRecord.notesSaved);
    EXPECT_FALSE(CompactSession::summary(readings, {}));
}

// Adds the appearance as a parameter. The tests of the base fixture are not repeated for each
// appearance, as they are registered under the base class only.
class CloudViewsOverTheModelArtefacts : public CloudViewsOverTheModel, public testing::WithParamInterface<ArtefactAppearance> {
protected:
    void save(const char* name) { saveArtefact(window, u"capture"_s, QString::fromUtf8(name), GetParam()); }
};

TEST_P(CloudViewsOverTheModelArtefacts, RenderForAPerson) {
    // Applied before anything is loaded, so that the pages are built in this appearance.
    GetParam().apply();
    // The microphone of this machine does not decide what these screens show.
    NotesWindowFixture microphone;
    microphone.microphone = NotesWindowFixture::Microphone::allowed;
    ASSERT_NE(show<CloudRecordPanelView>(panelUrl, "view", {600, 520}, false, microphone), nullptr);
    notes->navigation().setCaptureSurface(CaptureSurface::record);
    startCapturing();
    deliver(transcriptionCompleted("item-1", "Remember to call Ana about the trip.", 2.0));
    deliver(transcriptionDelta("item-2", "and book the"));
    tickAt(42.3);
    // The provisional words were sent last; once they are on screen the picture shows the
    // recording in full swing.
    ASSERT_TRUE(until([&] { return words("partialWords") == u"and book the"_s; }));
    save("cloud-panel-model-capturing");

    click(u"cloudAction.stop"_s);
    ASSERT_TRUE(until([&] { return model().phase() == Phase::saved && !model().settling(); }));
    ASSERT_TRUE(until([&] { return text(u"cloudRecordStatus"_s) == model().status(); }));
    save("cloud-panel-model-saved");

    // Served before the second show() replaces the panel with the page. The model carries over, so
    // the note just saved supplies the local entry and this session the one from the service.
    serveRemoteSessions({remoteSession("5e000000-0000-4000-8000-000000000001", "failed")});
    ASSERT_NE(show<CloudRecordingsPageView>(pageUrl, "page", {800, 520}, true), nullptr);
    ASSERT_TRUE(until([&] { return !model().liveRecords().empty() && !model().remoteSessions().empty(); }));
    save("cloud-recordings-model-list");
}

INSTANTIATE_TEST_SUITE_P(Appearances, CloudViewsOverTheModelArtefacts, testing::ValuesIn(artefactAppearances()), appearanceName);

} // namespace
} // namespace vellora::test
