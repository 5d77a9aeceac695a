/*
 * Drives the cloud recording panel, the options sheet and the cloud recordings page as loaded QML
 * scenes, and saves pictures of them. Most tests put a FixtureSource between a presenter and the
 * cloud: the test writes readings into it, the scene draws them, and clicks come back as recorded
 * operations. Readings set before the load are picked up when the source is attached; later
 * changes go through update(), which signals them, and are followed by settle() before the scene
 * is checked. The two Manage tests and the one over the running models leave the fixture source
 * out and work against the fake account and service.
 */
#include "CaptureViewHost.h"

#include "Artefacts.h"
#include "DrawnPixels.h"

#include "VelloraProduct/Presenters/Capture/CaptureOptionsView.h"
#include "VelloraProduct/Presenters/Capture/CloudRecordPanelView.h"
#include "VelloraProduct/Presenters/Capture/CloudRecordingsPageView.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

#include <QSignalSpy>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;
using Phase = CloudRecordModel::Phase;
using Operation = CloudRecordSource::Operation;
using Source = CloudRecordRules::SessionRow::Source;

namespace {

// Each scene hands its presenter over under its own property name, which the tests pass as a
// string: "view" for the panel, "page" for the recordings page, "options" for the sheet. The first
// two are given a NotesWindowView as "window", the sheet is given the model as "notes".
const QUrl panelUrl(u"qrc:/qt/qml/Vellora/Product/qml/Capture/CloudRecordPanel.qml"_s);
const QUrl optionsUrl(u"qrc:/qt/qml/Vellora/Product/qml/Capture/CaptureOptions.qml"_s);
const QUrl pageUrl(u"qrc:/qt/qml/Vellora/Product/qml/Capture/CloudRecordingsPage.qml"_s);

// Readings set by the test; every operation is recorded, and storing the
// options follows the model's rule.
class FixtureSource final : public CloudRecordSource {
public:
    // Returns a copy. A test that assigns to r directly signals nothing, so that suits values set
    // before the source is attached; a loaded scene is told through update().
    CloudRecordReadings readings() const override { return r; }
    // QCoro tasks start at once and nothing here suspends, so the operation is in ran before the
    // caller has its task back. That is why tests can check didRun() straight after a click.
    QCoro::Task<> run(Operation operation) override {
        ran.push_back(operation);
        // Language and context are stored as one pair or not at all: a save the rule refuses
        // leaves the earlier pair as it was, which the test of the context limit relies on.
        if (operation == Operation::savePreferences && CloudRecordRules::mayStorePreferences(r.isBusy, true, r.instructions))
            stored = {r.language, r.instructions};
        co_return;
    }
    QCoro::Task<> undo(QString batchID) override {
        undone.push_back(batchID);
        co_return;
    }
    // Keeps which list the row came from together with its index there, so clicking the first live
    // row is recorded as (live, 0).
    QCoro::Task<> select(Source source, int index) override {
        selected.emplace_back(source, index);
        co_return;
    }
    // Both setters go through update(), so an edit made in the sheet comes back to it as a change
    // of the readings, with no save recorded here; saving is an operation of its own.
    void setLanguage(const QString& language) override {
        update([&](auto& r) { r.language = language; });
    }
    void setInstructions(const QString& text) override {
        update([&](auto& r) { r.instructions = text; });
    }
    // The change is made before the signal, so a listener that calls readings() from its slot
    // already gets the new values.
    void update(const std::function<void(CloudRecordReadings&)>& change) {
        change(r);
        Q_EMIT changed();
    }
    // Tells whether the operation ran at some time since ran was last cleared, not how often or in
    // what order. Tests that care about order look at ran itself.
    bool didRun(Operation operation) const { return std::count(ran.begin(), ran.end(), operation) > 0; }

