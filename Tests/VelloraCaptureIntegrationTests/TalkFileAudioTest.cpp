/*
 * Runs TalkFileAudio, which feeds a recording as if it were live input, at up to twenty times real
 * time. Audio goes to a journal in 4,800-byte chunks, while speech starts, utterance ranges,
 * meters and failures arrive as numbered events in a log. The tests compare the two, since a range
 * is given as byte positions in the journal. Playback is imitated on the same sped-up clock and is
 * cut off when the recording starts to speak. Each source starts once, and stop() finishes its
 * journal.
 */
#include "CaptureTestSupport.h"
#include "TalkTestSupport.h"
#include "TestSupport.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/TalkFileAudio.h"
#include "VelloraSupport/Error.h"

#include <QElapsedTimer>
#include <QTimer>

namespace vellora {
namespace {

using test::frames;
using test::runTask;
using test::waitUntil;

// The source is declared last, so it is destroyed first and its callback cannot reach a log that
// is already gone.
struct FileRig {
    test::TempFolder temp;
    QString folder = temp.file(QStringLiteral("epoch"));
    QUuid epoch = QUuid::createUuid();
    std::shared_ptr<CaptureAudioJournal> journal = std::make_shared<CaptureAudioJournal>(folder, epoch, QStringLiteral("auto"));
    test::EventLog log;
    std::unique_ptr<TalkFileAudio> source;

