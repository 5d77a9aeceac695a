/*
 * Drives NativeVoiceCapture with a synthetic microphone and checks where its results land: the
 * journal on disk, the meter and failure callbacks, and the diagnostic log. A test pushes buffers
 * from its own thread, the capture journals them and reports levels, and stop() finishes the
 * journal so that its checkpoint can be checked. Delivery runs apart from the pushing thread, so
 * several tests wait for journaled bytes or a reported failure before they look at the outcome. A
 * device change or an overrun must still leave a finished journal with the audio taken before it.
 */
#include "CaptureTestSupport.h"
#include "RecordingLogSink.h"
#include "SyntheticMicrophone.h"
#include "TestSupport.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/NativeVoiceCapture.h"

#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vellora {
namespace {

using test::audioFormat;
using test::runTask;
using test::waitUntil;

// A capture over a synthetic 24 kHz mono microphone, with its callbacks recorded.
struct CaptureRig {
    // Members are built in this order and destroyed in reverse. The folder needs temp, the journal
    // needs the folder and the session, and capture comes last so that it is gone before the lock
    // and the lists its callbacks write to.
    test::TempFolder temp;
    QString folder = temp.file(QStringLiteral("session"));
    QUuid session = QUuid::createUuid();
    std::shared_ptr<CaptureAudioJournal> journal = std::make_shared<CaptureAudioJournal>(folder, session, QStringLiteral("en"));
    test::SyntheticMicrophone microphone;
    std::mutex lock;
    std::vector<NativeVoiceCapture::Meter> meters;
    std::vector<QString> failures;
    std::function<void()> onMeterHook;
    std::unique_ptr<NativeVoiceCapture> capture;

