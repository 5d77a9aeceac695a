// The notes list driven through the real window: keys in the search field,
// a click on a row, an edit in the editor and back to the list. The view
// keeps the delegates of rows that go for the rows that come, also those of
// rows a key removed, and the page takes a new list each time it shows
// again; each shown row must read the note it stands for, as the library
// file holds it.
#include "WindowTestSupport.h"

#include "StoredNote.h"

#include "VelloraProduct/Presenters/Library/LibraryListModel.h"
#include "VelloraProduct/Presenters/Library/LibraryPageState.h"
#include "VelloraProduct/Presenters/Window/ShortDate.h"
#include "VelloraProduct/Store/LocalNotesStore.h"

#include <QJsonObject>
#include <QWheelEvent>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// A row of the list as it reads on screen.
struct ShownRow {
    int index;    // the view's
    int rowIndex; // the delegate's own reading of it
    QString id;
    QString title;
    QString date;
};

class LibraryListRoadTest : public LoadedWindowFixture {
protected:
    // Notes "Note 0" to "Note <count - 1>", the later ones newer; with
    // `pinEvery`, every such note from the first pinned.
    void storeNotes(int count, int pinEvery = 0) {
        LocalNotesStore& store = localModel().localStore();
        store.transaction([&](LocalNotesStore::Transaction& tx) {
            for (int i = 0; i < count; ++i)
                store.create(tx,
                             notes::NoteInput(std::nullopt, u"Note %1"_s.arg(i),
                                              u"## Heading %1\nA paragraph about the day."_s.arg(i), QStringList{},
                                              pinEvery > 0 && i % pinEvery == 0, std::nullopt),
                             u"n%1"_s.arg(i));
        });
    }

    LibraryListModel* list() const {
        auto* state = item(u"libraryPage"_s)->property("state").value<LibraryPageState*>();
        return state ? state->list() : nullptr;
    }

    // The rows the list shows, top to bottom, as their delegates read.
    std::vector<ShownRow> shownRows() const {
        std::vector<ShownRow> rows;
        QQuickItem* view = item(u"noteList"_s);
        const qreal x = view->width() / 2, top = view->property("contentY").toReal();
        const auto at = [&](qreal y) {
            int index = -1;
            QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, x), Q_ARG(qreal, y));
            return index;
        };
        // The first row may start under the list's top margin.
        int first = -1;
        for (qreal y = top; first < 0 && y < top + view->height(); y += 4) first = at(y);
        if (first < 0) return rows;
        const int count = view->property("count").toInt();
        for (int index = first; index < count; ++index) {
            QQuickItem* row = nullptr;
            QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
            if (!row || row->y() >= top + view->height()) break;
            rows.push_back({index, row->property("index").toInt(), row->property("noteId").toString(),
                            row->property("title").toString(), row->property("date").toString()});
        }
        return rows;
    }

    // Each shown row stands for the list's note at its place and reads that
    // note's title and time as the library file holds them.
    void expectRowsReadTheirNotes(const char* step) {
        SCOPED_TRACE(step);
        settle();
        const LibraryListModel* rows = list();
        ASSERT_NE(rows, nullptr);
        const std::vector<ShownRow> shown = shownRows();
        EXPECT_FALSE(shown.empty());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const ShownRow& row : shown) {
            const LibraryNote* note = rows->noteAt(row.index);
            ASSERT_NE(note, nullptr) << "row " << row.index << " of " << rows->rowCount();
            EXPECT_EQ(row.rowIndex, row.index);
            EXPECT_EQ(row.id, note->id) << "row " << row.index;
            const QJsonObject stored = storedNote(libraryFolder(), note->id);
            EXPECT_EQ(row.title, stored.value(u"title").toString()) << "row " << row.index << " of " << note->id.toStdString();
            EXPECT_EQ(row.date, VLDate::shortDate(stored.value(u"updatedAt").toString(), now))
                << "row " << row.index << " of " << note->id.toStdString();
        }
    }

    // Opens the filter menu by its button and clicks its item `name`.
    void chooseInFilterMenu(const QString& name) {
        click(u"filterButton"_s);
        ASSERT_TRUE(waitUntil([&] { return findByName(window, u"filterMenu"_s)->property("opened").toBool(); }));
        click(name);
    }

    void search(const QString& text) {
        click(u"librarySearch"_s);
        key(Qt::Key_A, Qt::ControlModifier);
        type(text);
    }
};

