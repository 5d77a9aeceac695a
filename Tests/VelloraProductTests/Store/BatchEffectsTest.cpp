// What each note operation of a batch does to one note, and what undoing the
// batch gives back, as a table.
#include "OrganizationTestSupport.h"
#include "TestCases.h"

namespace vellora::test {
namespace {

// One table row. The operations are a function because the note's id and revision exist only once
// the test has stored it. In a refused row the test reads only the error sentence, so
// expectedLabels and changed have no effect there.
struct EffectCase : test::NamedCase {
    const char* body;
    QStringList labels;
    // Operations on the note (its id and revision filled in by the test).
    std::function<std::vector<VoiceNoteOperation>(const QString& id, qint64 revision)> operations;
    const char* expectedBody; // nullptr: refused
    QStringList expectedLabels;
    bool changed;      // listed in the receipt
    const char* error; // the sentence when refused
};

// WithParamInterface adds just the row, because ConversationTest already brings the gtest base
// class; TestWithParam would bring it in a second time.
class BatchEffectsTest : public ConversationTest, public ::testing::WithParamInterface<EffectCase> {};

// Stores the row's note, applies its operations as one batch, then either checks the refusal and
// stops, or checks the result and undoes it.
TEST_P(BatchEffectsTest, appliesAndUndoes) {
    const EffectCase& row = GetParam();
    const notes::Note before = note(QStringLiteral("n"), QString::fromUtf8(row.body), row.labels);
    const auto operations = row.operations(before.id, before.revision);
    // A refusal must leave no trace: the note equals its earlier copy in full and no batch row is
    // kept. In the overlappingPassage row "aa" occurs in "aaa" at positions 0 and 1, so
    // overlapping matches count as two and the passage is ambiguous.
    if (!row.expectedBody) {
        const auto error = expectThrow<VoiceOrganizationError>([&] { applyBatch(QStringLiteral("b"), operations); });
        EXPECT_EQ(error.description(), QString::fromUtf8(row.error));
        EXPECT_EQ(stored(before.id), before);
        EXPECT_EQ(count("voice_organization_batches"), 0);
        return;
    }
    const VoiceOrganizationReceipt receipt = applyBatch(QStringLiteral("b"), operations);
    const notes::Note after = stored(before.id);
    EXPECT_EQ(after.bodyMarkdown, QString::fromUtf8(row.expectedBody));
    EXPECT_EQ(after.labels, row.expectedLabels);
    // The receipt lists notes, not operations: twoAppends sends two operations and still expects
    // one change. A batch that leaves the note as it was succeeds with an empty list.
    EXPECT_EQ(receipt.changes.size(), row.changed ? 1u : 0u);
    // The revision rises once for the batch however many operations it holds, and stays at 1 when
    // nothing changed.
    EXPECT_EQ(after.revision, row.changed ? 2 : 1);

    store->undoOrganizationBatch(session.id, QStringLiteral("b"), QStringLiteral("undo"));
    const notes::Note undone = stored(before.id);
    EXPECT_EQ(undone.bodyMarkdown, before.bodyMarkdown);
    EXPECT_EQ(undone.labels, before.labels);
    EXPECT_EQ(undone.contentHash, before.contentHash);
    // Undo is a further save, not a rewind: text, labels and hash return to their old values while
    // the revision goes from 1 to 2 to 3. Undoing a batch that changed nothing is accepted and
    // writes no new revision.
    EXPECT_EQ(undone.revision, row.changed ? 3 : 1);
}

using Op = VoiceNoteOperation;
// A free function, so that the rows' lambdas can call it without capturing anything.
QString s(const char* text) { return QString::fromUtf8(text); }

// The first string of a row becomes part of the gtest name through caseName, so it must be unique
// in the table and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, BatchEffectsTest,
    ::testing::Values(
        EffectCase{"appendToEmptyBody",
                   "",
                   {},
                   [](const QString& id, qint64 r) { return std::vector<Op>{Op::append(s("o"), id, r, s("text"))}; },
                   "text",
                   {},
                   true,
                   nullptr},
        EffectCase{"twoAppends",
                   "old",
                   {},
                   [](const QString& id, qint64 r) {
                       // Both operations carry the revision read before the batch, although the
                       // first one already alters the text. Expecting r + 1 in the second would be
                       // refused, as the staleRevision row shows for a single operation.
                       return std::vector<Op>{Op::append(s("o1"), id, r, s("one")), Op::append(s("o2"), id, r, s("two"))};
                   },
                   "old\n\none\n\ntwo",
                   {},
                   true,
                   nullptr},
        EffectCase{"replaceThenAppend",
                   "a quick fox",
                   {},
                   [](const QString& id, qint64 r) {
                       // Operations run in order, each on the text the one before it left: "a
                       // quick fox" becomes "a slow fox", and "end" is then added after a blank
                       // line.
                       return std::vector<Op>{Op::replaceSection(s("o1"), id, r, s("quick"), s("slow")),
                                              Op::append(s("o2"), id, r, s("end"))};
                   },
                   "a slow fox\n\nend",
                   {},
                   true,
                   nullptr},
        EffectCase{"replaceDeletesAPassage",
                   "keep this, drop this",
                   {},
                   [](const QString& id, qint64 r) {
                       // An empty replacement deletes the quoted passage. The quote includes the
                       // comma and the space before "drop", so exactly "keep this" remains.
                       return std::vector<Op>{Op::replaceSection(s("o"), id, r, s(", drop this"), QString())};
                   },
                   "keep this",
                   {},
                   true,
                   nullptr},
        EffectCase{
            "replaceWithItself",
            "same",
            {},
            [](const QString& id, qint64 r) { return std::vector<Op>{Op::replaceSection(s("o"), id, r, s("same"), s("same"))}; },
            "same",
            {},
            false,
            nullptr},
        EffectCase{"sameLabelsSameOrder",
                   "x",
                   {s("a"), s("b")},
                   [](const QString& id, qint64 r) {
                       // Setting the labels the note already has, in the same order, counts as no
                       // change.
                       return std::vector<Op>{Op::setLabels(s("o"), id, r, {s("a"), s("b")})};
                   },
                   "x",
                   {s("a"), s("b")},
                   false,
                   nullptr},
        EffectCase{"labelsReordered",
                   "x",
                   {s("a"), s("b")},
                   [](const QString& id, qint64 r) {
                       // Label order is part of the note's content: the same two labels swapped
                       // make a new revision, and undo must bring the old order back.
                       return std::vector<Op>{Op::setLabels(s("o"), id, r, {s("b"), s("a")})};
                   },
                   "x",
                   {s("b"), s("a")},
                   true,
                   nullptr},
        EffectCase{"labelsCleared",
                   "x",
                   {s("a")},
                   [](const QString& id, qint64 r) { return std::vector<Op>{Op::setLabels(s("o"), id, r, {})}; },
                   "x",
                   {},
                   true,
                   nullptr},
        EffectCase{
            "overlappingPassage",
            "aaa",
            {},
            [](const QString& id, qint64 r) { return std::vector<Op>{Op::replaceSection(s("o"), id, r, s("aa"), s("b"))}; },
            nullptr,
            {},
            false,
            "The quoted section is missing or appears more than once. Reread the note before applying this correction."},
        EffectCase{"staleRevision",
                   "x",
                   {},
                   [](const QString& id, qint64 r) { return std::vector<Op>{Op::append(s("o"), id, r + 1, s("t"))}; },
                   nullptr,
                   {},
                   false,
                   "A target note changed after it was read. Reread it before applying the batch."}),
    test::caseName);

} // namespace
} // namespace vellora::test
