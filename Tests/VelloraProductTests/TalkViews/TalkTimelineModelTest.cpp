// The timeline's groups, each row's decisions, and what the list model
// tells its view when the conversation grows.
#include "TalkViewTestSupport.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <algorithm>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
using State = TalkChange::State;
using Case = VoiceCloudTool::Case;
using Icon = TalkActivityRowPresentation::Icon;
using Row = TalkActivityRowPresentation;

// The two overloads let a test write a timeline by hand as one mixed list, without going through
// CloudTalkModel::timeline.
TalkEntry entryOf(TalkLine l) { return {std::move(l)}; }
TalkEntry entryOf(TalkChange c) { return {std::move(c)}; }

// Reduces groups to their keys, so order and grouping can be compared in one step. A line's key is
// built from its own id, a run's key from the id of its first change.
QStringList keysOf(const std::vector<TalkTimelineGroup>& groups) {
    QStringList keys;
    for (const auto& group : groups) keys << group.id;
    return keys;
}

// Grouping alone, without the list model: a line closes the run before it, and consecutive changes
// share one group whatever their tool or state.
TEST(TalkTimelineGroups, RunsOfChangesGatherUnderTheLineTheyFollow) {
    const auto a = change(u"a"_s, Case::createNote, State::applied);
    const auto b = change(u"b"_s, Case::readNote, State::applied);
    const auto c = change(u"c"_s, Case::pinNote, State::running);
    const auto groups = TalkTimelineGroup::of({entryOf(line(1, VoiceTranscriptSpeaker::user, u"Hi"_s)), entryOf(a), entryOf(b),
                                               entryOf(line(2, VoiceTranscriptSpeaker::assistant, u"Done"_s)), entryOf(c)});
    EXPECT_EQ(keysOf(groups), (QStringList{u"line-1"_s, u"change-a"_s, u"line-2"_s, u"change-c"_s}));
    // Stops the test here if the run was split, because the next two lines index both changes.
    ASSERT_EQ(groups[1].changes.size(), 2u);
    EXPECT_EQ(groups[1].changes[0].id, u"a"_s);
    EXPECT_EQ(groups[1].changes[1].id, u"b"_s);

    // Changes before any line form one group keyed by the first.
    EXPECT_EQ(keysOf(TalkTimelineGroup::of({entryOf(b), entryOf(a)})), QStringList{u"change-b"_s});
    EXPECT_TRUE(TalkTimelineGroup::of({}).empty());
}

// ---- Rows ----------------------------------------------------------------------

struct RowCase : test::NamedCase {
    // The inputs of Row::of come first, in the order it takes them: the change and the three
    // flags. The remaining fields are what the row must decide from them.
    TalkChange change;
    bool live;
    bool real;
    bool canOpen;
    // Depends on the tool as well as the state: an applied search gets the read icon, an applied
    // change marked unchanged gets its own, and undoUnavailable still shows as applied.
    Icon icon;
    // In this table it is false exactly where the icon is applied; running, read, unchanged,
    // undone and failed rows are all secondary.
    bool secondary;
    // The id of the note the headline itself opens. One note on an applied write goes here; with
    // three notes it stays empty and each gets a link instead.
    std::optional<QString> opens;
    int links;
    // Needs a live conversation, a known tool and a note that was written, and no undo already
    // under way. The two flags about opening notes do not affect it: fixedPicture and noOpenAction
    // keep their undo.
    bool undo;
};

// Takes the change by value and returns the edited copy, so a table row can set a field that
// change() has no parameter for within a single expression.
TalkChange with(TalkChange c, const std::function<void(TalkChange&)>& edit) {
    edit(c);
    return c;
}

// The two sizes that divide the cases: a single note is opened by the headline, several are opened
// by links.
const auto one = std::vector{noteRef("n1", "Garden")};
const auto three = std::vector{noteRef("n1", "Garden"), noteRef("n2", "Groceries"), noteRef("n3", "Seeds")};

class ActivityRows : public testing::TestWithParam<RowCase> {};

TEST_P(ActivityRows, IconHeadlineNotesAndUndo) {
    const auto& c = GetParam();
    const Row row = Row::of(c.change, c.live, c.real, c.canOpen);
    EXPECT_EQ(row.icon, c.icon);
    EXPECT_EQ(row.headlineSecondary, c.secondary);
    EXPECT_EQ(row.headlineOpens, c.opens);
    EXPECT_EQ(int(row.links.size()), c.links);
    EXPECT_EQ(row.undo, c.undo);
}

