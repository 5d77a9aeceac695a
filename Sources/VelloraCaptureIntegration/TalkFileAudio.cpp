/*
 * Feeds a recording into the Talk pipeline at a set pace, as if it came from a microphone, and
 * goes on with faint noise when it runs out. start() posts the first feedStep() to the delivery
 * queue, and each step arms the next by timer. The feed position belongs to that queue; the flags
 * and playback generation are shared under m_lock. play() makes no sound: it only waits as long as
 * the answer would last and watches for interruption.
 */
#include "VelloraCaptureIntegration/TalkFileAudio.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/TalkPlaybackPCM.h"
#include "VelloraCaptureIntegration/TalkSourcePipeline.h"
#include "VelloraCaptureIntegration/VoiceCaptureError.h"
#include "VelloraSupport/Cancellation.h"

#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

// 100 ms of the stream: 2,400 frames of 2 bytes.
constexpr qsizetype chunkBytes = 4'800;
constexpr quint32 noiseSeed = 625'341'585u;

} // namespace

// Pace is held between 0.25 and 20; a value that is not finite becomes 1.
TalkFileAudio::TalkFileAudio(std::shared_ptr<CaptureAudioJournal> journal, QUuid epochID, QByteArray speech,
                             double leadingSilence, double pace, EventHandler onEvent)
    : m_journal(std::move(journal)), m_speech(std::move(speech)), m_leadingSilence(leadingSilence),
      m_pace(std::isfinite(pace) ? std::clamp(pace, 0.25, 20.0) : 1.0) {
    // The hooks hold only a weak token: once the source is gone they do nothing.
    std::weak_ptr<bool> alive = m_alive;
    m_source = std::make_unique<TalkSourcePipeline>(
        m_journal, epochID, std::move(onEvent),
        [this, alive] {
            if (alive.expired()) return;
            std::lock_guard guard(m_lock);
            m_speechActive = true;
            // When the user starts to speak, the current generation ends, and a play() in progress
            // returns as interrupted at its next check.
            m_generation = QUuid();
        },
        [this, alive](bool active) {
            if (alive.expired()) return;
            std::lock_guard guard(m_lock);
            m_speechActive = active;
        });
}

// The token is cleared on the delivery queue and waited for, so no feed step can be halfway
// through while members are destroyed.
TalkFileAudio::~TalkFileAudio() {
    {
        std::lock_guard guard(m_lock);
        m_feeding = false;
    }
    // A pending feed step checks the token on the queue before it touches anything.
    m_delivery.runBlocking([this] { m_alive.reset(); });
}

// Pace 1 gives 100 ms, 0.25 gives 400 ms and 20 gives 5 ms.
int TalkFileAudio::intervalMilliseconds() const { return std::max(1, static_cast<int>(std::lround(100.0 / m_pace))); }

bool TalkFileAudio::isFeeding() const {
    std::lock_guard guard(m_lock);
    return m_feeding;
}

