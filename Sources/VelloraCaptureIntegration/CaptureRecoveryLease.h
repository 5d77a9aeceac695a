#pragma once

#include <mutex>

namespace vellora {

// An exclusive flock held on one file of a voice-session folder ("source.pcm"
// for recovery, ".talk-owner.lock" for talk ownership). Closing the handle
// releases the lock: `release()` does so, and so does destroying the lease.
// Safe to release from any thread; a second release does nothing.
class CaptureRecoveryLease {
public:
    explicit CaptureRecoveryLease(int lockedDescriptor) noexcept : m_fd(lockedDescriptor) {}
    ~CaptureRecoveryLease() { release(); }
    CaptureRecoveryLease(const CaptureRecoveryLease&) = delete;
    CaptureRecoveryLease& operator=(const CaptureRecoveryLease&) = delete;

    void release() noexcept;
    bool isHeld() const;

private:
    mutable std::mutex m_lock;
    int m_fd = -1;
};

} // namespace vellora
