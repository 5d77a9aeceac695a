/*
 * Exercises the local socket through which a second process hands a sign-in callback address to
 * the running instance, and the browser session that waits for that address. A server lives in the
 * test's own thread with spies on its signals, while the client calls run in a helper thread or a
 * real second process, so the test's thread stays free to serve them. The in-process cases share
 * one identifier and so one socket, which means each server has to be gone before the next test
 * builds its own.
 */
#include "VelloraPlatform/BrowserAuthenticationSession.h"
#include "VelloraPlatform/CallbackUrlServer.h"
#include "VelloraPlatform/UrlOpener.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "ScriptedPlatform.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vellora;
using vellora::test::waitUntil;

namespace {

// The socket path and the accepted address scheme both follow from this identifier, so two servers
// built from it compete for the same socket.
const QString bundle = QStringLiteral("com.dunmere.vellora.test");

using RecordingOpener = vellora::test::RecordingUrlOpener;

TEST(CallbackUrlServer, ASecondVelloraHandsTheCallbackToTheRunningInstance) {
    // The application takes its socket from the launch configuration.
    const QString appBundle = ServiceConfiguration::current().bundleID();
    // Has to be the identifier the launched program works out for itself; with another one the
    // second process would find no running instance.
    CallbackUrlServer server(appBundle);
    ASSERT_TRUE(server.isListening());
    QSignalSpy received(&server, &CallbackUrlServer::callbackReceived);
    const QString address = appBundle + QStringLiteral(":/auth/callback?state=s&code=c");
    const QString program = vellora::test::binaryPath(QStringLiteral("bin/vellora"));
    if (!QFileInfo::exists(program)) VELLORA_SKIP_MISSING("the application is not part of this build");
    QProcess second;
    second.start(program, {address});
    // The signal can arrive before the second process has ended, and its exit code means nothing
    // until then, so both are awaited.
    ASSERT_TRUE(
        waitUntil([&] { return received.count() == 1 && second.state() == QProcess::NotRunning; }, std::chrono::seconds(10)));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(received.at(0).at(0).toString(), address);
}

TEST(CallbackUrlServer, AReopenRequestIsNoCallback) {
    CallbackUrlServer server(bundle);
    QSignalSpy callbacks(&server, &CallbackUrlServer::callbackReceived);
    QSignalSpy reopens(&server, &CallbackUrlServer::reopenRequested);
    bool taken = false;
    // The request waits for an answer from the server, which lives in this thread; asked from here
    // directly, the two would block each other.
    QThread* thread = QThread::create([&] { taken = CallbackUrlServer::requestReopen(bundle); });
    thread->start();
    ASSERT_TRUE(waitUntil([&] { return thread->isFinished() && reopens.count() == 1; }));
    delete thread;
    EXPECT_TRUE(taken);
    EXPECT_EQ(callbacks.count(), 0);
    EXPECT_FALSE(CallbackUrlServer::requestReopen(QStringLiteral("com.dunmere.vellora.nobody"), 500))
        << "nobody listens for another identifier";
}

TEST(CallbackUrlServer, DropsAddressesOfOtherSchemes) {
    CallbackUrlServer server(bundle);
    QSignalSpy received(&server, &CallbackUrlServer::callbackReceived);
    bool taken = false;
    QThread* thread =
        QThread::create([&] { taken = CallbackUrlServer::handOver(bundle, QStringLiteral("https://evil.example/x")); });
    thread->start();
    ASSERT_TRUE(waitUntil([&] { return thread->isFinished(); }));
    delete thread;
    // Taken and announced are separate results: the server accepts the line, so the sender sees
    // true, but the scheme is not the identifier and no signal follows.
    EXPECT_TRUE(taken);
    EXPECT_EQ(received.count(), 0);
}

// Hands `address` over from another thread, as the second process would.
bool handOverFromAnotherThread(const QString& address) {
    bool taken = false;
    QThread* thread = QThread::create([&] { taken = CallbackUrlServer::handOver(bundle, address); });
    thread->start();
    // An ASSERT would not compile here, because it returns void from a function that returns bool.
    EXPECT_TRUE(waitUntil([&] { return thread->isFinished(); }));
    delete thread;
    return taken;
}

TEST(CallbackUrlServer, ASecondInstanceLeavesTheRunningOneItsSocketButAStaleSocketIsReplaced) {
    {
        // The inner scope destroys both servers before the stale file is made by hand; while the
        // path still exists, bind() fails.
        CallbackUrlServer running(bundle);
        ASSERT_TRUE(running.isListening());
        CallbackUrlServer second(bundle);
        EXPECT_FALSE(second.isListening());
        QSignalSpy received(&running, &CallbackUrlServer::callbackReceived);
        EXPECT_TRUE(handOverFromAnotherThread(bundle + QStringLiteral(":/auth/callback?state=s&code=c")));
        EXPECT_EQ(received.count(), 1);
    }

    // A socket file nobody listens on, as a crashed instance leaves it.
    const QByteArray path = QFile::encodeName(CallbackUrlServer::socketPathFor(bundle));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    // Copies the path without its terminating null, which the zero-initialised structure already
    // supplies.
    std::memcpy(name.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    // bind() creates the file and close() does not remove it, so the path stays behind with no
    // listener, since listen() was never called.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&name), sizeof name), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(path)));
    CallbackUrlServer restarted(bundle);
    EXPECT_TRUE(restarted.isListening());
}

TEST(CallbackUrlServer, RefusesOverlongAndMultiLineAddressesWhole) {
    CallbackUrlServer server(bundle);
    QSignalSpy received(&server, &CallbackUrlServer::callbackReceived);
    EXPECT_FALSE(
        handOverFromAnotherThread(bundle + QStringLiteral(":/auth/callback?state=s&code=") + QString(9000, QLatin1Char('c'))));
    // A line feed inside the address makes the whole hand-over fail; the part before it is not
    // delivered as a shorter address.
    EXPECT_FALSE(handOverFromAnotherThread(bundle + QStringLiteral(":/auth/callback?state=s\ncode=c")));
    EXPECT_EQ(received.count(), 0);
    const QString longest = bundle + QStringLiteral(":/auth/callback?state=s&code=");
    // The prefix has 24 + 29 = 53 characters, so 8139 are added to reach exactly 8192, a length
    // that still passes.
    EXPECT_TRUE(handOverFromAnotherThread(longest + QString(8192 - longest.size(), QLatin1Char('c'))));
    EXPECT_EQ(received.count(), 1);
}

TEST(DesktopBrowserSession, DeliversTheCallbackOnceAndCancelReportsACancelledLogin) {
    CallbackUrlServer server(bundle);
    RecordingOpener opener;
    DesktopBrowserAuthenticationSessionFactory factory(server, opener);
    // Declared before the sessions so that it outlives them: a session can still report while it
    // is being destroyed, as `released` does below.
    std::vector<BrowserAuthenticationSession::Report> reports;
    auto session = factory.make(QUrl(QStringLiteral("https://example.com/native/login")), bundle,
                                [&](const BrowserAuthenticationSession::Report& report) { reports.push_back(report); });
    ASSERT_TRUE(session->start());
    ASSERT_EQ(opener.opened.size(), 1u);
    // Emitted directly, without the socket. The first address ends the session, so neither the
    // second one nor the later cancel() adds a report.
    Q_EMIT server.callbackReceived(bundle + QStringLiteral(":/auth/callback?code=1&state=2"));
    Q_EMIT server.callbackReceived(bundle + QStringLiteral(":/auth/callback?code=again&state=2"));
    session->cancel();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].callbackUrl.value_or(QString()), bundle + QStringLiteral(":/auth/callback?code=1&state=2"));

