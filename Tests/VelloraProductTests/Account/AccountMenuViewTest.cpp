/*
 * Drives the account row and its menu in the main window with clicks, keys and mouse moves, then
 * checks the view's flags and the model behind it. A test picks a model, loads the window with an
 * account fixture and usually opens the menu through its row. The highlight is read from the QML
 * object, while choices show up as a new section, pane or sheet. Effects that arrive through the
 * event loop are awaited; a fixed delay is used where nothing should change.
 */
#include "VelloraProductTests/Window/WindowTestSupport.h"

#include "Artefacts.h"
#include "QmlTestSupport.h"

#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"

#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTest>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// `pro` sets the plan and the usage text together: true gives "1,200 available", false gives "On
// this computer". Loading with {} instead shows the signed-out row.
NotesWindowFixture signedIn(bool pro = false) {
    NotesWindowFixture fixture;
    fixture.account = NotesWindowFixture::Account{true, u"Ada Lovelace"_s, u"ada@example.com"_s, pro,
                                                  pro ? u"1,200 available"_s : u"On this computer"_s};
    return fixture;
}

// The real main window offscreen; the account comes from its fixture.
class AccountMenuFixture : public LoadedWindowFixture {
protected:
    QObject* menu() const { return findByName(window, u"accountMenu"_s); }
    // The flag is asked first, so the item is looked up just for an open menu. Both are needed
    // because the view's state and the item on screen are separate things.
    bool menuShown() const { return view->accountMenuOpen() && item(u"accountMenu"_s)->isVisible(); }
    // An empty string means that no item is highlighted. The window must be loaded, as the lookup
    // result is used unchecked.
    QString highlighted() const { return menu()->property("highlighted").toString(); }

    // The row toggles, so call this with the menu closed.
    void openMenu() {
        click(u"accountRow"_s);
        ASSERT_TRUE(waitUntil([&] { return menuShown(); }));
        // Keys go to the item with active focus; sent before the menu has it, they would miss the
        // menu.
        ASSERT_TRUE(waitUntil([&] { return item(u"accountMenu"_s)->hasActiveFocus(); }));
        settleLayout(window);
    }
};

TEST_F(AccountMenuFixture, SignedOutRowOffersSignInWithoutChevron) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes, {}), nullptr);
    EXPECT_EQ(findByName(window, u"accountName"_s)->property("text").toString(), u"Sign In"_s);
    EXPECT_FALSE(item(u"accountChevron"_s)->isVisible());
    click(u"accountRow"_s);
    EXPECT_TRUE(view->showingSignIn());
    EXPECT_FALSE(view->accountMenuOpen());
}

TEST_F(AccountMenuFixture, ModelShowsTheSessionThenItsLoadedBilling) {
    NotesModel& notes = confirmedModel();
    ASSERT_NE(load(notes), nullptr);
    EXPECT_EQ(findByName(window, u"accountName"_s)->property("text").toString(), u"ada@example.com"_s)
        << "a user without a name is shown by e-mail";
    // Before billing is loaded, the plan in the session's tenant decides whether the account
    // counts as pro.
    EXPECT_EQ(notes.accountPresentation().isPro, notes.session()->tenant.plan != u"free"_s);
    BillingStatus billing;
    billing.plan = u"pro"_s;
    billing.credits.balance = 1200;
    // Loaded billing takes over: plan "pro" and a balance of 1200 become isPro and "1,200
    // available", and the view passes on the same text.
    notes.setBilling(billing);
    const AccountPresentation shown = notes.accountPresentation();
    EXPECT_TRUE(shown.isPro);
    EXPECT_EQ(shown.usage, u"1,200 available"_s);
    EXPECT_EQ(view->account().usage, u"1,200 available"_s);
    // The session is still there, but a local library hides it from the presentation.
    notes.setIsLocal(true);
    EXPECT_FALSE(notes.accountPresentation().signedIn) << "the local library offers sign-in";
}

TEST_F(AccountMenuFixture, ArrowsWrapReturnChoosesAndEscapeCloses) {
    NotesModel& notes = localModel();
    // Starting in another section makes the later move to settings visible.
    notes.navigation().setSection(u"notes"_s);
    ASSERT_NE(load(notes, signedIn()), nullptr);
    EXPECT_TRUE(item(u"accountChevron"_s)->isVisible());
    openMenu();
    EXPECT_EQ(highlighted(), QString());
    key(Qt::Key_Return);
    EXPECT_TRUE(menuShown()) << "Return without a highlight does nothing";
    // Up without a highlight starts at the last item, and Down from there wraps to the first:
    // signOut, then usage. Two more steps pass settings and reach upgrade.
    key(Qt::Key_Up);
    EXPECT_EQ(highlighted(), u"signOut"_s);
    key(Qt::Key_Down);
    EXPECT_EQ(highlighted(), u"usage"_s);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(highlighted(), u"upgrade"_s);
    key(Qt::Key_Escape);
    EXPECT_FALSE(view->accountMenuOpen());

    openMenu();
    EXPECT_EQ(highlighted(), QString()) << "every opening starts without a highlight";
    // Down without a highlight takes the first item, usage, so Return opens the settings section
    // at its usage pane.
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_FALSE(view->accountMenuOpen());
    EXPECT_EQ(notes.section(), u"settings"_s);
    EXPECT_EQ(notes.settingsPane(), std::optional(SettingsPane::usage));
}

