/*
 * Checks the rules behind the window's sidebar, Go menu, settings panes and page routing, mostly
 * as plain functions from values to values with no window open. Small builders make notes and
 * labels, and tables of named cases feed the parameterised tests. The recent notes are tested
 * twice over: as a full reading of the list, and as a kept set that follows single edits and must
 * agree with that reading. The last tests tie component keys to QML files that compile.
 */
#include "VelloraProduct/Presenters/Window/Sidebar.h"
#include "VelloraProduct/Presenters/Window/WorkspaceRouting.h"
#include "VelloraProduct/Presenters/Window/GoMenu.h"

#include "TestCases.h"

#include "QmlTestSupport.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QQmlComponent>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <random>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// The title repeats the id, and a note counts as trashed simply by having deletedAt set.
LibraryNote note(const QString& id, const QString& updatedAt, bool trashed = false) {
    notes::Note n;
    n.id = id;
    n.title = id;
    n.updatedAt = updatedAt;
    if (trashed) n.deletedAt = u"2026-01-01T00:00:00Z"_s;
    return LibraryNote(n);
}

// Keeps the order of the list, so comparing the result checks the ranking as well as the members.
QStringList ids(const std::vector<LibraryNote>& notes) {
    QStringList result;
    for (const auto& n : notes) result << n.id;
    return result;
}

// Numbered from 1, so labels(6) ends in l6, the first one past the five shown while folded.
std::vector<notes::NoteLabel> labels(int count) {
    std::vector<notes::NoteLabel> result;
    for (int i = 1; i <= count; ++i) result.push_back({u"l%1"_s.arg(i), 0});
    return result;
}

TEST(SidebarRecent, OrdersByInstantThenIdAndDropsTrash) {
    const std::vector<LibraryNote> all{
        note(u"a"_s, u"2026-03-04T09:15:30Z"_s),
        // Later by instant although it sorts earlier as text.
        note(u"b"_s, u"2026-03-04T09:15:30.250Z"_s),
        note(u"c"_s, u"2026-03-04T11:15:30+02:00"_s), // the same instant as a: ties by id
        note(u"d"_s, u"not a date"_s),
        note(u"e"_s, u"2026-03-05T00:00:00Z"_s, true),
        note(u"f"_s, u"2026-03-01T00:00:00Z"_s),
        note(u"g"_s, u"2026-02-01T00:00:00Z"_s),
    };
    // b leads by 250 ms, then c comes before a because the higher id wins a tie. e has the newest
    // stamp but is in the Trash. That leaves six notes for five places, and d, whose stamp does
    // not parse, is the one left out.
    EXPECT_EQ(ids(Sidebar::recent(all)), QStringList({u"b"_s, u"c"_s, u"a"_s, u"f"_s, u"g"_s}));
    const std::vector<LibraryNote> few{note(u"x"_s, u"garbage"_s), note(u"y"_s, u"2020-01-01T00:00:00Z"_s),
                                       note(u"z"_s, u"zzz"_s)};
    // Stamps that do not parse still fill free places, but behind even a note from 2020.
    EXPECT_EQ(ids(Sidebar::recent(few)), QStringList({u"y"_s, u"z"_s, u"x"_s}));
}

// One change to many notes gives them one instant: the highest identifiers
// among them come first, whatever order the list holds them in.
TEST(SidebarRecent, ManyTiedOnOneInstantKeepTheHighestIdentifiersInAnyListOrder) {
    std::vector<LibraryNote> rising;
    // The zero padding makes text order match number order. Without it n9 would rank above n39 and
    // the expected list would be wrong.
    for (int i = 0; i < 40; ++i) rising.push_back(note(u"n%1"_s.arg(i, 2, 10, QLatin1Char('0')), u"2026-03-04T09:15:30Z"_s));
    // The lowest id with an instant one second later: it must come first, which shows that time is
    // compared before the id.
    rising.push_back(note(u"a-later"_s, u"2026-03-04T09:15:31Z"_s));
    // The highest id of all, but trashed, so it must not take a place from n39.
    rising.push_back(note(u"n99"_s, u"2026-03-04T09:15:30Z"_s, true));
    std::vector<LibraryNote> falling(rising.rbegin(), rising.rend());
    std::vector<LibraryNote> shuffled = rising;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(test::trialSeed()));
    const QStringList expected{u"a-later"_s, u"n39"_s, u"n38"_s, u"n37"_s, u"n36"_s};
    for (const auto* list : {&rising, &falling, &shuffled}) EXPECT_EQ(ids(Sidebar::recent(*list)), expected);
}

