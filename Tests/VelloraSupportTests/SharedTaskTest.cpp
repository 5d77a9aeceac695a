// Several callers awaiting one shared piece of work: each gets the whole value,
// including what a move would empty, or the same error.
#include "VelloraSupport/SharedTask.h"

#include "TestSupport.h"

#include <QCoro/QCoroTimer>
#include <QString>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace vellora {
namespace {

using test::runTask;

// Both members are ones a move can leave empty, so a caller that was handed a moved-from value
// shows up in either check.
struct Outcome {
    QString text;
    std::exception_ptr error;
};

// The 10 ms timer needs the event loop to fire, so callers can attach while the work is still
// pending.
QCoro::Task<Outcome> laterOutcome() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(10);
    co_await timer;
    co_return Outcome{QStringLiteral("kept for every caller"), std::make_exception_ptr(std::runtime_error("carried"))};
}

QCoro::Task<Outcome> laterFailure() {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(10);
    co_await timer;
    throw std::runtime_error("shared failure");
}

// Asks for both results before awaiting either, so the second request does not wait for the first
// answer. The task is taken by value: the coroutine frame keeps its own handle across both
// suspensions.
QCoro::Task<std::pair<Outcome, Outcome>> awaitTwice(SharedTask<Outcome> task) {
    auto first = task.result();
    auto second = task.result();
    Outcome a = co_await std::move(first);
    Outcome b = co_await std::move(second);
    co_return std::pair<Outcome, Outcome>{std::move(a), std::move(b)};
}

TEST(SharedTask, EveryCallerGetsTheWholeValue) {
    const auto task = SharedTask<Outcome>::start(&laterOutcome);
    const auto [a, b] = runTask(awaitTwice(task));
    for (const Outcome* outcome : {&a, &b}) {
        EXPECT_EQ(outcome->text, QStringLiteral("kept for every caller"));
        // An assertion that ends the test, because rethrow_exception must not be given a null
        // pointer.
        ASSERT_TRUE(outcome->error);
        EXPECT_THROW(std::rethrow_exception(outcome->error), std::runtime_error);
    }
    // A caller arriving after the end reads the same value.
    EXPECT_TRUE(task.isFinished());
    EXPECT_EQ(runTask(task.result()).text, QStringLiteral("kept for every caller"));
}

// Here awaitTwice leaves at the first await that throws and never builds its pair; the second
// runTask asks for the error again once the work has ended.
TEST(SharedTask, EveryCallerGetsTheSameError) {
    const auto task = SharedTask<Outcome>::start(&laterFailure);
    EXPECT_THROW(runTask(awaitTwice(task)), std::runtime_error);
    EXPECT_THROW(runTask(task.result()), std::runtime_error);
}

} // namespace
} // namespace vellora
