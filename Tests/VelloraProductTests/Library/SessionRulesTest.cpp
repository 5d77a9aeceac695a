/*
 * Checks how voice sessions are turned into what the library shows: single rows, day groups, the
 * flattened list with its arrow keys, and the texts and banners of the detail page. The larger
 * rule sets are tables, where a case struct holds inputs and expected outputs, one TEST_P body
 * runs the rule, and caseName labels each instance. Sessions, dates and rows come from small
 * helpers, so a case spells out just what it varies. The tests share no mutable state, and "now",
 * the time zone and the locale are passed in, so results do not depend on the machine's clock or
 * settings. The cache and the list model are the stateful subjects, and in their tests the order
 * of calls is part of what is checked.
 */
#include "TestCases.h"

#include "VelloraProduct/Presenters/Library/SessionDetailRules.h"
#include "VelloraProduct/Presenters/Library/SessionListModel.h"
#include "VelloraProduct/Presenters/Library/SessionRowsCache.h"
#include "VelloraProduct/Presenters/Library/SessionsList.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

using Row = SessionRowPresentation;
using Status = Row::Status;
using Ending = Row::Ending;

// Fixed zone and locale behind the expected day titles and times. Bucharest is UTC+2 on the winter
// dates used here, so 22:00Z is already the next local day, which the midnight cases rely on.
const SessionCalendar bucharest{QTimeZone("Europe/Bucharest"), QLocale(QLocale::English, QLocale::UnitedStates)};

// Parses with the same function the rows use and dereferences the result unchecked, so the text
// must be a full date and time with an offset or Z. A date alone gives an empty optional, as
// SessionDates shows.
QDateTime at(const char* iso) { return *SessionsList::date(QString::fromLatin1(iso)); }

// The defaults are part of the tests: LocalRowTest expects the id s1 and this exact creation time
// on its rows, and RowsCacheTest keys its change counts and running set by s1.
VoiceSession session(VoiceSessionMode mode, VoiceCaptureState capture, bool saved,
                     const QString& createdAt = u"2025-03-03T14:05:00Z"_s, const QString& id = u"s1"_s) {
    VoiceSession made = VoiceSession::create(id, mode, VoiceExecution::local, u"r1"_s, createdAt);
    made.capture = capture;
    // A receipt is what makes a session count as saved. Its note id n1 must match the ids of the
    // notes built in the group, cache and produced-notes tests, or titles would not be found
    // there.
    if (saved) made.noteReceipt = VoiceNoteReceipt{u"n1"_s, 1, 0};
    return made;
}

// ---- Local rows --------------------------------------------------------------

struct LocalCase : NamedCase {
    VoiceSessionMode mode;
    VoiceCaptureState capture;
    bool saved;
    // Unset and empty differ: with a receipt, an unset title falls back to "Voice note"
    // (savedNoteGone), while an empty one is shown as it is (emptyTitleKept).
    std::optional<QString> noteTitle;
    int notesChanged;
    bool awaitingModel;
    bool running;
    QString title;
    // The count expected on the row, which can differ from notesChanged: a recording given 5 shows
    // 0, and a conversation given -3 shows 0.
    int shownChanged;
    std::optional<Status> status;
    std::optional<Ending> ending;
};

class LocalRowTest : public ::testing::TestWithParam<LocalCase> {};

TEST_P(LocalRowTest, DecidesTitleStatusAndEnding) {
    const auto& c = GetParam();
    const Row row =
        SessionsList::local(session(c.mode, c.capture, c.saved), c.noteTitle, c.notesChanged, c.awaitingModel, c.running);
    EXPECT_EQ(row.id, u"s1"_s);
    // The kind follows the mode alone, so a cancelled or unfinished session keeps the kind it
    // would otherwise have.
    EXPECT_EQ(row.kind, c.mode == VoiceSessionMode::talk ? Row::Kind::conversation : Row::Kind::recording);
    EXPECT_EQ(row.title, c.title);
    EXPECT_EQ(row.notesChanged, c.shownChanged);
    EXPECT_EQ(row.status, c.status);
    EXPECT_EQ(row.ending, c.ending);
    EXPECT_EQ(row.date, at("2025-03-03T14:05:00Z"));
}

constexpr auto record = VoiceSessionMode::record;
constexpr auto talk = VoiceSessionMode::talk;
constexpr auto closed = VoiceCaptureState::inputClosed;
constexpr auto interrupted = VoiceCaptureState::interrupted;
constexpr auto cancelled = VoiceCaptureState::cancelled;

