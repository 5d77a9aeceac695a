// The library: loading, the visible list, drafts and their saving, note
// actions and labels, in the local store and against the fake service.
#include "NotesTestSupport.h"

#include "VelloraSupport/CloudError.h"
#include "VelloraProduct/Store/LocalNotesStore.h"

#include "NotesLib/NotesAPIError.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <algorithm>
#include <map>

namespace vellora {
namespace {

using test::runTask;
using test::waitUntil;

// A body that is not a JSON object parses to an empty object instead of failing. A check that a
// field is absent therefore needs a check of a present field beside it to mean anything.
QJsonObject bodyOf(const test::FakeService::Request& request) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

// Returns the first note with that title. The failure for a missing one is recorded without ending
// the test, because gtest's fatal assertions cannot be used in a function that returns a value;
// the caller goes on with a default note.
notes::Note noteNamed(const NotesModel& model, const QString& title) {
    for (const auto& note : model.notes())
        if (note.title == title) return note.toNote();
    ADD_FAILURE() << "no note " << title.toStdString();
    return {};
}

// ---- Local library ------------------------------------------------------------

class LocalLibrary : public test::NotesFixture {
protected:
    // Writes through a store of its own on the same folder, so a model learns of the note only
    // when it reads the library again. The returned note carries the revision a later update has
    // to name as its base.
    notes::Note addLocal(const QString& title, const QString& body = QString(), const QStringList& labels = {}) {
        LocalNotesStore store(libraryFolder());
        notes::NoteInput input;
        input.title = title;
        input.bodyMarkdown = body;
        input.labels = labels;
        return store.create(input, QUuid::createUuid().toString(QUuid::WithoutBraces));
    }
};

// The list and the drafts live in their own part: it tells each change once,
// carrying the note it concerns.
TEST_F(LocalLibrary, TheLibraryTellsEachListAndDraftChangeOnce) {
    const notes::Note note = addLocal(QStringLiteral("Plan"));
    NotesModel& notes = localModel();
    runTask(notes.refresh());
    ASSERT_EQ(notes.notes().size(), 1u);
    LibraryDrafts& library = notes.library();
    // The spies are attached after the refresh, so the signals of loading are not counted and each
    // count below comes from the calls that follow.
    QSignalSpy listed(&library, &LibraryDrafts::notesChanged), one(&library, &LibraryDrafts::noteChanged),
        labels(&library, &LibraryDrafts::labelsChanged), drafts(&library, &LibraryDrafts::draftsChanged),
        draft(&library, &LibraryDrafts::draftChanged), replaced(&library, &LibraryDrafts::draftsReplaced),
        conflict(&library, &LibraryDrafts::conflictIDChanged), actions(&library, &LibraryDrafts::noteActionsChanged);
    library.replaceListed(note);
    library.setLabels({});
    library.storeDraft(note.id, NoteDraft(note));
    // Replacing all drafts concerns no single note: it is told as a replacement and not as a
    // change of one draft. Together with the stored draft above, that gives one draftChanged, one
    // draftsReplaced and two draftsChanged.
    library.setDrafts({});
    library.setConflictID(note.id);
    // The same value is set a second time on purpose, here and for the note action: the count must
    // stay at one, so setting what is already set is silent.
    library.setConflictID(note.id);
    library.setNoteAction(note.id, true);
    library.setNoteAction(note.id, true);
    library.setNotes({});
    EXPECT_EQ(one.count(), 1);
    EXPECT_EQ(one.front().front().toString(), note.id);
    EXPECT_EQ(labels.count(), 1);
    EXPECT_EQ(draft.count(), 1);
    EXPECT_EQ(draft.front().front().toString(), note.id);
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_EQ(drafts.count(), 2);
    EXPECT_EQ(conflict.count(), 1);
    EXPECT_EQ(actions.count(), 1);
    EXPECT_EQ(listed.count(), 1);
    EXPECT_TRUE(notes.notes().empty());
    // Emptying the list and the drafts leaves the conflict and the running note action as they
    // were; they are separate state, keyed by note ID.
    EXPECT_EQ(notes.conflictID(), note.id);
    EXPECT_TRUE(notes.noteActions().contains(note.id));
}

TEST_F(LocalLibrary, AnEditIsSavedAtOnceAndTheDraftIsFreshAgain) {
    const notes::Note note = addLocal(QStringLiteral("Plan"), QStringLiteral("body"), {QStringLiteral("work")});
    NotesModel& notes = localModel();
    runTask(notes.refresh());
    ASSERT_EQ(notes.notes().size(), 1u);
    notes.select(notes.notes().front());
    notes.edit(NoteField::Title, QStringLiteral("Plan B"));
    // No save is asked for here: in the local library the edit itself starts one. The wait also
    // covers a draft that is not there yet, since the lambda tests the optional before reading it.
    ASSERT_TRUE(waitUntil([&] { return notes.currentDraft() && !notes.currentDraft()->dirty(); }));
    const auto draft = notes.currentDraft();
    ASSERT_TRUE(draft);
    EXPECT_FALSE(draft->dirty());
    EXPECT_EQ(draft->status, QStringLiteral("Saved"));
    // One edit makes one save, and the draft's base moves to the saved note. A base left at the
    // old revision would make the next edit look like a conflict.
    EXPECT_EQ(draft->base.revision, note.revision + 1);
    EXPECT_EQ(notes.notes().front().title, QStringLiteral("Plan B"));
    // The listed note is the saved one, every field.
    EXPECT_TRUE(notes.notes().front() == LibraryNote(draft->base));
    // A new store on the same folder reads the title back, which shows that the edit reached the
    // library and not just the model's list.
    EXPECT_EQ(LocalNotesStore(libraryFolder()).list().front().title, QStringLiteral("Plan B"));
    EXPECT_FALSE(notes.hasUnsavedDrafts());
}

// Keys typed while a save runs are saved together as the newest text; the
// draft says "Saved" only when the library file holds what the editor shows.
TEST_F(LocalLibrary, QuickEditsSaveTheNewestTextInFewerSavesAndSavedMeansStored) {
    const notes::Note note = addLocal(QStringLiteral("Plan"), QStringLiteral("b"));
    NotesModel& notes = localModel();
    runTask(notes.refresh());
    notes.select(notes.notes().front());
    std::vector<QString> storedWhenSaved;
    // The slot reads the library at the very moment the draft turns to "Saved". Reading it after
    // the wait would miss a status that was shown too early and became true later.
    QObject::connect(&notes.library(), &LibraryDrafts::draftChanged, &notes, [&](const QString& id) {
        const auto draft = notes.currentDraft();
        if (id == note.id && draft && draft->status == QStringLiteral("Saved"))
            storedWhenSaved.push_back(LocalNotesStore(libraryFolder()).list().front().body());
    });
    constexpr int keys = 40;
    QString body = note.bodyMarkdown;
    // The append yields the whole text so far, so each edit carries the full body: "bx", then
    // "bxx", up to "b" with 40 x. Nothing waits between keys, which lets the later ones pile up
    // behind the first save.
    for (int key = 0; key < keys; ++key) notes.edit(NoteField::Body, body += QLatin1Char('x'));
    ASSERT_TRUE(waitUntil([&] { return !storedWhenSaved.empty(); }));

    const LibraryNote stored = LocalNotesStore(libraryFolder()).list().front();
    EXPECT_EQ(stored.body(), body);
    // Exactly one entry is expected. The first save stores "bx" while the editor is already
    // further on, so its end must not be shown as "Saved"; only the save of the full text may be.
    EXPECT_EQ(storedWhenSaved, std::vector<QString>{body});
    // The first key's save, then one for the 39 keys typed during it.
    EXPECT_EQ(stored.revision, note.revision + 2);
    EXPECT_FALSE(notes.currentDraft()->dirty());
    EXPECT_EQ(notes.notes().front().body(), body);
}

TEST_F(LocalLibrary, AnEditOfAChangedNoteKeepsTheDraftAsAConflictUntilResolved) {
    const notes::Note note = addLocal(QStringLiteral("Plan"));
    NotesModel& notes = localModel();
    runTask(notes.refresh());
    notes.select(notes.notes().front());
    // Another store moves the note from revision r to r + 1 without the model knowing. The model's
    // draft is still based on r, which is what makes the next save a conflict.
    notes::NoteInput elsewhere;
    elsewhere.title = QStringLiteral("Changed elsewhere");
    elsewhere.baseRevision = note.revision;
    LocalNotesStore(libraryFolder()).update(note.id, elsewhere, std::nullopt);

    notes.edit(NoteField::Body, QStringLiteral("my words"));
    ASSERT_TRUE(waitUntil([&] { return notes.conflictID().has_value(); }));
    EXPECT_EQ(notes.currentDraft()->status, QStringLiteral("Conflict \u2014 draft kept"));
    EXPECT_EQ(notes.conflictID(), note.id);
    // The draft stays dirty during a conflict: the typed words are in the draft alone until
    // someone chooses.
    EXPECT_TRUE(notes.currentDraft()->dirty());

    // Passing true keeps the draft. Locally this also saves it without a further call, so the test
    // only waits; the cloud library leaves such a draft "Unsaved" at first.
    notes.resolveConflict(note.id, true);
    ASSERT_TRUE(waitUntil([&] { return !notes.currentDraft()->dirty(); }));
    EXPECT_FALSE(notes.conflictID());
    EXPECT_EQ(notes.currentDraft()->status, QStringLiteral("Saved"));
    const notes::Note stored = LocalNotesStore(libraryFolder()).list().front().toNote();
    EXPECT_EQ(stored.bodyMarkdown, QStringLiteral("my words"));
    // With the note created at r, the change elsewhere made r + 1 and the kept draft r + 2. The
    // draft was saved on top of the other change, not in place of its revision.
    EXPECT_EQ(stored.revision, note.revision + 2);
}

TEST_F(LocalLibrary, PinTrashRestoreAndCreateChangeTheStore) {
    addLocal(QStringLiteral("Plan"));
    NotesModel& notes = localModel();
    runTask(notes.refresh());
    notes.select(notes.notes().front());
    runTask(notes.togglePin());
    EXPECT_TRUE(notes.notes().front().pinned);
    // The pin is changed in the store outside the draft's own save, so the draft's base has to
    // follow it; otherwise list and draft would describe two versions of one note.
    EXPECT_TRUE(notes.currentDraft()->base.pinned);

    runTask(notes.trashOrRestore());
    // Trashing clears the selection but keeps the note in the full list, marked as deleted. Only
    // the visible list leaves it out, until the section is the Trash.
    EXPECT_FALSE(notes.selection());
    ASSERT_TRUE(notes.notes().front().isDeleted());
    notes.navigation().setSection(QStringLiteral("trash"));
    ASSERT_EQ(notes.visibleNotes().size(), 1u);
    // The note must be selected again, as trashing dropped the selection and the next call acts on
    // the selected note.
    notes.select(notes.notes().front());
    // An edit of a trashed note is dropped before it reaches the draft, so the title still reads
    // "Plan" and the restore below meets a draft without changes.
    notes.edit(NoteField::Title, QStringLiteral("refused in the Trash"));
    EXPECT_EQ(notes.currentDraft()->title, QStringLiteral("Plan"));
    // The same call as before now restores: which way it goes depends on the state of the selected
    // note.
    runTask(notes.trashOrRestore());
    EXPECT_FALSE(notes.notes().front().isDeleted());

    // Text of nothing but blanks still creates a note, with the fallback title and an empty body,
    // so the blanks are not stored.
    EXPECT_TRUE(runTask(notes.createNote(QStringLiteral("  \n "))));
    ASSERT_EQ(notes.notes().size(), 2u);
    EXPECT_EQ(notes.notes().back().title, QStringLiteral("Untitled"));
    EXPECT_EQ(notes.notes().back().body(), QString());
    EXPECT_EQ(notes.selection(), notes.notes().back().id);
    // The section was still the Trash, where a new note would not be visible. Creating one
    // therefore goes back to the notes page and selects the new note.
    EXPECT_EQ(notes.section(), QStringLiteral("notes"));
}

TEST_F(LocalLibrary, PinningADirtyOrUnselectedNoteIsRefused) {
    NotesModel& notes = localModel();
    // The library is empty and nothing is selected, so the refusal comes from the missing
    // selection. It is told by a message, not by an exception.
    runTask(notes.togglePin());
    EXPECT_EQ(notes.message(), QStringLiteral("Save this draft before changing its pin."));
}

// One typed name and what should come of it. An empty optional means the name is refused, which
// differs from a name that is accepted after trimming.
struct LabelNameCase : test::NamedCase {
    QString typed;
    std::optional<QString> sent; // none: refused
};

class LocalLabelNames : public LocalLibrary, public ::testing::WithParamInterface<LabelNameCase> {};

TEST_P(LocalLabelNames, NamesOf1To200UnitsAreUsedTrimmed) {
    addLocal(QStringLiteral("Plan"), QString(), {QStringLiteral("work")});
    NotesModel& notes = localModel();
    runTask(notes.refresh());
    // The page shows the label that is about to be renamed, so the success path can check that the
    // section follows to the new name instead of pointing at a label no note has.
    notes.navigation().setSection(QStringLiteral("label:work"));
    runTask(notes.renameLabel(QStringLiteral("work"), GetParam().typed));
    // A refused name must leave no trace: the message explains the limit and the note keeps
    // "work".
    if (!GetParam().sent) {
        EXPECT_EQ(notes.message(), QStringLiteral("Enter a label name of 1\u2013200 characters."));
        EXPECT_EQ(notes.notes().front().labels, QStringList{QStringLiteral("work")});
        return;
    }
    EXPECT_EQ(notes.message(), QString());
    EXPECT_EQ(notes.notes().front().labels, QStringList{*GetParam().sent});
    EXPECT_EQ(notes.section(), QStringLiteral("label:") + *GetParam().sent);
    EXPECT_FALSE(notes.labelBusy());
}

// The length counts after trimming: three blanks become length 0 and are refused, while "  home
// \\n" becomes "home". 200 and 201 sit on both sides of the upper limit.
INSTANTIATE_TEST_SUITE_P(
    Names, LocalLabelNames,
    ::testing::Values(LabelNameCase{"blank", QStringLiteral("   "), std::nullopt},
                      LabelNameCase{"trimmed", QStringLiteral("  home \n"), QStringLiteral("home")},
                      LabelNameCase{"exactly200", QString(200, QLatin1Char('x')), QString(200, QLatin1Char('x'))},
                      LabelNameCase{"over200", QString(201, QLatin1Char('x')), std::nullopt},
                      // 100 characters outside the basic plane are 200 UTF-16 units.
                      LabelNameCase{"astral200Units", QString::fromUcs4(std::u32string(100, U'\U0001F600').c_str()),
                                    QString::fromUcs4(std::u32string(100, U'\U0001F600').c_str())}),
    test::caseName);

TEST_F(LocalLibrary, RemovingTheShownLabelReachesTrashedNotesAndShowsTheNotesPage) {
    addLocal(QStringLiteral("Live"), QString(), {QStringLiteral("work")});
    const notes::Note trashed = addLocal(QStringLiteral("Gone"), QString(), {QStringLiteral("home"), QStringLiteral("work")});
    // Only the base revision is filled in; the third argument of the update does the trashing. The
    // title and labels stay as they were, which lets the note be found as "Gone" later.
    notes::NoteInput toTrash;
    toTrash.baseRevision = trashed.revision;
    LocalNotesStore(libraryFolder()).update(trashed.id, toTrash, true);
    NotesModel& notes = localModel();
    runTask(notes.refresh());
    notes.navigation().setSection(QStringLiteral("label:work"));
    runTask(notes.renameLabel(QStringLiteral("work"), QStringLiteral("home")));
    // The trashed note had both "home" and "work". Renaming "work" to "home" must merge them into
    // one label, not leave "home" twice.
    EXPECT_EQ(noteNamed(notes, QStringLiteral("Gone")).labels, QStringList{QStringLiteral("home")});
    // No new name means the label is removed from the notes. The page had followed the rename to
    // "home", and as that label now goes away it falls back to the notes page.
    runTask(notes.renameLabel(QStringLiteral("home"), std::nullopt));
    EXPECT_EQ(notes.section(), QStringLiteral("notes"));
    for (const auto& note : notes.notes()) EXPECT_TRUE(note.labels.isEmpty());
}

// A label renamed on many notes: the list read again holds the texts its
// notes did not change in the allocations of the list it replaces, and reads
// as the library does.
TEST_F(LocalLibrary, ALabelRenamedOnManyNotesKeepsOneCopyOfWhatTheyDidNotChange) {
    // Even numbers get "home" and odd ones "work", 70 of each, so one rename changes half of the
    // list and leaves the other half alone.
    for (int i = 0; i < 140; ++i)
        addLocal(QStringLiteral("Note %1").arg(i), QStringLiteral("Body %1").arg(i),
                 {i % 2 ? QStringLiteral("work") : QStringLiteral("home")});
    NotesModel& notes = localModel();
    runTask(notes.refresh());
    // Keeps, for each note ID, the addresses of its body and title data. Comparing addresses later
    // shows sharing, which comparing texts could not: a fresh copy would have equal text.
    std::map<QString, std::pair<const char*, const QChar*>> held;
    for (const auto& note : notes.notes()) held[note.id] = {note.bodyUtf8().data(), note.title.constData()};
    // This is the address of the vector itself, not of its elements; the elements may be replaced,
    // but a reference taken earlier must go on reading the current list.
    const std::vector<LibraryNote>* list = &notes.notes();
    runTask(notes.renameLabel(QStringLiteral("home"), QStringLiteral("house")));
    EXPECT_EQ(&notes.notes(), list) << "a caller holding the list reads the new one";
    const std::vector<LibraryNote> stored = LocalNotesStore(libraryFolder()).list();
    ASSERT_EQ(notes.notes().size(), stored.size());
    for (std::size_t at = 0; at < stored.size(); ++at) {
        const LibraryNote& note = notes.notes()[at];
        // Equality with the stored note comes first: shared texts would be worth nothing if the
        // list no longer read as the library does.
        EXPECT_TRUE(note == stored[at]) << note.title.toStdString();
        // Holds for the renamed notes as well as the others, since a new label leaves body and
        // title unchanged.
        EXPECT_EQ(note.bodyUtf8().data(), held.at(note.id).first) << note.title.toStdString();
        EXPECT_EQ(note.title.constData(), held.at(note.id).second) << note.title.toStdString();
    }
    notes.navigation().setSection(QStringLiteral("label:house"));
    EXPECT_EQ(notes.visibleNotes().size(), 70u);
}

// The list handed to another thread never changes under it: a note changed
// meanwhile changes a copy, which the window lists, finds and searches. A
// load lets go of it: a change after it is made in place.
TEST_F(LocalLibrary, AListHeldElsewhereStaysAsItWasWhileTheWindowChangesACopy) {
    const notes::Note note = addLocal(QStringLiteral("Plan"), QStringLiteral("first"));
    addLocal(QStringLiteral("Other"));
    NotesModel& notes = localModel();
    runTask(notes.refresh());
    // Nobody else holds the list yet, so the second refresh has to change this same vector in
    // place; the address is compared after it.
    const std::vector<LibraryNote>* loaded = &notes.notes();
    notes::NoteInput pin;
    pin.pinned = true;
    pin.baseRevision = note.revision;
    // The pin is made in the store behind the model, so the next refresh finds one changed note.
    const notes::Note pinned = LocalNotesStore(libraryFolder()).update(note.id, pin, std::nullopt);
    runTask(notes.refresh());
    EXPECT_EQ(&notes.notes(), loaded);
    EXPECT_TRUE(notes.notes()[*notes.noteIndex().find(note.id)].pinned);
    // This shared pointer stands for another thread that is reading the list. While it is alive, a
    // change has to go to a copy.
    auto held = notes.library().listedNotes();
    notes::Note renamed = pinned;
    renamed.title = QStringLiteral("Plans");
    renamed.revision += 1;
    notes.library().replaceListed(renamed);
    // Looks in the held list, which must still say "Plan" although the window's list was just
    // given "Plans".
    const auto heldPlan = std::find_if(held->begin(), held->end(), [&](const LibraryNote& n) { return n.id == note.id; });
    ASSERT_NE(heldPlan, held->end());
    EXPECT_EQ(heldPlan->title, QStringLiteral("Plan"));
    EXPECT_NE(held.get(), &notes.notes());
    // The holder lets go before the window's list is checked, so the copy is shown to stand
    // without the list it was made from.
    held.reset();
    // The index has to match the copied list: a position is only right for the list it was built
    // from, and the window finds notes through it.
    const auto at = notes.noteIndex().find(note.id);
    ASSERT_TRUE(at);
    EXPECT_EQ(notes.notes()[*at].title, QStringLiteral("Plans"));
    // "plans" matches only the new title, in any case of letters; "Plan" would not contain it. The
    // hit therefore comes from the copy, not from search text kept from the older list.
    notes.navigation().setSearch(QStringLiteral("plans"));
    ASSERT_EQ(notes.visibleNotes().size(), 1u);
    EXPECT_EQ(notes.visibleNotes().front().id, note.id);
}

TEST_F(LocalLibrary, UnsavedAgentWorkAndDirtyDraftsRefuseLabelChangesAndExports) {
    addLocal(QStringLiteral("Plan"), QString(), {QStringLiteral("work")});
    NotesModel& notes = localModel();
    runTask(notes.refresh());
    notes.select(notes.notes().front());
    // Works on a copy of the drafts and raises only the generation; no field differs from the
    // saved note. That alone must count as unsaved work and block changes that span notes.
    NotesModel::Drafts drafts = notes.drafts();
    drafts.begin()->second.generation += 1;
    notes.setDrafts(drafts);
    runTask(notes.renameLabel(QStringLiteral("work"), QStringLiteral("home")));
    EXPECT_EQ(notes.message(), QStringLiteral("Save your drafts before changing a label across notes."));
    // Records whether a destination was asked for. The check for unsaved drafts must come first,
    // so that nobody chooses a file for an export that is then refused.
    bool asked = false;
    notes.exportDestination = [&] {
        asked = true;
        return std::optional<QString>(folder.file(QStringLiteral("out.json")));
    };
    runTask(notes.exportNotes());
    EXPECT_EQ(notes.message(), QStringLiteral("Save your drafts before exporting. The export contains saved notes."));
    EXPECT_FALSE(asked);
}

TEST_F(LocalLibrary, ExportCountsEveryNoteInThePlural) {
    addLocal(QStringLiteral("Only"));
    NotesModel& notes = localModel();
    // An empty destination is a cancelled choice: it leaves no message, and the busy state must
    // end as well, or the second export could not be shown to start from an idle account.
    notes.exportDestination = [] { return std::optional<QString>(); };
    runTask(notes.exportNotes());
    EXPECT_EQ(notes.message(), QString());
    EXPECT_FALSE(notes.accountBusy());
    notes.exportDestination = [this] { return std::optional<QString>(folder.file(QStringLiteral("out.json"))); };
    runTask(notes.exportNotes());
    // The model was not told to refresh, yet the stored note is counted. The sentence uses the
    // plural for every count, one included.
    EXPECT_EQ(notes.message(), QStringLiteral("Exported 1 notes."));
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("out.json"))));
}

