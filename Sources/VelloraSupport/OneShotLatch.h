#pragma once

#include <QObject>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroSignal>
#include <optional>

namespace vellora {

// A wait that may be answered before it begins: `open()` once, and every
// `wait()`, earlier or later, completes. Main-thread (or one thread) only.
class OneShotLatch : public QObject {
    Q_OBJECT
public:
    explicit OneShotLatch(QObject* parent = nullptr) : QObject(parent) {}

    bool isOpen() const noexcept { return m_open; }

    // Opens the latch; later calls do nothing. Returns true for the first call.
    bool open() {
        if (m_open) return false;
        m_open = true;
        Q_EMIT opened();
        return true;
    }

    // Completes when the latch is open, however long that takes.
    QCoro::Task<> wait() {
        if (m_open) co_return;
        co_await qCoro(this, &OneShotLatch::opened);
    }

    // Completes when the latch is open. Returns false when `timeout` passed first.
    QCoro::Task<bool> wait(std::chrono::milliseconds timeout) {
        if (m_open) co_return true;
        const auto result = co_await qCoro(this, &OneShotLatch::opened, timeout);
        co_return result.has_value() || m_open;
    }

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

} // namespace vellora
