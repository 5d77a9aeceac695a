/*
 * Checks the note library at three levels: the list model's rows against the model's visible
 * notes, the signals a view is told when those rows change, and the loaded page with its clicks,
 * delegates and drawn pixels. Tests begin by filling a store or handing notes straight to the
 * model, and then move it through navigation, edits or clicks. Shown rows are mostly compared as
 * ordered lists of ids. A list is usually built before the change under test, so that its updates
 * are exercised and not only its construction. Spies are attached just before the step they
 * measure, and many checks that a list is unchanged or equal are paired with one that it is not
 * empty.
 */
#include "LibraryTestSupport.h"

#include "TestCases.h"
#include "Artefacts.h"
#include "DrawnPixels.h"

#include "VelloraProduct/Presenters/Library/LibraryListModel.h"
#include "VelloraProduct/Presenters/Library/LibraryPageState.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"
#include "VelloraProduct/qml/Design/DesignPalette.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// The two overloads turn a note vector and a list model into the same type, so one comparison
// covers which notes there are, how many and in what order.
QStringList ids(const std::vector<LibraryNote>& notes) {
    QStringList result;
    for (const auto& note : notes) result << note.id;
    return result;
}

// Reads through rowCount() and data(), as a view does, so it sees only the rows the list has
// fetched. While canFetchMore() is true the result can be shorter than the ids of the visible
// notes.
QStringList ids(const LibraryListModel& list) {
    QStringList result;
    for (int row = 0; row < list.rowCount(); ++row) result << list.data(list.index(row), LibraryListModel::IdRole).toString();
    return result;
}

class LibraryPageTest : public PageFixture {
protected:
    // Two pinned, three others (one labelled Work twice over), one in Trash.
    void fillStore() {
        // The model has to exist before anything is stored or read, so tests that don't come
        // through here call localModel() themselves.
        localModel();
        store(u"Groceries"_s, u"- [ ] milk"_s, {u"Home"_s});
        // One note serves several checks: "Monday" is its preview with the heading mark dropped,
        // "yesterday" can be found only by a search of bodies, and the third label is one more
        // than a row shows. The last argument pins it.
        store(u"Standup"_s, u"## Monday\nyesterday"_s, {u"Work"_s, u"Team"_s, u"Daily"_s}, true);
        store(u"Trip to Lisbon"_s, u"**Flights** booked"_s, {u"Travel"_s});
        // The fourth argument leaves it unpinned and the fifth puts it in Trash, which makes it
        // the one row of that section.
        store(u"Old idea"_s, u"gone"_s, {}, false, true);
        store(u"Book list"_s, u"> quote"_s, {u"Work"_s}, true);
        store(u""_s, u""_s);
        // Comes after the last store(), because the tests read the model's notes as soon as this
        // returns.
        reload();
    }
    // The filled library's page, loaded and settled, and the list its view shows.
    LibraryListModel* loadShownList() {
        // Returns null when the page doesn't load, has no state, or has a `list` of another type,
        // so callers assert on the result before using it. Settling comes before the property is
        // read.
        fillStore();
        if (!load(u"LibraryPage"_s)) return nullptr;
        settle();
        auto* state = root->property("state").value<LibraryPageState*>();
        return state ? qobject_cast<LibraryListModel*>(state->property("list").value<QObject*>()) : nullptr;
    }
};

// The base class is the first member to be initialised, which is why each case opens with its name
// in braces of its own, as in {{"trash"}, "trash", ""}.
struct ListCase : NamedCase {
    // Either a plain section such as "notes" or "trash", or "label:" followed by the label's name.
    const char* section;
    const char* search;
};

class LibraryRowsTest : public LibraryPageTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(LibraryRowsTest, RowsAreTheVisibleNotes) {
    fillStore();
    LibraryListModel list(*model);
    // Checks the model's contract on each signal, so it must be there before the section and
    // search change. In Fatal mode a breach ends the test program at once instead of being
    // recorded as a failed expectation.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The list already exists here, so the section and then the search reach it as changes to rows
    // it holds.
    model->navigation().setSection(QString::fromUtf8(GetParam().section));
    model->navigation().setSearch(QString::fromUtf8(GetParam().search));
    EXPECT_EQ(ids(list), ids(model->visibleNotes()));
    // Two empty lists compare equal, so the check above could pass with nothing shown. This rules
    // that out for all notes without a search; unknownLabel and searchNoMatch are meant to be
    // empty.
    EXPECT_FALSE(ids(list).isEmpty() && QString::fromUtf8(GetParam().search).isEmpty()
                 && QString::fromUtf8(GetParam().section) == u"notes"_s);
}

// Each search can match in one way only: "LISBON" differs in case from the title "Trip to Lisbon",
// "yesterday" stands only in Standup's body, and "gone" only in the body of the note in Trash.
INSTANTIATE_TEST_SUITE_P(Sections, LibraryRowsTest,
                         ::testing::Values(ListCase{{"allNotes"}, "notes", ""}, ListCase{{"trash"}, "trash", ""},
                                           ListCase{{"label"}, "label:Work", ""}, ListCase{{"unknownLabel"}, "label:Nothing", ""},
                                           ListCase{{"searchCaseless"}, "notes", "LISBON"},
                                           ListCase{{"searchBody"}, "notes", "yesterday"},
                                           ListCase{{"searchInTrash"}, "trash", "gone"},
                                           ListCase{{"searchNoMatch"}, "label:Work", "zebra"}),
                         caseName);

