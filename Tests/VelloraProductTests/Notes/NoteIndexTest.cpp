// The instants a listed note reads from its stamps, and the search of
// the note list over its folded trigrams (the matching rules, edits after
// the build, and work that follows the page).
#include "TestCases.h"
#include "TestSupport.h"

#include "VelloraProduct/Models/Notes/NoteIndex.h"
#include "VelloraProduct/Models/Notes/NoteSearch.h"
#include "VelloraSupport/InternetDateTime.h"

#include <gtest/gtest.h>
#include <thread>
#include <functional>

namespace vellora {
namespace {

using namespace Qt::StringLiterals;

LibraryNote note(QString id, QString title, QString body, QString created, QStringList labels = {}, bool deleted = false) {
    notes::Note n;
    n.id = std::move(id);
    n.title = std::move(title);
    n.bodyMarkdown = std::move(body);
    n.createdAt = n.updatedAt = std::move(created);
    n.labels = std::move(labels);
    if (deleted) n.deletedAt = u"2026-05-01T00:00:00Z"_s;
    return LibraryNote(n);
}

// Waits for the worker that builds the trigrams.
void indexed(const NoteIndex& index) {
    ASSERT_TRUE(test::waitUntil([&] { return index.searchIndex() != nullptr; }));
}

QStringList ids(const std::vector<LibraryNote>& notes, const NoteIndex::Rows& rows) {
    QStringList out;
    for (const std::uint32_t at : rows) out << notes[at].id;
    return out;
}

QStringList search(const NoteIndex& index, const std::vector<LibraryNote>& notes, const QString& section, const QString& query) {
    NoteSearch found(index, notes, section, query);
    return ids(notes, found.next(notes, notes.size()));
}

// `index` reads as an index reset over `notes` reads: each note found by
// its identifier, the sections' rows and ranks, the list order, and what
// each query finds in "notes".
void expectReadsAsAFreshIndex(const NoteIndex& index, const std::vector<LibraryNote>& notes, const QStringList& sections,
                              const QStringList& queries) {
    indexed(index);
    NoteIndex fresh;
    fresh.reset(notes);
    indexed(fresh);
    for (std::size_t at = 0; at < notes.size(); ++at) EXPECT_EQ(index.find(notes[at].id), std::optional(at)) << at;
    for (const QString& section : sections) {
        EXPECT_EQ(ids(notes, *index.section(notes, section)), ids(notes, *fresh.section(notes, section)))
            << section.toStdString();
        EXPECT_EQ(*index.ranks(notes, section), *fresh.ranks(notes, section)) << section.toStdString();
    }
    EXPECT_EQ(*index.orderRanks(notes), *fresh.orderRanks(notes));
    for (const QString& query : queries)
        EXPECT_EQ(search(index, notes, u"notes"_s, query), search(fresh, notes, u"notes"_s, query)) << query.toStdString();
}

struct StampCase : test::NamedCase {
    const char16_t* text;
};

class Instants : public ::testing::TestWithParam<StampCase> {};

// A listed note reads the store's own stamps without the general parser:
// it must read every text exactly as that parser does.
TEST_P(Instants, ReadAsTheServiceTimestampParserReadsThem) {
    notes::Note n;
    n.createdAt = QString::fromUtf16(GetParam().text);
    const auto parsed = InternetDateTime::parseServiceTimestamp(n.createdAt);
    const std::optional<qint64> expected = parsed ? std::optional(parsed->toMSecsSinceEpoch()) : std::nullopt;
    EXPECT_EQ(LibraryNote(n).createdInstant(), expected);
    n.updatedAt = n.createdAt;
    EXPECT_EQ(LibraryNote(n).updatedInstant(), expected) << "the update time kept as the creation time";
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, Instants,
    ::testing::Values(
        StampCase{{"wholeSeconds"}, u"2026-03-05T09:15:30Z"}, StampCase{{"oneFractionDigit"}, u"2026-03-05T09:15:30.5Z"},
        StampCase{{"milliseconds"}, u"2026-12-31T23:59:59.999Z"},
        StampCase{{"longFraction"}, u"2026-03-05T09:15:30.1234567890123Z"},
        StampCase{{"emptyFraction"}, u"2026-03-05T09:15:30.Z"}, StampCase{{"letterInFraction"}, u"2026-03-05T09:15:30.1a3Z"},
        StampCase{{"leapDay"}, u"2024-02-29T00:00:00Z"}, StampCase{{"noLeapDay"}, u"2023-02-29T00:00:00Z"},
        StampCase{{"centuryWithoutLeapDay"}, u"1900-02-29T00:00:00Z"},
        StampCase{{"fourHundredthYearLeapDay"}, u"2000-02-29T12:00:00Z"},
        StampCase{{"beforeTheEpoch"}, u"1969-12-31T23:59:59.001Z"}, StampCase{{"firstYear"}, u"0001-01-01T00:00:00Z"},
        StampCase{{"yearZero"}, u"0000-06-01T00:00:00Z"}, StampCase{{"hour24"}, u"2026-03-05T24:00:00Z"},
        StampCase{{"leapSecond"}, u"2026-06-30T23:59:60Z"}, StampCase{{"month13"}, u"2026-13-01T00:00:00Z"},
        StampCase{{"day31OfApril"}, u"2026-04-31T00:00:00Z"}, StampCase{{"offset"}, u"2026-03-05T09:15:30+02:00"},
        StampCase{{"negativeOffsetWithFraction"}, u"2026-03-05T09:15:30.25-05:30"},
        StampCase{{"smallZ"}, u"2026-03-05T09:15:30z"}, StampCase{{"blankForT"}, u"2026-03-05 09:15:30Z"},
        StampCase{{"noZone"}, u"2026-03-05T09:15:30"}, StampCase{{"bareDate"}, u"2026-03-05"},
        StampCase{{"otherDigits"}, u"\u0662026-03-05T09:15:30Z"}, StampCase{{"empty"}, u""}),
    test::caseName);

// Newest first: a, b, c, d, e, f, g.
std::vector<LibraryNote> library() {
    return {note(u"g"_s, u"Planning"_s, QString(), u"2026-01-01T00:00:00Z"_s, {u"plan"_s}),
            note(u"f"_s, u"Groceries"_s, u"a PLAN for food"_s, u"2026-01-02T00:00:00Z"_s),
            note(u"e"_s, u"Caf\u00e9 list"_s, u"cr\u00e8me br\u00fbl\u00e9e"_s, u"2026-01-03T00:00:00Z"_s),
            note(u"d"_s, u"Old"_s, u"x y"_s, u"2026-01-04T00:00:00Z"_s, {u"plan"_s}),
            note(u"c"_s, u"Binned plan"_s, QString(), u"2026-01-05T00:00:00Z"_s, {}, true),
            note(u"b"_s, u"Myth"_s, u"\u03a3\u038a\u03a3\u03a5\u03a6\u039f\u03a3"_s, u"2026-01-06T00:00:00Z"_s),
            note(u"a"_s, u"\U00010400\U00010401\U00010402 words"_s, u"Stra\u00dfe"_s, u"2026-01-07T00:00:00Z"_s)};
}

// Each note is found by its identifier, also once other notes were renamed
// out of the probe runs they shared with it; a repeated identifier names
// its last note.
TEST(NoteIndex, FindsEachNoteByItsIdentifierAcrossRenames) {
    std::vector<LibraryNote> notes;
    for (int i = 0; i < 3000; ++i) notes.push_back(note(u"n%1"_s.arg(i), {}, {}, u"2026-05-01T00:00:00Z"_s));
    notes.push_back(note(u"n7"_s, {}, {}, u"2026-05-01T00:00:00Z"_s));
    NoteIndex index;
    index.reset(notes);
    for (std::size_t i = 0; i < 3000; i += 3) {
        const LibraryNote before = notes[i];
        notes[i].id = u"r%1"_s.arg(i);
        index.replace(i, before, notes[i]);
    }
    for (std::size_t i = 0; i < 3000; ++i) {
        const bool renamed = i % 3 == 0;
        EXPECT_EQ(index.find(u"r%1"_s.arg(i)), renamed ? std::optional(i) : std::nullopt) << i;
        if (i == 7) continue;
        EXPECT_EQ(index.find(u"n%1"_s.arg(i)), renamed ? std::nullopt : std::optional(i)) << i;
    }
    EXPECT_EQ(index.find(u"n7"_s), std::optional<std::size_t>(3000));
    EXPECT_EQ(index.find(u"n3000"_s), std::nullopt);
    EXPECT_EQ(NoteIndex().find(u"n1"_s), std::nullopt);
}

// The list order: pinned first, newest first, unparsed stamps after the
// others in text order, then identifiers descending by code point of their
// composed text, including where identifiers share their first eight bytes,
// lie outside the basic plane or differ only in composition. A note whose
// place changes moves to where a fresh sort puts it.
TEST(NoteIndex, OrdersTheListAsItsRulesSayAndMovesAChangedNote) {
    const QString at = u"2026-03-05T09:15:30Z"_s;
    std::vector<LibraryNote> notes = {
        note(u"samecreated-a"_s, {}, {}, at),
        note(u"samecreated-ab"_s, {}, {}, at),
        note(u"samecreated-b"_s, {}, {}, at),
        note(u"abcdefgh1"_s, {}, {}, at),
        note(u"abcdefgh2"_s, {}, {}, at),
        note(u"\U00010400"_s, {}, {}, at),
        note(u"\uFFFD"_s, {}, {}, at),
        note(u"f"_s, {}, {}, at),
        note(u"e\u0301"_s, {}, {}, at),
        note(u"before-epoch"_s, {}, {}, u"1969-12-31T23:59:59Z"_s),
        note(u"newest"_s, {}, {}, u"2026-03-05T09:15:30.001Z"_s),
        note(u"unparsed-y"_s, {}, {}, u"yesterday"_s),
        note(u"unparsed-t"_s, {}, {}, u"tomorrow"_s),
        note(u"unparsed-t2"_s, {}, {}, u"tomorrow"_s),
        note(u"pinned-old"_s, {}, {}, u"2001-01-01T00:00:00Z"_s),
    };
    {
        notes::Note pinned = notes.back().toNote();
        pinned.pinned = true;
        notes.back() = LibraryNote(pinned);
    }
    NoteIndex index;
    index.reset(notes);
    const QStringList expected = {u"pinned-old"_s,    u"newest"_s,         u"\U00010400"_s,    u"\uFFFD"_s,      u"e\u0301"_s,
                                  u"samecreated-b"_s, u"samecreated-ab"_s, u"samecreated-a"_s, u"f"_s,           u"abcdefgh2"_s,
                                  u"abcdefgh1"_s,     u"before-epoch"_s,   u"unparsed-y"_s,    u"unparsed-t2"_s, u"unparsed-t"_s};
    EXPECT_EQ(ids(notes, *index.section(notes, u"notes"_s)), expected);

    const auto change = [&](std::size_t at, const std::function<void(notes::Note&)>& edit) {
        const LibraryNote before = notes[at];
        notes::Note changed = before.toNote();
        edit(changed);
        notes[at] = LibraryNote(changed);
        index.replace(at, before, notes[at]);
    };
    const auto sections = {u"notes"_s, u"trash"_s, u"label:plan"_s};
    for (const QString& section : sections) index.section(notes, section);
    const auto kept = index.section(notes, u"notes"_s);
    change(14, [](notes::Note& n) { n.pinned = false; });
    change(12, [](notes::Note& n) { n.createdAt = u"2030-01-01T00:00:00Z"_s; });
    change(7, [](notes::Note& n) { n.pinned = true; });
    change(3, [](notes::Note& n) { n.labels = {u"plan"_s}; });
    change(5, [](notes::Note& n) { n.labels = {u"plan"_s}; });
    change(10, [](notes::Note& n) { n.deletedAt = u"2026-03-06T10:00:00Z"_s; });
    change(5, [](notes::Note& n) { n.deletedAt = u"2026-03-06T11:00:00Z"_s; });
    NoteIndex fresh;
    fresh.reset(notes);
    for (const QString& section : sections)
        EXPECT_EQ(ids(notes, *index.section(notes, section)), ids(notes, *fresh.section(notes, section)))
            << section.toStdString();
    EXPECT_EQ(ids(notes, *index.section(notes, u"notes"_s)).mid(0, 2), (QStringList{u"f"_s, u"unparsed-t"_s}));
    EXPECT_EQ(ids(notes, *index.section(notes, u"trash"_s)), (QStringList{u"newest"_s, u"𐐀"_s}));
    EXPECT_EQ(ids(notes, *index.section(notes, u"label:plan"_s)), (QStringList{u"abcdefgh1"_s}));
    // A reader holding the rows from before the changes still reads them.
    EXPECT_EQ(ids(notes, *kept), expected);
}

// A rank is a note's place in its section's order, or in the whole list's
// order; a note outside the section has none. The same whether the worker
// sorted the list (given time) or the reading did (asked at once).
TEST(NoteIndex, RanksAreEachNotesPlaceInTheOrder) {
    const std::vector<LibraryNote> notes = library();
    constexpr std::uint32_t none = NoteIndex::noRank;
    for (const bool workerFirst : {false, true}) {
        NoteIndex index;
        index.reset(notes);
        if (workerFirst) test::runEventsFor(std::chrono::milliseconds(50));
        // Positions hold g, f, e, d, c (in Trash), b, a; a is the newest.
        EXPECT_EQ(*index.orderRanks(notes), (NoteIndex::Rows{6, 5, 4, 3, 2, 1, 0})) << workerFirst;
        EXPECT_EQ(*index.ranks(notes, u"notes"_s), (NoteIndex::Rows{5, 4, 3, 2, none, 1, 0})) << workerFirst;
        EXPECT_EQ(*index.ranks(notes, u"trash"_s), (NoteIndex::Rows{none, none, none, none, 0, none, none})) << workerFirst;
        EXPECT_EQ(*index.ranks(notes, u"label:plan"_s), (NoteIndex::Rows{1, none, none, 0, none, none, none})) << workerFirst;
    }
}

// Notes added one at a time read as in an index built over the grown list:
// each is found by its identifier (past the growth of the identifiers'
// table), takes its place in each section's order and ranks, and is found by
// the search. Added before any reading, after the worker's order was taken,
// and while the trigrams were still being built.
TEST(NoteIndex, AddedNotesReadAsInAFreshIndex) {
    enum class Before { nothing, orderRead, trigramsBuilt };
    for (const Before before : {Before::nothing, Before::orderRead, Before::trigramsBuilt}) {
        SCOPED_TRACE(int(before));
        std::vector<LibraryNote> notes = library();
        NoteIndex index;
        index.reset(notes);
        if (before != Before::nothing) test::runEventsFor(std::chrono::milliseconds(50));
        if (before == Before::orderRead)
            for (const QString& section : {u"notes"_s, u"trash"_s, u"label:plan"_s}) index.section(notes, section);
        if (before == Before::trigramsBuilt) indexed(index);
        for (int i = 0; i < 12; ++i) {
            const QString created = i % 3 == 0 ? u"2025-12-%1T00:00:00Z"_s.arg(10 + i) : u"2026-02-%1T00:00:00Z"_s.arg(10 + i);
            notes.push_back(note(u"added%1"_s.arg(i), u"Added %1 walrus"_s.arg(i), u"body of added %1"_s.arg(i), created,
                                 i % 2 ? QStringList{u"plan"_s} : QStringList{}, i % 5 == 4));
            index.append();
        }
        expectReadsAsAFreshIndex(index, notes, {u"notes"_s, u"trash"_s, u"label:plan"_s},
                                 {u"walrus"_s, u"added 7"_s, u"plan"_s, u"stra\u00dfe"_s});
        EXPECT_EQ(search(index, notes, u"notes"_s, u"walrus"_s).size(), 10);
    }
}

// A list read again with the same notes at the same places, many of them
// changed (renamed, labelled, pinned, moved to Trash, their creation moved),
// reads as an index built over it: each note found, the sections, ranks and
// order, and the search. Read again before any reading (its workers still
// busy), once the order was sorted here and its sections read, and once the
// workers' order and trigrams were taken.
TEST(NoteIndex, AListReadAgainInPlaceReadsAsAFreshIndex) {
    enum class Before { nothing, sortedHere, workersTaken };
    const QStringList sections = {u"notes"_s, u"trash"_s, u"label:plan"_s, u"label:zoo"_s};
    for (const Before before : {Before::nothing, Before::sortedHere, Before::workersTaken}) {
        SCOPED_TRACE(int(before));
        std::vector<LibraryNote> former = library();
        NoteIndex index;
        index.reset(former);
        if (before == Before::workersTaken) {
            test::runEventsFor(std::chrono::milliseconds(50));
            indexed(index);
        }
        if (before != Before::nothing) {
            for (const QString& section : sections) index.ranks(former, section);
            index.orderRanks(former);
        }
        std::vector<LibraryNote> notes = former;
        std::vector<std::size_t> changed;
        const auto change = [&](std::size_t at, const std::function<void(notes::Note&)>& edit) {
            notes::Note n = notes[at].toNote();
            edit(n);
            notes[at] = LibraryNote(n);
            changed.push_back(at);
        };
        change(0, [](notes::Note& n) { n.labels = {u"zoo"_s}; });
        change(1, [](notes::Note& n) { n.title = u"Walrus feeding"_s; });
        change(2, [](notes::Note& n) { n.pinned = true; });
        change(3, [](notes::Note& n) { n.deletedAt = u"2026-05-02T00:00:00Z"_s; });
        change(4, [](notes::Note& n) { n.deletedAt.reset(); });
        change(5, [](notes::Note& n) { n.createdAt = u"2025-01-01T00:00:00Z"_s; });
        change(6, [](notes::Note& n) { n.bodyMarkdown = u"a walrus on the plan"_s; });
        index.refill(notes, former, changed);
        former.clear();
        expectReadsAsAFreshIndex(index, notes, sections, {u"walrus"_s, u"plan"_s, u"groceries"_s, u"stra\u00dfe"_s});
        EXPECT_EQ(search(index, notes, u"notes"_s, u"walrus"_s), (QStringList{u"a"_s, u"f"_s}));
    }
}

// An index taking what was prepared of its list on another thread reads as
// one reset on this thread; what was prepared of another list is not taken.
TEST(NoteIndex, AListPreparedElsewhereReadsAsOneResetHere) {
    const std::vector<LibraryNote> notes = library();
    NoteIndex::Prepared prepared;
    std::thread([&] { prepared = NoteIndex::prepare(notes); }).join();
    const std::vector<LibraryNote> fewer(notes.begin(), notes.begin() + 3);
    NoteIndex::Prepared other = NoteIndex::prepare(fewer);
    NoteIndex index;
    index.reset(notes, std::move(prepared));
    NoteIndex mismatched;
    mismatched.reset(notes, std::move(other));
    for (const NoteIndex* taken : {&index, &mismatched})
        expectReadsAsAFreshIndex(*taken, notes, {u"notes"_s, u"trash"_s, u"label:plan"_s}, {u"plan"_s, u"stra\u00dfe"_s});
}

struct MatchCase : test::NamedCase {
    const char16_t* section;
    const char16_t* query;
    QStringList ids;
};

class SearchRules : public ::testing::TestWithParam<MatchCase> {};

TEST_P(SearchRules, TitleOrBodyContainsTheQueryIgnoringCaseNotDiacritics) {
    const std::vector<LibraryNote> notes = library();
    NoteIndex index;
    index.reset(notes);
    indexed(index);
    const MatchCase& row = GetParam();
    EXPECT_EQ(search(index, notes, QString::fromUtf16(row.section), QString::fromUtf16(row.query)), row.ids);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SearchRules,
    ::testing::Values(
        MatchCase{{"titleAndBodyNotLabelsNorTrash"}, u"notes", u"plan", {u"f"_s, u"g"_s}},
        MatchCase{{"capitalsFindSmallLetters"}, u"notes", u"PLANNING", {u"g"_s}},
        MatchCase{{"shortQueryScansInOrder"}, u"notes", u"pl", {u"f"_s, u"g"_s}},
        MatchCase{{"emptyQueryMatchesTheSection"}, u"notes", u"", {u"a"_s, u"b"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s}},
        MatchCase{{"accentsAreKept"}, u"notes", u"cafe", {}}, MatchCase{{"accentedCapitals"}, u"notes", u"CAF\u00c9", {u"e"_s}},
        MatchCase{{"accentedBody"}, u"notes", u"BR\u00dbL\u00c9E", {u"e"_s}},
        MatchCase{{"finalSigmaFolds"}, u"notes", u"\u03c3\u03af\u03c3\u03c5\u03c6\u03bf\u03c2", {u"b"_s}},
        MatchCase{{"lettersOutsideTheBasicPlane"}, u"notes", u"\U00010428\U00010429\U0001042a", {u"a"_s}},
        MatchCase{{"sharpSIsNotDoubleS"}, u"notes", u"strasse", {}}, MatchCase{{"blankInside"}, u"notes", u"x y", {u"d"_s}},
        MatchCase{{"trashedNoteInTrash"}, u"trash", u"PLAN", {u"c"_s}},
        MatchCase{{"labelSection"}, u"label:plan", u"plan", {u"g"_s}}, MatchCase{{"nothingHoldsIt"}, u"notes", u"zebra", {}}),
    test::caseName);

// Bodies are kept as UTF-8 and an ASCII query compares an ASCII body by its
// bytes: a body outside ASCII still folds as the matcher folds it (the
// Kelvin sign is a "k"), before and after the trigrams are built.
TEST(NoteSearch, AsciiQueriesFoldBodiesOutsideAscii) {
    const std::vector<LibraryNote> notes = {note(u"k"_s, u"Units"_s, u"20 \u212Aelvin"_s, u"2026-01-01T00:00:00Z"_s),
                                            note(u"a"_s, u"Plain"_s, u"20 KELVIN"_s, u"2026-01-02T00:00:00Z"_s),
                                            note(u"n"_s, u"Other"_s, u"20 degrees"_s, u"2026-01-03T00:00:00Z"_s)};
    NoteIndex index;
    index.reset(notes);
    for (const QString& query : {u"kelvin"_s, u"0 k"_s, u"K"_s})
        EXPECT_EQ(search(index, notes, u"notes"_s, query), (QStringList{u"a"_s, u"k"_s})) << query.toStdString();
    indexed(index);
    for (const QString& query : {u"kelvin"_s, u"0 k"_s, u"K"_s})
        EXPECT_EQ(search(index, notes, u"notes"_s, query), (QStringList{u"a"_s, u"k"_s})) << query.toStdString();
}

// A note edited after the trigrams were built: it is found when it starts
// to match, dropped when it stops, and follows its section into Trash. A
// search begun before the edit still finds it when its turn comes.
TEST(NoteSearch, EditedNotesStartAndStopMatching) {
    std::vector<LibraryNote> notes = library();
    NoteIndex index;
    index.reset(notes);
    indexed(index);
    const auto replace = [&](std::size_t at, const std::function<void(notes::Note&)>& change) {
        const LibraryNote before = notes[at];
        notes::Note changed = before.toNote();
        change(changed);
        notes[at] = LibraryNote(changed);
        index.replace(at, before, notes[at]);
    };

    NoteSearch begun(index, notes, u"notes"_s, u"zebra"_s);
    ASSERT_EQ(ids(notes, begun.next(notes, 0)), QStringList());
    replace(0, [](notes::Note& n) { n.bodyMarkdown = u"A ZEBRA crossing"_s; }); // "g", the oldest
    EXPECT_EQ(search(index, notes, u"notes"_s, u"zebra"_s), QStringList{u"g"_s});
    begun.recheck(0);
    EXPECT_EQ(ids(notes, begun.next(notes, 10)), QStringList{u"g"_s});

    replace(0, [](notes::Note& n) { n.bodyMarkdown = u"A horse"_s; });
    EXPECT_EQ(search(index, notes, u"notes"_s, u"zebra"_s), QStringList());
    EXPECT_EQ(search(index, notes, u"notes"_s, u"horse"_s), QStringList{u"g"_s});

    // One character typed into the middle of a long body.
    QString longBody = u"lorem ipsum "_s.repeated(20'000);
    replace(1, [&](notes::Note& n) { n.bodyMarkdown = longBody; });
    longBody.insert(120'000, u"quokka"_s);
    replace(1, [&](notes::Note& n) { n.bodyMarkdown = longBody; });
    EXPECT_EQ(search(index, notes, u"notes"_s, u"QUOKKA"_s), QStringList{u"f"_s});

    replace(1, [](notes::Note& n) { n.deletedAt = u"2026-05-02T00:00:00Z"_s; });
    EXPECT_EQ(search(index, notes, u"notes"_s, u"quokka"_s), QStringList());
    EXPECT_EQ(search(index, notes, u"trash"_s, u"quokka"_s), QStringList{u"f"_s});
}

struct BodyEditCase : test::NamedCase {
    const char16_t* before;
    const char16_t* after;
};

// A note whose body or title, edited after the trigrams were built, reads
// `after` where it read `before`: every three characters of the new text
// find it, wherever the edit cut the text's units (inside a character's
// UTF-8 bytes, between the two halves of a letter outside the basic plane,
// at either end).
class TextEdits : public ::testing::TestWithParam<BodyEditCase> {
protected:
    void expectEveryThreeCharactersFind(const std::function<void(notes::Note&, const QString&)>& set) {
        notes::Note first = note(u"a"_s, u"T"_s, u"b"_s, u"2026-01-01T00:00:00Z"_s).toNote();
        set(first, QString::fromUtf16(GetParam().before));
        std::vector<LibraryNote> notes = {LibraryNote(first)};
        // Others that hold none of it, so that its trigrams narrow the search.
        for (int i = 0; i < 4; ++i)
            notes.push_back(note(u"o"_s + QString::number(i), u"T"_s, u"qqqq"_s, u"2026-01-02T00:00:00Z"_s));
        NoteIndex index;
        index.reset(notes);
        indexed(index);
        const LibraryNote before = notes[0];
        notes::Note changed = before.toNote();
        const QString text = QString::fromUtf16(GetParam().after);
        set(changed, text);
        notes[0] = LibraryNote(changed);
        index.replace(0, before, notes[0]);

        const QList<uint> points = text.toUcs4();
        for (qsizetype i = 0; i + 3 <= points.size(); ++i) {
            const QString query = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + i), 3);
            EXPECT_EQ(search(index, notes, u"notes"_s, query), QStringList{u"a"_s}) << query.toStdString();
        }
    }
};

TEST_P(TextEdits, EveryThreeCharactersOfTheNewBodyFindTheNote) {
    expectEveryThreeCharactersFind([](notes::Note& n, const QString& text) { n.bodyMarkdown = text; });
}

TEST_P(TextEdits, EveryThreeCharactersOfTheNewTitleFindTheNote) {
    expectEveryThreeCharactersFind([](notes::Note& n, const QString& text) { n.title = text; });
}

INSTANTIATE_TEST_SUITE_P(Cuts, TextEdits,
                         ::testing::Values(BodyEditCase{{"asciiInTheMiddle"}, u"hello world", u"hello brave world"},
                                           BodyEditCase{{"atTheStart"}, u"world peace", u"one world peace"},
                                           BodyEditCase{{"atTheEnd"}, u"world peace", u"world peace now"},
                                           BodyEditCase{{"removedInside"}, u"abcdefghij", u"abhij"},
                                           // \u00e9 and \u00e8 share their first byte.
                                           BodyEditCase{{"insideAcharactersBytes"}, u"caf\u00e9 noir", u"caf\u00e8 noir"},
                                           // \u00e4 and \u0124 share their last byte.
                                           BodyEditCase{{"sharedLastByte"}, u"xy\u00e4zw", u"xy\u0124zw"},
                                           BodyEditCase{{"outsideTheBasicPlane"}, u"ab\U0001F600cd", u"ab\U0001F601cd"},
                                           BodyEditCase{{"lettersOutsideTheBasicPlane"},
                                                        u"\U00010428\U00010429xyz",
                                                        u"\U00010428\U0001042az\U00010429xyz"},
                                           // The edit two units after a letter that folds, outside the basic plane.
                                           BodyEditCase{{"justAfterAFoldedPair"}, u"\U00010400ab", u"\U00010400aX"},
                                           BodyEditCase{{"wholeTextReplaced"}, u"first", u"second text"}),
                         test::caseName);

// A library spread over many pages: each query, narrower or wider than the
// one before, pages through exactly the section's matches in list order.
TEST(NoteSearch, PagesHoldEveryMatchInListOrder) {
    std::vector<LibraryNote> notes;
    for (int i = 0; i < 3'000; ++i)
        notes.push_back(note(u"n%1"_s.arg(i, 5, 10, QChar(u'0')), u"Note %1"_s.arg(i), u"Body %1 of the library"_s.arg(i * 7),
                             u"2026-01-01T00:00:%1Z"_s.arg(i % 60, 2, 10, QChar(u'0')), {i % 3 ? u"work"_s : u"home"_s},
                             i % 11 == 0));
    NoteIndex index;
    index.reset(notes);
    indexed(index);
    for (const QString& section : {u"notes"_s, u"label:work"_s, u"trash"_s}) {
        const auto rows = index.section(notes, section);
        for (const QString& query : {u"note 1"_s, u"note 12"_s, u"note 1"_s, u"OTE"_s, u"y 7"_s, u"library"_s, u"7"_s}) {
            QStringList expected;
            for (const std::uint32_t at : *rows)
                if (notes[at].title.contains(query, Qt::CaseInsensitive) || notes[at].body().contains(query, Qt::CaseInsensitive))
                    expected << notes[at].id;
            NoteSearch found(index, notes, section, query);
            QStringList paged;
            while (!found.atEnd()) paged << ids(notes, found.next(notes, 200));
            EXPECT_EQ(paged, expected) << section.toStdString() << " " << query.toStdString();
        }
    }
}

// Trigrams that most notes hold are kept without a list: queries made of
// them compare every note, one trigram that no note holds still finds
// none, and an edit of such a trigram into a note is found.
TEST(NoteSearch, CommonTrigramsStillFindEveryMatch) {
    std::vector<LibraryNote> notes;
    for (int i = 0; i < 300; ++i)
        notes.push_back(note(u"n%1"_s.arg(i, 3, 10, QChar(u'0')), u"Note %1"_s.arg(i),
                             i % 3 ? u"A paragraph of a typical body"_s : u"Short"_s, u"2026-01-01T00:00:00Z"_s));
    NoteIndex index;
    index.reset(notes);
    indexed(index);
    EXPECT_EQ(search(index, notes, u"notes"_s, u"PARAGRAPH"_s).size(), 200);
    EXPECT_EQ(search(index, notes, u"notes"_s, u"paragraph zebra"_s), QStringList());
    EXPECT_EQ(search(index, notes, u"notes"_s, u"note 12"_s).size(), 11);

    const LibraryNote before = notes[0];
    notes::Note changed = before.toNote();
    changed.bodyMarkdown = u"Short, then a typical zebra"_s;
    notes[0] = LibraryNote(changed);
    index.replace(0, before, notes[0]);
    EXPECT_EQ(search(index, notes, u"notes"_s, u"typical zebra"_s), QStringList{u"n000"_s});
    EXPECT_EQ(search(index, notes, u"notes"_s, u"a typical"_s).size(), 201);
}

// A key at 100,000 notes compares the notes of the first page, not the
// library: every note holding the query's rarest trigram here matches.
TEST(NoteSearch, AKeyAt100000NotesComparesOnlyTheFirstPage) {
    std::vector<LibraryNote> notes;
    notes.reserve(100'000);
    for (int i = 0; i < 100'000; ++i)
        notes.push_back(note(u"n%1"_s.arg(i), u"Note %1"_s.arg(i), u"Body %1"_s.arg(i), u"2026-01-01T00:00:00Z"_s));
    NoteIndex index;
    index.reset(notes);
    indexed(index);
    NoteSearch found(index, notes, u"notes"_s, u"note 7"_s);
    EXPECT_EQ(found.next(notes, 200).size(), 200u);
    EXPECT_EQ(found.compared(), 200u);
    EXPECT_FALSE(found.atEnd());
}

} // namespace
} // namespace vellora
