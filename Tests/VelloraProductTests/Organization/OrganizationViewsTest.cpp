/*
 * Drives the organization views offscreen with simulated clicks and keys, and compares what they
 * show with what the models and the store hold. A shared fixture loads one view into a window, and
 * the fixtures derived from it add an open() that fills in the properties of their own view. Reads
 * and saves run beside the window, so a test first waits for a condition with waitUntil() and
 * checks after that. The two tests at the end check the text of a change row without a window.
 */
#include "HeldLibrary.h"
#include "OrganizationTestSupport.h"
#include "ScriptedLanguageModel.h"
#include "VelloraProductTests/Window/WindowTestSupport.h"
#include "DrawnPixels.h"

#include "VelloraProduct/Presenters/OrganizationViews/LocalAssistantSheet.h"
#include "VelloraProduct/Models/Organization/LocalWritingAssistant.h"
#include "VelloraProduct/Presenters/OrganizationViews/NoteTalkHistoryModel.h"
#include "VelloraProduct/Presenters/OrganizationViews/OrganizationChangeRow.h"
#include "VelloraProduct/Presenters/OrganizationViews/VoiceOrganizationSourceModel.h"
#include "VelloraProduct/Presenters/Library/SessionDetailState.h"

#include <algorithm>
#include <QQmlComponent>
#include <QSignalSpy>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

class OrganizationViewsTest : public OrganizationFixture {
protected:
    // The view is closed first, while the model that its properties point to is still there.
    void TearDown() override {
        closePage();
        OrganizationFixture::TearDown();
    }

    // Loads qml/Organization/<view>.qml offscreen in a window of its own, on
    // the surface its host draws under it (the canvas of a page, the raised
    // surface of a sheet).
    QQuickItem* show(const QString& view, const QVariantMap& properties, QSize size) {
        // Only one view is open at a time. When loading fails the result is null, so callers
        // assert on it before they touch root or window.
        closePage();
        // The name decides the surface: LocalAssistantView counts as a sheet, NoteTalkHistory and
        // VoiceInstructionSettings as parts of a page.
        const bool sheet = view.endsWith(u"View"_s);
        const QByteArray host = u"import QtQuick\nimport Vellora.Design\nWindow { color: VLColor.%1 }\n"_s
                                    .arg(sheet ? u"surfaceRaised"_s : u"canvas"_s)
                                    .toUtf8();
        // Escape reaches the sheets' shortcuts only in the active window, as the harness leaves it.
        root =
            harness.openView(QUrl(u"qrc:/qt/qml/Vellora/Product/qml/Organization/%1.qml"_s.arg(view)), properties, size, {host});
        if (!root) return nullptr;
        window = harness.window();
        settle();
        return root;
    }
    // A missing item reads as disabled, so expecting false here doesn't prove that the item
    // exists.
    bool enabled(const QString& name) const { return item(name) && item(name)->isEnabled(); }
    QString textOf(const QString& name) const { return item(name) ? item(name)->property("text").toString() : QString(); }
    void artefacts(const QString& view) {
        for (const ArtefactAppearance& appearance : artefactAppearances()) {
            appearance.apply();
            settle();
            saveArtefact(window, u"organization"_s, view, appearance);
        }
        // Back to the first appearance, so that the rest of the test doesn't run in the last one
        // drawn.
        artefactAppearances()[0].apply();
        settle();
    }
};

// ---- Agent instructions pane ---------------------------------------------------

class InstructionsPaneTest : public OrganizationViewsTest {
protected:
    void open() {
        ASSERT_NE(show(u"VoiceInstructionSettings"_s, {{u"notes"_s, QVariant::fromValue(model.get())}}, {620, 460}), nullptr);
        // The saved revision is read beside the window; its status shows once read.
        ASSERT_TRUE(waitUntil([&] { return !organization().settingsStatus().isEmpty(); }));
        settle();
    }
};

TEST_F(InstructionsPaneTest, EditingShowsTheBadgeAndDiscardAndSaveMakesARevision) {
    open();
    EXPECT_EQ(textOf(u"settingsStatus"_s), u"Saved \u00B7 Revision 1"_s);
    EXPECT_FALSE(shown(u"unsavedBadge"_s));
    EXPECT_FALSE(enabled(u"save"_s));
    EXPECT_FALSE(shown(u"retry"_s));

    item(u"instructionsEditor"_s)->forceActiveFocus();
    // Moves the cursor to the end, so the typed words extend the saved body instead of landing
    // inside it.
    QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
    type(u" Use labels."_s);
    settle();
    EXPECT_TRUE(shown(u"unsavedBadge"_s));
    EXPECT_TRUE(shown(u"discard"_s));
    EXPECT_TRUE(enabled(u"save"_s));
    click(u"discard"_s);
    // Revision 1 holds the default body, so that is what discarding the draft has to bring back.
    ASSERT_TRUE(waitUntil([&] { return organization().body() == VoiceInstructionRevision::defaultBody(); }));
    settle();
    EXPECT_FALSE(shown(u"unsavedBadge"_s));

    // The policy alone makes the draft dirty.
    click(u"segment:review"_s);
    settle();
    EXPECT_EQ(organization().automation(), VoiceAutomationPolicy::review);
    EXPECT_TRUE(shown(u"unsavedBadge"_s));
    click(u"save"_s);
    ASSERT_TRUE(waitUntil([&] { return organization().instructions()->revision == 2; })) << "the save is stored off the window";
    settle();
    EXPECT_EQ(textOf(u"settingsStatus"_s), u"Saved \u00B7 Revision 2"_s);
    EXPECT_FALSE(shown(u"unsavedBadge"_s));

    // Revision 2 already holds the default body, so another text is set first to give the button a
    // body to restore as well as a policy.
    organization().setBody(u"Short"_s);
    settle();
    click(u"useDefaults"_s);
    settle();
    EXPECT_EQ(organization().body(), VoiceInstructionRevision::defaultBody());
    EXPECT_EQ(organization().automation(), VoiceAutomationPolicy::automatic);
    EXPECT_TRUE(shown(u"unsavedBadge"_s)); // revision 2 asks for review
}

