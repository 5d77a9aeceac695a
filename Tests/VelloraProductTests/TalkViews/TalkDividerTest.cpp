// The Talk panel's width rules and the divider that sets the width, by real
// mouse and through its accessibility actions.
#include "TalkViewTestSupport.h"

#include "VelloraProduct/Presenters/Window/OnboardingStore.h"
#include "VelloraProduct/Presenters/TalkViews/TalkPanelDivider.h"
#include "VelloraProduct/Presenters/Window/TalkPanelWidth.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QQmlComponent>
#include <cmath>
#include <limits>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;
namespace W = TalkPanelWidth;

const QString bundle = u"com.dunmere.vellora"_s;
const QString key = u"com.dunmere.vellora.talkPanelWidth"_s;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Each test gets its own store in its own temporary folder. The folder is declared first because
// the store's path is taken from it, and members are destroyed in reverse order, so the store goes
// before its folder.
class WidthStore : public testing::Test {
protected:
    TempFolder folder;
    std::unique_ptr<UserDefaults> defaults = UserDefaults::atPath(folder.file(u"defaults.json"_s));
};

TEST_F(WidthStore, KeyAndStartingWidth) {
    EXPECT_EQ(W::key(bundle), key);
    // A null store is allowed when reading and gives the standard width, as a missing key does.
    EXPECT_EQ(W::stored(bundle, nullptr), 264);
    EXPECT_EQ(W::stored(bundle, defaults.get()), 264) << "no key";
    // Finite numbers are rounded to whole points and held between 240 and 480: 100 becomes 240,
    // 300.5 becomes 301. Values of another type, such as the text "300" or true, are ignored in
    // favour of 264. Infinity also gives 264, not the upper bound.
    for (const auto& [value, width] : std::vector<std::pair<QVariant, double>>{{100.0, 240},
                                                                               {1000.0, 480},
                                                                               {300.5, 301},
                                                                               {300.4, 300},
                                                                               {qlonglong(320), 320},
                                                                               {u"300"_s, 264},
                                                                               {true, 264},
                                                                               {std::numeric_limits<double>::infinity(), 264}}) {
        defaults->setValue(key, value);
        EXPECT_EQ(W::stored(bundle, defaults.get()), width) << value.toString().toStdString();
    }
}

// Rounding comes before the comparison with the standard width: 263.6 rounds to 264, so the key is
// removed just as for 264 itself. NaN removes it too. Other widths are stored after clamping, so
// 900 is written as 480.
TEST_F(WidthStore, StoresWholePointsAndNeverTheStandardWidth) {
    for (const auto& [width, stored] : std::vector<std::pair<double, std::optional<double>>>{
             {264, std::nullopt}, {263.6, std::nullopt}, {100, 240}, {900, 480}, {301.2, 301}, {nan, std::nullopt}}) {
        // Seeding 333 before each case makes a removal visible: a call that did nothing would
        // leave the key in place and fail the check.
        defaults->setValue(key, 333.0);
        W::store(width, bundle, defaults.get());
        if (stored)
            EXPECT_EQ(defaults->value(key).toDouble(), *stored) << width;
        else
            EXPECT_FALSE(defaults->contains(key)) << width;
    }
    W::store(300, bundle, nullptr); // no store: nothing to do, nothing fails
}

// The lower bound stays at 240 while the upper one grows with the page area. The rows fit 45 per
// cent of it in whole points, held between 264 and 480: 500 would give 225 and is raised to 264,
// 1001 gives 450, and 2000 would give 900 and is cut to 480. A missing, zero, negative or NaN area
// counts as unmeasured and leaves the full 480.
TEST(TalkPanelWidthRange, FollowsThePageArea) {
    for (const auto& [detail, upper] : std::vector<std::pair<std::optional<double>, double>>{
             {std::nullopt, 480}, {0, 480}, {-5, 480}, {nan, 480}, {500, 264}, {1000, 450}, {1001, 450}, {2000, 480}})
        EXPECT_EQ(W::range(detail), (W::Range{240, upper})) << detail.value_or(-1);
    // A width that is not finite is first replaced by the standard 264 and then clamped: 264 is
    // cut to 250 in the first range and raised to 270 in the second. Negative infinity therefore
    // ends at 264, not at the lower bound of 240.
    EXPECT_EQ(W::clamped(nan, {240, 250}), 250);
    EXPECT_EQ(W::clamped(nan, {270, 300}), 270);
    EXPECT_EQ(W::clamped(-std::numeric_limits<double>::infinity(), {240, 480}), 264);
}

// ---- The divider ---------------------------------------------------------------------

