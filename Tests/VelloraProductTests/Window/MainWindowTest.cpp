/*
 * Drives the main window and checks what the sidebar, session chip, sheets, toasts, landing page
 * and accessibility tree make of a given model state. A test takes a model from the fixture, sets
 * its section or selection, loads a window over it, then clicks, types or posts a command and
 * reads the result from the model, the view or items found by name. Work the view delays runs on a
 * clock the fixture holds, so toast tests pass a minute without waiting; other changes are awaited
 * with settle or waitUntil. The last suite saves pictures in each appearance.
 */
#include "WindowTestSupport.h"

#include "AccessibilityEvents.h"
#include "Artefacts.h"
#include "NoRoomForFiles.h"
#include "QmlTestSupport.h"
#include "TestCases.h"

#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSessionCore/VoiceSessionChange.h"

#include <QAccessible>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <functional>
#include <set>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// A scheduler whose clock the test moves by hand.
struct ManualClock {
    // One delayed call. `due` is a moment on this clock, not a delay, and `context` turns null by
    // itself when the object it guards is destroyed.
    struct Entry {
        qint64 due;
        QPointer<QObject> context;
        std::function<void()> run;
    };
    // Milliseconds since the clock was made. It moves nowhere but in advance(), so nothing falls
    // due while a test merely waits for the window.
    qint64 now = 0;
    // Kept in the order of scheduling, not of due time; advance() looks for the earliest entry
    // each time.
    std::vector<Entry> pending;

    // The returned function holds this clock's address, so the clock must stay where it is, and
    // alive, for as long as something may still schedule through it.
    NotesWindowView::Scheduler scheduler() {
        return [this](int ms, QObject* context, std::function<void()> run) {
            pending.push_back({now + ms, context, std::move(run)});
        };
    }
    // Moves the clock by `ms` and runs what falls due on the way, the moment `end` included. Work
    // scheduled by a callback runs in the same call if it is due by then: from 0, advance(1000)
    // runs a 300 ms entry and, if that one schedules 300 ms again, also those at 600 and 900. A
    // callback that kept asking for 0 ms would never let the loop end.
    void advance(qint64 ms) {
        const qint64 end = now + ms;
        for (;;) {
            // Searched anew on each turn, because the last callback may have added entries. Of
            // several with the same due time min_element gives the first, so they run in the order
            // they were scheduled.
            auto next =
                std::min_element(pending.begin(), pending.end(), [](const Entry& a, const Entry& b) { return a.due < b.due; });
            if (next == pending.end() || next->due > end) break;
            // The entry is moved out and erased before it runs: its callback may append to
            // `pending`, which can reallocate the vector and leave `next` dangling.
            Entry entry = std::move(*next);
            pending.erase(next);
            // Time stands at the entry's own due moment while it runs, so a delay it asks for
            // counts from there and not from the end of the advance.
            now = entry.due;
            // Work whose context object is gone is dropped without being run, as Qt's own
            // single-shot timers with a context do.
            if (entry.context) entry.run();
        }
        // The rest of the span passes even when nothing was due, so that two advances of 500 add
        // up to one of 1000.
        now = end;
    }
};

// A note with just the fields these tests read; the others keep their defaults. The body is
// derived from the title, so an untitled note still has the text "Body of ", and the note counts
// as created when it was last updated.
notes::Note note(const QString& id, const QString& title, const QString& updatedAt) {
    notes::Note n;
    n.id = id;
    n.title = title;
    n.bodyMarkdown = u"Body of "_s + title;
    n.updatedAt = updatedAt;
    n.createdAt = updatedAt;
    return n;
}

// The first `count` of six fixed labels, in this order; `count` must lie between 0 and 6, the
// length of the array. The order matters to the tests: with all six, "Travel" is the last one the
// collapsed sidebar shows and "Health" the one it holds back.
std::vector<notes::NoteLabel> labels(int count) {
    static const QString names[] = {u"Work"_s, u"Ideas"_s, u"Family"_s, u"Reading"_s, u"Travel"_s, u"Health"_s};
    std::vector<notes::NoteLabel> result;
    for (int i = 0; i < count; ++i) result.push_back({names[i], 1});
    return result;
}

// The main window loaded offscreen around a model and a view.
class MainWindowFixture : public LoadedWindowOn<WindowControllerFixture> {
protected:
    // Gives the model its notes and labels directly. The set is made for the sidebar: n3 has no
    // title, and n6 is the oldest and also the last in the list, so it is the one left out when
    // five recent notes are shown.
    void fill(NotesModel& notes, int labelCount = 6) {
        notes.setNotes(
            {note(u"n1"_s, u"Groceries"_s, u"2026-03-04T09:15:30Z"_s),
             note(u"n2"_s, u"Standup notes"_s, u"2026-03-05T09:15:30Z"_s), note(u"n3"_s, QString(), u"2026-03-03T09:15:30Z"_s),
             note(u"n4"_s, u"Trip to Lisbon"_s, u"2026-03-02T09:15:30Z"_s),
             note(u"n5"_s, u"Book list"_s, u"2026-03-01T09:15:30Z"_s), note(u"n6"_s, u"Old idea"_s, u"2026-02-01T09:15:30Z"_s)});
        notes.setLabels(labels(labelCount));
        settle();
    }

    // The window over a view whose delayed work runs on the test's clock.
    QQuickWindow* load(NotesModel& notes, NotesWindowFixture fixture = {}, QSize size = {1000, 640}) {
        // The base is named because this overload hides the base's load(). With the manual
        // scheduler in place a toast stays until the test calls clock.advance(), however long the
        // test really takes.
        return LoadedWindowOn::load(notes, std::move(fixture), size, clock.scheduler());
    }

    // Ends one window inside a test so that the next can be loaded. The window goes first, since
    // it still reads the model; a NotesModel reference taken before this call must not be used
    // after it.
    void TearDownWindow() {
        closeWindow();
        model.reset();
    }

    // Starts at 0 for each test, and runs on across the windows of a test that loads more than
    // one.
    ManualClock clock;
};

// ---- Sidebar --------------------------------------------------------------