QCoro::Task<> TalkFileAudio::start() {
    // Checked before m_started is set, so unusable audio does not use up the single start. An odd
    // byte count would split a 16-bit sample.
    if (m_speech.isEmpty() || m_speech.size() % 2 != 0 || m_speech.size() > CaptureAudioJournal::maximumBytes)
        throw VoiceCaptureError(QStringLiteral("The offline Talk fixture must be non-empty PCM16LE 24 kHz mono audio."));
    {
        std::lock_guard guard(m_lock);
        if (m_started) throw VoiceCaptureError(QStringLiteral("Start a new Talk audio source to resume this session."));
        m_started = true;
        m_feeding = true;
    }
    const double fixtureSeconds = static_cast<double>(m_speech.size()) / 48'000.0;
    m_log.notice("Offline Talk source started: fixtureSeconds=", Public(fixtureSeconds), " pace=", Public(m_pace));
    const double silence = std::isfinite(m_leadingSilence) ? std::max(0.0, m_leadingSilence) : 0.0;
    // Half a second is 12,000 frames, hence 24,000 zero bytes. Whole frames keep the speech
    // aligned to samples.
    const auto silentFrames = static_cast<qsizetype>(silence * 24'000.0);
    QByteArray feed(silentFrames * 2, '\0');
    feed += m_speech;
    m_delivery.post([this, feed = std::move(feed)]() mutable {
        m_feed = std::move(feed);
        m_feedOffset = 0;
        m_noiseState = noiseSeed;
        feedStep();
    });
    co_return;
}

void TalkFileAudio::feedStep() {
    if (!m_alive || !isFeeding()) return;
    QByteArray chunk;
    if (m_feedOffset < m_feed.size()) {
        chunk = m_feed.mid(m_feedOffset, chunkBytes);
        m_feedOffset += chunk.size();
    } else {
        // Comfort noise (about −61 dB RMS) keeps the stream flowing after the recording.
        chunk.resize(chunkBytes);
        // Samples fall between −48 and 47. The state restarts from the same seed, so the noise is
        // the same in every run.
        for (qsizetype i = 0; i < chunkBytes; i += 2) {
            m_noiseState = m_noiseState * 1'664'525u + 1'013'904'223u;
            const auto sample = static_cast<qint16>(static_cast<int>((m_noiseState >> 16) % 96) - 48);
            qToLittleEndian<qint16>(sample, chunk.data() + i);
        }
    }
    bool muted;
    {
        std::lock_guard guard(m_lock);
        muted = m_muted;
    }
    // A muted chunk is dropped although the offset has already moved, so speech during a mute is
    // lost, not postponed.
    if (!muted) {
        try {
            m_source->append(chunk);
        } catch (const std::exception& error) {
            m_log.error("Offline Talk source failed: ", ErrorValue(error, true));
            {
                std::lock_guard guard(m_lock);
                // Ends playback too, since play() requires the feed to be running; the return
                // below leaves no further step armed.
                m_feeding = false;
            }
            m_source->sendFailure(sentenceOf(error));
            return;
        }
    }
    // Armed only after the step is done, so steps never overlap.
    QTimer::singleShot(intervalMilliseconds(), Qt::PreciseTimer, m_delivery.context(),
                       [this, alive = std::weak_ptr<bool>(m_alive)] {
                           if (!alive.expired()) feedStep();
                       });
}

QCoro::Task<> TalkFileAudio::stop() {
    {
        std::lock_guard guard(m_lock);
        m_feeding = false;
        m_generation = QUuid();
    }
    co_await m_delivery.run([this] {
        try {
            // The pipeline closes its last utterance before the journal is finished. If either
            // fails, the journal is abandoned and the error passed on.
            m_source->finish(TalkUtteranceEnd::stopped);
            m_journal->finish();
        } catch (...) {
            m_journal->abandon();
            throw;
        }
    });
}

QCoro::Task<> TalkFileAudio::setMuted(bool muted) {
    {
        std::lock_guard guard(m_lock);
        // Set ahead of the queued work, so a feed step that runs in between already drops its
        // chunk.
        m_muted = muted;
    }
    co_await m_delivery.run([this, muted] {
        if (!muted) return;
        m_source->finish(TalkUtteranceEnd::muted);
        m_source->reset();
    });
}

QCoro::Task<QUuid> TalkFileAudio::beginPlaybackGeneration() {
    std::lock_guard guard(m_lock);
    // Replaces any earlier generation, whose play() then ends as interrupted.
    m_generation = QUuid::createUuid();
    co_return m_generation;
}

QCoro::Task<> TalkFileAudio::cancelPlayback(QUuid generation) {
    std::lock_guard guard(m_lock);
    // A late cancel for an older generation leaves the current one alone.
    if (!m_generation.isNull() && m_generation == generation) m_generation = QUuid();
    co_return;
}

QCoro::Task<TalkPlaybackReceipt> TalkFileAudio::play(QByteArray pcm16LE, double sampleRate, int channels, QUuid generation,
                                                     std::stop_token stop) {
    // Only the length of the prepared audio is used.
    const qint64 total = static_cast<qint64>(TalkPlaybackPCM::prepare(pcm16LE, sampleRate, channels).size());
    using Outcome = TalkPlaybackReceipt::Outcome;
    if (total == 0) co_return TalkPlaybackReceipt{generation, Outcome::completed, 0, 0, 0, 24'000.0};
    qint64 played = 0;
    for (;;) {
        wait::throwIfStopped(stop);
        {
            // The lock ends with this block and is never held across the wait below.
            std::lock_guard guard(m_lock);
            if (m_generation.isNull() || m_generation != generation || m_speechActive || !m_feeding)
                co_return TalkPlaybackReceipt{generation, Outcome::interrupted, played, played, total, 24'000.0};
        }
        co_await wait::sleepFor(std::chrono::milliseconds(intervalMilliseconds()), stop);
        // For 6,000 frames the count goes 2,400, 4,800, 7,200, so playback completes after three
        // waits and reports 6,000. Interrupted after two, it reports 4,800.
        played += 2'400;
        if (played >= total) co_return TalkPlaybackReceipt{generation, Outcome::completed, total, total, total, 24'000.0};
    }
}

} // namespace vellora