class TalkDividerTest : public TalkViewHost {
protected:
    // The divider between a page and a panel, over a window view whose
    // store holds `stored`.
    TalkPanelDivider* loadDivider(std::optional<double> stored, std::optional<double> detailWidth = std::nullopt) {
        // A model the test has already made is reused; otherwise one is created here.
        NotesModel& notes = model ? *model : voiceModel();
        notes.setPreferences(defaults);
        // The width must be in the store before the view is built, because a view takes its
        // starting width from there.
        if (stored) defaults->setValue(widthKey(), *stored);
        view = std::make_unique<NotesWindowView>(notes);
        if (detailWidth) view->setDetailWidth(*detailWidth);
        unload();
        // The page is 110 points wide and the panel takes the rest less 111, which leaves one
        // point for the divider: 110 + 1 + 109 in a window of 220. Neither rectangle follows the
        // view's panel width, so the divider stays put under the pointer while a drag changes that
        // width.
        window = harness.openDocument(
            "import QtQuick\nimport Vellora.Design\nimport Vellora.Product\n"
            "Window { id: w; property NotesWindowView window: null; color: VLColor.canvas\n"
            "  Row { anchors.fill: parent\n"
            "    Rectangle { width: 110; height: parent.height; color: VLColor.canvas }\n"
            "    TalkDivider { window: w.window; height: parent.height }\n"
            "    Rectangle { width: parent.width - 111; height: parent.height; color: VLColor.surface } } }\n",
            {{u"window"_s, QVariant::fromValue(view.get())}}, {220, 260});
        if (!window) return nullptr;
        pane = window->contentItem();
        settle();
        // Null when the strip is missing or is of another type, so callers assert on the result
        // before using it.
        return qobject_cast<TalkPanelDivider*>(item(u"talkDividerStrip"_s));
    }
    QString widthKey() const { return W::key(configuration->bundleID()); }
    // Mouse events are sent in window coordinates, so the strip's centre is mapped to the scene
    // and rounded to a whole point.
    QPoint centre(QQuickItem* strip) const {
        return strip->mapToScene(QPointF(strip->width() / 2, strip->height() / 2)).toPoint();
    }
    // A drag of `dx` points in steps of at most ten, checking after each step
    // that nothing is stored yet.
    void drag(QQuickItem* strip, int dx, const std::optional<QVariant>& untouched) {
        // Taken once, before the press, so that every later position is an offset from the same
        // starting point.
        const QPoint from = centre(strip);
        QQuickTest::qWaitForPolish(window);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        // The division drops the remainder, and the minimum of one keeps a drag shorter than ten
        // points from having no move at all. A dx of -500 makes 50 steps.
        const int steps = std::max(1, std::abs(dx) / 10);
        for (int i = 1; i <= steps; ++i) {
            // Multiplying before dividing keeps the rounding error from adding up, so the last
            // step lands exactly on dx.
            QTest::mouseMove(window, from + QPoint(dx * i / steps, 0));
            QCoreApplication::processEvents();
            // Both sides are optional, so this also covers a drag that starts with no stored
            // width: the key must then stay absent until release.
            EXPECT_EQ(defaults->contains(widthKey()) ? std::optional(defaults->value(widthKey())) : std::nullopt, untouched);
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(dx, 0));
        settle();
    }
    // An absent key gives nullopt, which lets tests tell a removed width from a stored one.
    std::optional<QVariant> storedWidth() const {
        return defaults->contains(widthKey()) ? std::optional(defaults->value(widthKey())) : std::nullopt;
    }
};

// A positive dx moves the pointer to the right. The width is the one expected after release, with
// the bounds already applied.
struct DragCase : test::NamedCase {
    int dx;
    std::optional<double> detailWidth;
    double width;
};

// The fixture already derives from the test base class, so the parameter comes in through the
// interface class alone.
class DividerDrags : public TalkDividerTest, public testing::WithParamInterface<DragCase> {};

// The panel lies to the right of the divider, so dragging right narrows it: 300 - 50 = 250, while
// 300 - 100 = 200 is held at 240. Dragging 500 to the left asks for 800, which stops at 450 for a
// page area of 1000 and at 480 when none was measured.
TEST_P(DividerDrags, OneWriteAtRelease) {
    TalkPanelDivider* strip = loadDivider(300, GetParam().detailWidth);
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->panelWidth(), 300);
    // The seeded 300 must still be in the store at each step, although the panel's width is
    // already changing.
    drag(strip, GetParam().dx, QVariant(300.0));
    EXPECT_EQ(view->talkPanelWidth(), GetParam().width);
    EXPECT_EQ(strip->panelWidth(), GetParam().width);
    EXPECT_EQ(storedWidth(), QVariant(GetParam().width));
    EXPECT_FALSE(strip->dragging());
}