// The cases overlap on purpose to pin precedence. Cancelled wins over awaiting the model, so
// cancelledRecording has an ending and no status; running wins over both awaiting and interrupted,
// so runningOverridesAwaiting has neither. A conversation gets no status even when it is
// interrupted and awaiting. A note title counts only with a receipt, so titleWithoutReceiptIgnored
// shows "Voice note" instead of "Plan".
INSTANTIATE_TEST_SUITE_P(
    Sessions, LocalRowTest,
    ::testing::Values(
        LocalCase{{"savedWithTitle"}, record, closed, true, u"Plan"_s, 5, false, false, u"Plan"_s, 0, {}, {}},
        LocalCase{{"savedNoteGone"}, record, closed, true, {}, 0, false, false, u"Voice note"_s, 0, {}, {}},
        LocalCase{{"titleWithoutReceiptIgnored"},
                  record,
                  interrupted,
                  false,
                  u"Plan"_s,
                  0,
                  false,
                  false,
                  u"Voice note"_s,
                  0,
                  Status::needsAttention,
                  {}},
        LocalCase{{"emptyTitleKept"}, record, closed, true, u""_s, 0, false, false, u""_s, 0, {}, {}},
        LocalCase{
            {"unfinished"}, record, interrupted, false, {}, 0, false, false, u"Voice note"_s, 0, Status::needsAttention, {}},
        LocalCase{{"awaitingModel"}, record, closed, false, {}, 0, true, false, u"Voice note"_s, 0, Status::waitingForModel, {}},
        LocalCase{{"runningOverridesAwaiting"}, record, interrupted, false, {}, 0, true, true, u"Voice note"_s, 0, {}, {}},
        LocalCase{
            {"cancelledRecording"}, record, cancelled, false, {}, 0, true, false, u"Voice note"_s, 0, {}, Ending::cancelled},
        LocalCase{{"cancelledTalk"}, talk, cancelled, false, {}, 2, false, false, u"Conversation"_s, 2, {}, Ending::cancelled},
        LocalCase{{"talkNeverHasStatus"}, talk, interrupted, false, {}, -3, true, false, u"Conversation"_s, 0, {}, {}},
        LocalCase{{"talkCountsChanges"}, talk, closed, false, {}, 4, false, false, u"Conversation"_s, 4, {}, {}}),
    caseName);

// ---- Cloud rows --------------------------------------------------------------

struct CloudCase : NamedCase {
    // The three cloud factories take different arguments, so each case wraps its own call and the
    // test body can treat the results alike. The factory runs inside the test, not while the table
    // is built.
    std::function<Row()> build;
    QString title;
    std::optional<Status> status;
    std::optional<Ending> ending;
};

class CloudRowTest : public ::testing::TestWithParam<CloudCase> {};

TEST_P(CloudRowTest, DecidesStatusAndEnding) {
    const Row row = GetParam().build();
    EXPECT_EQ(row.kind, Row::Kind::cloudRecording);
    EXPECT_EQ(row.title, GetParam().title);
    // Cloud rows report no changed notes, whichever factory built them.
    EXPECT_EQ(row.notesChanged, 0);
    EXPECT_EQ(row.status, GetParam().status);
    EXPECT_EQ(row.ending, GetParam().ending);
}

// Kept at namespace scope so that the captureless lambdas in the table can read it.
const QString created = u"2025-03-03T14:05:00.250Z"_s;
const QString cloudTitle = u"Cloud voice note"_s;

// For cloudLive, the last flag gives "no speech" just when the middle one is true and the first is
// false: false, true, true ends as noSpeech, but false, false, true needs attention, and a true
// first flag clears both. For cloudJournal, a true first flag means cancelled, and otherwise a
// false second flag needs attention. For cloudRemote the state text is matched case-sensitively,
// so "failed" needs attention and "Failed" gives neither status nor ending.
INSTANTIATE_TEST_SUITE_P(
    Sources, CloudRowTest,
    ::testing::Values(
        CloudCase{{"liveNoSpeech"},
                  [] { return SessionsList::cloudLive(u"a"_s, {}, created, false, true, true); },
                  cloudTitle,
                  {},
                  Ending::noSpeech},
        CloudCase{{"liveFinishedWithText"},
                  [] { return SessionsList::cloudLive(u"a"_s, u"Memo"_s, created, false, true, false); },
                  u"Memo"_s,
                  Status::needsAttention,
                  {}},
        CloudCase{{"liveUnfinished"},
                  [] { return SessionsList::cloudLive(u"a"_s, {}, created, false, false, true); },
                  cloudTitle,
                  Status::needsAttention,
                  {}},
        CloudCase{{"liveSaved"},
                  [] { return SessionsList::cloudLive(u"a"_s, u"Memo"_s, created, true, true, true); },
                  u"Memo"_s,
                  {},
                  {}},
        CloudCase{{"journalCancelled"},
                  [] { return SessionsList::cloudJournal(u"a"_s, created, true, false); },
                  cloudTitle,
                  {},
                  Ending::cancelled},
        CloudCase{{"journalClosed"}, [] { return SessionsList::cloudJournal(u"a"_s, created, false, true); }, cloudTitle, {}, {}},
        CloudCase{{"journalOpen"},
                  [] { return SessionsList::cloudJournal(u"a"_s, created, false, false); },
                  cloudTitle,
                  Status::needsAttention,
                  {}},
        CloudCase{{"remoteFailed"},
                  [] { return SessionsList::cloudRemote(u"a"_s, created, u"failed"_s); },
                  cloudTitle,
                  Status::needsAttention,
                  {}},
        CloudCase{{"remoteCancelled"},
                  [] { return SessionsList::cloudRemote(u"a"_s, created, u"cancelled"_s); },
                  cloudTitle,
                  {},
                  Ending::cancelled},
        CloudCase{
            {"remoteCapitalFailed"}, [] { return SessionsList::cloudRemote(u"a"_s, created, u"Failed"_s); }, cloudTitle, {}, {}}),
    caseName);

TEST(SessionDates, ReadInternetDateTimesOnly) {
    // The remainder modulo 1000 isolates the milliseconds, proving that the fraction survives
    // parsing instead of being cut to whole seconds.
    EXPECT_EQ(SessionsList::date(u"2025-03-03T14:05:00.250Z"_s)->toMSecsSinceEpoch() % 1000, 250);
    // An explicit offset is applied: 14:05 at +02:00 is 12:05 UTC. QDateTime equality compares
    // instants, so the two sides may carry different offsets.
    EXPECT_EQ(*SessionsList::date(u"2025-03-03T14:05:00+02:00"_s), at("2025-03-03T12:05:00Z"));
    // A date without a time is refused, so such a session counts as undated instead of being
    // placed at midnight.
    EXPECT_FALSE(SessionsList::date(u"2025-03-03"_s));
    EXPECT_FALSE(SessionsList::date(u""_s));
}