// The five kept through single-note changes are the five a full reading
// finds: notes that move ahead, fall back (the sixth comes up), go to the
// Trash and come back, tie on an instant or carry stamps that do not parse.
TEST(SidebarRecent, KeptFiveFollowEveryChangeAsAFullReading) {
    QRandomGenerator random(test::trialSeed());
    // One stamp in ten does not parse. The others come from 3 days times 4 seconds, just 12
    // instants for 12 notes, so ties turn up often.
    const auto stamp = [&] {
        const int kind = int(random.bounded(10));
        if (kind == 0) return u"not a date %1"_s.arg(random.bounded(3));
        return u"2026-03-%1T09:15:%2Z"_s.arg(1 + random.bounded(3), 2, 10, QLatin1Char('0'))
            .arg(random.bounded(4), 2, 10, QLatin1Char('0'));
    };
    std::vector<LibraryNote> all;
    // n0, n5 and n10 start in the Trash, which leaves nine live notes: enough to fill five places
    // with others waiting behind.
    for (int i = 0; i < 12; ++i) all.push_back(note(u"n%1"_s.arg(i), stamp(), i % 5 == 0));
    Sidebar::RecentNotes kept;
    kept.reset(all);
    QStringList previous = ids(Sidebar::recent(all));
    for (int step = 0; step < 400; ++step) {
        // The list never grows or shrinks after reset, so a position names the same note through
        // all the steps.
        const std::size_t at = random.bounded(quint32(all.size()));
        notes::Note edited = all[at].toNote();
        // One edit in four moves the note into or out of the Trash and keeps its stamp. The rest
        // give it a new stamp and leave the Trash state alone.
        if (random.bounded(4) == 0) {
            if (edited.deletedAt)
                edited.deletedAt.reset();
            else
                edited.deletedAt = u"2026-01-01T00:00:00Z"_s;
        } else {
            edited.updatedAt = stamp();
        }
        // Makes each edit a real change of the row, even when the new stamp happens to equal the
        // old one. That is why a shown note must report a change although the five and their order
        // may stay the same.
        edited.title = u"edit %1"_s.arg(step);
        all[at] = LibraryNote(edited);
        // Called once the edited note is in the list, since the kept set is given the position and
        // the list as it now stands.
        const bool changed = kept.changed(at, all);
        QStringList keptIDs;
        for (const std::size_t p : kept.positions()) keptIDs << all[p].id;
        // Stops at the first difference: the kept set carries over from step to step, so later
        // steps would only repeat the same error.
        ASSERT_EQ(keptIDs, ids(Sidebar::recent(all))) << "step " << step << " changed " << all[at].id.toStdString();
        // A row the sidebar shows was touched: it is read again.
        if (keptIDs.contains(all[at].id) || previous.contains(all[at].id))
            EXPECT_TRUE(changed);
        else
            EXPECT_FALSE(changed);
        // A note that has just dropped out of the five is missing from keptIDs, and only the list
        // from the step before shows that its row was on screen.
        previous = keptIDs;
    }
}

TEST(SidebarRecent, SelectionOnlyOnNotesPageAndAmongRecent) {
    const std::vector<LibraryNote> recent{note(u"a"_s, u"2026-03-04T09:15:30Z"_s)};
    EXPECT_EQ(Sidebar::recentSelection(u"notes"_s, u"a"_s, recent), std::optional(u"a"_s));
    EXPECT_EQ(Sidebar::recentSelection(u"notes"_s, u"other"_s, recent), std::nullopt);
    // The id is among the recent notes here, so the section alone rules it out.
    EXPECT_EQ(Sidebar::recentSelection(u"trash"_s, u"a"_s, recent), std::nullopt);
}

// Five is the edge: five labels all fit and nothing is offered, while a sixth stays hidden behind
// the offer until the list is expanded.
TEST(SidebarLabels, FiveShownUntilExpanded) {
    EXPECT_EQ(Sidebar::shownLabels(labels(5), false).size(), 5u);
    EXPECT_FALSE(Sidebar::offersShowAll(labels(5)));
    EXPECT_EQ(Sidebar::shownLabels(labels(6), false).size(), 5u);
    EXPECT_TRUE(Sidebar::offersShowAll(labels(6)));
    EXPECT_EQ(Sidebar::shownLabels(labels(6), true).size(), 6u);
}

