#pragma once

#include <memory>

namespace vellora {

// Echo cancellation, noise suppression and a high-pass filter over mono
// float audio in 10 ms frames: the far end is what the speaker plays, the
// near end what the microphone hears. One thread at a time.
class EchoCanceller {
public:
    virtual ~EchoCanceller() = default;
    virtual int sampleRate() const = 0;
    int frameSamples() const { return sampleRate() / 100; }
    // One 10 ms frame (frameSamples() samples) of each direction.
    virtual void processFarEnd(const float* frame) = 0;
    virtual void processNearEnd(float* frame) = 0;
    // The delay between a far-end frame and its echo in the near end.
    virtual void setDelayMilliseconds(int delay) = 0;
};

// The WebRTC audio processing module; absent for rates it does not take
// (8, 16, 32 and 48 kHz only).
std::unique_ptr<EchoCanceller> makeWebRtcEchoCanceller(int sampleRate);

} // namespace vellora
