/*
 * Checks the tray item from its parts up to the whole. Table tests turn a session state into
 * title, tooltip and menu, and a stored value into the on/off setting; glyph tests compare the SVG
 * bytes and the drawn pixels. The later tests build a real controller on a launched application's
 * model, change the setting or perform a menu action, and read the effect from the model, the
 * notification centre or counters in the fixture. Two suites run once per appearance and also save
 * images for a person to look at.
 */
#include "AppTestSupport.h"
#include "Artefacts.h"
#include "QmlTestSupport.h"
#include "TestCases.h"

#include "VelloraApp/MenuBarGlyph.h"
#include "VelloraApp/StatusItemController.h"
#include "VelloraApp/StatusItemPresentation.h"
#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Notes/MenuBarItemPreference.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

#include <QCryptographicHash>
#include <QMenu>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSystemTrayIcon>

using namespace vellora;
using namespace vellora::test;

namespace {

using Running = StatusItemState::Running;
using Action = StatusItemPresentation::Action;

// A session state and the look expected from it. The clock text loses one leading zero on the way:
// "00:42" gives the title " 0:42", while "12:00" stays as it is. The title keeps a space in front
// of the time; the tooltip and the menu put their own words there.
struct PresentationCase : vellora::test::NamedCase {
    StatusItemState state;
    bool recordingGlyph;
    QString title;
    QString tooltip;
    // "title|enabled" per entry, "-" for a separator.
    QStringList menu;
};

// Flattens the menu into strings, so that one list comparison covers order, titles, separators and
// enabled states, and a failure prints the whole menu. Shortcuts are not part of the text.
QStringList entries(const StatusItemPresentation& p) {
    QStringList out;
    for (const auto& entry : p.menu)
        out.append(entry.isSeparator() ? QStringLiteral("-")
                                       : entry.title + (entry.enabled ? QStringLiteral("|on") : QStringLiteral("|off")));
    return out;
}

class StatusItemLook : public ::testing::TestWithParam<PresentationCase> {};

TEST_P(StatusItemLook, FollowsTheRunningSession) {
    const PresentationCase& c = GetParam();
    const StatusItemPresentation p = StatusItemPresentation::of(c.state);
    EXPECT_EQ(p.recordingGlyph, c.recordingGlyph);
    EXPECT_EQ(p.title, c.title);
    EXPECT_EQ(p.tooltip, c.tooltip);
    EXPECT_EQ(entries(p), c.menu);
    // Quit is the last entry in each state, so back() finds it; entries() leaves its shortcut out,
    // hence the separate check.
    EXPECT_EQ(p.menu.back().shortcut, QStringLiteral("Ctrl+Q"));
}

// The entries that follow the session's own in each state. Idle, for example, is "Start
// Recording|on" plus these five, six entries in total.
const QStringList tail{"-", "Open Vellora|on", "Settings…|on", "-", "Quit Vellora|on"};

// "capturing" and "transcribing" differ in the state's last flag as well as the time: with true
// the Stop entry is enabled, with false it is still listed but disabled. The conversation also has
// false there, yet its Show Conversation entry stays enabled.
INSTANTIATE_TEST_SUITE_P(
    States, StatusItemLook,
    ::testing::Values(PresentationCase{"idle", {}, false, "", "Vellora", QStringList{"Start Recording|on"} + tail},
                      PresentationCase{"capturing",
                                       {Running::recording, "00:42", true},
                                       true,
                                       " 0:42",
                                       "Vellora · Recording 0:42",
                                       QStringList{"Recording · 0:42|off", "Stop Recording and Save Note|on"} + tail},
                      PresentationCase{"transcribing",
                                       {Running::recording, "01:05", false},
                                       true,
                                       " 1:05",
                                       "Vellora · Recording 1:05",
                                       QStringList{"Recording · 1:05|off", "Stop Recording and Save Note|off"} + tail},
                      PresentationCase{"conversation",
                                       {Running::conversation, "12:00", false},
                                       true,
                                       " 12:00",
                                       "Vellora · Talk 12:00",
                                       QStringList{"Talk in progress · 12:00|off", "Show Conversation|on"} + tail}),
    vellora::test::caseName);

// An invalid `stored` stands for a key that was never written, which differs from a key holding
// some other value.
struct PreferenceCase : vellora::test::NamedCase {
    QVariant stored;
    bool enabled;
};

class MenuBarSetting : public ::testing::TestWithParam<PreferenceCase> {};

// Just a stored boolean false switches the item off. The text "false" and the number 0 leave it
// on, although QVariant::toBool() would turn both into false, so a plain toBool() in the
// preference would break these two cases.
TEST_P(MenuBarSetting, IsOnUnlessItHoldsFalse) {
    TempFolder folder;
    // The folder is declared first so that it outlives the defaults object whose file lies in it.
    auto defaults = UserDefaults::atPath(folder.file(QStringLiteral("defaults.json")));
    const QString bundle = QStringLiteral("com.dunmere.vellora");
    EXPECT_EQ(MenuBarItemPreference::key(bundle), QStringLiteral("com.dunmere.vellora.menuBarItem"));
    // The "missing" case skips the write, so the read meets an absent key.
    if (GetParam().stored.isValid()) defaults->setValue(MenuBarItemPreference::key(bundle), GetParam().stored);
    EXPECT_EQ(MenuBarItemPreference::isEnabled(bundle, *defaults), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(Values, MenuBarSetting,
                         ::testing::Values(PreferenceCase{"missing", {}, true}, PreferenceCase{"true", true, true},
                                           PreferenceCase{"false", false, false},
                                           PreferenceCase{"textFalse", QStringLiteral("false"), true},
                                           PreferenceCase{"zero", 0, true}),
                         vellora::test::caseName);

// Pins both SVG documents to the byte. The sizes come first because a wrong length is easier to
// read in a failure than a wrong digest; an edit that keeps the length still changes the digest. A
// deliberate change to a glyph has to update both values here.
TEST(MenuBarGlyph, TheDocumentsAreByteExact) {
    const QByteArray idle = MenuBarGlyph::svg(false);
    const QByteArray recording = MenuBarGlyph::svg(true);
    EXPECT_EQ(idle.size(), 425);
    EXPECT_EQ(recording.size(), 473);
    EXPECT_EQ(QCryptographicHash::hash(idle, QCryptographicHash::Sha256).toHex(),
              QByteArrayLiteral("56c9b1ed687b0e82d0fab65513ea146952b7610a0825280dee8251ec47d7b9de"));
    EXPECT_EQ(QCryptographicHash::hash(recording, QCryptographicHash::Sha256).toHex(),
              QByteArrayLiteral("9aa516a51c7c417f30c4f8be0a8c1e843b2e42d678cb830a5b1212d4a45ff39e"));
    EXPECT_FALSE(idle.contains("> <") || idle.contains('\n')) << "one line, nothing between elements";
    EXPECT_EQ(MenuBarGlyph::accessibilityDescription(true), QStringLiteral("Vellora, recording"));
    EXPECT_EQ(MenuBarGlyph::accessibilityDescription(false), QStringLiteral("Vellora"));
}

// The fully covered pixels, each checked to be the tint.
int tintedPixels(const QImage& image, const QColor& tint) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Edge pixels are partly covered; a covered one is the tint.
            const QColor pixel = image.pixelColor(x, y);
            // Edge pixels blend with the transparent background, so they are left out of both the
            // colour check and the count.
            if (pixel.alpha() != 255) continue;
            EXPECT_EQ(pixel.rgb(), tint.rgb());
            ++count;
        }
    return count;
}

// Draws both glyphs in a colour unlikely to come from a default, so pixels of that colour show
// that the tint was applied. The count above 10 guards against an empty image, which would pass
// the colour check without testing a single pixel.
TEST(MenuBarGlyph, DrawsAsATemplateInTheTint) {
    const QColor red(0xd0, 0x20, 0x20);
    const QImage idle = MenuBarGlyph::image(false, red);
    const QImage recording = MenuBarGlyph::image(true, red);
    EXPECT_EQ(idle.size(), QSize(18, 18));
    EXPECT_GT(tintedPixels(idle, red), 10);
    EXPECT_GT(tintedPixels(recording, red), 10);
    EXPECT_NE(idle, recording);
    // The recording dot fills the lower right corner; the idle outline
    // passes through it without filling it.
    EXPECT_EQ(recording.pixelColor(13, 13).alpha(), 255);
    EXPECT_LT(idle.pixelColor(13, 13).alpha(), 255);
}

TEST(MenuBarGlyph, AnUndrawableDocumentFallsBackToAnImageOfTheSameSize) {
    // An unclosed tag is not well-formed XML, so there is nothing to draw and render() reports
    // that with a null image.
    EXPECT_TRUE(MenuBarGlyph::render("<svg", Qt::black, 18).isNull());
    const QImage fallback = MenuBarGlyph::image(false, Qt::black, 22);
    EXPECT_EQ(fallback.size(), QSize(22, 22));
}

// Both glyphs and the specimen view, for a person to look at.
class Specimen : public ::testing::TestWithParam<ArtefactAppearance> {};

// Loads the specimen view in a small window, checks one pixel of the recording glyph and saves the
// results. The appearance is applied before the component is created, so the view starts out with
// it.
TEST_P(Specimen, ShowsBothLooks) {
    GetParam().apply();
    QmlLoader loader;
    QQmlComponent component(&loader.engine());
    component.setData("import QtQuick\nimport Vellora.Design\nimport Vellora.App\n"
                      "Window { width: 260; height: 80; color: VLColor.canvas; visible: true\n"
                      "  MenuBarItemSpecimen { anchors.centerIn: parent } }",
                      QUrl(QStringLiteral("qrc:/specimen.qml")));
    // Declared after the loader and the component, so the window is destroyed before the engine it
    // runs on.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    auto* view = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_NE(view, nullptr);
    // The window is shown asynchronously; the items and pixels are read once it is exposed.
    ASSERT_TRUE(waitUntil([&] { return view->isExposed(); }));
    QObject* idle = findByName(view, QStringLiteral("idleGlyph"));
    QObject* recording = findByName(view, QStringLiteral("recordingGlyph"));
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(recording, nullptr);
    EXPECT_EQ(recording->property("accessibleDescription").toString(), QStringLiteral("Vellora, recording"));
    const QImage shot = view->grabWindow();
    saveArtefact(shot, QStringLiteral("app"), QStringLiteral("menu-bar-item-specimen"), GetParam());
    // The recording glyph takes the recording colour.
    const QColor recordingColor = recording->property("color").value<QColor>();
    auto* glyph = qobject_cast<QQuickItem*>(recording);
    // A point inside the recording dot, in the glyph's own coordinates, close to pixel (13, 13) of
    // the 18 pixel image tested above. Mapping it to the scene allows for the centring in the
    // window. The result is used directly as a pixel position, which relies on one unit being one
    // pixel in the grabbed image.
    const QPointF dot = glyph->mapToScene(QPointF(13.4, 13.6));
    EXPECT_EQ(shot.pixelColor(dot.toPoint()).rgb(), recordingColor.rgb());
    for (bool active : {false, true})
        saveArtefact(MenuBarGlyph::image(active, recordingColor, 72), QStringLiteral("app"),
                     active ? QStringLiteral("glyph-recording") : QStringLiteral("glyph-idle"), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Appearances, Specimen, ::testing::ValuesIn(artefactAppearances()), vellora::test::appearanceName);

// A controller on the launched application's model, with a tray.
struct TrayFixture {
    // Member order matters: destruction runs backwards, so the controller goes before the delegate
    // whose model it refers to, and the delegate before the application.
    TestApplication app;
    std::unique_ptr<AppDelegate> delegate;
    // Read through a callback each time the controller asks, so a test can set it after
    // construction.
    bool sheet = false;
    int windowShown = 0;
    std::unique_ptr<StatusItemController> controller;

    TrayFixture() {
        delegate = app.launch();
        // The callbacks report an open sheet, bring the window forward and say whether a tray
        // exists. The first two capture `this`, so the fixture must stay at its address while the
        // controller lives.
        controller = std::make_unique<StatusItemController>(
            *delegate->model(), [this] { return sheet; }, [this] { ++windowShown; }, [] { return true; });
    }
    // The store the model itself uses, so a value written here is the one the controller finds.
    UserDefaults& defaults() { return *delegate->model()->preferences(); }
    QString key() const { return MenuBarItemPreference::key(ServiceConfiguration::developmentBundleID); }
};

QStringList menuTitles(QMenu* menu) {
    QStringList titles;
    for (QAction* action : menu->actions()) titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

// Walks the setting from its default through off and on again. Each write is followed by the
// changed notification, and the item is checked straight after the post with no event loop in
// between, so the controller has to react synchronously.
TEST(StatusItem, TheSettingShowsAndRemovesTheItemAtOnce) {
    TrayFixture f;
    ASSERT_NE(f.controller->item(), nullptr) << "on by default";
    QSystemTrayIcon* first = f.controller->item();
    EXPECT_EQ(first->toolTip(), QStringLiteral("Vellora"));
    EXPECT_FALSE(first->icon().isNull());

    NotificationCenter::defaultCenter().post(MenuBarItemPreference::changed);
    // Comparing the pointers shows that the same item was kept, not that an equal one was made in
    // its place.
    EXPECT_EQ(f.controller->item(), first) << "an unchanged setting keeps the item";

    f.defaults().setValue(f.key(), false);
    NotificationCenter::defaultCenter().post(MenuBarItemPreference::changed);
    EXPECT_EQ(f.controller->item(), nullptr);

    f.defaults().setValue(f.key(), true);
    NotificationCenter::defaultCenter().post(MenuBarItemPreference::changed);
    ASSERT_NE(f.controller->item(), nullptr);
    // The menu is fetched from the controller again, as the item it belonged to was removed in
    // between.
    EXPECT_EQ(menuTitles(f.controller->menu()),
              (QStringList{"Start Recording", "-", "Open Vellora", "Settings…", "-", "Quit Vellora"}));
}

// The tray menu follows the appearance set after it was made, as the
// window's menus do: dark in dark mode, its texts readable.
class TrayMenuLook : public ::testing::TestWithParam<ArtefactAppearance> {};

// Takes the menu before applying the appearance, so a palette fixed at creation would fail in at
// least one of two opposite appearances.
TEST_P(TrayMenuLook, FollowsTheAppearance) {
    TrayFixture f;
    QMenu* menu = f.controller->menu();
    ASSERT_NE(menu, nullptr);
    GetParam().apply();
    // The menu is never popped up, so it is given its proper size before it is drawn into an
    // image.
    menu->adjustSize();
    const QImage drawn = menu->grab().toImage();
    saveArtefact(drawn, QStringLiteral("app"), QStringLiteral("tray-menu"), GetParam());
    // Samples the background near the right edge at half height, away from the texts: a 200 by 120
    // image is read at (196, 60). Lightness runs from 0 to 255, and 128 separates dark from light.
    const QColor fill = drawn.pixelColor(drawn.width() - 4, drawn.height() / 2);
    const bool dark = GetParam().scheme == VLColorScheme::Dark;
    EXPECT_EQ(fill.lightness() < 128, dark) << fill.name().toStdString();
    EXPECT_EQ(menu->palette().color(QPalette::Window).lightness() < 128, dark);
    // The text must fall on the opposite side of the threshold from the fill, or it could not be
    // read.
    EXPECT_EQ(menu->palette().color(QPalette::Text).lightness() < 128, !dark);
}

INSTANTIATE_TEST_SUITE_P(Appearances, TrayMenuLook, ::testing::ValuesIn(artefactAppearances()), vellora::test::appearanceName);

// The setting is on by default, so the last callback, which reports that no tray exists, is what
// keeps the item away.
TEST(StatusItem, WithoutATrayThereIsNoItem) {
    TestApplication app;
    auto delegate = app.launch();
    StatusItemController controller(
        *delegate->model(), [] { return false; }, [] {}, [] { return false; });
    EXPECT_EQ(controller.item(), nullptr);
}

// Starts on a selected note so that both effects can be seen: the section moves to "capture" and
// the selection is cleared. The window is brought forward once.
TEST(StatusItem, StartRecordingThatCannotStartOpensTheCapturePage) {
    TrayFixture f;
    NotesModel& model = *f.delegate->model();
    model.navigation().setSection(QStringLiteral("notes"));
    model.navigation().setSelection(QStringLiteral("local-a"));
    f.controller->perform(Action::toggleRecording);
    EXPECT_EQ(model.section(), QStringLiteral("capture"));
    EXPECT_EQ(model.selection(), std::nullopt);
    EXPECT_EQ(f.windowShown, 1);
}

// With a sheet open the same action must leave the section alone; the window still comes forward
// once.
TEST(StatusItem, StartRecordingUnderASheetOnlyBringsTheWindowForward) {
    TrayFixture f;
    f.sheet = true;
    NotesModel& model = *f.delegate->model();
    model.navigation().setSection(QStringLiteral("notes"));
    f.controller->perform(Action::toggleRecording);
    EXPECT_EQ(model.section(), QStringLiteral("notes"));
    EXPECT_EQ(f.windowShown, 1);
}

TEST(StatusItem, SettingsFromTheCompactWindowAsksForTheFullWindowFirst) {
    TrayFixture f;
    NotesModel& model = *f.delegate->model();
    model.navigation().setWindowLayout(WindowLayout::compactFor(CaptureKind::talk));
    // Created after the layout change, so a notification posted by the setup would not be counted.
    QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
    f.controller->perform(Action::openSettings);
    // Exactly one notification is expected, and the test stops otherwise because the next line
    // reads the first.
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.at(0).at(0).toString(), NotesWindowCommand::showMainWindow);
    EXPECT_EQ(model.section(), QStringLiteral("settings"));
    EXPECT_EQ(f.windowShown, 1);
}

// The controller passes the request on as a signal, and a single action must emit it once.
TEST(StatusItem, QuitAsksTheApplication) {
    TrayFixture f;
    QSignalSpy quit(f.controller.get(), &StatusItemController::quitRequested);
    f.controller->perform(Action::quit);
    EXPECT_EQ(quit.count(), 1);
}

} // namespace
