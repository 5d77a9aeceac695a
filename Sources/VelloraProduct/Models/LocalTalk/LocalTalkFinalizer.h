#pragma once

#include "VelloraSupport/SharedTask.h"

#include <QCoro/QCoroTask>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace vellora {

// Runs the finish of a local conversation single-flight: while one finish
// runs, every further `run` waits for it instead of starting its own.
// Main thread only. An error thrown by the operation reaches every waiter.
class LocalTalkFinalizer {
public:
    using Operation = std::function<QCoro::Task<>()>;

    LocalTalkFinalizer();
    LocalTalkFinalizer(const LocalTalkFinalizer&) = delete;
    LocalTalkFinalizer& operator=(const LocalTalkFinalizer&) = delete;

    // Without an active run: starts `operation` as the active run and waits
    // for it. With one: ignores `operation` and waits for the active run.
    QCoro::Task<> run(Operation operation);

    bool hasActiveRun() const noexcept { return m_active->has_value(); }

private:
    struct Run {
        QUuid id;
        std::optional<SharedTask<bool>> task;
    };
    using Slot = std::optional<Run>;

    // The running task may outlive the finalizer, so it reaches `active`
    // only through a weak reference.
    static QCoro::Task<bool> perform(std::weak_ptr<Slot> slot, QUuid id, Operation operation);

    std::shared_ptr<Slot> m_active;
};

} // namespace vellora
