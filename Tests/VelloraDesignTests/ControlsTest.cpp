/*
 * Loads short QML snippets into a real window and checks what the design controls draw, report to
 * accessibility and do under the pointer. A test shows a snippet, finds its controls by
 * objectName, then reads their properties or grabs the window and measures pixels. Expected
 * colours mostly come from the design palette, resolved for the appearance in force. That
 * appearance is one shared VLAppearance instance which several tests change, so the fixture sets
 * it again before each test.
 */
#include "AccessibilityEvents.h"
#include "ControlWindow.h"
#include "QmlTestSupport.h"
#include "TestSupport.h"

#include "VelloraProduct/qml/Design/DesignPalette.h"
#include "VelloraProduct/qml/Design/VLAppearance.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QDir>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

using namespace vellora;
using namespace vellora::test;

namespace {

// Controls in a small window, in the light appearance.
class Controls : public ::testing::Test {
protected:
    // The instance outlives each test, and some leave it dark or in high contrast. Fixing scheme
    // and contrast also keeps the desktop's own settings out of the expected colours.
    void SetUp() override {
        VLAppearance::instance()->setColorScheme(VLColorScheme::Light);
        VLAppearance::instance()->setContrast(VLPreference::Off);
        VLAppearance::instance()->setTransparency(VLPreference::FollowSystem);
    }

    // Returns null when the snippet fails to load, so tests assert on it before going on. A second
    // call destroys the earlier window, and with it every item pointer found there.
    QQuickWindow* show(const QByteArray& body) { return m_controls.show(body); }

