/*
 * Races real timers against the bounds of LiveVoiceDeadline::wait and LiveVoicePeer::close. An
 * operation that misses its bound is not cancelled, so the tests watch it through a shared flag or
 * a weak pointer and wait for its end.
 */
#include "VelloraRealtimeVoiceIntegration/LiveVoicePeer.h"

#include "ScriptedLivePeer.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

namespace vellora::test {
namespace {

// The flag is shared because this coroutine can outlive the race that started it.
QCoro::Task<> sleepFor(std::chrono::milliseconds duration, std::shared_ptr<bool> finished) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
    *finished = true;
}

struct Timing {
    bool result;
    qint64 elapsedMs;
};

Timing race(double bound, std::chrono::milliseconds work, std::shared_ptr<bool> finished) {
    QElapsedTimer clock;
    clock.start();
    // The bound is in seconds, the work in milliseconds. The lambda captures by value, since the
    // work may run on after this function returns.
    const bool result = runTask(LiveVoiceDeadline::wait(bound, [work, finished] { return sleepFor(work, finished); }));
    return {result, clock.elapsed()};
}

TEST(LiveVoiceDeadline, AQuickOperationWinsWithoutWaitingForTheBound) {
    auto finished = std::make_shared<bool>(false);
    const Timing t = race(1.0, std::chrono::milliseconds(10), finished);
    EXPECT_TRUE(t.result);
    EXPECT_LT(t.elapsedMs, 900);
}

TEST(LiveVoiceDeadline, ASlowOperationLosesAtTheBoundAndRunsOn) {
    auto finished = std::make_shared<bool>(false);
    const Timing t = race(0.1, std::chrono::milliseconds(600), finished);
    EXPECT_FALSE(t.result);
    // The bound is 100 ms and the work takes 600 ms, so returning before 550 ms shows the wait did
    // not sit out the work.
    EXPECT_LT(t.elapsedMs, 550);
    EXPECT_FALSE(*finished);
    EXPECT_TRUE(waitUntil([&] { return *finished; }));
}

TEST(LiveVoiceDeadline, NegativeAndNotANumberBoundsCountAsZero) {
    for (const double bound : {-1.0, std::nan("")}) {
        auto finished = std::make_shared<bool>(false);
        EXPECT_FALSE(race(bound, std::chrono::milliseconds(200), finished).result);
        // Lets this sleeper end before the next bound is tried.
        EXPECT_TRUE(waitUntil([&] { return *finished; }));
    }
}

TEST(LiveVoicePeerClose, AStuckCloseGivesFalseAfterTheBoundAndKeepsThePeerUntilItEnds) {
    ScriptedLivePeer::Script script;
    script.closeDelay = std::chrono::milliseconds(1500);
    auto peer = std::make_shared<ScriptedLivePeer>([](const LiveVoicePeerEvent&) {}, script);
    std::weak_ptr<ScriptedLivePeer> watched = peer;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(runTask(LiveVoicePeer::close(peer, 0.2)));
    // Slightly below the 200 ms bound, to allow for timer precision.
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_FALSE(peer->closeFinished());
    // Drops the test's own reference, leaving the running close to keep the peer alive.
    peer.reset();
    EXPECT_FALSE(watched.expired()); // the close still runs and holds it
    EXPECT_TRUE(waitUntil([&] { return watched.expired(); }));
    auto quick = std::make_shared<ScriptedLivePeer>([](const LiveVoicePeerEvent&) {});
    EXPECT_TRUE(runTask(LiveVoicePeer::close(quick, 1.0)));
    EXPECT_TRUE(quick->closeFinished());
}

} // namespace
} // namespace vellora::test
