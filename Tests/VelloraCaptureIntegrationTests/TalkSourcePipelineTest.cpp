/*
 * Feeds synthetic audio through a talk source pipeline backed by a real journal in a temporary
 * folder, then compares the reported events, hook calls, log lines and saved bytes. Audio enters
 * in blocks; the pipeline reports speech starts, finished ranges and one meter per block, while
 * two callbacks record onset and activity changes. Expected positions are byte offsets in the
 * stream, where a 20 ms frame is 960 bytes.
 */
#include "CaptureTestSupport.h"
#include "RecordingLogSink.h"
#include "TalkTestSupport.h"
#include "TestSupport.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/TalkSourcePipeline.h"

namespace vellora {
namespace {

using test::frames;

// Member order matters: the journal is built from the folder and epoch, and the pipeline comes
// last because its callbacks use the log and hooks, which must be built before it and destroyed
// after it. The callbacks capture this, so a rig must stay where it was created.
struct PipelineRig {
    test::TempFolder temp;
    QString folder = temp.file(QStringLiteral("epoch"));
    QUuid epoch = QUuid::createUuid();
    std::shared_ptr<CaptureAudioJournal> journal = std::make_shared<CaptureAudioJournal>(folder, epoch, QStringLiteral("en"));
    test::EventLog log;
    std::vector<QString> hooks;
    TalkSourcePipeline pipeline{
        journal, epoch, [this](const TalkAudioEvent& e) { log(e); }, [this] { hooks.push_back(QStringLiteral("onset")); },
        [this](bool active) { hooks.push_back(active ? QStringLiteral("active") : QStringLiteral("idle")); }};

    // The last block may be shorter, since mid() stops at the end of the audio. Repeated calls
    // continue the same stream.
    void feed(const QByteArray& audio, qsizetype block) {
        for (qsizetype offset = 0; offset < audio.size(); offset += block) pipeline.append(audio.mid(offset, block));
    }
};

TEST(TalkSourcePipeline, reportsCommittedUtterancesInOrderWithMeters) {
    PipelineRig rig;
    // 0.4 s quiet, 1 s speech (RMS 0.3), 1 s quiet.
    const QByteArray audio = frames(20, 0.0) + frames(50, 0.3) + frames(50, 0.0);
    rig.feed(audio, 4'800);
    const auto events = rig.log.events();
    // Sequence numbers start at 1 and have no gaps across event kinds, so meters and boundaries
    // share one counter.
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].sequence, static_cast<qint64>(i + 1));
    EXPECT_EQ(events.front().kind(), TalkAudioEvent::Kind::meter);

