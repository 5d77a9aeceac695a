#pragma once

#include <QUuid>

#include <mutex>

namespace vellora {

// Which spoken section may still sound: the current generation, the one
// section of it that is admitted, and whether the user is speaking (then
// nothing is admitted or current). Every operation is atomic; any thread.
class TalkPlaybackFence {
public:
    QUuid begin();
    // Throws CancelledError for a stale generation or while the user speaks,
    // VoiceCaptureError "Wait for the current spoken section to finish." when
    // a section of the generation is already admitted.
    void admit(const QUuid& generation, const QUuid& request);
    bool isCurrent(const QUuid& generation, const QUuid& request) const;
    void finish(const QUuid& generation, const QUuid& request);
    void cancel(const QUuid& generation);
    void cancel(const QUuid& generation, const QUuid& request);
    // Clears the generation and request as well (a barge-in, a stop).
    void clear();
    void setSpeechActive(bool active);

private:
    mutable std::mutex m_lock;
    QUuid m_generation;
    QUuid m_request;
    bool m_speechActive = false;
};

// Bounds work handed from a real-time thread (or a caller) to a queue:
// refused silently while closed; at capacity the admission fails with its
// overflow sentence.
class TalkInputAdmission {
public:
    TalkInputAdmission(int capacity, QString overflowMessage, bool accepting)
        : m_capacity(capacity), m_overflowMessage(std::move(overflowMessage)), m_accepting(accepting) {}

    enum class Result { admitted, refused, overflow };
    // Counts one more pending item when admitted.
    Result admit();
    // Runs `handOver` under the admission's lock when the item is admitted,
    // so that closing the admission waits for an item being handed over.
    // The item counts as pending once `handOver` returned; if it throws,
    // nothing is counted and the exception propagates.
    template <typename F>
    Result admit(F&& handOver) {
        std::lock_guard guard(m_lock);
        if (!m_accepting) return Result::refused;
        if (m_pending >= m_capacity) return Result::overflow;
        handOver();
        ++m_pending;
        return Result::admitted;
    }
    void done();
    void setAccepting(bool accepting);
    bool isAccepting() const;
    int pending() const;
    const QString& overflowMessage() const noexcept { return m_overflowMessage; }

private:
    mutable std::mutex m_lock;
    int m_capacity;
    QString m_overflowMessage;
    bool m_accepting;
    int m_pending = 0;
};

} // namespace vellora
