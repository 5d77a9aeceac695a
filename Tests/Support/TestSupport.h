#pragma once

#include "TestCases.h"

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

// Skips the running test because this machine lacks a resource it needs
// (a sandbox, a session bus, a sound server, a built program), naming it.
// Where every resource is required (VELLORA_REQUIRE_ALL=1, as `make test`
// runs the suite) the test fails instead, so that nothing is left out
// unseen. Use it in place of GTEST_SKIP, in a test body or SetUp().
#define VELLORA_SKIP_MISSING(reason)                                                                                             \
    do {                                                                                                                         \
        if (::vellora::test::allResourcesRequired())                                                                             \
            GTEST_FAIL() << "missing where every resource is required: " << (reason);                                            \
        else                                                                                                                     \
            GTEST_SKIP() << (reason);                                                                                            \
    } while (false)

namespace vellora::test {

// Whether VELLORA_REQUIRE_ALL=1 is set: see VELLORA_SKIP_MISSING.
bool allResourcesRequired();

// Runs the event loop until `condition` holds or `timeout` passes; returns
// whether it held.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Runs the event loop for `span`, whatever happens meanwhile: for a test
// that lets time pass (a sound to play out, a device to settle).
void runEventsFor(std::chrono::milliseconds span);

// Runs the event loop for `span` so that anything wrongly still pending
// (a late callback, a timer, a write) happens before the caller checks that
// nothing more did. Keep `span` as short as the awaited event's own delay.
void expectNothingFor(std::chrono::milliseconds span);

// The seed of a test's random trials: VELLORA_TEST_SEED when set, else a new
// one. It is printed, so that a failing run can be repeated with it.
quint32 trialSeed();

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
