/*
 * Puts the capture page, the record panel and the compact window offscreen into chosen recording
 * stages and checks what they show, save and tell a screen reader. A test makes a notes model,
 * loads the window over it with a NotesWindowFixture stating the stage, microphone and library,
 * then clicks or sets the navigation and reads items by name. Two tests build the page's object
 * without a window, to follow a save more closely. The last suite draws a table of screens in each
 * appearance. Window and model are shared fixture state, so loops close the window before they
 * drop the model.
 */
#include "CaptureViewHost.h"
#include "VelloraProductTests/Window/WindowTestSupport.h"

#include "AccessibilityEvents.h"
#include "Artefacts.h"
#include "DrawnPixels.h"
#include "QmlTestSupport.h"
#include "TestCases.h"

#include "VelloraProduct/Presenters/Capture/CapturePageView.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"
#include "VelloraProduct/qml/Design/DesignPalette.h"

#include <QAccessible>
#include <functional>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Builds a local recording frozen in one stage, so no microphone or transcription has to run. Time
// and meter levels are fixed; callers vary the phase and the words, and pass modelReady as false
// to bring up the speech model banner as well.
NotesWindowFixture recordIn(VoiceCaptureModel::Phase phase, QString status, QString transcript = {}, QString preview = {},
                            bool modelReady = true) {
    NotesWindowFixture fixture;
    // The values are matched by position, so they must stay in the order in which Record declares
    // its members.
    fixture.record = NotesWindowFixture::Record{phase,
                                                u"01:24"_s,
                                                std::move(status),
                                                {0.1, 0.3, 0.6, 0.4, 0.8, 0.5, 0.2, 0.7, 0.3},
                                                std::move(transcript),
                                                std::move(preview),
                                                modelReady};
    return fixture;
}

// The main window offscreen on the capture page of a real notes model.
class CaptureWindow : public LoadedWindowOn<WindowControllerFixture> {
protected:
    QQuickWindow* load(NotesModel& notes, NotesWindowFixture fixture = {}, QSize size = {1000, 640}) {
        // Closing first lets a test call load() twice. The section is set before the new window
        // exists, so the window opens on the capture page instead of changing to it.
        closeWindow();
        notes.navigation().setSection(u"capture"_s);
        return LoadedWindowOn::load(notes, std::move(fixture), size);
    }

    // The page's view object, through its meta-object as QML sees it.
    QObject* pageView() const {
        // Null when the page is not loaded. The draft helpers below use the result unchecked, so
        // they need a window that has the page.
        auto* pageItem = item(u"capturePage"_s);
        return pageItem ? pageItem->property("page").value<QObject*>() : nullptr;
    }
    QString draft() const { return pageView()->property("draft").toString(); }
    void setDraft(const QString& text) { pageView()->setProperty("draft", text); }
    void saveDraft() { QMetaObject::invokeMethod(pageView(), "saveDraft"); }
};

TEST_F(CaptureWindow, LocalPageShowsTheEmptyStateAndRecord) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes), nullptr);
    ASSERT_TRUE(shown(u"capturePage"_s));
    EXPECT_TRUE(shown(u"captureEmpty"_s));
    EXPECT_EQ(item(u"captureEmpty"_s)->property("message").toString(),
              u"Record a thought and it becomes a note. Everything stays on this computer."_s);
    EXPECT_EQ(text(u"primaryAction"_s), u"Record"_s);
    EXPECT_TRUE(shown(u"modeSwitch"_s));
    EXPECT_TRUE(shown(u"languagePicker"_s));
    // The local library needs no account, so the empty state must not offer a sign-in.
    EXPECT_FALSE(shown(u"emptySignIn"_s));
    // With an empty field the hint names the recording shortcut; once something is typed it speaks
    // of Return instead.
    EXPECT_EQ(text(u"composerHint"_s), u"Ctrl+Shift+R"_s);
}

