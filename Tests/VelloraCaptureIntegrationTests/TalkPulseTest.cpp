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

#include <cmath>
#include <mutex>
#include <thread>

namespace vellora {
namespace {

TEST(TalkPulse, speechBecomesAnUtteranceAndASectionPlaysToItsEnd) {
    if (const auto missing = test::speechPlaybackMissing()) VELLORA_SKIP_MISSING(*missing);
    ASSERT_FALSE(QMediaDevices::audioInputs().isEmpty());

    test::TempFolder temp;
    const QString fixture = temp.file(QStringLiteral("speech.wav"));
    ASSERT_TRUE(
        test::runTool(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), fixture, QStringLiteral("Add milk and bread.")}));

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

// The owner of the events holds the delivery queue for a moment, as a slow
// fsync of the journal would: the microphone's reads wait behind it and the
// input is kept. A pause of thirty tap buffers.
TEST(TalkPulse, aShortPauseOfTheDeliveryKeepsTheInput) {
    if (const auto missing = test::soundServerMissing()) VELLORA_SKIP_MISSING(*missing);
    ASSERT_FALSE(QMediaDevices::audioInputs().isEmpty());
    test::TempFolder temp;
    const QString folder = temp.file(QStringLiteral("epoch"));
    const QUuid epoch = QUuid::createUuid();
    auto journal = std::make_shared<CaptureAudioJournal>(folder, epoch, QStringLiteral("en"));
    test::EventLog log;
    std::once_flag pause;
    NativeTalkAudio audio(journal, epoch, [&](const TalkAudioEvent& event) {
        std::call_once(pause, [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
        log(event);
    });
    test::runTask(audio.start());
    // The player's silence reaches the input through the sink's monitor.
    EXPECT_TRUE(test::waitUntil([&] { return log.count<TalkMeter>() >= 5; }, std::chrono::seconds(3)));
    test::runTask(audio.stop());
    EXPECT_EQ(log.count<TalkFailure>(), 0u);
}

// The sink's monitor is recorded while a tone follows a section that played
// to its end: the tone sounds from its own first frame, however long the
// player idled in between.
TEST(TalkPulse, aSectionAfterACompletedOneIsHeardWhole) {
    if (const auto missing = test::soundServerMissing()) VELLORA_SKIP_MISSING(*missing);
    ASSERT_FALSE(QMediaDevices::audioInputs().isEmpty());
    QProcess monitor;
    monitor.start(QStringLiteral("parec"),
                  {QStringLiteral("--device=spk.monitor"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                   QStringLiteral("--rate=24000"), QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    if (!monitor.waitForStarted(5'000)) VELLORA_SKIP_MISSING("parec is needed to hear the sink");
    ASSERT_TRUE(test::waitUntil([&] { return !monitor.readAllStandardOutput().isEmpty(); }, std::chrono::seconds(5)));

    test::TempFolder temp;
    const QString folder = temp.file(QStringLiteral("epoch"));
    const QUuid epoch = QUuid::createUuid();
    auto journal = std::make_shared<CaptureAudioJournal>(folder, epoch, QStringLiteral("en"));
    NativeTalkAudio audio(journal, epoch, [](const TalkAudioEvent&) {});
    test::runTask(audio.start());
    test::runTask(audio.setMuted(true)); // the microphone hears the sink: no barge-in by the tone's echo
    const QUuid generation = test::runTask(audio.beginPlaybackGeneration());
    EXPECT_EQ(test::runTask(audio.play(QByteArray(4'800, '\0'), 24'000, 1, generation)).outcome,
              TalkPlaybackReceipt::Outcome::completed);
    // The player idles longer than the tone lasts.
    test::runEventsFor(std::chrono::milliseconds(700));
    monitor.readAllStandardOutput();
    QByteArray heard;
    const TalkPlaybackReceipt tone = test::runTask(audio.play(test::tonePCM(24'000, 0.5), 24'000, 1, generation));
    EXPECT_EQ(tone.outcome, TalkPlaybackReceipt::Outcome::completed);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            heard += monitor.readAllStandardOutput();
            return heard.size() >= 36'000; // the tone and the sink's last buffer
        },
        std::chrono::seconds(5)));
    test::runTask(audio.stop());
    monitor.kill();
    monitor.waitForFinished();

    // Tenths of a second of the monitor that carry the tone (RMS 0.35).
    int loud = 0;
    for (qsizetype at = 0; at + 4'800 <= heard.size(); at += 4'800) {
        double sum = 0;
        for (qsizetype i = at; i < at + 4'800; i += 2) {
            const double value = qFromLittleEndian<qint16>(heard.constData() + i) / 32768.0;
            sum += value * value;
        }
        if (std::sqrt(sum / 2'400.0) > 0.2) ++loud;
    }
    EXPECT_GE(loud, 4) << heard.size() << " bytes heard";
}

} // namespace
} // namespace vellora