INSTANTIATE_TEST_SUITE_P(Table, DividerDrags,
                         testing::Values(DragCase{{"fiftyRight"}, 50, std::nullopt, 250},
                                         DragCase{{"hundredRight"}, 100, std::nullopt, 240},
                                         DragCase{{"farLeft"}, -500, 1000, 450},
                                         DragCase{{"farLeftUnmeasured"}, -500, std::nullopt, 480}),
                         test::caseName);

// Starting from a stored 400 makes both effects visible: the width returns to 264 and the key
// disappears. Storing 264 instead would fail the last check.
TEST_F(TalkDividerTest, DoubleClickRestoresTheStandardWidthAndRemovesTheKey) {
    TalkPanelDivider* strip = loadDivider(400);
    ASSERT_NE(strip, nullptr);
    QQuickTest::qWaitForPolish(window);
    QTest::mouseDClick(window, Qt::LeftButton, {}, centre(strip));
    settle();
    EXPECT_EQ(view->talkPanelWidth(), 264);
    EXPECT_EQ(storedWidth(), std::nullopt);
}

TEST_F(TalkDividerTest, TheSplitCursorWhileHoveredOrDragged) {
    TalkPanelDivider* strip = loadDivider(300);
    ASSERT_NE(strip, nullptr);
    QQuickTest::qWaitForPolish(window);
    const QPoint over = centre(strip);
    // Sixty points to the right is well off the strip but still inside the window of 220.
    const QPoint away = over + QPoint(60, 0);
    QTest::mouseMove(window, away);
    // The pointer starts off the strip, so the hover checked next comes from really entering it.
    EXPECT_NE(strip->cursor().shape(), Qt::SplitHCursor);
    QTest::mouseMove(window, over);
    ASSERT_TRUE(waitUntil([&] { return strip->hovering(); }));
    EXPECT_EQ(strip->cursor().shape(), Qt::SplitHCursor);
    // Dragged off the strip: the cursor stays for the whole drag.
    QTest::mousePress(window, Qt::LeftButton, {}, over);
    QTest::mouseMove(window, over + QPoint(20, 0));
    QTest::mouseMove(window, away);
    // The pointer is now off the strip, so the cursor checked next can't be explained by hovering.
    ASSERT_TRUE(waitUntil([&] { return strip->dragging(); }));
    EXPECT_EQ(strip->cursor().shape(), Qt::SplitHCursor);
    QTest::mouseRelease(window, Qt::LeftButton, {}, away);
    // One more move with no button held reports a position off the strip after the drag has ended;
    // both flags have to clear before the cursor is checked.
    QTest::mouseMove(window, away + QPoint(1, 0));
    ASSERT_TRUE(waitUntil([&] { return !strip->dragging() && !strip->hovering(); }));
    EXPECT_NE(strip->cursor().shape(), Qt::SplitHCursor);
}

// One step is 16 points: 300 goes up to 316, and two steps down give 284. Every action stores its
// result at once, unlike a mouse drag, which waits for the release.
TEST_F(TalkDividerTest, AccessibilityAdjustsByStepsAndRestores) {
    // A page area of 1000 sets the upper bound to 450, which the check at the limit below relies
    // on.
    TalkPanelDivider* strip = loadDivider(300, 1000);
    ASSERT_NE(strip, nullptr);
    // Qt keeps the interface in its own cache and owns it, so the test must not delete it.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(strip);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Slider);
    EXPECT_EQ(access->text(QAccessible::Name), u"Talk panel width"_s);
    EXPECT_EQ(access->text(QAccessible::Value), u"300 points"_s);
    EXPECT_EQ(access->text(QAccessible::Description), u"Drag to resize. Double-click to restore the standard width."_s);
    QAccessibleActionInterface* actions = access->actionInterface();
    ASSERT_NE(actions, nullptr);
    // List equality includes the order, so adding or reordering actions in the divider fails here.
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::increaseAction(),
                                                   QAccessibleActionInterface::decreaseAction(), u"Restore Standard Width"_s}));

    actions->doAction(QAccessibleActionInterface::increaseAction());
    settle();
    EXPECT_EQ(view->talkPanelWidth(), 316);
    EXPECT_EQ(storedWidth(), QVariant(316.0));
    EXPECT_EQ(access->text(QAccessible::Value), u"316 points"_s);
    // Two decrements without settling in between: the second must start from the first one's
    // result, 316 to 300 to 284.
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    settle();
    EXPECT_EQ(storedWidth(), QVariant(284.0));

    // At the upper bound an increment changes nothing and still commits.
    view->setTalkPanelWidth(450);
    // With the key removed, the 450 found afterwards can only have been written by the action, not
    // left over from setting the width.
    defaults->remove(widthKey());
    settle();
    actions->doAction(QAccessibleActionInterface::increaseAction());
    settle();
    EXPECT_EQ(view->talkPanelWidth(), 450);
    EXPECT_EQ(storedWidth(), QVariant(450.0));

    // Has the same outcome as a double-click: back to 264 with the key gone, and the spoken value
    // follows.
    actions->doAction(u"Restore Standard Width"_s);
    settle();
    EXPECT_EQ(view->talkPanelWidth(), 264);
    EXPECT_EQ(storedWidth(), std::nullopt);
    EXPECT_EQ(access->text(QAccessible::Value), u"264 points"_s);
}