TEST_F(CaptureWindow, ModeSwitchToTalkShowsSeeProAndBackHidesATalkSurface) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes), nullptr);
    click(u"segment.talk"_s);
    // One click has to move both the model's mode and the page: the button's text, the language
    // picker and the intro are checked against the same switch.
    EXPECT_EQ(notes.voice().mode(), VoiceSessionMode::talk);
    EXPECT_EQ(text(u"primaryAction"_s), u"See Pro"_s);
    EXPECT_FALSE(shown(u"languagePicker"_s));
    EXPECT_TRUE(shown(u"talkIntro"_s));
    click(u"primaryAction"_s);
    EXPECT_TRUE(view->showingPlans()) << "See Pro opens the plans sheet";
    // The plans sheet is closed again so that it does not lie over the mode switch clicked below.
    view->setShowingPlans(false);
    settle();
    // The talk surface is opened through the navigation, as no talk session runs here. Switching
    // back to Record has to hide it, or the page would go on showing talk in record mode.
    notes.navigation().setCaptureSurface(CaptureSurface::talk);
    click(u"segment.record"_s);
    EXPECT_EQ(notes.voice().mode(), VoiceSessionMode::record);
    EXPECT_EQ(notes.captureSurface(), CaptureSurface::hidden);
}

TEST_F(CaptureWindow, FailedRecordingShowsItsPanelAndCloseHidesIt) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes, recordIn(VoiceCaptureModel::Phase::failed, u"The microphone stopped."_s)), nullptr);
    ASSERT_TRUE(shown(u"recordPanel"_s));
    EXPECT_EQ(text(u"recordStatus"_s), u"The microphone stopped."_s);
    // The fixture's "01:24" is shown without its leading zero.
    EXPECT_EQ(text(u"recordTimer"_s), u"1:24"_s);
    EXPECT_TRUE(shown(u"closePanel"_s));
    EXPECT_FALSE(shown(u"retryRecording"_s)) << "no session was kept";
    // The stage still carries its nine levels, so the meter is hidden because of the phase and not
    // for want of data.
    EXPECT_FALSE(shown(u"recordMeter"_s));
}

// What a screen reader hears of the live words: before anything is heard the
// stand-in is a status, not words being transcribed.
TEST_F(CaptureWindow, LiveWordsReadAsTheyAreShown) {
    const auto heard = [&](const QString& name) {
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(item(name));
        // Without an accessible interface the result is empty, so the comparison fails with a
        // message instead of the test crashing.
        return access ? access->text(QAccessible::Name) : QString();
    };
    struct Case {
        const char* name;
        QString transcript;
        QString preview;
        QString shownPartial;
        QString heard;
    };
    // Settled words come first and are read plainly; only the words still in progress get the
    // prefix. With "Buy milk." settled and "and call" in progress, the partial words shown are
    // "and call" and the reader hears "Buy milk. Being transcribed: and call". With neither,
    // "Listening…" is read without the prefix.
    const Case cases[] = {
        {"NothingHeardYet", {}, {}, u"Listening…"_s, u"Listening…"_s},
        {"Preview", {}, u"buy milk and"_s, u"buy milk and"_s, u"Being transcribed: buy milk and"_s},
        {"Both", u"Buy milk."_s, u"and call"_s, u"and call"_s, u"Buy milk. Being transcribed: and call"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotesModel& notes = localModel();
        // Both stages are built in each round, and the row's transcript picks one: rows without
        // settled words run as a local recording, the row with them as a cloud one.
        NotesWindowFixture local = recordIn(VoiceCaptureModel::Phase::capturing, u"Recording"_s, {}, c.preview);
        NotesWindowFixture cloud;
        cloud.cloudLibrary = true;
        cloud.cloudRecord = CloudRecordStage{CloudRecordStage::Phase::capturing, u"00:42"_s, {}, {0.2}, c.transcript, c.preview};
        // A recording in progress is followed in the compact window.
        ASSERT_NE(load(notes, c.transcript.isEmpty() ? local : cloud), nullptr);
        notes.navigation().setWindowLayout(WindowLayout::compactFor(CaptureKind::record));
        settle();
        ASSERT_TRUE(shown(u"compactCaptureView"_s));
        EXPECT_EQ(item(u"compactWords"_s)->property("partialWords").toString(), c.shownPartial);
        EXPECT_EQ(heard(u"compactWords"_s), c.heard);
        // The window goes before the model it reads. Dropping the model then gives the next row a
        // new one, with no layout or words left over from this row.
        closeWindow();
        model.reset();
    }
}

TEST_F(CaptureWindow, ComposerReturnSavesTheTrimmedTextAndBlankDoesNothing) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes), nullptr);
    // Counts are compared with this starting value, so the test does not depend on how many notes
    // the model begins with.
    const auto before = notes.notes().size();
    click(u"composerField"_s);
    type(u"   "_s);
    // Three spaces already switch the hint, although Return will not save them: the hint follows
    // whether there is text, not whether it is blank.
    EXPECT_EQ(text(u"composerHint"_s), u"Return to save"_s);
    key(Qt::Key_Return);
    EXPECT_EQ(notes.notes().size(), before) << "blank text saves nothing";
    EXPECT_EQ(draft(), u"   "_s);
    // Typing goes on behind the three spaces that the refused save left in place, so the field
    // holds blanks on both sides of the words when Return is pressed.
    type(u"Call Ana about the trip  "_s);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return notes.notes().size() == before + 1; }));
    EXPECT_EQ(notes.notes().front().body().trimmed(), u"Call Ana about the trip"_s);
    // The new note is selected: the window shows it in place of the page.
    EXPECT_EQ(notes.selection(), std::optional(notes.notes().front().id));
}

