#include "VelloraPlatform/BrowserAuthenticationSession.h"
#include "VelloraPlatform/CallbackUrlServer.h"
#include "VelloraPlatform/UrlOpener.h"
#include "VelloraPlatform/BuildInfo.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

using namespace vellora;
using vellora::test::waitUntil;

namespace {

const QString bundle = QStringLiteral("com.dunmere.vellora.test");

class RecordingOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override {
        opened.push_back(url);
        return answer;
    }
    std::vector<QUrl> opened;
    bool answer = true;
};

TEST(CallbackUrlServer, ASecondVelloraHandsTheCallbackToTheRunningInstance) {
    const QString appBundle = QString::fromLatin1(vellora::build::bundleIdentifier);
    CallbackUrlServer server(appBundle);
    ASSERT_TRUE(server.isListening());
    QSignalSpy received(&server, &CallbackUrlServer::callbackReceived);
    const QString address = appBundle + QStringLiteral(":/auth/callback?state=s&code=c");
    const QString program = vellora::test::binaryPath(QStringLiteral("bin/vellora"));
    if (!QFileInfo::exists(program)) GTEST_SKIP() << "the application is not part of this build";
    QProcess second;
    second.start(program, {address});
    ASSERT_TRUE(waitUntil([&] { return received.count() == 1 && second.state() == QProcess::NotRunning; }, std::chrono::seconds(10)));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(received.at(0).at(0).toString(), address);
}

TEST(CallbackUrlServer, DropsAddressesOfOtherSchemes) {
    CallbackUrlServer server(bundle);
    QSignalSpy received(&server, &CallbackUrlServer::callbackReceived);
    bool taken = false;
    QThread* thread = QThread::create([&] { taken = CallbackUrlServer::handOver(bundle, QStringLiteral("https://evil.example/x")); });
    thread->start();
    ASSERT_TRUE(waitUntil([&] { return thread->isFinished(); }));
    delete thread;
    EXPECT_TRUE(taken);
    EXPECT_EQ(received.count(), 0);
}

TEST(DesktopBrowserSession, DeliversTheCallbackOnceAndCancelReportsACancelledLogin) {
    CallbackUrlServer server(bundle);
    RecordingOpener opener;
    DesktopBrowserAuthenticationSessionFactory factory(server, opener);
    std::vector<BrowserAuthenticationSession::Report> reports;
    auto session = factory.make(QUrl(QStringLiteral("https://example.com/native/login")), bundle,
                                [&](const BrowserAuthenticationSession::Report& report) { reports.push_back(report); });
    ASSERT_TRUE(session->start());
    ASSERT_EQ(opener.opened.size(), 1u);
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

    opener.answer = false;
    auto unopened = factory.make(QUrl(QStringLiteral("https://example.com/native/login")), bundle, [](const auto&) {});
    EXPECT_FALSE(unopened->start());
}

} // namespace
