/*
 * Checks how a source manifest is built from a session identifier, an ordinal and the bytes of a
 * WAV part, and how it later recognises those bytes. Parameterised cases pass altered waves and
 * ordinals to the constructor, and failureOf turns the outcome into a message and status that can
 * be compared. The remaining tests fix the order of the constructor's checks, the two ways
 * validate can fail, and the exact JSON text with its way back.
 */
#include "VelloraRecordVoiceIntegration/CloudVoiceSourceManifest.h"
#include "VelloraSupport/RecordJson.h"

#include "CloudVoiceClientTests/CloudVoiceTestSupport.h"

#include "TestCases.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test::voice;

namespace {

// Also expected for parts that are too short: 0 and 45 bytes are refused with this sentence, while
// 46 bytes pass.
const std::string tooLarge = "Recording parts must be at most 25 MB.";
const std::string notWave = "This recording is not a complete 24 kHz mono PCM WAV. Its source was kept.";

struct WaveCase {
    const char* name;
    // A function rather than the bytes, so the 25 MB waves are made only while their own case
    // runs.
    std::function<QByteArray()> wave;
    std::string outcome;
};

class VoiceWaveCheck : public ::testing::TestWithParam<WaveCase> {};

TEST_P(VoiceWaveCheck, AcceptsOnlyCanonicalParts) {
    const WaveCase& c = GetParam();
    const QByteArray wave = c.wave();
    // The expectations inside run only if the constructor returns. For a refused wave only the
    // message below is checked.
    const VoiceFailure outcome = failureOf([&] {
        const CloudVoiceSourceManifest manifest(sourceID, 0, wave);
        EXPECT_EQ(manifest.byteLength, wave.size());
        EXPECT_EQ(manifest.contentType, QStringLiteral("audio/wav"));
        EXPECT_EQ(manifest.sha256.size(), 64);
    });
    EXPECT_EQ(outcome.message, c.outcome);
}

// Starts from the default format and changes only what the callback sets, so each case shows
// exactly where it departs from an accepted wave.
WaveFormat with(const std::function<void(WaveFormat&)>& change) {
    WaveFormat format;
    change(format);
    return format;
}

// The size cases sit on both sides of each limit: 45 and 46 bytes, 25,000,000 and 25,000,001. The
// subtracted 44 is the header, since makeWave counts sample bytes only.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoiceWaveCheck,
    ::testing::Values(
        WaveCase{"empty", [] { return QByteArray(); }, tooLarge},
        WaveCase{"headerOnlyPlusOneByte", [] { return makeWave(1).left(45); }, tooLarge},
        WaveCase{"oneSample", [] { return makeWave(2); }, "no error"},
        WaveCase{"largestPart", [] { return makeWave(25'000'000 - 44); }, "no error"},
        WaveCase{"oneByteTooLarge", [] { return makeWave(25'000'001 - 44); }, tooLarge},
        WaveCase{"cdRate",
                 [] {
                     return makeWave(100, with([](WaveFormat& f) {
                                         f.sampleRate = 44'100;
                                         // Kept in step with the rate, 44,100 * 2 bytes, so the
                                         // header agrees with itself and only the format is wrong.
                                         f.byteRate = 88'200;
                                     }));
                 },
                 notWave},
        WaveCase{"stereo",
                 [] {
                     return makeWave(100, with([](WaveFormat& f) {
                                         f.channels = 2;
                                         f.byteRate = 96'000;
                                         f.blockAlign = 4;
                                     }));
                 },
                 notWave},
        WaveCase{"eightBit",
                 [] {
                     return makeWave(100, with([](WaveFormat& f) {
                                         f.bitsPerSample = 8;
                                         f.byteRate = 24'000;
                                         f.blockAlign = 1;
                                     }));
                 },
                 notWave},
        WaveCase{"twentyFourBit",
                 [] {
                     // 102 bytes are 34 whole three-byte samples, so a partial sample cannot be
                     // the reason for the refusal.
                     return makeWave(102, with([](WaveFormat& f) {
                                         f.bitsPerSample = 24;
                                         f.byteRate = 72'000;
                                         f.blockAlign = 3;
                                     }));
                 },
                 notWave},
        WaveCase{"floatingPoint", [] { return makeWave(100, with([](WaveFormat& f) { f.format = 3; })); }, notWave},
        WaveCase{"riffSizeOneLess", [] { return makeWave(100, with([](WaveFormat& f) { f.riffSizeOffset = -1; })); }, notWave},
        WaveCase{"riffSizeOneMore", [] { return makeWave(100, with([](WaveFormat& f) { f.riffSizeOffset = 1; })); }, notWave},
        WaveCase{"listChunk",
                 [] { return makeWave(100, with([](WaveFormat& f) { f.extraChunk = QByteArray("LIST\4\0\0\0INFO", 12); })); },
                 notWave},
        WaveCase{"oddSampleBytes", [] { return makeWave(101); }, notWave},
        WaveCase{"trailingBytes",
                 [] {
                     QByteArray w = makeWave(100);
                     // Added after the header was written for 100 sample bytes. The explicit
                     // length is needed because a plain C string would end at the first zero.
                     w.append("\0\0", 2);
                     return w;
                 },
                 notWave}),
    vellora::test::caseName);