// Most rows differ from appliedOneNote in one input, so a failing row points at the rule that
// input drives. appliedAfterTheEnd, for example, clears only the live flag and loses its undo but
// keeps its note.
INSTANTIATE_TEST_SUITE_P(
    Table, ActivityRows,
    testing::Values(RowCase{{"running"},
                            change(u"a"_s, Case::createNote, State::running),
                            true,
                            true,
                            true,
                            Icon::working,
                            true,
                            std::nullopt,
                            0,
                            false},
                    RowCase{{"readWithNotes"},
                            change(u"a"_s, Case::searchNotes, State::applied, three),
                            true,
                            true,
                            true,
                            Icon::read,
                            true,
                            std::nullopt,
                            0,
                            false},
                    RowCase{{"unchanged"},
                            with(change(u"a"_s, Case::pinNote, State::applied, one), [](auto& c) { c.unchanged = true; }),
                            true,
                            true,
                            true,
                            Icon::unchanged,
                            true,
                            std::nullopt,
                            0,
                            true},
                    RowCase{{"appliedOneNote"},
                            change(u"a"_s, Case::appendNote, State::applied, one),
                            true,
                            true,
                            true,
                            Icon::applied,
                            false,
                            u"n1"_s,
                            0,
                            true},
                    RowCase{{"appliedThreeNotes"},
                            change(u"a"_s, Case::addLabels, State::applied, three),
                            true,
                            true,
                            true,
                            Icon::applied,
                            false,
                            std::nullopt,
                            3,
                            true},
                    RowCase{{"appliedAfterTheEnd"},
                            change(u"a"_s, Case::appendNote, State::applied, one),
                            false,
                            true,
                            true,
                            Icon::applied,
                            false,
                            u"n1"_s,
                            0,
                            false},
                    RowCase{{"unknownToolWrote"},
                            change(u"a"_s, std::nullopt, State::applied, one),
                            true,
                            true,
                            true,
                            Icon::applied,
                            false,
                            u"n1"_s,
                            0,
                            false},
                    RowCase{{"undoUnavailable"},
                            change(u"a"_s, Case::appendNote, State::undoUnavailable, one),
                            true,
                            true,
                            true,
                            Icon::applied,
                            false,
                            u"n1"_s,
                            0,
                            false},
                    RowCase{{"undoing"},
                            with(change(u"a"_s, Case::appendNote, State::applied, one), [](auto& c) { c.undoing = true; }),
                            true,
                            true,
                            true,
                            Icon::applied,
                            false,
                            u"n1"_s,
                            0,
                            false},
                    RowCase{{"wroteNoNote"},
                            change(u"a"_s, Case::renameLabel, State::applied),
                            true,
                            true,
                            true,
                            Icon::applied,
                            false,
                            std::nullopt,
                            0,
                            false},
                    RowCase{{"undone"},
                            change(u"a"_s, Case::appendNote, State::undone, one),
                            true,
                            true,
                            true,
                            Icon::undone,
                            true,
                            std::nullopt,
                            0,
                            false},
                    RowCase{{"failedPlain"},
                            with(change(u"a"_s, Case::editNote, State::failed), [](auto& c) { c.subject.noteID = u"n9"_s; }),
                            true,
                            true,
                            true,
                            Icon::failed,
                            true,
                            std::nullopt,
                            0,
                            false},
                    RowCase{{"failedInterrupted"},
                            with(change(u"a"_s, Case::editNote, State::failed),
                                 [](auto& c) {
                                     // This flag is the difference from failedPlain, which names
                                     // the same subject note but must not offer to open it.
                                     c.interrupted = true;
                                     c.subject.noteID = u"n9"_s;
                                 }),
                            true,
                            true,
                            true,
                            Icon::failed,
                            true,
                            u"n9"_s,
                            0,
                            false},
                    RowCase{{"fixedPicture"},
                            change(u"a"_s, Case::appendNote, State::applied, one),
                            true,
                            false,
                            true,
                            Icon::applied,
                            false,
                            std::nullopt,
                            0,
                            true},
                    RowCase{{"noOpenAction"},
                            change(u"a"_s, Case::appendNote, State::applied, one),
                            true,
                            true,
                            false,
                            Icon::applied,
                            false,
                            std::nullopt,
                            0,
                            true}),
    test::caseName);