// Section names and raw values are separate sets. The section capture belongs to newSession, yet
// capture is no raw value, and raw values match by exact case. Trash has no destination of its own
// and counts under notes.
TEST(SidebarDestinations, OwningAndRawValuesAreExact) {
    EXPECT_EQ(Sidebar::owning(u"trash"_s), SidebarDestination::notes);
    EXPECT_EQ(Sidebar::owning(u"capture"_s), SidebarDestination::newSession);
    EXPECT_EQ(Sidebar::owning(u"settings"_s), std::nullopt);
    EXPECT_EQ(Sidebar::owning(u"label:work"_s), std::nullopt);
    EXPECT_EQ(Sidebar::fromRawValue(u"capture"_s), std::nullopt);
    EXPECT_EQ(Sidebar::fromRawValue(u"NewSession"_s), std::nullopt);
    EXPECT_EQ(Sidebar::fromRawValue(u"newSession"_s), SidebarDestination::newSession);
}

TEST(GoMenuItems, MatchTheGoRows) {
    const std::vector<GoMenu::Item> expected{{u"New Session"_s, u"capture"_s, u"1"_s},
                                             {u"Notes"_s, u"notes"_s, u"2"_s},
                                             {u"Sessions"_s, u"sessions"_s, u"3"_s},
                                             {u"Trash"_s, u"trash"_s, u"4"_s}};
    EXPECT_EQ(GoMenu::items(), expected);
    // Only the last field differs, which proves that equality reads it. If it did not, the
    // comparison above would pass with wrong digits.
    EXPECT_NE((GoMenu::Item{u"Notes"_s, u"notes"_s, u"2"_s}), (GoMenu::Item{u"Notes"_s, u"notes"_s, u"3"_s}));
}

struct Arrow : test::NamedCase {
    const char* section;
    bool expanded;
    Sidebar::Move move;
    // Empty when the key must leave the selection where it is.
    std::optional<const char*> target;
};

class SidebarArrows : public testing::TestWithParam<Arrow> {};

TEST_P(SidebarArrows, MoveWithoutWrap) {
    const auto all = labels(6);
    // The arrows work on the shown labels and not on all six, so a folded list ends at l5 and l6
    // cannot be reached or left.
    const auto shown = Sidebar::shownLabels(all, GetParam().expanded);
    const auto target = Sidebar::arrowTarget(QString::fromLatin1(GetParam().section), shown, GetParam().move);
    if (GetParam().target)
        EXPECT_EQ(target, std::optional(QString::fromLatin1(*GetParam().target)));
    else
        EXPECT_EQ(target, std::nullopt);
}

using M = Sidebar::Move;
// Trash moves as if from notes: down goes to sessions, the row after notes, and left goes to notes
// itself. After sessions come the labels. From label:l5 down gives nothing while folded and
// label:l6 once expanded.
INSTANTIATE_TEST_SUITE_P(Keys, SidebarArrows,
                         testing::Values(Arrow{{"UpOnNewSession"}, "capture", false, M::up, std::nullopt},
                                         Arrow{{"DownFromTrash"}, "trash", false, M::down, "sessions"},
                                         Arrow{{"LeftInTrashReopensNotes"}, "trash", false, M::left, "notes"},
                                         Arrow{{"DownOnLastShownLabel"}, "label:l5", false, M::down, std::nullopt},
                                         Arrow{{"DownIntoLabels"}, "sessions", false, M::down, "label:l1"},
                                         Arrow{{"HiddenLabelDoesNothing"}, "label:l6", false, M::up, std::nullopt},
                                         Arrow{{"ExpandedReachesSixth"}, "label:l5", true, M::down, "label:l6"},
                                         Arrow{{"SettingsIsNotInTheList"}, "settings", false, M::down, std::nullopt}),
                         test::caseName);