// ---- Readings and the spoken label -------------------------------------------

struct LabelCase : NamedCase {
    Row row;
    // Unset when there is nothing to report, which covers both a zero and a negative count.
    std::optional<QString> summary;
    QString label;
};

class SpokenLabelTest : public ::testing::TestWithParam<LabelCase> {};

// Compares the visible summary with the spoken label for one row. The summary starts with a middle
// dot as a visual separator, while the label joins its parts with commas and leaves the dot out.
TEST_P(SpokenLabelTest, SaysEachPartOnce) {
    EXPECT_EQ(GetParam().row.changeSummary(), GetParam().summary);
    EXPECT_EQ(GetParam().row.accessibilityLabel(bucharest), GetParam().label);
}

const QDateTime afternoon = at("2025-03-03T14:05:00Z"); // 16:05 in Bucharest

// The label is title, kind, changes, status or ending, then time, with absent parts dropped. The
// kind is left out when the title already says it: "Voice note" on a recording is not followed by
// "voice note". That comparison is case-sensitive, so the title "voice note" is followed by the
// kind and the words are heard twice. One changed note uses the singular.
INSTANTIATE_TEST_SUITE_P(
    Rows, SpokenLabelTest,
    ::testing::Values(LabelCase{{"conversation"},
                                Row(u"a"_s, Row::Kind::conversation, u"Standup"_s, 2, {}, {}, afternoon),
                                u"\u00B7 2 notes changed"_s,
                                u"Standup, conversation, 2 notes changed, 4:05 PM"_s},
                      LabelCase{{"oneNote"},
                                Row(u"a"_s, Row::Kind::conversation, u"Standup"_s, 1, {}, {}, {}),
                                u"\u00B7 1 note changed"_s,
                                u"Standup, conversation, 1 note changed"_s},
                      LabelCase{{"fallbackTitleNoDate"},
                                Row(u"a"_s, Row::Kind::recording, u"Voice note"_s, 0, Status::waitingForModel, {}, {}),
                                {},
                                u"Voice note, Waiting for the speech model"_s},
                      LabelCase{{"cloudFallback"},
                                Row(u"a"_s, Row::Kind::cloudRecording, u"Cloud voice note"_s, 0, {}, Ending::noSpeech, {}),
                                {},
                                u"Cloud voice note, No speech"_s},
                      LabelCase{{"lowerCaseTitleRepeatsKind"},
                                Row(u"a"_s, Row::Kind::recording, u"voice note"_s, -2, {}, {}, {}),
                                {},
                                u"voice note, voice note"_s}),
    caseName);

TEST(SessionRowReadings, SymbolsKindsAndTexts) {
    EXPECT_EQ(Row(u"a"_s, Row::Kind::cloudRecording, u"x"_s, 0, {}, {}, {}).symbol(), u"cloud"_s);
    EXPECT_EQ(Row(u"a"_s, Row::Kind::conversation, u"x"_s, 0, {}, {}, {}).symbol(), u"bubble.left.and.bubble.right"_s);
    // Raw values convert in both directions, and the text must match exactly: the lower-case
    // "needs attention" yields no status.
    EXPECT_EQ(fromRawValue<Row::Kind>(u"cloudRecording"), Row::Kind::cloudRecording);
    EXPECT_FALSE(fromRawValue<Row::Status>(u"needs attention"));
    EXPECT_EQ(rawValue(Ending::noSpeech), u"No speech"_s);
    const Row undated(u"a"_s, Row::Kind::recording, u"x"_s, 0, {}, Ending::cancelled, {});
    EXPECT_TRUE(undated.quiet());
    // A row without a date has an empty time, not a placeholder.
    EXPECT_EQ(undated.time(bucharest), QString());
    // The row is const, so dated() has to return another row carrying the date. 14:05Z reads as
    // 4:05 PM in Bucharest.
    EXPECT_EQ(undated.dated(afternoon).time(bucharest), u"4:05 PM"_s);
}

// ---- Day groups ----------------------------------------------------------------

QStringList shape(const std::vector<SessionDayGroup>& groups) {
    // Flattens each group to "id|title|row,row", so one list comparison checks group order, titles
    // and row order together, and a failure prints readable text. A group with the rows nine and
    // eight becomes "2025-03-03|Today|nine,eight".
    QStringList parts;
    for (const auto& group : groups) {
        QStringList ids;
        for (const auto& row : group.rows) ids << row.id;
        parts << group.id + u"|"_s + group.title + u"|"_s + ids.join(u',');
    }
    return parts;
}

// Builds a row in which just the id and the date matter to grouping. An unset date makes an
// undated row.
Row dated(const char* id, std::optional<QDateTime> date) {
    return Row(QString::fromLatin1(id), Row::Kind::recording, u"x"_s, 0, {}, {}, std::move(date));
}

struct GroupCase : NamedCase {
    const char* now;
    std::vector<Row> rows;
    QStringList expected;
    // Stays last with a default, so a case that does not care about zone or locale can leave it
    // out and get Bucharest.
    SessionCalendar calendar = bucharest;
};

class DayGroupsTest : public ::testing::TestWithParam<GroupCase> {};

// Rows may arrive in any order. Groups and the rows in them come out newest first, equal instants
// keep their input order, and undated rows form a final "Earlier" group in input order. A day
// belongs to the calendar's zone: 23:30Z on 2 March is 01:30 on the 3rd in Bucharest, so Today,
// but 18:30 on the 2nd in New York, so Yesterday. Tomorrow has no word of its own and gets its
// date, and the year is added when it differs from the current one, as for December 30, 2024 seen
// from January 2025.
TEST_P(DayGroupsTest, GroupsByCalendarDayNewestFirst) {
    EXPECT_EQ(shape(SessionsList::groups(GetParam().rows, at(GetParam().now), GetParam().calendar)), GetParam().expected);
}

