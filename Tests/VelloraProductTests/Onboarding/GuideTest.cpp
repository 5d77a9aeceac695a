/*
 * Drives the first-run guide through a loaded window, clicking controls by their object names and
 * checking the texts and the presenter behind them. The steps run from welcome over microphone and
 * models to done, and finishing stores a completion mark and leaves for another screen. Most tests
 * set up the fake microphone or the service's answers and then walk there; others pin a step or a
 * state in a NotesWindowFixture. Such a fixture, like the microphone's starting state, is set
 * before load(), since the window opens with it. Downloads and screen changes finish later, so
 * they are waited for.
 */
#include "OnboardingTestSupport.h"

#include "AccessibilityEvents.h"

#include "VelloraProduct/Presenters/Onboarding/OnboardingView.h"
#include "VelloraPlatform/SoundSettings.h"

#include <QAccessible>
#include <QDir>
#include <functional>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Looks the guide up in the window on every call instead of keeping a pointer, because a test may
// close the window and load another.
class Guide : public WindowFixture {
protected:
    OnboardingView* guide() const {
        QObject* screen = findByName(window, u"onboarding"_s);
        // Null once the guide's screen is gone, so tests use it only while the onboarding screen
        // is up.
        return screen ? screen->property("guide").value<OnboardingView*>() : nullptr;
    }
    QString heading() const { return text(u"headingTitle"_s); }
};

TEST_F(Guide, EveryStepByClicksWithTheModelDownloadedOnTheWay) {
    NotesModel& notes = makeModel();
    ASSERT_NE(load(notes), nullptr);
    ASSERT_EQ(view->screen(), u"onboarding"_s);
    EXPECT_EQ(heading(), u"Welcome to Vellora Dev"_s);
    // The first step has nothing before it, so Back first appears on the microphone step.
    EXPECT_FALSE(shown(u"onboarding:back"_s));
    EXPECT_EQ(guide()->dotsLabel(), u"Step 1 of 4"_s);
    saveAppearances(u"onboarding"_s, u"welcome"_s);

    click(u"onboarding:getStarted"_s);
    ASSERT_EQ(guide()->step(), OnboardingStep::microphone);
    EXPECT_EQ(heading(), u"Microphone Ready"_s);
    EXPECT_TRUE(shown(u"onboarding:back"_s));
    saveAppearances(u"onboarding"_s, u"microphone-allowed"_s);

    click(u"onboarding:continue"_s);
    ASSERT_EQ(guide()->step(), OnboardingStep::models);
    // The guide checked the models when it appeared: nothing is installed.
    ASSERT_TRUE(waitUntil([&] { return shown(u"modelCard:download"_s); }));
    EXPECT_EQ(text(u"modelCardTitle"_s), u"Fast speech model"_s);
    EXPECT_EQ(text(u"modelCard:download"_s), u"Download · 1 MB"_s);
    EXPECT_TRUE(shown(u"onboarding:skipForNow"_s));
    EXPECT_EQ(text(u"modelsLater"_s), u"Skip it now and set it up later in Settings → Models."_s);
    saveAppearances(u"onboarding"_s, u"models-notInstalled"_s);
    // The page names its settings places one way: "Settings → Models".
    QStringList places;
    // A std::function, because a plain lambda cannot call itself by name. It visits the whole tree
    // of items, hidden ones too, but collects only texts that are on show.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        // An item without a text property gives an empty string here and is passed over.
        const QString text = at->property("text").toString();
        if (isShown(at) && text.contains(u"Settings "_s)) places << text;
        for (QQuickItem* child : at->childItems()) walk(child);
    };
    walk(window->contentItem());
    // Without this the loop below would also pass on a page that names no settings place at all.
    EXPECT_FALSE(places.isEmpty());
    for (const QString& place : places) EXPECT_FALSE(place.contains(u"\u203A"_s)) << place.toStdString();

    // The host answers after a while, so the running download is seen.
    FakeService::Response slow;
    slow.contentType = "application/octet-stream";
    slow.body = *fastBytes;
    // The download stays at 0% for 1.5 seconds, long enough to see Cancel and the progress text
    // before the bytes arrive.
    slow.delay = std::chrono::milliseconds(1500);
    service.respondOnce("GET", fast.source().path().toStdString(), slow);
    click(u"modelCard:download"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"modelCard:cancel"_s); }));
    EXPECT_EQ(text(u"modelProgressText"_s), u"0% of 1 MB · Keeps downloading if you continue"_s);
    EXPECT_TRUE(shown(u"onboarding:continue"_s)) << "a running download offers Continue";
    saveAppearances(u"onboarding"_s, u"models-downloading"_s);
    // The limit covers the delayed answer and the installation after it; on a timeout the model's
    // own status is printed.
    ASSERT_TRUE(waitUntil([&] { return shown(u"modelInstalled"_s); }, std::chrono::seconds(20)))
        << notes.voice().modelStatus().toStdString();
    EXPECT_TRUE(notes.voice().modelReady());
    // Nothing is left to skip once the model is installed.
    EXPECT_EQ(text(u"modelsLater"_s), u"You can change it later in Settings → Models."_s);
    saveAppearances(u"onboarding"_s, u"models-ready"_s);

    click(u"onboarding:continue"_s);
    ASSERT_EQ(guide()->step(), OnboardingStep::done);
    EXPECT_EQ(heading(), u"You’re Ready to Record"_s);
    EXPECT_EQ(guide()->dotsLabel(), u"Step 4 of 4"_s);
    // The summary says what was checked: nothing is allowed on this desktop.
    QAccessibleInterface* summary = QAccessible::queryAccessibleInterface(item(u"summary:Microphone"_s));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->text(QAccessible::Name), u"Microphone: Found and opened"_s);
    saveAppearances(u"onboarding"_s, u"done-ready"_s);

    // Moves off the capture page first, so that finding the section on "capture" afterwards is the
    // work of the start button.
    notes.navigation().setSection(u"notes"_s);
    click(u"onboarding:startSession"_s);
    ASSERT_TRUE(waitUntil([&] { return view->screen() == u"workspace"_s; }));
    EXPECT_EQ(notes.section(), u"capture"_s);
    // The guide is marked as finished under this key with the number 1, stored as a 64-bit value.
    EXPECT_EQ(defaults->value(completionKey()), QVariant(qlonglong(1)));
}