TEST_F(AccountMenuFixture, ProMenuOffersManagePlanAndClickChoosesIt) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes, signedIn(true)), nullptr);
    openMenu();
    // A pro account gets managePlan in place of upgrade.
    EXPECT_EQ(item(u"accountItem:upgrade"_s), nullptr);
    click(u"accountItem:managePlan"_s);
    EXPECT_FALSE(view->accountMenuOpen());
    EXPECT_TRUE(view->showingPlans());
}

TEST_F(AccountMenuFixture, HoverHighlightsAndLeavingOnlyClearsItsOwn) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes, signedIn()), nullptr);
    openMenu();
    auto centreOf = [&](const QString& name) {
        QQuickItem* target = item(name);
        // Mouse events take window coordinates, so the item's centre is mapped from its own system
        // to the scene.
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    };
    QTest::mouseMove(window, centreOf(u"accountItem:settings"_s));
    ASSERT_TRUE(waitUntil([&] { return highlighted() == u"settings"_s; }));
    QTest::mouseMove(window, QPoint(900, 100));
    ASSERT_TRUE(waitUntil([&] { return highlighted().isEmpty(); }));

    QTest::mouseMove(window, centreOf(u"accountItem:settings"_s));
    ASSERT_TRUE(waitUntil([&] { return highlighted() == u"settings"_s; }));
    // The pointer still rests on settings while the key moves the highlight on to upgrade. Leaving
    // settings may then clear just a highlight of its own, so upgrade has to survive.
    key(Qt::Key_Down);
    EXPECT_EQ(highlighted(), u"upgrade"_s);
    QTest::mouseMove(window, QPoint(900, 100));
    // No change is expected, so there is nothing to wait for; the delay gives a wrong clearing
    // time to show.
    test::runEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(highlighted(), u"upgrade"_s);
}

TEST_F(AccountMenuFixture, PressOnRowIsNotOutsideAndTheRowCloses) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes, signedIn()), nullptr);
    openMenu();
    // If the row counted as outside, the press would close the menu and the row's click would open
    // it again.
    click(u"accountRow"_s);
    EXPECT_FALSE(view->accountMenuOpen()) << "toggled closed by the row, not reopened";
    openMenu();
    EXPECT_TRUE(view->accountMenuOpen());
}

TEST_F(AccountMenuFixture, PressOutsideClosesAndStillReachesItsTarget) {
    NotesModel& notes = localModel();
    // The start section differs from the clicked destination, so reaching capture proves that the
    // click was not swallowed by closing the menu.
    notes.navigation().setSection(u"notes"_s);
    ASSERT_NE(load(notes, signedIn()), nullptr);
    openMenu();
    click(u"destination:capture"_s);
    EXPECT_FALSE(view->accountMenuOpen());
    EXPECT_EQ(notes.section(), u"capture"_s) << "the click acts where it landed";
}

TEST_F(AccountMenuFixture, PressInAnotherWindowClosesAndItsButtonStillGetsIt) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes, signedIn()), nullptr);
    openMenu();

    QQuickView other;
    other.setSource(QUrl());
    other.setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(other.engine());
    component.setData("import QtQuick\nimport QtQuick.Controls\n"
                      "Button { objectName: \"otherButton\"; property int clicks: 0; text: \"Other\"; "
                      "width: 120; height: 40; onClicked: clicks++ }",
                      QUrl());
    auto* button = qobject_cast<QQuickItem*>(component.create());
    ASSERT_NE(button, nullptr) << component.errorString().toStdString();
    // This sets the visual parent alone; the test keeps ownership of the created button and
    // deletes it at the end, before the view and its engine go away.
    button->setParentItem(other.contentItem());
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(waitUntil([&] { return other.isExposed(); }));
    clickCentre(&other, button);
    // One click counted means that the press which closes the menu was also delivered to the
    // button.
    EXPECT_EQ(button->property("clicks").toInt(), 1);
    ASSERT_TRUE(waitUntil([&] { return !view->accountMenuOpen(); }));
    delete button;
}

// Joins the menu helpers with an appearance parameter, so the pictures are made once for each
// appearance.
class AccountArtefacts : public AccountMenuFixture, public testing::WithParamInterface<ArtefactAppearance> {};

TEST_P(AccountArtefacts, RowAndMenuRenderForAPerson) {
    // The appearance is applied before loading, so the window is built with it.
    GetParam().apply();
    {
        NotesModel& notes = localModel();
        ASSERT_NE(load(notes, {}), nullptr);
        saveArtefact(window, u"account"_s, u"row-signed-out"_s, GetParam());
        // The signed-out window is closed before the second load, which puts the signed-in one
        // into the same fixture members.
        closeWindow();
    }
    NotesModel& notes = localModel();
    ASSERT_NE(load(notes, signedIn()), nullptr);
    openMenu();
    // Three steps from no highlight lead over usage and settings to upgrade, so the picture
    // includes a highlighted item.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    saveArtefact(window, u"account"_s, u"menu"_s, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Appearances, AccountArtefacts, testing::ValuesIn(artefactAppearances()), vellora::test::appearanceName);

} // namespace
