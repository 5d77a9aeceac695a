#pragma once

#include <QString>
#include <mutex>
#include <optional>

namespace vellora {

// Keeps the first delivery failure of a conversation. Safe from any thread:
// the message is guarded by the latch's own lock.
class LocalTalkDeliveryLatch {
public:
    // Records `message` unless a failure is already recorded.
    void fail(const QString& message);
    std::optional<QString> firstFailure() const;

private:
    mutable std::mutex m_lock;
    std::optional<QString> m_message;
};

} // namespace vellora