TEST_F(InstructionsPaneTest, TheSizeWarningAgreesWithSave) {
    open();
    // 16384 is the last length that can be saved and 16385 the first that can't. The letter is one
    // character and one UTF-8 byte, so the limit falls in the same place whichever is counted.
    organization().setBody(QString(16384, u'a'));
    settle();
    EXPECT_FALSE(shown(u"tooLong"_s));
    EXPECT_TRUE(enabled(u"save"_s));
    organization().setBody(QString(16385, u'a'));
    settle();
    EXPECT_TRUE(shown(u"tooLong"_s));
    EXPECT_EQ(textOf(u"tooLong"_s), u"These instructions are too long. Shorten them before saving."_s);
    EXPECT_FALSE(enabled(u"save"_s));
}

TEST_F(InstructionsPaneTest, ARevisionFromAnotherWindowRaisesTheBannerWhenThePaneShowsAgain) {
    open();
    organization().setBody(u"My draft"_s);
    // A second store on the same folder plays the other window. It saves on top of the default
    // revision, which makes its text revision 2 while the pane still has a draft on revision 1.
    LocalNotesStore other(libraryFolder());
    other.saveVoiceInstructions(VoiceInstructionRevision::defaultID(), u"e-1"_s, u"Theirs"_s, VoiceAutomationPolicy::review);
    // The pane looks for a newer revision when it becomes visible, so it is hidden and shown to
    // start that read.
    root->setVisible(false);
    settle();
    root->setVisible(true);
    ASSERT_TRUE(waitUntil([&] { return shown(u"conflictBanner"_s); }));
    settle();
    EXPECT_EQ(item(u"conflictBanner"_s)->property("title").toString(), u"Saved in another window \u00B7 Revision 2"_s);
    EXPECT_EQ(item(u"conflictBanner"_s)->property("message").toString(), u"Theirs\nRequires review before changes."_s);
    // While the banner is up, neither Discard nor Save is offered: the choice is between keeping
    // the draft and reloading, and the draft stays unsaved until then.
    EXPECT_FALSE(shown(u"discard"_s));
    EXPECT_TRUE(shown(u"unsavedBadge"_s));
    EXPECT_FALSE(enabled(u"save"_s));
    artefacts(u"instructions-pane"_s);

    // Keeping the draft leaves its text alone and makes Save possible again, although revision 2
    // came in between.
    click(u"keepDraft"_s);
    settle();
    EXPECT_FALSE(shown(u"conflictBanner"_s));
    EXPECT_TRUE(enabled(u"save"_s));
    EXPECT_EQ(organization().body(), u"My draft"_s);

    // This save builds on the revision that is current by now, not on the default one, so it
    // becomes the third.
    other.saveVoiceInstructions(other.currentVoiceInstructions().id, u"e-2"_s, u"Third"_s, VoiceAutomationPolicy::automatic);
    root->setVisible(false);
    root->setVisible(true);
    ASSERT_TRUE(waitUntil([&] { return shown(u"conflictBanner"_s); }));
    settle();
    // Reloading is the other way out of the conflict: the draft is given up for the stored text,
    // so nothing is left unsaved.
    click(u"reload"_s);
    ASSERT_TRUE(waitUntil([&] { return organization().body() == u"Third"_s; }));
    settle();
    EXPECT_FALSE(shown(u"conflictBanner"_s));
    EXPECT_FALSE(shown(u"unsavedBadge"_s));
}

TEST_F(InstructionsPaneTest, AFailedFirstLoadLeavesRetry) {
    // Opens the library first, because the trigger below needs the voice_instructions table to
    // exist.
    library().list();
    // The trigger refuses each insert into the table, so the first load fails where it has to
    // store revision 1.
    execSql(u"CREATE TRIGGER refuse BEFORE INSERT ON voice_instructions BEGIN SELECT RAISE(ABORT, 'no'); END"_s);
    // open() waits for a status text of any kind, so it also returns when the load has failed.
    open();
    EXPECT_TRUE(shown(u"retry"_s));
    EXPECT_FALSE(enabled(u"useDefaults"_s));
    EXPECT_FALSE(enabled(u"instructionsEditor"_s));
    EXPECT_FALSE(textOf(u"settingsStatus"_s).isEmpty());
    artefacts(u"instructions-pane-failed"_s);
    // With the trigger gone the same load can succeed, and Retry ends at revision 1 as a first
    // load would.
    execSql(u"DROP TRIGGER refuse"_s);
    click(u"retry"_s);
    ASSERT_TRUE(waitUntil([&] { return !shown(u"retry"_s); }));
    settle();
    EXPECT_EQ(textOf(u"settingsStatus"_s), u"Saved \u00B7 Revision 1"_s);
}