// The wording that the table leaves out: what is appended to the activity text, where the detail
// goes, and how links are titled.
TEST(ActivityRowTexts, SuffixesLinksAndDetail) {
    auto failed = change(u"a"_s, Case::trashNote, State::failed);
    // A failure has one place for its detail, the headline after the dot, so the row's own detail
    // must be empty or the text would show twice.
    failed.detail = u"The note changed since."_s;
    EXPECT_EQ(Row::of(failed, true, true, true).headline, failed.activity() + u" \u00b7 The note changed since."_s);
    EXPECT_EQ(Row::of(failed, true, true, true).detail, std::nullopt) << "a failure's detail is in its headline";

    const auto undone = change(u"b"_s, Case::appendNote, State::undone, one);
    EXPECT_EQ(Row::of(undone, true, true, true).headline, undone.activity() + u" \u00b7 Undone"_s);

    auto applied = change(u"c"_s, Case::addLabels, State::applied, three);
    // On an applied change the detail keeps its own field and is not folded into the headline.
    applied.detail = u"3 notes labelled"_s;
    const Row row = Row::of(applied, true, true, true);
    EXPECT_EQ(row.detail, u"3 notes labelled"_s);
    ASSERT_EQ(row.links.size(), 3u);
    // A link carries the note's id, its title and an opening phrase with the title in curly
    // quotes. The middle of the three is compared, which also shows that the notes keep their
    // order.
    EXPECT_EQ(row.links[1], (Row::Link{u"n2"_s, u"Groceries"_s, u"Open \u201cGroceries\u201d"_s}));

    auto untitled = change(u"d"_s, Case::editNote, State::failed);
    // An unanswered failure offers its subject note, as an interrupted one does in the table.
    untitled.unanswered = true;
    untitled.subject.noteID = u"n7"_s;
    // The change has no note references, only a subject id without a title, so the list must fall
    // back to a generic name.
    const auto notes = Row::openableNotes(untitled);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes.front().title, u"the note"_s);
}

// ---- The list model --------------------------------------------------------------

// The model's contract with its views, checked by Qt's model tester on
// every change: a broken one fails the test with the tester's complaint.
class TalkTimelineModelTest : public testing::Test {
protected:
    // Runs while the model, the tester and the spies still exist, so complaints from the whole
    // test body have been gathered by now.
    void TearDown() override {
        EXPECT_TRUE(complaints().isEmpty()) << complaints().join(u'\n').toStdString();
        // The handler is global to the process; without putting the old one back, later tests
        // would keep writing into this list.
        qInstallMessageHandler(previous);
    }
    // Static because the message handler is a plain function pointer and its lambda can capture
    // nothing, not even the fixture.
    static QStringList& complaints() {
        static QStringList list;
        return list;
    }
    // Initialised before the model and tester declared below it, so the handler is in place for
    // the tester's first checks. It empties the shared list first, which drops complaints left by
    // an earlier test, and keeps the old handler for TearDown.
    QtMessageHandler previous = [] {
        complaints().clear();
        return qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            // Keeps only what the model tester's logging category reports above debug level. Other
            // messages are not passed on while this handler is installed.
            if (type != QtDebugMsg && qstrcmp(context.category, "qt.modeltest") == 0) complaints() << text;
        });
    }();
    // Feeds the model a whole conversation each time, never a difference; finding what changed
    // since the last call is the model's work and what these tests watch.
    void show(const std::vector<TalkLine>& lines, const std::vector<TalkChange>& changes,
              TalkTimelineModel::Flags flags = {true, true, true}) {
        // The timeline places each change after the line it names, so the order of the two vectors
        // does not by itself decide where a change appears.
        model.setEntries(CloudTalkModel::timeline(lines, changes), flags);
    }
    QStringList keys() const { return keysOf(model.groups()); }

    TalkTimelineModel model;
    // Must follow the model, whose address it takes. Warning mode makes it log a broken contract
    // and carry on, so TearDown can report all complaints of a test together.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Warning};
    // The spies listen from construction, so they also count the first fill. Tests clear a spy
    // when they want to count only the next step.
    QSignalSpy inserted{&model, &QAbstractItemModel::rowsInserted};
    QSignalSpy removed{&model, &QAbstractItemModel::rowsRemoved};
    QSignalSpy changedRows{&model, &QAbstractItemModel::dataChanged};
    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};
};