TEST_F(Guide, BackAndSkipForNowMoveOneStep) {
    NotesModel& notes = makeModel();
    // A microphone that does not open makes the page offer "Skip for now" in place of Continue,
    // which the last click needs.
    microphone.setAccess(MicrophoneAccess::denied);
    ASSERT_NE(load(notes), nullptr);
    click(u"onboarding:getStarted"_s);
    click(u"onboarding:back"_s);
    EXPECT_EQ(guide()->step(), OnboardingStep::welcome);
    click(u"onboarding:getStarted"_s);
    click(u"onboarding:skipForNow"_s);
    // Skipping the microphone leads to the models step, not to the end of the guide.
    EXPECT_EQ(guide()->step(), OnboardingStep::models);
}

// The step a screen reader reads in the footer ("Step 2 of 4") is outlined
// over the height of the footer's buttons, not over the dots alone.
TEST_F(Guide, TheStepIsReadOverTheHeightOfTheFooter) {
    AccessibilityEvents reader;
    NotesModel& notes = makeModel();
    ASSERT_NE(load(notes), nullptr);
    click(u"onboarding:getStarted"_s);
    ASSERT_EQ(guide()->step(), OnboardingStep::microphone);
    QAccessibleInterface* step = QAccessible::queryAccessibleInterface(item(u"stepDots"_s));
    QAccessibleInterface* back = QAccessible::queryAccessibleInterface(item(u"onboarding:back"_s));
    ASSERT_TRUE(step && back);
    EXPECT_EQ(step->text(QAccessible::Name), u"Step 2 of 4"_s);
    EXPECT_GE(step->rect().height(), back->rect().height()) << step->rect().width() << " x " << step->rect().height();
    // The taller outline must still be at least as wide as it is high, as fits a row of dots.
    EXPECT_GE(step->rect().width(), step->rect().height());
}