// ---- Change rows and the note's history ------------------------------------------

class NoteHistoryTest : public OrganizationViewsTest {
protected:
    void open(const notes::Note& note, bool expanded = true) {
        ASSERT_NE(show(u"NoteTalkHistory"_s,
                       {{u"notes"_s, QVariant::fromValue(model.get())}, {u"noteID"_s, note.id}, {u"expanded"_s, expanded}},
                       {620, 300}),
                  nullptr);
        read();
    }
    // Null until the view has made its model, which is why read() tests the pointer before it asks
    // about loading.
    NoteTalkHistoryModel* history() const { return root->property("history").value<NoteTalkHistoryModel*>(); }
    // The page is read beside the window: waits until it is shown.
    void read() {
        ASSERT_TRUE(waitUntil([&] { return history() && !history()->loading(); }));
        settle();
    }
    // Names such as undoButton occur once in each row, so the search starts inside the row of that
    // sequence. The result is null when the row or the item is missing.
    QQuickItem* inRow(qint64 sequence, const QString& name) const {
        QObject* row = findByName(root, u"changeRow:%1"_s.arg(sequence));
        return row ? qobject_cast<QQuickItem*>(findByName(row, name)) : nullptr;
    }
    // Looks the help up as a plain QObject, so it is found even if it isn't an item, which inRow()
    // would turn into null.
    QString helpInRow(qint64 sequence, const QString& name) const {
        QObject* row = findByName(root, u"changeRow:%1"_s.arg(sequence));
        QObject* help = row ? findByName(row, name) : nullptr;
        return help ? help->property("text").toString() : QString();
    }
    // False both for a hidden item and for one that isn't there, row included.
    bool rowShows(qint64 sequence, const QString& name) const {
        QQuickItem* found = inRow(sequence, name);
        return found && found->isVisible();
    }
    // A hidden target fails the test here, since a click at its place would land on whatever is
    // drawn there.
    void clickInRow(qint64 sequence, const QString& name) {
        QQuickItem* target = inRow(sequence, name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        ASSERT_TRUE(target->isVisible());
        clickCentre(window, target);
    }
    // Asks for a single entry with the highest possible sequence as its bound, which gives the
    // newest batch in the whole library. At least one batch must exist, because front() is taken
    // without a check.
    qint64 newestSequence() { return library().organizationHistory(std::nullopt, std::nullopt, INT64_MAX, 1).front().sequence; }
};

TEST_F(NoteHistoryTest, IsInvisibleWithoutChanges) {
    const notes::Note plain = store(u"Plain"_s, u"text"_s);
    open(plain);
    EXPECT_FALSE(root->isVisible());
    // With no height the section takes no room in the page that holds it.
    EXPECT_EQ(root->implicitHeight(), 0);
}

TEST_F(NoteHistoryTest, RowsNameTheirChangesAndUndoShowsUndoneAtOnce) {
    const VoiceSession session = conversation();
    const VoiceOrganizationReceipt created = batch(session, {}, u"Trip"_s);
    // Each sequence is read right after its batch, while that batch is still the newest.
    const qint64 creation = newestSequence();
    const QString tripID = created.changes.front().noteID;
    const notes::Note other = store(u"Packing"_s, u"socks"_s);
    const notes::Note trip = stored(tripID);
    batch(session, {trip});
    const qint64 single = newestSequence();
    // All three batches touch Trip, the creation, the single append and this pair, so the label
    // below counts 3. Only this one touches Packing as well, which gives it the help text about
    // several notes.
    batch(session, {stored(tripID), other});
    const qint64 pair = newestSequence();
    reload();
    open(trip);
    ASSERT_TRUE(root->isVisible());
    EXPECT_EQ(textOf(u"historyLabel"_s), u"Changed by Talk \u00B7 3"_s);
    EXPECT_EQ(history()->accessibleLabel(), u"Changed by Talk, 3 changes"_s);

    EXPECT_EQ(inRow(single, u"noteLink:0"_s)->property("text").toString(), u"Updated Trip"_s);
    EXPECT_EQ(inRow(creation, u"noteLink:0"_s)->property("text").toString(), u"Created Trip"_s);
    EXPECT_EQ(helpInRow(single, u"undoHelp"_s), u"Restores the note to what it was before"_s);
    EXPECT_EQ(helpInRow(pair, u"undoHelp"_s), u"Restores every note in this change to what it was before"_s);
    EXPECT_TRUE(rowShows(pair, u"openConversation"_s));
    // Three changes fit: no scroll bar beside them.
    const auto* list = qobject_cast<QQuickItem*>(findByName(root, u"historyList"_s));
    ASSERT_NE(list, nullptr);
    const QList<QQuickItem*> parts = list->childItems();
    // The bar is found by class name among the children of the list, which needs no private Qt
    // header.
    const auto bar = std::find_if(parts.begin(), parts.end(), [](const QQuickItem* part) {
        return part->inherits("QQuickScrollBar") && part->property("orientation").toInt() == Qt::Vertical;
    });
    ASSERT_NE(bar, parts.end());
    // The bar exists even when nothing of it is drawn, so the pixels decide: taking the most
    // common colour in its box as background, no pixel may stand out from it by more than the
    // tolerance of 8.
    const QImage drawn = renderedWindow(window).convertToFormat(QImage::Format_RGB32);
    const QRect box = drawnBox(drawn, *bar);
    EXPECT_TRUE(inkBounds(drawn, box, mostCommonColour(drawn, box), 8).isEmpty());
    artefacts(u"note-history"_s);

    clickInRow(pair, u"undoButton"_s);
    ASSERT_TRUE(waitUntil([&] { return rowShows(pair, u"undoneBadge"_s); }));
    EXPECT_FALSE(rowShows(pair, u"undoButton"_s));
    EXPECT_EQ(textOf(u"historyStatus"_s), VoiceOrganizationModel::undoneMessage);

    // Deleting the conversation leaves its batches in the history. The row loses the link to the
    // conversation but keeps the button for its source.
    library().deleteVoiceSession(session.id);
    // Passing false reads the section from its start again, where true would read on after the
    // rows already shown.
    history()->load(false);
    read();
    EXPECT_TRUE(rowShows(pair, u"conversationDeleted"_s));
    EXPECT_FALSE(rowShows(pair, u"openConversation"_s));
    EXPECT_TRUE(rowShows(pair, u"sourceButton"_s));
}

// The conversation's own page lists its batches with the same rows.
TEST_F(NoteHistoryTest, TheSessionPageShowsItsBatchesWithSourceAndUndo) {
    const VoiceSession session = conversation();
    const VoiceOrganizationReceipt created = batch(session, {}, u"Trip"_s);
    const qint64 sequence = newestSequence();
    reload();
    // load() is given no session, so navigation has to name the conversation before the page is
    // loaded.
    model->navigation().setSection(u"sessions"_s);
    model->navigation().setSessionDetailID(session.id);
    ASSERT_NE(load(u"SessionDetailPage"_s, {760, 900}), nullptr);
    auto* state = root->property("state").value<SessionDetailState*>();
    ASSERT_TRUE(waitUntil([&] { return state->loaded(); }));
    settle();
    ASSERT_NE(inRow(sequence, u"noteLink:0"_s), nullptr);
    EXPECT_EQ(inRow(sequence, u"noteLink:0"_s)->property("text").toString(), u"Created Trip"_s);
    EXPECT_FALSE(rowShows(sequence, u"openConversation"_s)) << "the page is the conversation's own";

    // The state is called directly, and the sheet is expected to follow it. Closing drops the
    // source at once, without waiting for the sheet.
    state->showSource(sequence);
    ASSERT_NE(state->source(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return findByName(root, u"sessionSourceSheet"_s)->property("opened").toBool(); }));
    state->closeSource();
    EXPECT_EQ(state->source(), nullptr);

