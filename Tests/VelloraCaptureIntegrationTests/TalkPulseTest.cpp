// The talk engine over a real sound server: speech played into the default
// input becomes an utterance of the journal, and a spoken section plays
// through the sink to its end.
#include "CaptureTestSupport.h"
#include "PulseTestSupport.h"
#include "TalkTestSupport.h"
#include "TestSupport.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/NativeTalkAudio.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace vellora {
namespace {

TEST(TalkPulse, speechBecomesAnUtteranceAndASectionPlaysToItsEnd) {
    if (const auto missing = test::speechPlaybackMissing()) GTEST_SKIP() << *missing;
    ASSERT_FALSE(QMediaDevices::audioInputs().isEmpty());

    test::TempFolder temp;
    const QString fixture = temp.file(QStringLiteral("speech.wav"));
    ASSERT_TRUE(test::runTool(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), fixture, QStringLiteral("Add milk and bread.")}));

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
