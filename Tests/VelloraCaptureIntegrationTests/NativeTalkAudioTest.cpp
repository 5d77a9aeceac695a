/*
 * Drives NativeTalkAudio against a synthetic engine, with a real journal on disk. Tests push float
 * blocks as microphone input; these are journaled as 16-bit PCM, and the resulting speech starts,
 * ranges and failures come back through the event callback into a log. Playback runs the other
 * way: a section belongs to a generation, the engine's scheduled and rendered frames are set or
 * read by the test, and the receipt tells how far it got. Events arrive asynchronously, so tests
 * wait for a journal size, frame count or event before asserting.
 */
#include "CaptureTestSupport.h"
#include "SyntheticMicrophone.h"
#include "SyntheticTalkEngine.h"
#include "TalkTestSupport.h"
#include "TestSupport.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/NativeTalkAudio.h"
#include "VelloraSupport/Error.h"

#include <condition_variable>
#include <cstring>
#include <limits>

namespace vellora {
namespace {

using Outcome = TalkPlaybackReceipt::Outcome;
using test::runTask;
using test::waitUntil;

// 20 ms blocks of 24 kHz mono float whose samples alternate ±amplitude.
QByteArray floatFrames(int count, float amplitude) {
    // 20 ms at 24,000 Hz is 480 samples, and a float takes 4 bytes, so one block is 1,920 bytes.
    // The alternating sign gives a zero mean and an RMS equal to the amplitude, which makes the
    // loudness of a block exact.
    QByteArray out(count * 480 * 4, '\0');
    for (int i = 0; i < count * 480; ++i) {
        const float value = i % 2 ? amplitude : -amplitude;
        std::memcpy(out.data() + i * 4, &value, 4);
    }
    return out;
}

// Member order matters: the folder needs the temporary directory, the journal needs folder and
// epoch, and the audio source needs the journal, the engine and the log. Being declared last, the
// source is also destroyed first, while the log and hook that its callback uses still exist. Set
// the hook before the events it should see.
struct TalkRig {
    test::TempFolder temp;
    QString folder = temp.file(QStringLiteral("epoch"));
    QUuid epoch = QUuid::createUuid();
    std::shared_ptr<CaptureAudioJournal> journal = std::make_shared<CaptureAudioJournal>(folder, epoch, QStringLiteral("en"));
    test::SyntheticTalkEngine engine{test::audioFormat(24'000, 1, QAudioFormat::Float)};
    test::EventLog log;
    std::function<void(const TalkAudioEvent&)> hook;
    std::unique_ptr<NativeTalkAudio> audio = std::make_unique<NativeTalkAudio>(
        journal, epoch,
        [this](const TalkAudioEvent& event) {
            log(event);
            if (hook) hook(event);
        },
        engine.factory());

    // Pushes 20 ms blocks one at a time, each journaled before the next.
    void speak(int blocks, float amplitude) {
        const QByteArray block = floatFrames(1, amplitude);
        for (int i = 0; i < blocks; ++i) {
            // A block of 480 samples becomes 960 bytes in the journal, at 2 bytes a sample.
            // Waiting for exactly that growth keeps one block in flight at a time, so long runs do
            // not trip the limit on buffers in flight. It also means that input must be neither
            // muted nor stopped here, or the wait would time out.
            const qint64 before = journal->appendedBytes();
            ASSERT_TRUE(engine.push(block));
            ASSERT_TRUE(waitUntil([&] { return journal->appendedBytes() == before + 960; }));
        }
    }
};

TEST(NativeTalkAudio, journalsAndReportsUtterancesThroughThePipeline) {
    TalkRig rig;
    runTask(rig.audio->start());
    EXPECT_TRUE(rig.engine.running());
    rig.speak(20, 0.0f);
    rig.speak(50, 0.3f);
    rig.speak(50, 0.0f);
    runTask(rig.audio->stop());
    EXPECT_FALSE(rig.engine.running());

    const auto ranges = rig.log.all<TalkAudioRange>();
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].reason, TalkUtteranceEnd::silence);
    // Speech begins after 20 silent blocks, at byte 19,200. The range starts 14,400 bytes earlier,
    // which is 300 ms at 48,000 bytes a second, so 19,200 - 14,400 = 4,800.
    EXPECT_EQ(ranges[0].startByte, 4'800);
    // The loud part ends after 70 blocks, at byte 67,200, and the range keeps 9,600 bytes (200 ms)
    // of the silence that follows: 76,800 in total. The journal itself goes on to 115,200, since
    // silence is stored too.
    EXPECT_EQ(ranges[0].endByte, 70 * 960 + 9'600);
    const QByteArray source = test::readAll(rig.folder + QStringLiteral("/source.pcm"));
    EXPECT_EQ(source.size(), 120 * 960);
    // The hash covers exactly the journal bytes from start to end, so a range can be checked
    // against the file on its own.
    EXPECT_EQ(ranges[0].rangeSHA256, test::sha256Hex(QByteArrayView(source).sliced(4'800, ranges[0].endByte - 4'800)));
    EXPECT_TRUE(CaptureAudioJournal::readCheckpoint(rig.folder, rig.epoch, true).inputClosed);
}

TEST(NativeTalkAudio, startRefusals) {
    {
        TalkRig rig;
        runTask(rig.audio->start());
        test::expectSentence([&] { runTask(rig.audio->start()); },
                             QStringLiteral("Start a new Talk audio source to resume this session."));
        // The refused second start also takes down the engine that the first one had running.
        EXPECT_FALSE(rig.engine.running());
    }
    {
        TalkRig rig;
        rig.engine.setAccess(MicrophoneAccess::denied);
        test::expectSentence([&] { runTask(rig.audio->start()); },
                             QStringLiteral("Allow microphone access in Settings to talk to your notes."));
    }
    {
        TalkRig rig;
        rig.engine.setEchoCancellation(false);
        test::expectSentence(
            [&] { runTask(rig.audio->start()); },
            QStringLiteral("This audio route cannot provide echo cancellation. Choose another input and output in Settings."));
        runTask(rig.audio->stop()); // the journal stayed open for the caller's stop
        EXPECT_TRUE(CaptureAudioJournal::readCheckpoint(rig.folder, rig.epoch, true).inputClosed);
    }
}

TEST(NativeTalkAudio, aNinthBufferInFlightInterruptsTheUtteranceThenFails) {
    TalkRig rig;
    std::mutex gateLock;
    std::condition_variable gate;
    bool open = false;
    bool blocked = false;
    runTask(rig.audio->start());
    rig.speak(10, 0.3f); // speaking
    ASSERT_EQ(rig.log.count<TalkSpeechStart>(), 1u);
    // The first event after this point blocks the thread that delivers it, so buffers pile up
    // behind it. The wait releases gateLock, which lets the test thread read blocked and later set
    // open. Later events find blocked already set and pass straight through, so the failure can be
    // reported once the gate opens.
    rig.hook = [&](const TalkAudioEvent&) {
        std::unique_lock guard(gateLock);
        if (blocked) return;
        blocked = true;
        gate.wait(guard, [&] { return open; });
    };
    // Feed until an event holds the delivery queue, then eight more: one too many.
    for (int i = 0; i < 6; ++i) {
        // Pushed directly rather than through speak(), whose wait for the journal could not
        // succeed once delivery is held.
        rig.engine.push(floatFrames(1, 0.3f));
        if (waitUntil(
                [&] {
                    std::lock_guard guard(gateLock);
                    return blocked;
                },
                std::chrono::milliseconds(200)))
            break;
    }
    // The buffer whose event is being held still counts as in flight, so eight more make nine.
    for (int i = 0; i < 8; ++i) rig.engine.push(floatFrames(1, 0.3f));
    {
        std::lock_guard guard(gateLock);
        open = true;
    }
    gate.notify_all();
    const QString overflow = QStringLiteral("Talk storage could not keep up. Saved audio is available in Sessions.");
    ASSERT_TRUE(waitUntil([&] { return rig.log.count<TalkFailure>() == 1; }));
    const auto events = rig.log.events();
    EXPECT_EQ(std::get<TalkFailure>(events.back().payload).message, overflow);
    ASSERT_GE(events.size(), 2u);
    // The open utterance has to be closed before the failure is reported, so its range is the last
    // event but one and the failure is the last.
    const auto* last = std::get_if<TalkAudioRange>(&events[events.size() - 2].payload);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->reason, TalkUtteranceEnd::interrupted);
    EXPECT_FALSE(rig.engine.running());
    test::expectSentence([&] { runTask(rig.audio->stop()); }, overflow);
    EXPECT_TRUE(CaptureAudioJournal::readCheckpoint(rig.folder, rig.epoch, true).inputClosed);
}

TEST(NativeTalkAudio, invalidBuffersFailTheSource) {
    {
        TalkRig rig;
        runTask(rig.audio->start());
        rig.engine.push(floatFrames(1, 0.1f), test::audioFormat(48'000, 1, QAudioFormat::Float));
        ASSERT_TRUE(waitUntil([&] { return rig.log.count<TalkFailure>() == 1; }));
        EXPECT_EQ(rig.log.all<TalkFailure>().front().message,
                  QStringLiteral("The audio device supplied invalid Talk input. Your source was kept."));
    }
    {
        TalkRig rig;
        runTask(rig.audio->start());
        QByteArray block = floatFrames(1, 0.1f);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Byte 40 is sample 10 of the block. The format is valid here, so a single NaN among good
        // samples must be enough to fail the source.
        std::memcpy(block.data() + 40, &nan, 4);
        rig.engine.push(block);
        ASSERT_TRUE(waitUntil([&] { return rig.log.count<TalkFailure>() == 1; }));
        EXPECT_EQ(rig.log.all<TalkFailure>().front().message,
                  QStringLiteral("The microphone supplied invalid Talk audio samples."));
    }
}

TEST(NativeTalkAudio, muteEndsTheUtteranceAndDropsInputUntilUnmuted) {
    TalkRig rig;
    runTask(rig.audio->start());
    rig.speak(10, 0.3f);
    runTask(rig.audio->setMuted(true));
    EXPECT_TRUE(rig.engine.inputMuted());
    // No wait is needed: the range has already been delivered when the mute request completes.
    ASSERT_EQ(rig.log.count<TalkAudioRange>(), 1u);
    EXPECT_EQ(rig.log.all<TalkAudioRange>().front().reason, TalkUtteranceEnd::muted);
    const qint64 mutedAt = rig.journal->appendedBytes();
    rig.engine.push(floatFrames(1, 0.3f));
    runTask(rig.audio->setMuted(false)); // queued after the dropped buffer
    // The unmute completes after the buffer pushed before it was handled, so an unchanged size
    // proves that the buffer was dropped and not merely late.
    EXPECT_EQ(rig.journal->appendedBytes(), mutedAt);
    EXPECT_FALSE(rig.engine.inputMuted());
    rig.speak(8, 0.3f);
    ASSERT_EQ(rig.log.count<TalkSpeechStart>(), 2u);
    // Eight blocks are 7,680 bytes, less than the 14,400 bytes of lead-in that a range may take.
    // Without the floor, the new utterance would reach back across the mute into audio of the
    // previous one.
    EXPECT_EQ(rig.log.all<TalkSpeechStart>().back().startByte, mutedAt); // the fresh detector's floor
    runTask(rig.audio->stop());
}

TEST(NativeTalkAudio, aSectionPlaysToItsEnd) {
    TalkRig rig;
    runTask(rig.audio->start());
    const QUuid generation = runTask(rig.audio->beginPlaybackGeneration());
    auto playing = rig.audio->play(QByteArray(48'000, '\0'), 24'000, 1, generation);
    // 48,000 bytes of 16-bit mono are 24,000 frames, or one second. Waiting until they are
    // scheduled makes sure that the first section holds the output before the second one asks for
    // it.
    ASSERT_TRUE(waitUntil([&] { return rig.engine.scheduledFrames() == 24'000; }));
    // A second section of the same generation waits its turn.
    test::expectSentence([&] { runTask(rig.audio->play(QByteArray(480, '\0'), 24'000, 1, generation)); },
                         QStringLiteral("Wait for the current spoken section to finish."));
    ASSERT_TRUE(rig.engine.finishPlayback());
    const TalkPlaybackReceipt receipt = runTask(std::move(playing));
    EXPECT_EQ(receipt, (TalkPlaybackReceipt{generation, Outcome::completed, 24'000, 24'000, 24'000, 24'000.0}));
    EXPECT_DOUBLE_EQ(receipt.duration(), 1.0);
    runTask(rig.audio->stop());
}

TEST(NativeTalkAudio, speechCutsTheSectionAndClosesItsGeneration) {
    TalkRig rig;
    runTask(rig.audio->start());
    const QUuid generation = runTask(rig.audio->beginPlaybackGeneration());
    auto playing = rig.audio->play(QByteArray(96'000, '\0'), 24'000, 1, generation);
    ASSERT_TRUE(waitUntil([&] { return rig.engine.scheduledFrames() == 48'000; }));
    rig.engine.setRendered(24'000);
    rig.engine.setLatency(0.05);
    rig.speak(6, 0.3f);
    const TalkPlaybackReceipt receipt = runTask(std::move(playing));
    // Half of the 48,000 frames were rendered, but 0.05 s of latency is 1,200 frames that had not
    // been heard yet, so the receipt gives 24,000 - 1,200 = 22,800 as heard.
    EXPECT_EQ(receipt, (TalkPlaybackReceipt{generation, Outcome::interrupted, 24'000, 22'800, 48'000, 24'000.0}));
    EXPECT_THROW(runTask(rig.audio->play(QByteArray(480, '\0'), 24'000, 1, generation)), CancelledError);
    rig.speak(40, 0.0f); // the user stops speaking: the old generation stays closed
    // Silence does not reopen the generation; speaking again takes a new one from
    // beginPlaybackGeneration().
    EXPECT_THROW(runTask(rig.audio->play(QByteArray(480, '\0'), 24'000, 1, generation)), CancelledError);
    runTask(rig.audio->stop());
}

TEST(NativeTalkAudio, stoppingOrCancellingEndsASoundingSection) {
    TalkRig rig;
    runTask(rig.audio->start());
    QUuid generation = runTask(rig.audio->beginPlaybackGeneration());
    std::stop_source stop;
    auto cancelled = rig.audio->play(QByteArray(48'000, '\0'), 24'000, 1, generation, stop.get_token());
    ASSERT_TRUE(waitUntil([&] { return rig.engine.scheduledFrames() == 24'000; }));
    rig.engine.setRendered(1'000);
    // A latency that is not a number must not spoil the receipt: it counts as none, so the heard
    // frames equal the 1,000 rendered.
    rig.engine.setLatency(std::numeric_limits<double>::quiet_NaN());
    stop.request_stop();
    EXPECT_EQ(runTask(std::move(cancelled)),
              (TalkPlaybackReceipt{generation, Outcome::interrupted, 1'000, 1'000, 24'000, 24'000.0}));

    generation = runTask(rig.audio->beginPlaybackGeneration());
    auto stopped = rig.audio->play(QByteArray(960, '\0'), 24'000, 1, generation);
    // The count covers the current section alone; added to the cancelled one it would read 24,480.
    ASSERT_TRUE(waitUntil([&] { return rig.engine.scheduledFrames() == 480; }));
    runTask(rig.audio->stop());
    EXPECT_EQ(runTask(std::move(stopped)).outcome, Outcome::interrupted);
    // After a stop, playing is a cancellation, unlike on a source that was not started, where it
    // fails with a sentence for the user.
    EXPECT_THROW(runTask(rig.audio->play(QByteArray(960, '\0'), 24'000, 1, generation)), CancelledError);
}

TEST(NativeTalkAudio, playbackNeedsARunningEngine) {
    TalkRig rig;
    const QUuid generation = runTask(rig.audio->beginPlaybackGeneration());
    test::expectSentence([&] { runTask(rig.audio->play(QByteArray(960, '\0'), 24'000, 1, generation)); },
                         QStringLiteral("Talk output is unavailable. Resume the session to speak."));
    // The engine is still not running, yet the sentence is about the format, so the format is
    // checked first.
    test::expectSentence([&] { runTask(rig.audio->play(QByteArray(960, '\0'), 7'999, 1, generation)); },
                         QStringLiteral("The spoken section has an unsupported or oversized audio format."));
}

TEST(NativeTalkAudio, aRouteChangeFailsTheSourceOnce) {
    TalkRig rig;
    runTask(rig.audio->start());
    rig.speak(3, 0.1f);
    rig.engine.changeRoute();
    const QString sentence = QStringLiteral("The audio connection changed. Resume Talk with the new route from Sessions.");
    ASSERT_TRUE(waitUntil([&] { return rig.log.count<TalkFailure>() == 1; }));
    EXPECT_EQ(rig.log.all<TalkFailure>().front().message, sentence);
    // Once the source has failed, a mute request is refused with its own sentence, while stop()
    // repeats the cause of the failure.
    test::expectSentence([&] { runTask(rig.audio->setMuted(true)); },
                         QStringLiteral("Talk mute changed before this request could finish."));
    test::expectSentence([&] { runTask(rig.audio->stop()); }, sentence);
    // Counted again after the stop, because throwing the failure to the caller must not also send
    // a second event.
    EXPECT_EQ(rig.log.count<TalkFailure>(), 1u);
}

} // namespace
} // namespace vellora