    state->undoChange(sequence);
    ASSERT_TRUE(waitUntil([&] {
        // The rows are fetched anew on each try and may be empty, so that is tested before
        // front().
        const QList<ChangeBatchRow> rows = state->changeRows();
        return !rows.isEmpty() && rows.front().undone;
    }));
    // Undoing a creation doesn't erase the note: it can still be read from the store, with
    // deletedAt set.
    EXPECT_TRUE(stored(created.changes.front().noteID).deletedAt.has_value()) << "the created note went to Trash";
}

TEST_F(NoteHistoryTest, AFullPageSaysOneHundredPlusUntilTheNextPageComesBackEmpty) {
    const VoiceSession session = conversation();
    const notes::Note target = store(u"Log"_s, u"start"_s);
    // Passing the same copy each time works because batch() reads the current revision itself. One
    // hundred batches fill exactly one page.
    for (int i = 0; i < 100; ++i) batch(session, {target});
    open(target);
    // A full page can't tell whether more follows, hence the plus sign. The next read comes back
    // empty and settles the number at 100.
    EXPECT_EQ(textOf(u"historyLabel"_s), u"Changed by Talk \u00B7 100+"_s);
    EXPECT_EQ(history()->accessibleLabel(), u"Changed by Talk, 100 or more changes"_s);
    ASSERT_TRUE(shown(u"loadEarlier"_s));
    history()->load(true);
    read();
    EXPECT_EQ(textOf(u"historyLabel"_s), u"Changed by Talk \u00B7 100"_s);
    EXPECT_EQ(history()->accessibleLabel(), u"Changed by Talk, 100 changes"_s);
    EXPECT_FALSE(shown(u"loadEarlier"_s));
}