class DividerPictures : public TalkDividerTest, public testing::WithParamInterface<ArtefactAppearance> {};

TEST_P(DividerPictures, Hovered) {
    // The appearance is set before the window is built, so the divider is drawn in it from the
    // start.
    GetParam().apply();
    TalkPanelDivider* strip = loadDivider(300);
    ASSERT_NE(strip, nullptr);
    QQuickTest::qWaitForPolish(window);
    QTest::mouseMove(window, centre(strip));
    // The picture is saved only once the strip reports the hover and the window has settled;
    // otherwise it could show the resting look.
    ASSERT_TRUE(waitUntil([&] { return strip->hovering(); }));
    settle();
    saveArtefact(window, u"talk"_s, u"divider-hovered"_s, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Appearances, DividerPictures, testing::ValuesIn(artefactAppearances()), appearanceName);

} // namespace
} // namespace vellora::test

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;

// The main window draws the divider beside the Talk side panel and keeps
// the width it sets.
TEST_F(TalkViewHost, TheWindowHostsTheDividerBesideTheSidePanel) {
    NotesModel& notes = voiceModel();
    notes.setPreferences(defaults);
    // The first-run guide is done: the window shows its workspace.
    OnboardingStore(configuration->bundleID(), *defaults).markComplete();
    notes.navigation().setSection(u"notes"_s);
    view = std::make_unique<NotesWindowView>(notes);
    ASSERT_NE(loadMainWindow(*view, {1100, 700}), nullptr);
    // The divider belongs to the side panel, so it must not show until the Talk workspace is made
    // visible.
    EXPECT_FALSE(shown(u"talkPanelDivider"_s));
    notes.navigation().setTalkWorkspaceVisible(true);
    // The strip may not exist yet when the panel is first asked for, so each try looks it up again
    // and tests for null before visibility.
    ASSERT_TRUE(waitUntil([&] { return item(u"talkDividerStrip"_s) && item(u"talkDividerStrip"_s)->isVisible(); }));
    auto* strip = qobject_cast<TalkPanelDivider*>(item(u"talkDividerStrip"_s));
    ASSERT_NE(strip, nullptr);
    // Nothing has been stored yet, so the panel opens at the standard width.
    EXPECT_EQ(strip->panelWidth(), 264);
    EXPECT_EQ(strip->upper(), view->talkPanelUpperBound());

    QQuickTest::qWaitForPolish(window);
    // The start point is kept for the whole drag, because the strip may move with the panel's edge
    // in this window.
    const QPoint from = strip->mapToScene(QPointF(strip->width() / 2, strip->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, from - QPoint(20, 0));
    QTest::mouseMove(window, from - QPoint(40, 0));
    QTest::mouseRelease(window, Qt::LeftButton, {}, from - QPoint(40, 0));
    settle();
    // Forty points to the left widen the panel from 264 to 304, within the bounds of the main
    // window.
    EXPECT_EQ(view->talkPanelWidth(), 304);
    EXPECT_EQ(defaults->value(TalkPanelWidth::key(configuration->bundleID())).toDouble(), 304);

    // A new window starts from the stored width.
    NotesWindowView again(notes);
    EXPECT_EQ(again.talkPanelWidth(), 304);
    // A width given by the fixture applies to that view only and takes precedence over the 304 in
    // the store.
    NotesWindowFixture pinned;
    pinned.talkPanelWidth = 280;
    EXPECT_EQ(NotesWindowView(notes, pinned).talkPanelWidth(), 280) << "a pinned width over the stored one";
    unload();
}

} // namespace
} // namespace vellora::test