TEST_F(MainWindowFixture, SidebarRowsNavigateAndHighlight) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes), nullptr);
    fill(notes);
    // The rows stay the ones made first: moving between sections re-makes
    // none of them (a list that changes is re-made whole).
    const QPointer<QQuickItem> notesRow = item(u"destination:notes"_s), labelRow = item(u"label:Ideas"_s),
                               recentRow = item(u"recent:n1"_s);
    // A guarded pointer turns null when its row is destroyed. The comparisons at the end therefore
    // fail for a re-made row even if the new one happens to get the old one's address.
    ASSERT_TRUE(notesRow && labelRow && recentRow);
    click(u"destination:notes"_s);
    EXPECT_EQ(notes.section(), u"notes"_s);
    click(u"recent:n1"_s);
    // Opening a note moves the highlight to its recent row, though its section is still Notes;
    // that is why the Notes row must read as unselected below.
    EXPECT_EQ(notes.selection(), std::optional(u"n1"_s));
    EXPECT_TRUE(item(u"recent:n1"_s)->property("selected").toBool());
    EXPECT_FALSE(item(u"destination:notes"_s)->property("selected").toBool());
    // The row of the page shown closes the open note; again it changes nothing.
    click(u"destination:notes"_s);
    EXPECT_EQ(notes.selection(), std::nullopt);
    EXPECT_TRUE(item(u"destination:notes"_s)->property("selected").toBool());
    // n3 has an empty title, and the sidebar puts the placeholder in its place.
    EXPECT_EQ(item(u"recent:n3"_s)->property("title").toString(), u"Untitled"_s);
    EXPECT_EQ(item(u"recent:n6"_s), nullptr) << "only five recent notes";
    click(u"label:Ideas"_s);
    EXPECT_EQ(notes.section(), u"label:Ideas"_s);
    EXPECT_TRUE(item(u"label:Ideas"_s)->property("selected").toBool());
    EXPECT_FALSE(item(u"label:Work"_s)->property("selected").toBool());
    EXPECT_FALSE(item(u"destination:notes"_s)->property("selected").toBool());
    // The same objects as at the start, after five clicks that changed the section or the
    // selection.
    EXPECT_EQ(item(u"destination:notes"_s), notesRow.data());
    EXPECT_EQ(item(u"label:Ideas"_s), labelRow.data());
    EXPECT_EQ(item(u"recent:n1"_s), recentRow.data());
}

// The window opens on Capture, as the application does; the Notes page is
// made behind it with its rows, and the first click on Notes shows that
// page. A later opening shows the rows again.
TEST_F(MainWindowFixture, TheNotesPageIsMadeAheadOfItsFirstOpening) {
    NotesModel& notes = localModel();
    notes.navigation().setSection(u"capture"_s);
    ASSERT_NE(load(notes), nullptr);
    fill(notes);
    // item() finds a row that exists though it is hidden, whereas shown() asks for one on screen.
    // Here the row has to exist while its page stays out of sight.
    ASSERT_TRUE(waitUntil([&] { return item(u"noteRow:n2"_s) != nullptr; })) << "no Notes page was made ahead";
    const QPointer<QQuickItem> page = item(u"libraryPage"_s);
    EXPECT_FALSE(shown(u"libraryPage"_s));

    // The frame that follows the click shows the rows (laid out then, as
    // the page they were hidden in). It may come while the click's events
    // are handled (its update falls due meanwhile on a loaded machine), or
    // after them.
    QQuickItem* destination = item(u"destination:notes"_s);
    ASSERT_NE(destination, nullptr);
    // Drawing still due from loading and filling is finished before the spy exists, so that a
    // frame it counts belongs to the click.
    settle();
    settleLayout(window);
    // Made before the click: a frame swapped while the click is still being handled would
    // otherwise go unnoticed.
    QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      destination->mapToScene(QPointF(destination->width() / 2, destination->height() / 2)).toPoint());
    QCoreApplication::processEvents();
    // The page made ahead is the one now in use, not a second one built on the click.
    EXPECT_EQ(item(u"libraryPage"_s), page.data());
    // wait() returns on a new signal only. If the frame has already come, waiting would ask for a
    // further one, which a window with nothing left to draw need not deliver.
    if (drawn.isEmpty()) {
        ASSERT_TRUE(drawn.wait(5000));
    }
    EXPECT_TRUE(shown(u"noteRow:n2"_s));
    EXPECT_FALSE(shown(u"detailPage"_s)) << "the Capture page stayed beside the list";

    click(u"noteRow:n1"_s);
    ASSERT_EQ(notes.selection(), std::optional(u"n1"_s));
    EXPECT_FALSE(shown(u"libraryPage"_s));
    // With a note open, the click on Notes closes it and brings the list back with its rows.
    click(u"destination:notes"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteRow:n2"_s); }));
    EXPECT_TRUE(shown(u"noteRow:n1"_s));
}

TEST_F(MainWindowFixture, FiveLabelsShowNoShowAllAndSixDo) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes), nullptr);
    // Five labels fit the collapsed list exactly, so there is nothing for a Show All row to
    // reveal.
    fill(notes, 5);
    EXPECT_FALSE(shown(u"showAllLabels"_s));
    notes.setLabels(labels(6));
    settle();
    ASSERT_TRUE(shown(u"showAllLabels"_s));
    // The sixth label is not merely hidden while the list is collapsed: no row is made for it
    // until the list is expanded.
    EXPECT_EQ(item(u"label:Health"_s), nullptr);
    click(u"showAllLabels"_s);
    settle();
    EXPECT_NE(item(u"label:Health"_s), nullptr);
    EXPECT_EQ(item(u"showAllLabels"_s)->property("title").toString(), u"Show Less"_s);
}

TEST_F(MainWindowFixture, LabelContextMenuRenamesAndRemoves) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes), nullptr);
    fill(notes);
    click(u"label:Work"_s, Qt::RightButton);
    ASSERT_TRUE(waitUntil([&] { return shown(u"renameLabel"_s); }));
    click(u"renameLabel"_s);
    // Either sign will do, the sheet on screen or the view's state, since the sheet may become
    // visible later than the view records the label.
    ASSERT_TRUE(waitUntil([&] { return shown(u"labelRenameSheet"_s) || view->editingLabel() == u"Work"_s; }));
    // The field starts from the present name, so that a rename can be a small edit.
    EXPECT_EQ(view->labelName(), u"Work"_s);
    // Escape leaves the sheet with nothing renamed and clears the label the view was editing,
    // which lets the next menu start afresh.
    key(Qt::Key_Escape);
    EXPECT_EQ(view->editingLabel(), QString());
    click(u"label:Work"_s, Qt::RightButton);
    ASSERT_TRUE(waitUntil([&] { return shown(u"removeLabel"_s); }));
    click(u"removeLabel"_s);
    EXPECT_EQ(view->deletingLabel(), u"Work"_s);
    key(Qt::Key_Escape);
    EXPECT_EQ(view->deletingLabel(), QString());
}

TEST_F(MainWindowFixture, ArrowKeysMoveWithoutWrap) {
    NotesModel& notes = localModel();
    notes.navigation().setSection(u"capture"_s);
    ASSERT_NE(load(notes), nullptr);
    fill(notes);
    // Clicks the row of the section already shown, so the section stays put and the keys that
    // follow go to the sidebar.
    click(u"destination:capture"_s);
    key(Qt::Key_Up);
    // Capture is the first row: Up stays there instead of wrapping round to the last label.
    EXPECT_EQ(notes.section(), u"capture"_s);
    key(Qt::Key_Down);
    EXPECT_EQ(notes.section(), u"notes"_s);
    // The section is set behind the sidebar's back. Down must step from the section the model
    // holds, here Trash, and not from the row the keys last reached.
    notes.navigation().setSection(u"trash"_s);
    key(Qt::Key_Down);
    EXPECT_EQ(notes.section(), u"sessions"_s);
    // "Travel" is the fifth of six labels. "Health" waits behind Show All, so Down has no further
    // row to go to.
    notes.navigation().setSection(u"label:Travel"_s);
    key(Qt::Key_Down);
    EXPECT_EQ(notes.section(), u"label:Travel"_s) << "the last shown label";
}