    // Left as constructed, the readings are those of a signed-out user, which the introduction and
    // signed-out page tests build on.
    CloudRecordReadings r;
    std::vector<Operation> ran;
    std::vector<QString> undone;
    std::vector<std::pair<Source, int>> selected;
    // Empty until a first save is allowed, so having a value at all shows that a save got through.
    std::optional<std::pair<QString, QString>> stored;
};

// Readings of a confirmed account in the given phase. canOpen and isBusy are kept opposite:
// capturing gives canOpen false and isBusy true, ready the reverse. Processing is not among the
// four busy phases, so it can open although the panel draws it with a spinner.
CloudRecordReadings signedIn(Phase phase, QString status = u"Ready for a cloud recording"_s) {
    CloudRecordReadings r;
    r.signedIn = true;
    r.sessionConfirmed = true;
    r.canOpen = phase != Phase::capturing && phase != Phase::preparing && phase != Phase::uploading && phase != Phase::working;
    r.isBusy = !r.canOpen;
    r.phase = phase;
    r.timer = u"03:07"_s;
    r.status = std::move(status);
    r.levels = {0.1, 0.4, 0.7, 0.3, 0.8, 0.5, 0.2, 0.6};
    return r;
}

class CloudViews : public CaptureViewHost {
protected:
    // The scene goes first because it was given a raw pointer to the view, then the view because
    // it was built on the base's model, and the base last.
    void TearDown() override {
        unload();
        view.reset();
        CaptureViewHost::TearDown();
    }
    // A view of the window over a local notes model, with the test's source.
    template <typename Presenter>
    Presenter* loadWithSource(const QUrl& url, const char* presenterProperty, NotesWindowFixture fixture = {},
                              QSize size = {560, 420}, bool fill = false) {
        // Keeps the model the test already has, so a second load in one test shows another scene
        // over the same state.
        NotesModel& notes = model ? *model : localModel();
        // The old scene has to go before the assignment below destroys the view it points to.
        unload();
        view = std::make_unique<NotesWindowView>(notes, std::move(fixture));
        if (!load(url, {{u"window"_s, QVariant::fromValue(view.get())}}, size, fill)) return nullptr;
        // The local variable hides the inherited method of the same name from its own initializer
        // on, hence the this->.
        auto* presenter = this->presenter<Presenter>(presenterProperty);
        // The source is attached once the scene exists, and settle() lets the items take up its
        // readings. A failed load or a missing presenter gives null, which callers assert on
        // before they touch the scene.
        if (presenter) presenter->setSource(source);
        settle();
        return presenter;
    }
    // Searches from the window itself, which the menu test uses to find an entry of the opened
    // menu.
    QObject* inWindow(const QString& name) const { return findByName(window, name); }