// The section is read beside the window: a library another program holds
// keeps the window turning, and the batches show once it is free.
TEST_F(NoteHistoryTest, ALibraryHeldElsewhereKeepsTheWindowTurning) {
    const VoiceSession session = conversation();
    const notes::Note target = store(u"Log"_s, u"start"_s);
    batch(session, {target});
    model->localStore().closeLibrary(); // as at start-up: the next read opens the library
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold(20));
    // open() returns only when loading has ended, so the turns counted at the end were made while
    // it waited for the held library.
    open(target);
    EXPECT_EQ(textOf(u"historyLabel"_s), u"Changed by Talk \u00B7 1"_s);
    EXPECT_TRUE(rowShows(newestSequence(), u"openConversation"_s));
    EXPECT_GE(other.turns(), 20) << "the window kept turning while the library was held";
}

TEST_F(NoteHistoryTest, ANewNewestBatchReloadsTheSection) {
    const VoiceSession session = conversation();
    const notes::Note target = store(u"Log"_s, u"start"_s);
    batch(session, {target});
    open(target);
    EXPECT_EQ(textOf(u"historyLabel"_s), u"Changed by Talk \u00B7 1"_s);
    EXPECT_EQ(history()->accessibleLabel(), u"Changed by Talk, 1 change"_s);
    // This goes straight into the store, and the test never calls load() on the section. Its count
    // can only reach 2 if the read by the organization model makes it reload.
    batch(session, {target});
    runTask(organization().readHistory(false)); // the organization model finds a newer batch
    read();
    EXPECT_EQ(textOf(u"historyLabel"_s), u"Changed by Talk \u00B7 2"_s);
}

TEST_F(NoteHistoryTest, MarkupInATitleShowsAsTypedAndFetchesNothing) {
    // The title holds an image tag that points at the test's own server. If a label took the title
    // as rich text, the image would be asked for and the request would show up there.
    const QString title = u"<b>Bold</b> <img src=\"%1p.png\">"_s.arg(service.baseUrl().toString());
    const VoiceSession session = conversation();
    const VoiceOrganizationReceipt made = batch(session, {}, title);
    open(stored(made.changes.front().noteID));
    EXPECT_EQ(inRow(newestSequence(), u"noteLink:0"_s)->property("text").toString(), u"Created "_s + title);
    // Grabbing the window forces the row to be drawn, and the 300 ms give a request time to arrive
    // before the list is searched.
    window->grabWindow();
    runEventsFor(std::chrono::milliseconds(300));
    for (const auto& request : service.requests()) EXPECT_EQ(request.path.find("p.png"), std::string::npos);
    artefacts(u"change-row-markup"_s);
}

// ---- Source sheet ----------------------------------------------------------------

class SourceSheetTest : public OrganizationViewsTest {
protected:
    void open(const VoiceOrganizationReceipt& receipt) {
        source = std::make_unique<VoiceOrganizationSourceModel>(*model, receipt);
        ASSERT_NE(show(u"VoiceOrganizationSourceView"_s, {{u"source"_s, QVariant::fromValue(source.get())}}, {680, 530}),
                  nullptr);
    }
    void TearDown() override {
        // The view holds a plain pointer to the source, so it has to close before the source is
        // destroyed. The base closes the page again, which finds nothing left to do for this view.
        closePage();
        source.reset();
        OrganizationViewsTest::TearDown();
    }
    std::unique_ptr<VoiceOrganizationSourceModel> source;
};

TEST_F(SourceSheetTest, HighlightsTheSourceTurnsFromSequenceZero) {
    const VoiceSession session = conversation({u"Plan the trip"_s, u"Noted."_s, u"Add a packing list"_s, u"Done."_s});
    // The batch names t0 and t2 as its sources, so the first and third of the four turns must
    // stand out and the two answers must not.
    open(batch(session, {}, u"Trip"_s, {itemID(0), itemID(2)}));
    ASSERT_TRUE(waitUntil([&] { return source->transcript().size() == 4u; }));
    // The first turn has sequence 0, so a read that asked only for sequences above 0 would lose
    // it.
    EXPECT_EQ(source->transcript().front().sequence, 0);
    const QList<SourceTurnRow> items = source->items();
    EXPECT_TRUE(items[0].emphasized);
    EXPECT_FALSE(items[1].emphasized);
    EXPECT_TRUE(items[2].emphasized);
    EXPECT_FALSE(items[3].emphasized);
    EXPECT_EQ(items[0].speaker, u"You"_s);
    EXPECT_EQ(items[1].speaker, u"Vellora"_s);
    // The typed turns as the sheet draws them.
    ASSERT_NE(item(u"turn:"_s + itemID(1)), nullptr);
    EXPECT_EQ(item(u"turn:"_s + itemID(1))->property("speaker").toString(), u"Vellora"_s);
    EXPECT_EQ(item(u"turn:"_s + itemID(1))->property("text").toString(), u"Noted."_s);
    EXPECT_TRUE(item(u"turn:"_s + itemID(2))->property("emphasized").toBool());
    EXPECT_FALSE(item(u"turn:"_s + itemID(3))->property("emphasized").toBool());
    EXPECT_EQ(textOf(u"instructionsTitle"_s), u"Instructions \u00B7 Revision 1"_s);
    EXPECT_FALSE(shown(u"loadMore"_s));
    EXPECT_FALSE(shown(u"sourceStatus"_s));
    artefacts(u"source-sheet"_s);
    // The signal is named as a string because dismiss is reached through the root item, whose C++
    // type doesn't declare it.
    QSignalSpy dismissed(root, SIGNAL(dismiss()));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(dismissed.count(), 1);
}