TEST_F(MainWindowFixture, SettingsListPerLibraryAndBackToApp) {
    NotesModel& notes = localModel();
    notes.navigation().setSection(u"capture"_s);
    ASSERT_NE(load(notes), nullptr);
    notes.navigation().setSection(u"settings"_s);
    settle();
    // No pane was chosen before, and coming from the capture page settles on Models. The next
    // checks also show which panes the local library lists: Talk is not among them.
    EXPECT_EQ(notes.settingsPane(), std::optional(SettingsPane::models)) << "from the capture page";
    for (const QString& pane : {u"general"_s, u"audio"_s, u"models"_s, u"instructions"_s, u"account"_s})
        EXPECT_TRUE(shown(u"pane:"_s + pane)) << pane.toStdString();
    EXPECT_FALSE(shown(u"pane:talk"_s));
    const QPointer<QQuickItem> audioRow = item(u"pane:audio"_s);
    click(u"pane:audio"_s);
    EXPECT_EQ(notes.settingsPane(), std::optional(SettingsPane::audio));
    EXPECT_TRUE(item(u"pane:audio"_s)->property("selected").toBool());
    EXPECT_FALSE(item(u"pane:general"_s)->property("selected").toBool());
    EXPECT_EQ(item(u"pane:audio"_s), audioRow.data()) << "choosing a pane re-makes no row";
    // Keys move through the panes as they do through the sections: Models stands after Audio in
    // the list.
    key(Qt::Key_Down);
    EXPECT_EQ(notes.settingsPane(), std::optional(SettingsPane::models));
    click(u"backToApp"_s);
    // Leaving settings returns to the section shown before them, which is Capture here and not a
    // fixed start page.
    EXPECT_EQ(notes.section(), u"capture"_s);
    notes.navigation().setSection(u"settings"_s);
    settle();
    // Ctrl+[ is the keyboard's way to the same place as the Back to App row.
    key(Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(notes.section(), u"capture"_s);
}

TEST_F(MainWindowFixture, CloudSettingsFallBackToGeneral) {
    NotesModel& notes = cloudModel();
    // Audio is a pane of the local library and the cloud library's list has no row for it, which
    // forces the fallback this test is about.
    notes.navigation().setSettingsPane(SettingsPane::audio);
    notes.navigation().setSection(u"settings"_s);
    ASSERT_NE(load(notes), nullptr);
    for (const QString& pane : {u"general"_s, u"talk"_s, u"usage"_s, u"account"_s})
        EXPECT_TRUE(shown(u"pane:"_s + pane)) << pane.toStdString();
    EXPECT_TRUE(item(u"pane:general"_s)->property("selected").toBool());
    // The fallback is a matter of display. The model still remembers Audio, so showing General has
    // not overwritten the user's choice.
    EXPECT_EQ(notes.settingsPane(), std::optional(SettingsPane::audio));
}

TEST_F(MainWindowFixture, SignedOutAccountRowOpensSignIn) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes), nullptr);
    click(u"accountRow"_s);
    // With nobody signed in, the row leads straight to the sign-in sheet, and no account menu
    // opens on the way.
    EXPECT_TRUE(view->showingSignIn());
    EXPECT_FALSE(view->accountMenuOpen());
}

TEST_F(MainWindowFixture, AccountMenuEntriesNavigateOrOpenPlans) {
    NotesModel& notes = confirmedModel();
    notes.navigation().setSection(u"notes"_s);
    // A note is open beforehand, so that the check below can tell that going to Usage also closes
    // it.
    notes.navigation().setSelection(u"n1"_s);
    ASSERT_NE(load(notes), nullptr);
    // The entry is performed through the view and not by a click in the open menu, so this covers
    // what the entries do, not how the menu shows them.
    view->perform(u"usage"_s);
    EXPECT_EQ(notes.section(), u"settings"_s);
    EXPECT_EQ(notes.settingsPane(), std::optional(SettingsPane::usage));
    EXPECT_EQ(notes.selection(), std::nullopt);
    view->perform(u"managePlan"_s);
    EXPECT_TRUE(view->showingPlans());
}

// ---- Chip -----------------------------------------------------------------

NotesWindowFixture recordingFixture() {
    // A session in the middle of capturing, given as fixed values, so no microphone or recorder
    // takes part.
    NotesWindowFixture fixture;
    fixture.record =
        NotesWindowFixture::Record{VoiceCaptureModel::Phase::capturing, u"03:07"_s, u"Recording"_s, {0.2, 0.5}, {}, {}, true};
    return fixture;
}

NotesWindowFixture talkFixture() {
    NotesWindowFixture fixture;
    fixture.talk = NotesWindowFixture::Talk{CloudTalkModel::Phase::live, u"01:02"_s, u"Listening"_s, 0.4};
    return fixture;
}

TEST_F(MainWindowFixture, RecordingChipPostsShowCaptureOncePerClick) {
    NotesModel& notes = localModel();
    notes.navigation().setSection(u"notes"_s);
    ASSERT_NE(load(notes, recordingFixture()), nullptr);
    int posts = 0;
    QObject counter;
    // Counts the posts, so that the test sees both a click that posts nothing and one that posts
    // twice.
    view->commands()->observe(NotesWindowCommand::showCapture, &counter, [&] { ++posts; });
    ASSERT_TRUE(shown(u"runningSessionChip"_s));
    // The fixture's time is "03:07"; the chip drops the leading zero of the minutes.
    EXPECT_EQ(findByName(window, u"chipText"_s)->property("text").toString(), u"Recording \u00B7 3:07"_s);
    click(u"runningSessionChip"_s);
    EXPECT_EQ(posts, 1);
    click(u"runningSessionChip"_s);
    EXPECT_EQ(posts, 2);
}

TEST_F(MainWindowFixture, TalkChipTogglesThePanelInTheCloudLibrary) {
    NotesModel& notes = confirmedModel();
    notes.navigation().setSection(u"notes"_s);
    ASSERT_NE(load(notes, talkFixture()), nullptr);
    int posts = 0;
    // The observer stands by to prove a negative: in the cloud library the talk chip toggles the
    // panel and must not ask for the capture page as well.
    QObject counter;
    view->commands()->observe(NotesWindowCommand::showCapture, &counter, [&] { ++posts; });
    click(u"runningSessionChip"_s);
    EXPECT_TRUE(notes.talkWorkspaceVisible());
    EXPECT_TRUE(notes.talkUsesWorkspace());
    click(u"runningSessionChip"_s);
    EXPECT_FALSE(notes.talkWorkspaceVisible());
    EXPECT_EQ(posts, 0);
    // Showing and hiding the talk panel leaves the window in its full layout.
    EXPECT_FALSE(notes.windowLayout().compact);
}