    // A missing item is recorded as a failure but does not stop the test; null comes back, so a
    // caller that dereferences the result needs its own ASSERT.
    QQuickItem* item(const char* name) {
        auto* found = qobject_cast<QQuickItem*>(findByName(m_controls.window(), QString::fromLatin1(name)));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    void click(QQuickItem* target) { clickCentre(m_controls.window(), target); }

    // Resolves for Light whatever the current appearance is, so a test that switches scheme must
    // resolve its colours itself. The alias has to exist, because the lookup is dereferenced
    // unchecked.
    static QColor token(const char* alias) {
        return design::colorToken(QString::fromLatin1(alias))->resolve(design::Appearance::Light);
    }

    ControlWindow m_controls;
};

TEST_F(Controls, LinkButtonColoursFollowTheEnabledStateOfItsSurroundings) {
    ASSERT_TRUE(show(R"(
        Column {
            VLLinkButton { objectName: "enabledLink"; text: "Save Now" }
            Item {
                objectName: "group"; width: 100; height: 20
                VLLinkButton { objectName: "innerLink"; text: "Resend Code" }
            }
        })"));
    QQuickItem* link = item("enabledLink");
    QQuickItem* inner = item("innerLink");
    ASSERT_TRUE(link && inner);
    // The visible text is the button's contentItem; its colour and opacity are what the user sees,
    // so they are read there and not on the button.
    auto label = [](QQuickItem* button) { return button->property("contentItem").value<QQuickItem*>(); };
    EXPECT_EQ(label(link)->property("color").value<QColor>(), token("accentText"));
    EXPECT_DOUBLE_EQ(label(link)->opacity(), 1.0);
    // Only the surrounding Item is disabled. Qt Quick passes that on to its children, so the inner
    // link must change colour although its own enabled was never set.
    item("group")->setEnabled(false);
    EXPECT_EQ(label(inner)->property("color").value<QColor>(), token("textTertiary"));

    const QPointF centre = link->mapToScene(QPointF(link->width() / 2, link->height() / 2));
    // Press and release are sent apart so the held state can be read between them. Nothing waits,
    // so the dimming to 0.6 has to apply at once, not through an animation.
    QTest::mousePress(m_controls.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    EXPECT_DOUBLE_EQ(label(link)->opacity(), 0.6);
    QTest::mouseRelease(m_controls.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    EXPECT_DOUBLE_EQ(label(link)->opacity(), 1.0);
}

TEST_F(Controls, ToastActionPerformsAndIsHiddenWithoutATitle) {
    ASSERT_TRUE(show(R"(
        Column {
            VLToast { objectName: "withAction"; symbol: "checkmark.circle"; tone: VLTone.Success; text: "Note saved"; action: "Open" }
            VLToast { objectName: "withoutAction"; symbol: "checkmark.circle"; tone: VLTone.Success; text: "Note saved" }
        })"));
    QQuickItem* toast = item("withAction");
    ASSERT_NE(toast, nullptr);
    // The string form of the signal is needed because no C++ class with a perform() member is at
    // hand, only a QQuickItem.
    QSignalSpy performed(toast, SIGNAL(perform()));
    auto* button = qobject_cast<QQuickItem*>(findByName(toast, QStringLiteral("toastAction")));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    click(button);
    EXPECT_EQ(performed.count(), 1);
    // Without an action the button still exists in the toast and is merely invisible, so the
    // lookup must succeed before visibility is checked.
    auto* hidden = qobject_cast<QQuickItem*>(findByName(item("withoutAction"), QStringLiteral("toastAction")));
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible());
}

TEST_F(Controls, ListRowIsOneButtonAndTracksHover) {
    ASSERT_TRUE(show(R"(
        VLListRow { objectName: "row"; width: 300; title: ""; subtitle: "first lines"; symbol: "doc.text" })"));
    QQuickItem* row = item("row");
    ASSERT_NE(row, nullptr);
    // An empty title is replaced for display only through shownTitle; the title property itself
    // was set to "".
    EXPECT_EQ(row->property("shownTitle").toString(), QStringLiteral("Untitled"));
    // The pointer starts in the window's far corner, outside the 300 wide row, so that the later
    // hover is a real change and not left over from an earlier position.
    QTest::mouseMove(m_controls.window(), QPoint(390, 290));
    EXPECT_TRUE(waitUntil([&] { return !row->property("hovered").toBool(); }, std::chrono::seconds(2)));
    QSignalSpy clicked(row, SIGNAL(clicked()));
    // Five pixels from the right edge, x 295 here, is well away from the symbol and the start of
    // the text, so this shows that the whole width reacts. The row sits at the window's origin, so
    // its own coordinates serve as window coordinates.
    QTest::mouseMove(m_controls.window(), QPoint(int(row->width()) - 5, int(row->height() / 2)));
    EXPECT_TRUE(waitUntil([&] { return row->property("hovered").toBool(); }, std::chrono::seconds(2)));
    QTest::mouseClick(m_controls.window(), Qt::LeftButton, Qt::NoModifier, QPoint(int(row->width()) - 5, int(row->height() / 2)));
    EXPECT_EQ(clicked.count(), 1);
}

// A title is drawn isolated: one that begins right to left keeps the rows'
// left edge, and one with an override reverses nothing beyond itself.
// While a screen reader listens, a view's text is static text named by its
// sentence, heard once (a button's label is the button's name, not a second
// element), and its next sentence is announced; a disabled button says it is
// disabled (Qt Quick 6.4 alone says it is enabled), and says so again when
// that changes.
TEST_F(Controls, AScreenReaderHearsEveryTextAndEachDisabledControl) {
    // Created before the window so that it is already in place while the controls are built.
    AccessibilityEvents events;
    ASSERT_NE(show(R"(Column {
        VLBodyText { objectName: "sentence"; text: "Notes could not be loaded" }
        VLButton { objectName: "save"; text: "Save"; enabled: false }
    })"),
              nullptr);
    QQuickItem* sentence = item("sentence");
    QQuickItem* save = item("save");
    ASSERT_TRUE(sentence && save);
    // Counts the elements whose name matches exactly, walking a fresh tree on each call. A count
    // of 1 for "Save" rules out a second element for the label; 0 would mean the button is not
    // heard at all.
    const auto named = [&](const QString& name) {
        const std::vector<AccessibleElement> tree = accessibleTree(m_controls.window());
        return std::count_if(tree.begin(), tree.end(), [&](const AccessibleElement& element) { return element.name == name; });
    };
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(sentence);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->role(), QAccessible::StaticText);
    EXPECT_EQ(named(QStringLiteral("Notes could not be loaded")), 1);
    EXPECT_EQ(named(QStringLiteral("Save")), 1);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(save);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->state().disabled);

    // Drops what was recorded while the window opened, so the events found below can only stem
    // from the changes that follow.
    events.clear();
    sentence->setProperty("text", QStringLiteral("Notes could not be saved"));
    // The interface fetched before the change is asked again, so the name must be read live and
    // not remembered from the first query.
    EXPECT_EQ(text->text(QAccessible::Name), QStringLiteral("Notes could not be saved"));
    const std::vector<QAccessible::Event> renamed = events.of(sentence);
    EXPECT_NE(std::find(renamed.begin(), renamed.end(), QAccessible::NameChanged), renamed.end());
    save->setEnabled(true);
    EXPECT_FALSE(button->state().disabled);
    const std::vector<QAccessible::Event> changed = events.of(save);
    EXPECT_NE(std::find(changed.begin(), changed.end(), QAccessible::StateChanged), changed.end());
}

// Accessibility reads the title as the user wrote it.
TEST_F(Controls, RowsDrawTheirTitlesIsolated) {
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD notes");
    ASSERT_TRUE(show(R"(
        Column {
            property string title: ""
            objectName: "column"
            VLListRow { objectName: "listRow"; width: 300; title: parent.title }
            VLSidebarRow { objectName: "sidebarRow"; width: 200; title: parent.title; count: 3 }
        })"));
    // Both rows bind to the column's title, so one assignment from C++ reaches them and the Hebrew
    // text need not be written into the QML source.
    item("column")->setProperty("title", hebrew);
    for (const char* row : {"listRow", "sidebarRow"}) {
        QQuickItem* control = item(row);
        ASSERT_NE(control, nullptr);
        // The std::string makes this a comparison of text; two plain char pointers would be
        // compared by address.
        auto* text = qobject_cast<QQuickItem*>(
            findByName(control, QString::fromLatin1(row == std::string("listRow") ? "listRowTitle" : "sidebarRowTitle")));
        ASSERT_NE(text, nullptr) << row;
        // U+2068 opens a first strong isolate and U+2069 closes it. They belong to the drawn text
        // only, which is why the accessible name below is compared with the bare title.
        EXPECT_EQ(text->property("text").toString(), QChar(0x2068) + hebrew + QChar(0x2069)) << row;
        EXPECT_EQ(text->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignLeft)) << row;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), hebrew) << row;
    }
}

// Pressed wins over hovered, which wins over rest; a selected sidebar row
// keeps its selection colour under the pointer.
TEST_F(Controls, ButtonAndRowFillsFollowHoverAndPress) {
    ASSERT_TRUE(show(R"(
        Column {
            VLButton { objectName: "button"; text: "Save"; kind: VLButtonKind.Secondary }
            VLSidebarRow { objectName: "row"; title: "Notes"; selected: true }
        })"));
    QQuickItem* button = item("button");
    QQuickItem* row = item("row");
    ASSERT_TRUE(button && row);
    // Read afresh at each step, since the same button goes through rest, hover, press and hover
    // again.
    auto fill = [&] { return button->property("fillColor").value<QColor>(); };
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseMove(m_controls.window(), QPoint(390, 290));
    // Hover is delivered through the event loop, so each move is followed by a wait; reading the
    // fill straight away could still see the former state.
    ASSERT_TRUE(waitUntil([&] { return !button->property("hovered").toBool(); }, std::chrono::seconds(2)));
    EXPECT_EQ(fill(), token("fillSecondary"));
    QTest::mouseMove(m_controls.window(), centre);
    ASSERT_TRUE(waitUntil([&] { return button->property("hovered").toBool(); }, std::chrono::seconds(2)));
    EXPECT_EQ(fill(), token("rowHover"));
    QTest::mousePress(m_controls.window(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(fill(), token("fillSelected"));
    QTest::mouseRelease(m_controls.window(), Qt::LeftButton, Qt::NoModifier, centre);
    // The pointer has not left the button, so release falls back to the hover colour and not to
    // the rest colour.
    EXPECT_EQ(fill(), token("rowHover"));

    auto* background = row->property("background").value<QQuickItem*>();
    ASSERT_NE(background, nullptr);
    QTest::mouseMove(m_controls.window(), row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return row->property("hovered").toBool(); }, std::chrono::seconds(2)));
    EXPECT_EQ(background->property("color").value<QColor>(), token("fillSelected"));
    // Clearing the selection without moving the pointer uncovers the hover colour, which proves
    // that the row was hovered while it showed its selection.
    row->setProperty("selected", false);
    EXPECT_EQ(background->property("color").value<QColor>(), token("rowHover"));
}

// The appearance choices are one enumeration each, written the same way from
// C++ and from QML.
TEST_F(Controls, AppearanceChoicesAreSetFromQml) {
    // Component.onCompleted runs while the window is being created, so both choices are in force
    // by the time show() returns.
    ASSERT_TRUE(show(R"(
        Item { Component.onCompleted: { VLAppearance.colorScheme = VLColorScheme.Dark; VLAppearance.contrast = VLPreference.On } })"));
    EXPECT_EQ(VLAppearance::instance()->colorScheme(), VLColorScheme::Dark);
    EXPECT_EQ(VLAppearance::instance()->contrast(), VLPreference::On);
    EXPECT_EQ(VLAppearance::instance()->appearance(), design::Appearance::DarkContrast);
}

TEST_F(Controls, LevelMeterDrawsItsBarsAtTheirHeights) {
    ASSERT_TRUE(show(R"(
        VLLevelMeter { objectName: "meter"; levels: [0.5, 1.0]; color: "red"; count: 4; height: 20 })"));
    QQuickItem* meter = item("meter");
    ASSERT_NE(meter, nullptr);
    // Four bars 3 wide with three gaps of 3 between them: 12 + 9 = 21.
    EXPECT_DOUBLE_EQ(meter->implicitWidth(), 4 * 3 + 3 * 3);
    // The drawn bars, left to right: two of silence, then half and full scale.
    ASSERT_EQ(meter->childItems().size(), 1);
    // Children without width draw no bar and are left out, so that the indexes below count bars
    // only.
    QList<QQuickItem*> bars;
    for (QQuickItem* child : meter->childItems().front()->childItems())
        if (child->width() > 0) bars.append(child);
    ASSERT_EQ(bars.size(), 4);
    // Silence still draws a stub 3 high, at reduced opacity. Two levels for four bars leave the
    // first two silent, as the newest levels sit at the right; 0.5 of the height 20 then gives 10
    // for the third bar and 1.0 gives 20 for the last.
    EXPECT_DOUBLE_EQ(bars[0]->height(), 3);
    EXPECT_DOUBLE_EQ(bars[0]->opacity(), 0.45);
    EXPECT_DOUBLE_EQ(bars[2]->height(), 10);
    EXPECT_DOUBLE_EQ(bars[3]->height(), 20);
    EXPECT_DOUBLE_EQ(bars[3]->opacity(), 1);
}

TEST_F(Controls, GlassTakesItsOpaqueColourWithoutBlur) {
    ASSERT_TRUE(show(R"(
        VLGlassSurface { objectName: "glass"; width: 80; height: 30; level: VLGlassLevel.Control })"));
    QQuickItem* glass = item("glass");
    ASSERT_NE(glass, nullptr);
    EXPECT_TRUE(glass->property("opaque").toBool());
    // Written as literal values, so a change to the surface's colour shows up here instead of
    // moving the expectation along with it.
    EXPECT_EQ(glass->property("color").value<QColor>(), QColor(0xEC, 0xED, 0xEF));
    // The surface is not shown again: the existing item must follow the scheme through its
    // bindings.
    VLAppearance::instance()->setColorScheme(VLColorScheme::Dark);
    EXPECT_EQ(glass->property("color").value<QColor>(), QColor(0x37, 0x37, 0x3B));
}

TEST_F(Controls, PlanBadgeReadsAndSpeaksItsPlan) {
    ASSERT_TRUE(show(R"(
        Row {
            VLPlanBadge { objectName: "pro"; pro: true }
            VLPlanBadge { objectName: "free"; pro: false }
        })"));
    QQuickItem* pro = item("pro");
    QQuickItem* free = item("free");
    ASSERT_TRUE(pro && free);
    EXPECT_EQ(pro->property("text").toString(), QStringLiteral("PRO"));
    EXPECT_EQ(pro->property("textColor").value<QColor>(), token("accentText"));
    EXPECT_EQ(free->property("text").toString(), QStringLiteral("FREE"));
    EXPECT_EQ(free->property("textColor").value<QColor>(), token("textSecondary"));
    // A badge without an accessible interface gives an empty string, so the comparison fails
    // instead of the test crashing.
    auto spoken = [](QQuickItem* badge) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(badge);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(spoken(pro), QStringLiteral("Pro"));
    EXPECT_EQ(spoken(free), QStringLiteral("Free plan"));
}

// The reading font keeps its natural line height and adds the reading line
// spacing to every line.
TEST_F(Controls, TranscriptTextAddsTheReadingLineSpacing) {
    ASSERT_TRUE(show(R"(
        Column {
            VLTranscriptBlock {
                objectName: "block"; width: 220; speaker: "You"
                text: "Add oat milk to the shopping list, and remind me about the dentist on Friday."
            }
            Text {
                objectName: "plain"; width: 220; font: VLFont.reading; wrapMode: Text.Wrap
                text: "Add oat milk to the shopping list, and remind me about the dentist on Friday."
            }
        })"));
    auto* body = qobject_cast<QQuickItem*>(findByName(item("block"), QStringLiteral("transcriptText")));
    QQuickItem* plain = item("plain");
    ASSERT_TRUE(body && plain);
    const int lines = body->property("lineCount").toInt();
    // The text has to wrap, and to the same number of lines in both items; otherwise the
    // difference in height would not be line spacing alone.
    ASSERT_GT(lines, 1);
    ASSERT_EQ(plain->property("lineCount").toInt(), lines);
    const double extra = body->property("contentHeight").toDouble() - plain->property("contentHeight").toDouble();
    // Dividing by all the lines checks that the last one gets its spacing too. Three lines should
    // add 15.75; if the last were left out they would add 10.5, only 3.5 a line.
    EXPECT_NEAR(extra / lines, 5.25, 0.01);
}

// A tool tip is drawn on the design system's raised surface with its text
// colour, readable (4.5 : 1 from the drawn pixels) in every appearance.
TEST_F(Controls, ToolTipReadsOnTheRaisedSurfaceInEveryAppearance) {
    struct Case {
        VLColorScheme::Value scheme;
        VLPreference::Value contrast;
        design::Appearance appearance;
    };
    for (const Case& c : {Case{VLColorScheme::Light, VLPreference::Off, design::Appearance::Light},
                          Case{VLColorScheme::Dark, VLPreference::Off, design::Appearance::Dark},
                          Case{VLColorScheme::Light, VLPreference::On, design::Appearance::LightContrast},
                          Case{VLColorScheme::Dark, VLPreference::On, design::Appearance::DarkContrast}}) {
        // Set before show() so that each round builds its window and tip in the appearance under
        // test.
        VLAppearance::instance()->setColorScheme(c.scheme);
        VLAppearance::instance()->setContrast(c.contrast);
        QQuickWindow* window = show(R"(
            Item {
                anchors.fill: parent
                VLToolTip { objectName: "tip"; delay: 0; visible: true; text: "Hide Talk \u2014 the conversation keeps running" }
            })");
        ASSERT_TRUE(window);
        // Found as a plain QObject, because a tool tip is a popup and not a QQuickItem; item()
        // would reject it.
        auto* tip = findByName(window, QStringLiteral("tip"));
        ASSERT_NE(tip, nullptr);
        ASSERT_TRUE(waitUntil([&] { return tip->property("opened").toBool(); }));
        // Pixels are measured next, so any transition still running would blend the tip with what
        // lies behind it.
        waitForAnimations(window);
        auto* body = tip->property("background").value<QQuickItem*>();
        ASSERT_NE(body, nullptr);
        const QImage image = window->grabWindow();
        const QRectF r = body->mapRectToScene(QRectF(0, 0, body->width(), body->height()));
        // Trims three pixels from each side to keep the border out of the count. A body covering
        // pixels 10 to 109 is read from 13 to 106.
        const QRect box(QPoint(int(r.left()) + 3, int(r.top()) + 3), QPoint(int(r.right()) - 4, int(r.bottom()) - 4));
        ASSERT_GT(box.width(), 20);
        std::map<QRgb, int> counts;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
        // The most frequent colour is taken as the surface, since the letters cover less of the
        // box than the space around them.
        const QRgb fill = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                              return a.second < b.second;
                          })->first;
        const QColor raised = design::colorToken(QStringLiteral("surfaceRaised"))->resolve(c.appearance);
        EXPECT_EQ(QColor(fill).name(), raised.name()) << int(c.appearance);
        // Relative luminance as WCAG defines it: each channel is made linear and then weighted,
        // giving 0 for black and 1 for white.
        auto luminance = [](QRgb colour) {
            auto channel = [](int v) {
                const double x = v / 255.0;
                return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
        };
        // Smoothed letter edges mix text and surface colours, so the strongest contrast of any
        // pixel stands for the text. Equal colours give 1, and black on white gives 1.05 / 0.05 =
        // 21.
        double best = 1;
        for (const auto& [colour, count] : counts) {
            const double a = luminance(colour), b = luminance(fill);
            best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
        }
        EXPECT_GE(best, 4.5) << int(c.appearance);
        QDir().mkpath(binaryPath(QStringLiteral("artefacts/design")));
        // The checks above on fill and contrast do not stop the test, so the picture is written
        // even when they fail, one for each appearance.
        saveWindow(window, binaryPath(QStringLiteral("artefacts/design/tooltip-%1.png").arg(int(c.appearance))));
    }
}

// A menu's rows take a new appearance: an open menu's after the turn in
// which its colours changed, a closed one's when it opens.
TEST_F(Controls, MenuRowsFollowTheAppearanceOpenOrClosed) {
    ASSERT_TRUE(show(R"(
        Item {
            anchors.fill: parent
            VLMenu { objectName: "open"; VLChoiceMenuItem { text: "Rename" } }
            VLMenu { objectName: "closed"; VLChoiceMenuItem { text: "Delete" } }
        })"));
    auto* open = findByName(m_controls.window(), QStringLiteral("open"));
    auto* closed = findByName(m_controls.window(), QStringLiteral("closed"));
    ASSERT_TRUE(open && closed);
    QMetaObject::invokeMethod(open, "open");
    ASSERT_TRUE(waitUntil([&] { return open->property("opened").toBool(); }));
    // Reads the window colour of the first row's palette. A menu without a row gives an invalid
    // colour instead of a null dereference.
    auto rowWindow = [](QObject* menu) {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, 0));
        return row ? row->property("palette").value<QObject*>()->property("window").value<QColor>() : QColor();
    };
    const QColor dark = design::colorToken(QStringLiteral("surfaceRaised"))->resolve(design::Appearance::Dark);
    // Guards the wait below: were the row dark already, that wait would succeed at once and prove
    // nothing.
    ASSERT_NE(rowWindow(open).name(), dark.name());

    VLAppearance::instance()->setColorScheme(VLColorScheme::Dark);
    EXPECT_TRUE(waitUntil([&] { return rowWindow(open).name() == dark.name(); }));
    QMetaObject::invokeMethod(closed, "open");
    ASSERT_TRUE(waitUntil([&] { return closed->property("opened").toBool(); }));
    // No wait here, unlike for the open menu: the colour must be right as soon as the menu has
    // opened.
    EXPECT_EQ(rowWindow(closed).name(), dark.name());
}

// A disabled sidebar row reads dimmed, its title and symbol in the tertiary
// text colour; an enabled one in the text colour.
TEST_F(Controls, DisabledSidebarRowReadsDimmed) {
    ASSERT_TRUE(show(R"(
        Column {
            VLSidebarRow { objectName: "on"; width: 200; title: "Work"; symbol: "number" }
            VLSidebarRow { objectName: "off"; width: 200; title: "Home"; symbol: "number"; enabled: false }
        })"));
    // Compares colours by name(), which leaves out alpha. A missing title gives an empty string,
    // which equals no colour name.
    auto titleColour = [&](const char* row) {
        auto* title = findByName(item(row), QStringLiteral("sidebarRowTitle"));
        return title ? title->property("color").value<QColor>().name() : QString();
    };
    EXPECT_EQ(titleColour("on"), token("text").name());
    EXPECT_EQ(titleColour("off"), token("textTertiary").name());
}

// A hairline border reads alike on its four sides, on rounded and square
// corners, at whole and half-pixel positions.
TEST_F(Controls, HairlineBordersDrawEverySide) {
    ASSERT_TRUE(show(R"(
        Item {
            Rectangle { x: 10; y: 10; width: 120; height: 80; color: "white"; border.color: "black"
                        border.width: VLLayout.hairline }
            Rectangle { x: 160.5; y: 10.5; width: 120.5; height: 80.5; radius: 12; color: "white"; border.color: "black"
                        border.width: VLLayout.hairline }
        })"));
    const QImage frame = m_controls.window()->grabWindow();
    // The darkest ink across a band of pixels at one edge's middle.
    auto ink = [&](int x, int y, int dx, int dy) {
        // Looks two pixels to either side of the given one, because a hairline at a half-pixel
        // position may land on a neighbour. The result is 0 for pure white and 255 for pure black.
        int darkest = 255;
        for (int i = -2; i <= 2; ++i) darkest = std::min(darkest, qGray(frame.pixel(x + i * dx, y + i * dy)));
        return 255 - darkest;
    };
    // The pixel boxes of the two rectangles. The second runs from 160.5 to 281, so its box starts
    // at 160 and, being 121 wide, ends at pixel 280. Item positions serve directly as image
    // pixels, which needs a device pixel ratio of 1.
    for (const QRect box : {QRect(10, 10, 120, 80), QRect(160, 10, 121, 81)}) {
        const QPoint mid = box.center();
        const int sides[] = {ink(box.left(), mid.y(), 1, 0), ink(box.right(), mid.y(), 1, 0), ink(mid.x(), box.top(), 0, 1),
                             ink(mid.x(), box.bottom(), 0, 1)};
        for (const int side : sides) {
            EXPECT_GT(side, 150) << "a side of the box at x " << box.x() << " is faint";
            // Each side is measured against the left one. With 255 on the left, a side at 190 is
            // dark enough on its own but fails here, being 65 away.
            EXPECT_LT(std::abs(side - sides[0]), 60) << "the sides of the box at x " << box.x() << " differ";
        }
    }
}

TEST_F(Controls, UnknownSymbolIsMarkedNotBlank) {
    ASSERT_TRUE(show(R"(
        Row {
            VLSymbol { objectName: "known"; name: "mic" }
            VLSymbol { objectName: "unknown"; name: "no.such.symbol" }
        })"));
    EXPECT_TRUE(item("known")->property("valid").toBool());
    EXPECT_FALSE(item("unknown")->property("valid").toBool());
    const QImage frame = m_controls.window()->grabWindow();
    const QColor canvas = token("canvas");
    // Counts the pixels that differ from the canvas in columns 16 to 31, where the second symbol
    // lies when each is 16 wide and the row has no spacing.
    int marked = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x)
            if (QColor(frame.pixel(x, y)) != canvas) ++marked;
    EXPECT_GT(marked, 10) << "the unknown symbol drew nothing";
}

} // namespace