struct OrdinalCase {
    const char* name;
    qint64 ordinal;
    bool accepted;
};

class VoiceManifestOrdinal : public ::testing::TestWithParam<OrdinalCase> {};

TEST_P(VoiceManifestOrdinal, AllowsSixtyFourParts) {
    const OrdinalCase& c = GetParam();
    // The wave is the smallest accepted one, which leaves the ordinal as the only possible cause
    // of failure.
    const VoiceFailure outcome = failureOf([&] { CloudVoiceSourceManifest(sourceID, c.ordinal, makeWave(2)); });
    EXPECT_EQ(outcome, (c.accepted ? VoiceFailure{"no error", -1} : VoiceFailure{"Too many recording parts.", 0}));
}

INSTANTIATE_TEST_SUITE_P(Cases, VoiceManifestOrdinal,
                         ::testing::Values(OrdinalCase{"minusOne", -1, false}, OrdinalCase{"first", 0, true},
                                           OrdinalCase{"last", 63, true}, OrdinalCase{"sixtyFifth", 64, false}),
                         vellora::test::caseName);

TEST(VoiceManifest, ChecksTheIdentifierBeforeTheOrdinalAndTheBytes) {
    // All three arguments are bad here, so the message shows which check comes first.
    EXPECT_EQ(failureOf([] { CloudVoiceSourceManifest(sourceID.toUpper(), 64, QByteArray()); }).message,
              "Invalid voice session identifier.");
    EXPECT_EQ(failureOf([] { CloudVoiceSourceManifest(sourceID, 64, QByteArray()); }).message, "Too many recording parts.");
}

TEST(VoiceManifest, ValidateTellsAChangedSampleFromAChangedHeader) {
    const QByteArray wave = makeWave(200);
    const CloudVoiceSourceManifest manifest(sourceID, 3, wave);
    EXPECT_NO_THROW(manifest.validate(wave));

    QByteArray changedSample = wave;
    // Index 150 lies past the 44 header bytes. Flipping one bit changes the sample whatever its
    // value and keeps the length, so only the content differs.
    changedSample[150] = static_cast<char>(changedSample[150] ^ 1);
    EXPECT_EQ(failureOf([&] { manifest.validate(changedSample); }),
              (VoiceFailure{"The saved audio changed. Its source was kept; no upload was sent.", 0}));

    QByteArray changedHeader = wave;
    // Low byte of the little-endian rate: 24,000 is 0x5DC0 and becomes 0x5D44, or 23,876. The
    // digest differs too, yet the format message must win.
    changedHeader[24] = 0x44; // sample rate
    EXPECT_EQ(failureOf([&] { manifest.validate(changedHeader); }), (VoiceFailure{notWave, 0}));
}

TEST(VoiceManifest, JsonFormKeepsTheFieldOrderAndReadsBackEqual) {
    const CloudVoiceSourceManifest manifest(sourceID, 7, makeWave(64));
    const QByteArray text = manifest.toJson();
    // Compared as text, so field order, spacing and the escaped slash all count. The byteLength is
    // 44 + 64 = 108.
    EXPECT_EQ(text, QByteArray("{\"sourceId\":\"") + sourceID.toUtf8() + "\",\"ordinal\":7,\"byteLength\":108,\"sha256\":\""
                        + manifest.sha256.toUtf8() + "\",\"contentType\":\"audio\\/wav\"}");
    EXPECT_EQ(CloudVoiceSourceManifest::fromJson(record::parse(text)), manifest);
}

} // namespace