    reports.clear();
    auto cancelled = factory.make(QUrl(QStringLiteral("https://example.com/native/login")), bundle,
                                  [&](const BrowserAuthenticationSession::Report& report) { reports.push_back(report); });
    ASSERT_TRUE(cancelled->start());
    cancelled->cancel();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].cancelledLogin);
    EXPECT_FALSE(reports[0].callbackUrl.has_value());

    // An open page released before it reported ends as a cancelled login;
    // one that reported, or never opened, reports nothing more.
    reports.clear();
    auto released = factory.make(QUrl(QStringLiteral("https://example.com/native/login")), bundle,
                                 [&](const BrowserAuthenticationSession::Report& report) { reports.push_back(report); });
    ASSERT_TRUE(released->start());
    released.reset();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].cancelledLogin);
    cancelled.reset();
    EXPECT_EQ(reports.size(), 1u);

    // With an opener that refuses, start() itself returns false and the completion stays silent,
    // so a caller has to check the return value.
    opener.answer = false;
    bool reported = false;
    auto unopened =
        factory.make(QUrl(QStringLiteral("https://example.com/native/login")), bundle, [&](const auto&) { reported = true; });
    EXPECT_FALSE(unopened->start());
    unopened.reset();
    EXPECT_FALSE(reported);
}

} // namespace
