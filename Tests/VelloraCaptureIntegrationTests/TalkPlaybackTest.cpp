/*
 * Checks the playback side of talk audio: turning PCM bytes into float samples, deciding which
 * spoken section may play, limiting work in flight, and the text forms of audio records. Format
 * rows run through one parameterised test that expects either a sample count or a single refusal
 * sentence. The fence test is one long sequence on a single object, so each step relies on the
 * generation and section left by the steps before it.
 */
#include "CaptureTestSupport.h"
#include "TestSupport.h"

#include "VelloraCaptureIntegration/TalkAudioRecords.h"
#include "VelloraCaptureIntegration/TalkPlaybackFence.h"
#include "VelloraCaptureIntegration/TalkPlaybackPCM.h"
#include "VelloraSupport/Error.h"

#include <cmath>
#include <limits>

namespace vellora {
namespace {

const QString unsupported = QStringLiteral("The spoken section has an unsupported or oversized audio format.");

// One row of the format table. The byte count is the size of an all-zero buffer, so a row tests
// only rate, channel count and length, not sample content.
struct FormatCase : test::NamedCase {
    double rate;
    int channels;
    qsizetype bytes;
    bool accepted;
};

class TalkPlaybackFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TalkPlaybackFormats, prepareChecksTheSectionFormat) {
    const FormatCase& row = GetParam();
    const QByteArray pcm(row.bytes, '\0');
    if (row.accepted) {
        const auto prepared = TalkPlaybackPCM::prepare(pcm, row.rate, row.channels);
        // Two bytes per sample and channel: 1,600 mono bytes at 8,000 Hz last 0.1 s and must give
        // about 2,400 samples at 24,000 Hz. 3,840 stereo bytes at 96,000 Hz last 0.01 s and give
        // about 240.
        const double seconds = static_cast<double>(row.bytes) / (2.0 * row.channels * row.rate);
        EXPECT_NEAR(static_cast<double>(prepared.size()), seconds * 24'000.0, 4.0);
    } else {
        // Rate, channel, alignment, empty and length refusals share this one sentence, so a
        // failing row does not tell which check refused it.
        test::expectSentence([&] { TalkPlaybackPCM::prepare(pcm, row.rate, row.channels); }, unsupported);
    }
}

// Rates are accepted from 8,000 to 96,000 inclusive. The three-channel row holds 200 whole frames,
// so only its channel count can refuse it; 1,602 bytes would be whole mono frames but leave half a
// stereo frame. The length limit is inclusive too: 1,920,000 bytes at 8,000 Hz are exactly 120
// seconds, and two bytes more are refused.
INSTANTIATE_TEST_SUITE_P(
    TalkPlayback, TalkPlaybackFormats,
    ::testing::Values(FormatCase{"rate8000", 8'000, 1, 1'600, true}, FormatCase{"rate96000", 96'000, 2, 3'840, true},
                      FormatCase{"rate7999", 7'999, 1, 1'600, false}, FormatCase{"rate96001", 96'001, 1, 1'600, false},
                      FormatCase{"infinite", std::numeric_limits<double>::infinity(), 1, 1'600, false},
                      FormatCase{"nan", std::nan(""), 1, 1'600, false}, FormatCase{"threeChannels", 24'000, 3, 1'200, false},
                      FormatCase{"oddMono", 24'000, 1, 1'601, false}, FormatCase{"stereoNotFourAligned", 24'000, 2, 1'602, false},
                      FormatCase{"empty", 24'000, 1, 0, false}, FormatCase{"exactly120Seconds", 8'000, 1, 8'000 * 120 * 2, true},
                      FormatCase{"oneFrameMore", 8'000, 1, (8'000 * 120 + 1) * 2, false}),
    test::caseName);

// At the stream's own rate the samples are only scaled by 32,768: 16,384 becomes 0.5 and -32,768
// becomes exactly -1.0. Both are exact in a float, so plain equality works here.
TEST(TalkPlayback, preparedSamplesAreTheCaptureStreamAsFloats) {
    QByteArray pcm(4, '\0');
    qToLittleEndian<qint16>(16'384, pcm.data());
    qToLittleEndian<qint16>(-32'768, pcm.data() + 2);
    EXPECT_EQ(TalkPlaybackPCM::prepare(pcm, 24'000, 1), (std::vector<float>{0.5f, -1.0f}));
}

// A busy fence and a stale one fail differently: a second section of the current generation gets a
// sentence asking to wait, while an unknown or outdated generation gets CancelledError.
TEST(TalkPlayback, fenceAdmitsOneSectionOfTheCurrentGeneration) {
    TalkPlaybackFence fence;
    const QUuid first = QUuid::createUuid();
    EXPECT_THROW(fence.admit(QUuid::createUuid(), first), CancelledError); // no generation yet
    const QUuid generation = fence.begin();
    fence.admit(generation, first);
    test::expectSentence([&] { fence.admit(generation, QUuid::createUuid()); },
                         QStringLiteral("Wait for the current spoken section to finish."));
    EXPECT_TRUE(fence.isCurrent(generation, first));
    // Finishing frees the place but keeps the generation, so the second section is admitted
    // without another begin().
    fence.finish(generation, first);
    const QUuid second = QUuid::createUuid();
    fence.admit(generation, second);

    // A newer generation makes the older one stale at once.
    const QUuid newer = fence.begin();
    EXPECT_FALSE(fence.isCurrent(generation, second));
    EXPECT_THROW(fence.admit(generation, QUuid::createUuid()), CancelledError);

    // Speech blocks admission and clears the generation for good.
    fence.setSpeechActive(true);
    EXPECT_THROW(fence.admit(newer, QUuid::createUuid()), CancelledError);
    fence.setSpeechActive(false);
    EXPECT_THROW(fence.admit(newer, QUuid::createUuid()), CancelledError);

    const QUuid last = fence.begin();
    // The admission two lines below would throw if this foreign cancel had cleared the current
    // generation.
    fence.cancel(QUuid::createUuid()); // another generation: nothing changes
    const QUuid request = QUuid::createUuid();
    fence.admit(last, request);
    // Cancelling the admitted request ends its whole generation, unlike finish(): a fresh section
    // under the same generation is then refused.
    fence.cancel(last, request);
    EXPECT_THROW(fence.admit(last, QUuid::createUuid()), CancelledError);
}

TEST(TalkPlayback, admissionBoundsWorkInFlight) {
    TalkInputAdmission admission(1, QStringLiteral("The previous spoken section is still preparing. Try again shortly."), true);
    EXPECT_EQ(admission.admit(), TalkInputAdmission::Result::admitted);
    // An overflow takes no place, so the single done() that follows is enough for the next
    // admission to succeed.
    EXPECT_EQ(admission.admit(), TalkInputAdmission::Result::overflow);
    admission.done();
    EXPECT_EQ(admission.admit(), TalkInputAdmission::Result::admitted);
    admission.setAccepting(false);
    // The place taken just before is still held, so the limit of one is reached as well; refused
    // must win over overflow once accepting is off.
    EXPECT_EQ(admission.admit(), TalkInputAdmission::Result::refused);
}

TEST(TalkAudioRecords, rawValuesAndIdentifiers) {
    for (const auto reason : {TalkUtteranceEnd::silence, TalkUtteranceEnd::maximumLength, TalkUtteranceEnd::muted,
                              TalkUtteranceEnd::stopped, TalkUtteranceEnd::interrupted})
        EXPECT_EQ(talkUtteranceEnd(rawValue(reason)), reason);
    EXPECT_EQ(rawValue(TalkUtteranceEnd::maximumLength), QStringLiteral("maximumLength"));
    // Matching is case-sensitive, and unknown text gives an empty optional instead of a default
    // reason.
    EXPECT_FALSE(talkUtteranceEnd(QStringLiteral("Silence")).has_value());
    const QUuid epoch = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    // The identifier is the epoch in lower case without braces, then "-u-" and the byte number.
    // The same epoch and byte therefore name the same utterance.
    EXPECT_EQ(talkUtteranceID(epoch, 14'400), QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff-u-14400"));
    // 48,000 bytes are one second of the stream: 24,000 samples of two bytes.
    EXPECT_DOUBLE_EQ((TalkAudioRange{QString(), 0, 48'000, {}, 48'000, {}, TalkUtteranceEnd::silence}).duration(), 1.0);
    EXPECT_EQ(rawValue(TalkPlaybackReceipt::Outcome::interrupted), QStringLiteral("interrupted"));
}

} // namespace
} // namespace vellora