// Without the flag the audio pane is missing, so a current pane of audio falls back to general, as
// does no pane at all. Arrows stop at both ends: up from general and down from account give
// nothing.
TEST(SettingsPanes, PerLibraryWithFallbackAndNoWrap) {
    EXPECT_EQ(Sidebar::availablePanes(true).size(), 5u);
    EXPECT_EQ(Sidebar::availablePanes(false),
              (std::vector{SettingsPane::general, SettingsPane::talk, SettingsPane::usage, SettingsPane::account}));
    EXPECT_EQ(Sidebar::currentPane(SettingsPane::audio, false), SettingsPane::general);
    EXPECT_EQ(Sidebar::currentPane(SettingsPane::audio, true), SettingsPane::audio);
    EXPECT_EQ(Sidebar::currentPane(std::nullopt, true), SettingsPane::general);
    EXPECT_EQ(Sidebar::arrowPane(SettingsPane::general, true, M::up), std::nullopt);
    EXPECT_EQ(Sidebar::arrowPane(SettingsPane::account, false, M::down), std::nullopt);
    EXPECT_EQ(Sidebar::arrowPane(SettingsPane::general, false, M::down), SettingsPane::talk);
}

struct Routing : test::NamedCase {
    // Filled by position: the section, then four flags. Reordering the fields of Inputs would
    // change what the rows mean without a compile error.
    WorkspaceRouting::Inputs inputs;
    WorkspaceRoute route;
};

class WorkspaceRoutes : public testing::TestWithParam<Routing> {};

TEST_P(WorkspaceRoutes, ChooseThePage) { EXPECT_EQ(WorkspaceRouting::route(GetParam().inputs), GetParam().route); }

// Rows that differ in little show what decides. Settings wins with all four flags on. In sessions,
// turning off the last flag changes the detail page to the list. With a selection, the second flag
// chooses between editor and library.
INSTANTIATE_TEST_SUITE_P(
    Sections, WorkspaceRoutes,
    testing::Values(Routing{{"Settings"}, {u"settings"_s, true, true, true, true}, WorkspaceRoute::settings},
                    Routing{{"Capture"}, {u"capture"_s, true, true, false, true}, WorkspaceRoute::capture},
                    Routing{{"LocalSessionDetail"}, {u"sessions"_s, false, false, true, true}, WorkspaceRoute::sessionDetail},
                    Routing{
                        {"CloudSessionDetailShowsList"}, {u"sessions"_s, false, false, true, false}, WorkspaceRoute::sessions},
                    Routing{{"SelectionWithDraft"}, {u"label:work"_s, true, true, false, true}, WorkspaceRoute::editor},
                    Routing{{"SelectionWithoutDraft"}, {u"notes"_s, true, false, false, true}, WorkspaceRoute::library},
                    Routing{{"TrashList"}, {u"trash"_s, false, false, false, false}, WorkspaceRoute::library}),
    test::caseName);

struct TalkWidth : test::NamedCase {
    // Empty while the width has not been measured, which gives the same upper bound of 480 as a
    // width that is not finite.
    std::optional<double> detailWidth;
    double stored;
    double bound;
    double shown;
};

class TalkPanelWidths : public testing::TestWithParam<TalkWidth> {};

