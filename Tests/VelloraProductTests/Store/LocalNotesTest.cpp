/*
 * Exercises create, update, list and the label operations of the local notes store against a real
 * library. Most cases create notes under short keys, change them through update with the revision
 * they were read at, and compare the result with what list returns. Revisions are the thread
 * through the file: a new note has 1, and an accepted update or a label rename that touches the
 * note adds one, so the literal base numbers depend on the order of the calls before them. Two
 * cases change the database directly with SQL to provoke refusals and a rollback.
 */
#include "StoreTestSupport.h"

#include "NotesLib/NotesAPIError.h"
#include "VelloraSupport/CloudError.h"

namespace vellora::test {
namespace {

using LocalNotesTest = StoreTest;

// Builds an update that carries a base revision and nothing else. Fields left unset keep their
// stored values, so a test sets just the field it means to change. An empty base stands for a
// caller that names no revision.
notes::NoteInput edit(std::optional<qint64> base) {
    notes::NoteInput input;
    input.baseRevision = base;
    return input;
}

TEST_F(LocalNotesTest, createFillsTheLocalFieldsAndRepeatsByKey) {
    // The key becomes the clientId, and the id is "local-" followed by it: "k1" gives "local-k1".
    // Tests below rely on this to predict ids and list order.
    const notes::Note first = store->create(notes::NoteInput(), QStringLiteral("k1"));
    EXPECT_EQ(first.id, QStringLiteral("local-k1"));
    EXPECT_EQ(first.tenantId, QStringLiteral("local"));
    EXPECT_EQ(first.clientId, QStringLiteral("k1"));
    EXPECT_EQ(first.title, QStringLiteral("Untitled"));
    EXPECT_EQ(first.bodyMarkdown, QString());
    EXPECT_EQ(first.revision, 1);
    EXPECT_EQ(first.source, QStringLiteral("local"));
    EXPECT_EQ(first.createdAt, first.updatedAt);
    EXPECT_EQ(first.contentHash, LocalNotesStore::hash(QString()));
    EXPECT_FALSE(first.deletedAt);

    // A second create under a known key ignores its input: title and body differ here, yet the
    // first note comes back unchanged and no row is added. That makes a repeated create harmless.
    notes::NoteInput other(std::nullopt, QStringLiteral("Other"), QStringLiteral("body"), std::nullopt, true, std::nullopt);
    EXPECT_EQ(store->create(other, QStringLiteral("k1")), first);
    EXPECT_EQ(count("notes"), 1);
}

TEST_F(LocalNotesTest, bodyUpdatesKeepTheContentHashInStep) {
    notes::NoteInput input(std::nullopt, QStringLiteral("T"), QStringLiteral("one"), QStringList{QStringLiteral("x")},
                           std::nullopt, std::nullopt);
    const notes::Note created = store->create(input, QStringLiteral("n"));
    EXPECT_EQ(created.contentHash, LocalNotesStore::hash(QStringLiteral("one")));

    notes::NoteInput body = edit(1);
    body.bodyMarkdown = QStringLiteral("two");
    const notes::Note changed = store->update(created.id, body, std::nullopt);
    EXPECT_EQ(changed.revision, 2);
    EXPECT_EQ(changed.contentHash, LocalNotesStore::hash(QStringLiteral("two")));

    // The hash covers the body alone, so a change of title moves the revision but leaves
    // contentHash as it was. The labels, unset in this input, survive as well.
    notes::NoteInput title = edit(2);
    title.title = QString();
    const notes::Note retitled = store->update(created.id, title, std::nullopt);
    EXPECT_EQ(retitled.title, QString());
    EXPECT_EQ(retitled.contentHash, changed.contentHash);
    EXPECT_EQ(retitled.labels, QStringList{QStringLiteral("x")});
}

TEST_F(LocalNotesTest, staleOrMissingBaseRevisionIsAConflictCarryingTheStoredNote) {
    notes::Note note = store->create(notes::NoteInput(), QStringLiteral("c"));
    // Brings the note from revision 1 to 4. The pin goes on, off and on again, so each round is a
    // real change, and each round uses the revision the previous one returned.
    for (int i = 1; i <= 3; ++i) {
        notes::NoteInput pin = edit(note.revision);
        pin.pinned = i % 2 == 1;
        note = store->update(note.id, pin, std::nullopt);
    }
    ASSERT_EQ(note.revision, 4);
    // Base 3 is one behind the stored 4, and the empty base names no revision at all; both must be
    // refused in the same way, with the stored note attached so that the caller can show it beside
    // the draft.
    for (const std::optional<qint64>& base : {std::optional<qint64>(3), std::optional<qint64>()}) {
        notes::NoteInput input = edit(base);
        input.title = QStringLiteral("draft");
        const auto error = expectThrow<notes::NotesAPIError>([&] { store->update(note.id, input, std::nullopt); });
        EXPECT_EQ(error.code(), QStringLiteral("REVISION_CONFLICT"));
        EXPECT_EQ(error.status(), 409);
        EXPECT_EQ(error.message(), QStringLiteral("This local note changed in another window. Your draft is still here."));
        ASSERT_TRUE(error.currentNote());
        EXPECT_EQ(*error.currentNote(), note);
    }
    // Neither refused update may have written anything, so the stored note still equals the one
    // from revision 4.
    EXPECT_EQ(store->list().front().toNote(), note);
}

// Saves come one after the other on one note, and each starts from the note
// as the file holds it: another program's save, or this store's own rename
// of a label, in between is neither lost nor overwritten.
TEST_F(LocalNotesTest, anUpdateStartsFromTheNoteWhoeverWroteItLast) {
    notes::Note note = store->create(notes::NoteInput(), QStringLiteral("w"));
    notes::NoteInput mine = edit(1);
    mine.bodyMarkdown = QStringLiteral("mine");
    mine.labels = QStringList{QStringLiteral("a")};
    note = store->update(note.id, mine, std::nullopt);
    {
        // A second store on the same folder plays the other program. Its save takes the note from
        // revision 2 to 3 without the first store being told.
        LocalNotesStore other(libraryFolder());
        notes::NoteInput theirs = edit(2);
        theirs.title = QStringLiteral("theirs");
        other.update(note.id, theirs, std::nullopt);
    }
    // Base 2 was current for this store's own last save but is stale now. The refusal shows that
    // the revision is compared with the file, not with what this store last returned.
    notes::NoteInput again = edit(2);
    again.bodyMarkdown = QStringLiteral("mine again");
    const auto error = expectThrow<notes::NotesAPIError>([&] { store->update(note.id, again, std::nullopt); });
    ASSERT_TRUE(error.currentNote());
    EXPECT_EQ(error.currentNote()->title, QStringLiteral("theirs"));
    // With the base corrected to 3 the same draft is accepted. It sets only the body, so the other
    // program's title stays, and the note reaches revision 4.
    again.baseRevision = 3;
    note = store->update(note.id, again, std::nullopt);
    EXPECT_EQ(note.title, QStringLiteral("theirs"));
    EXPECT_EQ(note.bodyMarkdown, QStringLiteral("mine again"));

    // The rename also counts as a change of the note, 4 to 5, which is why the pin below has to
    // name base 5 and ends at 6.
    store->renameLabel(QStringLiteral("a"), QStringLiteral("b"));
    notes::NoteInput pin = edit(5);
    pin.pinned = true;
    note = store->update(note.id, pin, std::nullopt);
    EXPECT_EQ(note.labels, QStringList{QStringLiteral("b")});
    EXPECT_EQ(note.revision, 6);
    EXPECT_EQ(store->list().front().toNote(), note);
}

TEST_F(LocalNotesTest, trashAndRestore) {
    const notes::Note note = store->create(
        notes::NoteInput(std::nullopt, QStringLiteral("T"), QStringLiteral("B"), std::nullopt, std::nullopt, std::nullopt),
        QStringLiteral("t"));
    // The third argument of update moves the note: true puts it in the trash, false takes it out,
    // and an empty value leaves it where it is. Trashing takes a revision but keeps title and
    // body.
    const notes::Note trashed = store->update(note.id, edit(1), true);
    EXPECT_TRUE(trashed.deletedAt);
    EXPECT_EQ(trashed.revision, 2);
    EXPECT_EQ(trashed.title, QStringLiteral("T"));
    EXPECT_EQ(trashed.bodyMarkdown, QStringLiteral("B"));

    // The same input is used twice. The first call is refused because the note is in the trash;
    // the second restores and edits in one step. Base 2 still fits the second call because the
    // refusal changed nothing.
    notes::NoteInput retitle = edit(2);
    retitle.title = QStringLiteral("New");
    EXPECT_EQ(messageOf([&] { store->update(note.id, retitle, std::nullopt); }),
              QStringLiteral("Restore this note before editing it."));
    const notes::Note restored = store->update(note.id, retitle, false);
    EXPECT_FALSE(restored.deletedAt);
    EXPECT_EQ(restored.title, QStringLiteral("New"));
    EXPECT_EQ(messageOf([&] { store->update(QStringLiteral("local-none"), edit(1), std::nullopt); }),
              QStringLiteral("This local note no longer exists."));
}

TEST_F(LocalNotesTest, labelsCountLiveNotesOnceEach) {
    auto make = [&](const char* key, QStringList labels) {
        return store->create(notes::NoteInput(std::nullopt, std::nullopt, std::nullopt, labels, std::nullopt, std::nullopt),
                             QString::fromLatin1(key));
    };
    // Note 1 names "a" twice but counts once for it. "b" is on notes 1 and 2, so it counts 2. "c"
    // is on the trashed note alone and must not appear at all.
    make("1", {QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b")});
    make("2", {QStringLiteral("b")});
    const notes::Note trashed = make("3", {QStringLiteral("c")});
    store->update(trashed.id, edit(1), true);
    const auto labels = store->labels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].name, QStringLiteral("a"));
    EXPECT_EQ(labels[0].count, 1);
    EXPECT_EQ(labels[1].name, QStringLiteral("b"));
    EXPECT_EQ(labels[1].count, 2);
}

TEST_F(LocalNotesTest, renamingAndRemovingLabelsTouchesOnlyTheirNotes) {
    auto make = [&](const char* key, QStringList labels) {
        return store->create(notes::NoteInput(std::nullopt, std::nullopt, std::nullopt, labels, std::nullopt, std::nullopt),
                             QString::fromLatin1(key));
    };
    // The keys give the ids "local-1" to "local-3", so the list indexes below follow the order of
    // creation.
    make("1", {QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")});
    make("2", {QStringLiteral("z")});
    const notes::Note trashed = make("3", {QStringLiteral("a")});
    store->update(trashed.id, edit(1), true);

    // Note 1 already has "b", so renaming "a" merges the two, and its labels come back sorted as
    // b, c. Note 2 has no "a" and keeps revision 1. The trashed note is renamed too, although
    // labels() does not count it.
    store->renameLabel(QStringLiteral("a"), QStringLiteral("b"));
    auto notes = store->list();
    EXPECT_EQ(notes[0].labels, (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(notes[0].revision, 2);
    EXPECT_EQ(notes[1].revision, 1);
    EXPECT_EQ(notes[2].labels, QStringList{QStringLiteral("b")});

    // An empty new name removes the label. The trashed note had no other, so its list ends up
    // empty.
    store->renameLabel(QStringLiteral("b"), std::nullopt);
    notes = store->list();
    EXPECT_EQ(notes[0].labels, QStringList{QStringLiteral("c")});
    EXPECT_TRUE(notes[2].labels.isEmpty());
}

TEST_F(LocalNotesTest, canonicallyEquivalentLabelsAreOneLabel) {
    // One accented letter in the first string, a plain "e" plus a combining accent in the second.
    // QString compares code units, so the two are unequal until they are normalized.
    const QString composed = QString::fromUtf8("caf\xC3\xA9");
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    store->create(
        notes::NoteInput(std::nullopt, std::nullopt, std::nullopt, QStringList{composed, decomposed}, std::nullopt, std::nullopt),
        QStringLiteral("1"));
    store->create(notes::NoteInput(std::nullopt, std::nullopt, std::nullopt, QStringList{decomposed}, std::nullopt, std::nullopt),
                  QStringLiteral("2"));
    const auto labels = store->labels();
    ASSERT_EQ(labels.size(), 1u);
    // The first note carries both spellings and still counts once; the second note adds the other
    // one.
    EXPECT_EQ(labels[0].count, 2);
    // Renaming by one spelling has to reach labels stored in either, or a note would keep its old
    // label.
    store->renameLabel(decomposed, QStringLiteral("coffee"));
    for (const LibraryNote& note : store->list()) EXPECT_EQ(note.labels, QStringList{QStringLiteral("coffee")});
}

TEST_F(LocalNotesTest, labelsSortByTheScalarsOfTheirCanonicalForm) {
    // A decomposed e-acute starts with the byte of "e", yet as a text it
    // sorts where the composed letter does: after "x".
    const QString accented = QString::fromUtf8("\xC3\xA9").normalized(QString::NormalizationForm_D);
    store->create(notes::NoteInput(std::nullopt, std::nullopt, std::nullopt,
                                   QStringList{accented, QStringLiteral("x"), QStringLiteral("f"), QStringLiteral("y")},
                                   std::nullopt, std::nullopt),
                  QStringLiteral("1"));
    QStringList names;
    for (const notes::NoteLabel& label : store->labels()) names.append(label.name);
    // The composed letter is U+00E9, above "y" at U+0079, so it comes last. The comparison is by
    // code units, so it also requires the name to come back in the decomposed spelling it was
    // given.
    EXPECT_EQ(names, (QStringList{QStringLiteral("f"), QStringLiteral("x"), QStringLiteral("y"), accented}));
    store->renameLabel(QStringLiteral("y"), std::nullopt);
    EXPECT_EQ(store->list().front().labels, (QStringList{QStringLiteral("f"), QStringLiteral("x"), accented}));
}

// Bytes order "B" (0x42) before "a" (0x61) before "b" (0x62). An order that ignores case or
// follows a locale would put "a" first.
TEST_F(LocalNotesTest, listOrdersByTheBytesOfTheId) {
    store->create(notes::NoteInput(), QStringLiteral("b"));
    store->create(notes::NoteInput(), QStringLiteral("B"));
    store->create(notes::NoteInput(), QStringLiteral("a"));
    const auto notes = store->list();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].id, QStringLiteral("local-B"));
    EXPECT_EQ(notes[1].id, QStringLiteral("local-a"));
    EXPECT_EQ(notes[2].id, QStringLiteral("local-b"));
}

TEST_F(LocalNotesTest, foreignRowsAreRefused) {
    store->create(notes::NoteInput(), QStringLiteral("x"));
    // Changes the tenant inside the stored payload and nothing else. Listing then refuses the
    // library as a whole, while an update of that one note refuses the note, each with its own
    // message.
    exec("UPDATE notes SET payload = replace(payload, '\"tenantId\":\"local\"', '\"tenantId\":\"acme\"')");
    EXPECT_EQ(messageOf([&] { store->list(); }), QStringLiteral("This file is not a local notes library."));
    EXPECT_EQ(messageOf([&] { store->update(QStringLiteral("local-x"), edit(1), std::nullopt); }),
              QStringLiteral("The local note could not be validated."));
}

TEST_F(LocalNotesTest, aFailingStatementInsideTheTransactionLeavesNoRow) {
    const notes::Note a = store->create(notes::NoteInput(std::nullopt, std::nullopt, std::nullopt,
                                                         QStringList{QStringLiteral("old")}, std::nullopt, std::nullopt),
                                        QStringLiteral("a"));
    store->create(notes::NoteInput(std::nullopt, std::nullopt, std::nullopt, QStringList{QStringLiteral("old")}, std::nullopt,
                                   std::nullopt),
                  QStringLiteral("b"));
    // The second note's write fails half way through the rename.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON notes WHEN NEW.id = 'local-b' BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_THROW(store->renameLabel(QStringLiteral("old"), QStringLiteral("new")), CloudError);
    // Comparing the whole note covers labels and revision together: had the rename of "local-a"
    // been kept, it would hold "new" at revision 2.
    EXPECT_EQ(store->list().front().toNote(), a);
}

} // namespace
} // namespace vellora::test