TEST_F(MainWindowFixture, NoChipOnCapturePageOrWithoutSession) {
    NotesModel& notes = localModel();
    notes.navigation().setSection(u"capture"_s);
    ASSERT_NE(load(notes, recordingFixture()), nullptr);
    // The session is running all along. The header's chip is left out on the capture page and
    // appears as soon as another section is shown.
    EXPECT_FALSE(shown(u"runningSessionChip"_s));
    notes.navigation().setSection(u"notes"_s);
    settle();
    EXPECT_TRUE(shown(u"runningSessionChip"_s));
}

// The capture page has a chip of its own in place of the mode switch while
// a session runs, made only then: it reads the session, and a click on it
// shows the session as the header's chip does elsewhere.
TEST_F(MainWindowFixture, CapturePageChipShowsTheRunningSessionAndAClickShowsIt) {
    NotesModel& notes = localModel();
    notes.navigation().setSection(u"capture"_s);
    ASSERT_NE(load(notes, recordingFixture()), nullptr);
    int posts = 0;
    QObject counter;
    view->commands()->observe(NotesWindowCommand::showCapture, &counter, [&] { ++posts; });
    ASSERT_TRUE(shown(u"captureChip"_s));
    EXPECT_FALSE(shown(u"modeSwitch"_s));
    // The text is looked up inside the capture chip, because the header's chip uses the same
    // object name for its own.
    EXPECT_EQ(findByName(find(u"captureChip"_s), u"chipText"_s)->property("text").toString(), u"Recording \u00B7 3:07"_s);
    click(u"captureChip"_s);
    EXPECT_EQ(posts, 1);
}

// ---- Conflict sheet -------------------------------------------------------

void conflictOn(NotesModel& notes, bool trashed) {
    // Sets up a note whose draft and saved version have drifted apart. The saved title is empty,
    // so the sheet has to show a placeholder for it; with `trashed` the saved version also carries
    // a deletion time.
    notes::Note base = note(u"n1"_s, u"Groceries"_s, u"2026-03-04T09:15:30Z"_s);
    NoteDraft draft(base);
    draft.body = u"Milk, eggs, bread"_s;
    draft.generation = 2;
    notes::Note saved = base;
    saved.title = QString();
    saved.bodyMarkdown = u"Milk and coffee"_s;
    if (trashed) saved.deletedAt = u"2026-03-05T00:00:00Z"_s;
    draft.conflict = saved;
    notes.setNotes({base});
    notes.setDrafts({{base.id, draft}});
    // Set last: a window that is already open raises the sheet on this change and then finds the
    // draft with its conflict in place.
    notes.library().setConflictID(base.id);
}

TEST_F(MainWindowFixture, ConflictSheetReturnKeepsDraftEscapeDecidesLater) {
    NotesModel& notes = localModel();
    conflictOn(notes, false);
    ASSERT_NE(load(notes), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(u"conflictSheet"_s); }));
    EXPECT_EQ(findByName(window, u"savedVersion"_s)->property("title").toString(), u"Untitled"_s);
    // A one-line body fits its pane: no scroll bar is drawn beside it.
    settle();
    for (const QString& pane : {u"draftVersion"_s, u"savedVersion"_s})
        for (QQuickItem* bar : item(pane)->findChildren<QQuickItem*>())
            if (bar->inherits("QQuickScrollBar")) {
                // A scroll bar may exist as long as nothing of it is seen, so being invisible or
                // fully transparent is enough to pass. It is recognised by class name, which needs
                // none of Qt's private headers.
                EXPECT_FALSE(bar->isVisible() && bar->opacity() > 0)
                    << pane.toStdString() << " orientation " << bar->property("orientation").toInt() << " size "
                    << bar->property("size").toDouble() << " policy " << bar->property("policy").toInt();
            }
    key(Qt::Key_Escape);
    // Escape puts the decision off: it clears the ID that raises the sheet and leaves the conflict
    // in the draft, so setting the ID again brings the same choice back.
    EXPECT_EQ(notes.conflictID(), std::nullopt);
    EXPECT_TRUE(notes.drafts().at(u"n1"_s).conflict.has_value()) << "the draft keeps its saved version";
    notes.library().setConflictID(u"n1"_s);
    settle();
    // Return takes the default choice, keeping the draft. Unlike Escape it settles the matter, and
    // the conflict is gone from the draft.
    key(Qt::Key_Return);
    EXPECT_EQ(notes.conflictID(), std::nullopt);
    EXPECT_FALSE(notes.drafts().at(u"n1"_s).conflict.has_value());
}

// The conflict sheet as a screen reader meets it: a dialog named by its
// title, which is its heading, and both versions read-only text that reads
// the version, never an edit field that takes typing and keeps nothing.
TEST_F(MainWindowFixture, TheConflictSheetIsANamedDialogWithTwoVersionsToRead) {
    AccessibilityEvents reader;
    NotesModel& notes = localModel();
    conflictOn(notes, false);
    ASSERT_NE(load(notes), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(u"conflictSheet"_s); }));
    settle();
    const std::vector<AccessibleElement> tree = accessibleTree(window);
    // Role and name must match on one element. The title occurs twice, once as the dialog's name
    // and once as its heading, so a search by name alone could not tell them apart.
    const auto has = [&](QAccessible::Role role, const QString& name) {
        return std::any_of(tree.begin(), tree.end(),
                           [&](const AccessibleElement& element) { return element.role == role && element.name == name; });
    };
    EXPECT_TRUE(has(QAccessible::Dialog, u"This Note Changed Elsewhere"_s));
    EXPECT_TRUE(has(QAccessible::Heading, u"This Note Changed Elsewhere"_s));
    EXPECT_TRUE(has(QAccessible::StaticText, u"Milk, eggs, bread"_s)) << "the draft";
    EXPECT_TRUE(has(QAccessible::StaticText, u"Milk and coffee"_s)) << "the saved version";
    for (const QString& pane : {u"draftVersion"_s, u"savedVersion"_s})
        for (QQuickItem* inside : item(pane)->findChildren<QQuickItem*>()) {
            // Many items inside a pane are plain layout without an accessible element, and those
            // pass; an element that does exist must not be editable.
            QAccessibleInterface* element = QAccessible::queryAccessibleInterface(inside);
            EXPECT_TRUE(!element || element->role() != QAccessible::EditableText) << pane.toStdString();
        }
}