TEST_F(TalkTimelineModelTest, AGrowingLineIsOneChangeOfItsRow) {
    std::vector<TalkLine> lines{line(1, VoiceTranscriptSpeaker::user, u"Hello"_s),
                                line(2, VoiceTranscriptSpeaker::assistant, u"Hi"_s)};
    std::vector<TalkChange> changes{change(u"a"_s, Case::createNote, State::running, {}, 1)};
    show(lines, changes);
    EXPECT_EQ(keys(), (QStringList{u"line-1"_s, u"change-a"_s, u"line-2"_s}));
    // Drops the insertions of the first fill. The dataChanged spy is not cleared, so its count of
    // 1 below also requires that the first fill reported no changed rows.
    inserted.clear();

    // The line keeps its id and so its key; only its text grows, which must be an update in place
    // and not a removal and an insertion.
    lines.back().append(u" there"_s);
    show(lines, changes);
    ASSERT_EQ(changedRows.count(), 1);
    // The first and second signal arguments are the corners of the changed range; both being 2
    // means no neighbouring row is redrawn.
    EXPECT_EQ(changedRows.at(0).at(0).toModelIndex().row(), 2);
    EXPECT_EQ(changedRows.at(0).at(1).toModelIndex().row(), 2);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(model.data(model.index(2), TalkTimelineModel::TextRole).toString(), u"Hi there"_s);

    // Nothing new: nothing told.
    changedRows.clear();
    // Setting equal entries again must stay silent, or views would redraw for nothing each time
    // the conversation is set.
    show(lines, changes);
    EXPECT_EQ(changedRows.count(), 0);

    // A change that moves on changes its group only; a new line is one insertion.
    changes.front().state = State::applied;
    // An empty line still gets a row: it reports itself as a placeholder and shows an ellipsis as
    // its text.
    lines.push_back(line(3, VoiceTranscriptSpeaker::user, QString()));
    show(lines, changes);
    ASSERT_EQ(changedRows.count(), 1);
    // Row 1 is change-a: its group is keyed by id, so moving from running to applied leaves the
    // row where it was.
    EXPECT_EQ(changedRows.at(0).at(0).toModelIndex().row(), 1);
    ASSERT_EQ(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first new row, here the fourth row at the end.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 3);
    EXPECT_TRUE(model.data(model.index(3), TalkTimelineModel::PlaceholderRole).toBool());
    EXPECT_EQ(model.data(model.index(3), TalkTimelineModel::TextRole).toString(), u"\u2026"_s);
    EXPECT_EQ(model.data(model.index(3), TalkTimelineModel::SpeakerRole).toString(), u"You"_s);
    EXPECT_EQ(model.data(model.index(2), TalkTimelineModel::SpeakerRole).toString(), u"Vellora"_s);
    // This spy was never cleared, so the whole test must have passed without a reset.
    EXPECT_EQ(resets.count(), 0);
}

// A change may arrive after later lines are already shown; it must be inserted beside the line it
// belongs to, not appended.
TEST_F(TalkTimelineModelTest, ALateChangeIsInsertedWhereItBelongsAndAClearRemovesAll) {
    std::vector<TalkLine> lines{line(1, VoiceTranscriptSpeaker::user, u"One"_s),
                                line(2, VoiceTranscriptSpeaker::assistant, u"Two"_s)};
    show(lines, {});
    inserted.clear();
    show(lines, {change(u"late"_s, Case::readNote, State::applied, {}, 1)});
    EXPECT_EQ(keys(), (QStringList{u"line-1"_s, u"change-late"_s, u"line-2"_s}));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    EXPECT_EQ(resets.count(), 0);

    show({}, {});
    EXPECT_EQ(model.count(), 0);
    // All three rows must go in one rowsRemoved signal; nothing earlier in the test may have
    // removed a row.
    EXPECT_EQ(removed.count(), 1);
}