// The texts the guide shows that speak of a permission, which this system
// has none of for a microphone.
QStringList permissionWords(QQuickItem* at) {
    QStringList found;
    // Joins the three properties a control or banner may carry its words in; one that an item
    // lacks adds nothing.
    const QString text = at->property("text").toString() + at->property("title").toString() + at->property("message").toString();
    // The comparison minds case, hence two spellings of "access is off". The whole text is
    // collected, once for each phrase it contains, so a failed test shows what was said.
    for (const QString& word : {u"Access Is Off"_s, u"access is off"_s, u"blocking"_s, u"Privacy"_s, u"switch on"_s})
        if (isShown(at) && text.contains(word)) found << text;
    // Goes on below hidden items as well; each child is judged by its own visibility.
    for (QQuickItem* child : at->childItems()) found << permissionWords(child);
    return found;
}

TEST_F(Guide, WithoutAMicrophoneTheGuideSaysNoneWasFound) {
    NotesModel& notes = makeModel();
    // No input at all, unlike a denied one: the heading, the banner and the summary each have
    // other words for it.
    microphone.unplug();
    ASSERT_NE(load(notes), nullptr);
    click(u"onboarding:getStarted"_s);
    EXPECT_EQ(heading(), u"No Microphone Found"_s);
    EXPECT_EQ(text(u"headingMessage"_s), u"This computer has no microphone connected, so Record cannot hear you yet. Writing "
                                         u"and organizing notes still works."_s);
    ASSERT_TRUE(shown(u"microphoneOffBanner"_s));
    EXPECT_EQ(item(u"microphoneOffBanner"_s)->property("title").toString(), u"Connect a microphone"_s);
    EXPECT_EQ(item(u"microphoneOffBanner"_s)->property("message").toString(),
              u"Plug in a microphone or headset, or choose an input in your system's Sound settings, under Input. Then check "
              u"again."_s);
    // An empty list means that no visible text on the page speaks of a permission.
    EXPECT_EQ(permissionWords(window->contentItem()), QStringList());
    EXPECT_TRUE(shown(u"microphoneCheckAgain"_s));
    saveAppearances(u"onboarding"_s, u"microphone-missing"_s);
    click(u"onboarding:skipForNow"_s);
    // The first skip leaves the microphone step and this one the models step, so the summary is
    // reached with neither set up.
    click(u"onboarding:skipForNow"_s);
    ASSERT_EQ(guide()->step(), OnboardingStep::done);
    EXPECT_EQ(guide()->summary()[0].text, u"No microphone found"_s);
}