    FileRig(QByteArray speech, double leadingSilence, double pace)
        : source(std::make_unique<TalkFileAudio>(journal, epoch, std::move(speech), leadingSilence, pace,
                                                 [this](const TalkAudioEvent& e) { log(e); })) {}
    QByteArray sourceBytes() const { return test::readAll(folder + QStringLiteral("/source.pcm")); }
};

// One second of speech-loud audio.
QByteArray oneSecondOfSpeech() { return frames(50, 0.3); }

TEST(TalkFileAudio, feedsTheRecordingAndEndsItsUtteranceBySilence) {
    FileRig rig(oneSecondOfSpeech(), 0.5, 20.0);
    runTask(rig.source->start());
    ASSERT_TRUE(waitUntil([&] { return rig.log.count<TalkAudioRange>() == 1; }));
    const TalkAudioRange range = rig.log.all<TalkAudioRange>().front();
    EXPECT_EQ(range.reason, TalkUtteranceEnd::silence);
    // At 48,000 bytes a second the half second of silence puts the speech at byte 24,000. The
    // range opens 14,400 bytes earlier, at 9,600, which keeps 0.3 s of lead-in so that a soft
    // first sound is not lost.
    EXPECT_EQ(range.startByte, 24'000 - 14'400);
    EXPECT_EQ(range.endByte, 72'000 + 9'600); // 600 ms of comfort noise after the speech
    EXPECT_EQ(rig.log.all<TalkSpeechStart>().front().id, range.id);
    // Stopped before the file is read, so that the journal is closed and its size no longer
    // changes.
    runTask(rig.source->stop());

    const QByteArray source = rig.sourceBytes();
    // The hash must cover just the bytes of the range as they lie in the journal, so it can be
    // checked later against the file alone.
    EXPECT_EQ(range.rangeSHA256,
              test::sha256Hex(QByteArrayView(source).sliced(range.startByte, range.endByte - range.startByte)));
    // The speech must arrive unchanged and right after the leading silence.
    EXPECT_TRUE(QByteArrayView(source).sliced(24'000, 48'000) == oneSecondOfSpeech());
    const CaptureAudioCheckpoint cp = CaptureAudioJournal::readCheckpoint(rig.folder, rig.epoch, true);
    EXPECT_TRUE(cp.inputClosed);
    EXPECT_EQ(cp.bytes, source.size());
    EXPECT_EQ(source.size() % 4'800, 0);
    // One meter for every chunk, numbered with the other events from 1.
    EXPECT_EQ(rig.log.count<TalkMeter>(), static_cast<size_t>(source.size() / 4'800));
    const auto events = rig.log.events();
    // Numbers run on without a gap or a repeat across all kinds of event, in the order they were
    // logged.
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].sequence, static_cast<qint64>(i + 1));
}

TEST(TalkFileAudio, feedsAtItsPace) {
    // 20 chunks, 19 waits: never sooner than the pace allows (50 ms each at
    // pace 2); at pace 20 (5 ms each) well before real time (1.9 s), with room
    // for a loaded machine.
    const auto feedTime = [](double pace) {
        // 96,000 bytes are two seconds of audio, or 20 chunks of a tenth of a second.
        FileRig rig(QByteArray(96'000, '\0'), 0.0, pace);
        QElapsedTimer clock;
        clock.start();
        runTask(rig.source->start());
        EXPECT_TRUE(waitUntil([&] { return rig.journal->appendedBytes() >= 96'000; }));
        const qint64 elapsed = clock.elapsed();
        runTask(rig.source->stop());
        return elapsed;
    };
    // 19 waits of 50 ms make 950 ms, so the limit leaves a little room for timer rounding.
    EXPECT_GE(feedTime(2.0), 900);
    EXPECT_LT(feedTime(20.0), 1'500);
    // Never started: a pace of 50 is already brought down to 20 by the constructor.
    FileRig rig(QByteArray(2, '\0'), 0, 50);
    EXPECT_DOUBLE_EQ(rig.source->pace(), 20.0);
}

TEST(TalkFileAudio, aMuteDuringSpeechEndsTheUtteranceAndDropsAudio) {
    // 28 s of speech (1.4 s at pace 20): it still runs when the test stops.
    FileRig rig(frames(1'400, 0.3), 0.0, 20.0);
    runTask(rig.source->start());
    ASSERT_TRUE(waitUntil([&] { return rig.log.count<TalkSpeechStart>() == 1; }));
    runTask(rig.source->setMuted(true));
    // Asserted without a wait, so the range must have been reported by the time setMuted()
    // completes.
    ASSERT_EQ(rig.log.count<TalkAudioRange>(), 1u);
    EXPECT_EQ(rig.log.all<TalkAudioRange>().front().reason, TalkUtteranceEnd::muted);
    const qint64 mutedAt = rig.journal->appendedBytes();
    // At this pace a chunk is due every 5 ms, so about twelve would have been journaled in this
    // time if the mute did not hold.
    test::expectNothingFor(std::chrono::milliseconds(60));
    EXPECT_EQ(rig.journal->appendedBytes(), mutedAt);
    runTask(rig.source->setMuted(false));
    ASSERT_TRUE(waitUntil([&] { return rig.log.count<TalkSpeechStart>() == 2; }));
    EXPECT_GE(rig.log.all<TalkSpeechStart>().back().startByte, mutedAt); // the detector restarted there
    runTask(rig.source->stop());
    // The second utterance is still open at the stop, which has to close it and report its range
    // too.
    ASSERT_EQ(rig.log.count<TalkAudioRange>(), 2u);
    EXPECT_EQ(rig.log.all<TalkAudioRange>().back().reason, TalkUtteranceEnd::stopped);
}

TEST(TalkFileAudio, startIsRefusedForBadFixturesAndASecondTime) {
    const QString fixture = QStringLiteral("The offline Talk fixture must be non-empty PCM16LE 24 kHz mono audio.");
    FileRig empty(QByteArray(), 0, 1);
    test::expectSentence([&] { runTask(empty.source->start()); }, fixture);
    // One byte is half a 16-bit sample, so an odd length cannot be valid audio.
    FileRig odd(QByteArray(1, '\0'), 0, 1);
    test::expectSentence([&] { runTask(odd.source->start()); }, fixture);

    FileRig rig(QByteArray(4'800, '\0'), 0, 20);
    runTask(rig.source->start());
    test::expectSentence([&] { runTask(rig.source->start()); },
                         QStringLiteral("Start a new Talk audio source to resume this session."));
    runTask(rig.source->stop());
}

TEST(TalkFileAudio, aStartAfterStopFailsOnTheFinishedJournal) {
    FileRig rig(QByteArray(4'800, '\0'), 0, 20);
    // Stopping a source that never ran still finishes the journal, which is what the later start
    // runs into.
    runTask(rig.source->stop());
    // The start itself does not throw. The failure shows up as an event when the first audio is
    // refused, and being number 1 it comes before any meter.
    runTask(rig.source->start());
    ASSERT_TRUE(waitUntil([&] { return rig.log.count<TalkFailure>() == 1; }));
    EXPECT_EQ(rig.log.all<TalkFailure>().front().message, QStringLiteral("This recording is no longer accepting audio."));
    EXPECT_EQ(rig.log.events().front().sequence, 1);
}

TEST(TalkFileAudio, playbackIsImitatedAndCutByBargeIn) {
    using Outcome = TalkPlaybackReceipt::Outcome;
    // 60 s of leading silence (3 s at pace 20) before the recording speaks: room
    // for the section below to start sounding on a loaded machine.
    FileRig rig(frames(100, 0.3), 60.0, 20.0);
    const QByteArray section(48'000 * 2, '\0'); // 48,000 frames at 24 kHz mono

    const QUuid before = runTask(rig.source->beginPlaybackGeneration());
    // Before the source has started nothing can sound, so the receipt comes back as interrupted
    // with none of its 48,000 frames rendered.
    const auto early = runTask(rig.source->play(section, 24'000, 1, before));
    EXPECT_EQ(early, (TalkPlaybackReceipt{before, Outcome::interrupted, 0, 0, 48'000, 24'000.0}));

    runTask(rig.source->start());
    const QUuid generation = runTask(rig.source->beginPlaybackGeneration());
    // 4,800 frames are 0.2 s, or 10 ms at this pace, so the section ends well within the leading
    // silence and completes.
    const auto heard = runTask(rig.source->play(QByteArray(4'800 * 2, '\0'), 24'000, 1, generation));
    EXPECT_EQ(heard, (TalkPlaybackReceipt{generation, Outcome::completed, 4'800, 4'800, 4'800, 24'000.0}));
    EXPECT_DOUBLE_EQ(heard.duration(), 0.2);

    // A section of 120 s (6 s at pace 20) that sounds when the recording starts to speak: cut off part way.
    auto cutting = rig.source->play(QByteArray(2'880'000 * 2, '\0'), 24'000, 1, generation);
    EXPECT_TRUE(waitUntil([&] { return rig.log.count<TalkSpeechStart>() == 1; }, std::chrono::seconds(15)));
    const auto cut = runTask(std::move(cutting));
    EXPECT_EQ(cut.outcome, Outcome::interrupted);
    // Both limits are needed: above zero shows that it had begun to sound, below the total that it
    // was cut short.
    EXPECT_GT(cut.renderedFrames, 0);
    EXPECT_LT(cut.renderedFrames, 2'880'000);
    EXPECT_EQ(cut.estimatedPlayedFrames, cut.renderedFrames);
    // Barge-in closed the generation; while speech goes on nothing plays.
    const auto stale = runTask(rig.source->play(section, 24'000, 1, generation));
    EXPECT_EQ(stale.renderedFrames, 0);
    EXPECT_EQ(stale.outcome, Outcome::interrupted);
    runTask(rig.source->stop());
}

TEST(TalkFileAudio, playFailsWhenItsCallerStops) {
    // Ten seconds of silence at real pace: no speech can interrupt the section, so only the stop
    // request can end it early.
    FileRig rig(QByteArray(480'000, '\0'), 0.0, 1.0);
    runTask(rig.source->start());
    const QUuid generation = runTask(rig.source->beginPlaybackGeneration());
    std::stop_source stop;
    // The section lasts one second, so a request after 150 ms falls in the middle of it. The
    // outcome is an exception and not an interrupted receipt.
    QTimer::singleShot(150, [&] { stop.request_stop(); });
    EXPECT_THROW(runTask(rig.source->play(QByteArray(48'000, '\0'), 24'000, 1, generation, stop.get_token())), CancelledError);
    runTask(rig.source->stop());
}

} // namespace
} // namespace vellora
