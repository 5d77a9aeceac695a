/*
 * Runs LocalWhisperAudio::convert on generated WAV files and checks the file it writes, the result
 * it returns and the input it refuses. Each test has its own temporary folder, writes a source
 * there and converts it to a second path. Accepted audio is judged by reopening the target with
 * WavReader or by the result's signal flag; refused audio must raise invalidAudio and leave no
 * target behind.
 */
#include "SpeechTestSupport.h"
#include "TestSupport.h"

#include "VelloraSpeechIntegration/LocalSpeechError.h"
#include "VelloraSpeechIntegration/LocalWhisperAudio.h"
#include "VelloraSpeechIntegration/WavFile.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vellora;
using namespace vellora::test;

namespace {

LocalWhisperAudio::Result convert(const QString& source, const QString& target) {
    return LocalWhisperAudio::convert(source, target, [] {});
}

} // namespace

TEST(WhisperAudio, ConvertsStereo48kTo16kMono) {
    TempFolder folder;
    const QString source = folder.file(QStringLiteral("in.wav"));
    const QString target = folder.file(QStringLiteral("out.wav"));
    // The channels carry different tones, 440 and 660 Hz, so the downmix has two distinct signals
    // to combine. 480000 frames at 48000 Hz last 10 seconds.
    writeWav(source, 48000, 2, 480000, [](std::int64_t f, int c) { return c == 0 ? tone(f, 48000) : tone(f, 48000, 660.0); });
    const auto result = convert(source, target);
    EXPECT_DOUBLE_EQ(result.seconds, 10.0);
    EXPECT_TRUE(result.signal);
    EXPECT_EQ(modeOf(target), 0600u);
    WavReader reader;
    ASSERT_TRUE(reader.open(target));
    EXPECT_EQ(reader.sampleRate(), 16000);
    EXPECT_EQ(reader.channels(), 1);
    // A third of the source frames, 480000 / 3, is expected. The 100 frames of tolerance are 6.25
    // ms, while the reported duration above must be exact.
    EXPECT_NEAR(static_cast<double>(reader.frames()), 160000.0, 100.0);
    // The downmixed tone keeps its level: the average of two 0.5 sines.
    std::vector<float> samples(static_cast<std::size_t>(reader.frames()));
    ASSERT_EQ(reader.read(samples.data(), reader.frames()), reader.frames());
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    // Adding the channels without halving would peak near 0.95 and break the upper bound; losing
    // most of the level would break the lower one.
    EXPECT_GT(peak, 0.3f);
    EXPECT_LT(peak, 0.55f);
}

TEST(WhisperAudio, TellsDigitalSilenceFromSignal) {
    TempFolder folder;
    const QString source = folder.file(QStringLiteral("in.wav"));
    struct Case {
        const char* label;
        std::function<double(std::int64_t, int)> sample;
        bool signal;
    };
    // The limit lies between sample values 1 and 2. Alternating -1/32768 and 1/32768 is stored as
    // -1 and 1 and counts as silence, whereas 1/16384 is stored as 2 and counts as signal, even as
    // one sample among 16000.
    const Case cases[] = {
        {"zeros", [](std::int64_t, int) { return 0.0; }, false},
        {"one step of 16-bit audio", [](std::int64_t f, int) { return f % 2 ? 1.0 / 32768 : -1.0 / 32768; }, false},
        {"one sample of 2^-14 at rest", [](std::int64_t f, int) { return f == 8000 ? 1.0 / 16384 : 0.0; }, true},
        {"a tone", [](std::int64_t f, int) { return tone(f, 16000); }, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        writeWav(source, 16000, 1, 16000, c.sample);
        // The source is overwritten for each case, but each target is new, so no result depends on
        // an earlier output.
        const QString target = folder.file(QStringLiteral("out%1.wav").arg(n++));
        EXPECT_EQ(convert(source, target).signal, c.signal) << c.label;
    }
}

TEST(WhisperAudio, RefusesUnsupportedInputBeforeWritingAnything) {
    TempFolder folder;
    const QString source = folder.file(QStringLiteral("in.wav"));
    const QString target = folder.file(QStringLiteral("out.wav"));
    // Converts whatever `source` holds at the time of the call. One target name serves for all
    // cases because it must still be absent after each of them.
    const auto refused = [&](const char* label) {
        try {
            convert(source, target);
            ADD_FAILURE() << label;
        } catch (const LocalSpeechError& error) {
            EXPECT_EQ(error.kind(), LocalSpeechError::Kind::invalidAudio) << label;
        }
        EXPECT_FALSE(QFile::exists(target)) << label;
    };
    // This file and the next two are short and well formed, so the rate or the channel count is
    // what gets them refused.
    writeWav(source, 7999, 1, 8000, [](std::int64_t, int) { return 0.1; });
    refused("7,999 Hz");
    writeWav(source, 96001, 1, 8000, [](std::int64_t, int) { return 0.1; });
    refused("96,001 Hz");
    writeWav(source, 16000, 3, 8000, [](std::int64_t, int) { return 0.1; });
    refused("3 channels");
    writeWav(source, 16000, 1, 0, [](std::int64_t, int) { return 0.0; });
    refused("no frames");
    writeBytes(source, "not a wav file at all, just some text that is long enough");
    refused("not WAV");
    // 14401600 / 8000 = 1800.2. The sparse file spares the test from generating some 28.8 MB of
    // samples.
    writeSilentWav(source, 8000, 14401600); // 1,800.2 s
    refused("1,800.2 s");
}