// All times UTC; Bucharest is two hours ahead in winter.
INSTANTIATE_TEST_SUITE_P(
    Cases, DayGroupsTest,
    ::testing::Values(GroupCase{{"empty"}, "2025-03-03T10:00:00Z", {}, {}},
                      GroupCase{{"todayThenYesterday"},
                                "2025-03-03T10:00:00Z",
                                {dated("nine", at("2025-03-03T07:00:00Z")), dated("lastNight", at("2025-03-02T21:30:00Z")),
                                 dated("eight", at("2025-03-03T06:00:00Z"))},
                                {u"2025-03-03|Today|nine,eight"_s, u"2025-03-02|Yesterday|lastNight"_s}},
                      GroupCase{{"justAfterLocalMidnight"},
                                "2025-03-02T22:00:30Z", // 00:00:30 on 3 March
                                {dated("before", at("2025-03-02T21:59:59Z")), dated("after", at("2025-03-02T22:00:00Z"))},
                                {u"2025-03-03|Today|after"_s, u"2025-03-02|Yesterday|before"_s}},
                      GroupCase{{"equalInstantsKeepOrder"},
                                "2025-03-03T10:00:00Z",
                                {dated("b", at("2025-03-03T07:00:00Z")), dated("a", at("2025-03-03T07:00:00.000Z")),
                                 dated("c", at("2025-03-03T07:00:00Z"))},
                                {u"2025-03-03|Today|b,a,c"_s}},
                      GroupCase{{"undatedLastInInputOrder"},
                                "2025-03-03T10:00:00Z",
                                {dated("u2", {}), dated("d", at("2025-03-01T10:00:00Z")), dated("u1", {})},
                                {u"2025-03-01|Saturday, March 1|d"_s, u"earlier|Earlier|u2,u1"_s}},
                      GroupCase{{"clockAheadAndTomorrow"},
                                "2025-03-03T10:00:00Z",
                                {dated("later", at("2025-03-03T20:00:00Z")), dated("tomorrow", at("2025-03-04T10:00:00Z"))},
                                {u"2025-03-04|Tuesday, March 4|tomorrow"_s, u"2025-03-03|Today|later"_s}},
                      GroupCase{{"firstOfJanuary"},
                                "2025-01-01T08:00:00Z",
                                {dated("eve", at("2024-12-31T12:00:00Z")), dated("before", at("2024-12-30T12:00:00Z")),
                                 dated("today", at("2025-01-01T07:00:00Z"))},
                                {u"2025-01-01|Today|today"_s, u"2024-12-31|Yesterday|eve"_s,
                                 u"2024-12-30|Monday, December 30, 2024|before"_s}},
                      GroupCase{{"otherZoneOtherDay"},
                                "2025-03-03T10:00:00Z",
                                {dated("late", at("2025-03-02T23:30:00Z"))},
                                {u"2025-03-02|Yesterday|late"_s},
                                SessionCalendar{QTimeZone("America/New_York"), QLocale(QLocale::English, QLocale::UnitedStates)}},
                      GroupCase{{"sameInstantInBucharest"},
                                "2025-03-03T10:00:00Z",
                                {dated("late", at("2025-03-02T23:30:00Z"))},
                                {u"2025-03-03|Today|late"_s}},
                      GroupCase{{"germanTitles"},
                                "2025-03-03T10:00:00Z",
                                {dated("d", at("2025-02-27T10:00:00Z"))},
                                {u"2025-02-27|Donnerstag, 27. Februar|d"_s},
                                SessionCalendar{QTimeZone("Europe/Berlin"), QLocale(QLocale::German, QLocale::Germany)}}),
    caseName);

// Runs the whole path from stored sessions to day groups: titles are looked up through receipts,
// counts and waiting sessions by session id, and the resulting rows are then grouped.
TEST(SessionLocalGroups, TitlesCountsAndFixtureDates) {
    auto saved = session(record, closed, true, u"2025-03-03T07:00:00Z"_s, u"rec"_s);
    // The creation text cannot be parsed, so this session has a day only because the dates map
    // below supplies one for its id. Without that entry it would land in the undated group.
    auto talkSession = session(talk, closed, false, u"not a date"_s, u"talk"_s);
    auto waiting = session(record, closed, false, u"2025-03-03T06:00:00Z"_s, u"wait"_s);
    notes::Note first, second;
    // Both notes share the id in the saved session's receipt, which makes the title lookup
    // ambiguous on purpose.
    first.id = second.id = u"n1"_s;
    first.title = u"First"_s;
    second.title = u"Second"_s;
    const QHash<QString, QDateTime> dates{{u"talk"_s, at("2025-03-02T10:00:00Z")}};
    const auto groups = SessionsList::localGroups({saved, talkSession, waiting}, {first, second}, {{u"talk"_s, 3}}, {},
                                                  {u"wait"_s}, dates, at("2025-03-03T10:00:00Z"), bucharest);
    // In Bucharest rec is at 09:00 and wait at 08:00 on 3 March, so both are today with rec first.
    // The supplied date puts talk on the day before.
    EXPECT_EQ(shape(groups), (QStringList{u"2025-03-03|Today|rec,wait"_s, u"2025-03-02|Yesterday|talk"_s}));
    EXPECT_EQ(groups[0].rows[0].title, u"First"_s); // the first of two notes with one id
    EXPECT_EQ(groups[0].rows[1].status, Status::waitingForModel);
    EXPECT_EQ(groups[1].rows[0].notesChanged, 3);
}