    // Shared with the presenters it is set on. GoogleTest builds a new fixture object for each
    // test, so the recorded calls start empty there, but they add up over several loads within one
    // test unless cleared.
    std::shared_ptr<FixtureSource> source = std::make_shared<FixtureSource>();
    std::unique_ptr<NotesWindowView> view;
};

// ---- Cloud record panel ------------------------------------------------------------

struct PanelPhase : NamedCase {
    Phase phase;
    // The text expected on screen, not the one put in: the readings carry "Model status" in each
    // case, and capturing is the phase whose own two lines replace it.
    const char* status;
    // Keys separated by a space, in the order in which the test asks for them: stop, close,
    // openNote, retrySave. An empty string means none of the four.
    const char* buttons; // the action buttons shown, by key
    bool meter;
    bool spinner;
    bool steps;
};

class CloudPanelPhases : public CloudViews, public testing::WithParamInterface<PanelPhase> {};

TEST_P(CloudPanelPhases, DrawnAndClicked) {
    const auto& c = GetParam();
    source->r = signedIn(c.phase, u"Model status"_s);
    ASSERT_NE(loadWithSource<CloudRecordPanelView>(panelUrl, "view"), nullptr);
    // Puts the record surface up first, so that hidden after Close is the result of the click.
    model->navigation().setCaptureSurface(CaptureSurface::record);
    EXPECT_FALSE(shown(u"cloudRecordIntro"_s));
    EXPECT_EQ(text(u"cloudRecordStatus"_s), QString::fromUtf8(c.status));
    EXPECT_EQ(text(u"cloudRecordTimer"_s), u"3:07"_s);
    EXPECT_EQ(shown(u"cloudRecordMeter"_s), c.meter);
    EXPECT_EQ(shown(u"cloudRecordSpinner"_s), c.spinner);
    EXPECT_EQ(shown(u"cloudRecordSteps"_s), c.steps);
    QStringList buttons;
    // Collects what is shown rather than checking the expected keys one by one, so a button too
    // many fails the comparison as well as a missing one.
    for (const char* key : {"stop", "close", "openNote", "retrySave"})
        if (shown(u"cloudAction."_s + QString::fromLatin1(key))) buttons << QString::fromLatin1(key);
    EXPECT_EQ(buttons.join(u' '), QString::fromLatin1(c.buttons));
    if (buttons.contains(u"stop"_s)) {
        click(u"cloudAction.stop"_s);
        EXPECT_TRUE(source->didRun(Operation::stop));
    }
    if (buttons.contains(u"close"_s)) {
        click(u"cloudAction.close"_s);
        EXPECT_EQ(model->captureSurface(), CaptureSurface::hidden);
    }
}

// The spinner runs in preparing and in the three phases after capturing, while the steps wait for
// those three. Saved shows no button because these readings do not set notesSaved; the saved note
// test sets it and finds openNote.
INSTANTIATE_TEST_SUITE_P(Phases, CloudPanelPhases,
                         testing::Values(PanelPhase{{"Ready"}, Phase::ready, "Model status", "close", false, false, false},
                                         PanelPhase{{"Preparing"}, Phase::preparing, "Model status", "stop", false, true, false},
                                         PanelPhase{{"Capturing"},
                                                    Phase::capturing,
                                                    "Transcribing in the cloud as you speak.\nThe note is saved when you stop.",
                                                    "stop",
                                                    true,
                                                    false,
                                                    false},
                                         PanelPhase{{"Uploading"}, Phase::uploading, "Model status", "", false, true, true},
                                         PanelPhase{{"Working"}, Phase::working, "Model status", "", false, true, true},
                                         PanelPhase{{"Processing"}, Phase::processing, "Model status", "", false, true, true},
                                         PanelPhase{{"Saved"}, Phase::saved, "Model status", "", false, false, false},
                                         PanelPhase{
                                             {"Attention"}, Phase::attention, "Model status", "close", false, false, false},
                                         PanelPhase{{"Cancelled"}, Phase::cancelled, "Model status", "", false, false, false}),
                         caseName);

// The phase is capturing but signedIn is left unset: being signed out wins over the phase, so the
// introduction stands where the timer would be.
TEST_F(CloudViews, SignedOutPanelIntroducesCloudRecordAndSignsIn) {
    source->r.phase = Phase::capturing;
    ASSERT_NE(loadWithSource<CloudRecordPanelView>(panelUrl, "view"), nullptr);
    ASSERT_TRUE(shown(u"cloudRecordIntro"_s));
    EXPECT_FALSE(shown(u"cloudRecordTimer"_s));
    // Created after the load, so the count of two covers just what the click posts. Each entry is
    // one emission, and its first argument is the command's name.
    QSignalSpy posted(view->commands(), &NotesWindowCommand::posted);
    click(u"introSignIn"_s);
    EXPECT_EQ(posted.size(), 2);
    EXPECT_EQ(posted.value(0).value(0).toString(), NotesWindowCommand::showSignIn);
    EXPECT_EQ(posted.value(1).value(0).toString(), NotesWindowCommand::showMainWindow);
    EXPECT_FALSE(source->didRun(Operation::refreshHistory)) << "the introduction has no stage task";
}

TEST_F(CloudViews, SavedNoteOpensThenShowsTheMainWindow) {
    source->r = signedIn(Phase::saved, u"Saved to your cloud library."_s);
    source->r.notesSaved = true;
    source->r.transcript = u"Call Ana about the trip."_s;
    ASSERT_NE(loadWithSource<CloudRecordPanelView>(panelUrl, "view"), nullptr);
    EXPECT_EQ(item(u"cloudRecordWords"_s)->property("finalWords").toString(), u"Call Ana about the trip."_s);
    QSignalSpy posted(view->commands(), &NotesWindowCommand::posted);
    click(u"cloudAction.openNote"_s);
    EXPECT_TRUE(source->didRun(Operation::openSavedNote));
    // The command for the main window may follow the open operation by some turns of the event
    // loop, so it is waited for, whereas the operation itself is recorded during the click.
    ASSERT_TRUE(waitUntil([&] { return posted.size() == 1; }));
    EXPECT_EQ(posted.value(0).value(0).toString(), NotesWindowCommand::showMainWindow);
    // Takes the confirmation away from a panel already on screen; the button has to follow the
    // change, not just the state it was loaded with.
    source->update([](auto& r) { r.sessionConfirmed = false; });
    settle();
    EXPECT_FALSE(item(u"cloudAction.openNote"_s)->isEnabled()) << "an unconfirmed account cannot open";
}

TEST_F(CloudViews, MoreActionsKeepsItsPlaceAndRunsItsItems) {
    source->r = signedIn(Phase::attention, u"The cloud session failed."_s);
    ASSERT_NE(loadWithSource<CloudRecordPanelView>(panelUrl, "view"), nullptr);
    ASSERT_NE(item(u"moreActions"_s), nullptr);
    // isVisible() and shown() differ on purpose here: the item stays visible to the layout, so its
    // neighbours do not move when it appears, while shown() also tells that it cannot be seen.
    EXPECT_TRUE(item(u"moreActions"_s)->isVisible()) << "its place is kept";
    EXPECT_FALSE(shown(u"moreActions"_s)) << "nothing to recover: transparent";
    EXPECT_FALSE(item(u"moreActions"_s)->isEnabled());
    source->update([](auto& r) {
        r.hasSnapshot = true;
        r.sessionState = u"failed"_s;
    });
    settle();
    ASSERT_TRUE(shown(u"moreActions"_s));
    click(u"moreActions"_s);
    auto* retry = qobject_cast<QQuickItem*>(inWindow(u"menu.retry"_s));
    ASSERT_NE(retry, nullptr);
    // The click point is worked out from the entry's size, so the entry must have been laid out
    // first; at zero width the centre would fall on its left edge.
    ASSERT_TRUE(waitUntil([&] { return retry->isVisible() && retry->width() > 0; }));
    QQuickTest::qWaitForPolish(window);
    const QPoint centre = retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(waitUntil([&] { return source->didRun(Operation::retry); }));
}

TEST_F(CloudViews, BannersActAndAFixtureStageHasNone) {
    source->r = signedIn(Phase::attention, u"No credits left."_s);
    source->r.fallbackToLocalAvailable = true;
    source->r.creditsWarning = u"No cloud voice minutes left after this recording."_s;
    ASSERT_NE(loadWithSource<CloudRecordPanelView>(panelUrl, "view"), nullptr);
    ASSERT_TRUE(shown(u"cloudBanner.fallback"_s));
    click(u"cloudBannerAction.fallback"_s);
    EXPECT_TRUE(source->didRun(Operation::recordOnThisComputer));
    // Set up after the fallback click, so the two commands counted belong to the credits banner
    // alone.
    QSignalSpy posted(view->commands(), &NotesWindowCommand::posted);
    click(u"cloudBannerAction.credits"_s);
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted.value(0).value(0).toString(), NotesWindowCommand::showAddCredits);

