#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <gtest/gtest.h>

namespace vellora::test {

// Runs the event loop until `condition` holds or `timeout` passes; returns
// whether it held.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Runs the event loop until the task finished and returns its result (or
// rethrows). Fails the test when it takes longer than `timeout`.
template <typename T>
T runTask(QCoro::Task<T>&& task, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    // Shared with the wrapper frame: after a time-out the task may still
    // finish later and must not write into this returned-from stack frame.
    struct Outcome {
        bool done = false;
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    };
    auto outcome = std::make_shared<Outcome>();
    auto wrapper = [](QCoro::Task<T> t, std::shared_ptr<Outcome> outcome) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                outcome->result.emplace(true);
            } else {
                outcome->result.emplace(co_await std::move(t));
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        outcome->done = true;
    }(std::move(task), outcome);
    if (!waitUntil([&] { return outcome->done; }, timeout)) {
        ADD_FAILURE() << "task did not finish in time";
        throw std::runtime_error("task did not finish in time");
    }
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome->result);
}

// A fresh private folder for one test; removed afterwards.
class TempFolder {
public:
    TempFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// The source tree and the build tree, for fixtures and built tools.
QString sourcePath(const QString& relative);
QString binaryPath(const QString& relative);

} // namespace vellora::test
