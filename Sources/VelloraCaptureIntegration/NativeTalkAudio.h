#pragma once

#include "VelloraCaptureIntegration/TalkAudioEngine.h"
#include "VelloraCaptureIntegration/TalkAudioSession.h"
#include "VelloraCaptureIntegration/TalkPlaybackFence.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraSupport/SerialQueue.h"

#include <QAudioFormat>
#include <QElapsedTimer>
#include <QUuid>

#include <memory>
#include <mutex>
#include <optional>

namespace vellora {

class CaptureAudioJournal;
class TalkSourcePipeline;
class VoicePCMConverter;
struct CapturedBuffer;

// Checks of one microphone buffer of the talk engine (interleaved PCM).
namespace TalkInputPCM {
// "The microphone supplied an invalid Talk audio buffer." or
// "The microphone supplied incomplete Talk audio."
void validateShape(const QAudioFormat& format, const char* data, qsizetype bytes);
// Shape, then samples: "Missing Talk audio samples.", "The microphone
// supplied invalid Talk audio samples." (non-finite floats) or "The
// microphone supplied an unsupported Talk sample format."
void validateFinite(const QAudioFormat& format, const char* data, qsizetype bytes);
} // namespace TalkInputPCM

namespace TalkVoiceProcessingFormat {
// Mono float at the input's rate, when both rates lie in 8–192 kHz and both
// have channels; else "The selected input and output cannot share a
// voice-processing format. Choose another audio route."
QAudioFormat client(const QAudioFormat& input, const QAudioFormat& output);
} // namespace TalkVoiceProcessingFormat

// The full-duplex talk source of one epoch: echo-cancelled microphone into
// the epoch's journal and the shared pipeline, and the player of spoken
// answers with barge-in. Queues: control (engine, playback), delivery
// (conversion, pipeline, events), preparation (section conversion). The
// delivery queue waits on the control queue at speech onsets; the control
// queue never waits on the delivery queue.
class NativeTalkAudio final : public TalkAudioSession {
public:
    NativeTalkAudio(std::shared_ptr<CaptureAudioJournal> journal, QUuid epochID, EventHandler onEvent,
                    TalkAudioEngineFactory engine = {});
    ~NativeTalkAudio() override;

    QCoro::Task<> start() override;
    QCoro::Task<> stop() override;
    QCoro::Task<> setMuted(bool muted) override;
    QCoro::Task<QUuid> beginPlaybackGeneration() override;
    QCoro::Task<> cancelPlayback(QUuid generation) override;
    QCoro::Task<TalkPlaybackReceipt> play(QByteArray pcm16LE, double sampleRate, int channels, QUuid generation,
                                          std::stop_token stop = {}) override;

private:
    struct Completion;
    struct Playing {
        QUuid id;
        QUuid generation;
        qint64 totalFrames = 0;
        std::shared_ptr<Completion> completion;
    };

    void startOnControl();
    void stopEngine();
    void receive(const char* data, qsizetype bytes, const QAudioFormat& format);
    void deliver(const CapturedBuffer& buffer);
    void fail(const QString& message);
    void stopOnDelivery();
    void checkMuteRequest(int revision) const;
    void interruptPlayer();
    void completePlayback(const QUuid& request);
    void schedule(std::vector<float> samples, QUuid generation, QUuid request, std::shared_ptr<Completion> completion);
    std::optional<QString> recordedFailure() const;

    SerialQueue m_control{QStringLiteral("com.dunmere.vellora.talk-control")};
    SerialQueue m_delivery{QStringLiteral("com.dunmere.vellora.talk-delivery")};
    SerialQueue m_preparation{QStringLiteral("com.dunmere.vellora.talk-playback-preparation")};
    TalkInputAdmission m_admission{8, QStringLiteral("Talk storage could not keep up. Saved audio is available in Sessions."),
                                   false};
    TalkPlaybackFence m_fence;
    TalkInputAdmission m_preparationAdmission{
        1, QStringLiteral("The previous spoken section is still preparing. Try again shortly."), true};

    mutable std::mutex m_stateLock;
    std::optional<QString> m_failure;
    bool m_desiredMuted = false;
    int m_muteRevision = 0;
    std::optional<QAudioFormat> m_admittedFormat;

    std::shared_ptr<CaptureAudioJournal> m_journal;
    QUuid m_epochID;
    TalkAudioEngineFactory m_engineFactory;

    // control queue
    std::unique_ptr<TalkAudioEngine> m_engine;
    bool m_started = false;
    bool m_stopped = false;
    bool m_tapInstalled = false;
    std::optional<QAudioFormat> m_inputFormat;
    std::optional<Playing> m_playing;

    // delivery queue (the converter is created on control before admission opens)
    std::unique_ptr<VoicePCMConverter> m_converter;
    std::unique_ptr<TalkSourcePipeline> m_source;

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    const DiagnosticLog m_log{DiagnosticCategory::talkAudio};
};

} // namespace vellora
