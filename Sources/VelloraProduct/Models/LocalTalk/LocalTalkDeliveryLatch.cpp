/*
 * Stores one message under a lock; with no way to clear it, a latch reports its first failure for
 * life.
 */
#include "VelloraProduct/Models/LocalTalk/LocalTalkDeliveryLatch.h"

namespace vellora {

void LocalTalkDeliveryLatch::fail(const QString& message) {
    const std::lock_guard guard(m_lock);
    if (!m_message) m_message = message;
}

std::optional<QString> LocalTalkDeliveryLatch::firstFailure() const {
    const std::lock_guard guard(m_lock);
    return m_message;
}

} // namespace vellora
