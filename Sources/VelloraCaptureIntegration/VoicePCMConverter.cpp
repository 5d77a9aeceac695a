/*
 * Turns interleaved audio of one fixed input format into 16-bit little-endian mono at the output
 * rate. Each block is mixed down to float samples, resampled when the rates differ, then rounded
 * and clamped into bytes. The resampler keeps state between calls, so blocks must come in stream
 * order and a single drain must follow the last one to collect what it still holds. The scratch
 * buffers are members reused by every call, so calls on one converter must not overlap.
 */
#include "VelloraCaptureIntegration/VoicePCMConverter.h"

#include "VelloraCaptureIntegration/CapturedBuffer.h"
#include "VelloraCaptureIntegration/VoiceCaptureError.h"

#include <QtEndian>

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vellora {

namespace {

constexpr int maximumPasses = 16;
constexpr size_t sliceFrames = 16'384;

// Samples are copied out with memcpy because a frame pointer into raw bytes need not be aligned
// for the sample type. Integer formats are scaled to -1.0 up to just below 1.0; for 8-bit audio
// the midpoint 128 is silence.
float sampleAt(const char* frame, int channel, QAudioFormat::SampleFormat format) {
    switch (format) {
    case QAudioFormat::UInt8:
        return (static_cast<float>(static_cast<quint8>(frame[channel])) - 128.0f) / 128.0f;
    case QAudioFormat::Int16: {
        qint16 value;
        std::memcpy(&value, frame + channel * 2, 2);
        return static_cast<float>(value) / 32768.0f;
    }
    case QAudioFormat::Int32: {
        qint32 value;
        std::memcpy(&value, frame + channel * 4, 4);
        // The division is done in double, as a float cannot hold every 32-bit value exactly.
        return static_cast<float>(static_cast<double>(value) / 2147483648.0);
    }
    case QAudioFormat::Float: {
        float value;
        std::memcpy(&value, frame + channel * 4, 4);
        // One NaN or infinity would spread through the resampler's filter into neighbouring
        // samples, so it becomes silence.
        return std::isfinite(value) ? value : 0.0f;
    }
    case QAudioFormat::Unknown:
    case QAudioFormat::NSampleFormats:
        break;
    }
    return 0.0f;
}

void appendSamples(QByteArray& out, const float* samples, size_t count) {
    const qsizetype start = out.size();
    out.resize(start + static_cast<qsizetype>(count) * 2);
    char* p = out.data() + start;
    for (size_t i = 0; i < count; ++i) {
        const float scaled = std::round(samples[i] * 32768.0f);
        // Clamping comes before the cast, since 1.0 scales to 32,768, one more than qint16 holds,
        // and resampling can overshoot full scale as well.
        const auto value = static_cast<qint16>(std::clamp(scaled, -32768.0f, 32767.0f));
        qToLittleEndian<qint16>(value, p + i * 2);
    }
}

[[noreturn]] void unavailable() {
    throw VoiceCaptureError(QStringLiteral("The microphone's audio format is unavailable. Choose an input in Settings."));
}

} // namespace

VoicePCMConverter::VoicePCMConverter(const QAudioFormat& input) : m_input(input) {
    if (input.sampleRate() <= 0 || input.channelCount() < 1 || input.sampleFormat() == QAudioFormat::Unknown
        || input.bytesPerFrame() <= 0)
        unavailable();
    m_ratio = static_cast<double>(outputRate) / input.sampleRate();
    // At equal rates no resampler is created, and run then writes the samples straight out.
    if (input.sampleRate() != outputRate) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        // A single channel is enough because convert mixes down before resampling.
        m_soxr = soxr_create(input.sampleRate(), outputRate, 1, &error, &io, &quality, nullptr);
        if (error || !m_soxr) unavailable();
    }
}

VoicePCMConverter::~VoicePCMConverter() {
    if (m_soxr) soxr_delete(m_soxr);
}

QByteArray VoicePCMConverter::convert(const CapturedBuffer& buffer) { return convert(QByteArrayView(buffer.bytes)); }

