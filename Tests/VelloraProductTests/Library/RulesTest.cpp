/*
 * Runs tables of small cases against library rules that need no window: the steps between two
 * lists of rows, text search, note previews, the stored text size, and what the editor says about
 * a draft. A case is a struct built on NamedCase, and its suite hands one case at a time to a
 * TEST_P through GetParam, with caseName naming the run. Row changes are checked by replaying the
 * steps on a string; the other tests compare what a rule returns with what the case expects. The
 * text-size tests write a defaults file, in a temporary folder made for the test, so cases share
 * no state.
 */
#include "TestCases.h"

#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Presenters/Library/EditorSaveState.h"
#include "VelloraProduct/Presenters/Library/EditorTextSize.h"
#include "VelloraProduct/Presenters/Library/NotePreview.h"
#include "VelloraProduct/Presenters/Library/RowChanges.h"
#include "VelloraProduct/Presenters/Library/TextSearch.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// ---- Row changes -----------------------------------------------------------------

struct RowChangeCase : NamedCase {
    // A letter is the row's identity, so it may stand only once in a list: the test finds a row
    // again by its letter.
    QString before; // one letter a row
    QString after;
    std::size_t steps; // at most, with room for 3
};

class RowChangesTest : public ::testing::TestWithParam<RowChangeCase> {};

// The steps, applied in order as a view applies them, turn the former rows
// into the new ones, in as few steps as the case allows, whether found by
// places or, for lists in one order, by runs.
TEST_P(RowChangesTest, StepsTurnTheFormerRowsIntoTheNewOnes) {
    // For each former row, target holds its place in the new list, or -1 when the row is gone,
    // which is what indexOf returns for a missing letter. In "narrowed", abcdef to bcf, it is -1,
    // 0, 1, -1, -1, 2.
    const RowChangeCase& c = GetParam();
    std::vector<int> target;
    for (QChar row : c.before) target.push_back(int(c.after.indexOf(row)));
    // Lists in one order (the alphabet's) take the steps found by runs too.
    const auto sorted = [](const QString& text) { return std::is_sorted(text.begin(), text.end()); };
    std::vector<std::vector<RowChange>> ways{rowChanges(target, int(c.after.size()), 3)};
    if (sorted(c.before) && sorted(c.after)) {
        // The rank table has 128 entries, so the letters of a sorted case must be ASCII to have a
        // place in it. An empty list counts as sorted, so "fromNothing" and "toNothing" are
        // checked both ways too.
        std::vector<std::uint32_t> before, after, rank(128);
        for (QChar row : c.before) before.push_back(row.unicode());
        for (QChar row : c.after) after.push_back(row.unicode());
        // Every code is its own rank, which makes the rank order the same alphabetical order that
        // the sorted check asked for.
        for (std::uint32_t letter = 0; letter < rank.size(); ++letter) rank[letter] = letter;
        ways.push_back(orderedRowChanges(before, after, rank, 3));
    }
    for (const std::vector<RowChange>& steps : ways) {
        // The rows start over for each way, and a step works on the rows as the steps before it
        // left them, so the places in a step are not places in the former list.
        QString rows = c.before;
        for (const RowChange& step : steps) {
            switch (step.kind) {
            case RowChange::Kind::remove:
                ASSERT_LE(step.first, step.last);
                // The range includes its last row, hence the added one.
                rows.remove(step.first, step.last - step.first + 1);
                break;
            case RowChange::Kind::move: {
                // The target of a move is a gap counted while the row is still in its old place.
                // The gaps at first and first + 1 are the two beside the row itself, so a move to
                // either would change nothing.
                ASSERT_TRUE(step.to < step.first || step.to > step.first + 1) << "a move that leaves the row in place";
                const QChar moved = rows.at(step.first);
                rows.remove(step.first, 1);
                // Taking the row out shifts the rows after it down by one, so a target beyond it
                // is one less by now. In "oneMovedDown", abcde to bcdae, the row at 0 goes to gap
                // 4: without a the rows are bcde, and a goes in at 3.
                rows.insert(step.to > step.first ? step.to - 1 : step.to, moved);
                break;
            }
            case RowChange::Kind::insert:
                // The new rows are copied from the same places in the new list, so an insert is
                // right only when its first place is already the final one.
                rows.insert(step.first, c.after.mid(step.first, step.last - step.first + 1));
                break;
            }
        }
        EXPECT_EQ(rows, c.after);
        // The count is an upper bound, so a rule that finds a shorter way still passes, while one
        // that replaces the whole list for a small change does not.
        EXPECT_LE(steps.size(), c.steps);
    }
}