// ---- The visible list and the empty states -------------------------------------

LibraryNote listed(QString id, QString title, QString body, QStringList labels, QString created, bool pinned = false,
                   bool deleted = false) {
    // Builds a note in memory, without a store, so that the tests can choose IDs and creation
    // times, which decide the order of the list.
    notes::Note note;
    note.id = std::move(id);
    note.title = std::move(title);
    note.bodyMarkdown = std::move(body);
    note.labels = std::move(labels);
    note.createdAt = std::move(created);
    note.pinned = pinned;
    // Being deleted follows from the deletion time being set.
    if (deleted) note.deletedAt = QStringLiteral("2026-05-01T00:00:00Z");
    return LibraryNote(note);
}

struct VisibleCase : test::NamedCase {
    QString section;
    QString search;
    QStringList ids;
};

class VisibleNotes : public test::NotesFixture, public ::testing::WithParamInterface<VisibleCase> {};

// The notes are set directly, out of order, and differ in one respect each: "c" is old but pinned,
// "b" and "d" share a creation time, "e" is trashed, and the labels of "a" and "b" differ only in
// case.
TEST_P(VisibleNotes, FilterBySectionAndSearchThenPinnedNewestFirst) {
    NotesModel& notes = localModel();
    notes.setNotes({listed(QStringLiteral("a"), QStringLiteral("Planning"), QString(), {QStringLiteral("Work")},
                           QStringLiteral("2026-03-01")),
                    listed(QStringLiteral("b"), QStringLiteral("Groceries"), QStringLiteral("a PLAN for food"),
                           {QStringLiteral("work")}, QStringLiteral("2026-03-02")),
                    listed(QStringLiteral("c"), QStringLiteral("Old"), QStringLiteral("x y"), {QStringLiteral("plan")},
                           QStringLiteral("2025-01-01"), true),
                    listed(QStringLiteral("d"), QStringLiteral("Same time"), QString(), {}, QStringLiteral("2026-03-02")),
                    listed(QStringLiteral("e"), QStringLiteral("Binned plan"), QString(), {QStringLiteral("Work")},
                           QStringLiteral("2026-04-01"), false, true)});
    notes.navigation().setSection(GetParam().section);
    notes.navigation().setSearch(GetParam().search);
    QStringList ids;
    for (const auto& note : notes.visibleNotes()) ids.append(note.id);
    EXPECT_EQ(ids, GetParam().ids);
}

