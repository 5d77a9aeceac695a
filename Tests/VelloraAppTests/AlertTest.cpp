/*
 * Drives QmlAlertPresenter through its blocking run call and checks the QML dialog while it is on
 * screen. Because run returns only once the alert is answered, each on-screen check is queued on a
 * timer beforehand, fires inside the alert's own event loop, copies what it needs into locals and
 * then answers the alert. The assertions follow after run has returned, when the window is gone.
 * CountingAlerts takes the fallback's place, so a count of zero shows that the QML path was taken.
 * One test calls the placement function directly with fixed rectangles, and another reaches the
 * presenter through a refused application launch.
 */
#include "AppTestSupport.h"
#include "Artefacts.h"
#include "QmlTestSupport.h"
#include "TestCases.h"

#include "VelloraApp/QmlAlertPresenter.h"

#include "VelloraCloudIntegration/ServiceConfiguration.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <map>

using namespace vellora;
using namespace vellora::test;

namespace {

// Answers for the alert it stood in for, and counts them.
class CountingAlerts final : public AlertPresenter {
public:
    // The comma expression counts the call and then yields 0, the index of the first button.
    int run(const ModalAlert&) override { return ++runs, 0; }
    int runs = 0;
};

// Two buttons let a test tell an explicit choice of the second, 1, from the default answer, 0.
const ModalAlert recordingAlert{
    "A recording is still in progress",
    "Stop the recording and let its note finish saving before you quit. Your saved audio can be recovered from "
    "Sessions after an interruption.",
    {"Return to recording", "Quit Anyway"}};

// Hidden windows are passed over, so this gives null once an alert has closed, even if its window
// object still exists.
QQuickWindow* alertWindow() {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->objectName() == QLatin1String("alertWindow") && window->isVisible())
            return qobject_cast<QQuickWindow*>(window);
    return nullptr;
}

// Member order matters: the window comes from the delegate and the delegate from app, and the
// presenter takes the fallback declared above it. Destruction runs the other way, so the presenter
// goes first and app last, and app's closing wait for pending requests happens after the delegate
// is gone.
struct AlertFixture {
    TestApplication app;
    std::unique_ptr<AppDelegate> delegate = app.launch();
    QQuickWindow* window = delegate->window();
    std::shared_ptr<CountingAlerts> fallback = std::make_shared<CountingAlerts>();
    QmlAlertPresenter alerts{fallback};

    // The presenter gets the engine that made the main window, and a callable that names the
    // window to ask over. The callable captures this, so the fixture must stay where it was built.
    AlertFixture() {
        alerts.attach(qmlEngine(window), [this]() -> QWindow* { return window; });
    }

    // Runs the alert; `act` sees it on screen and answers it.
    int runWhileShown(const ModalAlert& alert, std::function<void(QQuickWindow*)> act) {
        // Queued before run blocks, this fires from the event loop that runs while the alert is
        // open. The wait's predicate also stores the window it found, so act receives an exposed
        // window and must answer it for run to return.
        QTimer::singleShot(0, [act] {
            QQuickWindow* shown = nullptr;
            if (waitUntil([&] { return (shown = alertWindow()) && shown->isExposed(); })) act(shown);
        });
        return alerts.run(alert);
    }
};

// Gives null when no item of that name exists under the alert's content, or when the object found
// is not a QQuickItem.
QQuickItem* inAlert(QQuickWindow* alert, const char* name) {
    return qobject_cast<QQuickItem*>(findByName(alert->contentItem(), QString::fromLatin1(name)));
}