    NotesWindowFixture fixture;
    // The fixed stage takes precedence over the source, which is still attached and still says
    // that the fallback is available: the banner is gone, and the timer reads 0:42 from the
    // stage's 00:42 instead of 3:07.
    fixture.cloudRecord = CloudRecordStage{CloudRecordStage::Phase::capturing, u"00:42"_s, u"Stage"_s, {0.3, 0.6}};
    // The same source served the first load, so its record is emptied to make the check on stop
    // speak of this screen alone.
    source->ran.clear();
    ASSERT_NE(loadWithSource<CloudRecordPanelView>(panelUrl, "view", fixture), nullptr);
    EXPECT_FALSE(shown(u"cloudBanner.fallback"_s));
    EXPECT_EQ(text(u"cloudRecordTimer"_s), u"0:42"_s);
    click(u"cloudAction.stop"_s);
    EXPECT_FALSE(source->didRun(Operation::stop)) << "a fixed screen starts nothing";
}

TEST_F(CloudViews, ChangeHistoryUndoesAndLoadsEarlierChanges) {
    source->r = signedIn(Phase::saved, u"Saved to your cloud library."_s);
    source->r.notesSaved = true;
    // The last field marks a batch as undone: b2 can still be undone, b1 cannot. b1 also has no
    // note titles, so the list is drawn with an empty one.
    source->r.history = {{u"b2"_s, {u"Trip plans"_s, u"Groceries"_s}, u"2026-12-26T10:15:00Z"_s, u"saved"_s, false},
                         {u"b1"_s, {}, u"2026-12-25T09:00:00Z"_s, u"saved"_s, true}};
    source->r.hasMoreHistory = true;
    ASSERT_NE(loadWithSource<CloudRecordPanelView>(panelUrl, "view"), nullptr);
    ASSERT_TRUE(shown(u"cloudRecordChanges"_s));
    EXPECT_TRUE(shown(u"undo.b2"_s));
    EXPECT_FALSE(shown(u"undo.b1"_s)) << "an undone batch offers no Undo";
    click(u"undo.b2"_s);
    EXPECT_EQ(source->undone, std::vector<QString>{u"b2"_s});
    click(u"loadEarlierChanges"_s);
    EXPECT_TRUE(source->didRun(Operation::loadEarlierChanges));
    source->update([](auto& r) { r.canOpen = false; });
    settle();
    EXPECT_TRUE(shown(u"undo.b2"_s));
    EXPECT_FALSE(item(u"undo.b2"_s)->isEnabled()) << "shown but disabled while the model cannot open";
}

TEST_F(CloudViews, StageTaskLoadsOptionsThenHistoryEachTimeItIsShown) {
    source->r = signedIn(Phase::ready);
    ASSERT_NE(loadWithSource<CloudRecordPanelView>(panelUrl, "view"), nullptr);
    // Drops what the load itself ran, so the two entries checked below come from hiding and
    // showing the pane.
    source->ran.clear();
    pane->setVisible(false);
    pane->setVisible(true);
    ASSERT_TRUE(waitUntil([&] { return source->ran.size() >= 2; }));
    // The order matters as well as the presence, so the entries are compared by position.
    EXPECT_EQ(source->ran[0], Operation::loadPreferences);
    EXPECT_EQ(source->ran[1], Operation::refreshHistory);
}

