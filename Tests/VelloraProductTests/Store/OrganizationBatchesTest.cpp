/*
 * Applies batches of voice note operations through applyBatch and checks the receipt, the stored
 * notes and the recorded batch row. A batch names the revision each existing note was read at and
 * the source turns that asked for the change; it is applied as a whole or refused as a whole. Its
 * id identifies its content, so the same batch can be sent again and gets the first receipt, while
 * other content under that id is an error. Refusals are told apart by message or by kind.
 */
#include "OrganizationTestSupport.h"

#include <QRegularExpression>

namespace vellora::test {
namespace {

using OrganizationBatchesTest = ConversationTest;

TEST_F(OrganizationBatchesTest, appendsAndCreatesAreAppliedAndRecorded) {
    const notes::Note target = note(QStringLiteral("t"), QStringLiteral("Groceries"));
    // The create comes first in the proposal on purpose, to show that the receipt has an order of
    // its own.
    const VoiceOrganizationReceipt receipt = applyBatch(
        QStringLiteral("b1"),
        {VoiceNoteOperation::create(QStringLiteral("c1"), QStringLiteral("New"), QStringLiteral("Body"), {QStringLiteral("x")}),
         append("o1", target, QStringLiteral("milk")), append("o2", target, QStringLiteral("eggs"))});
    ASSERT_EQ(receipt.changes.size(), 2u);
    // Existing notes first, then created ones.
    EXPECT_EQ(receipt.changes[0].noteID, target.id);
    // Two appends to one note are folded into one change: the revision goes from 1 to 2, not to 3,
    // and the change lists both operations in proposal order.
    EXPECT_EQ(receipt.changes[0].previousRevision, 1);
    EXPECT_EQ(receipt.changes[0].revision, 2);
    EXPECT_EQ(receipt.changes[0].operationIDs, (QStringList{QStringLiteral("o1"), QStringLiteral("o2")}));
    const notes::Note changed = stored(target.id);
    // Each append sets a blank line before its text, so the second lands after the first:
    // "Groceries", then "milk", then "eggs".
    EXPECT_EQ(changed.bodyMarkdown, QStringLiteral("Groceries\n\nmilk\n\neggs"));
    EXPECT_EQ(changed.contentHash, LocalNotesStore::hash(changed.bodyMarkdown));

    const VoiceChangedNote& created = receipt.changes[1];
    // The id of a created note ends in 64 lowercase hex digits. The missing previousRevision is
    // what marks the note as new in a receipt.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^local-voice-batch-[0-9a-f]{64}$")).match(created.noteID).hasMatch());
    EXPECT_FALSE(created.previousRevision);
    const notes::Note fresh = stored(created.noteID);
    EXPECT_EQ(fresh.revision, 1);
    // Compared as bytes, so the order of the keys counts as well as their values.
    EXPECT_EQ(notes::JSONValue(fresh.agentProvenanceJson).toJson(),
              QByteArray("{\"batchId\":\"b1\",\"instructionRevision\":\"voice-instructions-default-v1\",\"sessionId\":\"")
                  + session.id.toUtf8() + "\",\"sourceItemIds\":[\"u0\"]}");
    // Snapshots follow the order of the receipt, so index 1 is the created note, which has no
    // state before the batch.
    EXPECT_EQ(scalar("SELECT json_extract(payload,'$.snapshots[1].before') IS NULL FROM voice_organization_batches"),
              QStringLiteral("1"));
}

TEST_F(OrganizationBatchesTest, theSameBatchReplaysItsReceiptAndOtherContentIsRefused) {
    addItem(QStringLiteral("u2"), VoiceTranscriptSpeaker::user, QStringLiteral("more"));
    // The body starts empty, which is the case where an append adds no blank line: the result is
    // just "milk".
    const notes::Note target = note(QStringLiteral("t"), QString());
    const auto operations = std::vector<VoiceNoteOperation>{append("o1", target, QStringLiteral("milk"))};
    const VoiceOrganizationReceipt first =
        applyBatch(QStringLiteral("b"), operations, {QStringLiteral("u2"), QStringLiteral("u0")});
    EXPECT_EQ(stored(target.id).bodyMarkdown, QStringLiteral("milk"));
    // Cancelling the capture and the note's move to revision 2 both happen before the replay. The
    // operation still names the note as first read, so checking it again would end in a conflict
    // instead of the receipt.
    apply(VoiceSessionChange::capture(VoiceCaptureState::cancelled));
    // Sources in another order are the same content; nothing is checked again.
    EXPECT_EQ(applyBatch(QStringLiteral("b"), operations, {QStringLiteral("u0"), QStringLiteral("u2")}), first);
    // Still revision 2: the replay did not append "milk" a second time.
    EXPECT_EQ(stored(target.id).revision, 2);
    EXPECT_EQ(expectThrow<VoiceOrganizationError>([&] {
                  applyBatch(QStringLiteral("b"), {append("o1", target, QStringLiteral("other"))},
                             {QStringLiteral("u0"), QStringLiteral("u2")});
              }).kind(),
              VoiceOrganizationError::Kind::reusedIdentity);
}

TEST_F(OrganizationBatchesTest, unchangedNotesAreLeftOutOfTheReceipt) {
    const notes::Note target = note(QStringLiteral("t"), QStringLiteral("aXb"), {QStringLiteral("p"), QStringLiteral("q")});
    // Both operations are valid but change nothing: the same labels in the same order, and "X"
    // replaced by itself. The batch is still recorded, with an empty receipt, and the note stays
    // at revision 1, which the next batch relies on.
    const VoiceOrganizationReceipt nothing = applyBatch(
        QStringLiteral("b1"),
        {VoiceNoteOperation::setLabels(QStringLiteral("s"), target.id, 1, {QStringLiteral("p"), QStringLiteral("q")}),
         VoiceNoteOperation::replaceSection(QStringLiteral("r"), target.id, 1, QStringLiteral("X"), QStringLiteral("X"))});
    EXPECT_TRUE(nothing.changes.empty());
    EXPECT_EQ(count("voice_organization_batches"), 1);
    EXPECT_EQ(stored(target.id), target);

    // Label order is part of the note, so the same two labels the other way round do count as a
    // change.
    const VoiceOrganizationReceipt reordered = applyBatch(
        QStringLiteral("b2"),
        {VoiceNoteOperation::setLabels(QStringLiteral("s"), target.id, 1, {QStringLiteral("q"), QStringLiteral("p")})});
    EXPECT_EQ(reordered.changes.size(), 1u);
}

TEST_F(OrganizationBatchesTest, replacingSectionNeedsExactlyOneOccurrence) {
    const QString sentence = QStringLiteral(
        "The quoted section is missing or appears more than once. Reread the note before applying this correction.");
    // "aa" occurs in "aaa" at 0 and, overlapping, at 1. A count that skips past each match would
    // find one and accept the section.
    EXPECT_EQ(errorOf<VoiceOrganizationError>(
                  [] { LocalNotesStore::replacingSection(QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("b")); }),
              sentence);
    EXPECT_EQ(errorOf<VoiceOrganizationError>(
                  [] { LocalNotesStore::replacingSection(QStringLiteral("abc"), QStringLiteral("x"), QStringLiteral("b")); }),
              sentence);
    // An empty replacement deletes the section. The quoted text includes its leading space, so a
    // single space remains between the words.
    EXPECT_EQ(LocalNotesStore::replacingSection(QStringLiteral("one two three"), QStringLiteral(" two"), QString()),
              QStringLiteral("one three"));
}

TEST_F(OrganizationBatchesTest, aRefusedBatchKeepsNothingOfItsChanges) {
    const notes::Note trashed = note(QStringLiteral("gone"), QStringLiteral("x"));
    notes::NoteInput input;
    input.baseRevision = 1;
    store->update(trashed.id, input, true);
    // The result of the update below is not assigned, so this copy keeps revision 1 while the
    // stored note goes to 2. That makes the append built from it stale.
    const notes::Note moved = note(QStringLiteral("moved"), QStringLiteral("x"));
    input.title = QStringLiteral("edited");
    store->update(moved.id, input, std::nullopt);

    // Valid by itself and placed first in both batches, so the note count at the end shows that an
    // earlier operation is not kept when a later one is refused.
    const auto create = VoiceNoteOperation::create(QStringLiteral("c"), QStringLiteral("N"), QStringLiteral("B"), {});
    EXPECT_EQ(errorOf<VoiceOrganizationError>([&] {
                  // Names revision 2, the current one, so the refusal comes from the trash and not
                  // from a stale revision.
                  applyBatch(QStringLiteral("b"),
                             {create, VoiceNoteOperation::append(QStringLiteral("a"), trashed.id, 2, QStringLiteral("t"))});
              }),
              QStringLiteral("A target note is missing or in Trash. No changes were applied."));
    EXPECT_EQ(errorOf<VoiceOrganizationError>([&] {
                  applyBatch(QStringLiteral("b"), {create, append("a", moved, QStringLiteral("t"))});
              }),
              QStringLiteral("A target note changed after it was read. Reread it before applying the batch."));
    EXPECT_EQ(count("notes"), 2);
    EXPECT_EQ(count("voice_organization_batches"), 0);
}

TEST_F(OrganizationBatchesTest, sessionInstructionsAndSourceAreChecked) {
    const auto create = VoiceNoteOperation::create(QStringLiteral("c"), QStringLiteral("N"), QStringLiteral("B"), {});
    EXPECT_EQ(errorOf<VoiceOrganizationError>([&] { applyBatch(QStringLiteral("b"), {create}, {QStringLiteral("a1")}); }),
              QStringLiteral("Note changes need a user source turn from this conversation."));
    EXPECT_EQ(errorOf<VoiceOrganizationError>([&] { applyBatch(QStringLiteral("b"), {create}, {QStringLiteral("zz")}); }),
              QStringLiteral("A referenced source turn is missing from this conversation."));
    EXPECT_EQ(errorOf<VoiceOrganizationError>([&] {
                  applyBatch(QStringLiteral("b"), {create}, {QStringLiteral("u0"), QStringLiteral("u0")});
              }),
              QStringLiteral("A change batch needs 1\u2013100 unique source turns."));
    // Canonically equivalent identities are the same source turn.
    const QString composed = QString::fromUtf8("caf\xC3\xA9");
    // As QStrings the two spellings differ, so a plain comparison would count two unique sources.
    EXPECT_EQ(errorOf<VoiceOrganizationError>([&] {
                  applyBatch(QStringLiteral("b"), {create}, {composed, composed.normalized(QString::NormalizationForm_D)});
              }),
              QStringLiteral("A change batch needs 1\u2013100 unique source turns."));

    // Passing the right instruction id is not enough. A session that has just been created is
    // refused even though it was created with that same id.
    const VoiceSession preparing = store->createVoiceSession(QUuid::createUuid(), VoiceSessionMode::talk, instructions.id);
    EXPECT_EQ(errorOf<VoiceOrganizationError>([&] {
                  store->applyOrganizationBatch(preparing.id, QStringLiteral("b"), instructions.id, {QStringLiteral("u0")},
                                                VoiceOrganizationProposal({create}), false);
              }),
              QStringLiteral("The proposal is not bound to this conversation's instructions."));
}

TEST_F(OrganizationBatchesTest, reviewPolicyNeedsAnExplicitReview) {
    useReviewPolicy();
    const auto create = VoiceNoteOperation::create(QStringLiteral("c"), QStringLiteral("N"), QStringLiteral("B"), {});
    // The review flag is left at its default here, and that is what gets refused.
    EXPECT_EQ(expectThrow<VoiceOrganizationError>([&] { applyBatch(QStringLiteral("b"), {create}); }).kind(),
              VoiceOrganizationError::Kind::reviewRequired);
    // The refused attempt did not use up the id: "b" is accepted once the review is stated.
    // json_extract yields 1 for a JSON true.
    EXPECT_EQ(applyBatch(QStringLiteral("b"), {create}, {QStringLiteral("u0")}, true).changes.size(), 1u);
    EXPECT_EQ(scalar("SELECT json_extract(payload,'$.explicitlyReviewed') FROM voice_organization_batches"), QStringLiteral("1"));
}

TEST_F(OrganizationBatchesTest, aChangedBodyMayHoldTwoMebibytes) {
    // "\n\n" and one appended byte after the stored body.
    const notes::Note fits = note(QStringLiteral("fits"), QString(2097152 - 3, QLatin1Char('a')));
    const notes::Note over = note(QStringLiteral("over"), QString(2097152 - 2, QLatin1Char('a')));
    EXPECT_EQ(applyBatch(QStringLiteral("b1"), {append("o", fits, QStringLiteral("x"))}).changes.size(), 1u);
    EXPECT_EQ(
        errorOf<VoiceOrganizationError>([&] { applyBatch(QStringLiteral("b2"), {append("o", over, QStringLiteral("x"))}); }),
        QStringLiteral("A changed note exceeds the organization size limit. Split this change."));
}

} // namespace
} // namespace vellora::test
