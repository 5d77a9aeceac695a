// The talk engine over a real sound server: speech played into the default
// input becomes an utterance of the journal, and a spoken section plays
// through the sink to its end.
#include "CaptureTestSupport.h"
#include "TalkTestSupport.h"
#include "TestSupport.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/NativeTalkAudio.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>

namespace vellora {
namespace {

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

TEST(TalkPulse, speechBecomesAnUtteranceAndASectionPlaysToItsEnd) {
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty())
        GTEST_SKIP() << "espeak-ng and paplay are needed to play speech";
    if (!run(QStringLiteral("pactl"), {QStringLiteral("info")})) GTEST_SKIP() << "no sound server (run through with_pulse.sh)";
    ASSERT_FALSE(QMediaDevices::audioInputs().isEmpty());

    test::TempFolder temp;
    const QString fixture = temp.file(QStringLiteral("speech.wav"));
    ASSERT_TRUE(run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), fixture, QStringLiteral("Add milk and bread.")}));

    const QString folder = temp.file(QStringLiteral("epoch"));
    const QUuid epoch = QUuid::createUuid();
    auto journal = std::make_shared<CaptureAudioJournal>(folder, epoch, QStringLiteral("en"));
    test::EventLog log;
    NativeTalkAudio audio(journal, epoch, [&](const TalkAudioEvent& event) { log(event); });
    test::runTask(audio.start());

    const QUuid generation = test::runTask(audio.beginPlaybackGeneration());
    const TalkPlaybackReceipt receipt = test::runTask(audio.play(QByteArray(24'000, '\0'), 24'000, 1, generation));
    EXPECT_EQ(receipt.outcome, TalkPlaybackReceipt::Outcome::completed);
    EXPECT_EQ(receipt.totalFrames, 12'000);

    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=spk"), fixture});
    ASSERT_TRUE(test::waitUntil([&] { return player.state() == QProcess::NotRunning; }, std::chrono::seconds(10)));
    EXPECT_TRUE(test::waitUntil([&] { return log.count<TalkAudioRange>() >= 1; }, std::chrono::seconds(3)));
    test::runTask(audio.stop());
    EXPECT_EQ(log.count<TalkFailure>(), 0u);
    ASSERT_GE(log.count<TalkSpeechStart>(), 1u);
    const TalkAudioRange range = log.all<TalkAudioRange>().front();
    EXPECT_GT(range.duration(), 0.5);
    EXPECT_EQ(CaptureAudioJournal::savedRangeSHA256(folder, epoch, range.startByte, range.endByte), range.rangeSHA256);
    EXPECT_TRUE(CaptureAudioJournal::readCheckpoint(folder, epoch, true).inputClosed);
}

} // namespace
} // namespace vellora