// ---- Options sheet -----------------------------------------------------------------

TEST_F(CloudViews, ContextOverTheLimitShowsTheDangerHintAndStoresNothing) {
    source->r = signedIn(Phase::ready);
    source->r.instructions = u"Preserve the speaker's words in their original language."_s;
    NotesModel& notes = localModel();
    ASSERT_NE(load(optionsUrl, {{u"notes"_s, QVariant::fromValue(&notes)}}), nullptr);
    auto* options = presenter<CaptureOptionsView>("options");
    ASSERT_NE(options, nullptr);
    options->setSource(source);
    settle();
    EXPECT_EQ(text(u"optionsTitle"_s), u"Recording options"_s);
    EXPECT_EQ(item(u"optionsLanguage"_s)->property("displayText").toString(), u"English"_s);
    auto* field = item(u"optionsInstructions"_s);
    // 4,000 letters of one byte each are exactly at the limit and are still stored.
    field->setProperty("text", QString(4000, u'a'));
    settle();
    ASSERT_TRUE(source->stored);
    EXPECT_EQ(source->stored->second.size(), 4000);
    EXPECT_EQ(text(u"optionsHint"_s), u"Names, vocabulary or language hints. Your labels are sent as keywords."_s);

    // The limit counts UTF-8 bytes: é takes two, so 2,001 of them make 4,002 and are refused,
    // although there are fewer characters than in the text accepted above.
    field->setProperty("text", QString(2001, u'é'));
    settle();
    EXPECT_EQ(text(u"optionsHint"_s), u"Shorten this context to 4,000 characters before starting."_s);
    EXPECT_EQ(source->stored->second.size(), 4000) << "4,002 bytes are not stored";
    // The language changes in the readings and on screen at once, but the save is refused along
    // with the long context, so the stored pair still says English.
    options->setLanguage(u"ro"_s);
    settle();
    EXPECT_EQ(item(u"optionsLanguage"_s)->property("displayText").toString(), u"Romanian"_s);
    EXPECT_EQ(source->stored->first, u"en"_s) << "nor is a new language while the context is too long";
    // 2,000 times two bytes is 4,000, which fits again. The edit to the context also carries the
    // language chosen while saving was refused.
    field->setProperty("text", QString(2000, u'é'));
    settle();
    EXPECT_EQ(*source->stored, std::make_pair(u"ro"_s, QString(2000, u'é'))) << "the first fitting edit stores both";
}

TEST_F(CloudViews, OptionsLockWhileARecordingIsBusy) {
    source->r = signedIn(Phase::capturing);
    NotesModel& notes = localModel();
    ASSERT_NE(load(optionsUrl, {{u"notes"_s, QVariant::fromValue(&notes)}}), nullptr);
    presenter<CaptureOptionsView>("options")->setSource(source);
    settle();
    EXPECT_FALSE(item(u"optionsLanguage"_s)->isEnabled());
    EXPECT_FALSE(item(u"optionsInstructions"_s)->isEnabled());
    EXPECT_FALSE(item(u"optionsManage"_s)->isEnabled());
    // Calls the presenter directly, past the disabled field, so the presenter itself has to hold
    // back the save. An empty ran also shows that attaching the source started nothing.
    presenter<CaptureOptionsView>("options")->setInstructions(u"Names"_s);
    EXPECT_TRUE(source->ran.empty());
}

TEST_F(CloudViews, ManageOpensBillingAfterARefreshThatClearedAnEarlierSentence) {
    NotesModel& notes = confirmedModel();
    // A sentence left by something earlier must not be taken for a failure of the refresh that
    // Manage makes, or the checkout would not open.
    notes.setMessage(u"Could not save the note."_s);
    ASSERT_NE(load(optionsUrl, {{u"notes"_s, QVariant::fromValue(&notes)}}), nullptr);
    click(u"optionsManage"_s);
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0], QUrl(u"https://checkout.pay.vellora.app/c/1"_s)) << "no subscription: the upgrade checkout";
}

TEST_F(CloudViews, ManageAfterAFailedRefreshOpensNothing) {
    NotesModel& notes = confirmedModel();
    // Makes the billing request fail, which leaves a message and no address to open.
    account.billing().status = 500;
    ASSERT_NE(load(optionsUrl, {{u"notes"_s, QVariant::fromValue(&notes)}}), nullptr);
    click(u"optionsManage"_s);
    ASSERT_TRUE(waitUntil([&] { return !notes.message().isEmpty() && !notes.accountBusy(); }));
    // Nothing signals that a page was not opened, so the test gives a late one 200 ms to turn up
    // before it checks.
    runEventsFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(opened.empty());
}