QByteArray VoicePCMConverter::convert(QByteArrayView interleaved) {
    const int bytesPerFrame = m_input.bytesPerFrame();
    const int channels = m_input.channelCount();
    // Integer division ignores a trailing partial frame; its bytes are not carried over to the
    // next call.
    const size_t frames = static_cast<size_t>(interleaved.size() / bytesPerFrame);
    if (frames == 0) return {};
    // After the drain the resampler has been told that input ended, so more audio is an error. An
    // empty block has already returned above and stays harmless.
    if (m_drained) throw VoiceCaptureError(QStringLiteral("Audio conversion stopped unexpectedly."));
    try {
        m_mono.resize(frames);
    } catch (const std::bad_alloc&) {
        throw VoiceCaptureError(QStringLiteral("Could not allocate recording audio."));
    }
    const QAudioFormat::SampleFormat format = m_input.sampleFormat();
    for (size_t i = 0; i < frames; ++i) {
        const char* frame = interleaved.data() + i * static_cast<size_t>(bytesPerFrame);
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) sum += sampleAt(frame, c, format);
        // Averaging instead of summing keeps the mix in range: channels at 0.5 and -0.1 give 0.2,
        // and two full-scale channels do not clip.
        m_mono[i] = sum / static_cast<float>(channels);
    }
    return run(m_mono.data(), frames, false);
}

QByteArray VoicePCMConverter::drain() {
    if (m_drained) return {};
    // Set before the flush, so a second drain returns nothing even if the first one threw.
    m_drained = true;
    return run(nullptr, 0, true);
}

QByteArray VoicePCMConverter::run(const float* mono, size_t frames, bool draining) {
    QByteArray result;
    if (!m_soxr) {
        appendSamples(result, mono, frames);
        return result;
    }
    // Long inputs (a spoken section) go in slices: the resampler grows its
    // buffers with the size of one call.
    const size_t slice = std::min<size_t>(std::max<size_t>(frames, 1), sliceFrames);
    // Room for the slice's expected output plus a margin, and at least 4,096 samples. At a ratio
    // of 0.5 a full slice of 16,384 frames gives 8,192 + 256 = 8,448.
    const size_t capacity = std::max<size_t>(static_cast<size_t>(std::ceil(static_cast<double>(slice) * m_ratio)) + 256, 4'096);
    try {
        m_output.resize(capacity);
        result.reserve(static_cast<qsizetype>(std::ceil(static_cast<double>(frames) * m_ratio) + 4'096) * 2);
    } catch (const std::bad_alloc&) {
        throw VoiceCaptureError(QStringLiteral("Could not allocate recording audio."));
    }
    const float* input = mono;
    size_t inputLeft = frames;
    // The body runs at least once, which a drain relies on because it arrives with no frames at
    // all.
    do {
        size_t sliceLeft = std::min(inputLeft, slice);
        int pass = 0;
        for (;; ++pass) {
            // Bounds the calls for one slice, so a resampler that stops making progress ends in an
            // error instead of an endless loop.
            if (pass == maximumPasses)
                throw VoiceCaptureError(QStringLiteral("The microphone audio converter did not finish. Saved audio was kept."));
            size_t used = 0;
            size_t produced = 0;
            // A null input tells soxr that the stream has ended and makes it release the samples
            // it was holding.
            const soxr_error_t error = soxr_process(m_soxr, draining ? nullptr : input, draining ? 0 : sliceLeft, &used,
                                                    m_output.data(), capacity, &produced);
            if (error) {
                const QString text = QString::fromUtf8(error).trimmed();
                throw VoiceCaptureError(text.isEmpty() ? QStringLiteral("Audio conversion stopped unexpectedly.") : text);
            }
            appendSamples(result, m_output.data(), produced);
            // soxr may take only part of the slice, so the position advances by what was used.
            // While draining, the input pointer is null and must not move.
            if (!draining) {
                input += used;
                sliceLeft -= used;
                inputLeft -= used;
            }
            // Done once the slice is taken and the output was not filled up.
            if (sliceLeft == 0 && produced < capacity) break;
        }
    } while (inputLeft > 0);
    return result;
}

} // namespace vellora
