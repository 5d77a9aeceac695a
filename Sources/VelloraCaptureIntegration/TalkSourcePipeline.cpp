/*
 * Carries each audio block through detection, the journal, event publishing and metering, in that
 * order. The running byte total ties the stages together: it tells the detector where a block
 * starts, places events in time and paces the meter and the statistics. The owner's callbacks run
 * inside these calls, so the order of steps here is also the order in which the owner sees onset,
 * activity changes and events.
 */
#include "VelloraCaptureIntegration/TalkSourcePipeline.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/PcmLevel.h"

#include <algorithm>

namespace vellora {

namespace {

// At 48,000 bytes per second, a meter event is due after 0.1 s of audio and a statistics line
// after 10 s.
constexpr qint64 meterStep = 4'800;
constexpr qint64 statisticsStep = 480'000;

} // namespace

TalkSourcePipeline::TalkSourcePipeline(std::shared_ptr<CaptureAudioJournal> journal, QUuid epochID,
                                       TalkAudioSession::EventHandler onEvent, std::function<void()> onSpeechOnset,
                                       std::function<void(bool)> onSpeechActivity)
    : m_journal(std::move(journal)), m_epochID(epochID), m_onEvent(std::move(onEvent)), m_onSpeechOnset(std::move(onSpeechOnset)),
      m_onSpeechActivity(std::move(onSpeechActivity)) {}

void TalkSourcePipeline::send(decltype(TalkAudioEvent::payload) payload) {
    // The number advances even without a handler, and failures draw from the same sequence as all
    // other events.
    ++m_eventSequence;
    if (m_onEvent) m_onEvent(TalkAudioEvent{m_eventSequence, std::move(payload)});
}

void TalkSourcePipeline::sendFailure(const QString& message) { send(TalkFailure{message}); }

void TalkSourcePipeline::append(QByteArrayView block) {
    if (block.isEmpty()) return;
    // m_totalBytes is still the start of this block here, which is the position the detector
    // insists on. A block it refuses throws before anything is journaled or counted.
    const auto boundaries = m_detector.process(block, m_totalBytes);
    const bool onset = std::any_of(boundaries.begin(), boundaries.end(), [](const auto& boundary) {
        return boundary.kind == VoiceActivityDetector::Boundary::Kind::started;
    });
    // Barge-in comes before the speech that causes it is journaled.
    if (onset && m_onSpeechOnset) m_onSpeechOnset();
    m_journal->append(block);
    m_totalBytes += block.size();
    ++m_deliveredBuffers;
    if (m_deliveredBuffers == 1) {
        const qsizetype size = block.size();
        m_log.notice("Talk source delivered its first buffer (", Public(size), " bytes)");
    }
    // Publishing waits until the block is in the journal, because an utterance ending inside this
    // block needs a checkpoint and a digest that cover its bytes.
    publish(boundaries);

    if (m_totalBytes - m_lastStatsBytes >= statisticsStep) {
        m_lastStatsBytes = m_totalBytes;
        const double seconds = static_cast<double>(m_totalBytes) / 48'000.0;
        const double noise = m_detector.noiseDB();
        m_log.info("Talk input: seconds=", Public(seconds), " buffers=", Public(m_deliveredBuffers),
                   " windowPeakRMS=", Public(m_windowPeak), " noiseFloorDB=", Public(noise),
                   " utterances=", Public(m_utterances));
        // The peak comes only from blocks that were metered, and the current block is measured
        // further down, so it counts towards the next window.
        if (m_windowPeak < 0.0005)
            m_log.error(
                "Talk input has been digitally silent for ten seconds; check the selected input device and its mute state");
        m_windowPeak = 0;
    }
    // m_lastMeterBytes starts at -4,800, so the first block is metered whatever its size. The
    // level is that of the block crossing the step, not an average since the previous meter.
    if (m_totalBytes - m_lastMeterBytes < meterStep) return;
    m_lastMeterBytes = m_totalBytes;
    const double rms = pcm::rms16(block);
    m_peakLevel = std::max(m_peakLevel, rms);
    m_windowPeak = std::max(m_windowPeak, rms);
    // The displayed level is four times the RMS, capped at full scale: 0.1 shows as 0.4, and 0.25
    // or more as 1.0.
    send(TalkMeter{static_cast<double>(m_totalBytes) / 48'000.0, std::min(rms * 4.0, 1.0)});
}

void TalkSourcePipeline::publish(const std::vector<VoiceActivityDetector::Boundary>& boundaries) {
    for (const auto& boundary : boundaries) {
        // The id depends on the epoch and the start byte, so the start event and the later range
        // event of one utterance carry the same id.
        const QString id = talkUtteranceID(m_epochID, boundary.startByte);
        if (boundary.kind == VoiceActivityDetector::Boundary::Kind::started) {
            const double at = static_cast<double>(boundary.startByte) / 48'000.0;
            const double noise = m_detector.noiseDB();
            m_log.info("Speech onset at byte ", Public(boundary.startByte), " (t=", Public(at),
                       "s) noiseFloorDB=", Public(noise));
            if (m_onSpeechActivity) m_onSpeechActivity(true);
            send(TalkSpeechStart{id, boundary.startByte});
            continue;
        }
        // The checkpoint has to precede the digest, which is taken over committed bytes only.
        const CaptureAudioCheckpoint checkpoint = m_journal->forceCheckpoint();
        const QString rangeSHA256 = m_journal->committedRangeSHA256(boundary.startByte, boundary.endByte);
        if (m_onSpeechActivity) m_onSpeechActivity(false);
        ++m_utterances;
        const QString reason = rawValue(boundary.reason);
        const double seconds = static_cast<double>(boundary.endByte - boundary.startByte) / 48'000.0;
        m_log.notice("Utterance ", Public(m_utterances), " ended: reason=", Public(reason), " seconds=", Public(seconds),
                     " checkpointBytes=", Public(checkpoint.bytes));
        send(TalkAudioRange{id, boundary.startByte, boundary.endByte, rangeSHA256, checkpoint.bytes, checkpoint.sha256,
                            boundary.reason});
    }
}

void TalkSourcePipeline::finish(TalkUtteranceEnd reason) { publish(m_detector.finish(reason)); }

void TalkSourcePipeline::reset() {
    // Placing the new detector at m_totalBytes lets the next append pass its order check. The
    // learned noise floor is lost, and an utterance in progress is dropped without a range event.
    m_detector = VoiceActivityDetector::placedAt(m_totalBytes);
    if (m_onSpeechActivity) m_onSpeechActivity(false);
}

} // namespace vellora
