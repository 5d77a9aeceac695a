#pragma once

#include "VelloraCaptureIntegration/TalkAudioSession.h"
#include "VelloraCaptureIntegration/VoiceActivityDetector.h"
#include "VelloraDiagnostics/DiagnosticLog.h"

#include <QByteArrayView>
#include <QUuid>

#include <functional>
#include <memory>

namespace vellora {

class CaptureAudioJournal;

// The stage both talk sources share: journals each block, runs the voice
// activity detector over it, reports levels and statistics, and turns the
// detector's boundaries into numbered events. An utterance is reported only
// after a checkpoint covers it and its digest was read back from disk.
// No lock and no queue: the owner calls it on its delivery queue only and
// is called back there, synchronously. Errors propagate to the owner.
class TalkSourcePipeline {
public:
    TalkSourcePipeline(std::shared_ptr<CaptureAudioJournal> journal, QUuid epochID, TalkAudioSession::EventHandler onEvent,
                       std::function<void()> onSpeechOnset, std::function<void(bool)> onSpeechActivity);

    void append(QByteArrayView block);
    void finish(TalkUtteranceEnd reason);
    // A fresh detector at the current stream position; counters stay.
    void reset();
    // Sends a `failure` event with the next sequence number.
    void sendFailure(const QString& message);

    qint64 totalBytes() const noexcept { return m_totalBytes; }
    qint64 deliveredBuffers() const noexcept { return m_deliveredBuffers; }
    int utterances() const noexcept { return m_utterances; }
    double peakLevel() const noexcept { return m_peakLevel; }

private:
    void publish(const std::vector<VoiceActivityDetector::Boundary>& boundaries);
    void send(decltype(TalkAudioEvent::payload) payload);

    std::shared_ptr<CaptureAudioJournal> m_journal;
    QUuid m_epochID;
    TalkAudioSession::EventHandler m_onEvent;
    std::function<void()> m_onSpeechOnset;
    std::function<void(bool)> m_onSpeechActivity;
    VoiceActivityDetector m_detector;
    qint64 m_totalBytes = 0;
    qint64 m_lastMeterBytes = -4'800;
    qint64 m_eventSequence = 0;
    qint64 m_deliveredBuffers = 0;
    int m_utterances = 0;
    double m_peakLevel = 0;
    double m_windowPeak = 0;
    qint64 m_lastStatsBytes = 0;
    const DiagnosticLog m_log{DiagnosticCategory::vad};
};

} // namespace vellora