// In "everyOtherRowGoes" four separate rows leave, one more than the limit of three. Only a stays
// at its end, so bcdefgh goes as one block and ceg comes as one: two steps. "reversed" keeps
// neither end, so the whole list goes and comes back. "oneMovedUp" stays within the limit with two
// moves, d to the top and then e to before b.
INSTANTIATE_TEST_SUITE_P(Lists, RowChangesTest,
                         ::testing::Values(RowChangeCase{{"same"}, u"abcd"_s, u"abcd"_s, 0},
                                           RowChangeCase{{"fromNothing"}, u""_s, u"abc"_s, 1},
                                           RowChangeCase{{"toNothing"}, u"abc"_s, u""_s, 1},
                                           RowChangeCase{{"narrowed"}, u"abcdef"_s, u"bcf"_s, 2},
                                           RowChangeCase{{"widened"}, u"bcf"_s, u"abcdef"_s, 2},
                                           RowChangeCase{{"oneMovedUp"}, u"abcde"_s, u"daebc"_s, 2},
                                           RowChangeCase{{"oneMovedDown"}, u"abcde"_s, u"bcdae"_s, 1},
                                           RowChangeCase{{"movedAndNewOnTop"}, u"abcd"_s, u"xdabc"_s, 2},
                                           // Past three steps, what lies between the rows that
                                           // stay first and last goes as one block and comes as one.
                                           RowChangeCase{{"everyOtherRowGoes"}, u"abcdefgh"_s, u"aceg"_s, 2},
                                           RowChangeCase{{"reversed"}, u"abcdef"_s, u"fedcba"_s, 2},
                                           RowChangeCase{{"replacedBetweenKeptEnds"}, u"abcdefgh"_s, u"axyzh"_s, 2}),
                         caseName);

// The expected value is the index where the match starts, or -1 for no match. The starting place
// may lie beyond the end of the text.
struct FindCase : NamedCase {
    QString text;
    QString query;
    int from;
    bool backwards;
    int expected;
};

class FindInTextTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindInTextTest, LandsOnTheNextMatchWrappingRound) {
    const FindCase& c = GetParam();
    EXPECT_EQ(findInText(c.text, c.query, c.from, c.backwards), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Searches, FindInTextTest,
                         ::testing::Values(FindCase{{"forwardFromTheCaret"}, u"milk, more milk"_s, u"MILK"_s, 1, false, 11},
                                           FindCase{{"forwardWraps"}, u"milk, more milk"_s, u"milk"_s, 12, false, 0},
                                           FindCase{{"forwardPastTheEnd"}, u"milk, more milk"_s, u"milk"_s, 99, false, 0},
                                           FindCase{
                                               {"backwardStartsBeforeTheMatch"}, u"milk, more milk"_s, u"milk"_s, 11, true, 0},
                                           FindCase{{"backwardWraps"}, u"milk, more milk"_s, u"milk"_s, 0, true, 11},
                                           FindCase{{"backwardPastTheEnd"}, u"milk, more milk"_s, u"milk"_s, 99, true, 11},
                                           FindCase{{"foldsNonAsciiCase"}, u"Straße ÄRGER"_s, u"ärger"_s, 0, false, 7},
                                           FindCase{{"nothingToFind"}, u"milk"_s, u"tea"_s, 0, false, -1},
                                           FindCase{{"emptyQuery"}, u"milk"_s, u""_s, 0, false, -1}),
                         caseName);

struct PreviewCase : NamedCase {
    QString body;
    QString expected;
};

class NotePreviewTest : public ::testing::TestWithParam<PreviewCase> {};

// The first line that is not blank decides alone. When nothing is left of it once its markers are
// gone, as in "onlyMarkersThenLines", the preview is the placeholder and not the text of a later
// line.
TEST_P(NotePreviewTest, TakesTheFirstContentLineWithoutMarkers) { EXPECT_EQ(notePreview(GetParam().body), GetParam().expected); }

// The placeholder the rule returns for a body without a usable line.
const QString none = u"No additional text"_s;

// One leading marker is taken, and only with a space after it: "> - item" keeps its dash,
// "#Heading" stays whole, and neither seven signs nor a four-digit number is a marker. Indentation
// goes together with a marker but stays on plain text, as do trailing spaces. Inline, a doubled
// underscore goes even inside a word, a single one only at a word's edge: snake_case stays, and
// the closing underscore of the accented word goes while its inner one stays.
INSTANTIATE_TEST_SUITE_P(
    Bodies, NotePreviewTest,
    ::testing::Values(
        PreviewCase{{"empty"}, u""_s, none}, PreviewCase{{"blanks"}, u"  \t\n\r\n \u2028 "_s, none},
        PreviewCase{{"leadingBlankLines"}, u"\n\n   \nHello"_s, u"Hello"_s},
        PreviewCase{{"heading"}, u"## Plan for Monday"_s, u"Plan for Monday"_s},
        PreviewCase{{"sevenSigns"}, u"####### Seven"_s, u"####### Seven"_s},
        PreviewCase{{"noSpaceAfterSign"}, u"#Heading"_s, u"#Heading"_s},
        PreviewCase{{"noSpaceAfterBullet"}, u"-item"_s, u"-item"_s},
        PreviewCase{{"tickedTask"}, u"- [x] Buy milk"_s, u"Buy milk"_s},
        PreviewCase{{"openTask"}, u"* [ ] Buy milk"_s, u"Buy milk"_s}, PreviewCase{{"notATaskBox"}, u"- [y] x"_s, u"[y] x"_s},
        PreviewCase{{"parenNumber"}, u"1) first"_s, u"first"_s}, PreviewCase{{"twoDigits"}, u"12. twelfth"_s, u"twelfth"_s},
        PreviewCase{{"fourDigits"}, u"1234. x"_s, u"1234. x"_s}, PreviewCase{{"oneMarkerOnly"}, u"> - item"_s, u"- item"_s},
        PreviewCase{{"tabIndentedItem"}, u"\t- item"_s, u"item"_s},
        PreviewCase{{"indentedText"}, u"   indented text"_s, u"   indented text"_s},
        PreviewCase{{"inlineMarkers"}, u"**Bold** and _it_ and `code`"_s, u"Bold and it and code"_s},
        PreviewCase{{"innerMarkersStay"}, u"snake_case and 2*3"_s, u"snake_case and 2*3"_s},
        PreviewCase{{"dunder"}, u"__init__"_s, u"init"_s}, PreviewCase{{"doubledInsideWord"}, u"a__b"_s, u"ab"_s},
        PreviewCase{{"onlyMarkersThenLines"}, u"**\nmore text"_s, none},
        PreviewCase{{"emptyHeadingThenLines"}, u"# \nmore text"_s, none},
        PreviewCase{{"crlf"}, u"Line one\r\nLine two"_s, u"Line one"_s},
        PreviewCase{{"keepsSpaces"}, u"  plain  \nnext"_s, u"  plain  "_s},
        PreviewCase{{"unicodeDigitsAndWords"}, u"\u0663. caf\u00E9_x_"_s, u"caf\u00E9_x"_s},
        PreviewCase{{"paragraphSeparator"}, u"first\u2029second"_s, u"first"_s}),
    caseName);

struct SizeCase : NamedCase {
    QVariant stored; // invalid: nothing stored
    double expected;
};

class EditorTextSizeTest : public ::testing::TestWithParam<SizeCase> {};

// A stored number is rounded, halves upwards, and held between 13 and 20; what is no number, or
// not there, reads as 15.
TEST_P(EditorTextSizeTest, ReadsTheStoredSizeWithinItsRange) {
    // Declared before the defaults, so the defaults are destroyed first and the folder after them.
    TempFolder folder;
    auto defaults = UserDefaults::atPath(folder.file(u"defaults.json"_s));
    const QString bundle = u"com.example.vellora"_s;
    // An invalid variant is not written at all, so "nothing" tests a missing key and not a stored
    // null.
    if (GetParam().stored.isValid()) defaults->setValue(EditorTextSize::key(bundle), GetParam().stored);
    EXPECT_EQ(EditorTextSize::stored(bundle, defaults.get()), GetParam().expected);
}

// 14.5 reads as 15 and 13.4 as 13, while 12, 0 and -4 are raised to 13 and 24 is lowered to 20. 19
// passes unchanged, so the range is what counts and not a list of sizes. The string "16" is not
// converted: it gives the default of 15.
INSTANTIATE_TEST_SUITE_P(Stored, EditorTextSizeTest,
                         ::testing::Values(SizeCase{{"nothing"}, {}, 15}, SizeCase{{"sixteen"}, 16.0, 16},
                                           SizeCase{{"nineteenNotOffered"}, 19.0, 19}, SizeCase{{"twelve"}, 12.0, 13},
                                           SizeCase{{"zero"}, 0.0, 13}, SizeCase{{"negative"}, -4.0, 13},
                                           SizeCase{{"large"}, 24.0, 20}, SizeCase{{"half"}, 14.5, 15},
                                           SizeCase{{"belowHalf"}, 13.4, 13}, SizeCase{{"integer"}, 17, 17},
                                           SizeCase{{"text"}, u"16"_s, 15}),
                         caseName);

TEST(EditorTextSize, WritesTheClampedSizeAndNothingWithoutDefaults) {
    TempFolder folder;
    auto defaults = UserDefaults::atPath(folder.file(u"defaults.json"_s));
    const QString bundle = u"com.example.vellora"_s;
    EXPECT_EQ(EditorTextSize::key(bundle), u"com.example.vellora.editorTextSize"_s);
    // Storing applies the same range as reading, so the file itself holds 20 and not 25.
    EditorTextSize::store(25, bundle, defaults.get());
    EXPECT_EQ(defaults->value(EditorTextSize::key(bundle)), QVariant(20.0));
    EditorTextSize::store(12.6, bundle, defaults.get());
    EXPECT_EQ(defaults->value(EditorTextSize::key(bundle)), QVariant(13.0));
    // 13 was written just above, so 15 here shows that the default comes from having no defaults
    // to read.
    EXPECT_EQ(EditorTextSize::stored(bundle, nullptr), 15);
    EditorTextSize::store(18, bundle, nullptr); // nothing to write to
    // Halves round up. 12.4 would round to 12, and the lower bound lifts it to 13.
    EXPECT_EQ(EditorTextSize::clamped(15.5), 16);
    EXPECT_EQ(EditorTextSize::clamped(12.4), 13);
}

// The test sets the saved generation to 1, so a case with generation 1 has nothing left to save
// and one with generation 2 has an edit that is not saved yet.
struct SaveStateCase : NamedCase {
    qint64 generation;
    QString status;
    bool conflict;
    bool trashed;
    // "Saved" stands for a badge that begins with that word and a dot; other texts are compared
    // whole.
    QString badge;
    bool saveNow;
    QStringList banners; // "action: message"
    bool signInNeeded = false;
};

class EditorSaveStateTest : public ::testing::TestWithParam<SaveStateCase> {};

TEST_P(EditorSaveStateTest, BadgeLinkAndBannersFollowTheDraft) {
    const auto& row = GetParam();
    NoteDraft draft;
    // Both this time and the present moment are fixed, 2 hours, 44 minutes and 30 seconds apart,
    // so the badge does not depend on when the test runs.
    draft.base.updatedAt = u"2026-03-05T09:15:30Z"_s;
    if (row.trashed) draft.base.deletedAt = u"2026-03-06T09:15:30Z"_s;
    draft.generation = row.generation;
    draft.savedGeneration = 1;
    draft.status = row.status;
    // The conflicting version is a copy of the base, taken after the deletion time is set, so in
    // "trashAndConflict" it carries that time as well.
    if (row.conflict) draft.conflict = draft.base;
    const QDateTime now = QDateTime::fromString(u"2026-03-05T12:00:00Z"_s, Qt::ISODate);
    const auto badge = EditorSaveState::badge(draft, now, row.signInNeeded);
    // What follows the dot is not compared; the case only says that the draft counts as saved.
    if (row.badge == u"Saved"_s)
        EXPECT_TRUE(badge.text.startsWith(u"Saved \u00B7 "_s)) << badge.text.toStdString();
    else
        EXPECT_EQ(badge.text, row.badge);
    EXPECT_EQ(EditorSaveState::showsSaveNow(draft, row.signInNeeded), row.saveNow);
    QStringList banners;
    // An action and its message are joined into one string, and the lists are compared in order,
    // so the order of the banners is part of the rule: restore comes before review.
    for (const auto& b : EditorSaveState::banners(draft, row.signInNeeded)) banners << b.actionName() + u": "_s + b.message;
    EXPECT_EQ(banners, row.banners);
}

// The cases fix what wins. A conflict beats a failure and a needed sign-in; a draft that has
// caught up reads as saved even with a failed status. A failed status is split at its dash: "Not
// saved" becomes the badge and "The disk is full." the message of the retry banner, which stays
// empty when no reason is given. Save Now appears for unsaved edits that have no conflict, no
// failure and no sign-in pending.
INSTANTIATE_TEST_SUITE_P(
    Drafts, EditorSaveStateTest,
    ::testing::Values(
        SaveStateCase{{"fresh"}, 1, u"Saved"_s, false, false, u"Saved"_s, false, {}},
        SaveStateCase{{"unsaved"}, 2, u"Unsaved"_s, false, false, u"Edited"_s, true, {}},
        SaveStateCase{{"saving"}, 2, u"Saving\u2026"_s, false, false, u"Saving\u2026"_s, false, {}},
        SaveStateCase{{"failed"},
                      2,
                      u"Not saved \u2014 The disk is full."_s,
                      false,
                      false,
                      u"Not saved"_s,
                      false,
                      {u"retry: The disk is full."_s}},
        SaveStateCase{{"failedWithoutReason"}, 2, u"Not saved"_s, false, false, u"Not saved"_s, false, {u"retry: "_s}},
        SaveStateCase{{"conflictWins"},
                      2,
                      u"Not saved \u2014 x"_s,
                      true,
                      false,
                      u"Conflict"_s,
                      false,
                      {u"review: Your draft is kept. Review both versions to continue saving."_s}},
        SaveStateCase{{"trashAndConflict"},
                      2,
                      u"Conflict \u2014 draft kept"_s,
                      true,
                      true,
                      u"Conflict"_s,
                      false,
                      {u"restore: This note is in Trash. Restore it to edit."_s,
                       u"review: Your draft is kept. Review both versions to continue saving."_s}},
        SaveStateCase{{"failedButCaughtUp"}, 1, u"Not saved \u2014 x"_s, false, false, u"Saved"_s, false, {}},
        SaveStateCase{
            {"otherStatus"}, 2, u"Conflict \u2014 draft kept"_s, false, false, u"Conflict \u2014 draft kept"_s, true, {}},
        // Edited after the account was refused: the model sends nothing, so
        // the editor keeps asking for the sign-in instead of offering Save Now.
        SaveStateCase{{"editedWhileSignInNeeded"},
                      2,
                      u"Unsaved"_s,
                      false,
                      false,
                      u"Not saved"_s,
                      false,
                      {u"signIn: Sign in again to continue. Your draft is still here."_s},
                      true},
        SaveStateCase{{"cleanWhileSignInNeeded"}, 1, u"Saved"_s, false, false, u"Saved"_s, false, {}, true},
        SaveStateCase{{"conflictWhileSignInNeeded"},
                      2,
                      u"Unsaved"_s,
                      true,
                      false,
                      u"Conflict"_s,
                      false,
                      {u"review: Your draft is kept. Review both versions to continue saving."_s},
                      true}),
    caseName);

// The model's sentence on the editor of note n1: titled only by a failure
// that belongs to this note or to the whole library.
struct MessageBannerCase : NamedCase {
    QString message;
    std::optional<NoteActionFailure> failure;
    QStringList shown;            // the messages of the draft's own banners
    // An untitled banner is written as QString(), which differs from having no banner.
    std::optional<QString> title; // none: no banner
};

class EditorMessageBannerTest : public ::testing::TestWithParam<MessageBannerCase> {};

TEST_P(EditorMessageBannerTest, SaysWhatDidNotHappenOnlyOfItsOwnNote) {
    const auto& row = GetParam();
    // The draft's own banners differ only in their message here; the other fields are the same for
    // all of them.
    std::vector<EditorSaveState::Banner> shown;
    for (const QString& message : row.shown)
        shown.push_back({u"danger"_s, {}, {}, message, u"Retry Save"_s, EditorSaveState::Banner::Action::retry});
    const auto banner = EditorSaveState::messageBanner(row.message, row.failure, u"n1"_s, shown);
    // Once both sides agree on whether there is a banner, the lines below can read the banner and
    // the expected title together.
    ASSERT_EQ(banner.has_value(), row.title.has_value());
    if (!banner) return;
    EXPECT_EQ(banner->title, *row.title);
    EXPECT_EQ(banner->message, row.message);
    EXPECT_EQ(banner->button, QString()) << "nothing is offered that the toolbar does not already hold";
}

using Action = NoteActionFailure::Action;
// One sentence serves as the model's message, the failure's message and the save banner's, so the
// cases differ only in whose failure it is and what is already shown.
const QString held = u"Another program is using the local library."_s;

// A failure on n1 gets a title, one on n2 leaves the same sentence untitled, and a label rename,
// which names no note, is titled too. A sentence already in the save banner is not repeated,
// unless a failed action comes with it.
INSTANTIATE_TEST_SUITE_P(
    Messages, EditorMessageBannerTest,
    ::testing::Values(MessageBannerCase{{"none"}, QString(), std::nullopt, {}, std::nullopt},
                      MessageBannerCase{
                          {"plainSentence"}, u"Notes pagination could not continue."_s, std::nullopt, {}, QString()},
                      MessageBannerCase{{"thisNotesTrash"},
                                        held,
                                        NoteActionFailure{Action::trash, u"n1"_s, held},
                                        {},
                                        u"Couldn\u2019t move this note to Trash"_s},
                      MessageBannerCase{{"anotherNotesPin"}, held, NoteActionFailure{Action::pin, u"n2"_s, held}, {}, QString()},
                      MessageBannerCase{{"labelRename"},
                                        held,
                                        NoteActionFailure{Action::renameLabel, QString(), held},
                                        {},
                                        u"Couldn\u2019t rename the label"_s},
                      MessageBannerCase{{"saidByTheSaveBanner"}, held, std::nullopt, {held}, std::nullopt},
                      // A failed action in the save banner's words is a second failure, told.
                      MessageBannerCase{{"failedActionBesideTheSaveBanner"},
                                        held,
                                        NoteActionFailure{Action::trash, u"n1"_s, held},
                                        {held},
                                        u"Couldn\u2019t move this note to Trash"_s}),
    caseName);

} // namespace
