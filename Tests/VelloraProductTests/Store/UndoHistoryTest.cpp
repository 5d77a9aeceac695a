/*
 * Applies batches of note operations through the fixture's store, undoes them, and reads the
 * notes, receipts and history pages back. A batch and its undo each carry a caller-chosen identity
 * within one session, and a repeated undo identity is answered from the first receipt. Revisions
 * tie the parts together: applying and undoing both move a note forward, and an undo goes ahead
 * while the batch's notes are still as the batch left them. Refusals arrive as
 * VoiceOrganizationError and are compared by kind or by sentence.
 */
#include "OrganizationTestSupport.h"

namespace vellora::test {
namespace {

// History is read downwards from an exclusive sequence bound, so the largest value starts a read
// at the newest entry.
constexpr qint64 kFirstPage = std::numeric_limits<qint64>::max();

using UndoHistoryTest = ConversationTest;

TEST_F(UndoHistoryTest, undoRestoresChangedNotesAndTrashesCreatedOnes) {
    const notes::Note target = note(QStringLiteral("t"), QStringLiteral("old"), {QStringLiteral("keep")});
    // Two operations name the target at base revision 1 and are folded into one change, which is
    // why the created note is changes[1] and not changes[2].
    const VoiceOrganizationReceipt receipt = applyBatch(
        QStringLiteral("b1"), {append("o1", target, QStringLiteral("new")),
                               VoiceNoteOperation::setLabels(QStringLiteral("o2"), target.id, 1, {QStringLiteral("other")}),
                               VoiceNoteOperation::create(QStringLiteral("c"), QStringLiteral("N"), QStringLiteral("B"), {})});
    const QString createdID = receipt.changes[1].noteID;

    const VoiceOrganizationUndoReceipt undo =
        store->undoOrganizationBatch(session.id, QStringLiteral("b1"), QStringLiteral("u1"));
    const notes::Note restored = stored(target.id);
    EXPECT_EQ(restored.bodyMarkdown, QStringLiteral("old"));
    EXPECT_EQ(restored.labels, QStringList{QStringLiteral("keep")});
    EXPECT_EQ(restored.contentHash, target.contentHash);
    // Undo writes forward: revision 1 when created, 2 after the batch, 3 after the undo, although
    // content and hash are those of revision 1 again.
    EXPECT_EQ(restored.revision, 3);
    const notes::Note trashed = stored(createdID);
    // A note the batch created is moved to the trash with its body intact, so undoing a creation
    // loses no text.
    EXPECT_TRUE(trashed.deletedAt);
    EXPECT_EQ(trashed.bodyMarkdown, QStringLiteral("B"));
    EXPECT_EQ(trashed.revision, 2);
    ASSERT_EQ(undo.changes.size(), 2u);
    EXPECT_EQ(undo.changes[0].previousRevision, 2);
    EXPECT_TRUE(undo.changes[0].operationIDs.isEmpty());

    // Repeating the same undo identity returns the stored receipt; a second identity for the same
    // batch is a new request and is refused.
    EXPECT_EQ(store->undoOrganizationBatch(session.id, QStringLiteral("b1"), QStringLiteral("u1")), undo);
    EXPECT_EQ(expectThrow<VoiceOrganizationError>([&] {
                  store->undoOrganizationBatch(session.id, QStringLiteral("b1"), QStringLiteral("u2"));
              }).kind(),
              VoiceOrganizationError::Kind::alreadyUndone);
}

TEST_F(UndoHistoryTest, undoIdentitiesServeOneBatchPerSession) {
    const notes::Note a = note(QStringLiteral("a"), QStringLiteral("x"));
    const notes::Note b = note(QStringLiteral("b"), QStringLiteral("y"));
    applyBatch(QStringLiteral("b1"), {append("o", a, QStringLiteral("1"))});
    applyBatch(QStringLiteral("b2"), {append("o", b, QStringLiteral("2"))});
    store->undoOrganizationBatch(session.id, QStringLiteral("b1"), QStringLiteral("same"));
    EXPECT_EQ(expectThrow<VoiceOrganizationError>([&] {
                  store->undoOrganizationBatch(session.id, QStringLiteral("b2"), QStringLiteral("same"));
              }).kind(),
              VoiceOrganizationError::Kind::reusedIdentity);
    EXPECT_EQ(expectThrow<VoiceOrganizationError>([&] {
                  store->undoOrganizationBatch(session.id, QStringLiteral("none"), QStringLiteral("u"));
              }).kind(),
              VoiceOrganizationError::Kind::missing);
}

TEST_F(UndoHistoryTest, anyLaterChangeOfABatchNoteRefusesTheUndo) {
    const notes::Note a = note(QStringLiteral("a"), QStringLiteral("x"));
    const notes::Note b = note(QStringLiteral("b"), QStringLiteral("y"));
    applyBatch(QStringLiteral("b1"), {append("o1", a, QStringLiteral("1")), append("o2", b, QStringLiteral("2"))});
    notes::NoteInput pin;
    // The batch's append took b from 1 to 2, so the pin must build on 2. It touches no text, yet
    // it still counts as a later change.
    pin.baseRevision = 2;
    pin.pinned = true;
    store->update(b.id, pin, std::nullopt);
    const notes::Note before = stored(a.id);
    EXPECT_EQ(expectThrow<VoiceOrganizationError>([&] {
                  store->undoOrganizationBatch(session.id, QStringLiteral("b1"), QStringLiteral("u"));
              }).description(),
              QStringLiteral("A note changed after this batch. Undo would overwrite newer work, so no notes were changed."));
    // Nobody touched a since the batch, but it keeps its appended text too: one changed note holds
    // back the undo of all of them.
    EXPECT_EQ(stored(a.id), before);
    EXPECT_EQ(count("voice_organization_undo"), 0);
}

TEST_F(UndoHistoryTest, historyPagesNewestFirstAndFiltersByNote) {
    const notes::Note a = note(QStringLiteral("a"), QStringLiteral("x"));
    const notes::Note odd = note(QStringLiteral("odd key"), QStringLiteral("x")); // a space: JSON test only
    applyBatch(QStringLiteral("b1"), {append("o", a, QStringLiteral("1"))});
    applyBatch(QStringLiteral("b2"), {append("o", odd, QStringLiteral("2"))});
    // Base revision 2, because b1 has already moved a from 1 to 2.
    applyBatch(QStringLiteral("b3"), {VoiceNoteOperation::append(QStringLiteral("o"), a.id, 2, QStringLiteral("3"))});
    store->undoOrganizationBatch(session.id, QStringLiteral("b3"), QStringLiteral("u"));

    const auto all = store->organizationHistory(std::nullopt, std::nullopt, kFirstPage, 100);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].receipt.batchID, QStringLiteral("b3"));
    EXPECT_TRUE(all[0].undo);
    EXPECT_FALSE(all[1].undo);
    // Passing the sequence of b2 leaves b2 itself out, so b1 is the one entry left.
    const auto next = store->organizationHistory(session.id, std::nullopt, all[1].sequence, 100);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].receipt.batchID, QStringLiteral("b1"));

    // The undone b3 stays in the history of a; undo marks an entry and does not remove it.
    const auto ofA = store->organizationHistory(std::nullopt, a.id, kFirstPage, 100);
    ASSERT_EQ(ofA.size(), 2u);
    EXPECT_EQ(ofA[1].receipt.batchID, QStringLiteral("b1"));
    const auto ofOdd = store->organizationHistory(std::nullopt, odd.id, kFirstPage, 100);
    ASSERT_EQ(ofOdd.size(), 1u);
    EXPECT_EQ(ofOdd[0].receipt.batchID, QStringLiteral("b2"));

    // The undone batch no longer counts; b1 and b2 still stand.
    EXPECT_EQ(store->organizationChangedNoteCounts().value(session.id), 2);

    // Limits 0 and 101 and a bound of 0 share one refusal sentence, so the bound has to be
    // positive as well.
    for (auto [before, limit] : {std::pair<qint64, qint64>{kFirstPage, 0}, {kFirstPage, 101}, {0, 10}}) {
        EXPECT_EQ(expectThrow<VoiceOrganizationError>([&] {
                      store->organizationHistory(std::nullopt, std::nullopt, before, limit);
                  }).description(),
                  QStringLiteral("Read at most 100 history entries per page."));
    }
}

} // namespace
} // namespace vellora::test
