/*
 * Runs coroutines, queues, child processes and loopback HTTP requests on real event loops and
 * threads, and checks how each of them ends: with a result, an error, a timeout or a cancellation.
 * The tests drive a coroutine either through runTask, which hands back its result or throws its
 * error, or through a TaskHandle that is polled with waitUntil. Time limits are chosen well apart,
 * so that the ending under test comes long before the others could. Objects that a coroutine or
 * queued work captures by reference are declared ahead of the handle or queue that runs it, and so
 * outlive it.
 */
#include "VelloraSupport/Cancellation.h"
#include "VelloraSupport/DetachedWork.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/OneShotLatch.h"
#include "VelloraSupport/SerialQueue.h"
#include "VelloraSupport/TaskHandle.h"
#include "FakeService.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <thread>
#include <QCoro/QCoroNetworkReply>

using namespace std::chrono_literals;
using vellora::test::FakeService;
using vellora::test::runTask;
using vellora::test::waitUntil;

namespace {

// What a coroutine records about its own end; none remains if it never got that far, which a bare
// check that the handle has stopped would not reveal.
enum class Ending { none, finished, timedOut, cancelled };

// The answer is held back for 3 s and the wait allows 10 s, both beyond the 2 s given to the
// cancelled task, so neither can pass for the cancellation.
TEST(TaskHandle, CancelAbortsAPendingNetworkReply) {
    FakeService service;
    FakeService::Response slow = FakeService::Response::json(200, "{}");
    slow.delay = 3s;
    service.respondOnce("GET", "/slow", slow);

    QNetworkAccessManager network;
    Ending ending = Ending::none;
    QNetworkReply::NetworkError replyError = QNetworkReply::NoError;
    auto handle = vellora::TaskHandle::start([&](std::stop_token stop) -> QCoro::Task<> {
        std::unique_ptr<QNetworkReply> reply(
            network.get(QNetworkRequest(service.baseUrl().resolved(QUrl(QStringLiteral("slow"))))));
        // CancelledError is caught inside the coroutine, so that the code after the wait still
        // runs and can read the reply's error before the unique_ptr deletes the reply.
        try {
            const auto outcome = co_await vellora::wait::forReply(reply.get(), stop, 10s);
            ending = outcome == vellora::wait::Outcome::finished ? Ending::finished : Ending::timedOut;
        } catch (const vellora::CancelledError&) {
            ending = Ending::cancelled;
        }
        replyError = reply->error();
    });
    // Cancelling only once the service has counted the request makes sure that a reply in flight
    // is aborted, not one that was never sent.
    ASSERT_TRUE(waitUntil([&] { return service.requestCount() == 1; }));
    QElapsedTimer clock;
    clock.start();
    handle.cancel();
    ASSERT_TRUE(waitUntil([&] { return !handle.isRunning(); }, 2s));
    EXPECT_EQ(ending, Ending::cancelled);
    EXPECT_EQ(replyError, QNetworkReply::OperationCanceledError);
    EXPECT_LT(clock.elapsed(), 2000);
    network.clearConnectionCache();
}

// The child sleeps for 30 s and the wait allows 20 s, so within the 3 s limit below only the
// cancellation can end the task.
TEST(TaskHandle, CancelKillsAChildProcess) {
    QProcess process;
    Ending ending = Ending::none;
    auto handle = vellora::TaskHandle::start([&](std::stop_token stop) -> QCoro::Task<> {
        process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        process.waitForStarted();
        try {
            co_await vellora::wait::forProcess(&process, stop, 20s);
            ending = Ending::finished;
        } catch (const vellora::CancelledError&) {
            ending = Ending::cancelled;
        }
    });
    ASSERT_TRUE(waitUntil([&] { return process.state() == QProcess::Running; }));
    handle.cancel();
    ASSERT_TRUE(waitUntil([&] { return !handle.isRunning(); }, 3s));
    EXPECT_EQ(ending, Ending::cancelled);
    // The coroutine's end is not enough: the child itself must be gone by the time the handle
    // reports that it has stopped.
    EXPECT_EQ(process.state(), QProcess::NotRunning);
}

// A timeout comes back as an Outcome value, whereas a stop request throws CancelledError. The
// token here is never triggered, so the 100 ms limit is what ends the wait on a 30 s child.
TEST(Waits, ATimeOutIsReportedAsSuchAndStopsTheWork) {
    QProcess process;
    process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(process.waitForStarted());
    std::stop_source stop;
    const auto outcome = runTask(vellora::wait::forProcess(&process, stop.get_token(), 100ms));
    EXPECT_EQ(outcome, vellora::wait::Outcome::timedOut);
    EXPECT_EQ(process.state(), QProcess::NotRunning);
}

TEST(Waits, AProgramThatCannotStartEndsTheWaitAtOnce) {
    QProcess process;
    process.start(QStringLiteral("/nonexistent/vellora-helper"), {});
    std::stop_source stop;
    // The wait gets no limit of its own; the 3 s belong to runTask and keep the test from hanging
    // if the failed start goes unnoticed.
    EXPECT_EQ(runTask(vellora::wait::forProcess(&process, stop.get_token()), 3s), vellora::wait::Outcome::failedToStart);
}

TEST(Waits, SleepEndsEarlyOnAStopFromAnotherThread) {
    std::stop_source stop;
    // request_stop runs registered stop callbacks on the thread that calls it, here the stopper,
    // while the sleeping coroutine belongs to the test's thread.
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        stop.request_stop();
    });
    QElapsedTimer clock;
    clock.start();
    // This check must not return from the test on failure: leaving before the join would destroy a
    // joinable std::thread, which terminates the program.
    EXPECT_THROW(runTask(vellora::wait::sleepFor(10s, stop.get_token())), vellora::CancelledError);
    stopper.join();
    EXPECT_LT(clock.elapsed(), 2000);
    // A deadline already passed is a sleep of no time, not one without end.
    EXPECT_NO_THROW(runTask(vellora::wait::sleepFor(-5ms, {}), 2s));
}