TEST_F(SourceSheetTest, LoadMoreAtExactlyOneHundredReadsAnEmptyPage) {
    QStringList turns;
    // One hundred turns fill a page exactly, so the source still reports more although nothing
    // follows.
    for (int i = 0; i < 100; ++i) turns << u"turn %1"_s.arg(i);
    const VoiceSession session = conversation(turns);
    open(batch(session, {}, u"Long"_s));
    ASSERT_TRUE(waitUntil([&] { return source->more(); }));
    EXPECT_EQ(source->transcript().size(), 100u);
    QQuickItem* list = item(u"transcript"_s);
    // Scrolls to the end of the list, where the button has to be in view before it can be clicked.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    settle();
    ASSERT_TRUE(waitUntil([&] { return shown(u"loadMore"_s); }));
    click(u"loadMore"_s);
    ASSERT_TRUE(waitUntil([&] { return !source->more(); }));
    settle();
    // The extra page was empty: the transcript keeps its 100 turns and only the offer to load more
    // goes away.
    EXPECT_EQ(source->transcript().size(), 100u);
    EXPECT_FALSE(shown(u"loadMore"_s));
}

TEST_F(SourceSheetTest, ADeletedConversationAndAMissingRevisionLeaveTheSessionSentence) {
    const VoiceSession session = conversation();
    VoiceOrganizationReceipt receipt = batch(session, {}, u"Gone"_s);
    // Only this copy of the receipt changes, not the stored batch. With an unknown revision and a
    // deleted conversation, both reads of the sheet fail.
    receipt.instructionRevision = u"no-such-revision"_s;
    library().deleteVoiceSession(session.id);
    open(receipt);
    // The revision's failure shows first, the transcript's replaces it.
    ASSERT_TRUE(waitUntil([&] { return source->status() == VoiceOrganizationSourceModel::sessionDeletedMessage; }));
    settle();
    ASSERT_TRUE(shown(u"sourceStatus"_s));
    EXPECT_EQ(item(u"sourceStatus"_s)->property("message").toString(),
              u"The source conversation was deleted. These note changes and their Undo are kept."_s);
    // Without a revision there are no instructions to show, so their group is hidden and not left
    // empty.
    EXPECT_FALSE(shown(u"instructionsGroup"_s));
    artefacts(u"source-sheet-deleted"_s);
}

// ---- Writing-assistant sheet -------------------------------------------------------

class AssistantSheetTest : public OrganizationViewsTest {
protected:
    void open(bool standIn = true) {
        note = store(u"Plan"_s, u"# Plan\nmilk"_s);
        // The note was put straight into the store, so the model has to read it before it can be
        // selected.
        reload();
        model->select(note);
        // The sheet is given the body and the generation of the draft as they are now. A later
        // edit leaves it with an outdated pair, and that is how Replace can tell that the note has
        // changed.
        const NoteDraft draft = *model->currentDraft();
        ASSERT_NE(show(u"LocalAssistantView"_s,
                       {{u"notes"_s, QVariant::fromValue(model.get())},
                        {u"noteID"_s, note.id},
                        {u"sourceBody"_s, draft.body},
                        {u"sourceGeneration"_s, double(draft.generation)}},
                       {700, 510}),
                  nullptr);
        assistant = root->property("assistant").value<LocalWritingAssistant*>();
        ASSERT_NE(assistant, nullptr);
        if (standIn) assistant->useModel(languageModel);
        settle();
        dismissed = std::make_unique<QSignalSpy>(root, SIGNAL(dismiss()));
    }
    QString applyError() const { return root->property("applying").value<LocalAssistantSheet*>()->applyError(); }
    void generate() {
        click(u"generate"_s);
        // An empty result doesn't end the wait, so this suits only runs that answer with text. An
        // answer that a test doesn't set is "A summary."
        ASSERT_TRUE(waitUntil([&] { return !assistant->running() && !assistant->result().isEmpty(); }));
        settle();
    }

    // The test keeps its own share of the model, to script the answers and to read the requests
    // that reached it.
    std::shared_ptr<ScriptedLanguageModel> languageModel = std::make_shared<ScriptedLanguageModel>();
    // Taken from a property of the view, so it is good only while the sheet is open.
    LocalWritingAssistant* assistant = nullptr;
    std::unique_ptr<QSignalSpy> dismissed;
    notes::Note note;
};

TEST_F(AssistantSheetTest, OnThisSystemTheBannerShowsAndNothingCanRun) {
    open(false);
    ASSERT_TRUE(shown(u"availabilityBanner"_s));
    EXPECT_EQ(item(u"availabilityBanner"_s)->property("message").toString(),
              u"Writing Assistant is not available on this system."_s);
    EXPECT_FALSE(enabled(u"generate"_s));
    EXPECT_FALSE(enabled(u"replace"_s));
    EXPECT_FALSE(enabled(u"append"_s));
    // Checking again finds the same system, so the banner has to stay and not vanish on the click.
    click(u"checkAgain"_s);
    settle();
    EXPECT_TRUE(shown(u"availabilityBanner"_s));
    EXPECT_EQ(textOf(u"result"_s), u"The result appears here for review."_s);
    artefacts(u"assistant-sheet-linux"_s);
}