// Over the always-on-top compact window the alert is its modal child and
// stays on top with it; its texts and buttons are the alert's, the first
// the default one.
TEST(Alert, IsModalOverTheAskingWindowAndStaysAboveIt) {
    AlertFixture f;
    f.window->setFlags(f.window->flags() | Qt::WindowStaysOnTopHint);
    f.window->requestActivate();
    // The alert is asked for only once the window is active, since activation is granted by the
    // window system and arrives later as an event.
    ASSERT_TRUE(waitUntil([&] { return f.window->isActive(); }));
    // These locals carry the alert's state out of the callback, because the alert window can no
    // longer be examined after run returns.
    QWindow* parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    bool onTop = false;
    Qt::WindowFlags flags;
    QSize minimum, maximum;
    QStringList texts;
    const int chosen = f.runWhileShown(recordingAlert, [&](QQuickWindow* alert) {
        parent = alert->transientParent();
        modality = alert->modality();
        onTop = alert->flags().testFlag(Qt::WindowStaysOnTopHint);
        flags = alert->flags();
        minimum = alert->minimumSize();
        maximum = alert->maximumSize();
        // A missing item adds nothing to the list, so the comparison of texts below fails instead
        // of a null pointer being read.
        for (const char* name : {"alertMessage", "alertInformativeText", "alertButton0", "alertButton1"})
            if (QQuickItem* item = inAlert(alert, name)) texts.append(item->property("text").toString());
        // Each appearance gets 50 ms of event processing, so that the change can reach the screen
        // before the picture is saved.
        for (const ArtefactAppearance& appearance : artefactAppearances()) {
            appearance.apply();
            runEventsFor(std::chrono::milliseconds(50));
            saveArtefact(alert, QStringLiteral("app"), QStringLiteral("alert"), appearance);
        }
        // The second button is clicked on purpose: its index 1 cannot be confused with the 0 that
        // Return, Escape or closing would give.
        clickCentre(alert, inAlert(alert, "alertButton1"));
    });
    EXPECT_EQ(parent, f.window);
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_TRUE(onTop);
    // A dialog of the window: its own decorations only, and a fixed size.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << "the window manager's default buttons are not asked for";
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(minimum, maximum) << "not resizable";
    EXPECT_EQ(texts, (QStringList{recordingAlert.message, recordingAlert.informativeText, "Return to recording", "Quit Anyway"}));
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(alertWindow(), nullptr) << "the alert is gone";
    EXPECT_EQ(f.fallback->runs, 0);
}

// The alerts the application shows, with long texts: each alert takes the
// height of its texts, so that the heading, every line of the informative
// text and the buttons are on screen, one under the other.
struct SizedAlert {
    // Also ends the name of the saved pictures, as in "alert-settingsNotSaved", so it must differ
    // between cases.
    const char* name;
    ModalAlert alert;
};

class AlertSizes : public ::testing::TestWithParam<SizedAlert> {};

TEST_P(AlertSizes, EachAlertIsAsTallAsItsTexts) {
    AlertFixture f;
    const ModalAlert& shown = GetParam().alert;
    // The vertical extent of an item in scene coordinates, with y growing downwards.
    struct Box {
        double top = 0, bottom = 0;
    };
    std::map<std::string, Box> boxes;
    QSize size, minimum, maximum;
    int lines = 0;
    f.runWhileShown(shown, [&](QQuickWindow* alert) {
        // Positions and line counts are read only after the layout has settled, since text
        // wrapping decides the heights.
        settleLayout(alert);
        for (const char* name : {"alertMessage", "alertInformativeText", "alertButtons"})
            if (QQuickItem* item = inAlert(alert, name)) {
                // Mapping to the scene puts items with different parents into one coordinate
                // system, so that their edges can be compared with each other and with the
                // window's height.
                const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                boxes[name] = {box.top(), box.bottom()};
            }
        lines = inAlert(alert, "alertInformativeText")->property("lineCount").toInt();
        size = alert->size();
        minimum = alert->minimumSize();
        maximum = alert->maximumSize();
        for (const ArtefactAppearance& appearance : artefactAppearances()) {
            appearance.apply();
            runEventsFor(std::chrono::milliseconds(50));
            saveArtefact(alert, QStringLiteral("app"), QStringLiteral("alert-") + QString::fromLatin1(GetParam().name),
                         appearance);
        }
        // The loop leaves the last appearance applied, so the first is put back before the alert
        // is answered.
        artefactAppearances().front().apply();
        QTest::keyClick(alert, Qt::Key_Return);
    });
    // This must come before the lookups below: operator[] on a map would add an empty Box for a
    // missing name, and some comparisons would then pass on zeros.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_GE(lines, 2) << "the informative text wraps";
    EXPECT_GE(boxes["alertMessage"].top, 0);
    EXPECT_LE(boxes["alertMessage"].bottom, boxes["alertInformativeText"].top) << "the heading is above the text";
    EXPECT_LE(boxes["alertInformativeText"].bottom, boxes["alertButtons"].top) << "the text is above the buttons";
    EXPECT_LE(boxes["alertButtons"].bottom, size.height()) << "the buttons are inside the window";
    EXPECT_GT(size.height(), 137);
    // Size, minimum and maximum all being equal shows both that the window cannot be resized and
    // that it opened at the size its layout asks for.
    EXPECT_EQ(minimum, size) << "the alert keeps its size";
    EXPECT_EQ(maximum, size);
}