TEST_F(CaptureWindow, NewNoteCreatesAnEmptyNote) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes), nullptr);
    const auto before = notes.notes().size();
    click(u"newNote"_s);
    // The note is created after the click returns, so the count is waited for; the new note is
    // then the first in the list.
    ASSERT_TRUE(waitUntil([&] { return notes.notes().size() == before + 1; }));
    EXPECT_TRUE(notes.notes().front().body().trimmed().isEmpty());
}

// The page's own object, without its view: the save's continuation clears
// only the text it submitted, and outlives a page that went away.
TEST_F(CaptureWindow, TextTypedWhileTheNoteIsSavedStays) {
    NotesModel& notes = localModel();
    // The view is kept in the fixture and so outlives the page objects below that point to it. No
    // QML is loaded, which leaves the page's draft in the test's hands alone.
    view = std::make_unique<NotesWindowView>(notes);
    CapturePageView page;
    page.setWindow(view.get());
    page.setDraft(u"First thought"_s);
    page.saveDraft();
    // No events run between the save and this line, so the text changes while the save is still
    // under way.
    page.setDraft(u"First thought, and more"_s);
    ASSERT_TRUE(waitUntil([&] { return notes.notes().size() == 1; }));
    // Gives the save's continuation time to run, so a wrong clearing would be seen by the next
    // check.
    settle();
    EXPECT_EQ(page.draft(), u"First thought, and more"_s);
    // Nothing is typed after this save, so the text still equals what was submitted and is
    // cleared. It makes a second note rather than changing the first.
    page.saveDraft();
    ASSERT_TRUE(waitUntil([&] { return page.draft().isEmpty(); })) << "unchanged text is cleared once saved";
    EXPECT_EQ(notes.notes().size(), 2u);
    {
        // The page is destroyed at the end of this block with its save still pending; the third
        // note must arrive all the same.
        CapturePageView gone;
        gone.setWindow(view.get());
        gone.setDraft(u"Said and left"_s);
        gone.saveDraft();
    }
    ASSERT_TRUE(waitUntil([&] { return notes.notes().size() == 3; }));
}

TEST_F(CaptureWindow, SignedOutCloudLibraryOffersSignInAndSavesNothing) {
    // Without an account there is nowhere to save to, so the page has to disable its actions
    // instead of failing after a press.
    NotesModel& notes = cloudModel(std::nullopt);
    view = std::make_unique<NotesWindowView>(notes);
    CapturePageView page;
    page.setWindow(view.get());
    EXPECT_TRUE(page.cloudSignedOut());
    EXPECT_FALSE(page.newNoteEnabled());
    EXPECT_FALSE(page.languageShown());
    EXPECT_EQ(page.primary().enabled, false);
    page.setDraft(u"A thought"_s);
    page.saveDraft();
    // Time for a wrong save or a wrong clearing to show. The draft must stay, or a refused save
    // would lose what was typed.
    settle();
    EXPECT_EQ(page.draft(), u"A thought"_s);
    EXPECT_TRUE(notes.notes().empty());
}