    explicit CaptureRig(QAudioFormat format = audioFormat(24'000, 1, QAudioFormat::Int16)) : microphone(format) {
        capture = std::make_unique<NativeVoiceCapture>(
            journal,
            [this](NativeVoiceCapture::Meter meter) {
                std::function<void()> hook;
                {
                    std::lock_guard guard(lock);
                    meters.push_back(meter);
                    // Copied under the lock but called after its release: a hook that blocks, as
                    // in the ninth-buffer test, would otherwise hold the lock and stall
                    // failureCount().
                    hook = onMeterHook;
                }
                if (hook) hook();
            },
            [this](QString sentence) {
                std::lock_guard guard(lock);
                failures.push_back(sentence);
            },
            microphone.factory());
    }
    // Takes the lock because a test polls this while the failure callback may be adding to the
    // list on another thread.
    size_t failureCount() {
        std::lock_guard guard(lock);
        return failures.size();
    }
    CaptureAudioCheckpoint checkpoint() const { return CaptureAudioJournal::readCheckpoint(folder, session, true); }
};

// Every sample has the same magnitude and the sign flips from one to the next, so the RMS equals
// the amplitude: 3,277 of 32,768 is about 0.1.
QByteArray square(qint64 bytes, qint16 amplitude) {
    QByteArray out(bytes, '\0');
    for (qint64 i = 0; i + 1 < bytes; i += 2)
        qToLittleEndian<qint16>(static_cast<qint16>((i / 2) % 2 ? amplitude : -amplitude), out.data() + i);
    return out;
}

TEST(NativeVoiceCapture, journalsEveryBufferAndMetersEachTenthOfASecond) {
    CaptureRig rig;
    runTask(rig.capture->start());
    const QByteArray audio = test::patternPCM(2'048 * 30);
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(rig.microphone.push(audio.sliced(i * 2'048, 2'048)));
        // One buffer at a time, as a real input at its own pace would give them.
        ASSERT_TRUE(waitUntil([&] { return rig.journal->appendedBytes() == (i + 1) * 2'048; }));
    }
    runTask(rig.capture->stop());
    const CaptureAudioCheckpoint cp = rig.checkpoint();
    EXPECT_TRUE(cp.inputClosed);
    EXPECT_EQ(cp.bytes, audio.size());
    // The journal's audio file is raw samples without a header, so it must equal the pushed bytes
    // exactly.
    EXPECT_EQ(test::readAll(rig.folder + QStringLiteral("/source.pcm")), audio);
    EXPECT_FALSE(rig.microphone.running());

    // Reports after chunk 1 (the first), then at each chunk completing 4,800 more bytes.
    std::vector<double> seconds;
    for (const auto& meter : rig.meters) seconds.push_back(meter.seconds);
    std::vector<double> expected;
    // Starting one interval below zero makes the first chunk report. After that two more chunks
    // give only 4,096 bytes and three give 6,144, so chunks 1, 4, 7 and so on up to 28 report, ten
    // in all.
    qint64 last = -4'800;
    for (qint64 total = 2'048; total <= audio.size(); total += 2'048)
        if (total - last >= 4'800) {
            // 24,000 two-byte samples make 48,000 bytes a second, so the first report stands at
            // 2,048 / 48,000, about 0.043 s.
            expected.push_back(static_cast<double>(total) / 48'000.0);
            last = total;
        }
    EXPECT_EQ(seconds, expected);
}

TEST(NativeVoiceCapture, levelsFollowTheChunkRms) {
    test::ScopedRecordingSink recorder;
    CaptureRig rig;
    runTask(rig.capture->start());
    // Each buffer of 4,800 bytes is a full tenth of a second, so each one brings its own meter.
    rig.microphone.push(square(4'800, 32'767));
    rig.microphone.push(square(4'800, 3'277)); // RMS 0.1
    rig.microphone.push(QByteArray(4'800, '\0'));
    runTask(rig.capture->stop());
    ASSERT_EQ(rig.meters.size(), 3u);
    EXPECT_DOUBLE_EQ(rig.meters[0].level, 1.0);
    // An RMS of 0.1 must read as 0.4 while full scale reads 1.0, so the level is not the plain
    // RMS: quiet speech still moves the meter.
    EXPECT_NEAR(rig.meters[1].level, 0.4, 0.001);
    EXPECT_DOUBLE_EQ(rig.meters[2].level, 0.0);
    EXPECT_TRUE(recorder.sink->contains(
        DiagnosticCategory::capture,
        QStringLiteral("Record stopped: buffers=3 bytes=14400 seconds=0.300 peakRMS=1.000 silent=false")));
}

TEST(NativeVoiceCapture, aSilentRecordingSaysSoWhenItStops) {
    test::ScopedRecordingSink recorder;
    CaptureRig rig;
    runTask(rig.capture->start());
    // Zero samples keep the peak RMS at zero, which is what turns the silent flag in the closing
    // message to true.
    rig.microphone.push(QByteArray(4'800, '\0'));
    runTask(rig.capture->stop());
    EXPECT_TRUE(
        recorder.sink->contains(DiagnosticCategory::capture,
                                QStringLiteral("Record stopped: buffers=1 bytes=4800 seconds=0.100 peakRMS=0.000 silent=true")));
    // Only the start of the message is matched, because the session is a new random id in each rig
    // and so its hash differs from run to run.
    EXPECT_TRUE(recorder.sink->contains(DiagnosticCategory::storage, QStringLiteral("Audio journal closed: session=<hash:")));
}

TEST(NativeVoiceCapture, aRefusedMicrophoneFailsTheStartAndLeavesTheJournalOpen) {
    CaptureRig rig;
    rig.microphone.setAccess(MicrophoneAccess::denied);
    test::expectSentence([&] { runTask(rig.capture->start()); },
                         QStringLiteral("Allow microphone access in Settings to record a note."));
    // The refusal must come before the source is started, so the input is never opened.
    EXPECT_EQ(rig.microphone.starts(), 0);
    rig.journal->append(QByteArray(2, '\0')); // still open
    // A failed start does not finish the journal; stop() still has to be called for that.
    runTask(rig.capture->stop());
    EXPECT_TRUE(rig.checkpoint().inputClosed);
}

TEST(NativeVoiceCapture, aSecondStartIsRefusedAndTheRunningCaptureGoesOn) {
    CaptureRig rig;
    runTask(rig.capture->start());
    test::expectSentence([&] { runTask(rig.capture->start()); },
                         QStringLiteral("This capture has already started. Create a new session."));
    // The push returns true only while a buffer handler is installed, which shows that the refused
    // start did not tear down the first one.
    EXPECT_TRUE(rig.microphone.push(test::patternPCM(2'048)));
    runTask(rig.capture->stop());
    EXPECT_EQ(rig.checkpoint().bytes, 2'048);
}

TEST(NativeVoiceCapture, aStopWithoutAStartFinishesTheJournal) {
    test::ScopedRecordingSink recorder;
    CaptureRig rig;
    runTask(rig.capture->stop());
    // The whole list is compared, so this must be the only error logged for the capture.
    EXPECT_EQ(recorder.sink->texts(DiagnosticCategory::capture, DiagnosticLevel::error),
              QStringList{QStringLiteral("Record stopped without any microphone audio")});
    const CaptureAudioCheckpoint cp = rig.checkpoint();
    EXPECT_TRUE(cp.inputClosed);
    EXPECT_EQ(cp.bytes, 0);
}

TEST(NativeVoiceCapture, aDeviceChangeEndsTheRecordingWithAFinishedJournal) {
    CaptureRig rig;
    runTask(rig.capture->start());
    rig.microphone.push(test::patternPCM(4'096));
    rig.microphone.changeDevice();
    // A device may announce one change several times; the second call must not produce a second
    // failure.
    rig.microphone.changeDevice();
    ASSERT_TRUE(waitUntil([&] { return rig.failureCount() == 1; }));
    const QString sentence = QStringLiteral("The microphone connection changed. Your saved audio is available in Sessions.");
    EXPECT_EQ(rig.failures.front(), sentence);
    // Read as soon as the failure has been reported, so the journal must be finished before the
    // failure callback runs.
    EXPECT_TRUE(rig.checkpoint().inputClosed);
    EXPECT_EQ(rig.checkpoint().bytes, 4'096);
    EXPECT_FALSE(rig.microphone.running());
    // After a failure stop() throws the same sentence to its caller, but does not send it through
    // the callback again.
    test::expectSentence([&] { runTask(rig.capture->stop()); }, sentence);
    EXPECT_EQ(rig.failureCount(), 1u);
}

TEST(NativeVoiceCapture, aNinthBufferInFlightEndsTheRecordingWithoutLosingTheEightBeforeIt) {
    CaptureRig rig;
    std::mutex gateLock;
    std::condition_variable gate;
    bool open = false;
    rig.onMeterHook = [&] {
        std::unique_lock guard(gateLock);
        gate.wait(guard, [&] { return open; });
    };
    runTask(rig.capture->start());
    const QByteArray audio = test::patternPCM(2'048 * 9);
    // The first buffer's meter report holds the delivery queue; eight are then in flight.
    for (int i = 0; i < 9; ++i) rig.microphone.push(audio.sliced(i * 2'048, 2'048));
    {
        // The flag changes under the mutex the hook waits with, so the change cannot slip between
        // its check and its sleep and leave it waiting for ever.
        std::lock_guard guard(gateLock);
        open = true;
        rig.onMeterHook = nullptr;
    }
    gate.notify_all();
    ASSERT_TRUE(waitUntil([&] { return rig.failureCount() == 1; }));
    const QString sentence = QStringLiteral("Recording storage could not keep up. Recover saved audio from Sessions.");
    EXPECT_EQ(rig.failures.front(), sentence);
    const CaptureAudioCheckpoint cp = rig.checkpoint();
    EXPECT_TRUE(cp.inputClosed);
    // The first eight buffers, 16,384 bytes, are kept and the ninth is refused whole.
    EXPECT_EQ(cp.bytes, 8 * 2'048);
    test::expectSentence([&] { runTask(rig.capture->stop()); }, sentence);
}

TEST(NativeVoiceCapture, aBufferOfAnotherFormatFailsTheRecording) {
    CaptureRig rig;
    runTask(rig.capture->start());
    // The explicit format overrides the microphone's own 24 kHz for this one buffer, so it no
    // longer matches what the capture started with.
    rig.microphone.push(test::patternPCM(2'048), audioFormat(48'000, 1, QAudioFormat::Int16));
    ASSERT_TRUE(waitUntil([&] { return rig.failureCount() == 1; }));
    EXPECT_EQ(rig.failures.front(), QStringLiteral("The microphone format changed while recording."));
}

TEST(NativeVoiceCapture, a48kHzStereoInputIsJournaledAt24kHz) {
    CaptureRig rig(audioFormat(48'000, 2, QAudioFormat::Int16));
    runTask(rig.capture->start());
    QByteArray block(1'024 * 4, '\0');
    // A frame is two 16-bit channels, hence the step of four bytes. Both channels carry the same
    // value.
    for (int i = 0; i < 1'024; ++i) {
        const auto value = static_cast<qint16>(8'000 * std::sin(2.0 * M_PI * 300.0 * i / 48'000.0));
        qToLittleEndian<qint16>(value, block.data() + 4 * i);
        qToLittleEndian<qint16>(value, block.data() + 4 * i + 2);
    }
    // One block of 1,024 stereo frames becomes 512 mono samples at 24 kHz, which is 1,024 bytes.
    // The wait allows 4,096 bytes of lag, so it passes at once for the first four blocks.
    for (int i = 0; i < 47; ++i) {
        ASSERT_TRUE(rig.microphone.push(block));
        // Within the resampler's delay of what was given so far.
        ASSERT_TRUE(waitUntil([&] { return rig.journal->appendedBytes() >= (i + 1) * 1'024 - 4'096; }));
    }
    // Stopping must also flush what the resampler still holds; without that the total would fall
    // short of 47 × 1,024 bytes.
    runTask(rig.capture->stop());
    // 47 × 1,024 frames at 48 kHz ≈ 1.003 s → 48,128 bytes once drained.
    EXPECT_NEAR(static_cast<double>(rig.checkpoint().bytes), 48'128.0, 4.0);
}

} // namespace
} // namespace vellora
