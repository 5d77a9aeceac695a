#pragma once

#include "VelloraCaptureIntegration/TalkAudioRecords.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

namespace vellora {

// Cuts the capture stream into utterances from the energy of 20 ms frames
// against a noise floor adapted while nobody speaks. No clock and no I/O:
// positions are stream bytes, so the same audio always gives the same
// boundaries whatever the block sizes. A plain value.
class VoiceActivityDetector {
public:
    struct Boundary {
        enum class Kind { started, ended };
        Kind kind = Kind::started;
        TalkUtteranceEnd reason = TalkUtteranceEnd::silence; // for `ended`
        qint64 startByte = 0;
        // `ended`: end of the utterance (exclusive); `started`: end of the
        // frame at which speech was confirmed.
        qint64 endByte = 0;
        friend bool operator==(const Boundary&, const Boundary&) = default;
    };

    static constexpr qint64 frameBytes = 960;
    static constexpr qint64 preRollBytes = 14'400;
    static constexpr qint64 quietBytes = 28'800;
    static constexpr qint64 hangOverBytes = 9'600;
    static constexpr qint64 maximumUtteranceBytes = 1'440'000;
    static constexpr qint64 maximumStreamBytes = 86'400'000;
    static constexpr int onsetFrames = 6;

    VoiceActivityDetector() = default;
    // A fresh detector placed at `offset` (received, analysed and floor offsets).
    static VoiceActivityDetector placedAt(qint64 offset);

    // Appends the block that starts at `startByte`; returns the boundaries
    // found in it, in stream order. Throws VoiceCaptureError "Talk audio
    // arrived outside its ordered source boundary." for a block out of order,
    // of odd size or past 86,400,000 bytes; a refused block changes nothing.
    std::vector<Boundary> process(QByteArrayView block, qint64 startByte);
    // Ends the utterance in progress at the received bytes; drops unanalysed audio.
    std::vector<Boundary> finish(TalkUtteranceEnd reason);

    double noiseDB() const noexcept { return m_noiseDB; }
    qint64 receivedBytes() const noexcept { return m_receivedBytes; }
    bool isSpeaking() const noexcept { return m_activeStart.has_value(); }

private:
    QByteArray m_pending;
    qint64 m_receivedBytes = 0;
    qint64 m_analyzedBytes = 0;
    qint64 m_floorByte = 0;
    std::optional<qint64> m_candidateStart;
    int m_candidateFrames = 0;
    std::optional<qint64> m_activeStart;
    qint64 m_lastSpeechEnd = 0;
    double m_noiseDB = -60.0;
};

} // namespace vellora