// Without a search "c" leads by its pin, "d" precedes "b" at the same time by the greater ID, and
// "a" is older. "plan" finds "Planning" and the "PLAN" in the body of "b", but not "c", which has
// it as a label only. A single blank is searched as it is, so "a" drops out for having none in its
// title or body.
INSTANTIATE_TEST_SUITE_P(
    Sections, VisibleNotes,
    ::testing::Values(VisibleCase{"allPinnedFirstThenNewestThenGreaterID",
                                  QStringLiteral("notes"),
                                  QString(),
                                  {QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("a")}},
                      VisibleCase{"labelIsCaseSensitive", QStringLiteral("label:Work"), QString(), {QStringLiteral("a")}},
                      VisibleCase{"trashOnlyDeleted", QStringLiteral("trash"), QString(), {QStringLiteral("e")}},
                      VisibleCase{"searchTitleAndBodyNotLabels",
                                  QStringLiteral("notes"),
                                  QStringLiteral("plan"),
                                  {QStringLiteral("b"), QStringLiteral("a")}},
                      VisibleCase{"blankSearchMatchesTextsWithABlank",
                                  QStringLiteral("notes"),
                                  QStringLiteral(" "),
                                  {QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("b")}}),
    test::caseName);

// The states are set one on top of the other without being undone, which tests their precedence: a
// search wins over the empty Trash, and loading wins over the search.
TEST_F(LocalLibrary, EmptyStatesFollowLoadingSearchAndSection) {
    using Kind = LibraryEmptyState::Kind;
    NotesModel& notes = localModel();
    EXPECT_EQ(notes.libraryEmptyState().kind, Kind::noNotes);
    notes.navigation().setSection(QStringLiteral("label:Work"));
    // The state for an empty label carries the label's name without the section's prefix, ready to
    // be shown.
    EXPECT_EQ(notes.libraryEmptyState(), (LibraryEmptyState{Kind::emptyLabel, QStringLiteral("Work")}));
    notes.navigation().setSection(QStringLiteral("trash"));
    EXPECT_EQ(notes.libraryEmptyState().kind, Kind::emptyTrash);
    notes.navigation().setSearch(QStringLiteral("x"));
    EXPECT_EQ(notes.libraryEmptyState().kind, Kind::noResults);
    notes.setLoading(true);
    EXPECT_EQ(notes.libraryEmptyState().kind, Kind::loading);
}

