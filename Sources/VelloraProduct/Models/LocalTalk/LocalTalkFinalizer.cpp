#include "VelloraProduct/Models/LocalTalk/LocalTalkFinalizer.h"

namespace vellora {

LocalTalkFinalizer::LocalTalkFinalizer() : m_active(std::make_shared<Slot>()) {}

QCoro::Task<> LocalTalkFinalizer::run(Operation operation) {
    if (m_active->has_value()) {
        // Without a task yet, the caller is the starting operation itself,
        // which cannot wait for its own end.
        if (!(*m_active)->task) co_return;
        const SharedTask<bool> running = *(*m_active)->task;
        co_await running.result();
        co_return;
    }
    const QUuid id = QUuid::createUuid();
    // The slot is filled before the task starts: an operation that ends
    // without suspending must find its own run to clear.
    m_active->emplace(Run{id, std::nullopt});
    std::weak_ptr<Slot> slot = m_active;
    std::function<QCoro::Task<bool>()> work = [slot, id, operation = std::move(operation)]() {
        return perform(slot, id, operation);
    };
    const SharedTask<bool> task = SharedTask<bool>::start(std::move(work));
    if (m_active->has_value() && (*m_active)->id == id) (*m_active)->task = task;
    co_await task.result();
}

QCoro::Task<bool> LocalTalkFinalizer::perform(std::weak_ptr<Slot> slot, QUuid id, Operation operation) {
    std::exception_ptr error;
    try {
        QCoro::Task<> finishing = operation();
        co_await std::move(finishing);
    } catch (...) {
        error = std::current_exception();
    }
    if (const auto active = slot.lock(); active && active->has_value() && (*active)->id == id) active->reset();
    if (error) std::rethrow_exception(error);
    co_return true;
}

} // namespace vellora