// Search ("note 12", then "note 1": the rows shown go), open the first row
// found, add a word to its body, go back and search for that word: after
// each step the rows shown read their own notes, the last one the edited
// note.
TEST_F(LibraryListRoadTest, AfterAnEditTheRowsShownReadTheirOwnNotes) {
    storeNotes(60);
    ASSERT_NE(load(*model), nullptr);
    expectRowsReadTheirNotes("the list opened");

    search(u"note 12"_s);
    expectRowsReadTheirNotes("searching \"note 12\"");
    key(Qt::Key_Backspace);
    ASSERT_EQ(model->search(), u"note 1"_s);
    expectRowsReadTheirNotes("searching \"note 1\"");

    const std::vector<ShownRow> found = shownRows();
    ASSERT_FALSE(found.empty());
    const QString opened = found.front().id;
    click(u"noteRow:"_s + opened);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteBody"_s); }));
    click(u"noteBody"_s);
    key(Qt::Key_End, Qt::ControlModifier);
    type(u" zebra"_s);
    ASSERT_TRUE(waitUntil([&] {
        return text(u"saveState"_s).startsWith(u"Saved"_s)
               && storedNote(libraryFolder(), opened).value(u"bodyMarkdown").toString().contains(u"zebra"_s);
    })) << text(u"saveState"_s).toStdString()
        << " with the body " << storedNote(libraryFolder(), opened).value(u"bodyMarkdown").toString().toStdString();

    click(u"backButton"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteList"_s); }));
    expectRowsReadTheirNotes("back in the list");

    search(u"zebra"_s);
    ASSERT_EQ(model->search(), u"zebra"_s);
    expectRowsReadTheirNotes("searching \"zebra\"");
    const std::vector<ShownRow> rows = shownRows();
    ASSERT_EQ(rows.size(), 1u);
    const QJsonObject stored = storedNote(libraryFolder(), opened);
    EXPECT_EQ(rows[0].id, opened);
    EXPECT_EQ(rows[0].title, stored.value(u"title").toString());
    EXPECT_EQ(rows[0].date, VLDate::shortDate(stored.value(u"updatedAt").toString(), QDateTime::currentDateTimeUtc()));
}

// Each key of a search shows its rows from the top, in a library whose
// pinned notes head the list: a narrower search takes away rows before the
// ones that stay, a wider one brings rows before them.
TEST_F(LibraryListRoadTest, EachSearchShowsItsRowsFromTheTop) {
    storeNotes(2000, 10);
    ASSERT_NE(load(*model), nullptr);
    search(u"note "_s);
    for (const QString& query : {u"note 9"_s, u"note 99"_s, u"note 999"_s, u"note 99"_s, u"note 9"_s}) {
        SCOPED_TRACE(query.toStdString());
        if (query.size() > model->search().size())
            type(query.right(1));
        else
            key(Qt::Key_Backspace);
        ASSERT_EQ(model->search(), query);
        settle();
        const std::vector<ShownRow> rows = shownRows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().index, 0);
        EXPECT_TRUE(item(u"noteList"_s)->property("atYBeginning").toBool());
        expectRowsReadTheirNotes("after the search");
    }
}