struct TitleCase : test::NamedCase {
    QString text;
    QString title;
};

class Titles : public ::testing::TestWithParam<TitleCase> {};

// The title is derived from the text alone, so no model or library is needed.
TEST_P(Titles, FirstLineWithoutMarkerUpTo80Characters) { EXPECT_EQ(NotesModel::title(GetParam().text), GetParam().title); }

// Leading line breaks are skipped, but a first line of blanks counts as the first line and gives
// "Untitled". "over80" has 78 + 3 = 81 characters; its title ends after the 78 letters with the
// ellipsis, without a blank before it. The Unicode line separator ends a line too.
INSTANTIATE_TEST_SUITE_P(Texts, Titles,
                         ::testing::Values(TitleCase{"empty", QString(), QStringLiteral("Untitled")},
                                           TitleCase{"heading", QStringLiteral("\n\n## Plan for today\nmore"),
                                                     QStringLiteral("Plan for today")},
                                           TitleCase{"numbered", QStringLiteral("1) first step"), QStringLiteral("first step")},
                                           TitleCase{"blankFirstLine", QStringLiteral("   \nsecond"), QStringLiteral("Untitled")},
                                           TitleCase{"exactly80", QString(80, QLatin1Char('a')), QString(80, QLatin1Char('a'))},
                                           TitleCase{"over80", QString(78, QLatin1Char('a')) + QStringLiteral(" bc"),
                                                     QString(78, QLatin1Char('a')) + QStringLiteral("\u2026")},
                                           TitleCase{"lineSeparator", QStringLiteral("one\u2028two"), QStringLiteral("one")}),
                         test::caseName);

