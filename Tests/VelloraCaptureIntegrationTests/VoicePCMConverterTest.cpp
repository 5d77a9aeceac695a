/*
 * Converts generated microphone audio to the capture stream, 24 kHz mono 16-bit, and checks
 * length, level, channel mixing and refused formats. A converter keeps resampling state between
 * buffers, so a stream is converted block by block and then drained once. The last test covers the
 * buffer type that copies incoming audio after checking its format and size.
 */
#include "CaptureTestSupport.h"
#include "SyntheticMicrophone.h"
#include "TestSupport.h"

#include "VelloraCaptureIntegration/CapturedBuffer.h"
#include "VelloraCaptureIntegration/PcmLevel.h"
#include "VelloraCaptureIntegration/VoicePCMConverter.h"

#include <cmath>
#include <cstring>

namespace vellora {
namespace {

using test::audioFormat;
using test::expectSentence;

// Writes the same 32-bit float to both channels, 8 bytes per frame, so averaging them keeps the
// amplitude. The first frame number carries the sine's phase from one block to the next;
// restarting at 0 for each block would put jumps into the tone.
QByteArray stereoFloatTone(int rate, qint64 frames, double amplitude, qint64 firstFrame = 0) {
    QByteArray out(frames * 8, '\0');
    for (qint64 i = 0; i < frames; ++i) {
        const float value =
            static_cast<float>(amplitude * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(firstFrame + i) / rate));
        std::memcpy(out.data() + i * 8, &value, 4);
        std::memcpy(out.data() + i * 8 + 4, &value, 4);
    }
    return out;
}

TEST(VoicePCMConverter, resamplesStereoFloatToTheCaptureStreamAcrossBuffers) {
    VoicePCMConverter converter(audioFormat(48'000, 2, QAudioFormat::Float));
    QByteArray stream;
    const QByteArray first = converter.convert(stereoFloatTone(48'000, 1'024, 0.5));
    // 1,024 frames at 48 kHz become at most 512 samples, or 1,024 bytes; the limit leaves one
    // sample of slack.
    EXPECT_LE(first.size(), 1'024 + 2); // about 512 frames, less the resampler's delay
    stream += first;
    for (int block = 1; block < 94; ++block) stream += converter.convert(stereoFloatTone(48'000, 1'024, 0.5, block * 1'024));
    // The resampler holds back its last samples until it is drained, so without this call the
    // total would miss the end of the tone.
    stream += converter.drain();
    // 94 × 1,024 frames at 48 kHz = 2.005 s → 96,256 bytes at 24 kHz mono.
    EXPECT_NEAR(static_cast<double>(stream.size()), 96'256.0, 4.0);
    EXPECT_EQ(stream.size() % 2, 0);
    // The tone survives at its level (RMS of a 0.5 sine ≈ 0.354).
    EXPECT_NEAR(pcm::rms16(QByteArrayView(stream).sliced(4'800, 48'000)), 0.3536, 0.01);
}

TEST(VoicePCMConverter, captureStreamInputPassesUnchanged) {
    VoicePCMConverter converter(audioFormat(24'000, 1, QAudioFormat::Int16));
    // Rate, channels and sample type already match, so the bytes must come out identical, and
    // nothing may be left for the drain.
    const QByteArray audio = test::patternPCM(9'600);
    EXPECT_EQ(converter.convert(audio), audio);
    EXPECT_TRUE(converter.drain().isEmpty());
}

TEST(VoicePCMConverter, channelsAreMixedDownByAveraging) {
    VoicePCMConverter converter(audioFormat(24'000, 2, QAudioFormat::Int16));
    QByteArray frame(4, '\0');
    qToLittleEndian<qint16>(1'000, frame.data());
    qToLittleEndian<qint16>(3'000, frame.data() + 2);
    // The rate already matches, so only the mixing acts: (1,000 + 3,000) / 2 = 2,000. Adding the
    // channels would give 4,000, and taking one alone 1,000 or 3,000.
    const QByteArray mono = converter.convert(frame);
    ASSERT_EQ(mono.size(), 2);
    EXPECT_EQ(qFromLittleEndian<qint16>(mono.constData()), 2'000);
}

TEST(VoicePCMConverter, drainingWithoutInputGivesNothing) {
    // 44,100 Hz needs resampling, so this checks that draining an unused resampler adds no
    // padding.
    VoicePCMConverter converter(audioFormat(44'100, 1, QAudioFormat::Int16));
    EXPECT_TRUE(converter.drain().isEmpty());
}

TEST(VoicePCMConverter, unusableFormatsAreRefused) {
    const QString sentence = QStringLiteral("The microphone's audio format is unavailable. Choose an input in Settings.");
    expectSentence([] { VoicePCMConverter(audioFormat(0, 1, QAudioFormat::Int16)); }, sentence);
    expectSentence([] { VoicePCMConverter(audioFormat(48'000, 0, QAudioFormat::Int16)); }, sentence);
    // The name and braces make this an object; VoicePCMConverter(QAudioFormat()); as a statement
    // would declare a function and construct nothing.
    expectSentence([] { VoicePCMConverter converter{QAudioFormat()}; }, sentence);
}

TEST(CapturedBuffer, copiesAndRefusesForeignOrPartialBuffers) {
    const QAudioFormat format = audioFormat(48'000, 2, QAudioFormat::Int16);
    QByteArray source = test::patternPCM(4'096);
    const CapturedBuffer copy = CapturedBuffer::copying(format, format, source.constData(), source.size());
    // Overwriting the source proves that the copy owns its bytes and does not point into the
    // caller's buffer.
    source.fill('\0');
    EXPECT_EQ(copy.bytes, test::patternPCM(4'096));
    // A stereo 16-bit frame takes 4 bytes, so 4,096 bytes hold 1,024 frames.
    EXPECT_EQ(copy.frameCount(), 1'024);

    // Four bytes are one whole frame, so only the differing sample rate can cause this refusal.
    expectSentence([&] { CapturedBuffer::copying(format, audioFormat(44'100, 2, QAudioFormat::Int16), source.constData(), 4); },
                   QStringLiteral("The microphone format changed while recording."));
    // Six bytes are one and a half frames. The null case below has a valid size of 8, so there the
    // pointer alone is refused.
    expectSentence([&] { CapturedBuffer::copying(format, format, source.constData(), 6); },
                   QStringLiteral("The microphone supplied incomplete audio."));
    expectSentence([&] { CapturedBuffer::copying(format, format, nullptr, 8); },
                   QStringLiteral("The microphone supplied incomplete audio."));
}

} // namespace
} // namespace vellora