// The list made while the window shows another page (the page made ahead
// of the first opening of Notes) has the rows of Notes, and a list keeps its
// rows, untold, while another page shows.
TEST_F(LibraryPageTest, AnotherPageKeepsTheRowsOfTheListShownLast) {
    fillStore();
    model->navigation().setSection(u"notes"_s);
    const QStringList notesRows = ids(model->visibleNotes());
    model->navigation().setSection(u"label:Work"_s);
    const QStringList workRows = ids(model->visibleNotes());
    // If both sections had the same rows, the checks below couldn't tell kept rows from replaced
    // ones. Notes has five rows here and Work has two, Standup and Book list.
    ASSERT_NE(notesRows, workRows);

    // The section left behind is label:Work, so a new list with the rows of Notes shows that it
    // doesn't take up the section visited last.
    model->navigation().setSection(u"capture"_s);
    LibraryListModel ahead(*model);
    EXPECT_EQ(ids(ahead), notesRows);

    LibraryListModel list(*model);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Moves the second list off the rows it was made with, so that keeping Work's rows differs
    // from falling back to those of Notes.
    model->navigation().setSection(u"label:Work"_s);
    ASSERT_EQ(ids(list), workRows);
    // Attached after the move to Work, whose own changes would otherwise be counted.
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    for (const QString& page : {u"capture"_s, u"sessions"_s, u"settings"_s}) {
        model->navigation().setSection(page);
        EXPECT_EQ(ids(list), workRows) << page.toStdString();
    }
    // Neither count can be below zero, so a sum of 0 means both signals stayed silent across the
    // three pages.
    EXPECT_EQ(changed.count() + removed.count(), 0);
    model->navigation().setSection(u"label:Work"_s);
    EXPECT_EQ(ids(list), workRows);
    // The list isn't stuck on what it kept: a library section with other rows still replaces them.
    model->navigation().setSection(u"notes"_s);
    EXPECT_EQ(ids(list), notesRows);
}

TEST_F(LibraryPageTest, RowsKeepTheOrderOfCreationInstants) {
    localModel();
    // The title repeats the id, and both times get the same text, so a note is described by its
    // id, its instant and its pin alone.
    const auto note = [](const char* id, const char* created, bool pinned = false) {
        notes::Note made;
        made.id = QString::fromLatin1(id);
        made.title = made.id;
        made.createdAt = made.updatedAt = QString::fromLatin1(created);
        made.pinned = pinned;
        return LibraryNote(made);
    };
    // As text "…:30Z" sorts after "…:30.250Z"; as instants it is older.
    model->setNotes({note("whole", "2026-03-05T09:15:30Z"), note("fraction", "2026-03-05T09:15:30.250Z"),
                     note("offset", "2026-03-05T11:15:31+02:00"), note("unreadable", "yesterday"),
                     note("pinnedOld", "2020-01-01T00:00:00Z", true), note("sameB", "2026-03-05T09:15:30.000Z")});
    LibraryListModel list(*model);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The pinned note leads although it is the oldest. "offset" is 09:15:31 in UTC and so the
    // newest of the rest, then comes "fraction" at 30.250 seconds. "whole" and "sameB" are the
    // same instant, and the greater id goes first. A time that can't be read sorts last.
    EXPECT_EQ(ids(list), (QStringList{u"pinnedOld"_s, u"offset"_s, u"fraction"_s, u"whole"_s, u"sameB"_s, u"unreadable"_s}));
    EXPECT_EQ(ids(list), ids(model->visibleNotes()));
}

TEST_F(LibraryPageTest, RowsShowDraftsPreviewsLabelsAndGroups) {
    fillStore();
    LibraryListModel list(*model);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Finds a row by title and returns one of its values. An unknown title gives an invalid
    // QVariant, which reads as an empty string, so a missing row fails any check that expects
    // text.
    const auto row = [&](const QString& title, int role) {
        for (int r = 0; r < list.rowCount(); ++r)
            if (list.data(list.index(r), LibraryListModel::TitleRole).toString() == title) return list.data(list.index(r), role);
        return QVariant();
    };
    // The body is "## Monday" and then "yesterday": the preview takes the first line and drops the
    // heading mark.
    EXPECT_EQ(row(u"Standup"_s, LibraryListModel::PreviewRole).toString(), u"Monday"_s);
    // The note has Work, Team and Daily; a row names the first two.
    EXPECT_EQ(row(u"Standup"_s, LibraryListModel::LabelsRole).toString(), u"Work, Team"_s);
    EXPECT_EQ(row(u"Standup"_s, LibraryListModel::GroupRole).toString(), u"Pinned"_s);
    EXPECT_EQ(row(u"Groceries"_s, LibraryListModel::GroupRole).toString(), u"Notes"_s);
    EXPECT_EQ(row(u""_s, LibraryListModel::PreviewRole).toString(), u"No additional text"_s);
    // Only the last row of each group goes without a separator.
    QList<bool> last;
    for (int r = 0; r < list.rowCount(); ++r) last << list.data(list.index(r), LibraryListModel::LastInGroupRole).toBool();
    EXPECT_EQ(last, (QList<bool>{false, true, false, false, true})); // two pinned, three others

    // An edit of a note's draft is that one row's change.
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    int groceriesRow = -1;
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.noteAt(r)->title == u"Groceries"_s) groceriesRow = r;
    // Rows 0 and 1 are the two pinned notes, so an unpinned one is at 2 or below. The initial -1,
    // left when the title isn't found, fails here too.
    ASSERT_GE(groceriesRow, 2);
    // Used only up to the selection. After the edit the row is read through data() instead of this
    // pointer.
    const LibraryNote* groceries = list.noteAt(groceriesRow);
    model->select(*groceries);
    model->edit(NoteField::Body, u"# Eggs\nand milk"_s);
    // A draft that is no longer dirty has been saved, so the spies have by now seen what the save
    // told the list as well as what the edit did.
    ASSERT_TRUE(waitUntil([&] { return model->currentDraft() && !model->currentDraft()->dirty(); }));
    EXPECT_EQ(reset.count(), 0);
    ASSERT_GE(changed.count(), 1);
    // The edit and its save may each tell a change, so the number is left open, but each must
    // begin at the edited row.
    for (const auto& args : changed) EXPECT_EQ(args.at(0).toModelIndex().row(), groceriesRow);
    // The row shows the draft's first line, "# Eggs" without its mark, in place of the stored "- [
    // ] milk".
    EXPECT_EQ(list.data(list.index(groceriesRow), LibraryListModel::PreviewRole).toString(), u"Eggs"_s);

    // Without pinned notes there are no headers.
    model->navigation().setSection(u"trash"_s);
    EXPECT_EQ(list.data(list.index(0), LibraryListModel::GroupRole).toString(), QString());
}