// ---- The memo -------------------------------------------------------------------

struct KeyCase : NamedCase {
    // Receives every input of the cache key by reference, so a case can alter a single one in
    // place and leave the others as they were.
    std::function<void(std::vector<VoiceSession>&, std::vector<LibraryNote>&, QMap<QString, qint64>&, QSet<QString>&,
                       std::optional<int>&, std::optional<QHash<QString, QDateTime>>&, QDateTime&, SessionCalendar&)>
        change;
    bool rebuilds;
};

class RowsCacheTest : public ::testing::TestWithParam<KeyCase> {};

// Primes the cache, applies one change and asks again. The build count shows whether the key was
// seen as different, and the group id shows which build's result was returned.
TEST_P(RowsCacheTest, RebuildsExactlyWhenAFieldChanges) {
    std::vector<VoiceSession> sessions{session(record, closed, true)};
    notes::Note note;
    note.id = u"n1"_s;
    note.title = u"Plan"_s;
    std::vector<LibraryNote> notes{note};
    QMap<QString, qint64> changed{{u"s1"_s, 1}};
    QSet<QString> running;
    std::optional<int> waiting = 3;
    std::optional<QHash<QString, QDateTime>> dates;
    QDateTime now = at("2025-03-03T08:00:00Z");
    SessionCalendar calendar = bucharest;
    SessionRowsCache cache;
    int builds = 0;
    // Reads the locals by reference at each call, so a key made after the change sees the new
    // values. The cached key has to keep values of its own, because an edit made in place would
    // otherwise alter both sides and never be noticed.
    const auto key = [&] { return SessionRowsCache::Key(sessions, notes, changed, running, waiting, dates, now, calendar); };
    // Stamps the build number into the group's id, so a stale result can be told from a fresh one:
    // "1" after a hit, "2" after a rebuild.
    const auto build = [&] {
        ++builds;
        return std::vector<SessionDayGroup>{{QString::number(builds), {}, {}}};
    };
    cache.groups(key(), build);
    // The second call with equal inputs must be a hit. Asserting a count of 1 before the change
    // keeps a cache that always rebuilds from passing the cases that expect a rebuild.
    cache.groups(key(), build);
    ASSERT_EQ(builds, 1);
    GetParam().change(sessions, notes, changed, running, waiting, dates, now, calendar);
    const auto& shown = cache.groups(key(), build);
    EXPECT_EQ(builds, GetParam().rebuilds ? 2 : 1);
    // On a hit this compares with "1" and on a rebuild with "2", so a cache that builds again but
    // still returns the old groups fails here.
    EXPECT_EQ(shown.front().id, QString::number(builds));
}

// Time counts by local day only: 08:00Z plus ten hours is 20:00 on the same day and hits, while
// 22:00Z is the next day and rebuilds. Zone and locale count in themselves: 08:00Z is 3 March in
// Berlin too, yet the change of zone still rebuilds. The waiting number is compared as a value, so
// going from 3 to 4 and going from 3 to unset are both changes.
INSTANTIATE_TEST_SUITE_P(
    Fields, RowsCacheTest,
    ::testing::
        Values(KeyCase{{"nothing"}, [](auto&, auto&, auto&, auto&, auto&, auto&, auto&, auto&) {}, false},
               KeyCase{{"laterSameDay"},
                       [](auto&, auto&, auto&, auto&, auto&, auto&, QDateTime& now, auto&) {
                           now = now.addSecs(10 * 3600); // 20:00 in Bucharest
                       },
                       false},
               KeyCase{{"sessionCaptureState"},
                       [](std::vector<VoiceSession>& s, auto&, auto&, auto&, auto&, auto&, auto&, auto&) {
                           // Alters a field inside an existing session, so comparing only the
                           // number of sessions or their ids would miss it.
                           s[0].capture = VoiceCaptureState::cancelled;
                       },
                       true},
               KeyCase{
                   {"noteTitle"},
                   [](auto&, std::vector<LibraryNote>& n, auto&, auto&, auto&, auto&, auto&, auto&) { n[0].title = u"Plan B"_s; },
                   true},
               KeyCase{{"changeCount"},
                       [](auto&, auto&, QMap<QString, qint64>& c, auto&, auto&, auto&, auto&, auto&) { c[u"s1"_s] = 2; },
                       true},
               KeyCase{{"running"},
                       [](auto&, auto&, auto&, QSet<QString>& r, auto&, auto&, auto&, auto&) { r.insert(u"s1"_s); },
                       true},
               KeyCase{{"modelBecameReady"},
                       [](auto&, auto&, auto&, auto&, std::optional<int>& w, auto&, auto&, auto&) { w.reset(); },
                       true},
               KeyCase{{"waitingListRevision"},
                       [](auto&, auto&, auto&, auto&, std::optional<int>& w, auto&, auto&, auto&) { w = 4; },
                       true},
               KeyCase{{"fixtureDates"},
                       [](auto&, auto&, auto&, auto&, auto&, std::optional<QHash<QString, QDateTime>>& d, auto&, auto&) {
                           // From unset to an empty map: no date is added, but the two states are
                           // still different keys.
                           d = QHash<QString, QDateTime>{};
                       },
                       true},
               KeyCase{
                   {"pastMidnight"},
                   [](auto&, auto&, auto&, auto&, auto&, auto&, QDateTime& now, auto&) {
                       now = at("2025-03-03T22:00:00Z"); // 00:00 on 4 March in Bucharest
                   },
                   true},
               KeyCase{{"timeZone"},
                       [](auto&, auto&, auto&, auto&, auto&, auto&, auto&,
                          SessionCalendar& c) { c.zone = QTimeZone("Europe/Berlin"); },
                       true},
               KeyCase{{"locale"},
                       [](auto&, auto&, auto&, auto&, auto&, auto&, auto&,
                          SessionCalendar& c) { c.locale = QLocale(QLocale::German, QLocale::Germany); },
                       true}),
    caseName);

