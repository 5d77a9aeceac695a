/*
 * Runs the journal in a separate writer process and checks what is left when that process is
 * killed, runs into a file size limit or simply keeps the journal open. Writer starts the process,
 * collects its standard output and ends it; the tests read that output to learn when the journal
 * is ready and how far it got. They then open the same folder from this process, which shows both
 * that the committed audio can be proved and that the writer's lock ends with it.
 */
#include "CaptureTestSupport.h"
#include "JournalPattern.h"
#include "TestSupport.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <random>

namespace vellora {
namespace {

using test::expectSentence;

// One writer process recording into `folder`.
class Writer {
public:
    Writer(const QString& folder, const QUuid& session, const QStringList& arguments) {
        // The path of the writer program is a macro that the build must define as a string
        // literal.
        m_process.setProgram(QStringLiteral(CAPTURE_JOURNAL_WRITER));
        m_process.setArguments(QStringList{folder, session.toString(QUuid::WithoutBraces)} + arguments);
        m_process.start();
    }
    ~Writer() {
        // An ASSERT that returns early from a test would otherwise leave the writer running, with
        // its lock and folder still in use.
        if (m_process.state() != QProcess::NotRunning) kill();
    }
    bool waitForLine(const QByteArray& line) {
        // Searches the output gathered so far, since a line may arrive in pieces or have been read
        // by an earlier call. The newline is part of the search, so a half-received line does not
        // count.
        while (!m_output.contains(QByteArray(line + '\n'))) {
            // The timeout is per wait, not for the whole call: a writer that keeps printing other
            // lines extends it.
            if (!m_process.waitForReadyRead(5'000)) return false;
            m_output += m_process.readAllStandardOutput();
        }
        return true;
    }
    void kill() {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        // Waiting ensures that the process is gone before a test looks at its files and locks.
        // What it printed before dying is collected afterwards.
        m_process.waitForFinished(5'000);
        m_output += m_process.readAllStandardOutput();
    }
    bool finish() {
        const bool done = m_process.waitForFinished(10'000);
        m_output += m_process.readAllStandardOutput();
        return done;
    }
    // Output that ends in a newline gives an empty last element, which callers have to skip.
    QList<QByteArray> lines() const { return m_output.split('\n'); }

private:
    QProcess m_process;
    QByteArray m_output;
};

TEST(JournalCrash, aKilledWriterLeavesAVerifiableCheckpointAndLosesLessThanASecond) {
    constexpr int trials = 8;
    std::mt19937 random(test::trialSeed());
    // The distribution includes both ends, hence high - 1: between(5, 150) gives 5 to 149.
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high - 1)(random); };
    int killedWhileRecording = 0;
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE(trial);
        test::TempFolder temp;
        const QString folder = temp.file(QStringLiteral("session"));
        const QUuid session = QUuid::createUuid();
        // Chunk sizes as a microphone would give them: 1,024 frames at 24 kHz and others.
        const qint64 chunk = 2 * between(200, 4'000);
        Writer writer(folder, session, {QStringLiteral("record"), QString::number(chunk)});
        ASSERT_TRUE(writer.waitForLine("ready"));
        // A random delay moves the kill to a different point of the recording in each trial.
        QThread::msleep(static_cast<unsigned long>(between(5, 150)));
        writer.kill();

        // Ends as the last number the writer printed. If the kill cut that line short, the number
        // reads smaller, which loosens the bound below but cannot make it fail.
        qint64 accepted = 0;
        for (const QByteArray& line : writer.lines())
            if (!line.isEmpty() && line != "ready") accepted = line.toLongLong();

        const CaptureAudioCheckpoint checkpoint = CaptureAudioJournal::readCheckpoint(folder, session, true);
        EXPECT_FALSE(checkpoint.inputClosed);
        // With 48,000 bytes between checkpoints, a writer that reported 100,000 accepted bytes
        // must have committed more than 52,000.
        EXPECT_GT(checkpoint.bytes, accepted - CaptureAudioJournal::checkpointInterval);
        // A checkpoint may lag behind the source but must not claim bytes the source does not
        // hold.
        EXPECT_LE(checkpoint.bytes, QFileInfo(folder + QStringLiteral("/source.pcm")).size());
        if (checkpoint.bytes >= CaptureAudioJournal::checkpointInterval) ++killedWhileRecording;

        // The dead writer's lock is gone: recovery may take the session.
        const auto lease = CaptureAudioJournal::acquireRecovery(folder);
        EXPECT_TRUE(lease->isHeld());
        // A kill before the first second leaves an empty checkpoint, which is valid but has
        // nothing to export.
        if (checkpoint.bytes == 0) continue;
        const QString wav = CaptureAudioJournal::wave(folder, session, std::nullopt);
        const QByteArray exported = test::readAll(wav);
        // A 44-byte header precedes the samples; the assertion also guards the slices below
        // against a short file.
        ASSERT_EQ(exported.size(), 44 + checkpoint.bytes);
        EXPECT_EQ(exported.first(4), QByteArrayLiteral("RIFF"));
        // Both sides depend on the stream position alone, so lost, repeated or shifted chunks
        // would show here.
        EXPECT_TRUE(exported.sliced(44) == test::patternAt(0, checkpoint.bytes));
    }
    // The kills must land in the middle of recordings, not before the first second.
    EXPECT_GE(killedWhileRecording, trials / 2);
}

TEST(JournalCrash, aFullDiskFailsTheJournalAndKeepsItsLastCheckpoint) {
    test::TempFolder temp;
    const QString folder = temp.file(QStringLiteral("session"));
    const QUuid session = QUuid::createUuid();
    // The source may grow to 100,000 bytes and the chunks are 4,800 long. Twenty chunks make
    // 96,000, the second checkpoint; the next would need 100,800 and is cut off after 4,000 bytes.
    Writer writer(folder, session, {QStringLiteral("limit"), QStringLiteral("100000"), QStringLiteral("4800")});
    ASSERT_TRUE(writer.finish());
    const QList<QByteArray> lines = writer.lines();
    // Guards the two indexed reads below.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("append:")) << lines[0].constData();
    // Finishing after the failed append fails as well, so the torn chunk never gets committed.
    EXPECT_EQ(lines[1], QByteArrayLiteral("finish:Recording storage failed. Recover its last saved checkpoint from Sessions."));

    const CaptureAudioCheckpoint checkpoint = CaptureAudioJournal::readCheckpoint(folder, session, true);
    EXPECT_EQ(checkpoint.bytes, 96'000);
    EXPECT_FALSE(checkpoint.inputClosed);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/source.pcm")).size(), 100'000); // the torn chunk lies beyond
}

TEST(JournalCrash, aJournalOpenInAnotherProcessKeepsRecoveryAndSecondJournalsOut) {
    test::TempFolder temp;
    const QString folder = temp.file(QStringLiteral("session"));
    const QUuid session = QUuid::createUuid();
    Writer writer(folder, session, {QStringLiteral("hold")});
    ASSERT_TRUE(writer.waitForLine("ready"));
    // Recovery and a new journal are refused for different reasons: recovery because the lock is
    // held, the journal because the folder already has a checkpoint.
    expectSentence(
        [&] { CaptureAudioJournal::acquireRecovery(folder); },
        QStringLiteral("This session is still recording or processing in another window. Finish it there before recovering it."));
    expectSentence([&] { CaptureAudioJournal(folder, session, QStringLiteral("en")); },
                   QStringLiteral("This session already contains a recording. Recover it from Sessions."));
    writer.kill();
    // The system drops a process's file locks when it dies, so no stale lock needs cleaning up
    // after a crash.
    EXPECT_TRUE(CaptureAudioJournal::acquireRecovery(folder)->isHeld());
}

} // namespace
} // namespace vellora
