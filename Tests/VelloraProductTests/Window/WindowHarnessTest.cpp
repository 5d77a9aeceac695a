// The window harness the view tests load through: what it counts as shown,
// which warnings fail a test, the stillness artefacts wait for, and the
// fixture's clicks.
#include "Artefacts.h"
#include "QmlTestSupport.h"
#include "QmlWindowFixture.h"
#include "QmlWindowHarness.h"
#include "TestCases.h"
#include "TestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;

// The body is pasted straight into the root Window, so a case can supply child objects as well as
// bindings and properties of the window itself: "width: missing.width" in a body binds the
// window's own width. The Controls import is there for the cases that use Popup and Button.
QByteArray windowWith(const QByteArray& body) { return "import QtQuick\nimport QtQuick.Controls\nWindow {\n" + body + "\n}\n"; }

struct ShownCase : NamedCase {
    const char* body;
    bool shown;
};

class Shown : public testing::TestWithParam<ShownCase> {};

TEST_P(Shown, AsAUserSeesIt) {
    QmlWindowHarness harness;
    // The document must load in every case, the one without a target included; only the lookup
    // below may tell the cases apart.
    ASSERT_NE(harness.openDocument(windowWith(GetParam().body), {}, {200, 200}), nullptr);
    // The item is looked up by its objectName. When no object bears that name the answer has to be
    // false, as the Missing case expects, not a failure.
    EXPECT_EQ(harness.shown(u"target"_s), GetParam().shown);
    harness.close();
}

// In HiddenParent and TransparentParent the target itself is 10 by 10 and sets neither visible nor
// opacity, so the answer has to come from its ancestors. Opacity needs particular care, since a
// child of a transparent item still reads 1 for its own opacity. A Popup is not an Item, so the
// last two cases hold the lookup to a second kind of object.
INSTANTIATE_TEST_SUITE_P(
    Cases, Shown,
    testing::Values(
        ShownCase{{"Plain"}, "Rectangle { objectName: 'target'; width: 10; height: 10 }", true},
        ShownCase{{"HiddenParent"}, "Item { visible: false; Rectangle { objectName: 'target'; width: 10; height: 10 } }", false},
        ShownCase{{"TransparentParent"}, "Item { opacity: 0; Rectangle { objectName: 'target'; width: 10; height: 10 } }", false},
        ShownCase{{"NoWidth"}, "Rectangle { objectName: 'target'; width: 0; height: 10 }", false},
        ShownCase{{"NoHeight"}, "Rectangle { objectName: 'target'; width: 10; height: 0 }", false},
        ShownCase{{"Missing"}, "Item {}", false},
        ShownCase{{"OpenPopup"}, "Popup { objectName: 'target'; visible: true; width: 50; height: 50 }", true},
        ShownCase{{"ClosedPopup"}, "Popup { objectName: 'target'; width: 50; height: 50 }", false}),
    caseName);

struct WarningCase : NamedCase {
    const char* body;
    // Text that must occur somewhere in the failure's message; it need not be the whole message.
    const char* says;
};

class FailingViews : public testing::TestWithParam<WarningCase> {};

TEST_P(FailingViews, FailTheTestWhenTheWindowCloses) {
    QmlWindowHarness harness;
    ASSERT_NE(harness.openDocument(windowWith(GetParam().body), {}, {200, 200}), nullptr);
    // The macro passes only if close() records exactly one non-fatal failure containing the text.
    // The warning arises earlier, while the document loads or lays out, so the harness has to hold
    // it until the window closes; a failure recorded during openDocument would fail this test
    // instead of satisfying it.
    EXPECT_NONFATAL_FAILURE(harness.close(), GetParam().says);
}

// The three warnings arise in different ways: one is logged by the view's script, one is an
// exception from reading a property of null, and one comes from the engine when width and height
// each depend on the other.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailingViews,
    testing::Values(
        WarningCase{{"ConsoleWarning"}, "Component.onCompleted: console.warn('the view is wrong')", "the view is wrong"},
        WarningCase{{"ScriptError"}, "property var missing: null\nwidth: missing.width", "TypeError"},
        WarningCase{{"BindingLoop"}, "Item { width: height + 1; height: width + 1 }", "Binding loop"}),
    caseName);

struct MotionCase : NamedCase {
    // A rectangle `box` whose opacity goes from 0 to 1 once `go` turns true.
    const char* body;
};

class Stillness : public testing::TestWithParam<MotionCase> {};

TEST_P(Stillness, ArtefactsWaitForAnimationsToEnd) {
    QmlWindowHarness harness;
    QQuickWindow* window = harness.openDocument(windowWith(GetParam().body), {}, {200, 200});
    ASSERT_NE(window, nullptr);
    QObject* box = harness.find(u"box"_s);
    ASSERT_NE(box, nullptr);
    // This only starts the motion and returns at once, with the opacity still at or near 0.
    // Nothing in the test waits, so any waiting has to happen inside renderedWindow().
    box->setProperty("go", true);
    EXPECT_FALSE(renderedWindow(window).isNull());
    // Read after the rendering, this tells whether the wait lasted long enough: a fade cut off
    // after 200 of its 400 ms would leave about 0.5.
    EXPECT_DOUBLE_EQ(box->property("opacity").toDouble(), 1.0);
    harness.close();
}