// An input exists but does not open: never a permission either.
TEST_F(Guide, AMicrophoneThatDoesNotOpenShowsWhereToCheckItAndCheckAgainReadsIt) {
    NotesModel& notes = makeModel();
    microphone.setAccess(MicrophoneAccess::denied);
    ASSERT_NE(load(notes), nullptr);
    click(u"onboarding:getStarted"_s);
    EXPECT_EQ(heading(), u"Microphone Unavailable"_s);
    EXPECT_EQ(text(u"headingMessage"_s), u"The microphone could not be opened, so Record cannot hear you yet."_s);
    EXPECT_TRUE(shown(u"microphoneOffBanner"_s));
    EXPECT_EQ(item(u"microphoneOffBanner"_s)->property("message").toString(),
              u"Choose a working input in your system's Sound settings, under Input, then return here and check again."_s);
    EXPECT_EQ(permissionWords(window->contentItem()), QStringList());
    EXPECT_EQ(item(u"microphoneOffBanner"_s)->property("title").toString(), u"Check the input in Sound settings"_s);
    // Compared with what this desktop reports and not with a fixed value, since a machine without
    // sound settings to open must not show the button.
    EXPECT_EQ(shown(u"openMicrophoneSettings"_s), DesktopSoundSettings().available());
    // It opens the desktop's sound settings, not Vellora's own.
    EXPECT_EQ(item(u"openMicrophoneSettings"_s)->property("text").toString(), u"Open Sound Settings"_s);
    EXPECT_TRUE(shown(u"onboarding:skipForNow"_s));
    EXPECT_FALSE(shown(u"onboarding:continue"_s));
    saveAppearances(u"onboarding"_s, u"microphone-denied"_s);

    microphone.setAccess(MicrophoneAccess::allowed);
    // The input opens from now on; checking again makes the page read it anew, and Continue takes
    // the place of "Skip for now".
    click(u"microphoneCheckAgain"_s);
    EXPECT_EQ(heading(), u"Microphone Ready"_s);
    EXPECT_TRUE(shown(u"onboarding:continue"_s));
}

