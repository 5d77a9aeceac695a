// Note actions clicked in the real window while another program holds the
// library's write lock: the editor says what did not happen and why, the
// file keeps the note as the window shows it, and the same click lands once
// the library is free.
#include "WindowTestSupport.h"

#include "Artefacts.h"
#include "HeldLibrary.h"
#include "StoredNote.h"
#include "TestCases.h"

#include "VelloraProduct/Store/LocalNotesStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// An action that did not happen kept no edit: it can be tried again.
const QString heldSentence = u"Another program is using the local library. Try again when the library is free."_s;

struct HeldActionCase : NamedCase {
    bool trashed;
    const char* button;
    const char* title;
    // The stored note shows the action: "deletedAt" set or "pinned" true.
    const char* field;
    bool landed;
};

class HeldLibraryWindow : public LoadedWindowFixture {
protected:
    notes::Note storeNote(NotesModel& notes, QStringList labels = {}) {
        return notes.localStore().create(notes::NoteInput(std::nullopt, u"Plan"_s, u"body"_s, labels, false, std::nullopt),
                                         QUuid::createUuid().toString());
    }
    // The note's page, opened from its row in the list.
    void open(const notes::Note& note) {
        ASSERT_TRUE(waitUntil([&] { return shown(u"noteRow:"_s + note.id); }));
        click(u"noteRow:"_s + note.id);
        ASSERT_TRUE(waitUntil([&] { return shown(u"trashButton"_s); }));
    }
    // The note's record as another program reads it from the file.
    QJsonObject stored(const QString& id) const { return storedNote(libraryFolder(), id); }
    bool shows(const QJsonObject& note, const char* field) const {
        const QJsonValue value = note.value(QString::fromLatin1(field));
        return value.isBool() ? value.toBool() : value.isString();
    }
    // Right-click the label Work in the sidebar › Rename Label… › "home".
    void renameWorkToHome() {
        clickCentre(window, item(u"label:Work"_s), Qt::RightButton);
        ASSERT_TRUE(waitUntil([&] { return shown(u"renameLabel"_s); }));
        click(u"renameLabel"_s);
        ASSERT_TRUE(waitUntil([&] { return shown(u"labelNameField"_s); }));
        item(u"labelNameField"_s)->forceActiveFocus();
        key(Qt::Key_A, Qt::ControlModifier);
        for (const Qt::Key letter : {Qt::Key_H, Qt::Key_O, Qt::Key_M, Qt::Key_E}) key(letter);
        click(u"confirmRename"_s);
    }
    // Notes › Filter › Trash.
    void showTrash() {
        click(u"destination:notes"_s);
        ASSERT_TRUE(waitUntil([&] { return shown(u"filterButton"_s); }));
        click(u"filterButton"_s);
        ASSERT_TRUE(waitUntil([&] { return findByName(window, u"filterMenu"_s)->property("opened").toBool(); }));
        click(u"filterTrash"_s);
        ASSERT_TRUE(waitUntil([&] { return model->section() == u"trash"_s && shown(u"libraryPage"_s); }));
        settleLayout(window);
    }
    QString banner(const char* property) const {
        QQuickItem* shownBanner = item(u"editorBanner:message"_s);
        return shownBanner ? shownBanner->property(property).toString() : QString();
    }
};

class HeldLibraryActions : public HeldLibraryWindow, public testing::WithParamInterface<HeldActionCase> {};

