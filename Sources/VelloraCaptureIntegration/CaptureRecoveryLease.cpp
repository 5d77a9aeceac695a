/*
 * Closes the lease's descriptor at most once and reports whether it is still open, under one
 * mutex.
 */
#include "VelloraCaptureIntegration/CaptureRecoveryLease.h"

#include <unistd.h>

namespace vellora {

void CaptureRecoveryLease::release() noexcept {
    std::lock_guard guard(m_lock);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool CaptureRecoveryLease::isHeld() const {
    std::lock_guard guard(m_lock);
    return m_fd >= 0;
}

} // namespace vellora