// The model host refuses the download: the card offers it again and the
// models folder keeps no partial file of it.
TEST_F(Guide, AFailedModelDownloadLeavesNoPartialFile) {
    NotesModel& notes = makeModel();
    ASSERT_NE(load(notes), nullptr);
    click(u"onboarding:getStarted"_s);
    click(u"onboarding:continue"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"modelCard:download"_s); }));
    service.respondOnce("GET", fast.source().path().toStdString(), FakeService::Response::json(503, "{}"));
    click(u"modelCard:download"_s);
    // Both halves are needed: "not downloading" is also true before the download has begun, and
    // only the recorded failure shows that it has ended.
    ASSERT_TRUE(
        waitUntil([&] { return !notes.voice().isDownloading() && notes.voice().downloadFailure(); }, std::chrono::seconds(20)))
        << notes.voice().modelStatus().toStdString();
    // Hidden and system entries are listed too, so a partial file under a dot name cannot slip
    // through.
    EXPECT_EQ(QDir(modelFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    EXPECT_FALSE(notes.voice().modelReady());
}

TEST_F(Guide, AllowMicrophoneAsksAndMovesOnOnceAllowed) {
    NotesModel& notes = makeModel();
    // Never asked: only a forced state shows it here.
    NotesWindowFixture fixture;
    fixture.microphone = NotesWindowFixture::Microphone::notRequested;
    ASSERT_NE(load(notes, fixture), nullptr);
    click(u"onboarding:getStarted"_s);
    EXPECT_EQ(heading(), u"Allow the Microphone"_s);
    saveAppearances(u"onboarding"_s, u"microphone-notRequested"_s);
    click(u"onboarding:allowMicrophone"_s);
    // The answer is read from the input, which allows it: the guide goes on.
    EXPECT_TRUE(waitUntil([&] { return guide()->step() == OnboardingStep::models; }));
    EXPECT_FALSE(guide()->requesting());
}

TEST_F(Guide, ForcedStatesShowEachCardState) {
    NotesModel& notes = makeModel();
    using Kind = OnboardingModelState::Kind;
    struct Forced {
        const char* name;
        OnboardingModelState speech;
        SystemCapabilities mac;
    };
    // 16ull << 30 is 17,179,869,184; the suffix matters, as the shift would overflow a 32-bit int.
    // The shortOfSpace row differs from this in the third value alone, 1000 in place of
    // 500,000,000,000.
    const SystemCapabilities roomy{16ull << 30, true, 500'000'000'000, 6};
    // Verifying has to stay the last row: its window is still open after the loop, and the final
    // check reads its text.
    const std::vector<Forced> states{
        {"checking", OnboardingModelState::of(Kind::checking), roomy},
        {"cancelling", OnboardingModelState::of(Kind::cancelling), roomy},
        {"paused",
         OnboardingModelState::note(u"Download paused. It resumes where it stopped; your recordings and notes were kept."_s),
         roomy},
        {"problem",
         OnboardingModelState::problem(
             u"The speech model download stopped. Check your connection and try again; it resumes where it stopped."_s),
         roomy},
        {"shortOfSpace", OnboardingModelState::of(Kind::notInstalled), {16ull << 30, true, 1000, 6}},
        {"intel", OnboardingModelState::of(Kind::notInstalled), {16ull << 30, false, std::nullopt, 6}},
        {"downloading", OnboardingModelState::downloading(0.427), roomy},
        {"verifying", OnboardingModelState::downloading(1.0), roomy},
    };
    for (const Forced& state : states) {
        SCOPED_TRACE(state.name);
        // Each state gets a window of its own, because the pinned state is handed over when the
        // window loads.
        closeWindow();
        NotesWindowFixture fixture;
        fixture.onboarding =
            std::make_shared<const PinnedOnboarding>(PinnedOnboarding{OnboardingStep::models, state.speech, state.mac});
        ASSERT_NE(load(notes, fixture), nullptr);
        ASSERT_EQ(guide()->step(), OnboardingStep::models);
        // Forced: the machine is not measured again.
        EXPECT_EQ(guide()->mac(), state.mac);
        saveAppearances(u"onboarding"_s, u"models-"_s + QString::fromLatin1(state.name));
    }
    // A fraction of 1.0 is shown as verifying and not as "100%": the bytes are all there, but the
    // files are still being checked.
    EXPECT_EQ(text(u"modelProgressText"_s), u"Verifying model files…"_s);
}

TEST_F(Guide, TheFinishPageSumsUpWhatIsMissing) {
    NotesModel& notes = makeModel();
    NotesWindowFixture fixture;
    fixture.microphone = NotesWindowFixture::Microphone::denied;
    fixture.onboarding = std::make_shared<const PinnedOnboarding>(PinnedOnboarding{
        OnboardingStep::done, OnboardingModelState::downloading(0.379), {16ull << 30, true, 500'000'000'000, 6}});
    ASSERT_NE(load(notes, fixture), nullptr);
    EXPECT_EQ(heading(), u"Setup Can Finish Later"_s);
    const auto rows = guide()->summary();
    // The three rows, for microphone, speech model and Talk, are read by index, so their number is
    // asserted first.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].text, u"Could not be opened"_s);
    // The share is cut off, not rounded: 0.379 is 37.9%, shown as 37%, so the page never claims
    // more than has arrived.
    EXPECT_EQ(rows[1].text, u"Downloading · 37%"_s);
    EXPECT_EQ(rows[2].text, u"Talk runs in the cloud with Pro, after you sign in"_s);
    saveAppearances(u"onboarding"_s, u"done-notReady"_s);
}

TEST_F(Guide, WriteANoteInsteadEndsTheGuideBeforeTheNoteExists) {
    NotesModel& notes = makeModel();
    NotesWindowFixture fixture;
    fixture.onboarding = std::make_shared<const PinnedOnboarding>(
        PinnedOnboarding{OnboardingStep::done, OnboardingModelState::of(OnboardingModelState::Kind::notInstalled), {}});
    ASSERT_NE(load(notes, fixture), nullptr);
    notes.navigation().setSection(u"notes"_s);
    // Lets the model come to rest after the section change, so that the note to come is the work
    // of the click and no load is still running.
    ASSERT_TRUE(waitUntil([&] { return !notes.busy() && !notes.loading(); }));
    std::optional<QString> screenWhenNoteAppeared;
    const auto noteAppeared = [&] {
        // Runs inside the signal and so reads the screen at the very moment the first note is
        // there. Later signals must not overwrite that reading, hence the second condition.
        if (!notes.notes().empty() && !screenWhenNoteAppeared) screenWhenNoteAppeared = view->screen();
    };
    // A made note joins the list as one more note; a load replaces the list.
    QObject::connect(&notes.library(), &LibraryDrafts::notesChanged, view.get(), noteAppeared);
    QObject::connect(&notes.library(), &LibraryDrafts::noteChanged, view.get(), noteAppeared);
    click(u"onboarding:writeNote"_s);
    ASSERT_TRUE(waitUntil([&] { return !notes.notes().empty(); }))
        << notes.busy() << notes.accountBusy() << notes.labelBusy() << " " << notes.message().toStdString() << " "
        << view->screen().toStdString();
    // Had the note been made first, the screen read at that moment would still be "onboarding".
    EXPECT_EQ(screenWhenNoteAppeared, std::optional(u"workspace"_s));
    // The new note is also the selected one, so the user lands in it and not on the bare list.
    EXPECT_EQ(notes.selection(), std::optional(notes.notes().front().id));
    EXPECT_EQ(defaults->value(completionKey()), QVariant(qlonglong(1)));
}

TEST_F(Guide, AFirstSessionInTheCloudWithoutAnAccountShowsTheSignInLanding) {
    NotesModel& notes = makeModel(true);
    NotesWindowFixture fixture;
    fixture.onboarding = std::make_shared<const PinnedOnboarding>(
        PinnedOnboarding{OnboardingStep::models, OnboardingModelState::of(OnboardingModelState::Kind::notInstalled), {}});
    ASSERT_NE(load(notes, fixture), nullptr);
    EXPECT_TRUE(shown(u"cloudModelBanner"_s));
    EXPECT_FALSE(shown(u"modelCard"_s));
    saveAppearances(u"onboarding"_s, u"models-cloud"_s);
    click(u"onboarding:skipForNow"_s);
    // Noted before the click, as here the section must not move: with no account there is no
    // session to start, and the sign-in landing comes first.
    const QString before = notes.section();
    click(u"onboarding:startSession"_s);
    ASSERT_TRUE(waitUntil([&] { return view->screen() != u"onboarding"_s; }));
    EXPECT_EQ(view->screen(), u"landing"_s);
    EXPECT_EQ(notes.section(), before);
}

TEST_F(Guide, ShowOnboardingIsIgnoredWhileVoiceWorkRunsAndShowsTheGuideOtherwise) {
    // The speech model runs in a sandboxed process; where no sandbox can be made the test cannot
    // record, so it is skipped and not failed.
    if (!LocalWhisperProcess::sandboxAvailable()) GTEST_SKIP() << "bubblewrap cannot create namespaces here";
    // With the guide marked as finished the window opens on the workspace, where the command can
    // be tried.
    completeGuide();
    NotesModel& notes = makeModel();
    install(fast, *fastBytes);
    ASSERT_NE(load(notes), nullptr);
    ASSERT_EQ(view->screen(), u"workspace"_s);
    // The installed files have to be checked before the model counts as ready.
    runTask(notes.voice().checkModel());
    ASSERT_TRUE(notes.voice().modelReady()) << notes.voice().modelStatus().toStdString();

    runTask(notes.voice().start());
    ASSERT_TRUE(notes.voice().isBusy()) << notes.voice().status().toStdString();
    view->commands()->post(NotesWindowCommand::showOnboarding);
    // Gives the window time to act on the command, so that staying on the workspace means it was
    // ignored and not merely late.
    settle();
    EXPECT_EQ(view->screen(), u"workspace"_s);
    runTask(notes.voice().stop(), std::chrono::seconds(30));
    // Work can go on after stop() has returned, and the command would be ignored again while any
    // of it runs.
    ASSERT_TRUE(waitUntil([&] { return !notes.voice().isBusy(); }, std::chrono::seconds(30)));

    view->commands()->post(NotesWindowCommand::showOnboarding);
    ASSERT_TRUE(waitUntil([&] { return shown(u"welcomePage"_s); }));
    // Shown again, the guide starts from the first step, although it had been finished before.
    EXPECT_EQ(guide()->step(), OnboardingStep::welcome);
}

} // namespace