// A search whose matches outrun its first page: the wheel scrolls the list
// down, the later matches come as the view reaches them, to the last one.
TEST_F(LibraryListRoadTest, ScrollingASearchBringsEveryMatch) {
    const int matches = 3 * LibraryListModel::searchPage + 10;
    storeNotes(matches);
    ASSERT_NE(load(*model), nullptr);
    search(u"note"_s);
    settle();
    QQuickItem* view = item(u"noteList"_s);
    EXPECT_LT(view->property("count").toInt(), matches);
    // Two fingers on a touchpad: the list moves by the distance they go.
    const QPointF middle = view->mapToScene(QPointF(view->width() / 2, view->height() / 2));
    const auto scroll = [&](Qt::ScrollPhase phase, int pixels) {
        QWheelEvent event(middle, window->mapToGlobal(middle), QPoint(0, pixels), QPoint(0, pixels), Qt::NoButton, Qt::NoModifier,
                          phase, false);
        QCoreApplication::sendEvent(window, &event);
    };
    scroll(Qt::ScrollBegin, 0);
    for (int turn = 0; turn < 400 && !(view->property("atYEnd").toBool() && !list()->canFetchMore({})); ++turn) {
        scroll(Qt::ScrollUpdate, -300);
        settle();
    }
    scroll(Qt::ScrollEnd, 0);
    settle();
    EXPECT_EQ(view->property("count").toInt(), matches);
    expectRowsReadTheirNotes("at the end of the search");
    ASSERT_FALSE(shownRows().empty());
    EXPECT_EQ(shownRows().back().title, u"Note 0"_s);
}

// A note made with New Note in a library whose search is built: back in
// the list it heads it, and a search finds it by a word typed into it, and
// still finds the notes that were there (the library's index took it as
// one more note; with 64 notes, its table of identifiers grew for it).
TEST_F(LibraryListRoadTest, ANewNoteIsListedFirstAndFoundBySearch) {
    storeNotes(64);
    ASSERT_NE(load(*model), nullptr);
    ASSERT_TRUE(waitUntil([&] { return model->noteIndex().searchIndex() != nullptr; }));
    click(u"newNoteButton"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteBody"_s); }));
    ASSERT_TRUE(model->selection());
    const QString made = *model->selection();
    click(u"noteBody"_s);
    type(u"quokka"_s);
    ASSERT_TRUE(waitUntil([&] {
        return text(u"saveState"_s).startsWith(u"Saved"_s)
               && storedNote(libraryFolder(), made).value(u"bodyMarkdown").toString() == u"quokka"_s;
    })) << text(u"saveState"_s).toStdString();

    click(u"backButton"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteList"_s); }));
    expectRowsReadTheirNotes("back in the list");
    ASSERT_FALSE(shownRows().empty());
    EXPECT_EQ(shownRows().front().id, made);

    search(u"quokka"_s);
    expectRowsReadTheirNotes("searching \"quokka\"");
    ASSERT_EQ(shownRows().size(), 1u);
    EXPECT_EQ(shownRows().front().id, made);
    search(u"note 63"_s);
    expectRowsReadTheirNotes("searching \"note 63\"");
    ASSERT_EQ(shownRows().size(), 1u);
    EXPECT_EQ(shownRows().front().title, u"Note 63"_s);
}

// Trash clicked in a note's page takes its row from the list at once, and
// the library read after it keeps the other rows as they were: a label left
// without notes says so, the note is in Trash in the file and in the window,
// and the other notes are listed as the file holds them.
TEST_F(LibraryListRoadTest, TrashTakesTheRowAndAnEmptiedLabelSaysSo) {
    storeNotes(20);
    const notes::Note plan = localModel().localStore().create(
        notes::NoteInput(std::nullopt, u"Plan"_s, u"body"_s, QStringList{u"Work"_s}, false, std::nullopt), u"plan"_s);
    ASSERT_NE(load(*model), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(u"label:Work"_s); }));
    click(u"label:Work"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteRow:"_s + plan.id); }));
    click(u"noteRow:"_s + plan.id);
    ASSERT_TRUE(waitUntil([&] { return shown(u"trashButton"_s); }));

    click(u"trashButton"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"libraryEmptyState"_s) && !model->loading(); }));
    settleLayout(window);
    EXPECT_EQ(text(u"libraryEmptyState"_s, "title"), u"Nothing labeled \u201CWork\u201D"_s);
    EXPECT_FALSE(shown(u"noteList"_s));
    EXPECT_TRUE(storedNote(libraryFolder(), plan.id).value(u"deletedAt").isString());

    click(u"destination:notes"_s);
    expectRowsReadTheirNotes("in Notes after the move");
    EXPECT_EQ(list()->rowCount(), 20);
    EXPECT_FALSE(shown(u"noteRow:"_s + plan.id));
    ASSERT_NO_FATAL_FAILURE(chooseInFilterMenu(u"filterTrash"_s));
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteRow:"_s + plan.id); }));
    EXPECT_EQ(list()->rowCount(), 1);
}