TEST_F(CaptureWindow, CompactWindowShowsTheRecordingAndItsStatus) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes, recordIn(VoiceCaptureModel::Phase::capturing, u"Recording"_s, {}, u"buy milk and"_s)), nullptr);
    // The window is loaded in full and then made compact, so the page has to give way to the
    // compact view.
    notes.navigation().setWindowLayout(WindowLayout::compactFor(CaptureKind::record));
    settle();
    ASSERT_TRUE(shown(u"compactCaptureView"_s));
    EXPECT_FALSE(shown(u"capturePage"_s)) << "the full window is hidden while compact";
    EXPECT_EQ(item(u"compactTitle"_s)->property("title").toString(), u"Recording"_s);
    // The stage's own status is "Recording", which the title already says; the line below it tells
    // what happens on stopping instead.
    EXPECT_EQ(text(u"compactStatus"_s), u"Becomes a note when you stop."_s);
    EXPECT_TRUE(shown(u"compactStop"_s));
    EXPECT_TRUE(item(u"compactStop"_s)->isEnabled());
    EXPECT_EQ(item(u"compactWords"_s)->property("partialWords").toString(), u"buy milk and"_s);
}

TEST_F(CaptureWindow, CompactWhileTranscribingCannotBeStopped) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes, recordIn(VoiceCaptureModel::Phase::transcribing, u"Transcribing the recording…"_s)), nullptr);
    notes.navigation().setWindowLayout(WindowLayout::compactFor(CaptureKind::record));
    settle();
    EXPECT_EQ(item(u"compactTitle"_s)->property("title").toString(), u"Finishing"_s);
    EXPECT_TRUE(shown(u"compactSpinner"_s));
    // Drawn at its size, not shrunk to a dot by the style's padding, and
    // seen on the window in every appearance.
    for (const ArtefactAppearance& appearance : artefactAppearances()) {
        appearance.apply();
        settle();
        const QImage drawn = window->grabWindow();
        const QRect box = drawnBox(drawn, item(u"compactSpinner"_s));
        // The most common colour in the box is taken as the background, and the ink is the extent
        // of what differs from it. Only the drawn arc counts in this way, not the size the item
        // claims.
        const QRect ink = inkBounds(drawn, box, mostCommonColour(drawn, box));
        // In a box 20 pixels wide the ink must span at least 10: a dot of a few pixels fails,
        // while an arc caught in mid-turn can still pass.
        EXPECT_GE(ink.width(), box.width() / 2) << appearance.name << ": ink " << ink.width() << " of " << box.width();
        EXPECT_GE(ink.height(), box.height() / 2) << appearance.name << ": ink " << ink.height() << " of " << box.height();
    }
    // The appearance would otherwise carry over into whatever runs next.
    artefactAppearances().front().apply();
    EXPECT_FALSE(item(u"compactStop"_s)->isEnabled());
    EXPECT_EQ(text(u"compactStatus"_s), u"Transcribing the recording…"_s);
}

// Every text of each shown banner under `root` lies inside its banner's box.
void expectBannerTextsInside(QQuickItem* root, const std::string& where) {
    // Banner and text have different parents, so both are brought into scene coordinates before
    // their edges are compared.
    const auto sceneRect = [](const QQuickItem* item) { return item->mapRectToScene({0, 0, item->width(), item->height()}); };
    // The nearest banner above is handed down the recursion; while it is null, texts belong to no
    // banner and are not checked.
    std::function<void(QQuickItem*, QQuickItem*)> walk = [&](QQuickItem* item, QQuickItem* banner) {
        // A hidden item ends the walk for its whole branch, since nothing below it can be seen.
        if (!item->isVisible()) return;
        // A banner is recognised by having both properties, not by its name, so renaming one of
        // them would quietly leave its texts unchecked.
        if (item->property("toneColors").isValid() && item->property("message").isValid()) banner = item;
        if (banner && item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
            const QRectF box = sceneRect(banner), text = sceneRect(item);
            // Half a unit allows for fractional layout: with the box ending at 100, a text ending
            // at 100.4 passes and one at 100.6 fails.
            EXPECT_LE(text.bottom(), box.bottom() + 0.5)
                << where << ": \"" << item->property("text").toString().toStdString() << "\" spills below its banner";
            EXPECT_LE(text.right(), box.right() + 0.5) << where << ": " << item->property("text").toString().toStdString();
        }
        for (QQuickItem* child : item->childItems()) walk(child, banner);
    };
    walk(root, nullptr);
}