TEST_F(CloudViews, ReturnIsDoneAndTalkShowsTheTalkTitle) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(optionsUrl, {{u"notes"_s, QVariant::fromValue(&notes)}, {u"talk"_s, true}}), nullptr);
    EXPECT_EQ(text(u"optionsTitle"_s), u"Talk options"_s);
    EXPECT_FALSE(shown(u"recordOptions"_s));
    // The string form looks the signal up by name at run time, which works for a signal declared
    // in QML, where there is no C++ member to point to.
    QSignalSpy done(pane, SIGNAL(done()));
    window->requestActivate();
    waitUntil([&] { return window->isActive(); });
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }));
}

TEST_F(CloudViews, ReturnInTheContextStartsANewLine) {
    source->r = signedIn(Phase::ready);
    source->r.instructions = u"Names"_s;
    NotesModel& notes = localModel();
    ASSERT_NE(load(optionsUrl, {{u"notes"_s, QVariant::fromValue(&notes)}}), nullptr);
    presenter<CaptureOptionsView>("options")->setSource(source);
    QSignalSpy done(pane, SIGNAL(done()));
    window->requestActivate();
    waitUntil([&] { return window->isActive(); });
    // The named item wraps the real text area; keys go to the inner one, so that is the item which
    // must have the focus.
    auto* field = item(u"optionsInstructions"_s)->property("textArea").value<QQuickItem*>();
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    // Position 5 is the end of "Names", so the new line goes after the word and the readings
    // become "Names" followed by a line break.
    field->setProperty("cursorPosition", 5);
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return source->r.instructions == u"Names\n"_s; }));
    EXPECT_EQ(done.size(), 0) << "Return in the field is a new line, not Done";
}

// ---- Cloud recordings page ---------------------------------------------------------

TEST_F(CloudViews, RecordingsPageStates) {
    // The readings are left as constructed, so the page begins signed out and is then taken
    // through loading to empty without being loaded again.
    ASSERT_NE(loadWithSource<CloudRecordingsPageView>(pageUrl, "page", {}, {800, 500}, true), nullptr);
    EXPECT_TRUE(shown(u"cloudSessionsSignedOut"_s));
    QSignalSpy posted(view->commands(), &NotesWindowCommand::posted);
    click(u"cloudSessionsSignIn"_s);
    EXPECT_EQ(posted.value(0).value(0).toString(), NotesWindowCommand::showSignIn);

    source->update([](auto& r) {
        r.signedIn = true;
        // There are no rows yet in either state; the pending flag alone decides whether the page
        // says loading or empty.
        r.historyPending = true;
    });
    settle();
    EXPECT_TRUE(shown(u"cloudSessionsLoading"_s));
    source->update([](auto& r) { r.historyPending = false; });
    settle();
    ASSERT_TRUE(shown(u"cloudSessionsEmpty"_s));
    click(u"cloudSessionsNew"_s);
    EXPECT_EQ(model->section(), u"capture"_s);
}

TEST_F(CloudViews, RecordingsPageListsOpensAndRetries) {
    source->r = signedIn(Phase::ready);
    source->r.historyProblem = u"Cloud history repeated a page."_s;
    // The flag after the identifier tells whether the record could be read. The damaged one
    // becomes a problem line instead of a row, and problems are numbered on their own: it is
    // second among the records but is cloudProblem.0.
    source->r.liveRecords = {{u"a"_s, true, {}, u"Trip plans"_s, true, true, false, u"2026-12-26T09:00:00Z"_s},
                             {u"bad"_s, false, u"The live record is damaged."_s}};
    source->r.remoteSessions = {{u"s1"_s, u"2026-12-26T08:00:00Z"_s, u"failed"_s}};
    ASSERT_NE(loadWithSource<CloudRecordingsPageView>(pageUrl, "page", {}, {800, 500}, true), nullptr);
    EXPECT_TRUE(source->didRun(Operation::refreshHistory)) << "loaded when the page came on screen";
    ASSERT_TRUE(shown(u"cloudHistoryBanner"_s));
    EXPECT_EQ(item(u"cloudProblem.0"_s)->property("message").toString(), u"The live record is damaged."_s);
    ASSERT_TRUE(shown(u"row.live:a"_s));
    EXPECT_EQ(item(u"row.live:a"_s)->property("title").toString(), u"Trip plans"_s);
    EXPECT_TRUE(item(u"row.remote:s1"_s)->property("subtitle").toString().endsWith(u"Needs attention"_s));

    click(u"row.live:a"_s);
    ASSERT_TRUE(waitUntil([&] { return model->captureSurface() == CaptureSurface::record; }));
    ASSERT_EQ(source->selected.size(), 1u);
    EXPECT_EQ(source->selected[0], std::make_pair(Source::live, 0));

    // Two effects are checked with one change: the remote row stops opening, so the count of
    // selections stays at one, and the history is read a second time after the read on first
    // showing.
    source->update([](auto& r) { r.sessionConfirmed = false; });
    settle();
    click(u"row.remote:s1"_s);
    EXPECT_EQ(source->selected.size(), 1u) << "a remote row needs a confirmed account";
    EXPECT_EQ(std::count(source->ran.begin(), source->ran.end(), Operation::refreshHistory), 2)
        << "read again when the confirmation changed";

    source->ran.clear();
    click(u"cloudHistoryTryAgain"_s);
    ASSERT_TRUE(waitUntil([&] { return source->didRun(Operation::refreshHistory); }));
    // The account is confirmed before the history is asked for again, so the first entry is
    // checked as well as the presence of the refresh.
    EXPECT_EQ(source->ran.front(), Operation::confirmAccount);
    source->update([](auto& r) { r.loadingHistory = true; });
    settle();
    EXPECT_FALSE(item(u"cloudHistoryTryAgain"_s)->isEnabled());
}