// ---- Cloud library -------------------------------------------------------------

class CloudLibrary : public test::NotesFixture {};

TEST_F(CloudLibrary, ReadsPagesOf100WithDeletedNotesThenTheLabels) {
    // One of the 250 notes is deleted and must still be loaded, as the Trash is shown from the
    // same list. At 100 a page this takes three requests: 100, 100 and 50.
    for (int i = 0; i < 250; ++i) cloudNotes.addNote(QStringLiteral("n%1").arg(i), QString(), {}, i == 7);
    NotesModel& notes = confirmedModel();
    EXPECT_EQ(notes.notes().size(), 250u);
    const auto pages = requestsTo("GET", "notes");
    ASSERT_EQ(pages.size(), 3u);
    for (const auto& page : pages) EXPECT_EQ(page.params.find("limit")->second, "100");
    EXPECT_EQ(requestsTo("GET", "labels").size(), 1u);
    EXPECT_FALSE(notes.loading());
    EXPECT_TRUE(notes.drafts().empty()) << "a note has a draft once it is opened";
}

TEST_F(CloudLibrary, ARepeatedCursorFailsTheLoadAndKeepsTheList) {
    cloudNotes.addNote(QStringLiteral("kept"));
    NotesModel& notes = confirmedModel();
    // Each answer promises more and names the same cursor. Following it would ask for the same
    // page forever, so the second sight of it has to end the load.
    const std::string looping = R"({"data":[],"hasMore":true,"nextCursor":"again"})";
    service.respondOnce("GET", "/api/v1/notes", test::FakeService::Response::json(200, looping));
    service.respondOnce("GET", "/api/v1/notes", test::FakeService::Response::json(200, looping));
    runTask(notes.refresh());
    EXPECT_EQ(notes.message(), QStringLiteral("Notes pagination could not continue. Refresh to try again."));
    // The pages read so far were empty; publishing them would have wiped the list. A failed load
    // leaves the earlier one standing.
    ASSERT_EQ(notes.notes().size(), 1u);
    const auto lines = log.sink->lines(DiagnosticCategory::cloud);
    ASSERT_FALSE(lines.empty());
    // Both answers were HTTP 200, so the failure is the loader's own and is logged with status 0.
    EXPECT_TRUE(lines.back().text.startsWith(QStringLiteral("Library request failed: library=cloud status=0 ")));
}

