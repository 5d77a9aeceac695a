#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QByteArrayView>

#include <vector>

typedef struct soxr* soxr_t;

namespace vellora {

struct CapturedBuffer;

// Turns interleaved PCM of one fixed input format (any rate, any channel
// count, 8/16/32-bit integer or float samples) into the capture stream:
// s16le, 24,000 Hz, one channel. Channels are mixed down by averaging; the
// resampler keeps its state between calls, so its delayed frames appear in
// later results and the last ones only from `drain()`. One queue at a time.
// Errors are VoiceCaptureError.
class VoicePCMConverter {
public:
    static constexpr int outputRate = 24'000;

    // Throws "The microphone's audio format is unavailable. Choose an input in Settings."
    explicit VoicePCMConverter(const QAudioFormat& input);
    ~VoicePCMConverter();
    VoicePCMConverter(const VoicePCMConverter&) = delete;
    VoicePCMConverter& operator=(const VoicePCMConverter&) = delete;

    const QAudioFormat& inputFormat() const noexcept { return m_input; }

    QByteArray convert(const CapturedBuffer& buffer);
    QByteArray convert(QByteArrayView interleaved);
    // Flushes the resampler; afterwards the converter takes no more input.
    QByteArray drain();

private:
    QByteArray run(const float* mono, size_t frames, bool draining);

    QAudioFormat m_input;
    double m_ratio = 1.0;
    soxr_t m_soxr = nullptr;
    bool m_drained = false;
    std::vector<float> m_mono;
    std::vector<float> m_output;
};

} // namespace vellora