// Over the running models: the page reads the account's recordings from the
// service when it comes on screen.
TEST_F(CloudViews, RecordingsPageOverTheRunningModels) {
    NotesModel& signedOut = cloudModel(std::nullopt);
    // No fixture source is set from here on, so the page works with the cloud recording model that
    // belongs to the notes model.
    view = std::make_unique<NotesWindowView>(signedOut);
    ASSERT_NE(load(pageUrl, {{u"window"_s, QVariant::fromValue(view.get())}}, {800, 500}, true), nullptr);
    EXPECT_TRUE(shown(u"cloudSessionsSignedOut"_s));
    // The view was built on the signed-out model, so the scene and then the view are let go before
    // another model is asked for.
    unload();
    view.reset();

    // This service cannot list record-mode sessions yet: the page says so
    // above the empty list.
    account.setIdentity(voiceIdentity());
    NotesModel& notes = cloudModel(voiceAccount());
    runTask(notes.restoreSession());
    ASSERT_TRUE(notes.sessionConfirmed());
    view = std::make_unique<NotesWindowView>(notes);
    ASSERT_NE(load(pageUrl, {{u"window"_s, QVariant::fromValue(view.get())}}, {800, 500}, true), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(u"cloudHistoryBanner"_s); }));
    // Without this check the comparison below would also hold if both texts were empty.
    EXPECT_FALSE(notes.cloudRecord().historyMessage().isEmpty());
    EXPECT_EQ(item(u"cloudHistoryBanner"_s)->property("message").toString(), notes.cloudRecord().historyMessage());
    // A list that could not be read is not reported as an empty one; that message waits for the
    // successful answer further down.
    EXPECT_FALSE(shown(u"cloudSessionsEmpty"_s));
    EXPECT_EQ(requestsTo("GET", "voice/sessions").size(), 1u);

    // Registered after the first request has failed, so Try again is the request that gets this
    // answer. The counts of requests run on: one before, two after.
    service.on("GET", "/api/v1/voice/sessions", [](const FakeService::Request&) {
        return FakeService::Response::json(200, R"({"sessions":[],"hasMore":false})");
    });
    click(u"cloudHistoryTryAgain"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"cloudSessionsEmpty"_s); }));
    EXPECT_EQ(requestsTo("GET", "voice/sessions").size(), 2u);
    click(u"cloudSessionsNew"_s);
    EXPECT_EQ(notes.section(), u"capture"_s);
}

// ---- Artefacts ----------------------------------------------------------------

class CloudArtefacts : public CloudViews, public testing::WithParamInterface<ArtefactAppearance> {
protected:
    // The appearance becomes part of what is saved, so one screen name gives a separate picture
    // for each parameter.
    void save(const char* name) { saveArtefact(window, u"capture"_s, QString::fromUtf8(name), GetParam()); }
};

