/*
 * Guards two small state machines, each behind its own mutex. In the fence, begin opens a
 * generation, admit claims its single request slot, and finish frees that slot for the next
 * section of the same generation. A matching cancel, clear or the start of speech ends the
 * generation itself, so playback needs a new begin afterwards. The input admission pairs each
 * admitted item with one done, which frees its place.
 */
#include "VelloraCaptureIntegration/TalkPlaybackFence.h"

#include "VelloraCaptureIntegration/VoiceCaptureError.h"
#include "VelloraSupport/Error.h"

namespace vellora {

QUuid TalkPlaybackFence::begin() {
    std::lock_guard guard(m_lock);
    m_generation = QUuid::createUuid();
    m_request = QUuid();
    return m_generation;
}

void TalkPlaybackFence::admit(const QUuid& generation, const QUuid& request) {
    std::lock_guard guard(m_lock);
    // A null generation means none is open, so a null id is refused too instead of matching it.
    // Staleness is tested before the slot, so an outdated caller gets the cancellation and not the
    // busy sentence.
    if (m_generation.isNull() || generation != m_generation || m_speechActive) throw CancelledError();
    if (!m_request.isNull()) throw VoiceCaptureError(QStringLiteral("Wait for the current spoken section to finish."));
    m_request = request;
}

bool TalkPlaybackFence::isCurrent(const QUuid& generation, const QUuid& request) const {
    std::lock_guard guard(m_lock);
    return !m_generation.isNull() && generation == m_generation && request == m_request && !m_speechActive;
}

void TalkPlaybackFence::finish(const QUuid& generation, const QUuid& request) {
    std::lock_guard guard(m_lock);
    // A late finish from a replaced section matches nothing here and leaves the newer request in
    // its slot.
    if (!m_generation.isNull() && generation == m_generation && request == m_request) m_request = QUuid();
}

void TalkPlaybackFence::cancel(const QUuid& generation) {
    std::lock_guard guard(m_lock);
    if (!m_generation.isNull() && generation == m_generation) {
        m_generation = QUuid();
        m_request = QUuid();
    }
}

void TalkPlaybackFence::cancel(const QUuid& generation, const QUuid& request) {
    std::lock_guard guard(m_lock);
    if (!m_generation.isNull() && generation == m_generation && request == m_request) {
        m_generation = QUuid();
        m_request = QUuid();
    }
}

void TalkPlaybackFence::clear() {
    std::lock_guard guard(m_lock);
    m_generation = QUuid();
    m_request = QUuid();
}

void TalkPlaybackFence::setSpeechActive(bool active) {
    std::lock_guard guard(m_lock);
    m_speechActive = active;
    // Going back to false restores nothing: the generation dropped here stays dropped.
    if (active) {
        m_generation = QUuid();
        m_request = QUuid();
    }
}

TalkInputAdmission::Result TalkInputAdmission::admit() {
    std::lock_guard guard(m_lock);
    if (!m_accepting) return Result::refused;
    if (m_pending >= m_capacity) return Result::overflow;
    ++m_pending;
    return Result::admitted;
}

void TalkInputAdmission::done() {
    std::lock_guard guard(m_lock);
    // Stopping at zero keeps a surplus call from making the count negative, which would admit more
    // than m_capacity items.
    if (m_pending > 0) --m_pending;
}

void TalkInputAdmission::setAccepting(bool accepting) {
    std::lock_guard guard(m_lock);
    m_accepting = accepting;
}

bool TalkInputAdmission::isAccepting() const {
    std::lock_guard guard(m_lock);
    return m_accepting;
}

int TalkInputAdmission::pending() const {
    std::lock_guard guard(m_lock);
    return m_pending;
}

} // namespace vellora
