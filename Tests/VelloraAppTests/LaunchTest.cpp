/*
 * Launches the real AppDelegate on scripted alerts, file panels and exits, and checks what the
 * user, the log and the disk show afterwards. Tests that read the log declare the recording sink
 * before the application, so that it catches the launch lines and outlives the delegate. Tests
 * about stored state use an inner scope to end one run, or to write settings, before the next step
 * reads the files. Termination is only recorded in app.exits, so the test process goes on and can
 * inspect the delegate after a quit or a failed start. The remaining tests cover the diagnostics
 * export and the update menu item.
 */
#include "AppTestSupport.h"
#include "RecordingLogSink.h"
#include "SettingsFileLayouts.h"
#include "TestCases.h"

#include "VelloraApp/AppMenu.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraPlatform/CallbackUrlServer.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Presenters/Window/NotesWindowController.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QThread>
#include <QTimeZone>

using namespace vellora;
using namespace vellora::test;

namespace {

// Serves both as a folder name under the config and data locations and as the prefix of the
// settings keys.
const QString devBundle = ServiceConfiguration::developmentBundleID;

// Gives the first line that starts with the prefix, or -1 when there is none, so comparing two
// results proves an order only if the earlier line is known to exist.
qsizetype indexOf(const QStringList& lines, const QString& prefix) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(prefix)) return i;
    return -1;
}

bool anyWindowVisible() {
    // Held in a local so that begin and end belong to the same list; each call to topLevelWindows
    // returns a new one.
    const auto windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [](QWindow* window) { return window->isVisible(); });
}

TEST(Launch, BuildsTheApplicationInItsOrder) {
    ScopedRecordingSink log;
    TestApplication app;
    auto delegate = app.launch();

    const QStringList lines = log.sink->texts(DiagnosticCategory::app);
    const qsizetype launchLine = indexOf(lines, QStringLiteral("Launch: version="));
    const qsizetype audioLine = indexOf(lines, QStringLiteral("Audio route (launch): "));
    // Has to stop the test on failure, because launchLine indexes the list below. It also makes
    // the next check complete: a missing audio line gives -1, which is not greater than an index
    // of 0 or more.
    ASSERT_GE(launchLine, 0) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(audioLine, launchLine);
    // The spaces on both sides make the match cover the whole field, not a longer value that
    // merely begins the same way.
    EXPECT_TRUE(lines[launchLine].contains(QStringLiteral(" flavor=development "))) << lines[launchLine].toStdString();

    // Diagnostics sit beside the library folder, both under the
    // configuration's bundle identifier.
    const QString local = LocalNotesStore::directory(devBundle);
    // The parent of the library folder, which is where the diagnostics folder is expected too.
    const QDir data(QFileInfo(local).path());
    EXPECT_EQ(data.dirName(), devBundle);
    EXPECT_TRUE(QFileInfo(data.filePath(QStringLiteral("Diagnostics/Logs/diagnostics.log"))).isFile());
    EXPECT_TRUE(QFileInfo(data.filePath(QStringLiteral("Diagnostics/MetricKit"))).isDir());
    ASSERT_NE(delegate->model(), nullptr);
    EXPECT_EQ(delegate->model()->localStore().directory(), local);

    EXPECT_EQ(delegate->model()->section(), QStringLiteral("capture"));
    QQuickWindow* window = delegate->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("Vellora Dev"));
    EXPECT_EQ(window->size(), QSize(1000, 640));
    EXPECT_EQ(window->minimumSize(), QSize(800, 520));
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(delegate->menu(), nullptr);
    EXPECT_NE(window->property("menuBar").value<QObject*>(), nullptr) << "the menu bar is the window's";
    ASSERT_NE(delegate->statusItem(), nullptr);
    // TestApplication reports no tray unless told otherwise, so the controller exists but holds no
    // item.
    EXPECT_EQ(delegate->statusItem()->item(), nullptr) << "no tray here, so no item";
    EXPECT_TRUE(app.alerts->shown.empty());
    EXPECT_TRUE(app.exits.empty());
}