// What a view knows of the list: the rows it was told of, each with every
// role's value as last read, followed by the list's signals alone.
// `retold` counts the values a change told a row that kept its note to read
// again that read as before: each one costs a delegate a property written
// for nothing. A row given another note is told all it shows.
class ToldRows {
public:
    // A hash gives its keys in no set order, so m_roles fixes one here, and each row in `values`
    // is indexed by it from then on. The rows present now are read once; later ones come through
    // the handlers.
    explicit ToldRows(const LibraryListModel& list) : m_list(list), m_roles(list.roleNames().keys()) {
        // Added by hand so that the value for the display role is compared too, whether or not the
        // list gives that role a name.
        m_roles << Qt::DisplayRole;
        for (int row = 0; row < list.rowCount(); ++row) values << read(row);
        QObject::connect(&list, &QAbstractItemModel::rowsInserted, &m_context, [this](const QModelIndex&, int first, int last) {
            // Going upwards puts each new row at its final place. Counting down would insert past
            // the end when rows are appended.
            for (int row = first; row <= last; ++row) values.insert(row, read(row));
        });
        // `last` is the last removed row itself, hence the added 1.
        QObject::connect(&list, &QAbstractItemModel::rowsRemoved, &m_context,
                         [this](const QModelIndex&, int first, int last) { values.remove(first, last - first + 1); });
        QObject::connect(&list, &QAbstractItemModel::rowsMoved, &m_context,
                         [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                             // Moved rows keep the values read before the move. If a move also
                             // changes what a row reads, such as its group, the list has to say so
                             // with dataChanged, or the final comparison fails.
                             const auto moved = values.mid(first, last - first + 1);
                             values.remove(first, moved.size());
                             // `to` is counted before the rows are taken out, so a move down has
                             // to subtract them. Moving rows 1 to 2 of six to 5 removes two and
                             // inserts at 3, giving 0, 3, 4, 1, 2, 5. A move up needs no
                             // correction.
                             const int at = to > first ? to - int(moved.size()) : to;
                             for (int i = 0; i < moved.size(); ++i) values.insert(at + i, moved[i]);
                         });
        QObject::connect(&list, &QAbstractItemModel::dataChanged, &m_context,
                         [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                             const int id = int(m_roles.indexOf(LibraryListModel::IdRole));
                             for (int row = top.row(); row <= bottom.row(); ++row) {
                                 // Decided before the loop below, which overwrites the remembered
                                 // id as soon as it reaches that role.
                                 const bool anotherNote = values[row][id] != m_list.data(m_list.index(row), m_roles[id]);
                                 for (int k = 0; k < m_roles.size(); ++k) {
                                     // In Qt an empty role list means that any role may have
                                     // changed, so then all of them are read. Roles left out of a
                                     // list that isn't empty keep their old value, and a change
                                     // the list forgot to name shows up as a difference at the
                                     // end.
                                     if (!roles.isEmpty() && !roles.contains(m_roles[k])) continue;
                                     const QVariant now = m_list.data(m_list.index(row), m_roles[k]);
                                     // Adds 1 for each value told in vain: a change naming title
                                     // and preview where only the title differs adds one. Values
                                     // of a row given another note add nothing.
                                     retold += !anotherNote && values[row][k] == now;
                                     values[row][k] = now;
                                 }
                             }
                         });
        QObject::connect(&list, &QAbstractItemModel::modelReset, &m_context, [this] {
            // The rows are read afresh, so after a reset they would agree with the list again.
            // Only this count shows that one happened.
            ++resets;
            values.clear();
            for (int row = 0; row < m_list.rowCount(); ++row) values << read(row);
        });
    }
    // The ids as the signals left them, not as the list holds them now, so comparing with
    // ids(list) tests the signals.
    QStringList rows() const {
        QStringList ids;
        const int id = int(m_roles.indexOf(LibraryListModel::IdRole));
        for (const auto& row : values) ids << row[id].toString();
        return ids;
    }
    // The values the list holds now.
    QList<QVariantList> current() const {
        QList<QVariantList> all;
        for (int row = 0; row < m_list.rowCount(); ++row) all << read(row);
        return all;
    }
    // One entry per row, each with its values in the order of m_roles, the same form current()
    // returns.
    QList<QVariantList> values;
    int resets = 0;
    int retold = 0;

private:
    QVariantList read(int row) const {
        QVariantList read;
        for (const int role : m_roles) read << m_list.data(m_list.index(row), role);
        return read;
    }
    // Held by reference, so the list must outlive this object.
    const LibraryListModel& m_list;
    QList<int> m_roles;
    // Context of the connections, which end with it. As the last member it is destroyed first, so
    // no handler can run once `values` or m_roles are gone. Being a QObject it also keeps the
    // class from being copied, which the captured `this` relies on.
    QObject m_context;
};

// Makes note i predictable: 75 gets the id n075, the time 09:01:15, the label "work" and the body
// "a walk". A greater i is newer and sorts higher within its group. Bodies with "milk" are those
// where i isn't a multiple of 3. The time stays valid for i below 3600.
LibraryNote listed(int i, bool pinned) {
    notes::Note note;
    note.id = u"n%1"_s.arg(i, 3, 10, QChar(u'0'));
    note.title = u"Note %1"_s.arg(i);
    note.bodyMarkdown = i % 3 ? u"milk and bread"_s : u"a walk"_s;
    note.createdAt = note.updatedAt = u"2026-03-05T09:%1:%2Z"_s.arg(i / 60, 2, 10, QChar(u'0')).arg(i % 60, 2, 10, QChar(u'0'));
    note.labels = {i % 2 ? u"work"_s : u"home"_s};
    note.pinned = pinned;
    return LibraryNote(note);
}

enum class ListChange { narrowSearch, widenSearch, switchSection, switchToTrash, pinShown, readAgain, readAgainWithSearch };

struct ListChangeCase : NamedCase {
    ListChange change;
    // True when the change only chooses among the same notes. It is false where the notes
    // themselves are altered or read again, and then the count of values told in vain isn't
    // checked.
    bool sameNotes = true;
};

class LibraryChangesTest : public LibraryPageTest, public ::testing::WithParamInterface<ListChangeCase> {};