INSTANTIATE_TEST_SUITE_P(
    Alerts, AlertSizes,
    ::testing::Values(
        SizedAlert{"quitWhileRecording", recordingAlert},
        SizedAlert{"settingsNotSaved",
                   {"Settings will not be saved",
                    "Vellora cannot write to /home/ada/.config/com.dunmere.vellora (Permission denied). It started with the "
                    "settings stored there; changes made now are lost when you quit.",
                    {"OK"}}},
        SizedAlert{"settingsUnreadable",
                   {"Vellora could not read its settings",
                    "It started with the default settings and will not save them, because it cannot write to "
                    "/home/ada/.config/com.dunmere.vellora (Permission denied). The file "
                    "/home/ada/.config/com.dunmere.vellora/defaults.json was left as it is.",
                    {"OK"}}}),
    vellora::test::caseName);

// Return and Escape choose the first button, as closing the alert does.
TEST(Alert, ReturnEscapeAndClosingChooseTheFirstButton) {
    // One fixture serves all three answers, which also shows that the same presenter can run again
    // after an alert has closed.
    AlertFixture f;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape})
        EXPECT_EQ(f.runWhileShown(recordingAlert, [key](QQuickWindow* alert) { QTest::keyClick(alert, key); }), 0);
    EXPECT_EQ(f.runWhileShown(recordingAlert, [](QQuickWindow* alert) { alert->close(); }), 0);
    // The main window was not on top here, and showing alerts over it must not leave that flag
    // set.
    EXPECT_EQ(f.window->flags().testFlag(Qt::WindowStaysOnTopHint), false);
}

// Over the compact window, smaller than the alert, the alert opens beside
// it, so that the recording it asks about stays in sight.
TEST(Alert, OverTheCompactWindowItLeavesTheWindowInSight) {
    AlertFixture f;
    f.window->setFlags(f.window->flags() | Qt::WindowStaysOnTopHint);
    f.window->resize(420, 196);
    f.window->setPosition(200, 100);
    f.window->requestActivate();
    // The new size takes effect through the window system, so the test waits for the width as
    // well; otherwise the alert could be placed against the old, larger frame.
    ASSERT_TRUE(waitUntil([&] { return f.window->isActive() && f.window->width() == 420; }));
    QRect alertFrame;
    f.runWhileShown(recordingAlert, [&](QQuickWindow* alert) {
        // The frame geometry includes the decorations, so the overlap check covers the title bars
        // too.
        alertFrame = alert->frameGeometry();
        clickCentre(alert, inAlert(alert, "alertButton0"));
    });
    ASSERT_FALSE(alertFrame.isEmpty());
    const QRect over = f.window->frameGeometry();
    // Computed only for the failure message, where it tells a wrong calculation from a window
    // manager that put the alert elsewhere.
    const QPoint meant = QmlAlertPresenter::placement(over, alertFrame.size(), f.window->screen()->availableGeometry());
    EXPECT_FALSE(alertFrame.intersects(over))
        << "the alert at " << alertFrame.x() << "," << alertFrame.y() << " " << alertFrame.width() << "x" << alertFrame.height()
        << " covers the compact window at " << over.x() << "," << over.y() << " " << over.width() << "x" << over.height()
        << "; meant " << meant.x() << "," << meant.y();
    EXPECT_TRUE(f.window->screen()->availableGeometry().contains(alertFrame)) << "the alert is off the screen";
}