TEST_P(CloudArtefacts, RenderForAPerson) {
    // Applied before the scenes are loaded, so they are built in that appearance from the start.
    GetParam().apply();
    localModel();
    struct PanelScreen {
        const char* name;
        std::function<CloudRecordReadings()> readings;
    };
    // The readings are made by functions, so each screen starts from fresh values and carries
    // nothing over from the one before.
    const PanelScreen panels[] = {
        {"cloud-panel-intro", [] { return CloudRecordReadings{}; }},
        {"cloud-panel-capturing",
         [] {
             auto r = signedIn(Phase::capturing);
             r.transcript = u"Remember to call Ana about the trip."_s;
             r.provisional = u"and book the"_s;
             r.holdSummary =
                 u"This recording holds up to 5 minutes (5 credits) until it ends; what it does not use is returned."_s;
             return r;
         }},
        {"cloud-panel-uploading", [] { return signedIn(Phase::uploading, u"Uploading the recording…"_s); }},
        {"cloud-panel-attention",
         [] {
             auto r = signedIn(Phase::attention, u"Cloud transcription is not available right now."_s);
             r.fallbackToLocalAvailable = true;
             r.creditsWarning = u"About 3 minutes of cloud voice left"_s;
             r.hasSnapshot = true;
             return r;
         }},
        {"cloud-panel-saved",
         [] {
             auto r = signedIn(Phase::saved, u"Saved to your cloud library."_s);
             r.notesSaved = true;
             r.transcript = u"Remember to call Ana about the trip."_s;
             r.history = {{u"b2"_s, {u"Trip plans"_s, u"Groceries"_s}, u"2026-12-26T10:15:00Z"_s, u"saved"_s, false},
                          {u"b1"_s, {u"Inbox"_s}, u"2026-12-25T09:00:00Z"_s, u"saved"_s, true}};
             r.hasMoreHistory = true;
             return r;
         }},
    };
    for (const auto& screen : panels) {
        SCOPED_TRACE(screen.name);
        source->r = screen.readings();
        // The microphone of this machine does not decide what these screens show.
        NotesWindowFixture fixture;
        fixture.microphone = NotesWindowFixture::Microphone::allowed;
        ASSERT_NE(loadWithSource<CloudRecordPanelView>(panelUrl, "view", fixture, {600, 520}), nullptr);
        save(screen.name);
    }

    source->r = signedIn(Phase::ready);
    source->r.instructions = u"Names: Ana, Dunmere. Vocabulary: sprint, backlog."_s;
    ASSERT_NE(load(optionsUrl, {{u"notes"_s, QVariant::fromValue(model.get())}}, {440, 360}, true), nullptr);
    presenter<CaptureOptionsView>("options")->setSource(source);
    save("options-sheet");
    // One character over the limit, so the sheet is drawn with its danger hint.
    source->r.instructions = QString(4001, u'a');
    // r was written without update(), so no change was signalled; setting the source again is what
    // brings the sheet to the new text.
    presenter<CaptureOptionsView>("options")->setSource(source);
    save("options-sheet-too-long");

    struct PageScreen {
        const char* name;
        std::function<CloudRecordReadings()> readings;
    };
    const PageScreen pages[] = {
        {"cloud-recordings-signed-out", [] { return CloudRecordReadings{}; }},
        {"cloud-recordings-loading",
         [] {
             auto r = signedIn(Phase::ready);
             r.historyPending = true;
             return r;
         }},
        {"cloud-recordings-empty", [] { return signedIn(Phase::ready); }},
        {"cloud-recordings-list",
         [] {
             auto r = signedIn(Phase::ready);
             // Ten minutes before the run instead of a fixed date, so the list is drawn with
             // recent rows beside the ones dated in November.
             const QString today = QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODate);
             r.historyProblem = u"Cloud history repeated a page."_s;
             // Three shapes of a live record: one with a title, one without, and one that could
             // not be read and gives no reason.
             r.liveRecords = {{u"a"_s, true, {}, u"Trip plans"_s, true, true, false, today},
                              {u"b"_s, true, {}, {}, false, true, true, today},
                              {u"bad"_s, false, std::nullopt}};
             // Names s2, which is also the identifier of a remote session below, so the list is
             // drawn with a recording present on both sides. The session s3 adds a time that
             // cannot be parsed.
             r.localSessions = {{u"j"_s, true, {}, u"2026-11-02T08:00:00Z"_s, true, false, u"s2"_s}};
             r.remoteSessions = {{u"s1"_s, u"2026-11-02T07:00:00Z"_s, u"failed"_s},
                                 {u"s2"_s, u"2026-11-02T08:00:00Z"_s, u"completed"_s},
                                 {u"s3"_s, u"not a date"_s, u"completed"_s}};
             return r;
         }},
    };
    for (const auto& screen : pages) {
        SCOPED_TRACE(screen.name);
        source->r = screen.readings();
        ASSERT_NE(loadWithSource<CloudRecordingsPageView>(pageUrl, "page", {}, {800, 520}, true), nullptr);
        // Saved before the texts are checked, so the picture is there to look at when the check
        // fails.
        save(screen.name);
        // The rows' captions (time, status, ending) read as the rest of the page does.
        expectReadableTexts(window, std::string(GetParam().name) + " · " + screen.name);
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances, CloudArtefacts, testing::ValuesIn(artefactAppearances()), appearanceName);

} // namespace