TEST_P(HeldLibraryActions, SayWhatDidNotHappenAndLandOnTheNextClick) {
    const HeldActionCase& row = GetParam();
    NotesModel& notes = localModel();
    notes::Note note = notes.localStore().create(notes::NoteInput(std::nullopt, u"Plan"_s, u"body"_s, {}, false, std::nullopt),
                                                 QUuid::createUuid().toString());
    if (row.trashed) {
        note = notes.localStore().update(
            note.id, notes::NoteInput(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, note.revision), true);
        notes.navigation().setSection(u"trash"_s);
    }
    ASSERT_NE(load(notes), nullptr);
    open(note);
    ASSERT_EQ(shows(stored(note.id), row.field), !row.landed);

    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold());
    click(QString::fromLatin1(row.button));
    // The store waits out its busy time-out beside the window, then fails.
    ASSERT_TRUE(waitUntil([&] { return shown(u"editorBanner:message"_s); }, std::chrono::seconds(15)));
    settleLayout(window);
    EXPECT_EQ(banner("title"), QString::fromUtf8(row.title));
    EXPECT_EQ(banner("message"), heldSentence);
    EXPECT_TRUE(shown(QString::fromLatin1(row.button))) << "the note stays open, as it was";
    EXPECT_EQ(notes.selectionText(), note.id);
    saveArtefactsLightAndDark(window, u"window"_s, u"held-"_s + QString::fromLatin1(row.name));
    other.release();
    EXPECT_EQ(shows(stored(note.id), row.field), !row.landed) << "after the release the file holds the note as it was";

    // Nothing was queued: the same click, once the library is free, lands.
    click(QString::fromLatin1(row.button));
    ASSERT_TRUE(waitUntil([&] { return shows(stored(note.id), row.field) == row.landed; }));
    ASSERT_TRUE(waitUntil([&] { return notes.noteActions().isEmpty() && !shown(u"editorBanner:message"_s); }));
    EXPECT_EQ(notes.message(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Actions, HeldLibraryActions,
    testing::Values(
        HeldActionCase{{"moveToTrash"}, false, "trashButton", "Couldn\u2019t move this note to Trash", "deletedAt", true},
        HeldActionCase{{"restore"}, true, "trashButton", "Couldn\u2019t restore this note", "deletedAt", false},
        HeldActionCase{{"pin"}, false, "pinButton", "Couldn\u2019t pin this note", "pinned", true}),
    caseName);

// A label renamed from the sidebar while a note is open: its failure shows
// on that note's page, and no note carries the new name.
TEST_F(HeldLibraryWindow, ALabelRenameSaysItDidNotHappenOnTheOpenNote) {
    NotesModel& notes = localModel();
    const notes::Note note = storeNote(notes, {u"Work"_s});
    ASSERT_NE(load(notes), nullptr);
    open(note);
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold());

    ASSERT_NO_FATAL_FAILURE(renameWorkToHome());
    ASSERT_TRUE(waitUntil([&] { return shown(u"editorBanner:message"_s); }, std::chrono::seconds(15)));
    EXPECT_EQ(banner("title"), u"Couldn\u2019t rename the label"_s);
    EXPECT_EQ(banner("message"), heldSentence);
    EXPECT_TRUE(shown(u"label:Work"_s));
    other.release();
    EXPECT_EQ(stored(note.id).value(u"labels"_s).toArray(), QJsonArray{u"Work"_s});
}

// A label renamed from the Notes list while another program holds the
// library: the list says what did not happen, offering no Refresh that
// would not mend it, and New Session and Trash, where it did not happen,
// say nothing of it.
TEST_F(HeldLibraryWindow, ALabelRenameRefusedFromTheListIsToldThereAlone) {
    NotesModel& notes = localModel();
    storeNote(notes, {u"Work"_s});
    notes.navigation().setSection(u"notes"_s);
    ASSERT_NE(load(notes), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteList"_s) && shown(u"label:Work"_s); }));
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold());
    renameWorkToHome();
    ASSERT_TRUE(waitUntil([&] { return shown(u"libraryBanner"_s); }, std::chrono::seconds(15)));
    settleLayout(window);
    QObject* banner = findByName(window, u"libraryBanner"_s);
    EXPECT_EQ(banner->property("title").toString(), u"Couldn\u2019t rename the label"_s);
    EXPECT_EQ(banner->property("message").toString(), heldSentence);
    EXPECT_FALSE(shown(u"libraryBannerButton"_s)) << "Refresh would not rename the label";
    saveArtefactsLightAndDark(window, u"window"_s, u"held-rename-label-list"_s);
    other.release();

    click(u"destination:capture"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"capturePage"_s); }));
    settleLayout(window);
    EXPECT_FALSE(shown(u"notice.message"_s)) << "New Session tells the list's failure";
    saveArtefactsLightAndDark(window, u"window"_s, u"held-rename-label-new-session"_s);
    showTrash();
    EXPECT_FALSE(shown(u"libraryBanner"_s)) << "the failure follows the user to Trash";
    click(u"destination:notes"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteList"_s) && notes.section() == u"notes"_s; }));
    settleLayout(window);
    EXPECT_FALSE(shown(u"libraryBanner"_s)) << "the user moved on: the failure went";
}

// The same rename refused for an unsaved draft: the refusal is the open
// note's, and neither New Session nor Trash repeats it.
TEST_F(HeldLibraryWindow, ALabelRenameRefusedForADraftStaysOnItsNote) {
    NotesModel& notes = localModel();
    const notes::Note note = storeNote(notes, {u"Work"_s});
    ASSERT_NE(load(notes), nullptr);
    open(note);
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold());
    click(u"noteTitle"_s);
    type(u"s"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"editorBanner:retry"_s); }, std::chrono::seconds(15)));
    renameWorkToHome();
    ASSERT_TRUE(waitUntil([&] { return shown(u"editorBanner:message"_s); }));
    EXPECT_EQ(banner("message"), u"Save your drafts before changing a label across notes."_s);
    click(u"destination:capture"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"capturePage"_s); }));
    settleLayout(window);
    EXPECT_FALSE(shown(u"notice.message"_s)) << "New Session tells the note's refusal";
    showTrash();
    EXPECT_FALSE(shown(u"libraryBanner"_s)) << "Trash tells the note's refusal";
    saveArtefactsLightAndDark(window, u"window"_s, u"held-rename-label-draft-trash"_s);
}