TEST_F(MainWindowFixture, TrashedSavedVersionDisablesKeepMyDraft) {
    NotesModel& notes = localModel();
    conflictOn(notes, true);
    ASSERT_NE(load(notes), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(u"conflictSheet"_s); }));
    // A draft cannot be kept on a note that is in Trash, so the button is disabled and Return, its
    // shortcut, must not get past that.
    EXPECT_FALSE(item(u"keepDraft"_s)->isEnabled());
    key(Qt::Key_Return);
    EXPECT_EQ(notes.conflictID(), std::optional(u"n1"_s)) << "Return does nothing";
    click(u"useSaved"_s);
    EXPECT_EQ(notes.conflictID(), std::nullopt);
    // The draft itself stays in the model but now holds the saved version's text.
    EXPECT_EQ(notes.drafts().at(u"n1"_s).body, u"Milk and coffee"_s);
}

TEST_F(MainWindowFixture, ConflictWithoutDraftShowsHeaderAndEscapeCloses) {
    NotesModel& notes = localModel();
    // An ID without a note or a draft: the sheet still opens, but has no versions to choose from,
    // and Escape must remain a way out.
    notes.library().setConflictID(u"missing"_s);
    ASSERT_NE(load(notes), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(u"conflictSheet"_s); }));
    EXPECT_FALSE(shown(u"keepDraft"_s));
    key(Qt::Key_Escape);
    EXPECT_EQ(notes.conflictID(), std::nullopt);
}

// ---- Label editor ---------------------------------------------------------

TEST_F(MainWindowFixture, LabelEditorValidatesBlankAndReportsTheModelsSentence) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes), nullptr);
    fill(notes);
    view->beginRename(u"Work"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"labelNameField"_s); }));
    QQuickItem* field = item(u"labelNameField"_s);
    // The old name is selected and deleted and three spaces are typed. The field is then not
    // empty, so the button must judge the name without its surrounding blanks.
    field->forceActiveFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
    for (int i = 0; i < 3; ++i) key(Qt::Key_Space);
    EXPECT_FALSE(item(u"confirmRename"_s)->isEnabled());
    key(Qt::Key_Return);
    EXPECT_EQ(view->editingLabel(), u"Work"_s) << "a blank name keeps the sheet open";
    key(Qt::Key_Escape);
    EXPECT_EQ(view->editingLabel(), QString());
    // Had a rename been tried and refused, its sentence would stand here.
    EXPECT_EQ(notes.message(), QString()) << "Escape calls nothing";

    view->beginRename(u"Work"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"labelNameField"_s); }));
    // One character more than the 200 allowed. It is set through the view, which spares the test
    // 201 key presses.
    view->setLabelName(QString(201, u'x'));
    settle();
    click(u"confirmRename"_s);
    EXPECT_EQ(view->editingLabel(), QString()) << "the sheet closes before the rename finishes";
    // The refusal arrives after the sheet has closed, so it is told in the model's message and has
    // to be waited for.
    ASSERT_TRUE(waitUntil([&] { return !notes.message().isEmpty(); }));
    EXPECT_EQ(notes.message(), u"Enter a label name of 1\u2013200 characters."_s);
}

// ---- Commands -------------------------------------------------------------

struct CommandCase : NamedCase {
    // Points to the view's own constant for the command; it is read when the test posts it.
    const QString* command;
    // True runs the case over the cloud library with no account, which shows the landing instead
    // of the notes.
    bool cloud;
    // Asked once the command has been posted and the window has settled; it returns whether both
    // ended up as they should.
    std::function<bool(NotesModel&, NotesWindowView&)> expected;
};

class WindowCommands : public MainWindowFixture, public testing::WithParamInterface<CommandCase> {};

TEST_P(WindowCommands, ReactAsTheWindowDoes) {
    NotesModel& notes = GetParam().cloud ? cloudModel(std::nullopt) : localModel();
    notes.navigation().setSection(u"notes"_s);
    // A note is selected in each case, so that a command which must close it has something to
    // close.
    notes.navigation().setSelection(u"n1"_s);
    ASSERT_NE(load(notes), nullptr);
    // Posted to the default center and not handed to the view, so the test also shows that a
    // loaded view is listening there.
    NotificationCenter::defaultCenter().post(*GetParam().command);
    settle();
    EXPECT_TRUE(GetParam().expected(notes, *view));
}

// The cases pair what a command does with where it must do nothing: sign-in opens a sheet over the
// local library, but on the landing, which is itself the place to sign in, no sheet may cover it.
INSTANTIATE_TEST_SUITE_P(
    Names, WindowCommands,
    testing::Values(CommandCase{{"PlansOpenThePlansSheet"},
                                &NotesWindowCommand::showPlans,
                                false,
                                [](NotesModel&, NotesWindowView& v) { return v.showingPlans(); }},
                    CommandCase{{"SignInInTheLocalLibrary"},
                                &NotesWindowCommand::showSignIn,
                                false,
                                [](NotesModel&, NotesWindowView& v) { return v.showingSignIn(); }},
                    CommandCase{{"SignInOnTheLandingDoesNothing"},
                                &NotesWindowCommand::showSignIn,
                                true,
                                [](NotesModel&, NotesWindowView& v) { return !v.showingSignIn() && v.screen() == u"landing"_s; }},
                    CommandCase{{"CreditsWithoutConfirmedAccountDoNothing"},
                                &NotesWindowCommand::showAddCredits,
                                false,
                                [](NotesModel&, NotesWindowView& v) { return !v.showingAddCredits(); }},
                    CommandCase{{"SpeechModelSettings"},
                                &NotesWindowCommand::showSpeechModelSettings,
                                false,
                                [](NotesModel& m, NotesWindowView&) {
                                    // The test selected n1 before posting, so the last condition
                                    // holds only if the command cleared the selection.
                                    return m.section() == u"settings"_s && m.settingsPane() == SettingsPane::models
                                           && !m.selection();
                                }},
                    CommandCase{{"OnboardingShowsTheGuideAgain"},
                                &NotesWindowCommand::showOnboarding,
                                false,
                                [](NotesModel&, NotesWindowView& v) { return v.screen() == u"onboarding"_s; }}),
    caseName);

TEST_F(MainWindowFixture, CreditsOpenForAConfirmedCloudAccount) {
    NotesModel& notes = confirmedModel();
    ASSERT_NE(load(notes), nullptr);
    // The counterpart of the case above in which the same command, without a confirmed account,
    // opens nothing.
    NotificationCenter::defaultCenter().post(NotesWindowCommand::showAddCredits);
    EXPECT_TRUE(view->showingAddCredits());
}

// ---- Toasts ---------------------------------------------------------------

