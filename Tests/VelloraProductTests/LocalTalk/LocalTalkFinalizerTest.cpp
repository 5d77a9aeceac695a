/*
 * Checks how overlapping, repeated, failing and abandoned runs of a finish behave, and that a
 * latch keeps its first failure. A gate holds the operation suspended, so a test can start a
 * second wait or destroy the finalizer in mid-finish and then let everything resume. The
 * coroutines report through counters passed by pointer or reference, so those must live until the
 * coroutines have ended.
 */
#include "VelloraProduct/Models/LocalTalk/LocalTalkDeliveryLatch.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkFinalizer.h"

#include "TestSupport.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QString>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

using namespace vellora;
using vellora::test::runTask;
using vellora::test::waitUntil;

namespace {

// A gate an operation waits at until the test opens it.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() {
        // Set before the signal: a waiter resumed from within the emit reads the flag again and
        // would go back to waiting if it were still clear.
        m_open = true;
        Q_EMIT opened();
    }
    // Returns without suspending once the gate is open, so a waiter that comes after the signal is
    // not stuck.
    QCoro::Task<> pass() {
        while (!m_open) co_await qCoro(this, &Gate::opened);
    }
Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

struct FinishTrace {
    int performed = 0;
    int ended = 0;
};

QCoro::Task<> gatedFinish(Gate* gate, FinishTrace* trace) {
    // Counts the start before the gate and the end after it, so performed=1 with ended=0 means the
    // finish is being held.
    ++trace->performed;
    co_await gate->pass();
    ++trace->ended;
}

QCoro::Task<> waitThenCount(LocalTalkFinalizer* finalizer, LocalTalkFinalizer::Operation operation, int* returned) {
    // Counts only a normal return; an exception from the run would skip the increment.
    co_await finalizer->run(std::move(operation));
    ++*returned;
}

QCoro::Task<> nothing() { co_return; }

struct FailedFinish : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

TEST(LocalTalkFinalizer, aSecondRunJoinsTheActiveFinishWithoutPerformingItsOwn) {
    LocalTalkFinalizer finalizer;
    Gate gate;
    FinishTrace first, joiner;
    int returned = 0;
    auto firstWait = waitThenCount(
        &finalizer, [&] { return gatedFinish(&gate, &first); }, &returned);
    auto joinWait = waitThenCount(
        &finalizer, [&] { return gatedFinish(&gate, &joiner); }, &returned);

    EXPECT_TRUE(finalizer.hasActiveRun());
    test::expectNothingFor(std::chrono::milliseconds(50));
    EXPECT_EQ(returned, 0) << "both waits last until the finish ends";

    gate.open();
    ASSERT_TRUE(waitUntil([&] { return returned == 2; }));
    EXPECT_EQ(first.performed, 1);
    EXPECT_EQ(first.ended, 1);
    EXPECT_EQ(joiner.performed, 0) << "the joiner's operation is not performed";
    EXPECT_FALSE(finalizer.hasActiveRun());
}

TEST(LocalTalkFinalizer, aRunAfterTheEndStartsAFreshFinish) {
    LocalTalkFinalizer finalizer;
    int performed = 0;
    auto once = [&]() -> QCoro::Task<> {
        ++performed;
        co_return;
    };
    // An operation that never suspends still leaves no active run behind.
    runTask(finalizer.run(once));
    EXPECT_FALSE(finalizer.hasActiveRun());
    runTask(finalizer.run(once));
    EXPECT_EQ(performed, 2);
}

TEST(LocalTalkFinalizer, aFailedFinishReachesEveryWaiterAndEnds) {
    LocalTalkFinalizer finalizer;
    Gate gate;
    auto failing = [&]() -> QCoro::Task<> {
        co_await gate.pass();
        throw FailedFinish("store failed");
    };
    int caught = 0;
    auto waitForFailure = [](LocalTalkFinalizer* finalizer, LocalTalkFinalizer::Operation operation,
                             int* caught) -> QCoro::Task<> {
        try {
            co_await finalizer->run(std::move(operation));
        } catch (const FailedFinish&) {
            ++*caught;
        }
    };
    auto first = waitForFailure(&finalizer, failing, &caught);
    // This operation would succeed if it were performed, so a second caught failure can only come
    // from the first run.
    auto joiner = waitForFailure(&finalizer, nothing, &caught);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return caught == 2; }));
    EXPECT_FALSE(finalizer.hasActiveRun());
}

TEST(LocalTalkFinalizer, aFinishOutlivingItsFinalizerEndsSafely) {
    Gate gate;
    FinishTrace trace;
    auto finalizer = std::make_unique<LocalTalkFinalizer>();
    auto running = finalizer->run([&] { return gatedFinish(&gate, &trace); });
    // The finish is suspended at the gate here and has to reach its end without the finalizer that
    // started it.
    finalizer.reset();
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return trace.ended == 1; }));
}

TEST(LocalTalkDeliveryLatch, keepsTheFirstFailureAcrossThreads) {
    LocalTalkDeliveryLatch latch;
    EXPECT_FALSE(latch.firstFailure().has_value());
    // Recorded before any writer starts, so the expected winner does not depend on thread timing.
    latch.fail(QStringLiteral("first"));
    std::vector<std::jthread> writers;
    for (int index = 0; index < 8; ++index)
        writers.emplace_back([&latch, index] {
            for (int round = 0; round < 200; ++round) {
                latch.fail(QStringLiteral("late %1").arg(index));
                (void)latch.firstFailure();
            }
        });
    // Destroying a jthread joins it, so all 1,600 late failures are in before the last read.
    writers.clear();
    EXPECT_EQ(latch.firstFailure(), QStringLiteral("first"));
}

#include "LocalTalkFinalizerTest.moc"