TEST_F(CloudLibrary, OnlyTheNewestOfTwoLoadsPublishesAndEndsLoading) {
    NotesModel& notes = confirmedModel();
    test::FakeService::Response slow = test::FakeService::Response::json(200, R"({"data":[],"hasMore":false})");
    // The first load's answer is empty and comes late, so that it arrives after the second load
    // has published the new note.
    slow.delay = std::chrono::milliseconds(600);
    service.respondOnce("GET", "/api/v1/notes", slow);
    cloudNotes.addNote(QStringLiteral("newer"));
    bool firstDone = false;
    // Starts the load without waiting for it. Model and flag are parameters, not captures: the
    // lambda object is gone after this statement, while the coroutine still runs, and captures
    // would die with it.
    [](NotesModel& model, bool& done) -> QCoro::Task<> {
        co_await model.refresh();
        done = true;
    }(notes, firstDone);
    // The model's own first load made one request, so two mean that the slow one has arrived.
    // Refreshing earlier could hand the slow answer to the wrong load.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", "notes").size() >= 2; }));
    runTask(notes.refresh());
    EXPECT_FALSE(notes.loading());
    // The older load must have ended before the list is checked, otherwise the test would pass
    // before its empty answer had a chance to do harm.
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    ASSERT_EQ(notes.notes().size(), 1u);
    EXPECT_EQ(notes.notes().front().title, QStringLiteral("newer"));
    EXPECT_FALSE(notes.loading());
}

TEST_F(CloudLibrary, ASaveDuringALoadKeepsTheLoadFromPublishingTheOlderNote) {
    cloudNotes.addNote(QStringLiteral("Plan"));
    NotesModel& notes = confirmedModel();
    const notes::Note before = notes.notes().front().toNote();
    // The answer lists the note as it was before the edit, and the delay holds it back while the
    // save below runs.
    test::FakeService::Response stale = test::FakeService::Response::json(
        200, QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonArray{QJsonDocument::fromJson(before.toJson()).object()}},
                                       {QStringLiteral("hasMore"), false}})
                 .toJson(QJsonDocument::Compact)
                 .toStdString());
    stale.delay = std::chrono::milliseconds(500);
    service.respondOnce("GET", "/api/v1/notes", stale);
    bool loaded = false;
    [](NotesModel& model, bool& done) -> QCoro::Task<> {
        co_await model.refresh();
        done = true;
    }(notes, loaded);
    notes.select(before);
    notes.edit(NoteField::Title, QStringLiteral("Plan B"));
    // Saves at once instead of waiting for the pause after typing, so that the save falls within
    // the delayed load.
    runTask(notes.save(before.id));
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    // The load's answer is older than the save. Publishing it would bring back "Plan" in the list
    // although the draft says "Saved".
    EXPECT_EQ(notes.notes().front().title, QStringLiteral("Plan B"));
    EXPECT_EQ(notes.currentDraft()->status, QStringLiteral("Saved"));
}