// ---- The list's rows and keys ------------------------------------------------------

struct FocusCase : NamedCase {
    std::optional<QString> focused;
    SessionListFocus::Move move;
    // The id that ends up focused, and whether the focus moved from one row to a neighbour. The
    // flag is false for a first focus, at either end and for a sideways key.
    SessionListFocus::Outcome expected;
};

class SessionFocusTest : public ::testing::TestWithParam<FocusCase> {};

// With a, b and c, down from a gives b with true, while down from c stays on c with false. With no
// focus, or with the focus on an id that is no longer listed, both up and down go to the first
// row, so up does not start at the bottom.
TEST_P(SessionFocusTest, MovesBetweenRowsWithoutWrapping) {
    const QStringList ids{u"a"_s, u"b"_s, u"c"_s};
    EXPECT_EQ(SessionListFocus::move(ids, GetParam().focused, GetParam().move), GetParam().expected);
}

using Move = SessionListFocus::Move;
INSTANTIATE_TEST_SUITE_P(Keys, SessionFocusTest,
                         ::testing::Values(FocusCase{{"noneDownFocusesFirst"}, {}, Move::down, {u"a"_s, false}},
                                           FocusCase{{"noneUpFocusesFirst"}, {}, Move::up, {u"a"_s, false}},
                                           FocusCase{{"goneFocusesFirst"}, u"x"_s, Move::down, {u"a"_s, false}},
                                           FocusCase{{"upAtFirst"}, u"a"_s, Move::up, {u"a"_s, false}},
                                           FocusCase{{"downAtLast"}, u"c"_s, Move::down, {u"c"_s, false}},
                                           FocusCase{{"down"}, u"a"_s, Move::down, {u"b"_s, true}},
                                           FocusCase{{"up"}, u"c"_s, Move::up, {u"b"_s, true}},
                                           FocusCase{{"left"}, u"b"_s, Move::left, {u"b"_s, false}}),
                         caseName);

TEST(SessionListModelTest, FlattensHeadingsAndRowsAndSkipsHeadingsOnArrowKeys) {
    SessionListModel list;
    // Attached while the list is still empty, so it also watches the change made by setGroups. In
    // Fatal mode a broken model contract aborts the run at once. It is declared after the list and
    // is therefore destroyed before it.
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(list.move(1), -1); // empty: nothing happens
    EXPECT_EQ(list.focusedId(), QString());
    // Given out of order: t0 is at 08:00Z and t1 at 07:00Z, so t0 must come first under Today
    // although it is passed last.
    const auto groups =
        SessionsList::groups({dated("t1", at("2025-03-03T07:00:00Z")), dated("y1", at("2025-03-02T07:00:00Z")),
                              Row(u"t0"_s, Row::Kind::conversation, u"Standup"_s, 3, {}, {}, at("2025-03-03T08:00:00Z"))},
                             at("2025-03-03T10:00:00Z"), bucharest);
    list.setGroups(groups, bucharest);
    ASSERT_EQ(list.rowCount(), 5); // Today, t0, t1, Yesterday, y1
    // Only the topmost heading is marked as first; the Yesterday heading at index 3 is not.
    EXPECT_TRUE(list.data(list.index(0), SessionListModel::FirstRole).toBool());
    EXPECT_FALSE(list.data(list.index(3), SessionListModel::FirstRole).toBool());
    EXPECT_EQ(list.data(list.index(3), SessionListModel::TitleRole).toString(), u"Yesterday"_s);
    // The model puts a space in front of the row's own summary, which itself starts with the
    // middle dot.
    EXPECT_EQ(list.data(list.index(1), SessionListModel::SummaryRole).toString(), u" \u00B7 3 notes changed"_s);
    EXPECT_EQ(list.data(list.index(1), SessionListModel::TimeRole).toString(), u"10:00 AM"_s);
    EXPECT_EQ(list.move(1), -1); // first press focuses the first row without scrolling
    EXPECT_EQ(list.focusedId(), u"t0"_s);
    // move() returns the list index of the newly focused row, counting headings, or -1 when the
    // focus did not pass from one row to another. Here it goes from t0 at index 1 to t1 at index
    // 2.
    EXPECT_EQ(list.move(1), 2);
    EXPECT_EQ(list.move(1), 4); // past the heading to the next day's first row
    EXPECT_EQ(list.focusedId(), u"y1"_s);
    // Already on the last row, so the focus does not wrap to the top and -1 is returned.
    EXPECT_EQ(list.move(1), -1);
}

// ---- The detail page's decisions -----------------------------------------------------

struct DurationCase : NamedCase {
    double seconds;
    const char* text;
};
class DurationTest : public ::testing::TestWithParam<DurationCase> {};
// Seconds are rounded before they are split, so a carry reaches the minutes: 59.5 becomes 60 and
// reads 1:00, not 0:60. 3599.4 rounds down to 59:59. From 3600 on, an hour part appears and the
// minutes take two digits: 3725.5 becomes 3726, which is 1:02:06.
TEST_P(DurationTest, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(SessionDetailRules::duration(GetParam().seconds), QString::fromLatin1(GetParam().text));
}
INSTANTIATE_TEST_SUITE_P(Lengths, DurationTest,
                         ::testing::Values(DurationCase{{"zero"}, 0, "0:00"}, DurationCase{{"halfUp"}, 59.5, "1:00"},
                                           DurationCase{{"sixtyFive"}, 65, "1:05"},
                                           DurationCase{{"justUnderAnHour"}, 3599.4, "59:59"},
                                           DurationCase{{"anHour"}, 3600, "1:00:00"}, DurationCase{{"long"}, 3725.5, "1:02:06"}),
                         caseName);