// The record panel with its microphone and speech model banners, the
// window narrowed and widened step by step: no layout loops (the fixture
// fails on the warning) and no banner text leaves its box.
TEST_F(CaptureWindow, RecordPanelBannersHoldTheirTextsAtEverySize) {
    NotesModel& notes = localModel();
    NotesWindowFixture fixture =
        recordIn(VoiceCaptureModel::Phase::failed, u"Kept on this computer. It becomes a note once a speech model is ready."_s,
                 {}, {}, false);
    // The missing model and the refused microphone together put two banners into the panel, which
    // makes it most likely to run short of room.
    fixture.microphone = NotesWindowFixture::Microphone::denied;
    ASSERT_NE(load(notes, fixture, {1000, 640}), nullptr);
    ASSERT_TRUE(shown(u"recordPanel"_s));
    ASSERT_TRUE(shown(u"panelSpeechModelBanner"_s));
    // Widths a few points apart: a wrapped line comes and goes between them.
    for (int width = 1100; width >= 640; width -= 9) {
        // The height moves with the width's remainder by 5: 1100 gives 480, 1091 gives 520, 1082
        // gives 560, 1073 gives 600, 1064 gives 640, and 1055 starts again at 480. Narrow and wide
        // windows thus meet both low and tall ones.
        const QSize size(width, 480 + (width % 5) * 40);
        window->resize(size);
        settle();
        expectBannerTextsInside(item(u"recordPanel"_s), std::to_string(size.width()) + " x " + std::to_string(size.height()));
    }
}

TEST_F(CaptureWindow, CloudStageShowsTheCloudPanelAndTheCompactWindowTheSameWords) {
    NotesModel& notes = localModel();
    NotesWindowFixture fixture;
    // The cloud stage comes from the fixture alone: the model below it is a local one, and no
    // account or service takes part.
    fixture.cloudLibrary = true;
    fixture.cloudRecord = CloudRecordStage{
        CloudRecordStage::Phase::attention, u"00:42"_s, u"The note was not saved."_s, {0.2, 0.5}, u"Buy milk."_s, u""_s};
    ASSERT_NE(load(notes, fixture), nullptr);
    // The stage says what was recorded, the surface says whether the page shows it, so both are
    // set.
    notes.navigation().setCaptureSurface(CaptureSurface::record);
    settle();
    ASSERT_TRUE(shown(u"cloudStageCard"_s)) << "a finished cloud recording shows its panel";
    EXPECT_EQ(text(u"cloudRecordStatus"_s), u"The note was not saved."_s);
    EXPECT_EQ(item(u"cloudRecordWords"_s)->property("finalWords").toString(), u"Buy milk."_s);
    closeWindow();

    // load() takes its fixture by value, so these changes reach a window only through the second
    // load below.
    fixture.cloudRecord->phase = CloudRecordStage::Phase::capturing;
    fixture.cloudRecord->provisional = u"and call"_s;
    ASSERT_NE(load(notes, fixture), nullptr);
    notes.navigation().setWindowLayout(WindowLayout::compactFor(CaptureKind::record));
    settle();
    ASSERT_TRUE(shown(u"compactCaptureView"_s));
    EXPECT_EQ(item(u"compactWords"_s)->property("partialWords").toString(), u"and call"_s)
        << "the words of the turn in progress are the panel's";
    // Settled words and words in progress stay in separate properties, so the phrase still being
    // spoken is not shown as final.
    EXPECT_EQ(item(u"compactWords"_s)->property("finalWords").toString(), u"Buy milk."_s);
}

