#pragma once

#include "VelloraCaptureIntegration/MicrophoneSource.h"

#include <QAudioFormat>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

// The duplex, echo-cancelled audio engine under NativeTalkAudio: one input
// with voice processing (echo cancellation fed by what the player plays,
// noise suppression, gain control) and one player of 24 kHz mono float
// sections. Every operation is called on the talk control queue; the tap
// runs on the engine's own thread, the change handler and playback
// completions on whichever thread the engine has.
class TalkAudioEngine {
public:
    using BufferHandler = MicrophoneSource::BufferHandler;

    // The longest buffer the tap may hand on, in frames.
    static constexpr qint64 maximumTapFrames = 16'384;

    virtual ~TalkAudioEngine() = default;

    virtual MicrophoneAccess access() const = 0;
    // Formats of the input's output and of the output's input.
    virtual QAudioFormat inputFormat() const = 0;
    virtual QAudioFormat outputFormat() const = 0;
    // Throws vellora::Error when voice processing cannot be switched on.
    virtual void enableVoiceProcessing() = 0;
    virtual bool isVoiceProcessingActive() const = 0;
    // Both sides use `client` from now on (mono float at the input's rate).
    virtual void useClientFormat(const QAudioFormat& client) = 0;
    virtual void setInputMuted(bool muted) = 0;
    // The tap hands on whole multiples of `framesPerBuffer`: what one read
    // of the input brought, in one buffer up to maximumTapFrames.
    virtual void installTap(int framesPerBuffer, BufferHandler onBuffer) = 0;
    virtual void removeTap() = 0;
    virtual void setConfigurationChangeHandler(std::function<void()> onChange) = 0;
    // Throws vellora::Error when the sound server refuses.
    virtual void start() = 0;
    virtual bool isRunning() const = 0;
    virtual void stop() = 0;

    // The player: stopping drops what is scheduled and restarts its clock at 0.
    virtual void stopPlayer() = 0;
    virtual void schedule(std::vector<float> samples24kMono, std::function<void()> onPlayedBack) = 0;
    virtual void startPlayer() = 0;
    // Frames of the current section rendered so far; absent when unknown.
    virtual std::optional<qint64> playerSampleTime() const = 0;
    // Seconds between the player and the listener.
    virtual double outputLatency() const = 0;
};

using TalkAudioEngineFactory = std::function<std::unique_ptr<TalkAudioEngine>()>;

} // namespace vellora