TEST_F(CloudLibrary, ThreeQuickEditsSendOnePatchWithTheLastRetryKeyAndNoPin) {
    cloudNotes.addNote(QStringLiteral("Plan"), QStringLiteral("body"), {QStringLiteral("work")});
    NotesModel& notes = confirmedModel();
    notes.select(notes.notes().front());
    QElapsedTimer clock;
    clock.start();
    notes.edit(NoteField::Title, QStringLiteral("P1"));
    notes.edit(NoteField::Title, QStringLiteral("P2"));
    notes.edit(NoteField::Body, QStringLiteral("b3"));
    // Read straight after the last edit, before the save runs; the request has to carry this very
    // key.
    const QString key = notes.currentDraft()->retryKey;
    ASSERT_TRUE(waitUntil([&] { return notes.currentDraft()->status == QStringLiteral("Saved"); }));
    // Cloud edits wait for a pause of at least 650 ms before they are sent, which is what joins
    // the three into one request. The local library saves without such a pause.
    EXPECT_GE(clock.elapsed(), 650);
    const auto patches = requestsTo("PATCH", "notes/" + notes.notes().front().id.toStdString());
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(QString::fromStdString(patches.front().header("Idempotency-Key")), key);
    // The key is a UUID in capitals without braces.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")).match(key).hasMatch());
    const QJsonObject body = bodyOf(patches.front());
    // Pin and labels were not edited, so they are left out of the request. Sending the values
    // known here could undo a change made on another device.
    EXPECT_FALSE(body.contains(QStringLiteral("pinned")));
    EXPECT_FALSE(body.contains(QStringLiteral("labels")));
    EXPECT_EQ(body.value(QStringLiteral("title")).toString(), QStringLiteral("P2"));
    EXPECT_EQ(body.value(QStringLiteral("bodyMarkdown")).toString(), QStringLiteral("b3"));
    EXPECT_EQ(body.value(QStringLiteral("baseRevision")).toInteger(), 1);
}

struct LabelsTextCase : test::NamedCase {
    QString typed;
    QStringList sent;
};

class CloudLabelsText : public CloudLibrary, public ::testing::WithParamInterface<LabelsTextCase> {};

TEST_P(CloudLabelsText, ALabelsEditSendsTheSplitTrimmedUniqueSortedLabels) {
    cloudNotes.addNote(QStringLiteral("Plan"), QString(), {QStringLiteral("old")});
    NotesModel& notes = confirmedModel();
    const QString id = notes.notes().front().id;
    notes.select(notes.notes().front());
    notes.edit(NoteField::Labels, GetParam().typed);
    // An explicit save sends the edit right away, so there is one request and no need to wait for
    // the pause.
    runTask(notes.save(id));
    const auto patches = requestsTo("PATCH", "notes/" + id.toStdString());
    ASSERT_EQ(patches.size(), 1u);
    QStringList sent;
    for (const auto& label : bodyOf(patches.front()).value(QStringLiteral("labels")).toArray()) sent.append(label.toString());
    EXPECT_EQ(sent, GetParam().sent);
    // After the save the field shows the labels as they were sent, joined with a comma and a
    // blank, not as they were typed.
    EXPECT_EQ(notes.currentDraft()->labelsText, GetParam().sent.join(QStringLiteral(", ")));
}