// Refresh after another program renamed the one note a search found: the
// page says nothing matches, a search finds the note by its new title, and
// every row reads its note as the file holds it.
TEST_F(LibraryListRoadTest, ARefreshShowsTheNoteAnotherProgramChanged) {
    storeNotes(30);
    ASSERT_NE(load(*model), nullptr);
    ASSERT_TRUE(waitUntil([&] { return model->noteIndex().searchIndex() != nullptr; }));
    search(u"note 28"_s);
    expectRowsReadTheirNotes("searching \"note 28\"");
    ASSERT_EQ(shownRows().size(), 1u);
    const QString changed = shownRows().front().id;
    {
        LocalNotesStore other(libraryFolder());
        other.update(changed,
                     notes::NoteInput(std::nullopt, u"Wombat minutes"_s, std::nullopt, std::nullopt, std::nullopt,
                                      list()->noteAt(0)->revision),
                     std::nullopt);
    }

    ASSERT_NO_FATAL_FAILURE(chooseInFilterMenu(u"filterRefresh"_s));
    ASSERT_TRUE(waitUntil([&] { return shown(u"libraryEmptyState"_s); }));
    settleLayout(window);
    EXPECT_EQ(text(u"libraryEmptyState"_s, "title"), u"No results"_s);
    EXPECT_FALSE(shown(u"noteList"_s));

    search(u"wombat"_s);
    expectRowsReadTheirNotes("searching \"wombat\"");
    ASSERT_EQ(shownRows().size(), 1u);
    EXPECT_EQ(shownRows().front().id, changed);
    click(u"librarySearch"_s);
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
    expectRowsReadTheirNotes("with no search");
    EXPECT_EQ(list()->rowCount(), 30);
}

// Another program changes a note after the list was read: opening it, with
// no edit of it held, shows its text as the library holds it now, not the
// copy the list was read with; a save of it then starts from that text.
TEST_F(LibraryListRoadTest, ANoteAnotherProgramChangedOpensWithItsCurrentText) {
    storeNotes(3);
    ASSERT_NE(load(*model), nullptr);
    expectRowsReadTheirNotes("the list opened");
    const ShownRow changed = shownRows().front();
    {
        LocalNotesStore other(libraryFolder());
        other.update(changed.id,
                     notes::NoteInput(std::nullopt, std::nullopt, u"Changed elsewhere."_s, std::nullopt, std::nullopt,
                                      list()->noteAt(changed.index)->revision),
                     std::nullopt);
    }
    click(u"noteRow:"_s + changed.id);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteBody"_s); }));
    EXPECT_TRUE(waitUntil([&] { return text(u"noteBody"_s) == u"Changed elsewhere."_s; }))
        << "the editor shows " << text(u"noteBody"_s).toStdString();
    click(u"noteBody"_s);
    key(Qt::Key_End, Qt::ControlModifier);
    type(u" Kept"_s);
    ASSERT_TRUE(waitUntil([&] { return text(u"saveState"_s).startsWith(u"Saved"_s); })) << text(u"saveState"_s).toStdString();
    EXPECT_EQ(storedNote(libraryFolder(), changed.id).value(u"bodyMarkdown").toString(), u"Changed elsewhere. Kept"_s);
}