// A new list is told as its rows' removals, moves and insertions, never as
// a reset: a view that follows the signals holds exactly the new rows, each
// reading what the list holds. Of a list of the same notes, a row is told
// only the roles that read differently (a list read again may differ in
// any row).
TEST_P(LibraryChangesTest, ANewListIsToldAsTheRowsThatChanged) {
    localModel();
    std::vector<LibraryNote> notes;
    // 150 notes, fifteen of them pinned: 0, 10 and so on up to 140.
    for (int i = 0; i < 150; ++i) notes.push_back(listed(i, i % 10 == 0));
    // Three in Trash, one of them pinned: the groups there read "Deleted".
    for (const int i : {7, 20, 33}) {
        // The vector is still in the order it was made, so index i is note i. Note 20 is the
        // pinned one of the three.
        notes::Note deleted = notes[i].toNote();
        deleted.deletedAt = u"2026-03-06T10:00:00Z"_s;
        notes[i] = LibraryNote(deleted);
    }
    model->setNotes(notes);
    // The list starts out narrow, so that the change under test can only add rows. Bodies with
    // "milk and" belong to 98 of the 147 notes outside Trash.
    if (GetParam().change == ListChange::widenSearch) model->navigation().setSearch(u"milk and"_s);
    // Set before the list is made, so the notes are read again while a search is already holding
    // some back.
    if (GetParam().change == ListChange::readAgainWithSearch) model->navigation().setSearch(u"note 1"_s);
    LibraryListModel list(*model);
    // Connected before the tester, which fetches more rows from within the
    // list's signals: each signal reaches the told rows before the rows
    // that fetching brings.
    ToldRows told(list);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    switch (GetParam().change) {
    case ListChange::narrowSearch:
        // Two steps, as in typing. Each body with "milk" also has "milk and", so the second search
        // matches the same notes and has to leave the rows as they are.
        model->navigation().setSearch(u"milk"_s);
        model->navigation().setSearch(u"milk and"_s);
        break;
    case ListChange::widenSearch:
        // Both bodies contain an "a", so all 147 notes outside Trash match and the 49 that were
        // held back come in between the others.
        model->navigation().setSearch(u"a"_s);
        break;
    case ListChange::switchSection:
        // Odd notes are labelled "work" and pinned ones are even, so no pinned row is left.
        // Without pinned notes there are no group headers, so the 73 rows that stay have to be
        // told their group as well.
        model->navigation().setSection(u"label:work"_s);
        break;
    case ListChange::switchToTrash:
        // None of the three notes in Trash was listed before, so each row that remains is given
        // another note.
        model->navigation().setSection(u"trash"_s);
        break;
    case ListChange::pinShown: {
        // A shown note pinned and retitled moves up into the pinned group.
        notes::Note pinned = notes[1].toNote();
        pinned.pinned = true;
        pinned.title = u"Pinned now"_s;
        model->library().replaceListed(pinned);
        break;
    }
    case ListChange::readAgain:
    case ListChange::readAgainWithSearch: {
        // Read again with one note gone, one new and one pinned (it moves up).
        notes.erase(notes.begin() + 40);
        // Its place in the vector doesn't decide its row: created at 09:15:00, it is newer than
        // all the others and leads the unpinned notes.
        notes.insert(notes.begin() + 3, listed(900, false));
        notes[120] = listed(120, true);
        model->setNotes(notes);
        break;
    }
    }
    // A search's later matches come as the view scrolls to them.
    while (list.canFetchMore({})) list.fetchMore({});
    EXPECT_EQ(told.resets, 0);
    EXPECT_EQ(told.rows(), ids(list));
    // Beyond the ids, each role of each row must read as the list does now, which catches a
    // changed value that no signal named.
    EXPECT_EQ(told.values, told.current());
    if (GetParam().sameNotes) {
        EXPECT_EQ(told.retold, 0);
    }
    EXPECT_EQ(ids(list), ids(model->visibleNotes()));
    // Without this, a change that emptied both sides would pass the comparisons above.
    EXPECT_FALSE(ids(list).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Changes, LibraryChangesTest,
                         ::testing::Values(ListChangeCase{{"narrowSearch"}, ListChange::narrowSearch},
                                           ListChangeCase{{"widenSearch"}, ListChange::widenSearch},
                                           ListChangeCase{{"switchSection"}, ListChange::switchSection},
                                           ListChangeCase{{"switchToTrash"}, ListChange::switchToTrash},
                                           ListChangeCase{{"pinShown"}, ListChange::pinShown, false},
                                           ListChangeCase{{"readAgain"}, ListChange::readAgain, false},
                                           ListChangeCase{{"readAgainWithSearch"}, ListChange::readAgainWithSearch, false}),
                         caseName);

// The work of one edit follows the edit, not the library: at 100,000 notes
// a title key is one row re-read by the list, one change of the sidebar
// (the note becomes the most recent) and one note written to the store.
TEST_F(LibraryPageTest, ATitleKeyAt100000NotesIsOneRowAndOneWrite) {
    localModel();
    constexpr int count = 100'000;
    LocalNotesStore& store = model->localStore();
    // The notes go straight into the store, all in one transaction, so the model knows nothing of
    // them until the reload below.
    store.transaction([&](LocalNotesStore::Transaction& tx) {
        for (int i = 0; i < count; ++i)
            store.create(tx,
                         notes::NoteInput(std::nullopt, u"Note %1"_s.arg(i), u"Body %1"_s.arg(i),
                                          QStringList{i % 2 ? u"work"_s : u"home"_s}, i % 10 == 0, std::nullopt),
                         u"n%1"_s.arg(i));
    });
    reload();
    ASSERT_EQ(model->notes().size(), std::size_t(count));
    LibraryListModel list(*model);
    NotesWindowView window(*model);
    // Without a search the list has all its rows at once; nothing was fetched here.
    ASSERT_EQ(list.rowCount(), count);
    // Every note was written once when it was made.
    ASSERT_TRUE(
        std::all_of(model->notes().begin(), model->notes().end(), [](const LibraryNote& note) { return note.revision == 1; }));
    const int row = 500;
    // Copied before the edit, so the checks that follow don't depend on a pointer into the list.
    const QString id = list.noteAt(row)->id;
    model->select(*list.noteAt(row));
    // Lets pending events from the reload and the selection run before the spies are attached, so
    // that they count the edit alone.
    runEventsFor(std::chrono::milliseconds(0));

    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy sidebar(window.sidebar(), &SidebarPresenter::recentRowsChanged);
    QSignalSpy saved(&model->library(), &LibraryDrafts::draftChanged);
    ASSERT_TRUE(model->edit(NoteField::Title, u"Edited"_s));
    // The save runs on the store's thread; its outcome comes back as the
    // draft's change.
    QTRY_VERIFY_WITH_TIMEOUT(saved.count() >= 1, 30000);
    // One more turn of the event loop after the save's outcome, so that a second row change or
    // sidebar change still waiting would be counted too.
    runEventsFor(std::chrono::milliseconds(0));

    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    // Asserted, because the next two lines read the first signal. Its top and bottom index are
    // both the edited row, so the one change covers one row.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), row);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), row);
    EXPECT_EQ(list.data(list.index(row), LibraryListModel::TitleRole).toString(), u"Edited"_s);
    EXPECT_EQ(sidebar.count(), 1);
    EXPECT_EQ(window.sidebar()->recentRows().value(0).id, id);

    QStringList written;
    // A second store opened on the library's folder gives the notes as they were written,
    // independent of what the model holds in memory.
    for (const LibraryNote& note : LocalNotesStore(libraryFolder()).list())
        if (note.revision != 1) written << note.id;
    EXPECT_EQ(written, QStringList{id});
}

// The sidebar makes its recent rows again only when they read otherwise: a
// list read again without the note in Trash (not one of the five) tells
// nothing; read again with it back and a recent note renamed, it tells the
// rows once.
TEST_F(LibraryPageTest, TheRecentRowsAreToldOnlyWhenTheyReadOtherwise) {
    fillStore();
    NotesWindowView window(*model);
    // Kept as a value, so it can be compared after the model's notes have been replaced.
    const QList<RecentRow> shown = window.sidebar()->recentRows();
    ASSERT_FALSE(shown.isEmpty());
    QSignalSpy told(window.sidebar(), &SidebarPresenter::recentRowsChanged);
    QSignalSpy replaced(&model->library(), &LibraryDrafts::notesChanged);
    // A copy that still has the note in Trash. It is altered below and handed back as the second
    // reading.
    std::vector<LibraryNote> notes = model->notes();

    std::vector<LibraryNote> withoutTrash;
    std::copy_if(notes.begin(), notes.end(), std::back_inserter(withoutTrash),
                 [](const LibraryNote& note) { return !note.isDeleted(); });
    // Makes sure the filter dropped something; otherwise the model would be given the same notes
    // and silence would prove nothing.
    ASSERT_LT(withoutTrash.size(), notes.size());
    model->setNotes(withoutTrash);
    // Shows that the replacement did go through, so that the silent sidebar means its rows read
    // the same and not that nothing happened.
    ASSERT_EQ(replaced.count(), 1);
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(window.sidebar()->recentRows(), shown);

    // The first recent row is looked up among the copied notes and checked before it is written
    // to. Only the title changes, so the note keeps its place at the top.
    const auto recent = std::find_if(notes.begin(), notes.end(), [&](const LibraryNote& note) { return note.id == shown[0].id; });
    ASSERT_NE(recent, notes.end());
    recent->title = u"Renamed"_s;
    model->setNotes(notes);
    ASSERT_EQ(replaced.count(), 2);
    // The note back in Trash and the new title arrive in one replacement, and the sidebar answers
    // with one signal.
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(window.sidebar()->recentRows().value(0).title, u"Renamed"_s);
}

// The filter's mark follows the section alone: choosing the row already
// chosen keeps it, and one row is marked after each choice.
TEST_F(LibraryPageTest, TheFilterMarksTheShownSectionWhateverIsClicked) {
    fillStore();
    ASSERT_NE(load(u"LibraryPage"_s), nullptr);
    settle();
    QObject* menu = findByName(root, u"filterMenu"_s);
    // Waits for the menu to be fully open before clicking a row, and for it to be gone before
    // returning, since the next choice clicks the button again. An assertion that fails in here
    // leaves only this lambda; the check of the section after it then stops the test.
    auto choose = [&](const QString& row) {
        click(u"filterButton"_s);
        ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
        click(row);
        ASSERT_TRUE(waitUntil([&] { return !menu->property("visible").toBool(); }));
    };
    // Both marks are read together, so comparing the pair rules out two marked rows as well as
    // none.
    auto marks = [&] {
        return std::pair(findByName(root, u"filterAllNotes"_s)->property("checked").toBool(),
                         findByName(root, u"filterTrash"_s)->property("checked").toBool());
    };
    // Trash is chosen twice in a row: a mark that merely toggled with each click would be off
    // after the second.
    const struct {
        QString row;
        QString section;
    } choices[] = {{u"filterAllNotes"_s, u"notes"_s},
                   {u"filterTrash"_s, u"trash"_s},
                   {u"filterTrash"_s, u"trash"_s},
                   {u"filterAllNotes"_s, u"notes"_s}};
    for (const auto& choice : choices) {
        choose(choice.row);
        ASSERT_TRUE(waitUntil([&] { return model->section() == choice.section; })) << choice.row.toStdString();
        const bool inNotes = choice.section == u"notes"_s;
        EXPECT_EQ(marks(), std::pair(inNotes, !inNotes)) << choice.row.toStdString() << " in " << choice.section.toStdString();
    }
}

// The filter menu is drawn on the design system's menu surface of each
// appearance, with its rows' texts and the chosen row's mark readable on it:
// not in the desktop's light palette in dark mode.
TEST_F(LibraryPageTest, TheFilterMenuIsDrawnInTheWindowsAppearance) {
    fillStore();
    ASSERT_NE(load(u"LibraryPage"_s), nullptr);
    settle();
    click(u"filterButton"_s);
    ASSERT_TRUE(waitUntil([&] { return findByName(root, u"filterMenu"_s)->property("opened").toBool(); }));
    for (const ArtefactAppearance& appearance : {artefactAppearances()[0], artefactAppearances()[1]}) {
        // Applied while the menu is open, so the menu on screen has to take the new colours
        // without being opened again.
        appearance.apply();
        settle();
        const QImage drawn = renderedWindow(root->window());
        // Resolved after the appearance is applied, because it asks for the one in force now.
        const QColor menu = design::colorToken(u"glassMenuOpaque"_s)->resolve(VLAppearance::instance()->appearance());
        // In a row's box the surface covers more pixels than the letters, so the commonest colour
        // is the background. Comparing names leaves out the alpha value.
        EXPECT_EQ(mostCommonColour(drawn, drawnBox(drawn, item(u"filterTrash"_s))).name(), menu.name()) << appearance.name;
        const auto* words = item(u"filterTrash"_s)->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(words, nullptr);
        const QRect text = drawnBox(drawn, words);
        EXPECT_GE(drawnContrast(drawn, text).ratio, 4.5) << appearance.name << ": the row's text";
        // The chosen row is marked, readably; the other carries no mark.
        const auto* chosenMark = item(u"filterAllNotes"_s)->property("indicator").value<QQuickItem*>();
        const auto* otherMark = item(u"filterTrash"_s)->property("indicator").value<QQuickItem*>();
        ASSERT_TRUE(chosenMark && otherMark);
        EXPECT_GE(drawnContrast(drawn, drawnBox(drawn, chosenMark)).ratio, 3.0) << appearance.name << ": the mark";
        // A ratio of 1 means two equal colours, so below 1.1 there is nothing to be seen where the
        // mark would be.
        EXPECT_LT(drawnContrast(drawn, drawnBox(drawn, otherMark)).ratio, 1.1) << appearance.name << ": an unchosen row";
        // The command below the choices starts its text where theirs start.
        const auto* refresh = item(u"filterRefresh"_s)->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(refresh, nullptr);
        // Measures the left edge of the drawn letters and not the items' positions, so that
        // padding inside a row counts too. One pixel of difference is allowed.
        const int trashText = inkBounds(drawn, text, menu).left();
        const int refreshText = inkBounds(drawn, drawnBox(drawn, refresh), menu).left();
        EXPECT_LE(std::abs(refreshText - trashText), 1)
            << appearance.name << ": Refresh at " << refreshText << ", Trash at " << trashText;
        saveArtefact(drawn, u"library"_s, u"filter-menu"_s, appearance);
    }
    // The appearance is held by a shared instance, so it is put back, or later tests would start
    // in the one applied last.
    artefactAppearances().front().apply();
    QTest::keyClick(root->window(), Qt::Key_Escape);
}

TEST_F(LibraryPageTest, PageClicksFilterMenuAndBanner) {
    fillStore();
    ASSERT_NE(load(u"LibraryPage"_s), nullptr);
    settle();
    auto* state = root->property("state").value<LibraryPageState*>();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(shown(u"noteList"_s));
    EXPECT_FALSE(shown(u"libraryBanner"_s));

    // The id is copied while Notes is shown; the front of visibleNotes() is another note once the
    // section changes.
    const QString first = model->visibleNotes().front().id;
    click(u"noteRow:"_s + first);
    EXPECT_EQ(model->selectionText(), first);
    ASSERT_TRUE(model->currentDraft().has_value());

    click(u"filterButton"_s);
    ASSERT_TRUE(waitUntil([&] { return findByName(root, u"filterMenu"_s)->property("opened").toBool(); }));
    click(u"filterTrash"_s);
    ASSERT_TRUE(waitUntil([&] { return model->section() == u"trash"_s; }));
    // Going to Trash drops the selection, disables making a new note and gives the filter button
    // its filled symbol, the sign that a filter is on.
    EXPECT_FALSE(model->selection().has_value());
    EXPECT_FALSE(item(u"newNoteButton"_s)->isEnabled());
    EXPECT_EQ(item(u"filterButton"_s)->property("symbol").toString(), u"line.3.horizontal.decrease.circle.fill"_s);

    // A failed load's Refresh stays enabled while busy and reloads.
    model->publish(Notice{{},
                          u"The library could not be read."_s,
                          Notice::Kind::failure,
                          NoticePlace::page(NoticePlace::libraryPages),
                          {NoticeAction::refresh},
                          true});
    settle();
    ASSERT_TRUE(shown(u"libraryBanner"_s));
    EXPECT_EQ(item(u"libraryBannerButton"_s)->property("text").toString(), u"Refresh"_s);
    // With the message gone, the need to sign in takes over the banner with its own text and
    // button. That button is disabled while the model is busy.
    model->setMessage(QString());
    model->setNeedsSignIn(true);
    model->setBusy(true);
    settle();
    EXPECT_EQ(item(u"libraryBannerButton"_s)->property("text").toString(), u"Sign In Again"_s);
    EXPECT_FALSE(item(u"libraryBannerButton"_s)->isEnabled());
    EXPECT_EQ(item(u"libraryBanner"_s)->property("message").toString(),
              u"Sign in again to keep working in your cloud library."_s);
    model->setBusy(false);
    model->setNeedsSignIn(false);
}

// A search key in the page's field narrows the list the view shows without
// rebuilding it: the rows that still match keep their delegates.
TEST_F(LibraryPageTest, ASearchKeyKeepsTheRowsThatStillMatch) {
    LibraryListModel* list = loadShownList();
    ASSERT_NE(list, nullptr);
    QSignalSpy resets(list, &QAbstractItemModel::modelReset);
    QSignalSpy removed(list, &QAbstractItemModel::rowsRemoved);
    QStringList staying;
    // Guarded pointers turn null when a delegate is destroyed, so a row that was rebuilt is
    // noticed instead of being read through a dangling pointer.
    QList<QPointer<QQuickItem>> delegates;
    // Gathered before anything is typed, from the titles alone, so the expectation doesn't come
    // from the search it tests. The order is that of the visible notes, as the list's must be.
    for (const LibraryNote& note : model->visibleNotes()) {
        if (!note.title.contains(u"li"_s, Qt::CaseInsensitive)) continue;
        staying << note.id;
        delegates << QPointer<QQuickItem>(item(u"noteRow:"_s + note.id));
    }
    ASSERT_EQ(staying.size(), 2); // "Trip to Lisbon", "Book list"

    // Gives the field the focus, so that the typed keys go to it.
    click(u"librarySearch"_s);
    type(u"li"_s);
    settle();
    EXPECT_EQ(model->search(), u"li"_s);
    EXPECT_EQ(ids(*list), staying);
    EXPECT_EQ(resets.count(), 0);
    // Three of the five rows go, in one signal or several depending on how they adjoin, so only
    // the lower bound is fixed.
    EXPECT_GE(removed.count(), 1);
    for (int i = 0; i < staying.size(); ++i) {
        ASSERT_FALSE(delegates[i].isNull()) << staying[i].toStdString();
        EXPECT_EQ(delegates[i]->objectName(), u"noteRow:"_s + staying[i]) << "its delegate was given to another row";
        EXPECT_TRUE(shown(u"noteRow:"_s + staying[i]));
    }
}

// Once a search key's rows are shown, nothing in the list keeps moving (a
// window draws every step of anything that moves, seen or not).
TEST_F(LibraryPageTest, ASearchKeyLeavesNothingMovingInTheList) {
    localModel();
    std::vector<LibraryNote> notes;
    for (int i = 0; i < 300; ++i) notes.push_back(listed(i, i % 10 == 0));
    model->setNotes(notes);
    ASSERT_NE(load(u"LibraryPage"_s), nullptr);
    settle();
    QQuickItem* rows = item(u"noteList"_s)->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(rows, nullptr);
    // Takes name, position and visibility of each child of the view's content, hidden ones
    // included, so that an animation on a row that can't be seen shows up as well.
    const auto places = [&] {
        QStringList places;
        for (const QQuickItem* row : rows->childItems())
            places << u"%1 %2,%3 %4"_s.arg(row->objectName()).arg(row->x()).arg(row->y()).arg(row->isVisible());
        return places;
    };
    click(u"librarySearch"_s);
    // Each key adds to the field, so the search reads "1", "12" and then "121", with fewer titles
    // matching each time.
    for (const QString& key : {u"1"_s, u"2"_s, u"1"_s}) {
        type(key);
        settle();
        const QStringList shown = places();
        // Keeps the event loop running between the two snapshots, which gives any animation still
        // under way time to move something.
        runEventsFor(std::chrono::milliseconds(300));
        EXPECT_EQ(places(), shown) << "after the key " << key.toStdString() << ", the search reading "
                                   << model->search().toStdString();
    }
}

// Choosing Trash from the filter puts its rows where the notes' rows were:
// the shown delegates take the new rows in place rather than going down and
// coming up again, and the groups the notes had are gone with them.
TEST_F(LibraryPageTest, AnotherSectionTakesTheShownRowsInPlace) {
    LibraryListModel* list = loadShownList();
    ASSERT_NE(list, nullptr);
    QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QString top = model->visibleNotes().front().id;
    // Watches one delegate through the change of section: it has to survive and be given the note
    // in Trash.
    QPointer<QQuickItem> topRow = item(u"noteRow:"_s + top);
    ASSERT_FALSE(topRow.isNull());
    // A QML type's class name can carry a generated suffix, so only its beginning is compared. The
    // `title` property is checked first, and hidden headers are passed over because a view may
    // keep them for use again.
    const auto headers = [&] {
        QStringList shownTitles;
        for (QQuickItem* candidate : item(u"noteList"_s)->findChildren<QQuickItem*>())
            if (candidate->metaObject()->indexOfProperty("title") >= 0 && candidate->isVisible()
                && QString::fromUtf8(candidate->metaObject()->className()).startsWith(u"VLSectionHeader"_s))
                shownTitles << candidate->property("title").toString();
        return shownTitles;
    };
    // Shows that the search for headers does find them, without which the empty result at the end
    // would say nothing.
    ASSERT_TRUE(headers().contains(u"Pinned"_s));
    QSignalSpy inserted(list, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(list, &QAbstractItemModel::modelReset);

    click(u"filterButton"_s);
    ASSERT_TRUE(waitUntil([&] { return findByName(root, u"filterMenu"_s)->property("opened").toBool(); }));
    clickCentre(window, qobject_cast<QQuickItem*>(findByName(root, u"filterTrash"_s)));
    ASSERT_TRUE(waitUntil([&] { return model->section() == u"trash"_s; }));
    settle();

    const QString trashed = model->visibleNotes().front().id;
    EXPECT_EQ(ids(*list), QStringList{trashed});
    EXPECT_EQ(resets.count(), 0);
    // Five rows become one: the first is told that it has another note, and the other four are
    // removed, so no row is inserted.
    EXPECT_EQ(inserted.count(), 0) << "the trashed note came as a new row";
    ASSERT_FALSE(topRow.isNull());
    EXPECT_EQ(topRow->objectName(), u"noteRow:"_s + trashed);
    EXPECT_TRUE(shown(u"noteRow:"_s + trashed));
    // The delegate now bears the trashed note's name, so nothing shown may still answer to the old
    // one.
    EXPECT_FALSE(shown(u"noteRow:"_s + top));
    EXPECT_EQ(headers(), QStringList{});
}

struct EmptyCase : NamedCase {
    const char* section;
    const char* search;
    // Loading comes before the search: the loading case also has the search "x", yet it expects
    // the loading title and not "No results".
    bool loading;
    const char* title;
    const char* message;
    // An empty string means that nothing is clicked, and the two fields after it are then not
    // looked at.
    const char* button; // the one to click, with what it does
    const char* afterSection;
    const char* afterSearch;
};

class LibraryEmptyTest : public LibraryPageTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(LibraryEmptyTest, ShowsWhyTheListIsEmptyAndOffersAWayOut) {
    const auto& row = GetParam();
    // Nothing is stored before the reload, so the library is empty and the section, search and
    // loading flag alone decide which text appears.
    localModel();
    reload();
    model->navigation().setSection(QString::fromUtf8(row.section));
    model->navigation().setSearch(QString::fromUtf8(row.search));
    model->setLoading(row.loading);
    ASSERT_NE(load(u"LibraryPage"_s), nullptr);
    settle();
    ASSERT_TRUE(shown(u"libraryEmpty"_s));
    EXPECT_EQ(item(u"libraryEmptyState"_s)->property("title").toString(), QString::fromUtf8(row.title));
    EXPECT_EQ(item(u"libraryEmptyState"_s)->property("message").toString(), QString::fromUtf8(row.message));
    // Tests the first character, so "" skips the click. With "emptyClearSearch" the section stays
    // "trash" and the search goes from "x" to empty; "emptyShowAll" leads back to "notes".
    if (*row.button) {
        click(QString::fromUtf8(row.button));
        EXPECT_EQ(model->section(), QString::fromUtf8(row.afterSection));
        EXPECT_EQ(model->search(), QString::fromUtf8(row.afterSearch));
    }
    model->setLoading(false);
}

// The texts hold characters beyond ASCII, such as the ellipsis and curly quotes, which is why the
// test reads them with fromUtf8().
INSTANTIATE_TEST_SUITE_P(States, LibraryEmptyTest,
                         ::testing::Values(EmptyCase{{"loading"}, "notes", "x", true, "Loading notes\u2026", "", "", "", ""},
                                           EmptyCase{{"noResults"},
                                                     "trash",
                                                     "x",
                                                     false,
                                                     "No results",
                                                     "Nothing in Trash matches \u201Cx\u201D.",
                                                     "emptyClearSearch",
                                                     "trash",
                                                     ""},
                                           EmptyCase{{"emptyTrash"},
                                                     "trash",
                                                     "",
                                                     false,
                                                     "Trash is empty",
                                                     "Notes you delete stay here until you restore them.",
                                                     "emptyShowAll",
                                                     "notes",
                                                     ""},
                                           EmptyCase{{"emptyLabel"},
                                                     "label:Work",
                                                     "",
                                                     false,
                                                     "Nothing labeled \u201CWork\u201D",
                                                     "Add this label to a note from the editor.",
                                                     "emptyShowAll",
                                                     "notes",
                                                     ""},
                                           EmptyCase{{"noNotes"},
                                                     "notes",
                                                     "",
                                                     false,
                                                     "No notes yet",
                                                     "Record a thought and it becomes a note, or start writing.",
                                                     "emptyNewSession",
                                                     "capture",
                                                     ""}),
                         caseName);

TEST_F(LibraryPageTest, OnlyRowsNearTheViewportExistInALargeLibrary) {
    localModel();
    std::vector<LibraryNote> many;
    many.reserve(100'000);
    for (int i = 0; i < 100'000; ++i) {
        notes::Note note;
        // Padded to six digits, so that the ids sort as text in the order of their numbers. All
        // notes share one creation time, which leaves the id to decide the order: n099999 comes
        // first and n000000 last.
        note.id = QStringLiteral("n%1").arg(i, 6, 10, QChar(u'0'));
        note.title = QStringLiteral("Note %1").arg(i);
        note.bodyMarkdown = QStringLiteral("Body %1").arg(i);
        note.createdAt = note.updatedAt = u"2026-03-05T09:15:30Z"_s;
        many.emplace_back(note);
    }
    model->setNotes(std::move(many));
    ASSERT_NE(load(u"LibraryPage"_s), nullptr);
    settle();
    auto* list = item(u"noteList"_s);
    ASSERT_NE(list, nullptr);
    // Counts only visible delegates named as note rows, which leaves out headers and rows the view
    // has hidden for use again.
    const auto delegates = [&] {
        int count = 0;
        for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems())
            if (child->objectName().startsWith(u"noteRow:"_s) && child->isVisible()) ++count;
        return count;
    };
    EXPECT_GT(delegates(), 0);
    // The bound is far below 100,000, so it fails if delegates are made for the whole list, while
    // the check above it fails if none are.
    EXPECT_LT(delegates(), 60);
    // The view's own QML method, called by name through the meta-object. It jumps to the far end,
    // where the number of delegates must be just as small.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    settle();
    EXPECT_GT(delegates(), 0);
    EXPECT_LT(delegates(), 60);
    EXPECT_TRUE(shown(u"noteRow:n000000"_s)); // the smallest id sorts last
}

// ---- Artefacts ---------------------------------------------------------------

class LibraryArtefacts : public LibraryPageTest, public ::testing::WithParamInterface<ArtefactAppearance> {};

// Saves four pictures of the page in each appearance: the groups with a draft and a banner, a
// search without results, Trash, and an empty label. Beyond finding the note and loading the page
// it asserts nothing; the pictures are there to be looked at.
TEST_P(LibraryArtefacts, RenderForAPerson) {
    GetParam().apply();
    fillStore();
    model->setMessage(u"The library could not be reached. Check your connection."_s);
    // Points into the model's own notes, so it is used only before anything could replace them.
    const LibraryNote* trip = nullptr;
    for (const auto& note : model->notes())
        if (note.title == u"Trip to Lisbon"_s) trip = &note;
    ASSERT_NE(trip, nullptr);
    model->select(*trip);
    // Changes a copy and hands it back whole. Selecting the note first matters, because its draft
    // is what the copy is meant to hold.
    auto drafts = model->drafts();
    drafts[trip->id].title = u"Trip to Lisbon (draft)"_s;
    drafts[trip->id].generation += 1;
    model->setDrafts(drafts);
    // Cleared before the page loads, so that the picture shows no chosen row while the changed
    // draft remains.
    model->navigation().setSelection(std::nullopt);
    ASSERT_NE(load(u"LibraryPage"_s), nullptr);
    settle();
    saveArtefact(window, u"library"_s, u"library-groups"_s, GetParam());
    // Takes the banner away, so that it is in the first picture only.
    model->setMessage(QString());
    model->navigation().setSearch(u"zebra"_s);
    settle();
    saveArtefact(window, u"library"_s, u"library-no-results"_s, GetParam());
    model->navigation().setSearch(QString());
    model->navigation().setSection(u"trash"_s);
    // Matches "Old idea" in another case, so this picture shows Trash with a search and one row.
    model->navigation().setSearch(u"old"_s);
    settle();
    saveArtefact(window, u"library"_s, u"library-trash"_s, GetParam());
    // The search has to go first: with one left in place, an empty section explains itself as a
    // search without results and not as an unused label.
    model->navigation().setSearch(QString());
    model->navigation().setSection(u"label:Nothing"_s);
    settle();
    saveArtefact(window, u"library"_s, u"library-empty-label"_s, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Appearances, LibraryArtefacts, ::testing::ValuesIn(artefactAppearances()),
                         vellora::test::appearanceName);

} // namespace
