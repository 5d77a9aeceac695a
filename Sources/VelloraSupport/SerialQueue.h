#pragma once

#include "VelloraSupport/WorkOutcome.h"

#include <QFuture>
#include <QFutureInterface>
#include <QObject>
#include <QString>
#include <QThread>
#include <QCoro/QCoroTask>
#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>

namespace vellora {

// A named worker thread that runs posted work one item at a time, in order.
// `post` is fire-and-forget; `run` returns an awaitable that resumes on the
// caller's thread with the result or the exception thrown by the work.
// The destructor finishes queued work (including work that queued work posts
// meanwhile), then joins the thread. An exception escaping posted work is
// logged and dropped: it must not unwind through the worker's event loop.
class SerialQueue {
public:
    explicit SerialQueue(const QString& label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const noexcept { return m_label; }
    bool isCurrent() const noexcept { return QThread::currentThread() == m_thread.get(); }

    // The object whose thread runs the work; for QTimer or QObject parents.
    QObject* context() const noexcept { return m_context.get(); }

    void post(std::function<void()> work);

    // Runs `work` on the queue and blocks until it finished; an exception it
    // throws is rethrown here. Never call it on the main thread for slow work;
    // meant for shutdown paths (flush).
    void runBlocking(const std::function<void()>& work);

    template <typename F>
    auto run(F work) -> QCoro::Task<std::invoke_result_t<F>> {
        using T = std::invoke_result_t<F>;
        auto outcome = std::make_shared<WorkOutcome<T>>();
        QFutureInterface<void> promise;
        promise.reportStarted();
        QFuture<void> future = promise.future();
        post([outcome, promise, work = std::move(work)]() mutable {
            outcome->capture(work);
            promise.reportFinished();
        });
        return awaitOutcome<T>(std::move(future), std::move(outcome));
    }

private:
    QString m_label;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QObject> m_context;
    // Posted items not yet finished; the destructor quits only at zero.
    std::shared_ptr<std::atomic<int>> m_pending = std::make_shared<std::atomic<int>>(0);
};

} // namespace vellora