// Both parameterised Stillness tests run on these cases. In the grouped-property case the opacity
// is not animated itself: it jumps to 1 only when the margin, on its way from -20 to 40, reaches
// 40, so stopping any earlier reads 0. Each body must keep the name box, the go property and a
// final opacity of 1, because the tests rely on all three.
INSTANTIATE_TEST_SUITE_P(
    Cases, Stillness,
    testing::Values(MotionCase{{"Behavior"},
                               "Rectangle { objectName: 'box'; property bool go: false; width: 20; height: 20\n"
                               "  opacity: go ? 1 : 0; Behavior on opacity { NumberAnimation { duration: 400 } } }"},
                    MotionCase{{"Transition"},
                               "Rectangle { objectName: 'box'; property bool go: false; width: 20; height: 20\n"
                               "  opacity: 0; states: State { when: box.go; name: 'on'\n"
                               "    PropertyChanges { target: box; opacity: 1 } }\n"
                               "  id: box; transitions: Transition { NumberAnimation { property: 'opacity'; "
                               "duration: 400 } } }"},
                    MotionCase{{"BehaviorOnAGroupedProperty"},
                               "Item { anchors.fill: parent\n"
                               "  Rectangle { objectName: 'box'; property bool go: false; width: 20; height: 20\n"
                               "    anchors.bottom: parent.bottom; anchors.bottomMargin: go ? 40 : -20\n"
                               "    opacity: anchors.bottomMargin >= 40 ? 1 : 0\n"
                               "    Behavior on anchors.bottomMargin { NumberAnimation { duration: 400 } } } }"},
                    MotionCase{{"Animation"},
                               "Rectangle { id: box; objectName: 'box'; property bool go: false; width: 20; "
                               "height: 20; opacity: 0\n"
                               "  NumberAnimation on opacity { running: box.go; to: 1; duration: 400 } }"}),
    caseName);

TEST_P(Stillness, TheFixtureSettlesUntilTheyEnd) {
    QmlWindowFixture fixture;
    ASSERT_NE(fixture.loadDocument(windowWith(GetParam().body), {}, {200, 200}), nullptr);
    QObject* box = fixture.find(u"box"_s);
    ASSERT_NE(box, nullptr);
    box->setProperty("go", true);
    // No artefact is taken here, so settle() alone has to outlast the 400 ms of motion.
    fixture.settle();
    EXPECT_DOUBLE_EQ(box->property("opacity").toDouble(), 1.0);
    fixture.closeWindow();
}

// A control that turns enabled and then slides into place is clicked once,
// where it ends.
TEST(WindowFixture, ClicksAControlOnceItIsEnabledAndStill) {
    QmlWindowFixture fixture;
    ASSERT_NE(fixture.loadDocument(windowWith("Button { id: button; objectName: 'button'; text: 'Go'; enabled: false\n"
                                              "  property int clicks: 0; property real clickedAt: -1\n"
                                              "  Behavior on x { NumberAnimation { duration: 400 } }\n"
                                              "  onClicked: { clicks += 1; clickedAt = x }\n"
                                              "  Timer { running: true; interval: 100\n"
                                              "    onTriggered: { button.enabled = true; button.x = 120 } } }"),
                                   {}, {300, 100}),
              nullptr);
    // The button is still disabled when this is called. It turns enabled after about 100 ms and
    // rests some 400 ms later, so click() has to wait for both.
    fixture.click(u"button"_s);
    EXPECT_EQ(fixture.text(u"button"_s, "clicks"), u"1"_s);
    // The handler records x at the moment of the click. A click halfway through the slide would
    // record about 60 instead of 120, and -1 would mean that no click arrived.
    EXPECT_EQ(fixture.text(u"button"_s, "clickedAt"), u"120"_s);
    fixture.closeWindow();
}

// An animation with infinite loops never finishes, so a wait for every animation to end would
// never return. This is a plain TEST and runs once, not per motion case.
TEST(Stillness, AnEndlessAnimationDoesNotHoldTheArtefact) {
    QmlWindowHarness harness;
    QQuickWindow* window = harness.openDocument(
        windowWith("Rectangle { width: 20; height: 20\n"
                   "  RotationAnimation on rotation { loops: Animation.Infinite; from: 0; to: 360; duration: 800 } }"),
        {}, {200, 200});
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(renderedWindow(window).isNull()) << "without a failure for the animation that never ends";
    harness.close();
}

} // namespace
} // namespace vellora::test