// Another program rewrites a note's body and leaves its revision as it was,
// before the note is opened or while it is open with nothing typed: opening
// it shows the text the library holds now, and the first keys typed into the
// copy shown before are no save over the other program's words but a
// conflict with both versions offered, the draft kept.
TEST_F(LibraryListRoadTest, ANoteAnotherProgramRewroteAtItsRevisionIsNeverSavedOverUnseen) {
    storeNotes(3);
    ASSERT_NE(load(*model), nullptr);
    expectRowsReadTheirNotes("the list opened");
    const ShownRow first = shownRows().at(0), second = shownRows().at(1);
    const qint64 revision = storedNote(libraryFolder(), first.id).value(u"revision").toInteger();
    ASSERT_TRUE(rewriteStoredNote(libraryFolder(), first.id, u"bodyMarkdown"_s, u"Changed by another program"_s));
    click(u"noteRow:"_s + first.id);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteBody"_s); }));
    EXPECT_TRUE(waitUntil([&] { return text(u"noteBody"_s) == u"Changed by another program"_s; }))
        << "the editor shows " << text(u"noteBody"_s).toStdString();
    click(u"noteBody"_s);
    key(Qt::Key_End, Qt::ControlModifier);
    type(u" Kept"_s);
    ASSERT_TRUE(waitUntil([&] {
        return text(u"saveState"_s).startsWith(u"Saved"_s)
               && storedNote(libraryFolder(), first.id).value(u"bodyMarkdown").toString().endsWith(u"Kept"_s);
    })) << text(u"saveState"_s).toStdString();
    const QJsonObject saved = storedNote(libraryFolder(), first.id);
    EXPECT_EQ(saved.value(u"bodyMarkdown").toString(), u"Changed by another program Kept"_s);
    EXPECT_GT(saved.value(u"revision").toInteger(), revision);

    // Open and saved once, then changed elsewhere while shown.
    click(u"backButton"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteList"_s); }));
    click(u"noteRow:"_s + second.id);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteBody"_s) && text(u"noteBody"_s).contains(u"Heading"_s); }));
    click(u"noteBody"_s);
    key(Qt::Key_End, Qt::ControlModifier);
    type(u" Mine"_s);
    ASSERT_TRUE(waitUntil([&] {
        return text(u"saveState"_s).startsWith(u"Saved"_s)
               && storedNote(libraryFolder(), second.id).value(u"bodyMarkdown").toString().endsWith(u"Mine"_s);
    })) << text(u"saveState"_s).toStdString();
    const QString typed = text(u"noteBody"_s);
    ASSERT_TRUE(typed.endsWith(u" Mine"_s));
    ASSERT_TRUE(rewriteStoredNote(libraryFolder(), second.id, u"bodyMarkdown"_s, u"Typed in another program"_s));
    // One key: a save due between two keys would raise the sheet, which
    // takes the keys after it, before the last of them reached the note.
    type(u"!"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"conflictSheet"_s); })) << text(u"saveState"_s).toStdString();
    settle();
    EXPECT_EQ(storedNote(libraryFolder(), second.id).value(u"bodyMarkdown").toString(), u"Typed in another program"_s)
        << "the other program's words were saved over";
    EXPECT_EQ(item(u"draftVersion"_s)->property("body").toString(), typed + u"!"_s);
    EXPECT_EQ(item(u"savedVersion"_s)->property("body").toString(), u"Typed in another program"_s);
    EXPECT_EQ(model->drafts().at(second.id).body, typed + u"!"_s) << "the draft is kept";
    EXPECT_TRUE(text(u"saveState"_s).startsWith(u"Conflict"_s)) << text(u"saveState"_s).toStdString();
}