TEST_F(CaptureWindow, SignedInCloudLibraryOpensTheRecordingOptionsFromTheRunsMenu) {
    // The options entry is looked for with a confirmed account, the state in which the runs menu
    // is expected to offer it.
    NotesModel& notes = confirmedModel();
    ASSERT_NE(load(notes), nullptr);
    EXPECT_EQ(pageView()->property("optionsEntry").toString(), u"Recording Options…"_s);
    click(u"runsMenu"_s);
    click(u"optionsEntry"_s);
    // The page's flag turns first and the sheet's items follow, so each gets its own wait.
    ASSERT_TRUE(waitUntil([&] { return pageView()->property("optionsShown").toBool(); }));
    ASSERT_TRUE(waitUntil([&] { return shown(u"captureOptions"_s); }));
    EXPECT_EQ(text(u"optionsTitle"_s), u"Recording options"_s);
    click(u"optionsDone"_s);
    ASSERT_TRUE(waitUntil([&] { return !pageView()->property("optionsShown").toBool(); }));
}

// A menu's rows are heard once each: the menu item, named by its text, with
// no second element for the label it draws.
TEST_F(CaptureWindow, EachRowOfTheRunsMenuIsHeardOnce) {
    AccessibilityEvents reader;
    NotesModel& notes = confirmedModel();
    ASSERT_NE(load(notes), nullptr);
    click(u"runsMenu"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"optionsEntry"_s); }));
    settle();
    const QString entry = pageView()->property("optionsEntry").toString();
    std::vector<AccessibleElement> heard;
    for (const AccessibleElement& element : accessibleTree(window))
        if (element.name.contains(entry)) heard.push_back(element);
    // Fatal, because front() below needs at least one element.
    ASSERT_EQ(heard.size(), 1u) << "\"" << entry.toStdString() << "\" is heard " << heard.size() << " times";
    EXPECT_EQ(heard.front().role, QAccessible::MenuItem);
    key(Qt::Key_Escape);
}

// Cloud chosen in the runs menu with no account saved on this computer goes
// where the cloud library starts without one: its sign-in landing.
TEST_F(CaptureWindow, CloudFromTheRunsMenuWithoutASavedAccountShowsTheSignInLanding) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes), nullptr);
    click(u"runsMenu"_s);
    click(u"runsCloud"_s);
    // The screen changes after the click returns. The library has switched although no account
    // exists; the landing is the cloud library's own starting point, not an error.
    ASSERT_TRUE(waitUntil([&] { return view->screen() == u"landing"_s; })) << notes.message().toStdString();
    EXPECT_FALSE(notes.isLocal());
    EXPECT_EQ(notes.message(), QString()) << "no notice stands in for the way on";
    ASSERT_TRUE(waitUntil([&] { return shown(u"signInCard"_s); }));
    settle();
    saveArtefactsLightAndDark(window, u"capture"_s, u"runs-cloud-without-account"_s);
}