TEST_F(MainWindowFixture, ToastStaysFourSecondsAndLongerWhileHovered) {
    NotesModel& notes = localModel();
    notes.navigation().setSection(u"notes"_s);
    ASSERT_NE(load(notes), nullptr);
    view->recordingSaved(SavedRecording::onThisMac);
    ASSERT_EQ(view->toastText(), std::optional(u"Saved to Notes"_s));
    EXPECT_EQ(view->toast().action, u"Open"_s);
    // On the Notes page the toast sits 24 from the edge; the next test finds 132 on the capture
    // page.
    EXPECT_EQ(view->toast().margin, 24);
    // One millisecond short of the four seconds, so the toast's own timer has not run yet.
    clock.advance(3999);
    EXPECT_TRUE(view->toastText());
    view->setToastHovering(true);
    // The clock goes from 3999 to 4999. The timer runs at 4000, finds the pointer on the toast,
    // and looks again every 300 ms: at 4300, 4600 and 4900.
    clock.advance(1000);
    EXPECT_TRUE(view->toastText()) << "hovered";
    view->setToastHovering(false);
    // From 4999 to 5299, which takes in the check at 5200. Whatever the phase of the checks, a
    // span of 300 ms holds one.
    clock.advance(300);
    EXPECT_FALSE(view->toastText()) << "gone at the next 0.3-s check";
}

TEST_F(MainWindowFixture, NewerToastRestartsItsOwnFourSeconds) {
    NotesModel& notes = localModel();
    notes.navigation().setSection(u"capture"_s);
    ASSERT_NE(load(notes), nullptr);
    view->recordingSaved(SavedRecording::onThisMac);
    clock.advance(1000);
    view->recordingSaved(SavedRecording::cloud);
    // The clock stands at 4500. The first toast's timer ran at 4000 and had to see that another
    // toast had taken its place; the second, shown at 1000, is due at 5000.
    clock.advance(3500);
    EXPECT_TRUE(view->toastText()) << "the first toast's timer leaves the second alone";
    EXPECT_EQ(view->toast().margin, 132);
    clock.advance(500);
    EXPECT_FALSE(view->toastText());
}

// Opening the note itself is walked with a real recording in the capture
// views' tests.
TEST_F(MainWindowFixture, OpenRemovesTheToastAtOnce) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes), nullptr);
    view->recordingSaved(SavedRecording::cloud);
    settle();
    ASSERT_TRUE(waitUntil([&] { return shown(u"toastAction"_s); }));
    click(u"toastAction"_s);
    EXPECT_FALSE(view->toastText());
}

TEST_F(MainWindowFixture, CompactWindowHidesTheSurfaceAndShowsNoButton) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes), nullptr);
    notes.navigation().setCaptureSurface(CaptureSurface::record);
    // The surface is opened before the window turns compact, so that the saved recording has
    // something to put away.
    notes.navigation().setWindowLayout(WindowLayout::compactFor(CaptureKind::record));
    view->recordingSaved(SavedRecording::onThisMac);
    EXPECT_EQ(notes.captureSurface(), CaptureSurface::hidden);
    // The toast still comes, but without the Open button it has in the full window.
    EXPECT_EQ(view->toast().action, QString());
}

TEST_F(MainWindowFixture, FixtureToastNeverLeaves) {
    NotesModel& notes = localModel();
    NotesWindowFixture fixture;
    fixture.toast = u"Pinned"_s;
    ASSERT_NE(load(notes, fixture), nullptr);
    // A minute is far beyond the four seconds of an ordinary toast: one given by the fixture has
    // no timer to end it.
    clock.advance(60000);
    EXPECT_EQ(view->toastText(), std::optional(u"Pinned"_s));
    EXPECT_EQ(view->toast().action, QString());
}

TEST_F(MainWindowFixture, SavedRecordingPostsAnAccessibilityAlertNamedByTheToast) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes), nullptr);
    std::vector<std::pair<QAccessible::Event, QObject*>> alerts;
    // The event is lent for the length of the call, so its type and object are copied out and the
    // event itself is not kept.
    view->setAnnouncer([&](QAccessibleEvent& event) { alerts.emplace_back(event.type(), event.object()); });
    view->recordingSaved(SavedRecording::onThisMac);
    settle();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front().first, QAccessible::Alert);
    QObject* toast = findByName(window, u"windowToast"_s);
    // The alert must stand for the toast item itself, because that is where a screen reader
    // fetches the words it speaks.
    ASSERT_EQ(alerts.front().second, toast);
    EXPECT_EQ(toast->property("text").toString(), u"Saved to Notes"_s);
}

// ---- Landing ----------------------------------------------------------------

TEST_F(MainWindowFixture, LandingShowsStatusThenNoticeAndNoWayToClose) {
    // A cloud library without an account is what brings up the landing.
    NotesModel& notes = cloudModel(std::nullopt);
    ASSERT_NE(load(notes), nullptr);
    EXPECT_EQ(view->screen(), u"landing"_s);
    EXPECT_FALSE(shown(u"landingMessage"_s));
    notes.setMessage(u"Could not reach the service."_s);
    notes.setSignOutNotice(u"Your session could not be ended."_s);
    settle();
    EXPECT_TRUE(shown(u"landingMessage"_s));
    EXPECT_TRUE(shown(u"landingNotice"_s));
    // Both origins are mapped to the scene, as the two items may have different parents; the
    // smaller y is the higher one.
    EXPECT_LT(item(u"landingMessage"_s)->mapToScene({}).y(), item(u"landingNotice"_s)->mapToScene({}).y());
    // While work is under way the progress takes the place of the last message, which would
    // otherwise read as the outcome of the new attempt.
    notes.setBusy(true);
    settle();
    EXPECT_TRUE(shown(u"landingProgress"_s));
    EXPECT_FALSE(shown(u"landingMessage"_s));
    key(Qt::Key_Escape);
    EXPECT_EQ(view->screen(), u"landing"_s);
}

// The landing's card and its "Use Notes on this computer" stand in the
// middle of the window.
TEST_F(MainWindowFixture, LandingCentresItsCardAndTheLocalLibraryButton) {
    NotesModel& notes = cloudModel(std::nullopt);
    ASSERT_NE(load(notes), nullptr);
    ASSERT_EQ(view->screen(), u"landing"_s);
    settle();
    QQuickItem* button = item(u"useLocalLibrary"_s);
    QQuickItem* card = item(u"signInCard"_s);
    ASSERT_TRUE(button && card);
    ASSERT_TRUE(shown(u"useLocalLibrary"_s));
    const double middle = window->width() / 2.0;
    // Within one pixel, since an odd width puts the exact middle between two pixels.
    EXPECT_NEAR(card->mapToScene(QPointF(card->width() / 2, 0)).x(), middle, 1.0);
    EXPECT_NEAR(button->mapToScene(QPointF(button->width() / 2, 0)).x(), middle, 1.0);
}

// ---- Accessibility -------------------------------------------------------------

