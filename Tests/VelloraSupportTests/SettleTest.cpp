// Awaiting a task without a try block: the value passes, the failure is
// kept for the code after the await, and a coroutine whose object was
// destroyed during the wait still resumes with the outcome.
#include "VelloraSupport/Settle.h"

#include "VelloraSupport/CloudError.h"
#include "TestSupport.h"

#include <QCoro/QCoroTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace vellora {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// Large enough that a value lost or moved twice on its way shows.
struct Answer {
    QString text;
    QStringList lines;
};

QCoro::Task<> pause(std::chrono::milliseconds span) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(span);
    co_await timer;
}

QCoro::Task<Answer> answerAfter(std::chrono::milliseconds span) {
    if (span > 0ms) co_await pause(span);
    co_return Answer{QStringLiteral("kept whole"),
                     QStringList(64, QStringLiteral("a line long enough to leave small-string storage"))};
}

QCoro::Task<Answer> failAfter(std::chrono::milliseconds span) {
    if (span > 0ms) co_await pause(span);
    throw CloudError(QStringLiteral("The service is unavailable."));
}

QCoro::Task<> failVoidAfter(std::chrono::milliseconds span) {
    if (span > 0ms) co_await pause(span);
    throw std::runtime_error("void work failed");
}

QCoro::Task<WorkOutcome<Answer>> settleAnswer(QCoro::Task<Answer> work) {
    WorkOutcome<Answer> outcome = co_await settle(work);
    co_return outcome;
}

class SettleOutcomes : public ::testing::TestWithParam<std::chrono::milliseconds> {};

// 0 ms: the work is done before the await begins; 10 ms: it suspends.
TEST_P(SettleOutcomes, TheValuePassesAndTheFailureIsKept) {
    const WorkOutcome<Answer> answered = runTask(settleAnswer(answerAfter(GetParam())));
    ASSERT_TRUE(answered.value);
    EXPECT_FALSE(answered.error);
    EXPECT_EQ(answered.value->text, QStringLiteral("kept whole"));
    EXPECT_EQ(answered.value->lines.size(), 64);

    const WorkOutcome<Answer> failed = runTask(settleAnswer(failAfter(GetParam())));
    EXPECT_FALSE(failed.value);
    ASSERT_TRUE(failed.error);
    try {
        std::rethrow_exception(failed.error);
    } catch (const CloudError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The service is unavailable."));
    } catch (...) {
        ADD_FAILURE() << "the kept failure changed its type";
    }

    const auto settleVoid = [](std::chrono::milliseconds span) -> QCoro::Task<WorkOutcome<void>> {
        QCoro::Task<> work = failVoidAfter(span);
        WorkOutcome<void> outcome = co_await settle(work);
        co_return outcome;
    };
    const WorkOutcome<void> voidFailed = runTask(settleVoid(GetParam()));
    EXPECT_FALSE(voidFailed.value);
    EXPECT_THROW(std::rethrow_exception(voidFailed.error), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Settle, SettleOutcomes, ::testing::Values(0ms, 10ms));

// A model-like owner whose coroutine reads and writes its members after the wait.
class Owner : public QObject {
public:
    QString shown;
    QCoro::Task<bool> show(std::shared_ptr<bool> touchedAfterGone) {
        QPointer<Owner> self(this);
        QCoro::Task<Answer> work = answerAfter(20ms);
        const WorkOutcome<Answer> answer = co_await settle(work);
        if (!self) co_return answer.value.has_value();
        *touchedAfterGone = false;
        shown = answer.value->text;
        co_return false;
    }
};

TEST(Settle, ResumesWithTheOutcomeWhenTheObjectWasDestroyedDuringTheWait) {
    auto touched = std::make_shared<bool>(true);
    auto owner = std::make_unique<Owner>();
    QCoro::Task<bool> showing = owner->show(touched);
    owner.reset();
    // The value still reached the coroutine, which left the object alone.
    EXPECT_TRUE(runTask(std::move(showing)));
    EXPECT_TRUE(*touched);

    Owner kept;
    EXPECT_FALSE(runTask(kept.show(touched)));
    EXPECT_FALSE(*touched);
    EXPECT_EQ(kept.shown, QStringLiteral("kept whole"));
}

} // namespace
} // namespace vellora
