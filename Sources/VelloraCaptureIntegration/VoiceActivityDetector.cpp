/*
 * Collects incoming bytes into fixed frames and moves each frame through three states: quiet,
 * candidate and active. Enough loud frames in a row open an utterance, while a long enough quiet
 * stretch or the length limit closes it. The bytes analysed plus those still pending equal the
 * bytes received, which keeps every reported position exact when blocks split a frame. The noise
 * floor learns only from quiet frames, so speech does not raise its own threshold.
 */
#include "VelloraCaptureIntegration/VoiceActivityDetector.h"

#include "VelloraCaptureIntegration/PcmLevel.h"
#include "VelloraCaptureIntegration/VoiceCaptureError.h"

#include <algorithm>
#include <cmath>

namespace vellora {

VoiceActivityDetector VoiceActivityDetector::placedAt(qint64 offset) {
    VoiceActivityDetector detector;
    detector.m_receivedBytes = offset;
    detector.m_analyzedBytes = offset;
    detector.m_floorByte = offset;
    return detector;
}

std::vector<VoiceActivityDetector::Boundary> VoiceActivityDetector::process(QByteArrayView block, qint64 startByte) {
    if (startByte < 0 || startByte != m_receivedBytes || block.size() % 2 != 0 || startByte + block.size() > maximumStreamBytes)
        throw VoiceCaptureError(QStringLiteral("Talk audio arrived outside its ordered source boundary."));
    m_receivedBytes = startByte + block.size();
    m_pending.append(block.data(), block.size());

    std::vector<Boundary> boundaries;
    qsizetype offset = 0;
    while (m_pending.size() - offset >= frameBytes) {
        const QByteArrayView frame(m_pending.constData() + offset, frameBytes);
        offset += frameBytes;
        const double rms = pcm::rms16(frame);
        // The lower bound keeps the logarithm finite: pure silence gives -120 dB.
        const double level = 20.0 * std::log10(std::max(rms, 0.000001));
        const qint64 frameStart = m_analyzedBytes;
        const qint64 frameEnd = m_analyzedBytes + frameBytes;
        m_analyzedBytes = frameEnd;

        if (m_activeStart) {
            // Staying active takes less level than starting, so soft syllables do not end an
            // utterance. With a floor of -60 dB speech starts at -42 and holds down to -48; with a
            // floor of -40 the limits are -30 and -34.
            if (level >= std::max(m_noiseDB + 6.0, -48.0)) m_lastSpeechEnd = frameEnd;
            std::optional<std::pair<TalkUtteranceEnd, qint64>> end;
            if (frameEnd - *m_activeStart >= maximumUtteranceBytes)
                end = {TalkUtteranceEnd::maximumLength, *m_activeStart + maximumUtteranceBytes};
            else if (frameEnd - m_lastSpeechEnd >= quietBytes)
                end = {TalkUtteranceEnd::silence, std::min(m_lastSpeechEnd + hangOverBytes, frameEnd)};
            if (end) {
                boundaries.push_back({Boundary::Kind::ended, end->first, *m_activeStart, end->second});
                m_activeStart.reset();
                m_candidateStart.reset();
                m_candidateFrames = 0;
                // The next pre-roll may reach back to this end but not past it, so utterances
                // never overlap.
                m_floorByte = end->second;
            }
            continue;
        }
        if (level < std::max(m_noiseDB + 10.0, -42.0)) {
            m_candidateStart.reset();
            m_candidateFrames = 0;
            // The floor rises faster than it falls: from -60 dB, a frame at -50 moves it to -59,
            // while one at -70 moves it only to -60.25.
            const double rate = level > m_noiseDB ? 0.1 : 0.025;
            m_noiseDB = std::clamp(m_noiseDB + (level - m_noiseDB) * rate, -90.0, -30.0);
            continue;
        }
        if (!m_candidateStart) m_candidateStart = frameStart;
        if (++m_candidateFrames == onsetFrames) {
            // Confirmation takes six loud frames in a row, so the start is moved back to keep the
            // first sounds. A candidate from byte 48,000 is confirmed at 53,760 and, with the
            // floor byte at 0, starts at 33,600.
            const qint64 start = std::max(*m_candidateStart - preRollBytes, m_floorByte);
            m_activeStart = start;
            m_lastSpeechEnd = frameEnd;
            boundaries.push_back({Boundary::Kind::started, TalkUtteranceEnd::silence, start, frameEnd});
            m_candidateStart.reset();
            m_candidateFrames = 0;
        }
    }
    m_pending.remove(0, offset);
    return boundaries;
}

std::vector<VoiceActivityDetector::Boundary> VoiceActivityDetector::finish(TalkUtteranceEnd reason) {
    std::vector<Boundary> boundaries;
    // The end is the received position, so a trailing partial frame still belongs to the utterance
    // although it was never analysed.
    if (m_activeStart && *m_activeStart < m_receivedBytes)
        boundaries.push_back({Boundary::Kind::ended, reason, *m_activeStart, m_receivedBytes});
    m_pending.clear();
    // Skipping the dropped bytes keeps later frame positions in step with the stream. The noise
    // floor is kept for the audio that follows.
    m_analyzedBytes = m_receivedBytes;
    m_floorByte = m_receivedBytes;
    m_activeStart.reset();
    m_candidateStart.reset();
    m_candidateFrames = 0;
    return boundaries;
}

} // namespace vellora