// The runs menu marks where sessions run and nothing else: the row already
// chosen stays marked when it is chosen again, and a switch the library
// refuses (a draft not yet saved) leaves the mark where it was.
TEST_F(CaptureWindow, TheRunsMenuMarksTheLibraryWhateverIsChosen) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes), nullptr);
    auto choose = [&](const QString& row) {
        click(u"runsMenu"_s);
        click(row);
        // The row vanishing means the menu has closed, so the marks are read after the choice has
        // been dealt with. The wait fails only this lambda; the test itself goes on.
        ASSERT_TRUE(waitUntil([&] { return !shown(row); }));
    };
    auto marks = [&] {
        // The rows keep their checked state while the menu is closed, so it does not have to be
        // opened to read them.
        return std::pair(item(u"runsLocal"_s)->property("checked").toBool(), item(u"runsCloud"_s)->property("checked").toBool());
    };
    choose(u"runsLocal"_s);
    EXPECT_TRUE(notes.isLocal());
    EXPECT_EQ(marks(), std::pair(true, false)) << "choosing the library shown keeps its mark";

    // The note goes straight into the store, so the model learns of it only through the refresh
    // below; selecting it comes after that.
    const notes::Note note = notes.localStore().create(
        notes::NoteInput(std::nullopt, u"Plan"_s, u"milk"_s, {}, false, std::nullopt), QUuid::createUuid().toString());
    runTask(notes.refresh());
    notes.select(note);
    auto drafts = notes.drafts();
    // Raising the draft's generation is enough to make it count as unsaved, with no text typed.
    // The map is a copy, so it has to be handed back with setDrafts().
    drafts[note.id].generation += 1;
    notes.setDrafts(drafts);
    // Selecting a note shows it in place of the capture page, so the page is brought back for its
    // runs menu.
    notes.navigation().setSection(u"capture"_s);
    settle();
    ASSERT_TRUE(notes.hasUnsavedDrafts());
    choose(u"runsCloud"_s);
    EXPECT_TRUE(notes.isLocal()) << "the library refuses to switch";
    EXPECT_EQ(marks(), std::pair(true, false)) << "the refused row is not marked";

    click(u"runsMenu"_s);
    // The menu stays open through the loop below, so each appearance is tried on rows that already
    // exist rather than on newly made ones.
    ASSERT_TRUE(waitUntil([&] { return item(u"runsLocal"_s)->isVisible(); }));
    // The kept menu is drawn on the design system's menu surface of each
    // appearance, as the menu bar's menus are, with its rows' texts in the
    // same appearance: not in the desktop's light palette, nor in the one
    // the rows were made with.
    for (const ArtefactAppearance& appearance : {artefactAppearances()[0], artefactAppearances()[1]}) {
        appearance.apply();
        const QImage drawn = renderedWindow(window);
        const QColor menu = design::colorToken(u"glassMenuOpaque"_s)->resolve(VLAppearance::instance()->appearance());
        // Most of a row's box is background, so its commonest colour is the menu's surface. name()
        // compares the colour without its alpha.
        EXPECT_EQ(mostCommonColour(drawn, drawnBox(drawn, item(u"runsCloud"_s))).name(), menu.name()) << appearance.name;
        const auto* words = item(u"runsCloud"_s)->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(words, nullptr);
        // Its right part: the left holds the row's mark.
        QRect text = drawnBox(drawn, words);
        // The right edge stays where it is: a box from 30 to 119, 90 pixels wide, is measured from
        // 60 on. The mark's ink thus cannot stand in for that of the words.
        text.setLeft(text.left() + text.width() / 3);
        // 4.5 to 1 is the WCAG AA minimum for text of normal size.
        EXPECT_GE(drawnContrast(drawn, text).ratio, 4.5) << appearance.name << ": the row's text";
        saveArtefact(drawn, u"capture"_s, u"runs-menu-after-refusal"_s, appearance);
    }
    artefactAppearances().front().apply();
    QTest::keyClick(window, Qt::Key_Escape);
}

TEST_F(CaptureWindow, SessionsInTheCloudLibraryShowTheCloudRecordings) {
    // The answer is in place before the window opens, so the first listing finds it. An empty list
    // with hasMore false leaves nothing further to fetch.
    service.on("GET", "/api/v1/voice/sessions", [](const FakeService::Request&) {
        return FakeService::Response::json(200, R"({"sessions":[],"hasMore":false})");
    });
    // The identity uses the same user and tenant as voiceAccount(), so the restored session can be
    // confirmed; it is run to its end before the window loads.
    account.setIdentity(voiceIdentity());
    NotesModel& notes = cloudModel(voiceAccount());
    runTask(notes.restoreSession());
    ASSERT_TRUE(notes.sessionConfirmed());
    ASSERT_NE(load(notes), nullptr);
    notes.navigation().setSection(u"sessions"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"cloudRecordingsPage"_s); }));
    EXPECT_TRUE(waitUntil([&] { return shown(u"cloudSessionsEmpty"_s); })) << "the service lists none";
    // Counted after the empty state is up: showing the page has asked the service once and not
    // again.
    EXPECT_EQ(requestsTo("GET", "voice/sessions").size(), 1u);
}

// ---- Artefacts ----------------------------------------------------------------

struct Screen {
    const char* name;
    // A function rather than a value, so each appearance and screen starts from a new fixture and
    // one drawing cannot change the next. render() calls it more than once, so it must give the
    // same result each time.
    std::function<NotesWindowFixture()> fixture;
    bool compact = false;
    bool cloud = false;
    // What the screen shows once its asynchronous readings have arrived.
    const char* ready = nullptr;
};

