/*
 * Drives the voice activity detector with synthetic 20 ms frames and checks the exact byte offsets
 * of the boundaries it returns. Blocks go in with their stream offset; the detector cuts them into
 * 960-byte frames, adapts a noise floor, and opens or closes an utterance after runs of loud or
 * quiet frames. The tests also pin down that results do not depend on block size and that refused
 * input leaves the state unchanged.
 */
#include "CaptureTestSupport.h"
#include "TalkTestSupport.h"
#include "TestSupport.h"

#include "VelloraCaptureIntegration/VoiceActivityDetector.h"

namespace vellora {
namespace {

using Boundary = VoiceActivityDetector::Boundary;
using test::frames;

constexpr double loud = 0.1;  // −20 dB
constexpr double quiet = 0.0; // digital silence, −120 dB

// A start has no reason of its own, so silence fills the field. Its end is the byte where the
// onset was confirmed, not the end of the utterance.
Boundary started(qint64 start, qint64 end) { return {Boundary::Kind::started, TalkUtteranceEnd::silence, start, end}; }
Boundary ended(TalkUtteranceEnd reason, qint64 start, qint64 end) { return {Boundary::Kind::ended, reason, start, end}; }

// Passes the detector's own received count as the offset, so successive calls on one detector form
// one continuous stream. Tests of wrong offsets call process() directly instead.
std::vector<Boundary> feed(VoiceActivityDetector& detector, const QByteArray& audio, qsizetype block) {
    std::vector<Boundary> all;
    for (qsizetype offset = 0; offset < audio.size(); offset += block) {
        const QByteArray piece = audio.mid(offset, block);
        const auto found = detector.process(piece, detector.receivedBytes());
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

TEST(VoiceActivityDetector, silenceLowersTheFloorToItsBound) {
    VoiceActivityDetector detector;
    detector.process(frames(1, quiet), 0);
    EXPECT_DOUBLE_EQ(detector.noiseDB(), -61.5); // −60 + (−120 + 60) × 0.025
    // Each quiet frame moves the floor 2.5% of the way towards -120 dB, so 2,000 frames would take
    // it far below -90 without the bound.
    feed(detector, frames(2'000, quiet), 960);
    EXPECT_DOUBLE_EQ(detector.noiseDB(), -90.0);
    // At −90 dB the onset threshold stays −42 dB: a frame at −43 dB starts nothing.
    const auto found = feed(detector, frames(10, std::pow(10.0, -43.0 / 20.0)), 960);
    EXPECT_TRUE(found.empty());
}

TEST(VoiceActivityDetector, sixLoudFramesStartSpeechWithItsPreRoll) {
    VoiceActivityDetector five;
    // Five loud frames are one short of an onset, and the quiet frame after them shows that no
    // late start follows.
    EXPECT_TRUE(feed(five, frames(20, quiet) + frames(5, loud) + frames(1, quiet), 960).empty());

    VoiceActivityDetector detector;
    const auto found = feed(detector, frames(20, quiet) + frames(6, loud), 960);
    // The sixth loud frame confirms speech at byte 24,960, while the start is 14,400 bytes before
    // the first loud frame: 4,800.
    EXPECT_EQ(found, std::vector<Boundary>{started(19'200 - 14'400, 19'200 + 6 * 960)});

    // Early speech: the pre-roll stops at the start of the stream.
    VoiceActivityDetector early;
    // Two quiet frames are only 1,920 bytes, so subtracting the whole pre-roll would give a
    // negative start; it is held at 0.
    EXPECT_EQ(feed(early, frames(2, quiet) + frames(6, loud), 960), std::vector<Boundary>{started(0, 8 * 960)});
}

TEST(VoiceActivityDetector, thirtyQuietFramesEndTheUtterance) {
    VoiceActivityDetector detector;
    feed(detector, frames(20, quiet) + frames(10, loud), 960);
    EXPECT_TRUE(feed(detector, frames(29, quiet), 960).empty());
    const qint64 lastSpeechEnd = 30 * 960;
    // The thirtieth quiet frame arrives at byte 57,600, but the utterance ends at 38,400: 9,600
    // bytes after the last speech, not where the silence was confirmed.
    EXPECT_EQ(feed(detector, frames(1, quiet), 960),
              std::vector<Boundary>{ended(TalkUtteranceEnd::silence, 4'800, lastSpeechEnd + 9'600)});
}

TEST(VoiceActivityDetector, endlessSpeechIsCutAtThirtySeconds) {
    VoiceActivityDetector detector;
    // 1,510 frames are ten more than thirty seconds (1,440,000 bytes), enough for six further loud
    // frames to open a second utterance. The cut falls exactly at the limit, with no tail.
    const auto found = feed(detector, frames(1'510, loud), 48'000);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], started(0, 6 * 960));
    EXPECT_EQ(found[1], ended(TalkUtteranceEnd::maximumLength, 0, 1'440'000));
    // The next one starts right after, its pre-roll held by the new floor.
    EXPECT_EQ(found[2], started(1'440'000, 1'440'000 + 6 * 960));
}

struct BlockCase : test::NamedCase {
    qsizetype block;
};

class VoiceActivityDetectorBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(VoiceActivityDetectorBlocks, boundariesDoNotDependOnTheBlockSize) {
    // Two utterances, one with a short pause inside, and a trailing one left open.
    const QByteArray audio = frames(40, quiet) + frames(25, loud) + frames(10, 0.002) + frames(20, loud) + frames(45, quiet)
                             + frames(5, loud) + frames(3, quiet) + frames(60, loud) + frames(40, quiet) + frames(12, loud);
    VoiceActivityDetector reference;
    const auto expected = feed(reference, audio, audio.size());
    // Start, end, start, end, start. The ten-frame pause is shorter than the thirty needed to end
    // an utterance, the burst of five loud frames adds no boundary of its own, and the last twelve
    // loud frames open an utterance that nothing closes.
    ASSERT_EQ(expected.size(), 5u);
    VoiceActivityDetector detector;
    EXPECT_EQ(feed(detector, audio, GetParam().block), expected);
    // Equal boundaries could hide a drifting floor that would only matter later, so the adapted
    // level is compared too.
    EXPECT_DOUBLE_EQ(detector.noiseDB(), reference.noiseDB());
}

INSTANTIATE_TEST_SUITE_P(VoiceActivityDetector, VoiceActivityDetectorBlocks,
                         ::testing::Values(BlockCase{"oneFrame", 960}, BlockCase{"smallerThanAFrame", 500},
                                           BlockCase{"tapBuffer", 2'048}, BlockCase{"tenthOfASecond", 4'800},
                                           BlockCase{"twoBytes", 2}, BlockCase{"odd_frames", 15'554}),
                         test::caseName);

TEST(VoiceActivityDetector, aHalfFrameWaitsForTheNextBlock) {
    VoiceActivityDetector detector;
    detector.process(frames(1, quiet).first(500), 0);
    // 500 bytes are not yet a frame, so the floor is still at its initial -60 dB. The remaining
    // 460 bytes complete one frame and cause a single step.
    EXPECT_DOUBLE_EQ(detector.noiseDB(), -60.0);
    detector.process(frames(1, quiet).sliced(500), 500);
    EXPECT_DOUBLE_EQ(detector.noiseDB(), -61.5);
}

TEST(VoiceActivityDetector, outOfOrderBlocksAreRefusedAndChangeNothing) {
    const QString sentence = QStringLiteral("Talk audio arrived outside its ordered source boundary.");
    VoiceActivityDetector detector;
    detector.process(frames(3, quiet), 0);
    // The detector is copied by value, which gives a snapshot to compare with after the refused
    // calls.
    const VoiceActivityDetector before = detector;
    test::expectSentence([&] { detector.process(frames(1, loud), 960); }, sentence);
    // The offset 2,880 is the right one here; three bytes are refused because they split a 16-bit
    // sample.
    test::expectSentence([&] { detector.process(frames(1, loud).first(3), 2'880); }, sentence);
    test::expectSentence([&] { detector.process(frames(1, loud), -2); }, sentence);
    EXPECT_EQ(detector.receivedBytes(), before.receivedBytes());
    EXPECT_DOUBLE_EQ(detector.noiseDB(), before.noiseDB());

    // The stream is limited to 86,400,000 bytes, thirty minutes at 48,000 bytes a second. Two
    // frames would pass the limit by 960 bytes and are refused whole; one frame lands exactly on
    // it and is accepted, which also shows the refusal did not move the position.
    VoiceActivityDetector full = VoiceActivityDetector::placedAt(86'400'000 - 960);
    test::expectSentence([&] { full.process(frames(2, loud), 86'400'000 - 960); }, sentence);
    EXPECT_TRUE(full.process(frames(1, loud), 86'400'000 - 960).empty());
}

TEST(VoiceActivityDetector, finishEndsTheUtteranceAtTheReceivedBytes) {
    VoiceActivityDetector detector;
    feed(detector, frames(10, loud), 960);
    detector.process(frames(1, loud).first(400), 9'600);
    // The end counts the 400 bytes of an incomplete frame, so it need not be a multiple of 960:
    // 9,600 + 400 = 10,000.
    EXPECT_EQ(detector.finish(TalkUtteranceEnd::muted), std::vector<Boundary>{ended(TalkUtteranceEnd::muted, 0, 10'000)});
    EXPECT_FALSE(detector.isSpeaking());

    VoiceActivityDetector idle;
    idle.process(frames(1, quiet).first(500), 0);
    EXPECT_TRUE(idle.finish(TalkUtteranceEnd::stopped).empty());
    // The unanalysed half frame was dropped: the next frame starts at 500.
    idle.process(frames(1, quiet), 500);
    EXPECT_DOUBLE_EQ(idle.noiseDB(), -61.5);
}

} // namespace
} // namespace vellora
