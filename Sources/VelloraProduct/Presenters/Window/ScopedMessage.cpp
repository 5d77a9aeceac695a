/*
 * Holds one message with its place, and shows it only where both still match.
 */
#include "VelloraProduct/Presenters/Window/ScopedMessage.h"

namespace vellora {

void ScopedMessage::published(const QString& message, const QString& place) {
    m_held = !message.isEmpty();
    m_message = message;
    m_place = place;
}

void ScopedMessage::moved(const QString& place) {
    // Going back does not revive it: published at A, moved to B, then A again, it stays hidden.
    if (m_held && place != m_place) m_held = false;
}

bool ScopedMessage::shows(const QString& message, const QString& place) const {
    return m_held && !message.isEmpty() && message == m_message && place == m_place;
}

} // namespace vellora