// " a , b,a,, \\n c " splits at the commas into five parts, which trim to a, b, a, an empty one
// and c; without the empty and repeated ones a, b and c remain. Case counts, so "Work" and "work"
// are two labels.
INSTANTIATE_TEST_SUITE_P(
    Texts, CloudLabelsText,
    ::testing::Values(LabelsTextCase{"duplicatesAndBlanks",
                                     QStringLiteral(" a , b,a,, \n c "),
                                     {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
                      LabelsTextCase{"caseKept", QStringLiteral("Work, work"), {QStringLiteral("Work"), QStringLiteral("work")}},
                      LabelsTextCase{"emptyClearsTheLabels", QString(), {}}),
    test::caseName);

TEST_F(CloudLibrary, AConflictKeepsTheDraftAndIsResolvedEitherWay) {
    cloudNotes.addNote(QStringLiteral("Plan"));
    NotesModel& notes = confirmedModel();
    const notes::Note original = notes.notes().front().toNote();
    // The service's side of the conflict: another title at revision 5. It travels inside the 409
    // answer, and that is the only place where "Theirs" appears.
    notes::Note current = original;
    current.title = QStringLiteral("Theirs");
    current.revision = 5;
    const auto conflict = test::FakeNotesRoutes::error(
        409, "revision_conflict", "This note changed.",
        QJsonObject{{QStringLiteral("current"), QJsonDocument::fromJson(current.toJson()).object()}});
    // The full path is used to set up the answer, while the request filter takes it without
    // "/api/v1/"; the substr(8) calls below cut off these eight characters.
    const std::string path = "/api/v1/notes/" + original.id.toStdString();

    // The second round goes on from the draft the first one left, unsaved and based on revision 5,
    // so the two outcomes are also tested in sequence.
    for (const bool keep : {true, false}) {
        service.respondOnce("PATCH", path, conflict);
        notes.select(notes.notes().front());
        notes.edit(NoteField::Title, keep ? QStringLiteral("Mine") : QStringLiteral("Mine too"));
        runTask(notes.save(original.id));
        ASSERT_EQ(notes.currentDraft()->status, QStringLiteral("Conflict \u2014 draft kept"));
        EXPECT_EQ(notes.conflictID(), original.id);
        // Counted after the refused save, so any further request during the conflict would show up
        // as a difference.
        const std::size_t sent = requestsTo("PATCH", path.substr(8)).size();
        // Typing stays possible during a conflict; only sending stops until the conflict is
        // resolved.
        notes.edit(NoteField::Body, QStringLiteral("still typing"));
        runTask(notes.save(original.id));
        EXPECT_EQ(requestsTo("PATCH", path.substr(8)).size(), sent) << "a conflict blocks saves";

        notes.resolveConflict(original.id, keep);
        EXPECT_FALSE(notes.conflictID());
        if (keep) {
            // Keeping the draft only moves its base to revision 5 and leaves it to be saved; with
            // the old base, the next save would be refused again.
            EXPECT_EQ(notes.currentDraft()->status, QStringLiteral("Unsaved"));
            EXPECT_EQ(notes.currentDraft()->base.revision, 5);
            EXPECT_EQ(notes.currentDraft()->title, QStringLiteral("Mine"));
        } else {
            // Giving up the draft takes over the service's note from the conflict, so nothing is
            // left to save.
            EXPECT_EQ(notes.currentDraft()->status, QStringLiteral("Saved"));
            EXPECT_EQ(notes.currentDraft()->title, QStringLiteral("Theirs"));
            EXPECT_FALSE(notes.currentDraft()->dirty());
        }
    }
}

TEST_F(CloudLibrary, ARefusedSaveAsksForSignInAndStopsFurtherSaves) {
    cloudNotes.addNote(QStringLiteral("Plan"));
    NotesModel& notes = confirmedModel();
    const QString id = notes.notes().front().id;
    service.respondOnce("PATCH", "/api/v1/notes/" + id.toStdString(),
                        test::FakeNotesRoutes::error(401, "unauthorized", "Sign in."));
    notes.select(notes.notes().front());
    notes.edit(NoteField::Title, QStringLiteral("one"));
    runTask(notes.save(id));
    // The status joins the reason to the promise that the draft is kept. The same failure also
    // raises the model's request to sign in.
    EXPECT_EQ(notes.currentDraft()->status,
              QStringLiteral("Not saved \u2014 Sign in again to continue. Your draft is still here."));
    EXPECT_TRUE(notes.needsSignIn());
    notes.edit(NoteField::Title, QStringLiteral("two"));
    // Even an explicit save sends nothing while sign-in is needed, so the count stays at the one
    // refused request.
    runTask(notes.save(id));
    EXPECT_EQ(requestsTo("PATCH", "notes/" + id.toStdString()).size(), 1u);
}

TEST_F(CloudLibrary, CreationKeepsItsKeyForTheSameTextOnly) {
    NotesModel& notes = confirmedModel();
    // The first two creations fail; the two after them reach the fake service's normal route and
    // succeed.
    for (int i = 0; i < 2; ++i)
        service.respondOnce("POST", "/api/v1/notes", test::FakeNotesRoutes::error(500, "down", "The service is down."));
    EXPECT_FALSE(runTask(notes.createNote(QStringLiteral("hello"))));
    EXPECT_FALSE(runTask(notes.createNote(QStringLiteral("hello"))));
    EXPECT_TRUE(runTask(notes.createNote(QStringLiteral("hello again"))));
    EXPECT_TRUE(runTask(notes.createNote(QStringLiteral("hello again"))));
    const auto posts = requestsTo("POST", "notes");
    ASSERT_EQ(posts.size(), 4u);
    // After a failure the client cannot know whether the note was created. Repeating the same text
    // with the same key lets the service recognise the retry.
    EXPECT_EQ(posts[0].header("Idempotency-Key"), posts[1].header("Idempotency-Key"));
    EXPECT_NE(posts[1].header("Idempotency-Key"), posts[2].header("Idempotency-Key"));
    // The third creation succeeded, which used up its key. The same text sent again is then meant
    // as a second note and needs a new key, hence two notes at the end.
    EXPECT_NE(posts[2].header("Idempotency-Key"), posts[3].header("Idempotency-Key"));
    EXPECT_EQ(notes.notes().size(), 2u);
    EXPECT_EQ(notes.notes().front().title, QStringLiteral("hello again"));
}

TEST_F(CloudLibrary, ALibraryFailureSentenceByErrorKind) {
    NotesModel& notes = cloudModel();
    EXPECT_EQ(notes.safeMessage(notes::NotesAPIError(QStringLiteral("x"), QStringLiteral("x"), 401)),
              QStringLiteral("Sign in again to continue. Your draft is still here."));
    EXPECT_TRUE(notes.needsSignIn());
    // The flag is lowered again so that the next error can be seen to raise it by itself.
    notes.setNeedsSignIn(false);
    // A CloudError's own sentence is shown, while the text of an unknown exception is replaced by
    // a general one, as it may not be meant for the reader.
    EXPECT_EQ(notes.safeMessage(CloudError(QStringLiteral("Refused."), 403)), QStringLiteral("Refused."));
    EXPECT_TRUE(notes.needsSignIn());
    EXPECT_EQ(notes.safeMessage(std::runtime_error("x")),
              QStringLiteral("Could not complete the request. Your draft is still here; please try again."));
    // A 401 from the notes service asks for sign-in without counting as a refusal of the account;
    // the CloudError with 403 counts as one. Both raise the request to sign in.
    EXPECT_FALSE(AccountState::isRefusal(notes::NotesAPIError(QStringLiteral("x"), QStringLiteral("x"), 401)));
    EXPECT_TRUE(AccountState::isRefusal(CloudError(QStringLiteral("x"), 403)));
}

} // namespace
} // namespace vellora