TEST_F(AssistantSheetTest, GenerateThenReplaceWritesTheResultAndCloses) {
    open();
    EXPECT_FALSE(shown(u"availabilityBanner"_s));
    // Set before the run starts, since the model answers from it.
    languageModel->answer = u"- [ ] buy milk"_s;
    click(u"segment:Action items"_s);
    generate();
    EXPECT_TRUE(languageModel->requests.back().prompt.startsWith(u"Extract explicit action items"_s));
    EXPECT_EQ(textOf(u"result"_s), u"- [ ] buy milk"_s);
    artefacts(u"assistant-sheet"_s);
    click(u"replace"_s);
    EXPECT_EQ(dismissed->count(), 1);
    // Replace puts the result in place of the whole body, heading included.
    EXPECT_EQ(model->currentDraft()->body, u"- [ ] buy milk"_s);
}

TEST_F(AssistantSheetTest, AppendAddsOneBlankLineAfterTheText) {
    open();
    generate();
    click(u"append"_s);
    EXPECT_EQ(dismissed->count(), 1);
    // The body "# Plan\nmilk" has no line break at its end, so two are added before the result:
    // one ends the line and one makes the blank line.
    EXPECT_EQ(model->currentDraft()->body, u"# Plan\nmilk\n\nA summary."_s);
}

TEST_F(AssistantSheetTest, StopAndEscapeCancelTheRun) {
    open();
    // Holds the answer back, so the run is still going when it is stopped.
    languageModel->holding = true;
    click(u"generate"_s);
    // Waits until the run has reached the model, so that Stop cancels a run in progress and not
    // one still about to start.
    ASSERT_TRUE(waitUntil([&] { return languageModel->started == 1; }));
    settle();
    EXPECT_TRUE(shown(u"stop"_s));
    EXPECT_FALSE(enabled(u"replace"_s));
    EXPECT_FALSE(enabled(u"taskPicker"_s));
    click(u"stop"_s);
    settle();
    EXPECT_FALSE(assistant->running());
    EXPECT_TRUE(shown(u"generate"_s));
    // Stopping is the user's own choice and isn't reported as an error.
    EXPECT_FALSE(shown(u"errorBanner"_s));

    click(u"generate"_s);
    ASSERT_TRUE(waitUntil([&] { return languageModel->started == 2; }));
    // Escape does two things here: it cancels the second run and closes the sheet.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(assistant->running());
    EXPECT_EQ(dismissed->count(), 1);
    // Gives a late end of the cancelled run time to arrive, which must not turn into an error
    // either.
    runEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(assistant->error().isEmpty());
}

TEST_F(AssistantSheetTest, ANoteThatChangedOrABusyLibraryKeepsTheResult) {
    open();
    generate();
    // This edit comes after the sheet took its copy, so replacing the body now would lose the
    // added "!".
    model->edit(NoteField::Body, u"# Plan\nmilk!"_s);
    click(u"replace"_s);
    settle();
    EXPECT_EQ(dismissed->count(), 0);
    EXPECT_EQ(applyError(), LocalAssistantSheet::changedMessage);
    EXPECT_TRUE(shown(u"applyBanner"_s));
    EXPECT_EQ(model->currentDraft()->body, u"# Plan\nmilk!"_s);
    // The refusal keeps the result, so the text isn't lost with the sheet still open.
    EXPECT_EQ(assistant->result(), u"A summary."_s);
}

TEST_F(AssistantSheetTest, ALabelChangeInFlightRefusesTheEditAndKeepsTheSheet) {
    open();
    generate();
    // The note itself is unchanged here, so only the label change can be the reason for the
    // refusal.
    model->setLabelBusy(true);
    click(u"append"_s);
    settle();
    EXPECT_EQ(dismissed->count(), 0);
    EXPECT_EQ(applyError(), LocalAssistantSheet::busyMessage);
    // Cleared before the fixture closes, so the model isn't left busy. The draft shows that the
    // refused append wrote nothing.
    model->setLabelBusy(false);
    EXPECT_EQ(model->currentDraft()->body, u"# Plan\nmilk"_s);
}

