#pragma once

#include "VelloraCaptureIntegration/TalkAudioSession.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraSupport/SerialQueue.h"

#include <QByteArray>
#include <QUuid>

#include <memory>
#include <mutex>

namespace vellora {

class CaptureAudioJournal;
class TalkSourcePipeline;

// A talk source without microphone or speaker: feeds a stored recording
// (s16le, 24 kHz, mono) after a leading silence, in chunks of 0.1 s paced
// like live audio (`pace` 1 is real time, clamped to 0.25–20), then comfort
// noise, through the same pipeline as the microphone; playback is imitated
// by waiting as long as the section would play. The feed gives its queue
// back between chunks, so mute and stop requests interleave with it.
class TalkFileAudio final : public TalkAudioSession {
public:
    TalkFileAudio(std::shared_ptr<CaptureAudioJournal> journal, QUuid epochID, QByteArray speechPCM16LE24kMono,
                  double leadingSilence, double pace, EventHandler onEvent);
    ~TalkFileAudio() override;

    QCoro::Task<> start() override;
    QCoro::Task<> stop() override;
    QCoro::Task<> setMuted(bool muted) override;
    QCoro::Task<QUuid> beginPlaybackGeneration() override;
    QCoro::Task<> cancelPlayback(QUuid generation) override;
    QCoro::Task<TalkPlaybackReceipt> play(QByteArray pcm16LE, double sampleRate, int channels, QUuid generation,
                                          std::stop_token stop = {}) override;

    double pace() const noexcept { return m_pace; }

private:
    void feedStep();
    bool isFeeding() const;
    int intervalMilliseconds() const;

    SerialQueue m_delivery{QStringLiteral("com.dunmere.vellora.talk-file-delivery")};
    mutable std::mutex m_lock;
    std::shared_ptr<CaptureAudioJournal> m_journal;
    QByteArray m_speech;
    double m_leadingSilence;
    double m_pace;
    std::unique_ptr<TalkSourcePipeline> m_source;
    // guarded by m_lock
    bool m_feeding = false;
    bool m_muted = false;
    QUuid m_generation;
    bool m_speechActive = false;
    bool m_started = false;
    // delivery queue
    QByteArray m_feed;
    qsizetype m_feedOffset = 0;
    quint32 m_noiseState = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    const DiagnosticLog m_log{DiagnosticCategory::talkAudio};
};

} // namespace vellora
