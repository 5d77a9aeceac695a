/*
 * Checks how LocalTalkRecovery::prepare takes over an interrupted Talk conversation: it compares
 * the saved audio journals with what the store recorded, ends the epoch left open, and returns a
 * lease that holds the session's ownership and names the turns still without text. The tests build
 * epochs in a store and on disk, run prepare, then reread both. The refusal cases change a journal
 * after the store has recorded it, and expect epochs, files and ownership to be left as they were.
 */
#include "LocalTalkPartsSupport.h"
#include "HeldLibrary.h"

#include "VelloraCaptureIntegration/CaptureRecoveryLease.h"
#include "VelloraSessionCore/VoiceTalkError.h"

#include <QFile>

using namespace vellora;
using namespace vellora::test;

namespace {

const QString changedSentence = QStringLiteral("Saved Talk audio changed during recovery. No changed source was accepted.");

class LocalTalkRecoveryTest : public SavedConversationTest {
public:
    LocalTalkRecovery::Lease prepare() { return runTask(LocalTalkRecovery::prepare(*store, session.id)); }
    // A lease that prepare does return is dropped inside the lambda, so this helper does not keep
    // the ownership; failureOf then gives "<no error>" instead of a sentence.
    QString prepareFailure() {
        return failureOf([&] { prepare(); });
    }
    // Puts another, consistent journal in place of an epoch's.
    void replaceJournal(const QString& epochID, const QByteArray& audio) {
        ASSERT_TRUE(QDir(epochFolder(epochID)).removeRecursively());
        CaptureAudioJournal journal(epochFolder(epochID), QUuid::fromString(epochID), QStringLiteral("en-US"));
        journal.append(audio);
        journal.forceCheckpoint();
    }
    // Flips one byte of an epoch's saved audio in place.
    void flipAudioByte(const QString& epochID, qint64 offset) {
        QFile source(QDir(epochFolder(epochID)).filePath(QStringLiteral("source.pcm")));
        ASSERT_TRUE(source.open(QIODevice::ReadWrite));
        ASSERT_TRUE(source.seek(offset));
        const char byte = source.read(1).at(0);
        ASSERT_TRUE(source.seek(offset));
        // XOR with a nonzero value changes any byte while the file keeps its length, so the damage
        // shows in the content alone and not in the size.
        source.write(QByteArray(1, char(byte ^ 0x5a)));
    }
};

TEST_F(LocalTalkRecoveryTest, endsTheOpenEpochWithItsVerifiedJournalAndNamesTheUntranscribedTurns) {
    const Epoch first = begin(96'000);
    const VoiceTalkEpoch firstClosed = closed(first, 96'000);
    const Epoch second = begin(144'000);
    // The store committed less than the journal did before the run was lost.
    const VoiceTalkEpoch secondActive = activate(second, 48'000);
    VoiceTalkTurn waiting = store->reserveTalkAudioTurn(session.id, newID(), second.stored.id, owner, 48'000, newID());
    // Its range moves the store's checkpoint to 96,000, still behind the journal.
    const QString rangeDigest =
        QString::fromLatin1(QCryptographicHash::hash(pcm(144'000).mid(48'000, 24'000), QCryptographicHash::Sha256).toHex());
    // The range covers bytes 48,000 to 72,000, while the checkpoint sent with it covers the first
    // 96,000. Three sizes now differ: the utterance ends at 72,000, the store stands at 96,000 and
    // the journal at 144,000.
    const VoiceTalkCheckpoint committed = prefix(second.stored.id, 96'000);
    const VoiceTalkAudioRange range{48'000, 72'000, rangeDigest, committed.bytes, committed.sha256, QStringLiteral("silence")};
    waiting = store->applyTalkTurnEvent(session.id, waiting.id, newID(), waiting.revision,
                                        VoiceTalkTurnChange::audioRange(range, owner));
    ASSERT_EQ(waiting.state, VoiceTalkTurnState::transcribing);
    store->addTalkTextTurn(session.id, newID(), QStringLiteral("typed"), newID());
    // Reserved at byte 96,000 and given no range: a turn cut off before its end was known must
    // still be named by the lease.
    const VoiceTalkTurn second2 = store->reserveTalkAudioTurn(session.id, newID(), second.stored.id, owner, 96'000, newID());
    const auto filesBefore = savedFiles();

    // The task is kept so it can be looked at before the event loop turns; it would already be
    // ready here if the files had been read inside the call.
    QCoro::Task<LocalTalkRecovery::Lease> preparing = LocalTalkRecovery::prepare(*store, session.id);
    EXPECT_FALSE(preparing.isReady()) << "the files are read off the main thread";
    LocalTalkRecovery::Lease lease = runTask(std::move(preparing));

    EXPECT_EQ(lease->sessionID(), session.id);
    EXPECT_EQ(lease->turnIDs(), (QStringList{waiting.id, second2.id}));
    EXPECT_EQ(reread(firstClosed), firstClosed) << "a closed epoch is only checked";
    const VoiceTalkEpoch ended = reread(secondActive);
    EXPECT_EQ(ended.revision, secondActive.revision + 2) << "the range's checkpoint, then the end";
    EXPECT_EQ(ended.state, VoiceTalkEpochState::interrupted);
    EXPECT_EQ(ended.endReason, QStringLiteral("interrupted"));
    ASSERT_TRUE(ended.checkpoint);
    // The end takes the journal's verified size, so the store moves from 96,000 to 144,000 and
    // keeps the audio saved after its own last checkpoint.
    EXPECT_EQ(ended.checkpoint->bytes, 144'000);
    EXPECT_EQ(ended.checkpoint->sha256, second.journal->sha256);
    EXPECT_EQ(store->voiceSession(session.id).capture, VoiceCaptureState::interrupted);
    EXPECT_EQ(savedFiles(), filesBefore) << "no audio file changes";

    EXPECT_TRUE(lease->isHeld());
    EXPECT_FALSE(ownershipIsFree());
    lease->release();
    EXPECT_TRUE(ownershipIsFree());
    EXPECT_NO_THROW(lease.reset()) << "a released lease ends quietly";
}

// Ending the open epoch waits for a library another program holds on the
// store's side, not on the main thread: the window keeps turning (and here
// its turns let the other program go), and the recovery then ends it.
TEST_F(LocalTalkRecoveryTest, aLibraryHeldByAnotherProgramDoesNotStopTheWindowWhileTheEpochEnds) {
    const Epoch open = begin(48'000);
    const VoiceTalkEpoch active = activate(open, 48'000);
    const VoiceTalkTurn waiting = store->reserveTalkAudioTurn(session.id, newID(), open.stored.id, owner, 48'000, newID());
    HeldLibrary other(store->directory());
    ASSERT_TRUE(other.hold(20));

    LocalTalkRecovery::Lease lease;
    const QString failure = failureOf([&] { lease = prepare(); });
    // The other program lets go after 20 turns of the event loop; a wait on the main thread would
    // stop those turns and the library would stay held.
    EXPECT_GE(other.turns(), 20);
    EXPECT_EQ(failure, QStringLiteral("<no error>"));
    EXPECT_EQ(reread(active).state, VoiceTalkEpochState::interrupted);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->turnIDs(), QStringList{waiting.id});
    EXPECT_TRUE(lease->isHeld());
}

TEST_F(LocalTalkRecoveryTest, theLeaseReleasesTheOwnershipAtItsEnd) {
    LocalTalkRecovery::Lease lease = prepare();
    EXPECT_TRUE(lease->turnIDs().isEmpty()) << "a conversation without turns";
    EXPECT_FALSE(ownershipIsFree());
    lease.reset();
    EXPECT_TRUE(ownershipIsFree());
}

TEST_F(LocalTalkRecoveryTest, anOpenEpochWithoutCommittedAudioEndsWithoutACheckpoint) {
    // A preparing epoch whose journal was never made, and one whose journal
    // was killed before its first checkpoint: neither holds committed audio.
    const Epoch preparing = begin(std::nullopt);
    // The returned lease is dropped at the end of this statement, which frees the session for the
    // second prepare below.
    prepare();
    const VoiceTalkEpoch ended = reread(preparing.stored);
    EXPECT_EQ(ended.state, VoiceTalkEpochState::interrupted);
    EXPECT_FALSE(ended.checkpoint);

    const Epoch torn = begin(std::nullopt);
    QDir().mkpath(epochFolder(torn.stored.id));
    // Opening for writing creates an empty file, and the temporary QFile closes it at once: a
    // source exists, but no checkpoint was made for it.
    QFile(QDir(epochFolder(torn.stored.id)).filePath(QStringLiteral("source.pcm"))).open(QIODevice::WriteOnly);
    activate(torn, std::nullopt);
    prepare();
    EXPECT_EQ(reread(torn.stored).state, VoiceTalkEpochState::interrupted);
    EXPECT_FALSE(reread(torn.stored).checkpoint);
}

// Each row spoils the saved audio of the closed epoch, so that the open one
// would pass alone: nothing may be ended unless every epoch passed.
struct RefusalCase : NamedCase {
    std::function<void(LocalTalkRecoveryTest&, const LocalTalkRecoveryTest::Epoch&)> spoil;
    // How much of the closed epoch's 96,000-byte journal the store has recorded; at 48,000 the
    // second half is known to the journal alone.
    qint64 storedBytes;
    QString sentence;
};

class LocalTalkRecoveryRefusal : public LocalTalkRecoveryTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LocalTalkRecoveryRefusal, keepsEverySavedSourceAndLetsTheOwnershipGo) {
    const Epoch spoiled = begin(96'000);
    const VoiceTalkEpoch spoiledClosed = closed(spoiled, GetParam().storedBytes);
    const Epoch open = begin(48'000);
    const VoiceTalkEpoch active = activate(open, 48'000);
    GetParam().spoil(*this, spoiled);
    // Taken after the spoiling, so the comparison shows only what the recovery itself did to the
    // files.
    const auto filesBefore = savedFiles();

    EXPECT_EQ(prepareFailure(), GetParam().sentence);
    EXPECT_EQ(reread(active), active) << "the open epoch stays open";
    EXPECT_EQ(reread(spoiledClosed), spoiledClosed);
    EXPECT_EQ(savedFiles(), filesBefore);
    // A refused recovery returns no lease that could free the session later, so prepare has to let
    // it go itself.
    EXPECT_TRUE(ownershipIsFree());
}

// The rows differ in which check can notice the change. Flipping byte 60,000 with 48,000 bytes
// stored leaves the stored prefix intact, so the journal's own digest has to catch it. A replaced
// journal is consistent in itself, so only a comparison with the store's size or digest reveals
// it.
INSTANTIATE_TEST_SUITE_P(
    SavedAudio, LocalTalkRecoveryRefusal,
    ::testing::Values(
        RefusalCase{{"journalMissing"},
                    [](LocalTalkRecoveryTest& test, const auto& epoch) {
                        ASSERT_TRUE(QDir(test.epochFolder(epoch.stored.id)).removeRecursively());
                    },
                    96'000,
                    QStringLiteral("This Talk source could not be found.")},
        RefusalCase{{"byteChangedInsideTheStoredPrefix"},
                    [](LocalTalkRecoveryTest& test, const auto& epoch) { test.flipAudioByte(epoch.stored.id, 10); },
                    96'000,
                    changedSentence},
        RefusalCase{{"byteChangedOnlyInsideTheJournal"},
                    // The store holds less than the journal: the journal's
                    // own digest still guards the rest.
                    [](LocalTalkRecoveryTest& test, const auto& epoch) { test.flipAudioByte(epoch.stored.id, 60'000); },
                    48'000,
                    changedSentence},
        RefusalCase{{"journalBehindTheStore"},
                    // An older journal put back: whole, but short of the store.
                    [](LocalTalkRecoveryTest& test, const auto& epoch) { test.replaceJournal(epoch.stored.id, pcm(48'000)); },
                    96'000,
                    changedSentence},
        RefusalCase{{"otherAudioOfTheSameLength"},
                    [](LocalTalkRecoveryTest& test, const auto& epoch) { test.replaceJournal(epoch.stored.id, pcm(96'000, 3)); },
                    96'000,
                    changedSentence},
        RefusalCase{{"otherAudioUnderALongerJournal"},
                    // Whole in itself, but its first 48,000 bytes are not the stored ones.
                    [](LocalTalkRecoveryTest& test, const auto& epoch) { test.replaceJournal(epoch.stored.id, pcm(96'000, 3)); },
                    48'000,
                    changedSentence}),
    caseName);

TEST_F(LocalTalkRecoveryTest, refusesASessionItCannotOwnOrFind) {
    const Epoch open = begin(48'000);
    const VoiceTalkEpoch active = activate(open, 48'000);
    {
        // Held for this block only; it must be gone before the next checks, which expect a
        // different refusal.
        const auto elsewhere = CaptureAudioJournal::acquireSessionOwnership(sessionFolder());
        EXPECT_EQ(prepareFailure(),
                  QStringLiteral("This Talk session is active in another window. Finish it there before resuming it."));
        EXPECT_EQ(reread(active), active);
    }
    // The identifier is stored in lower case and must match exactly: the same UUID in upper case
    // finds nothing.
    EXPECT_EQ(failureOf([&] { runTask(LocalTalkRecovery::prepare(*store, session.id.toUpper())); }),
              QStringLiteral("This Talk source could not be found."));
    // This session does exist in the store, but in record mode, and gets the same answer as one
    // that cannot be found.
    const VoiceSession recording =
        store->createVoiceSession(QUuid::createUuid(), VoiceSessionMode::record, store->currentVoiceInstructions().id);
    EXPECT_EQ(failureOf([&] { runTask(LocalTalkRecovery::prepare(*store, recording.id)); }),
              QStringLiteral("This Talk source could not be found."));
}

} // namespace