// Only the first open returns true, so one of several openers can tell that it was the one. A
// bounded wait gives true for an open latch, even one opened before the wait began, and false when
// its time runs out.
TEST(OneShotLatch, AWaitThatBeginsAfterTheAnswerCompletesAtOnce) {
    vellora::OneShotLatch latch;
    EXPECT_TRUE(latch.open());
    EXPECT_FALSE(latch.open());
    EXPECT_TRUE(runTask(latch.wait(10ms)));
    vellora::OneShotLatch never;
    EXPECT_FALSE(runTask(never.wait(20ms)));
}

TEST(OneShotLatch, AnUnboundedWaitEndsWhenTheLatchOpens) {
    vellora::OneShotLatch opened;
    opened.open();
    EXPECT_NO_THROW(runTask(opened.wait(), 1s));
    vellora::OneShotLatch later;
    // The latch is also the timer's context object, so the shot is dropped if the latch is
    // destroyed first.
    QTimer::singleShot(20ms, &later, [&later] { later.open(); });
    EXPECT_NO_THROW(runTask(later.wait(), 2s));
    EXPECT_TRUE(later.isOpen());
}

// The first currentThread runs inside the queued work, the second after the co_await; together
// they show where the work ran and where its caller resumed.
QCoro::Task<std::pair<QString, QThread*>> nameOfTheQueueThread(vellora::SerialQueue& queue) {
    const QString name = co_await queue.run([] { return QThread::currentThread()->objectName(); });
    co_return std::pair{name, QThread::currentThread()};
}

TEST(SerialQueue, RunsWorkInOrderOnItsNamedThreadAndReturnsResultsAndErrors) {
    vellora::SerialQueue queue(QStringLiteral("com.dunmere.vellora.test-queue"));
    std::vector<int> order;
    // These five are posted ahead of the run below. As the queue works in order, the answer to
    // that run means that they have finished, and the vector can be read here without a lock.
    for (int i = 0; i < 5; ++i) queue.post([&order, i] { order.push_back(i); });
    const auto [name, resumedOn] = runTask(nameOfTheQueueThread(queue));
    EXPECT_EQ(name, QStringLiteral("com.dunmere.vellora.test-queue"));
    EXPECT_EQ(resumedOn, QThread::currentThread());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    // The explicit int is needed because a lambda that only throws would otherwise be deduced to
    // return void.
    EXPECT_THROW(runTask(queue.run([]() -> int { throw vellora::Error(QStringLiteral("disk full")); })), vellora::Error);
    EXPECT_THROW(queue.runBlocking([] { throw vellora::Error(QStringLiteral("disk full")); }), vellora::Error);
    // Posted work has no caller to receive its error. The run that follows must still return 7,
    // which shows that the throw did not end the queue's thread.
    queue.post([] { throw vellora::Error(QStringLiteral("disk full")); });
    EXPECT_EQ(runTask(queue.run([] { return 7; })), 7);
}