// The window is shown first; the menus, the tray item and the menu bar's
// view follow its first frame, together and once.
TEST(Launch, TheMenusAndTrayItemFollowTheFirstFrame) {
    TestApplication app;
    // Built by hand because app.launch() waits until the menu bar is shown, and the state before
    // the first frame would be missed.
    auto delegate = std::make_unique<AppDelegate>(app.platform());
    delegate->applicationDidFinishLaunching();
    QQuickWindow* window = delegate->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // No events have been processed since launching returned, so neither the first frame's handler
    // nor the fallback timer can have run from the event loop yet.
    EXPECT_EQ(delegate->menu(), nullptr);
    EXPECT_EQ(delegate->statusItem(), nullptr);

    bool framed = false;
    // With the window as context object the lambda runs on the window's thread, even where a
    // render thread emits the signal, so framed needs no locking.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { framed = true; });
    ASSERT_TRUE(waitUntil([&] { return delegate->menuBarShown(); }));
    EXPECT_TRUE(framed) << "built after a frame, not by the fallback timer";
    ASSERT_NE(delegate->menu(), nullptr);
    ASSERT_NE(delegate->statusItem(), nullptr);
    EXPECT_FALSE(delegate->menu()->menuList().empty());

    AppMenu* menu = delegate->menu();
    StatusItemController* statusItem = delegate->statusItem();
    // Events go on for 1.2 seconds with the old pointers kept, so a second build by the timer
    // would show up as a changed menu or status item.
    runEventsFor(std::chrono::milliseconds(1200));
    EXPECT_EQ(delegate->menu(), menu) << "the fallback timer builds nothing twice";
    EXPECT_EQ(delegate->statusItem(), statusItem);
}

TEST(Launch, TheProductionConfigurationTitlesTheWindowVellora) {
    TestApplication app;
    // Must be replaced before launch, since platform() copies the callable into the delegate's
    // platform.
    app.configuration = [] { return ServiceConfiguration::current(); };
    auto delegate = app.launch();
    ASSERT_NE(delegate->window(), nullptr);
    EXPECT_EQ(delegate->window()->title(), QStringLiteral("Vellora"));
    EXPECT_EQ(delegate->model()->localStore().directory(), LocalNotesStore::directory(ServiceConfiguration::productionBundleID));
}

// An aggregate with a base: the first initialiser, the case's name, goes to NamedCase, and the
// saved map and the expected size follow.
struct FrameCase : vellora::test::NamedCase {
    QVariantMap saved;
    QSize expected;
};

class SavedFrame : public ::testing::TestWithParam<FrameCase> {};

// The position is the same for each case, as only the size is compared.
QVariantMap frame(int width, int height) {
    return {{QStringLiteral("x"), 10},
            {QStringLiteral("y"), 20},
            {QStringLiteral("width"), width},
            {QStringLiteral("height"), height}};
}

TEST_P(SavedFrame, OpensAtTheSavedSizeUnlessItIsUnderTheMinimum) {
    {
        // The scope and the explicit sync put the saved frame on disk before the application opens
        // its own view of the same settings.
        UserDefaults defaults(devBundle);
        defaults.setValue(devBundle + QStringLiteral(".mainWindow"), GetParam().saved);
        defaults.sync();
    }
    TestApplication app;
    auto delegate = app.launch();
    ASSERT_NE(delegate->window(), nullptr);
    EXPECT_EQ(delegate->window()->size(), GetParam().expected);
}

// A frame too small in one direction is dropped whole, not stretched to fit: 799 by 700 opens at
// 1000 by 640, not at 800 by 700. The cases with 799 and 519 lie one below each limit, and 800 by
// 520 shows that the limits themselves are allowed. The case "none" stores an empty map.
INSTANTIATE_TEST_SUITE_P(Frames, SavedFrame,
                         ::testing::Values(FrameCase{"none", {}, QSize(1000, 640)},
                                           FrameCase{"under800x520", frame(700, 500), QSize(1000, 640)},
                                           FrameCase{"narrowerThan800", frame(799, 700), QSize(1000, 640)},
                                           FrameCase{"lowerThan520", frame(1200, 519), QSize(1000, 640)},
                                           FrameCase{"exactlyTheMinimum", frame(800, 520), QSize(800, 520)},
                                           FrameCase{"larger", frame(1180, 760), QSize(1180, 760)}),
                         vellora::test::caseName);

