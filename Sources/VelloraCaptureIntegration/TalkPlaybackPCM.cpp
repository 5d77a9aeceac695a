/*
 * Checks one spoken section, runs it through a converter made for that section alone, and rescales
 * the resulting 16-bit samples to floats. Format checks come first, so a refused section never
 * reaches the converter.
 */
#include "VelloraCaptureIntegration/TalkPlaybackPCM.h"

#include "VelloraCaptureIntegration/VoiceCaptureError.h"
#include "VelloraCaptureIntegration/VoicePCMConverter.h"

#include <QAudioFormat>
#include <QtEndian>

#include <cmath>
#include <new>

namespace vellora::TalkPlaybackPCM {

namespace {

// At 24 kHz mono with 2 bytes a sample, this is 120 s × 48,000 bytes per second.
constexpr qsizetype maximumStreamBytes = 5'760'000;

[[noreturn]] void unsupported() {
    throw VoiceCaptureError(QStringLiteral("The spoken section has an unsupported or oversized audio format."));
}

} // namespace

std::vector<float> prepare(QByteArrayView pcm16LE, double sampleRate, int channels) {
    if (!std::isfinite(sampleRate) || sampleRate < 8'000 || sampleRate > 96'000 || (channels != 1 && channels != 2))
        unsupported();
    const qsizetype frameBytes = 2 * channels;
    // Only whole frames pass: 6 bytes are three mono frames, but are refused as stereo, where a
    // frame takes 4.
    if (pcm16LE.size() <= 0 || pcm16LE.size() % frameBytes != 0) unsupported();
    const qsizetype frames = pcm16LE.size() / frameBytes;
    if (static_cast<double>(frames) > sampleRate * 120.0) unsupported();
    // The platform's formats have whole sample rates only.
    if (std::trunc(sampleRate) != sampleRate) unsupported();

    QAudioFormat input;
    input.setSampleRate(static_cast<int>(sampleRate));
    input.setChannelCount(channels);
    input.setSampleFormat(QAudioFormat::Int16);
    VoicePCMConverter converter(input);
    QByteArray stream = converter.convert(pcm16LE);
    // The resampler holds back some output until it learns that input has ended; without the drain
    // the section would lose its tail.
    stream += converter.drain();
    if (stream.size() < 1 || stream.size() > maximumStreamBytes)
        throw VoiceCaptureError(QStringLiteral("Could not prepare spoken audio."));
    try {
        std::vector<float> output(static_cast<size_t>(stream.size() / 2));
        // Sample i starts at byte 2 × i; -32,768 becomes -1.0 and 16,384 becomes 0.5.
        for (size_t i = 0; i < output.size(); ++i)
            output[i] = static_cast<float>(qFromLittleEndian<qint16>(stream.constData() + 2 * i)) / 32768.0f;
        return output;
    } catch (const std::bad_alloc&) {
        throw VoiceCaptureError(QStringLiteral("Could not prepare spoken audio."));
    }
}

} // namespace vellora::TalkPlaybackPCM