// Every shown control and heading of the window, as a screen reader finds
// it, with the role and name it reads: "role 'name' (object)".
QStringList unnamedControls(QQuickWindow* window) {
    // The roles a user acts on or finds the way by, which mean nothing without a name. An element
    // of another role, such as static text, is not reported.
    static const std::set<QAccessible::Role> named{QAccessible::Button,       QAccessible::CheckBox,     QAccessible::RadioButton,
                                                   QAccessible::ComboBox,     QAccessible::EditableText, QAccessible::Slider,
                                                   QAccessible::SpinBox,      QAccessible::Heading,      QAccessible::PageTab,
                                                   QAccessible::Link,         QAccessible::MenuItem,     QAccessible::Dialog,
                                                   QAccessible::AlertMessage, QAccessible::ButtonMenu};
    QStringList found;
    // A std::function and not a plain lambda, because the walk calls itself for the children.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        // Returning here skips the whole subtree, so what lies inside a hidden, transparent or
        // sizeless item is not checked.
        if (!item->isVisible() || item->opacity() <= 0 || item->width() <= 0 || item->height() <= 0) return;
        if (QAccessibleInterface* access = QAccessible::queryAccessibleInterface(item)) {
            // A name made of blanks counts as none. What is collected are the offenders, by role
            // number, class and object name, so an empty list is the passing result.
            if (named.count(access->role()) && !access->state().invisible && access->text(QAccessible::Name).trimmed().isEmpty())
                found.append(QStringLiteral("role %1 (%2 %3)")
                                 .arg(int(access->role()))
                                 .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName()));
        }
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(window->contentItem());
    return found;
}

TEST_F(MainWindowFixture, EveryShownControlAndHeadingHasANameOnEachPage) {
    NotesModel& notes = localModel();
    notes.navigation().setSection(u"notes"_s);
    // Loaded with a recording under way, so that the session's chips are among the controls
    // checked.
    ASSERT_NE(load(notes, recordingFixture()), nullptr);
    fill(notes);
    for (const QString& section : {u"notes"_s, u"sessions"_s, u"capture"_s, u"trash"_s, u"settings"_s}) {
        notes.navigation().setSection(section);
        settle();
        // Compared with an empty list and not merely tested for emptiness, so that a failure
        // prints the controls at fault.
        EXPECT_EQ(unnamedControls(window), QStringList{}) << section.toStdString();
    }
    // The editor shows only when a note is selected, so it takes a step of its own after the
    // sections.
    notes.navigation().setSection(u"notes"_s);
    notes.navigation().setSelection(u"n1"_s);
    settle();
    EXPECT_EQ(unnamedControls(window), QStringList{}) << "the editor";
}

// Where a screen reader meets each status text: walked through the
// window's accessibility tree, the element of that sentence and role.
struct StatusCase {
    const char* name;
    // Loads a window of its own and brings it to the state in which the text is shown.
    std::function<void()> open;
    QAccessible::Role role;
    // The sentence, read once the view is open.
    std::function<QString()> sentence;
    // The object the element stands for; empty for a heading without one.
    QString objectName;
    // A text that is read only as part of the sentence, never on its own.
    QString notAlone = {};
};

QString describe(const std::vector<AccessibleElement>& tree) {
    // The whole tree, one element a line, for failure messages: it shows what was there when the
    // sentence sought was not. An element without an object gets an empty name.
    QStringList lines;
    for (const AccessibleElement& element : tree)
        lines << u"%1 '%2' %3"_s.arg(int(element.role))
                     .arg(element.name, element.object ? element.object->objectName() : QString());
    return lines.join(u'\n');
}

TEST_F(MainWindowFixture, EachStatusTextIsInTheAccessibilityTreeWithItsRoleAndSentence) {
    // Handed to the fixture as the failure and expected back word for word.
    const QString diskFull = u"Could not write voice data (source.pcm): No space left on device"_s;
    // The detail page of a recording that was cancelled, once `item` shows.
    const auto openCancelledSession = [&](const QString& item) {
        NotesModel& notes = localModel();
        LocalNotesStore& store = notes.localStore();
        store.open();
        const VoiceSession session =
            store.createVoiceSession(QUuid::createUuid(), VoiceSessionMode::record, u"verbatim-record-v1"_s);
        // The event carries the revision the session was created with and a fresh identifier of
        // its own. It turns the new session into a cancelled one without recording anything.
        store.applyVoiceEvent(session.id, QUuid::createUuid().toString(QUuid::WithoutBraces), session.revision,
                              VoiceSessionChange::capture(VoiceCaptureState::cancelled));
        notes.navigation().setSection(u"sessions"_s);
        // Section and session are set before loading, so the window opens directly on the detail
        // page.
        notes.navigation().setSessionDetailID(session.id);
        ASSERT_NE(load(notes), nullptr);
        ASSERT_TRUE(waitUntil([&] { return shown(item); }));
    };
    // Nothing runs while the table is built. Each `open` asks for its model when the loop reaches
    // it, by which time the window and model of the case before are gone.
    const StatusCase cases[] = {
        {"RecordPanelFailure",
         [&] {
             NotesModel& notes = localModel();
             notes.navigation().setSection(u"capture"_s);
             NotesWindowFixture fixture;
             fixture.record = NotesWindowFixture::Record{VoiceCaptureModel::Phase::failed, u"00:12"_s, diskFull};
             ASSERT_NE(load(notes, fixture), nullptr);
         },
         QAccessible::AlertMessage, [&] { return diskFull; }, u"recordStatus"_s},
        {"EditorSaveState",
         [&] {
             NotesModel& notes = localModel();
             notes.navigation().setSection(u"notes"_s);
             ASSERT_NE(load(notes), nullptr);
             click(u"newNoteButton"_s);
             ASSERT_TRUE(waitUntil([&] { return shown(u"saveState"_s); }));
         },
         QAccessible::StaticText,
         [&] {
             // Taken from the screen, because what follows "Saved" is not a fixed text; its
             // beginning is checked here, and the tree must then hold the very same words.
             const QString shown = findByName(window, u"saveState"_s)->property("text").toString();
             EXPECT_TRUE(shown.startsWith(u"Saved \u00B7 "_s)) << shown.toStdString();
             return shown;
         },
         u"saveState"_s},
        {"SessionDetailRow", [&] { openCancelledSession(u"detail:Status"_s); }, QAccessible::StaticText,
         [] { return u"Status, Cancelled"_s; }, u"formRowValue"_s, u"Status"_s},
        {"SessionDetailNoNote", [&] { openCancelledSession(u"sessionProducedEmpty"_s); }, QAccessible::StaticText,
         [] { return u"No note was saved from this session."_s; }, u"sessionProducedEmpty"_s},
        {"SignInHeading",
         [&] { ASSERT_NE(load(cloudModel(std::nullopt)), nullptr); },
         QAccessible::Heading,
         [] { return u"Sign in to Vellora"_s; },
         {}},
        {"SignInExplanation",
         [&] { ASSERT_NE(load(cloudModel(std::nullopt)), nullptr); },
         QAccessible::StaticText,
         [] { return u"Sync your notes and use Pro voice. Notes on this computer stay here either way."_s; },
         {}},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        settle();
        // Read after open() and settle(), since a case may take its sentence from the window.
        const QString sentence = c.sentence();
        const std::vector<AccessibleElement> tree = accessibleTree(window);
        // Sought by sentence alone. An element with the right words and the wrong role is thus
        // found, and fails on its role instead of being reported as missing.
        const auto found =
            std::find_if(tree.begin(), tree.end(), [&](const AccessibleElement& element) { return element.name == sentence; });
        ASSERT_NE(found, tree.end()) << describe(tree).toStdString();
        EXPECT_EQ(found->role, c.role);
        if (!c.objectName.isEmpty()) {
            EXPECT_EQ(found->object ? found->object->objectName() : QString(), c.objectName);
        }
        // A row is read as one sentence, "Status, Cancelled"; its label "Status" must not turn up
        // as a second element, or the reader would say it twice.
        if (!c.notAlone.isEmpty()) {
            EXPECT_TRUE(std::none_of(tree.begin(), tree.end(), [&](const AccessibleElement& element) {
                return element.name == c.notAlone;
            })) << describe(tree).toStdString();
        }
        // The next case loads its window over a fresh model, so this one's has to go first.
        TearDownWindow();
    }
}