TEST(Launch, TheFrameAtQuitIsTheNextLaunchsFrame) {
    {
        // The scope destroys the first application before the second starts, so the size can only
        // have come through the settings. 1111 by 666 is above the minimum and differs from the
        // default, so a frame that was not saved would be noticed.
        TestApplication app;
        auto delegate = app.launch();
        delegate->window()->resize(1111, 666);
        delegate->requestTermination();
        ASSERT_EQ(app.exits, std::vector<int>{0});
    }
    TestApplication again;
    auto delegate = again.launch();
    EXPECT_EQ(delegate->window()->size(), QSize(1111, 666));
}

TEST(Launch, AFailingConfigurationStopsWithAnAlertAndNothingElse) {
    ScopedRecordingSink log;
    TestApplication app;
    // The throw happens while the delegate asks for its configuration, before there is a bundle
    // identifier to open settings or folders with.
    app.configuration = []() -> ServiceConfiguration {
        throw CloudError(QStringLiteral("Invalid application service configuration."));
    };
    // launch() still returns a delegate here; it skips its wait for the menu bar because there is
    // no window.
    auto delegate = app.launch();

    ASSERT_EQ(app.alerts->shown.size(), 1u);
    EXPECT_EQ(app.alerts->shown[0].message, QStringLiteral("Vellora could not start"));
    EXPECT_EQ(app.alerts->shown[0].informativeText, QStringLiteral("Invalid application service configuration."));
    EXPECT_EQ(app.alerts->shown[0].buttons, QStringList{QStringLiteral("OK")});
    // A failed start leaves with code 0 as well, and asks to exit just once.
    EXPECT_EQ(app.exits, std::vector<int>{0});

    const QStringList faults = log.sink->texts(DiagnosticCategory::app, DiagnosticLevel::fault);
    ASSERT_EQ(faults.size(), 1);
    EXPECT_TRUE(faults[0].startsWith(QStringLiteral("Launch failed: "))) << faults[0].toStdString();
    EXPECT_FALSE(faults[0].contains(QStringLiteral("Invalid application service configuration.")))
        << "the fault line names the error, not its description";
    const QStringList lines = log.sink->texts(DiagnosticCategory::app);
    EXPECT_EQ(lines.filter(QStringLiteral("Terminating normally")).size(), 1);
    // The failed launch goes through the normal termination steps, and their line must come after
    // the fault.
    EXPECT_GT(indexOf(lines, QStringLiteral("Terminating normally")), indexOf(lines, QStringLiteral("Launch failed: ")));
    EXPECT_EQ(indexOf(lines, QStringLiteral("Launch: version=")), -1) << "diagnostics never started";

    EXPECT_EQ(delegate->model(), nullptr);
    EXPECT_EQ(delegate->window(), nullptr);
    EXPECT_EQ(delegate->statusItem(), nullptr);
    EXPECT_EQ(delegate->menu(), nullptr);
    EXPECT_FALSE(anyWindowVisible());
    // Holds only if the folder was absent beforehand, as nothing in this test removes it.
    EXPECT_FALSE(QFileInfo::exists(LocalNotesStore::directory(devBundle))) << "no folder was made";
}

// Each layout brings its own preparation, expected alert, log line and outcome, so the body below
// handles refused and continued starts alike.
class UnusableSettings : public ::testing::TestWithParam<SettingsLayout> {};