// Whether a row can be undone depends on the flags, not just on the entries, so a change of flags
// alone has to reach the view.
TEST_F(TalkTimelineModelTest, TheEndOfLiveRedrawsTheRowsWithoutTheirUndo) {
    const std::vector<TalkLine> lines{line(1, VoiceTranscriptSpeaker::user, u"Add milk"_s)};
    const std::vector<TalkChange> changes{change(u"a"_s, Case::appendNote, State::applied, {noteRef("n1", "Groceries")}, 1)};
    show(lines, changes, {true, true, true});
    auto rows = model.data(model.index(1), TalkTimelineModel::RowsRole).toList();
    // Row 1 is the change group; its rows come back as a list of maps, one for each change, read
    // by string keys.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.front().toMap().value(u"undo"_s).toBool());
    changedRows.clear();
    // The entries are the same as before and only the first flag is cleared. A model that compared
    // entries alone would report nothing here and leave a stale undo on screen.
    show(lines, changes, {false, true, true});
    ASSERT_EQ(changedRows.count(), 1);
    rows = model.data(model.index(1), TalkTimelineModel::RowsRole).toList();
    EXPECT_FALSE(rows.front().toMap().value(u"undo"_s).toBool());
    // Opening the note is still offered: the end of the live conversation takes away the undo and
    // nothing else checked here.
    EXPECT_EQ(rows.front().toMap().value(u"opens"_s).toString(), u"n1"_s);
}

// Any conversation after any other: the rows are the new groups, in order,
// whatever mix of growth, insertion, removal and reordering lies between.
TEST_F(TalkTimelineModelTest, AnyNextConversationLeavesExactlyItsGroups) {
    // The test draws from a seeded generator, so a run's rounds are repeatable from its seed.
    QRandomGenerator random(trialSeed());
    // Adds the seed to the message of any assertion that fails below.
    SCOPED_TRACE(trialSeed());
    // One model lives through all rounds, so each round is a step from the previous conversation
    // to a new one, and the model tester checks the signals in between.
    for (int round = 0; round < 200; ++round) {
        std::vector<TalkLine> lines;
        std::vector<TalkChange> changes;
        // Gives 0 to 4 line ids, of which each is then skipped one time in three. Ids can
        // therefore be missing, such as 1, 3, 4, and come back in a later round.
        const int lineCount = random.bounded(5);
        for (int id = 1; id <= lineCount; ++id)
            if (random.bounded(3) != 0)
                lines.push_back(line(id, id % 2 ? VoiceTranscriptSpeaker::user : VoiceTranscriptSpeaker::assistant,
                                     QString(random.bounded(3), u'x')));
        const int changeCount = random.bounded(4);
        // Ids come from c0 to c3, few enough for the same change to return in later rounds at
        // another place or in another state. The line it follows is drawn from 0 to lineCount, so
        // it may name a line that was skipped or never existed.
        for (int c = 0; c < changeCount; ++c)
            changes.push_back(change(u"c"_s + QString::number(random.bounded(4)), Case::readNote,
                                     random.bounded(2) ? State::running : State::applied, {}, random.bounded(lineCount + 1)));
        // One identifier, one change.
        std::sort(changes.begin(), changes.end(), [](const TalkChange& a, const TalkChange& b) { return a.id < b.id; });
        // unique drops only equal neighbours, which is why the sort comes first: c2, c0, c2
        // becomes c0, c2. Duplicate ids could otherwise give two groups the same key.
        changes.erase(
            std::unique(changes.begin(), changes.end(), [](const TalkChange& a, const TalkChange& b) { return a.id == b.id; }),
            changes.end());
        // After the sort the changes would always come in rising id order; turning them round in
        // about half the rounds lets groups swap places.
        if (random.bounded(2)) std::reverse(changes.begin(), changes.end());
        const TalkTimelineModel::Flags flags{random.bounded(2) == 1, true, true};
        show(lines, changes, flags);
        // Uses the same timeline and grouping functions as the model's input, so this checks how
        // the model moves its rows, not whether the grouping is right.
        const QStringList expected = keysOf(TalkTimelineGroup::of(CloudTalkModel::timeline(lines, changes)));
        QStringList rows;
        // Reads the keys through rowCount and data, as a view would, and not from the model's
        // stored groups.
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.data(model.index(row), TalkTimelineModel::KeyRole).toString();
        // Ends the test at the first wrong round, since later rounds would start from rows that
        // are already wrong.
        ASSERT_EQ(rows, expected) << "round " << round;
    }
}

} // namespace
} // namespace vellora::test