    const auto starts = rig.log.all<TalkSpeechStart>();
    const auto ranges = rig.log.all<TalkAudioRange>();
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(ranges.size(), 1u);
    const TalkAudioRange& range = ranges.front();
    EXPECT_EQ(starts.front().id, range.id);
    // Speech begins after 20 quiet frames, at byte 19,200. The pre-roll moves the start back
    // 14,400 bytes to 4,800, and the identifier uses that moved start.
    EXPECT_EQ(range.id, talkUtteranceID(rig.epoch, 19'200 - 14'400));
    EXPECT_EQ(range.startByte, 4'800);
    // Speech stops after frame 70, at byte 67,200, and the range keeps 9,600 bytes of the quiet
    // behind it, ending at 76,800.
    EXPECT_EQ(range.endByte, 70 * 960 + 9'600);
    EXPECT_EQ(range.reason, TalkUtteranceEnd::silence);
    // The checkpoint may reach past the range but not stop short of it, so the reported audio is
    // already covered by the journal. The hashes below are recomputed from the file on disk: one
    // over the range alone, one over everything from byte 0 to the checkpoint.
    EXPECT_GE(range.checkpointBytes, range.endByte);
    const QByteArray source = test::readAll(rig.folder + QStringLiteral("/source.pcm"));
    EXPECT_EQ(range.rangeSHA256,
              test::sha256Hex(QByteArrayView(source).sliced(range.startByte, range.endByte - range.startByte)));
    EXPECT_EQ(range.checkpointSHA256, test::sha256Hex(QByteArrayView(source).first(range.checkpointBytes)));
    EXPECT_EQ(rig.hooks, (std::vector<QString>{QStringLiteral("onset"), QStringLiteral("active"), QStringLiteral("idle")}));

    // One meter per 4,800-byte block; a block's boundaries come before its meter.
    EXPECT_EQ(rig.log.count<TalkMeter>(), static_cast<size_t>(audio.size() / 4'800));
    // The start is found at byte 24,960 and the end at 96,000, in different blocks, so each
    // boundary must be followed directly by its block's meter.
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        if (events[i].kind() != TalkAudioEvent::Kind::meter) {
            EXPECT_EQ(events[i + 1].kind(), TalkAudioEvent::Kind::meter);
        }
    }
    const auto meters = rig.log.all<TalkMeter>();
    EXPECT_DOUBLE_EQ(meters.front().seconds, 0.1);
    // The ninth block covers bytes 38,400 to 43,200, well inside the speech: 0.3 × 4 would be 1.2
    // without the cap.
    EXPECT_DOUBLE_EQ(meters[8].level, 1.0); // RMS 0.3 × 4, capped
}

TEST(TalkSourcePipeline, finishAndResetEndOrDropTheUtterance) {
    PipelineRig rig;
    rig.feed(frames(20, 0.3), 960);
    ASSERT_EQ(rig.log.count<TalkSpeechStart>(), 1u);
    // An explicit finish ends the utterance at the bytes received, 19,200, with no quiet tail
    // added.
    rig.pipeline.finish(TalkUtteranceEnd::muted);
    ASSERT_EQ(rig.log.count<TalkAudioRange>(), 1u);
    EXPECT_EQ(rig.log.all<TalkAudioRange>().front().reason, TalkUtteranceEnd::muted);
    EXPECT_EQ(rig.log.all<TalkAudioRange>().front().endByte, 20 * 960);

    rig.feed(frames(20, 0.3), 960);
    ASSERT_EQ(rig.log.count<TalkSpeechStart>(), 2u);
    rig.pipeline.reset();
    rig.pipeline.finish(TalkUtteranceEnd::stopped);
    EXPECT_EQ(rig.log.count<TalkAudioRange>(), 1u); // the reset dropped it without an end
    // The dropped utterance yields no range, yet the activity callback must still go back to idle.
    EXPECT_EQ(rig.hooks.back(), QStringLiteral("idle"));
}

TEST(TalkSourcePipeline, tenSecondsOfDigitalSilenceAreReported) {
    test::ScopedRecordingSink recorder;
    PipelineRig rig;
    // 500 frames are 480,000 bytes, or 100 blocks and exactly ten seconds. Feeding stops there so
    // that the summary and the warning are the last two lines logged.
    rig.feed(frames(500, 0.0), 4'800);
    const QStringList lines = recorder.sink->texts(DiagnosticCategory::vad);
    ASSERT_GE(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(QStringLiteral("Talk input: seconds=10.000 buffers=100 windowPeakRMS=0.000")));
    EXPECT_EQ(lines.back(),
              QStringLiteral(
                  "Talk input has been digitally silent for ten seconds; check the selected input device and its mute state"));
}

TEST(TalkSourcePipeline, aClosedJournalRefusesTheUtteranceBoundary) {
    PipelineRig rig;
    rig.feed(frames(20, 0.3), 960);
    // The journal closes while an utterance is open, so finishing it needs a boundary the journal
    // no longer takes; the journal's refusal must reach the caller instead of being lost.
    rig.journal->finish();
    test::expectSentence([&] { rig.pipeline.finish(TalkUtteranceEnd::stopped); },
                         QStringLiteral("This recording cannot save a new audio boundary."));
}

} // namespace
} // namespace vellora