// Where an alert opens: over a large window centred; beside a small one,
// under it, or above it at the screen's foot, and centred where neither fits.
TEST(Alert, PlacementKeepsASmallWindowInSight) {
    // QRect's centre is rounded down: for x 200 and width 1000 it is (200 + 1199) / 2 = 699, and
    // 699 - 234 gives 465. Under the small window, y is 100 + 196 + 8 = 304. At 850 the same sum
    // would end at 1234, past 1080, so the alert goes above: 850 - 180 - 8 = 662. With x 0 the
    // centred position would be 209 - 234 = -25, which is held at 0.
    const QRect screen(0, 0, 1920, 1080);
    const QSize alert(468, 180);
    EXPECT_EQ(QmlAlertPresenter::placement({200, 100, 1000, 640}, alert, screen), QPoint(465, 329));
    EXPECT_EQ(QmlAlertPresenter::placement({200, 100, 420, 196}, alert, screen), QPoint(175, 304));
    EXPECT_EQ(QmlAlertPresenter::placement({200, 850, 420, 196}, alert, screen), QPoint(175, 662));
    EXPECT_EQ(QmlAlertPresenter::placement({0, 100, 420, 196}, alert, screen).x(), 0) << "kept on the screen";
    EXPECT_EQ(QmlAlertPresenter::placement({200, 0, 420, 1080}, alert, screen), QPoint(175, 449));
}

// A start refused for its settings file (a link in its place) says so before
// any window: in the design system's look, a fixed-size dialog on its own,
// never the widget alert.
TEST(Alert, ARefusedStartIsADialogOnItsOwn) {
    TempFolder elsewhere;
    const QString config = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                               .filePath(ServiceConfiguration::developmentBundleID);
    ASSERT_TRUE(QDir().mkpath(config));
    const QString file = config + QStringLiteral("/defaults.json");
    // QFile::link does not replace an existing file, so a settings file left by an earlier launch
    // has to go first.
    QFile::remove(file);
    QFile kept(elsewhere.file(QStringLiteral("defaults.json")));
    // Opening for writing creates the empty target, so the link points at a file that exists.
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    ASSERT_TRUE(QFile::link(kept.fileName(), file));
    auto fallback = std::make_shared<CountingAlerts>();
    TestApplication app;
    // The platform is taken as a copy and given the real presenter before the delegate is built;
    // app.launch() would have used the scripted alerts.
    AppPlatform platform = app.platform();
    platform.alerts = std::make_shared<QmlAlertPresenter>(fallback);
    AppDelegate delegate(platform);
    bool seen = false;
    QWindow* parent = nullptr;
    Qt::WindowFlags flags;
    QSize minimum, maximum;
    QString message;
    // Launching blocks inside the alert, so the check is queued first, and its click on the button
    // is what lets applicationDidFinishLaunching return.
    QTimer::singleShot(0, [&] {
        QQuickWindow* shown = nullptr;
        if (!waitUntil([&] { return (shown = alertWindow()) && shown->isExposed(); })) return;
        seen = true;
        parent = shown->transientParent();
        flags = shown->flags();
        minimum = shown->minimumSize();
        maximum = shown->maximumSize();
        message = inAlert(shown, "alertMessage")->property("text").toString();
        for (const ArtefactAppearance& appearance : artefactAppearances()) {
            appearance.apply();
            runEventsFor(std::chrono::milliseconds(50));
            saveArtefact(shown, QStringLiteral("app"), QStringLiteral("alert-refused-start"), appearance);
        }
        clickCentre(shown, inAlert(shown, "alertButton0"));
    });
    delegate.applicationDidFinishLaunching();
    // Removes the link itself, not its target, and does so before the assertions, as a failing
    // ASSERT would return early and leave the link for later tests.
    QFile::remove(file);
    EXPECT_EQ(fallback->runs, 0) << "the widget alert showed";
    // Checked before the values below, which would otherwise be mere defaults; a null parent, for
    // one, would pass without any alert.
    ASSERT_TRUE(seen) << "no alert window showed";
    EXPECT_EQ(message, QStringLiteral("Vellora could not start"));
    EXPECT_EQ(parent, nullptr) << "no window to belong to";
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(minimum, maximum) << "not resizable";
    EXPECT_EQ(delegate.window(), nullptr);
}

// Without an engine (a launch that failed before its window) the widget
// alert stands in.
TEST(Alert, WithoutAnEngineTheFallbackShowsIt) {
    // attach is never called here, so the presenter has no engine; the 0 returned is the
    // fallback's answer.
    auto fallback = std::make_shared<CountingAlerts>();
    QmlAlertPresenter alerts(fallback);
    EXPECT_EQ(alerts.run(recordingAlert), 0);
    EXPECT_EQ(fallback->runs, 1);
}

} // namespace