// Exact comparison of doubles works because the expected bounds and widths are whole numbers. NaN,
// which never equals itself, appears only as an input.
TEST_P(TalkPanelWidths, BoundAndShownWidth) {
    EXPECT_EQ(WorkspaceRouting::talkUpperBound(GetParam().detailWidth), GetParam().bound);
    EXPECT_EQ(WorkspaceRouting::talkWidthShown(GetParam().stored, GetParam().detailWidth), GetParam().shown);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// The bound stays between 264 and 480: a detail width of 500 gives 264, 1000 gives 450 and 2000
// gives 480. The stored width is then made whole and kept within 240 and the bound, so 300.5 shows
// as 301, 239.4 as 240 and 452.6 as 450. A stored NaN shows as 264.
INSTANTIATE_TEST_SUITE_P(
    Widths, TalkPanelWidths,
    testing::Values(TalkWidth{{"Unmeasured"}, std::nullopt, 470, 480, 470},
                    TalkWidth{{"NarrowDetailRaisedTo264"}, 500, 300, 264, 264}, TalkWidth{{"RoundsDown"}, 1000, 452.6, 450, 450},
                    TalkWidth{{"HalfAwayFromZero"}, 1000, 300.5, 450, 301}, TalkWidth{{"RaisedToMinimum"}, 1000, 239.4, 450, 240},
                    TalkWidth{{"WideDetailCappedAt480"}, 2000, 479, 480, 479},
                    TalkWidth{{"NotFiniteStored"}, 1000, nan, 450, 264}, TalkWidth{{"NotFiniteDetail"}, nan, 300, 480, 300}),
    test::caseName);

// On notes the chip shows while the first flag is off. With it on, the second must be on and the
// third off, as the last three calls show by changing one flag at a time.
TEST(WorkspaceChip, HiddenOnCaptureAndForCloudSelection) {
    EXPECT_FALSE(WorkspaceRouting::showsChip(u"capture"_s, false, true, false));
    EXPECT_TRUE(WorkspaceRouting::showsChip(u"notes"_s, false, false, false));
    EXPECT_FALSE(WorkspaceRouting::showsChip(u"notes"_s, true, false, false));
    EXPECT_TRUE(WorkspaceRouting::showsChip(u"notes"_s, true, true, false));
    EXPECT_FALSE(WorkspaceRouting::showsChip(u"notes"_s, true, true, true));
}

TEST(WorkspaceComponentTable, KeysWithoutARowGiveNoComponentAndFailTheView) {
    test::QmlWarnings warnings;
    EXPECT_EQ(WorkspaceComponents::url(u"page.library"_s), QUrl(u"qrc:/qt/qml/Vellora/Product/qml/Library/LibraryPage.qml"_s));
    EXPECT_TRUE(test::QmlWarnings::messages().isEmpty());
    EXPECT_TRUE(WorkspaceComponents::url(u"page.unknown"_s).isEmpty());
    // Has to stop the test on a mismatch, because front() on an empty list is undefined.
    ASSERT_EQ(test::QmlWarnings::messages().size(), 1) << "the view tests fail on it";
    EXPECT_TRUE(test::QmlWarnings::messages().front().contains(u"\"page.unknown\""_s));
    // The messages sit in a list reached by a static call, so the one warning provoked on purpose
    // is taken out rather than left for a later check to find.
    test::QmlWarnings::messages().clear();
}

// Every key the views ask for, in their QML, in the window view and as
// routes, has a row whose component compiles.
TEST(WorkspaceComponentTable, EveryKeyTheViewsUseHasARowThatLoads) {
    // Finds keys written whole in double quotes, such as "page.library", and captures them without
    // the quotes. A key put together at run time is not found. The re delimiter is needed because
    // the pattern itself contains a bracket followed by a quote.
    const QRegularExpression quoted(uR"re("((?:page|screen|card|sheet|panel|pane|view|meter)\.[A-Za-z]+)")re"_s);
    QSet<QString> keys;
    auto scan = [&](const QString& path) {
        QFile file(path);
        // Inside the lambda this leaves only the lambda: the failure is recorded and the scan goes
        // on with the next file.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& match : quoted.globalMatch(text)) keys.insert(match.captured(1));
    };
    QDirIterator qml(test::sourcePath(u"Sources/VelloraProduct/qml"_s), {u"*.qml"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (qml.hasNext()) scan(qml.next());
    for (const char* file : {"NotesWindowView.h", "NotesWindowView.cpp"})
        scan(test::sourcePath(u"Sources/VelloraProduct/Presenters/Window/"_s + QString::fromLatin1(file)));
    // Route keys come from a function, so the text scan may miss them. The routes are listed by
    // hand, and a new one has to be added here to be sure of being checked.
    for (WorkspaceRoute route : {WorkspaceRoute::settings, WorkspaceRoute::capture, WorkspaceRoute::sessionDetail,
                                 WorkspaceRoute::sessions, WorkspaceRoute::editor, WorkspaceRoute::library})
        keys.insert(WorkspaceRouting::routeKey(route));
    // Guards against a pattern or path that finds nothing: the six routes alone cannot reach 15,
    // and the loop below would pass with hardly any keys.
    ASSERT_GE(keys.size(), 15) << "the scan finds the keys";

    test::QmlWarnings warnings;
    test::QmlLoader loader;
    for (const QString& key : keys) {
        const QUrl url = WorkspaceComponents::url(key);
        ASSERT_FALSE(url.isEmpty()) << key.toStdString() << " has no row";
        // Compiles the file without creating an object from it, so errors in syntax, types or
        // imports show up here but not those from running bindings.
        QQmlComponent component(&loader.engine(), url);
        EXPECT_TRUE(component.isReady()) << key.toStdString() << ": " << component.errorString().toStdString();
    }
    test::QmlWarnings::expectNone();
}

} // namespace