// The sentence each start shows, said once; the launch goes on or stops by
// it, and the file stays as it was or is set aside whole.
TEST_P(UnusableSettings, SayWhatHappenedOnce) {
    const SettingsLayout& layout = GetParam();
    TempFolder folder;
    const QString config = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(devBundle);
    // Only the parent folder is made; what stands at the config path itself, if anything, is up to
    // the layout's prepare step.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(config).path()));
    layout.prepare(config, folder.path());
    // Covers both places prepare was given, the config's parent and the separate folder, so a
    // change to either one is caught.
    const auto state = [&] { return snapshot(QFileInfo(config).path()) + snapshot(folder.path()); };
    const QStringList before = state();
    const QByteArray found = bytesOf(config + QStringLiteral("/defaults.json"));
    {
        ScopedRecordingSink log;
        TestApplication app;
        auto delegate = app.launch();
        ASSERT_EQ(app.alerts->shown.size(), 1u);
        const ModalAlert& alert = app.alerts->shown[0];
        EXPECT_EQ(alert.message, QString::fromUtf8(layout.alert));
        EXPECT_TRUE(alert.informativeText.contains(config)) << alert.informativeText.toStdString();
        EXPECT_EQ(alert.buttons, QStringList{QStringLiteral("OK")});
        // Wrapped in QByteArray so that the characters are compared; two bare char pointers would
        // be compared by address.
        if (QByteArray(layout.name) == "validButOver16MB") {
            EXPECT_TRUE(alert.informativeText.startsWith(QStringLiteral("The file is larger than the 16 MB that Vellora reads")))
                << alert.informativeText.toStdString();
        }
        const QStringList lines = log.sink->texts(DiagnosticCategory::app);
        EXPECT_EQ(lines.filter(QString::fromUtf8(layout.logLine)).size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        if (layout.outcome == SettingsLayout::Outcome::refused) {
            EXPECT_EQ(delegate->window(), nullptr);
            EXPECT_EQ(delegate->model(), nullptr);
            EXPECT_EQ(app.exits, std::vector<int>{0});
            EXPECT_TRUE(alert.informativeText.endsWith(QStringLiteral("then start Vellora again.")));
        } else {
            ASSERT_NE(delegate->window(), nullptr);
            EXPECT_TRUE(delegate->window()->isVisible());
            EXPECT_TRUE(app.exits.empty());
            // A change made now lasts the run and never reaches the file.
            delegate->window()->resize(1111, 666);
            // Quitting normally stores the window frame, as the saved-frame test shows, so this
            // gives the run a real reason to write to the settings file.
            delegate->requestTermination();
        }
    }
    expectSettingsKept(layout, config, before, state(), found);
    // Gives the owner full access again, so that a mode set by a layout does not stay behind and
    // hinder whatever uses this folder next.
    QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

INSTANTIATE_TEST_SUITE_P(Layouts, UnusableSettings, ::testing::ValuesIn(settingsLayouts), vellora::test::caseName);

TEST(Launch, ASecondStartShowsTheRunningWindowAndLeaves) {
    TestApplication first;
    auto running = first.launch();
    // Hidden first, so that becoming visible again can only be the effect of the second start's
    // request.
    running->window()->hide();
    ASSERT_FALSE(running->window()->isVisible());

    // The second start does its work on a thread of its own here, since the
    // running instance answers on this thread's event loop.
    TestApplication second;
    std::unique_ptr<AppDelegate> secondDelegate;
    bool done = false;
    QThread* thread = QThread::create([&] { done = CallbackUrlServer::requestReopen(devBundle); });
    thread->start();
    // waitUntil runs this thread's events, which the running instance needs in order to answer.
    // Once the thread has finished, done is no longer written, so reading it below is free of a
    // race, and the thread object may be deleted.
    ASSERT_TRUE(waitUntil([&] { return thread->isFinished() && running->window()->isVisible(); }));
    delete thread;
    EXPECT_TRUE(done);
    // Being reopened must not end the first instance.
    EXPECT_TRUE(first.exits.empty());
}

TEST(Launch, ABecameActiveLineWhenTheApplicationIsActivated) {
    ScopedRecordingSink log;
    TestApplication app;
    auto delegate = app.launch();
    // Called directly, so the result does not depend on whether the window system activates the
    // window during the test.
    delegate->applicationDidBecomeActive();
    EXPECT_TRUE(log.sink->texts(DiagnosticCategory::app, DiagnosticLevel::debug).contains(QStringLiteral("Became active")));
}

TEST(Launch, TerminationStepsRunOnce) {
    ScopedRecordingSink log;
    TestApplication app;
    auto delegate = app.launch();
    delegate->applicationWillTerminate();
    // A quit can reach these steps by more than one path; the second call must add no further line
    // to the log.
    delegate->applicationWillTerminate();
    EXPECT_EQ(
        log.sink->texts(DiagnosticCategory::app, DiagnosticLevel::notice).filter(QStringLiteral("Terminating normally")).size(),
        1);
}

TEST(DiagnosticsExport, ProposesATimeStampedNameInUtc) {
    // 09:05:07 in Tokyo, nine hours ahead of UTC, is 00:05:07 UTC on the same day, hence T000507.
    // The second date is already in UTC, so its clock time stays as given.
    const QDateTime at(QDate(2026, 3, 4), QTime(9, 5, 7), QTimeZone(QByteArrayLiteral("Asia/Tokyo")));
    EXPECT_EQ(AppDelegate::diagnosticsFileName(at), QStringLiteral("Vellora-Diagnostics-20260304T000507.zip"));
    EXPECT_EQ(AppDelegate::diagnosticsFileName(QDateTime(QDate(2026, 12, 31), QTime(9, 5, 7), Qt::UTC)),
              QStringLiteral("Vellora-Diagnostics-20261231T090507.zip"));
}

TEST(DiagnosticsExport, WritesTheArchiveAndRevealsIt) {
    TempFolder folder;
    TestApplication app;
    auto delegate = app.launch();
    const QString destination = folder.file(QStringLiteral("out.zip"));
    // The answer is set before the export, which asks for it and finishes within the call; the
    // checks below follow without running any events.
    app.files->answer(destination);
    delegate->exportDiagnostics();

    ASSERT_EQ(app.files->requests.size(), 1u);
    const SavePanelRequest& request = app.files->requests[0];
    EXPECT_EQ(request.title, QStringLiteral("Export Diagnostics"));
    EXPECT_TRUE(request.message.contains(QStringLiteral("a summary of this computer's audio setup")));
    // Only the prefix is compared, because the rest depends on the current time.
    EXPECT_TRUE(request.proposedName.startsWith(QStringLiteral("Vellora-Diagnostics-")));
    EXPECT_TRUE(request.canCreateFolders);
    EXPECT_TRUE(app.alerts->shown.empty());
    ASSERT_EQ(app.revealer->revealed.size(), 1u);
    EXPECT_EQ(app.revealer->revealed[0], destination);
    // QFileInfo gives size 0 for a file that does not exist, so this covers both a missing and an
    // empty archive.
    EXPECT_TRUE(QFileInfo(destination).size() > 0);
}

TEST(DiagnosticsExport, ACancelledPanelExportsNothing) {
    TestApplication app;
    auto delegate = app.launch();
    // An empty optional stands for a panel closed without a choice, which must lead to neither an
    // archive shown nor an alert.
    app.files->answer(std::nullopt);
    delegate->exportDiagnostics();
    EXPECT_EQ(app.files->requests.size(), 1u);
    EXPECT_TRUE(app.revealer->revealed.empty());
    EXPECT_TRUE(app.alerts->shown.empty());
}

TEST(DiagnosticsExport, AFailureShowsItsAlertOnce) {
    TempFolder folder;
    TestApplication app;
    auto delegate = app.launch();
    // The folders in this path do not exist, so the archive cannot be created there.
    app.files->answer(folder.file(QStringLiteral("missing/folder/out.zip")));
    delegate->exportDiagnostics();
    ASSERT_EQ(app.alerts->shown.size(), 1u);
    EXPECT_EQ(app.alerts->shown[0].message, QStringLiteral("Diagnostics could not be exported"));
    EXPECT_FALSE(app.alerts->shown[0].informativeText.isEmpty());
    EXPECT_TRUE(app.revealer->revealed.empty());
    EXPECT_EQ(app.files->requests.size(), 1u) << "the panel is not shown again";
}

TEST(Updates, WithoutAnUpdateConfigurationThereIsNoCheckItem) {
    TestApplication app;
    auto delegate = app.launch();
    // The menu pointer can be used without a check, because launch() has waited for the menu bar.
    // Titles are compared exactly, including the single ellipsis character.
    for (const AppMenu::Menu& menu : delegate->menu()->menuList())
        for (const AppMenu::Item& item : menu.items) EXPECT_NE(item.title, QStringLiteral("Check for Updates…"));
    EXPECT_FALSE(delegate->canCheckForUpdates());
}

} // namespace