TEST_F(AssistantSheetTest, TheMainWindowPresentsTheSheetForTheOpenNoteAndEscapeClosesIt) {
    note = store(u"Plan"_s, u"# Plan"_s);
    reload();
    // The sheet is opened by the main window here and not by open(), so the fixture's assistant
    // and dismissed stay null and generate() can't be used.
    NotesWindowView windowView(*model);
    QQuickWindow* mainWindow = openMainWindow(harness, windowView);
    ASSERT_NE(mainWindow, nullptr);
    model->navigation().setSection(u"notes"_s);
    model->select(note);
    settle();
    windowView.showAssistant();
    ASSERT_TRUE(waitUntil([&] { return findByName(mainWindow, u"assistantSheet"_s) != nullptr; }));
    QObject* sheet = findByName(mainWindow, u"assistantSheet"_s);
    EXPECT_EQ(sheet->property("noteID").toString(), note.id);
    EXPECT_EQ(sheet->property("sourceBody").toString(), u"# Plan"_s);
    QQuickItem* generate = qobject_cast<QQuickItem*>(findByName(sheet, u"generate"_s));
    ASSERT_NE(generate, nullptr);
    EXPECT_FALSE(generate->isEnabled()); // this system has no on-device model
    QTest::keyClick(mainWindow, Qt::Key_Escape);
    // The request is withdrawn first and the sheet's object goes later, so each is waited for on
    // its own.
    ASSERT_TRUE(waitUntil([&] { return !windowView.assistantRequest().shown; }));
    ASSERT_TRUE(waitUntil([&] { return findByName(mainWindow, u"assistantSheet"_s) == nullptr; }));
    closePage(); // before the window view on the stack goes
}

TEST_F(AssistantSheetTest, TheWindowOffersTheSheetOnlyForALocalNoteOutsideTheTrash) {
    note = store(u"Plan"_s, u"text"_s);
    const notes::Note trashed = store(u"Old"_s, u"gone"_s, {}, false, true);
    reload();
    NotesWindowView windowView(*model);
    model->select(note);
    windowView.showAssistant();
    EXPECT_EQ(windowView.assistantRequest().id, note.id);
    // The request carries the body along with the id, the same text that the sheet later gets as
    // its sourceBody.
    EXPECT_EQ(windowView.assistantRequest().body, u"text"_s);
    EXPECT_TRUE(windowView.presentsSheet());
    // Clears the first request, so that the check below depends on the trashed note alone.
    windowView.dismissAssistant();
    model->select(trashed);
    windowView.showAssistant();
    EXPECT_FALSE(windowView.assistantRequest().shown);
    // The window finds its views by these names, so a renamed QML file has to be changed there
    // too.
    EXPECT_EQ(windowView.componentUrl(u"sheet.assistant"_s).fileName(), u"LocalAssistantView.qml"_s);
    EXPECT_EQ(windowView.componentUrl(u"pane.instructions"_s).fileName(), u"VoiceInstructionSettings.qml"_s);
}

} // namespace

namespace {

TEST(OrganizationChangeRowText, BatchTimesReadWithAndWithoutFractionsElseVerbatim) {
    // Locale and time zone are fixed, so the expected text doesn't depend on the machine that runs
    // the test.
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const QTimeZone utc = QTimeZone::utc();
    const QString withFraction = OrganizationChangeRow::batchTime(u"2026-01-31T09:15:00.250Z"_s, locale, utc);
    const QString without = OrganizationChangeRow::batchTime(u"2026-01-31T09:15:00Z"_s, locale, utc);
    // The 250 ms are read but not shown, so both forms of the time give the same text.
    EXPECT_EQ(withFraction, without);
    EXPECT_TRUE(withFraction.startsWith(u"Jan 31, 2026"_s)) << withFraction.toStdString();
    // Only the digits are compared, which leaves the spacing and the AM mark to the locale data of
    // Qt.
    EXPECT_TRUE(withFraction.contains(u"9:15"_s));
    // With a space for the T and no Z, this doesn't count as a batch time and comes back
    // unchanged, as does plain text.
    EXPECT_EQ(OrganizationChangeRow::batchTime(u"2026-01-31 09:15:00"_s, locale, utc), u"2026-01-31 09:15:00"_s);
    EXPECT_EQ(OrganizationChangeRow::batchTime(u"yesterday"_s, locale, utc), u"yesterday"_s);
}

TEST(OrganizationChangeRowText, LabelsAndHelpFollowTheReceipt) {
    VoiceOrganizationHistoryEntry entry;
    entry.sequence = 7;
    entry.receipt.sessionID = u"s"_s;
    // The second argument tells whether the conversation still exists: no value gives "unknown"
    // and false gives "deleted". A receipt without changes has nothing to undo, so no Undo is
    // offered.
    ChangeBatchRow row = OrganizationChangeRow::row(entry, std::nullopt);
    EXPECT_EQ(row.empty, u"No note changes needed"_s);
    EXPECT_FALSE(row.showsUndo);
    EXPECT_EQ(row.conversation, u"unknown"_s);
    // The third field has no value and the fourth is 1, and the row names such a note as created,
    // not updated.
    entry.receipt.changes.push_back(VoiceChangedNote{u"n1"_s, u"Trip"_s, std::nullopt, 1, {}});
    row = OrganizationChangeRow::row(entry, false);
    ASSERT_EQ(row.notes.size(), 1);
    EXPECT_EQ(row.notes[0].label, u"Created Trip"_s);
    EXPECT_TRUE(row.showsUndo);
    EXPECT_EQ(row.conversation, u"deleted"_s);
    // An undo receipt marks the batch as undone merely by being there, even with nothing filled
    // in, and Undo isn't offered a second time.
    entry.undo = VoiceOrganizationUndoReceipt{};
    row = OrganizationChangeRow::row(entry, true);
    EXPECT_TRUE(row.undone);
    EXPECT_FALSE(row.showsUndo);
}

} // namespace
