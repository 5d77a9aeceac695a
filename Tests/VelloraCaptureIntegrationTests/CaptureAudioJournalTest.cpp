/*
 * Drives a capture journal through its life in one process: creation, appends, checkpoints,
 * finishing and abandoning. The tests compare what the journal reports with the two files it
 * keeps, the growing "source.pcm" and the small "capture.json" that says how many of those bytes
 * are committed and what they hash to. Audio passes 48,000 bytes per second, so byte counts double
 * as times. A journal accepts audio until finish() or abandon(); after either, appends are refused
 * and the folder cannot be used for a new recording.
 */
#include "CaptureTestSupport.h"
#include "TestSupport.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <thread>

namespace vellora {
namespace {

using test::expectSentence;

const QString notAccepting = QStringLiteral("This recording is no longer accepting audio.");
const QString limitSentence = QStringLiteral("The recording reached its 30-minute limit. Saved audio is available in Sessions.");

// The folder path is built from temp, so temp must stay declared first; it is then also destroyed
// last.
struct JournalFolder {
    test::TempFolder temp;
    QString folder = temp.file(QStringLiteral("session"));
    QUuid session = QUuid::createUuid();

    // Reads the file anew on each call, so a test sees what is on disk now. A missing or
    // unreadable file gives an empty object.
    QJsonObject checkpoint() const {
        return QJsonDocument::fromJson(test::readAll(folder + QStringLiteral("/capture.json"))).object();
    }
    // QFileInfo reports 0 for a missing file as well as for an empty one.
    qint64 sourceSize() const { return QFileInfo(folder + QStringLiteral("/source.pcm")).size(); }
};

TEST(CaptureAudioJournal, aNewJournalCommitsAnEmptyCheckpoint) {
    JournalFolder f;
    CaptureAudioJournal journal(f.folder, f.session, QStringLiteral("en"));
    EXPECT_EQ(f.sourceSize(), 0);
    const QJsonObject cp = f.checkpoint();
    // The exact count makes an added field fail here, so the format cannot grow unnoticed.
    EXPECT_EQ(cp.size(), 6);
    EXPECT_EQ(cp.value(QStringLiteral("version")).toInt(), 1);
    EXPECT_EQ(cp.value(QStringLiteral("sessionID")).toString(), f.session.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(cp.value(QStringLiteral("language")).toString(), QStringLiteral("en"));
    EXPECT_EQ(cp.value(QStringLiteral("bytes")).toInteger(), 0);
    // With nothing recorded the digest is that of zero bytes, not an empty string, so a reader can
    // check it like any other.
    EXPECT_EQ(cp.value(QStringLiteral("sha256")).toString(), test::sha256Hex(QByteArray()));
    EXPECT_FALSE(cp.value(QStringLiteral("inputClosed")).toBool());
    // One line, no pretty printing.
    EXPECT_FALSE(test::readAll(f.folder + QStringLiteral("/capture.json")).contains('\n'));
}

TEST(CaptureAudioJournal, checkpointsFollowEachFurtherSecond) {
    JournalFolder f;
    CaptureAudioJournal journal(f.folder, f.session, QStringLiteral("auto"));
    const QByteArray audio = test::patternPCM(48'000 * 3);
    // One sample short of a second: 47,998 bytes leave the first checkpoint, at 0 bytes, in place.
    // The next two bytes reach 48,000 and bring the second checkpoint.
    journal.append(audio.first(47'998));
    EXPECT_EQ(f.checkpoint().value(QStringLiteral("bytes")).toInteger(), 0);
    journal.append(audio.sliced(47'998, 2));
    EXPECT_EQ(f.checkpoint().value(QStringLiteral("bytes")).toInteger(), 48'000);
    EXPECT_EQ(f.checkpoint().value(QStringLiteral("sha256")).toString(), test::sha256Hex(audio.first(48'000)));
    EXPECT_EQ(journal.checkpointCount(), 2);

    JournalFolder g;
    CaptureAudioJournal big(g.folder, g.session, QStringLiteral("en"));
    // Two seconds in one append give one checkpoint at the end of the chunk, not one per second
    // crossed.
    big.append(audio.first(96'000));
    EXPECT_EQ(big.checkpointCount(), 2); // the first one and one at 96,000
    EXPECT_EQ(g.checkpoint().value(QStringLiteral("bytes")).toInteger(), 96'000);
}

TEST(CaptureAudioJournal, oddChunksAndTheLimitAreRefusedWithoutEndingTheJournal) {
    JournalFolder f;
    CaptureAudioJournal journal(f.folder, f.session, QStringLiteral("en"));
    // An odd length would split a 16-bit sample. It is refused with the same sentence as the
    // limit, and the journal stays open for the append that follows.
    expectSentence([&] { journal.append(QByteArray(3, '\1')); }, limitSentence);
    journal.append(QByteArray(4, '\1'));
    // An empty chunk is accepted and changes nothing.
    journal.append(QByteArray());
    EXPECT_EQ(journal.appendedBytes(), 4);

    // Bring the total to 86,399,000 cheaply with one large chunk.
    journal.append(QByteArray(86'399'000 - 4, '\0'));
    // 86,399,000 + 2,000 would pass the limit of 86,400,000. The chunk is refused whole, so the
    // 1,000 bytes that follow still fit and land exactly on the limit.
    expectSentence([&] { journal.append(QByteArray(2'000, '\0')); }, limitSentence);
    journal.append(QByteArray(1'000, '\0'));
    EXPECT_EQ(journal.appendedBytes(), CaptureAudioJournal::maximumBytes);
    journal.finish();
    EXPECT_EQ(f.checkpoint().value(QStringLiteral("bytes")).toInteger(), CaptureAudioJournal::maximumBytes);
}

TEST(CaptureAudioJournal, aFolderWithARecordingIsNeverJournaledAgain) {
    JournalFolder f;
    // Held by pointer so that the same journal can be tested while open, after finishing, and then
    // be destroyed before the second half.
    auto open = std::make_unique<CaptureAudioJournal>(f.folder, f.session, QStringLiteral("en"));
    open->append(test::patternPCM(100));
    const auto again = [&] { CaptureAudioJournal(f.folder, f.session, QStringLiteral("en")); };
    const QString sentence = QStringLiteral("This session already contains a recording. Recover it from Sessions.");
    expectSentence(again, sentence); // open
    open->finish();
    expectSentence(again, sentence); // finished
    EXPECT_EQ(f.sourceSize(), 100);
    open.reset();

    JournalFolder g;
    CaptureAudioJournal abandoned(g.folder, g.session, QStringLiteral("en"));
    // Abandoning before any audio still leaves the folder taken, because the checkpoint written at
    // creation exists.
    abandoned.abandon();
    expectSentence([&] { CaptureAudioJournal(g.folder, g.session, QStringLiteral("en")); }, sentence);
}

TEST(CaptureAudioJournal, finishClosesInputAndRefusesLaterAudio) {
    JournalFolder f;
    CaptureAudioJournal journal(f.folder, f.session, QStringLiteral("en"));
    journal.append(test::patternPCM(70'000));
    journal.finish();
    EXPECT_TRUE(f.checkpoint().value(QStringLiteral("inputClosed")).toBool());
    // Finishing commits up to the last byte written, so no uncommitted tail remains.
    EXPECT_EQ(f.checkpoint().value(QStringLiteral("bytes")).toInteger(), f.sourceSize());
    const int checkpoints = journal.checkpointCount();
    // A second finish() does nothing; it must not write another checkpoint.
    journal.finish();
    EXPECT_EQ(journal.checkpointCount(), checkpoints);
    expectSentence([&] { journal.append(QByteArray(2, '\0')); }, notAccepting);
    expectSentence([&] { journal.forceCheckpoint(); }, QStringLiteral("This recording cannot save a new audio boundary."));
    // Range digests stay available after finishing.
    EXPECT_EQ(journal.committedRangeSHA256(0, 70'000), test::sha256Hex(test::patternPCM(70'000)));
}

TEST(CaptureAudioJournal, abandonKeepsTheLastCheckpoint) {
    JournalFolder f;
    CaptureAudioJournal journal(f.folder, f.session, QStringLiteral("en"));
    const QByteArray audio = test::patternPCM(70'000);
    // Small chunks matter here: the 24th brings the total to 48,000 and commits it, and the next
    // checkpoint would be due at 96,000. The last 22,000 bytes therefore stay uncommitted, whereas
    // one 70,000-byte append would have committed them.
    for (int offset = 0; offset < 70'000; offset += 2'000) journal.append(audio.sliced(offset, 2'000));
    journal.abandon();
    EXPECT_EQ(f.checkpoint().value(QStringLiteral("bytes")).toInteger(), 48'000);
    EXPECT_FALSE(f.checkpoint().value(QStringLiteral("inputClosed")).toBool());
    // The uncommitted tail stays in the source; abandoning neither truncates it nor commits it.
    EXPECT_EQ(f.sourceSize(), 70'000);
    expectSentence([&] { journal.append(QByteArray(2, '\0')); }, notAccepting);
    journal.finish(); // closed: nothing happens
    EXPECT_FALSE(f.checkpoint().value(QStringLiteral("inputClosed")).toBool());
}

TEST(CaptureAudioJournal, committedRangesHashWhatIsOnDisk) {
    JournalFolder f;
    CaptureAudioJournal journal(f.folder, f.session, QStringLiteral("en"));
    const QByteArray audio = test::patternPCM(60'000);
    journal.append(audio);
    // The returned checkpoint is the boundary for range digests: a range may reach its byte count
    // but not pass it.
    const CaptureAudioCheckpoint forced = journal.forceCheckpoint();
    EXPECT_EQ(forced.bytes, 60'000);
    EXPECT_EQ(journal.committedRangeSHA256(0, 60'000), forced.sha256);
    EXPECT_EQ(journal.committedRangeSHA256(1'000, 3'000), test::sha256Hex(audio.sliced(1'000, 2'000)));
    const QString outside = QStringLiteral("The utterance is outside its saved audio boundary.");
    journal.append(QByteArray(10, '\0'));
    // The file now holds 60,010 bytes, so this range exists on disk, but it ends beyond the 60,000
    // committed ones and is refused.
    expectSentence([&] { journal.committedRangeSHA256(0, 60'002); }, outside);
    // An odd start would begin in the middle of a sample.
    expectSentence([&] { journal.committedRangeSHA256(1, 100); }, outside);
    // The end is exclusive, so equal bounds make an empty range, which is refused too.
    expectSentence([&] { journal.committedRangeSHA256(100, 100); }, outside);
}

TEST(CaptureAudioJournal, boundariesForcedFromAnotherThreadAlwaysVerify) {
    JournalFolder f;
    CaptureAudioJournal journal(f.folder, f.session, QStringLiteral("en"));
    const QByteArray audio = test::patternPCM(400'000);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // The audio is cut into 2,000-byte chunks so that many appends can interleave with the
        // forced checkpoints.
        for (qsizetype offset = 0; offset < audio.size(); offset += 2'000) journal.append(audio.sliced(offset, 2'000));
        done = true;
    });
    int boundaries = 0;
    // The second condition keeps the loop going when the writer finishes before any boundary with
    // audio was seen; without it the test could pass having checked nothing.
    while (!done || boundaries == 0) {
        const CaptureAudioCheckpoint cp = journal.forceCheckpoint();
        if (cp.bytes > 0) {
            ++boundaries;
            // Count and digest must belong to the same moment. If an append slipped in between
            // them, the digest would not match the first cp.bytes of the audio.
            EXPECT_EQ(cp.sha256, test::sha256Hex(audio.first(cp.bytes)));
            EXPECT_EQ(journal.committedRangeSHA256(0, cp.bytes), cp.sha256);
        }
        // Whatever was committed last is what a reader finds and can prove.
        EXPECT_GE(CaptureAudioJournal::readCheckpoint(f.folder, f.session, true).bytes, cp.bytes);
    }
    // Join before finishing: an append after finish() throws, and an exception leaving the thread
    // function would end the process.
    writer.join();
    journal.finish();
    EXPECT_EQ(CaptureAudioJournal::readCheckpoint(f.folder, f.session, true).bytes, audio.size());
}

TEST(CaptureAudioJournal, aSecondJournalOnAnOpenSourceIsRefused) {
    // A stale "source.pcm" without a checkpoint: the exclusive create fails.
    JournalFolder f;
    QDir().mkpath(f.folder);
    test::writeFile(f.folder + QStringLiteral("/source.pcm"), "");
    // Without "capture.json" the folder does not count as holding a recording, so the failure is
    // that of creating the source, with a different sentence.
    expectSentence([&] { CaptureAudioJournal(f.folder, f.session, QStringLiteral("en")); },
                   QStringLiteral("Could not create voice data. Check free space and permissions."));
    // The refused journal must not leave a checkpoint that would vouch for a source it does not
    // own.
    EXPECT_FALSE(QFileInfo::exists(f.folder + QStringLiteral("/capture.json")));
}

} // namespace
} // namespace vellora