// The destructor may begin while the first piece is still queued or running, yet the second and
// third are posted only from within the queue. It must go on accepting and running such work until
// none is left; closing the queue on entry could leave just {1}. The vector stands outside the
// block, so it is still there for work that runs during destruction.
TEST(SerialQueue, DestructionFinishesWorkThatQueuedWorkPosts) {
    std::vector<int> order;
    {
        vellora::SerialQueue queue(QStringLiteral("com.dunmere.vellora.test-queue"));
        queue.post([&] {
            order.push_back(1);
            queue.post([&] {
                order.push_back(2);
                queue.post([&] { order.push_back(3); });
            });
        });
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

QCoro::Task<std::pair<QThread*, QThread*>> threadsOfDetachedWork() {
    QThread* ranOn = co_await vellora::detachedWork(vellora::utility, [] { return QThread::currentThread(); });
    co_return std::pair{ranOn, QThread::currentThread()};
}

TEST(DetachedWork, RunsOffTheCallersThreadAndResumesOnItWithTheResultOrTheError) {
    const auto [ranOn, resumedOn] = runTask(threadsOfDetachedWork());
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_EQ(resumedOn, QThread::currentThread());
    EXPECT_EQ(runTask(vellora::detachedWork(vellora::userInitiated, [] { return QStringLiteral("hash"); })),
              QStringLiteral("hash"));
    EXPECT_THROW(
        runTask(vellora::detachedWork(vellora::utility, []() -> int { throw vellora::Error(QStringLiteral("disk full")); })),
        vellora::Error);
    // Covers work without a result. The plain bool is written on another thread and read here only
    // after runTask has seen the work complete.
    bool ran = false;
    runTask(vellora::detachedWork(vellora::utility, [&ran] { ran = true; }));
    EXPECT_TRUE(ran);
}

// One request is followed from Qt to the service's record. Path and query are stored apart with
// the query still encoded (q=a%2Fb), while params holds the decoded value a/b. The header is set
// as Authorization and found as authorization, so the lookup does not depend on case.
TEST(FakeService, AnswersARecordedRequestOverLoopback) {
    FakeService service;
    service.on("POST", "/notes/[a-z]+", [](const FakeService::Request& request) {
        return FakeService::Response::json(201, R"({"echo":")" + request.body + R"("})");
    });
    QNetworkAccessManager network;
    QNetworkRequest request(service.baseUrl().resolved(QUrl(QStringLiteral("notes/abc?include_deleted=true&q=a%2Fb"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer t");
    std::unique_ptr<QNetworkReply> reply(network.post(request, QByteArray("hi")));
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    EXPECT_EQ(reply->readAll(), QByteArray(R"({"echo":"hi"})"));
    const auto recorded = service.requests();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].path, "/notes/abc");
    EXPECT_EQ(recorded[0].query, "include_deleted=true&q=a%2Fb");
    EXPECT_EQ(recorded[0].target, "/notes/abc?include_deleted=true&q=a%2Fb");
    EXPECT_EQ(recorded[0].params.find("q")->second, "a/b");
    EXPECT_EQ(recorded[0].header("authorization"), "Bearer t");
    network.clearConnectionCache();
}

// Each faulty answer is registered once under its own path: a body cut short, which Qt must report
// as an error despite the status 200, a redirect, and a body of 300,000 bytes.
TEST(FakeService, CanTruncateRedirectAndOversize) {
    FakeService service;
    FakeService::Response truncated = FakeService::Response::json(200, std::string(1000, 'x'));
    truncated.truncate = true;
    service.respondOnce("GET", "/t", truncated);
    FakeService::Response redirect;
    redirect.redirectTo = "http://127.0.0.1:1/elsewhere";
    service.respondOnce("GET", "/r", redirect);
    FakeService::Response big;
    big.oversizeBytes = 300000;
    service.respondOnce("GET", "/o", big);

    QNetworkAccessManager network;
    // Without the manual policy Qt would follow the redirect itself, and the 302 and its Location
    // header could not be read from the reply.
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    auto fetch = [&](const char* path) {
        std::unique_ptr<QNetworkReply> reply(
            network.get(QNetworkRequest(service.baseUrl().resolved(QUrl(QString::fromLatin1(path))))));
        // An ASSERT cannot stand here, since it returns without a value and this lambda returns
        // the reply.
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        return reply;
    };
    auto t = fetch("t");
    EXPECT_NE(t->error(), QNetworkReply::NoError);
    auto r = fetch("r");
    EXPECT_EQ(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
    EXPECT_EQ(r->header(QNetworkRequest::LocationHeader).toUrl(), QUrl(QStringLiteral("http://127.0.0.1:1/elsewhere")));
    auto o = fetch("o");
    EXPECT_EQ(o->readAll().size(), 300000);
    network.clearConnectionCache();
}

TEST(FakeService, StopsAtOnceWithAnIdleKeepAliveConnectionAndADelayedAnswer) {
    QNetworkAccessManager network;
    // Declared after the manager, so it is destroyed first; the manager is the reply's parent and
    // would otherwise delete it before the unique_ptr does. It stands outside the block because
    // its request is still unanswered when the service goes.
    std::unique_ptr<QNetworkReply> slow;
    QElapsedTimer clock;
    {
        FakeService service;
        service.on("GET", "/quick", [](const FakeService::Request&) { return FakeService::Response::json(200, "{}"); });
        FakeService::Response delayed = FakeService::Response::json(200, "{}");
        delayed.delay = 10s;
        service.respondOnce("GET", "/slow", delayed);
        std::unique_ptr<QNetworkReply> quick(
            network.get(QNetworkRequest(service.baseUrl().resolved(QUrl(QStringLiteral("quick"))))));
        ASSERT_TRUE(waitUntil([&] { return quick->isFinished(); }));
        EXPECT_EQ(quick->error(), QNetworkReply::NoError);
        slow.reset(network.get(QNetworkRequest(service.baseUrl().resolved(QUrl(QStringLiteral("slow"))))));
        // The count covers the quick request and the slow one, so the 10 s delay is already
        // pending when the service's destructor runs at the end of the block.
        ASSERT_TRUE(waitUntil([&] { return service.requestCount() == 2; }));
        clock.start(); // the quick reply's connection stays open in the manager's cache
    }
    EXPECT_LT(clock.elapsed(), 2000);
    network.clearConnectionCache();
}

} // namespace
