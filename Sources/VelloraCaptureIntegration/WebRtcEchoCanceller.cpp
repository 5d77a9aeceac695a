/*
 * Implements EchoCanceller on WebRTC's audio processing module, for one channel of float samples.
 * The factory creates and configures the module and hands out a canceller only if each setting was
 * accepted. Far-end frames are given to the module for analysis as the echo reference; near-end
 * frames are then processed against it and overwritten with the result. Both must hold
 * frameSamples() samples at the rate given at construction.
 */
#include "VelloraCaptureIntegration/EchoCanceller.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

namespace vellora {

namespace {

class WebRtcEchoCanceller final : public EchoCanceller {
public:
    // Takes ownership of the raw pointer; the caller must not delete it.
    WebRtcEchoCanceller(int rate, webrtc::AudioProcessing* processing) : m_rate(rate), m_processing(processing) {}
    int sampleRate() const override { return m_rate; }
    void processFarEnd(const float* frame) override {
        const float* channels[] = {frame};
        m_processing->AnalyzeReverseStream(channels, static_cast<size_t>(frameSamples()), m_rate, webrtc::AudioProcessing::kMono);
    }
    void processNearEnd(float* frame) override {
        // The module expects the delay to be set anew before each ProcessStream call while echo
        // cancellation is on, so the stored value is repeated for each frame.
        m_processing->set_stream_delay_ms(m_delay);
        const float* input[] = {frame};
        // Input and output point at the same buffer, so the caller's frame is replaced in place.
        float* output[] = {frame};
        m_processing->ProcessStream(input, static_cast<size_t>(frameSamples()), m_rate, webrtc::AudioProcessing::kMono, m_rate,
                                    webrtc::AudioProcessing::kMono, output);
    }
    void setDelayMilliseconds(int delay) override { m_delay = delay; }

private:
    int m_rate;
    std::unique_ptr<webrtc::AudioProcessing> m_processing;
    int m_delay = 0;
};

} // namespace

std::unique_ptr<EchoCanceller> makeWebRtcEchoCanceller(int sampleRate) {
    if (sampleRate != 8'000 && sampleRate != 16'000 && sampleRate != 32'000 && sampleRate != 48'000) return nullptr;
    webrtc::AudioProcessing* processing = webrtc::AudioProcessing::Create();
    if (!processing) return nullptr;
    auto canceller = std::make_unique<WebRtcEchoCanceller>(sampleRate, processing);
    // The chain stops at the first setting that is refused. The raw pointer stays valid here
    // because canceller owns the module, and returning nullptr below destroys both.
    const bool ready =
        processing->high_pass_filter()->Enable(true) == webrtc::AudioProcessing::kNoError
        && processing->echo_cancellation()->enable_drift_compensation(false) == webrtc::AudioProcessing::kNoError
        && processing->echo_cancellation()->Enable(true) == webrtc::AudioProcessing::kNoError
        && processing->noise_suppression()->set_level(webrtc::NoiseSuppression::kModerate) == webrtc::AudioProcessing::kNoError
        && processing->noise_suppression()->Enable(true) == webrtc::AudioProcessing::kNoError
        && processing->gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital) == webrtc::AudioProcessing::kNoError
        && processing->gain_control()->Enable(true) == webrtc::AudioProcessing::kNoError
        && processing->echo_cancellation()->is_enabled();
    if (!ready) return nullptr;
    return canceller;
}

} // namespace vellora
