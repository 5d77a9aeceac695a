/*
 * Checks how returns to the network are counted, what the default language model reports on this
 * system, and how a file is revealed on the desktop. The reveal tests put recorders at both
 * possible ends, an object on the session bus and a handler for file URLs, so the recorder that
 * fills shows which route was taken. Both registrations hold for the whole process, so each test
 * takes its own away at its end.
 */
#include "VelloraPlatform/FileRevealer.h"
#include "VelloraPlatform/NetworkReturnMonitor.h"
#include "VelloraPlatform/SystemLanguageModel.h"
#include "TestSupport.h"
#include "TestCases.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QUrl>
#include <ostream>
#include <vector>

using namespace vellora;
using vellora::test::TempFolder;
using vellora::test::waitUntil;

namespace {

using Reachability = QNetworkInformation::Reachability;

struct ReturnCase : vellora::test::NamedCase {
    std::vector<Reachability> readings;
    int returns;
};

class NetworkReturn : public ::testing::TestWithParam<ReturnCase> {};

// Readings are handed straight to observe(), so the real network plays no part. In twoOutages the
// second and fourth readings each turn to Online from another state, which makes 2.
TEST_P(NetworkReturn, CountsOnlyTurnsToOnline) {
    NetworkReturnMonitor monitor;
    QSignalSpy returned(&monitor, &NetworkReturnMonitor::networkReturned);
    for (Reachability reading : GetParam().readings) monitor.observe(reading);
    EXPECT_EQ(returned.count(), GetParam().returns);
}

// Online as the very first reading gives 0, while Unknown followed by Online gives 1. Local and
// Site count as not online.
INSTANTIATE_TEST_SUITE_P(
    Readings, NetworkReturn,
    ::testing::Values(
        ReturnCase{"onlineAtStartIsNoReturn", {Reachability::Online}, 0},
        ReturnCase{"disconnectedThenOnline", {Reachability::Disconnected, Reachability::Online}, 1},
        ReturnCase{"localOnlyThenOnline", {Reachability::Online, Reachability::Local, Reachability::Online}, 1},
        ReturnCase{"onlineTwiceIsOneState", {Reachability::Disconnected, Reachability::Online, Reachability::Online}, 1},
        ReturnCase{"twoOutages", {Reachability::Disconnected, Reachability::Online, Reachability::Site, Reachability::Online}, 2},
        ReturnCase{"unknownThenOnline", {Reachability::Unknown, Reachability::Online}, 1}),
    vellora::test::caseName);

TEST(SystemLanguageModel, ThisSystemHasNoModelAndSaysSo) {
    const auto model = SystemLanguageModel::platformDefault();
    EXPECT_EQ(model->availability(), SystemLanguageModel::Availability::unsupportedSystem);
    EXPECT_EQ(SystemLanguageModel::unsupportedSystemSentence(),
              QStringLiteral("Writing Assistant is not available on this system."));
}

// Takes the folder the desktop was asked to open.
class OpenedFolders : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public Q_SLOTS:
    // setUrlHandler() finds this by the string "open", so it must stay a slot that takes a QUrl.
    void open(const QUrl& url) { opened.push_back(url); }
};

// A file manager on the session bus that records what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
};

TEST(FileRevealer, AsksTheFileManagerToShowTheFileSelected) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    FakeFileManager manager;
    // The object comes before the service name, so whoever sees the name can already reach the
    // object.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    OpenedFolders folders;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &folders, "open");
    TempFolder temp;
    // The space and the # test the encoding: they must arrive as %20 and %23, since a bare # would
    // begin a URL fragment.
    const QString file = temp.file(QStringLiteral("Vellora Diagnostics #1.zip"));
    DesktopFileRevealer().reveal(file);
    ASSERT_TRUE(waitUntil([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(folders.opened.empty()) << "the file manager answered";
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST(FileRevealer, WithoutAFileManagerOpensTheFolder) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    // A file manager on the bus could take the request, and then the folder handler would not be
    // called.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.FileManager1")));
    OpenedFolders folders;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &folders, "open");
    TempFolder temp;
    DesktopFileRevealer().reveal(temp.file(QStringLiteral("archive.zip")));
    ASSERT_TRUE(waitUntil([&] { return !folders.opened.empty(); }, std::chrono::seconds(10)));
    // The folder holding the archive is opened, not the archive itself.
    EXPECT_EQ(folders.opened.front(), QUrl::fromLocalFile(temp.path()));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

} // namespace

#include "PlatformInterfacesTest.moc"