// A changed save state reaches the screen reader as a changed name; a save
// that fails because the disk is full is posted as an alert as well, and
// the state that follows it is a status again.
TEST_F(MainWindowFixture, AChangedSaveStateIsAnnouncedAndAFailedSaveAsAnAlert) {
    NotesModel& notes = localModel();
    notes.navigation().setSection(u"notes"_s);
    ASSERT_NE(load(notes), nullptr);
    click(u"newNoteButton"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"saveState"_s); }));
    QObject* state = findByName(window, u"saveState"_s);
    // Fetched once and asked again after each change: the role and name belong to one lasting
    // element that is updated, not to a new one for each state.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(state);
    ASSERT_NE(element, nullptr);
    const auto shownState = [&] { return state->property("text").toString(); };
    const auto count = [](const std::vector<QAccessible::Event>& events, QAccessible::Event type) {
        return std::count(events.begin(), events.end(), type);
    };

    // Listening starts once the new note shows its first state, so the counts leave out what
    // loading and opening announced.
    AccessibilityEvents events;
    click(u"noteTitle"_s);
    {
        // Files find no room for as long as this object lives. The inner block ends it, which is
        // what lets the retry further down succeed.
        NoRoomForFiles full;
        key(Qt::Key_A);
        ASSERT_TRUE(waitUntil([&] { return shownState() == u"Not saved"_s; })) << shownState().toStdString();
        settle();
    }
    // At least one change of name, as the state may pass through others on its way to "Not saved";
    // the alert, which interrupts the reader, must come exactly once.
    EXPECT_GE(count(events.of(state), QAccessible::NameChanged), 1);
    EXPECT_EQ(count(events.of(state), QAccessible::Alert), 1);
    EXPECT_EQ(element->role(), QAccessible::AlertMessage);
    EXPECT_EQ(element->text(QAccessible::Name), u"Not saved"_s);

    // From here on the counts cover the retry alone.
    events.clear();
    click(u"editorBannerButton:retry"_s);
    ASSERT_TRUE(waitUntil([&] { return shownState().startsWith(u"Saved \u00B7 "_s); })) << shownState().toStdString();
    settle();
    EXPECT_GE(count(events.of(state), QAccessible::NameChanged), 1);
    EXPECT_EQ(count(events.of(state), QAccessible::Alert), 0);
    EXPECT_EQ(element->role(), QAccessible::StaticText);
    EXPECT_EQ(element->text(QAccessible::Name), shownState());
}

// ---- Artefacts --------------------------------------------------------------

class WindowArtefacts : public MainWindowFixture, public testing::WithParamInterface<ArtefactAppearance> {
protected:
    // The picture is filed under the suite's name together with the appearance the test runs in.
    void save(const QString& name) { saveArtefact(window, u"window"_s, name, GetParam()); }
};

TEST_P(WindowArtefacts, RenderForAPerson) {
    // Applied before a window is loaded, so that each one is built in the appearance it is
    // pictured in.
    GetParam().apply();
    {
        NotesModel& notes = localModel();
        notes.navigation().setSection(u"notes"_s);
        NotesWindowFixture fixture = recordingFixture();
        // A toast from the fixture has no timer, so it stays in the picture however the steps that
        // follow are spaced.
        fixture.toast = u"Saved to Notes"_s;
        ASSERT_NE(load(notes, fixture), nullptr);
        fill(notes);
        save(u"full"_s);
        view->beginRename(u"Work"_s);
        save(u"label-editor"_s);
        view->cancelRename();
        // A person closes one sheet before opening the next: the closed
        // sheet is gone from the picture.
        settle();
        view->beginRemove(u"Work"_s);
        save(u"label-removal"_s);
        view->cancelRemove();
        // Replaces the six notes with the one in conflict, so it comes after the pictures that
        // need the full sidebar.
        conflictOn(notes, false);
        save(u"conflict-sheet"_s);
        // Takes the sheet away before the settings are pictured.
        notes.library().setConflictID(std::nullopt);
        notes.navigation().setSection(u"settings"_s);
        save(u"settings-list"_s);
        TearDownWindow();
    }
    {
        NotesModel& notes = cloudModel(std::nullopt);
        notes.setMessage(u"Vellora could not reach its service. Check your connection, then try again."_s);
        notes.setSignOutNotice(u"You are signed out on this computer."_s);
        ASSERT_NE(load(notes), nullptr);
        save(u"sign-in-landing"_s);
        TearDownWindow();
    }
    // The two compact windows differ in the session they show and in size, so each kind is loaded
    // with its own fixture.
    for (const auto& [kind, fixture, name] : {std::tuple{CaptureKind::record, recordingFixture(), u"compact-record"_s},
                                              std::tuple{CaptureKind::talk, talkFixture(), u"compact-talk"_s}}) {
        NotesModel& notes = localModel();
        notes.navigation().setWindowLayout(WindowLayout::compactFor(kind));
        // The layout is already compact when the window is made, and the size belongs to the kind,
        // in place of the usual 1000 by 640.
        ASSERT_NE(load(notes, fixture, WindowGeometry::compactSize(kind).toSize()), nullptr);
        save(name);
        TearDownWindow();
    }
}

// Runs the whole set of pictures once for each appearance, with the appearance in the test's name.
INSTANTIATE_TEST_SUITE_P(Appearances, WindowArtefacts, testing::ValuesIn(artefactAppearances()), vellora::test::appearanceName);

} // namespace