// Open a note, type into its title and body and search it, go back and open
// another: the editor the window keeps shows only the second note, from its
// top, without the first one's search, and undo there brings back none of
// the first one's words; the first note's edits are saved.
TEST_F(LibraryListRoadTest, TheNextNoteOpenedShowsOnlyItself) {
    storeNotes(3);
    ASSERT_NE(load(*model), nullptr);
    const ShownRow first = shownRows().at(0), second = shownRows().at(1);
    const QString secondBody = storedNote(libraryFolder(), second.id).value(u"bodyMarkdown").toString();

    click(u"noteRow:"_s + first.id);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteBody"_s) && text(u"noteBody"_s).contains(u"Heading"_s); }));
    const QObject* page = item(u"editorPage"_s);
    click(u"noteTitle"_s);
    key(Qt::Key_End);
    type(u" amended"_s);
    click(u"noteBody"_s);
    key(Qt::Key_End, Qt::ControlModifier);
    type(u" alpha"_s);
    ASSERT_TRUE(waitUntil([&] {
        const QJsonObject stored = storedNote(libraryFolder(), first.id);
        return text(u"saveState"_s).startsWith(u"Saved"_s) && stored.value(u"bodyMarkdown").toString().endsWith(u" alpha"_s)
               && stored.value(u"title").toString() == first.title + u" amended"_s;
    })) << text(u"saveState"_s).toStdString();
    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown(u"findBar"_s); }));
    type(u"alpha"_s);
    ASSERT_EQ(text(u"findField"_s), u"alpha"_s);

    click(u"backButton"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteList"_s); }));
    click(u"noteRow:"_s + second.id);
    ASSERT_TRUE(waitUntil([&] { return shown(u"noteBody"_s) && text(u"noteBody"_s) == secondBody; }))
        << text(u"noteBody"_s).toStdString();
    settle();
    EXPECT_EQ(item(u"editorPage"_s), page) << "the editor page was made again";
    EXPECT_EQ(text(u"noteTitle"_s), second.title);
    EXPECT_FALSE(shown(u"findBar"_s));
    EXPECT_EQ(text(u"findField"_s), QString());
    EXPECT_EQ(item(u"noteBody"_s)->property("cursorPosition").toInt(), 0);
    EXPECT_EQ(item(u"noteScroll"_s)->property("contentY").toReal(), 0);

    click(u"noteBody"_s);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    click(u"noteTitle"_s);
    key(Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(text(u"noteBody"_s), secondBody);
    EXPECT_EQ(text(u"noteTitle"_s), second.title);
    const QJsonObject stored = storedNote(libraryFolder(), first.id);
    EXPECT_TRUE(stored.value(u"bodyMarkdown").toString().endsWith(u" alpha"_s));
    EXPECT_EQ(stored.value(u"title").toString(), first.title + u" amended"_s);
    EXPECT_EQ(storedNote(libraryFolder(), second.id).value(u"bodyMarkdown").toString(), secondBody);
}

// Refresh after another program renamed and labelled most notes, more than a
// few at a time: each row shown reads its note as the file holds it, a
// search finds the renamed notes by their new titles, and their new label
// lists them.
TEST_F(LibraryListRoadTest, ARefreshShowsManyNotesAnotherProgramChanged) {
    storeNotes(100);
    ASSERT_NE(load(*model), nullptr);
    ASSERT_TRUE(waitUntil([&] { return model->noteIndex().searchIndex() != nullptr; }));
    click(u"destination:notes"_s);
    expectRowsReadTheirNotes("before the change");
    {
        LocalNotesStore other(libraryFolder());
        const std::vector<LibraryNote> listed = other.list();
        other.transaction([&](LocalNotesStore::Transaction& tx) {
            for (const LibraryNote& note : listed) {
                const int number = note.title.mid(5).toInt();
                if (number < 10 || number >= 90) continue;
                other.update(tx, note.id,
                             notes::NoteInput(std::nullopt, u"Wombat %1"_s.arg(number), std::nullopt, QStringList{u"Zoo"_s},
                                              std::nullopt, note.revision),
                             std::nullopt);
            }
        });
    }

    ASSERT_NO_FATAL_FAILURE(chooseInFilterMenu(u"filterRefresh"_s));
    ASSERT_TRUE(waitUntil([&] { return !model->loading() && shown(u"label:Zoo"_s); }));
    expectRowsReadTheirNotes("after the refresh");
    EXPECT_EQ(list()->rowCount(), 100);

    search(u"wombat"_s);
    expectRowsReadTheirNotes("searching \"wombat\"");
    for (const ShownRow& row : shownRows()) EXPECT_TRUE(row.title.startsWith(u"Wombat "_s)) << row.title.toStdString();
    click(u"librarySearch"_s);
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Backspace);
    click(u"label:Zoo"_s);
    expectRowsReadTheirNotes("in the label");
    EXPECT_EQ(list()->rowCount(), 80);
}

} // namespace
