#include "VelloraSupport/SerialQueue.h"

#include <QSemaphore>

namespace vellora {

SerialQueue::SerialQueue(const QString& label)
    : m_label(label), m_thread(std::make_unique<QThread>()), m_context(std::make_unique<QObject>()) {
    m_thread->setObjectName(label);
    m_context->moveToThread(m_thread.get());
    m_thread->start();
}

SerialQueue::~SerialQueue() {
    // Queued work runs before quit() is seen, since events are delivered in order.
    QMetaObject::invokeMethod(m_context.get(), [thread = m_thread.get()] { thread->quit(); }, Qt::QueuedConnection);
    m_thread->wait();
    m_context.reset();
}

void SerialQueue::post(std::function<void()> work) {
    QMetaObject::invokeMethod(m_context.get(), std::move(work), Qt::QueuedConnection);
}

void SerialQueue::runBlocking(const std::function<void()>& work) {
    if (isCurrent()) {
        work();
        return;
    }
    QSemaphore done;
    post([&] {
        work();
        done.release();
    });
    done.acquire();
}

} // namespace vellora