// New Note on the Notes page of a held library says, there, that the note
// was not created and offers Try Again, which makes it once the library is
// free; a note's own failure, back on the list, is not told over it.
TEST_F(HeldLibraryWindow, ANewNoteOnTheNotesPageSaysItWasNotCreatedAndTriesAgain) {
    NotesModel& notes = localModel();
    const notes::Note note = storeNote(notes);
    notes.navigation().setSection(u"notes"_s);
    ASSERT_NE(load(notes), nullptr);
    open(note);
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold());
    click(u"pinButton"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"editorBanner:message"_s); }, std::chrono::seconds(15)));
    click(u"backButton"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteList"_s); }));
    settle();
    EXPECT_FALSE(shown(u"libraryBanner"_s)) << "the note's failed pin stands over the list";

    click(u"newNoteButton"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"libraryBanner"_s); }, std::chrono::seconds(15)));
    settleLayout(window);
    QObject* shownBanner = findByName(window, u"libraryBanner"_s);
    EXPECT_EQ(shownBanner->property("title").toString(), u"Couldn\u2019t create the note"_s);
    EXPECT_EQ(shownBanner->property("message").toString(), heldSentence);
    EXPECT_EQ(item(u"libraryBannerButton"_s)->property("text").toString(), u"Try Again"_s);
    saveArtefactsLightAndDark(window, u"window"_s, u"held-new-note-list"_s);
    other.release();
    click(u"libraryBannerButton"_s);
    ASSERT_TRUE(waitUntil([&] { return notes.notes().size() == 2 && shown(u"noteTitle"_s); }));
    EXPECT_NE(notes.selectionText(), note.id) << "the new note opens";
}

// Pin refused on note A, whose edit is not saved: the refusal is A's page's,
// titled with what did not happen, and it never stands over note B.
TEST_F(HeldLibraryWindow, APinRefusedOnOneNoteStaysOffAnother) {
    NotesModel& notes = localModel();
    const notes::Note noteA = storeNote(notes);
    const notes::Note noteB = notes.localStore().create(
        notes::NoteInput(std::nullopt, u"Shopping"_s, u"milk"_s, {}, false, std::nullopt), QUuid::createUuid().toString());
    ASSERT_NE(load(notes), nullptr);
    open(noteA);
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold());
    click(u"noteTitle"_s);
    type(u"s"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"editorBanner:retry"_s); }, std::chrono::seconds(15)));
    click(u"pinButton"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"editorBanner:message"_s); }));
    settleLayout(window);
    EXPECT_EQ(banner("title"), u"Couldn\u2019t pin this note"_s);
    EXPECT_EQ(banner("message"), u"Save this draft before changing its pin."_s);
    saveArtefactsLightAndDark(window, u"window"_s, u"held-pin-refused"_s);

    click(u"recent:"_s + noteB.id);
    ASSERT_TRUE(waitUntil([&] { return notes.selectionText() == noteB.id && shown(u"saveState"_s); }));
    settle();
    EXPECT_TRUE(item(u"saveState"_s)->property("text").toString().startsWith(u"Saved"_s));
    EXPECT_FALSE(shown(u"editorBanner:message"_s)) << "A's refusal stands over B";
    click(u"recent:"_s + noteA.id);
    ASSERT_TRUE(waitUntil([&] { return notes.selectionText() == noteA.id && shown(u"editorBanner:retry"_s); }));
    settle();
    EXPECT_FALSE(shown(u"editorBanner:message"_s)) << "the user moved on: the refusal went";
}

// The library held as the window opens: the Notes page says it could not
// load the notes, and why, with no edit said kept.
TEST_F(HeldLibraryWindow, ALibraryHeldAtTheStartSaysSoWithoutAKeptEdit) {
    NotesModel& notes = localModel();
    const notes::Note note = storeNote(notes);
    notes.navigation().setSection(u"notes"_s);
    HeldLibrary other(libraryFolder());
    ASSERT_TRUE(other.hold());
    ASSERT_NE(load(notes), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(u"emptyRefresh"_s); }, std::chrono::seconds(15)));
    settleLayout(window);
    QObject* empty = findByName(window, u"libraryEmptyState"_s);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->property("title").toString(), u"Notes could not be loaded"_s);
    EXPECT_EQ(empty->property("message").toString(), heldSentence);
    saveArtefactsLightAndDark(window, u"window"_s, u"held-at-start"_s);
    other.release();
    click(u"emptyRefresh"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteRow:"_s + note.id); }));
}

} // namespace
