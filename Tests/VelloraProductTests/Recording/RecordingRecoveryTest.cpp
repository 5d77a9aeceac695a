// A recording whose process was killed is recovered by the next model from
// its journal, to the last checkpoint.
#include "RecordingTestSupport.h"

#include <QProcess>
#include <csignal>

namespace vellora {
namespace {

using Phase = VoiceCaptureModel::Phase;
using test::runTask;

class RecordingRecovery : public test::RecordingFixture {};

TEST_F(RecordingRecovery, aKilledRecordingBecomesANoteOfItsAudioToTheLastCheckpoint) {
    QProcess child;
    // The child feeds 0.1 s buffers, so 3.5 makes 35 of them before it prints its line.
    child.start(QStringLiteral(VOICE_RECORDING_CHILD), {libraryFolder(), QStringLiteral("3.5")});
    ASSERT_TRUE(child.waitForStarted(10'000));
    QByteArray line;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // The line may arrive in pieces, so it is gathered until its newline. An early exit of
            // the child also ends the wait, instead of using up the 30 seconds.
            line += child.readAllStandardOutput();
            return line.endsWith('\n') || child.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(30)))
        << child.readAllStandardError().toStdString();
    ASSERT_TRUE(line.startsWith("recording ")) << line.toStdString() << child.readAllStandardError().toStdString();
    // "recording " is 10 characters long; the rest is the session id.
    const QString id = QString::fromUtf8(line.mid(10).trimmed());
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    // The signal is only sent above; waiting for the exit ensures the child no longer writes when
    // the library is read.
    ASSERT_TRUE(child.waitForFinished(10'000));

    // SIGKILL cannot be handled, so the session was never closed and still reads as capturing.
    EXPECT_EQ(store().voiceSession(id).capture, VoiceCaptureState::capturing);
    installModel();
    runTask(voice().checkModel());
    ASSERT_TRUE(voice().modelReady());
    runTask(voice().recover(store().voiceSession(id)), std::chrono::seconds(30));
    ASSERT_EQ(voice().phase(), Phase::saved) << voice().status().toStdString();
    const VoiceSession session = store().voiceSession(id);
    EXPECT_EQ(session.capture, VoiceCaptureState::inputClosed);
    ASSERT_TRUE(session.noteReceipt);
    // Checkpoints are committed every second: 3.5 s recorded, 3 s kept.
    EXPECT_TRUE(voice().transcript().contains(QStringLiteral("Heard 3.0 seconds"))) << voice().transcript().toStdString();
    // The half second after the last checkpoint is dropped, not rounded.
    EXPECT_DOUBLE_EQ(voice().seconds(), 3.0);
    const QStringList lines = log.sink->texts(DiagnosticCategory::capture);
    EXPECT_EQ(lines.filter(QStringLiteral("Record saved a note")).size(), 1);
}

} // namespace
} // namespace vellora
