/*
 * Checks how agent instructions are stored as a chain of numbered revisions, through a real store
 * and its tables. A save names the revision it was based on and an event identity of its own; the
 * store uses the first to detect a conflict and the second to recognise a retry. The tests run
 * from an empty library, where the default revision appears on the first read or the first
 * accepted save, through later saves, to the limits on body and identity.
 */
#include "StoreTestSupport.h"

#include "VelloraSessionCore/VoiceInstructionRevision.h"
#include "VelloraSessionCore/VoiceOrganizationError.h"

namespace vellora::test {
namespace {

// The id of revision 1. A save may name it as its base even before the row exists.
const QString kDefault = QStringLiteral("voice-instructions-default-v1");

class InstructionRevisionsTest : public StoreTest {
protected:
    // Returns the caught error, so a test can look at its kind or at its sentence.
    VoiceOrganizationError organizationError(const std::function<void()>& body) {
        return expectThrow<VoiceOrganizationError>(body);
    }
};

TEST_F(InstructionRevisionsTest, theFirstReadCreatesTheDefaultRevisionOnce) {
    // Looking a revision up by id creates nothing, not even for the default id. This has to come
    // before currentVoiceInstructions, which does create the row.
    EXPECT_EQ(organizationError([&] { store->voiceInstructions(kDefault); }).kind(), VoiceOrganizationError::Kind::missing);
    EXPECT_EQ(count("voice_instructions"), 0);
    const VoiceInstructionRevision first = store->currentVoiceInstructions();
    EXPECT_EQ(first.id, kDefault);
    EXPECT_EQ(first.revision, 1);
    EXPECT_EQ(first.automation, VoiceAutomationPolicy::automatic);
    EXPECT_EQ(first.body, VoiceInstructionRevision::defaultBody());
    EXPECT_EQ(store->currentVoiceInstructions(), first);
    EXPECT_EQ(store->voiceInstructions(kDefault), first);
}

TEST_F(InstructionRevisionsTest, savesRevisionsOnTopOfTheCurrentOne) {
    // The default revision and revision 2 are made in one transaction.
    const VoiceInstructionRevision second = store->saveVoiceInstructions(
        kDefault, QStringLiteral("s1"), QStringLiteral("  Be brief.  "), VoiceAutomationPolicy::automatic);
    EXPECT_EQ(second.revision, 2);
    // The body is kept as typed, with its surrounding spaces.
    EXPECT_EQ(second.body, QStringLiteral("  Be brief.  "));
    EXPECT_EQ(second.id.size(), 36);
    EXPECT_EQ(count("voice_instructions"), 2);

    // A new policy with an unchanged body is still a new revision.
    const VoiceInstructionRevision policy =
        store->saveVoiceInstructions(second.id, QStringLiteral("s2"), second.body, VoiceAutomationPolicy::review);
    EXPECT_EQ(policy.revision, 3);
    EXPECT_EQ(policy.body, second.body);

    // Same body and policy: the current revision, no new row, but the event is kept.
    const VoiceInstructionRevision same =
        store->saveVoiceInstructions(policy.id, QStringLiteral("s3"), policy.body, VoiceAutomationPolicy::review);
    EXPECT_EQ(same, policy);
    EXPECT_EQ(count("voice_instructions"), 3);
    // Rows and events count different things: the rows are the default, second and policy, while
    // the events are s1, s2 and s3. The default has no event, and s3 has no row of its own.
    EXPECT_EQ(count("voice_instruction_events"), 3);

    // A retry after later saves replays its first result, before the conflict check.
    EXPECT_EQ(store->saveVoiceInstructions(kDefault, QStringLiteral("s1"), QStringLiteral("  Be brief.  "),
                                           VoiceAutomationPolicy::automatic),
              second);
    // Event s1 with another body is neither a retry nor a conflict. The base is long out of date
    // here too, yet the error is reusedIdentity, so the identity is compared first.
    EXPECT_EQ(organizationError([&] {
                  store->saveVoiceInstructions(kDefault, QStringLiteral("s1"), QStringLiteral("other"),
                                               VoiceAutomationPolicy::automatic);
              }).kind(),
              VoiceOrganizationError::Kind::reusedIdentity);
    // A fresh event based on the second revision while the third is current: this one reaches the
    // conflict check and adds no row.
    const auto conflict = organizationError([&] {
        store->saveVoiceInstructions(second.id, QStringLiteral("s4"), QStringLiteral("late"), VoiceAutomationPolicy::automatic);
    });
    EXPECT_EQ(conflict.description(), QStringLiteral("Agent instructions changed in another window. Reload them before saving."));
    EXPECT_EQ(count("voice_instructions"), 3);
}

TEST_F(InstructionRevisionsTest, bodyAndIdentityBounds) {
    const QString sentence = QStringLiteral("Agent instructions must contain text and fit within 16 KiB.");
    // Whitespace alone counts as no text.
    EXPECT_EQ(organizationError([&] {
                  store->saveVoiceInstructions(kDefault, QStringLiteral("e"), QStringLiteral("\t\n"),
                                               VoiceAutomationPolicy::automatic);
              }).description(),
              sentence);
    // One byte above the limit of 16 × 1024 = 16384.
    EXPECT_EQ(organizationError([&] {
                  store->saveVoiceInstructions(kDefault, QStringLiteral("e"), QString(16385, QLatin1Char('a')),
                                               VoiceAutomationPolicy::automatic);
              }).description(),
              sentence);
    EXPECT_EQ(organizationError([&] {
                  store->saveVoiceInstructions(kDefault, QString(201, QLatin1Char('e')), QStringLiteral("x"),
                                               VoiceAutomationPolicy::automatic);
              }).description(),
              QStringLiteral("A valid operation, note or source identity is required."));
    // Refused saves leave the table empty; the default revision is not created on their behalf
    // either.
    EXPECT_EQ(count("voice_instructions"), 0);
    // The limit counts UTF-8 bytes and includes its end: 8192 characters of two bytes each make
    // exactly 16384. Event "e" is still free, because a refused save does not use up its identity.
    // The result is revision 2, as the default is made first.
    EXPECT_EQ(
        store
            ->saveVoiceInstructions(kDefault, QStringLiteral("e"), QString(8192, QChar(0x00E9)), VoiceAutomationPolicy::automatic)
            .revision,
        2);
}

} // namespace
} // namespace vellora::test
