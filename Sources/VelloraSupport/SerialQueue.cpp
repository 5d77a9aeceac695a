#include "VelloraSupport/SerialQueue.h"

#include "VelloraSupport/SupportLog.h"

#include <QSemaphore>
#include <typeinfo>

namespace vellora {
namespace {

// Quits the thread once nothing posted is left; work that queued work posts
// lands behind this check, so it re-queues itself until the queue is empty.
void quitWhenDrained(QObject* context, QThread* thread, std::shared_ptr<std::atomic<int>> pending) {
    if (pending->load() > 0) {
        QMetaObject::invokeMethod(
            context, [context, thread, pending] { quitWhenDrained(context, thread, pending); }, Qt::QueuedConnection);
        return;
    }
    thread->quit();
}

} // namespace

SerialQueue::SerialQueue(const QString& label)
    : m_label(label), m_thread(std::make_unique<QThread>()), m_context(std::make_unique<QObject>()) {
    m_thread->setObjectName(label);
    m_context->moveToThread(m_thread.get());
    m_thread->start();
}

SerialQueue::~SerialQueue() {
    // Queued work runs before the check is seen, since events are delivered in order.
    QMetaObject::invokeMethod(
        m_context.get(),
        [context = m_context.get(), thread = m_thread.get(), pending = m_pending] { quitWhenDrained(context, thread, pending); },
        Qt::QueuedConnection);
    m_thread->wait();
    m_context.reset();
}

void SerialQueue::post(std::function<void()> work) {
    m_pending->fetch_add(1);
    QMetaObject::invokeMethod(
        m_context.get(),
        [work = std::move(work), pending = m_pending, label = m_label] {
            try {
                work();
            } catch (const std::exception& error) {
                // Its text may hold a user's words: the log names its type only.
                qCCritical(supportLog, "Work on queue %s threw %s", qPrintable(label), typeid(error).name());
            } catch (...) {
                qCCritical(supportLog, "Work on queue %s threw", qPrintable(label));
            }
            pending->fetch_sub(1);
        },
        Qt::QueuedConnection);
}

void SerialQueue::runBlocking(const std::function<void()>& work) {
    if (isCurrent()) {
        work();
        return;
    }
    QSemaphore done;
    std::exception_ptr error;
    post([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done.release();
    });
    done.acquire();
    if (error) std::rethrow_exception(error);
}

} // namespace vellora