struct StatusCase : NamedCase {
    VoiceSessionMode mode;
    VoiceCaptureState capture;
    bool saved;
    bool live;
    bool audio;
    const char* status;
    // Unset when no badge is shown, as for a finished conversation.
    std::optional<SessionDetailRules::Badge> badge;
    const char* transcriptEmpty;
};
class DetailStatusTest : public ::testing::TestWithParam<StatusCase> {};
TEST_P(DetailStatusTest, StatusBadgeAndEmptyTranscript) {
    const auto& c = GetParam();
    const VoiceSession shown = session(c.mode, c.capture, c.saved);
    // Some expected texts hold a middle dot, which takes two bytes in UTF-8. Reading them as
    // Latin-1 would turn it into two characters and the comparison would fail.
    EXPECT_EQ(SessionDetailRules::statusText(shown, c.live, c.audio), QString::fromUtf8(c.status));
    // The badge is decided from the session alone, without the live flag, which is why the live
    // case says "In progress" and still carries the attention badge.
    EXPECT_EQ(SessionDetailRules::badge(shown), c.badge);
    EXPECT_EQ(SessionDetailRules::transcriptEmptyText(shown, c.audio), QString::fromUtf8(c.transcriptEmpty));
}
const SessionDetailRules::Badge savedBadge{u"Saved"_s, u"checkmark"_s, u"success"_s};
const SessionDetailRules::Badge attention{u"Needs attention"_s, u"exclamationmark"_s, u"warning"_s};
// The symbol is left empty, unlike in the other two badges.
const SessionDetailRules::Badge cancelledBadge{u"Cancelled"_s, {}, u"neutral"_s};
// The retry text needs an unsaved recording with audio. Without audio an interrupted recording
// says that no transcript was saved, and a conversation says so even with audio. A cancelled
// recording has its own text. Kept audio also changes the status of an interrupted one, from
// "Interrupted" to "Interrupted · Audio kept".
INSTANTIATE_TEST_SUITE_P(
    Sessions, DetailStatusTest,
    ::testing::Values(
        StatusCase{{"saved"},
                   record,
                   closed,
                   true,
                   false,
                   true,
                   "Transcribed and saved as a note",
                   savedBadge,
                   "No transcript was saved."},
        StatusCase{{"live"},
                   record,
                   VoiceCaptureState::capturing,
                   false,
                   true,
                   true,
                   "In progress",
                   attention,
                   "The transcript appears after a successful retry."},
        StatusCase{{"cancelled"}, record, cancelled, false, false, false, "Cancelled", cancelledBadge, "Nothing was recorded."},
        StatusCase{{"conversation"}, talk, closed, false, false, true, "Saved conversation", {}, "No transcript was saved."},
        StatusCase{{"recordedNotTranscribed"},
                   record,
                   closed,
                   false,
                   false,
                   true,
                   "Recorded \u00B7 Not transcribed yet",
                   attention,
                   "The transcript appears after a successful retry."},
        StatusCase{{"interruptedNoAudio"},
                   record,
                   interrupted,
                   false,
                   false,
                   false,
                   "Interrupted",
                   attention,
                   "No transcript was saved."},
        StatusCase{{"interruptedWithAudio"},
                   record,
                   interrupted,
                   false,
                   false,
                   true,
                   "Interrupted \u00B7 Audio kept",
                   attention,
                   "The transcript appears after a successful retry."}),
    caseName);

struct BannerCase : NamedCase {
    VoiceCaptureState capture;
    bool saved;
    // In order: a retry is running, audio exists, the model is ready, the session is listed as
    // waiting for the model, and the progress text of the retry.
    SessionDetailRules::BannerInputs inputs;
    const char* title; // empty: no banner
    const char* action;
};
class SessionBannerTest : public ::testing::TestWithParam<BannerCase> {};
TEST_P(SessionBannerTest, PicksTheFirstCaseThatApplies) {
    const auto banner =
        SessionDetailRules::sessionBanner(session(record, GetParam().capture, GetParam().saved), GetParam().inputs);
    // Tests the first character, so an empty title means that no banner is expected. Returning
    // here also keeps the checks below from dereferencing an unset optional.
    if (!*GetParam().title) {
        EXPECT_FALSE(banner);
        return;
    }
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->title, QString::fromUtf8(GetParam().title));
    EXPECT_EQ(banner->action, QString::fromUtf8(GetParam().action));
}
// The order of the checks decides the result. A running retry shows even on a saved recording;
// saved and cancelled then show nothing. Missing audio leaves only "delete", although noAudio is
// also listed as waiting. With audio, a ready model offers "retry" even while the session is still
// listed. Without a ready model the action is "openSettings", and being listed changes just the
// title.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionBannerTest,
    ::testing::Values(
        BannerCase{{"retrying"},
                   closed,
                   true,
                   {true, true, true, false, u"Checking saved audio\u2026"_s},
                   "Retrying this recording",
                   "progress"},
        BannerCase{{"saved"}, closed, true, {false, true, true, false, {}}, "", ""},
        BannerCase{{"cancelled"}, cancelled, false, {false, false, true, false, {}}, "", ""},
        BannerCase{{"noAudio"}, interrupted, false, {false, false, true, true, {}}, "This recording did not finish", "delete"},
        BannerCase{{"waitingForModel"},
                   interrupted,
                   false,
                   {false, true, false, true, {}},
                   "Waiting for the speech model",
                   "openSettings"},
        BannerCase{
            {"readyModelRetries"}, interrupted, false, {false, true, true, true, {}}, "This recording did not finish", "retry"},
        BannerCase{{"noModelNotListed"},
                   interrupted,
                   false,
                   {false, true, false, false, {}},
                   "This recording did not finish",
                   "openSettings"}),
    caseName);