// The parameter is the appearance, not the screen: each appearance is a test of its own and draws
// the whole table.
class CaptureArtefacts : public CaptureWindow, public testing::WithParamInterface<ArtefactAppearance> {
protected:
    void render(const Screen& screen) {
        NotesModel& notes = screen.cloud ? cloudModel(std::nullopt) : localModel();
        const QSize size = screen.compact ? QSize(420, 196) : QSize(1000, 640);
        ASSERT_NE(load(notes, screen.fixture(), size), nullptr);
        // The layout changes after the load, as in the tests above; the small size given to load()
        // is only that of the picture.
        if (screen.compact) notes.navigation().setWindowLayout(WindowLayout::compactFor(CaptureKind::record));
        // A cloud stage is drawn as a panel on the page, so its surface is opened with it; other
        // screens keep the surface they start with.
        if (screen.fixture().cloudRecord) notes.navigation().setCaptureSurface(CaptureSurface::record);
        // Puts a failure message beside the refused microphone, so that the picture shows two
        // notices together.
        if (!screen.cloud && std::string(screen.name) == "capture-notices") notes.setMessage(u"Could not save the note."_s);
        if (screen.ready) {
            ASSERT_TRUE(waitUntil([&] { return shown(QString::fromUtf8(screen.ready)); })) << screen.ready;
        }
        // The setup banner has been waited for by now, so Talk is entered from a settled page. The
        // layout settles once more because the switch replaces the stage.
        if (std::string(screen.name) == "capture-talk") {
            click(u"segment.talk"_s);
            ASSERT_TRUE(waitUntil([&] { return shown(u"talkIntro"_s); })) << "Talk's empty stage";
            settleLayout(window);
        }
        saveArtefact(window, u"capture"_s, QString::fromUtf8(screen.name), GetParam());
        // Window before model, so that the next screen starts with neither the items nor the
        // navigation of this one.
        closeWindow();
        model.reset();
    }
};

TEST_P(CaptureArtefacts, RenderForAPerson) {
    // The appearance is set before any window is made, so the screens are built in it rather than
    // changed to it.
    GetParam().apply();
    using P = VoiceCaptureModel::Phase;
    // The members are given by position: name, fixture, compact, cloud, ready. An entry that needs
    // only the last must still write out the two flags before it. Names become those of the saved
    // pictures, and render() also compares two of them, so renaming an entry means changing both
    // places.
    const Screen screens[] = {
        {"capture-local", [] { return NotesWindowFixture{}; }, false, false, "speechModelSetupBanner"},
        {"capture-talk", [] { return NotesWindowFixture{}; }, false, false, "speechModelSetupBanner"},
        {"capture-cloud-signed-out",
         [] {
             NotesWindowFixture f;
             f.cloudLibrary = true;
             return f;
         }},
        {"capture-notices",
         [] {
             NotesWindowFixture f;
             f.microphone = NotesWindowFixture::Microphone::denied;
             return f;
         }},
        {"capture-cloud-panel",
         [] {
             NotesWindowFixture f;
             f.cloudLibrary = true;
             f.microphone = NotesWindowFixture::Microphone::allowed;
             f.cloudRecord = CloudRecordStage{CloudRecordStage::Phase::saved,
                                              u"02:16"_s,
                                              u"Saved to your cloud library."_s,
                                              {},
                                              u"Call Ana about the trip."_s,
                                              u""_s,
                                              true};
             return f;
         }},
        {"record-failed", [] { return recordIn(P::failed, u"The microphone stopped before anything was said."_s); }},
        {"record-failed-awaiting-model",
         [] {
             return recordIn(P::failed, u"Kept on this computer. It becomes a note once a speech model is ready."_s, {}, {},
                             false);
         },
         false, false, "panelSpeechModelBanner"},
        {"compact-record-live", [] { return recordIn(P::capturing, u"Recording"_s, {}, u"remember to call Ana about"_s); }, true},
        {"compact-record-starting", [] { return recordIn(P::preparing, u"Starting microphone…"_s); }, true},
        {"compact-record-finishing", [] { return recordIn(P::transcribing, u"Transcribing the recording…"_s); }, true},
    };
    for (const auto& screen : screens) {
        // Names the screen in any failure, since one test draws many of them.
        SCOPED_TRACE(screen.name);
        render(screen);
    }
}

// Makes one test for each appearance in the list, named by appearanceName, so a newly added
// appearance is drawn without changes here.
INSTANTIATE_TEST_SUITE_P(Appearances, CaptureArtefacts, testing::ValuesIn(artefactAppearances()), vellora::test::appearanceName);

} // namespace
