// End to end through a real sound server: the private PulseAudio of the
// test launcher plays a spoken fixture into the sink whose monitor is the
// default input, while NativeVoiceCapture records it into a journal.
#include "CaptureTestSupport.h"
#include "PulseTestSupport.h"
#include "TestSupport.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/NativeVoiceCapture.h"
#include "VelloraCaptureIntegration/PcmLevel.h"

#include <QAudioDevice>
#include <QElapsedTimer>

#include <mutex>
#include <QMediaDevices>

namespace vellora {
namespace {

// Length and loudness are checked separately: a recording of the right duration could still be
// pure silence, and a loud one could be cut short.
TEST(MicrophonePulse, recordsSpeechPlayedIntoTheDefaultInput) {
    if (const auto missing = test::speechPlaybackMissing()) VELLORA_SKIP_MISSING(*missing);
    ASSERT_FALSE(QMediaDevices::audioInputs().isEmpty());
    EXPECT_EQ(NativeVoiceCapture::microphoneAccess(), MicrophoneAccess::allowed);

    test::TempFolder temp;
    const QString fixture = temp.file(QStringLiteral("speech.wav"));
    ASSERT_TRUE(
        test::runTool(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), fixture, QStringLiteral("A note about the garden.")}));
    // The fixture's length from its header (espeak writes one data chunk).
    const QByteArray wav = test::readAll(fixture);
    ASSERT_GT(wav.size(), 44);
    // Bytes 28 to 31 of a WAV header hold the byte rate, little-endian, and the samples start
    // after 44 header bytes. With a rate of 44,100, a file of 88,244 bytes lasts (88,244 - 44) /
    // 44,100 = 2.0 seconds.
    const double fixtureSeconds = static_cast<double>(wav.size() - 44) / (qFromLittleEndian<quint32>(wav.constData() + 28));

    const QString folder = temp.file(QStringLiteral("session"));
    const QUuid session = QUuid::createUuid();
    auto journal = std::make_shared<CaptureAudioJournal>(folder, session, QStringLiteral("en"));
    // Atomic counters let the capture call back from a thread other than the test's.
    std::atomic<int> meters{0};
    std::atomic<int> failures{0};
    NativeVoiceCapture capture(
        journal, [&](NativeVoiceCapture::Meter) { ++meters; }, [&](QString) { ++failures; });
    // Recording must be running before the player starts, or the first words would be lost and the
    // lower duration bound could fail.
    test::runTask(capture.start());

    QElapsedTimer clock;
    clock.start();
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=spk"), fixture});
    ASSERT_TRUE(test::waitUntil([&] { return player.state() == QProcess::NotRunning; }, std::chrono::seconds(10)));
    // The player's exit does not mean that its last samples have come through the monitor, so the
    // capture gets 300 ms more to deliver them before it is stopped.
    test::runEventsFor(std::chrono::milliseconds(300));
    const double elapsed = static_cast<double>(clock.elapsed()) / 1000.0;
    test::runTask(capture.stop());
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(meters.load(), 5);

    const CaptureAudioCheckpoint checkpoint = CaptureAudioJournal::readCheckpoint(folder, session, true);
    EXPECT_TRUE(checkpoint.inputClosed);
    // A monitor delivers while something plays: about the fixture's length, never more than the wall time.
    EXPECT_GT(checkpoint.duration(), fixtureSeconds * 0.8) << fixtureSeconds;
    // The capture starts before the clock and stops after it is read, so the recording may
    // slightly exceed the measured time; half a second covers both margins.
    EXPECT_LT(checkpoint.duration(), elapsed + 0.5);
    const QByteArray audio = test::readAll(folder + QStringLiteral("/source.pcm"));
    EXPECT_GT(pcm::rms16(audio), 0.01) << "the recorded speech is silent";
}

// The first input stays present throughout. The change of default alone has to end the recording,
// close the journal and report a failure.
TEST(MicrophonePulse, switchingTheDefaultInputEndsTheRecording) {
    if (const auto missing = test::soundServerMissing()) VELLORA_SKIP_MISSING(*missing);
    test::TempFolder temp;
    const QString folder = temp.file(QStringLiteral("session"));
    const QUuid session = QUuid::createUuid();
    auto journal = std::make_shared<CaptureAudioJournal>(folder, session, QStringLiteral("en"));
    std::mutex lock;
    std::vector<QString> failures;
    NativeVoiceCapture capture(
        journal, [](NativeVoiceCapture::Meter) {},
        [&](QString sentence) {
            std::lock_guard guard(lock);
            failures.push_back(sentence);
        });
    test::runTask(capture.start());
    // A second input appears and becomes the default.
    ASSERT_TRUE(test::runTool(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                                                        QStringLiteral("master=spk.monitor"), QStringLiteral("source_name=mic2"),
                                                        QStringLiteral("source_properties=device.description=SecondMic")}));
    ASSERT_TRUE(test::runTool(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("mic2")}));
    const QString sentence = QStringLiteral("The microphone connection changed. Your saved audio is available in Sessions.");
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard guard(lock);
        return !failures.empty();
    }));
    EXPECT_EQ(failures.front(), sentence);
    // Read as soon as the failure is seen, with no further wait and before stop(), so the journal
    // must already be closed by the time the failure is reported.
    EXPECT_TRUE(CaptureAudioJournal::readCheckpoint(folder, session, true).inputClosed);
    // A stop after the failure must repeat the reported sentence as an exception, so that a caller
    // awaiting stop() does not take the recording for a normal one.
    try {
        test::runTask(capture.stop());
        ADD_FAILURE() << "the stop after a failure returned normally";
    } catch (const VoiceCaptureError& error) {
        EXPECT_EQ(error.description(), sentence);
    }
    // The sound server outlives this test, so the default source goes back to the one that other
    // tests record from.
    test::runTool(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("mic")});
}

} // namespace
} // namespace vellora
