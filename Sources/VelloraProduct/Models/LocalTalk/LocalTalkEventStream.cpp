/*
 * Carries audio events from producer threads to one consumer coroutine: yield and finish change
 * the locked state and then queue a wake-up, while next alternates between taking an event and
 * waiting on a fresh latch.
 */
#include "VelloraProduct/Models/LocalTalk/LocalTalkEventStream.h"

#include "VelloraSupport/OneShotLatch.h"

#include <QMetaObject>

namespace vellora {

void LocalTalkEventStream::yield(TalkAudioEvent event) {
    {
        std::lock_guard lock(m_lock);
        if (m_finished) return;
        m_pending.push_back(std::move(event));
    }
    wake();
}

void LocalTalkEventStream::finish() {
    {
        std::lock_guard lock(m_lock);
        if (m_finished) return;
        m_finished = true;
    }
    wake();
}

// Queued: the consumer wakes on its own thread, never on the producer's.
// Each wait has its own latch, opened once.
void LocalTalkEventStream::wake() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (const std::shared_ptr<OneShotLatch> waiter = std::exchange(m_waiter, nullptr)) waiter->open();
        },
        Qt::QueuedConnection);
}

QCoro::Task<std::optional<TalkAudioEvent>> LocalTalkEventStream::next() {
    for (;;) {
        {
            std::lock_guard lock(m_lock);
            if (!m_pending.empty()) {
                TalkAudioEvent event = std::move(m_pending.front());
                m_pending.pop_front();
                co_return event;
            }
            if (m_finished) co_return std::nullopt;
        }
        const auto waiter = std::make_shared<OneShotLatch>();
        // No wake-up is lost between the check and this line: the opening of the latch is a queued
        // call on this same thread, so it cannot run before next suspends. Woken with nothing
        // pending, the loop simply waits again.
        m_waiter = waiter;
        QCoro::Task<> woken = waiter->wait();
        co_await std::move(woken);
    }
}

} // namespace vellora