TEST(SessionDetailTexts, LanguageAudioAndHeaderLine) {
    EXPECT_EQ(SessionDetailRules::languageName(u"ro"_s), u"Romanian"_s);
    // A language code without a known name is shown as it is, so the line is not left blank.
    EXPECT_EQ(SessionDetailRules::languageName(u"sv"_s), u"sv"_s);
    const VoiceSession cancelledSession = session(record, cancelled, false);
    EXPECT_EQ(SessionDetailRules::audioLine(cancelledSession, {}), u"None \u00B7 Cancelled before recording"_s);
    EXPECT_EQ(SessionDetailRules::audioLine(session(record, closed, false), {}), u"No audio kept"_s);
    // Audio that exists takes precedence over the cancelled state: the same session that said
    // "None" above now shows its length, with 59.5 seconds rounded to 1:00.
    EXPECT_EQ(SessionDetailRules::audioLine(cancelledSession, SessionAudioDisplay{59.5, u"en"_s}),
              u"1:00 \u00B7 Kept on this computer"_s);
    // The second text is left out when the title equals it, so the page does not say "Voice note"
    // twice. A creation text that cannot be parsed is shown unchanged.
    EXPECT_EQ(SessionDetailRules::headerLine(u"Voice note"_s, u"Voice note"_s, u"not a date"_s, bucharest),
              u"not a date \u00B7 On this computer"_s);
    // The title differs here, so the second text leads the line. The space before PM is U+202F, a
    // narrow no-break space, and an ordinary space in the expected text would not match.
    EXPECT_EQ(SessionDetailRules::headerLine(u"Plan"_s, u"Voice note"_s, u"2025-03-03T14:05:00Z"_s, bucharest),
              u"Voice note \u00B7 Mar 3, 2025, 4:05\u202FPM \u00B7 On this computer"_s);
}

// Builds one history entry. The presence of an undo receipt, even an empty one, is what marks the
// entry as undone.
VoiceOrganizationHistoryEntry entry(qint64 sequence, std::vector<VoiceChangedNote> changes, bool undone = false) {
    VoiceOrganizationHistoryEntry made;
    made.sequence = sequence;
    made.receipt.changes = std::move(changes);
    if (undone) made.undo = VoiceOrganizationUndoReceipt{};
    return made;
}
// The last argument decides the wording: unset means that the note did not exist before and was
// created, and a number means that an existing note was updated.
VoiceChangedNote changed(const char* id, const char* title, std::optional<qint64> previous) {
    return VoiceChangedNote{QString::fromLatin1(id), QString::fromLatin1(title), previous, 2, {}};
}

// Read from the oldest entry up, the history gives d, then b and a from entry 2. Entry 3 is
// undone, so c is skipped, and entry 4 touches a again without adding a row. The oldest change in
// effect also sets the wording: a was created in entry 2, so it stays "Created" although entry 4
// updated it.
TEST(ProducedNotes, EachNoteOnceByItsOldestChangeInEffect) {
    notes::Note current;
    current.id = u"b"_s;
    current.title = u"Groceries (now)"_s;
    const VoiceSession conversation = session(talk, closed, false);
    // Newest first, as the store reads them.
    const std::vector history{entry(4, {changed("a", "A", 3)}), entry(3, {changed("c", "C", {})}, true),
                              entry(2, {changed("b", "B", 1), changed("a", "A", {})}), entry(1, {changed("d", "D", 2)})};
    const auto rows = SessionDetailRules::producedNotes(conversation, history, {current});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (SessionDetailRules::Produced{u"d"_s, u"D"_s, u"Updated by this conversation"_s}));
    // This note is loaded, so its current title replaces the "B" recorded in the history. The
    // notes d and a are not loaded and keep their recorded titles.
    EXPECT_EQ(rows[1], (SessionDetailRules::Produced{u"b"_s, u"Groceries (now)"_s, u"Updated by this conversation"_s}));
    EXPECT_EQ(rows[2], (SessionDetailRules::Produced{u"a"_s, u"A"_s, u"Created by this conversation"_s}));
    // With its only change undone, a note is not listed at all, which leaves the page to its empty
    // text.
    EXPECT_TRUE(SessionDetailRules::producedNotes(conversation, {entry(1, {changed("c", "C", {})}, true)}, {}).empty());
    EXPECT_EQ(SessionDetailRules::producedEmptyText(conversation), u"This conversation has not changed any notes."_s);

    // A recording's saved note comes first, even when it is no longer loaded.
    const auto saved =
        SessionDetailRules::producedNotes(session(record, closed, true), {entry(1, {changed("n1", "Old", {})})}, {});
    // The receipt's note n1 also appears in the history as created, and it must be listed once, as
    // the saved note.
    ASSERT_EQ(saved.size(), 1u);
    // Because n1 is not among the loaded notes, a fixed text stands in for its title; the "Old"
    // from the history is not used.
    EXPECT_EQ(saved[0],
              (SessionDetailRules::Produced{u"n1"_s, u"Note no longer in this library"_s, u"Saved from this recording"_s}));
}

} // namespace
