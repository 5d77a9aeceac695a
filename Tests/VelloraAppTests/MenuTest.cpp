/*
 * Runs the application's menu bar end to end and checks what each choice does to the model, the
 * window and the stored notes. Most tests launch a TestApplication, take the delegate it returns
 * and reach the menu, the model and the main window through it. Input goes in as menu indices,
 * direct calls, or simulated keys and clicks; results are read back from the model, from QML
 * properties of items looked up by object name, from posted notifications or from the note's file.
 * Since much of the interface reacts in later event loop turns, tests wait on a condition before
 * the step that depends on it. Keyboard tests first need an active window, and those that use the
 * workspace first leave the first-run guide.
 */
#include "VelloraProduct/Presenters/About/AboutWindows.h"
#include "AppTestSupport.h"
#include "Artefacts.h"
#include "QmlTestSupport.h"
#include "StoredNote.h"
#include "TestCases.h"

#include "VelloraApp/AppMenu.h"
#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/qml/Design/DesignEnums.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"
#include "VelloraProduct/Presenters/Window/GoMenu.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QScopeGuard>
#include <QStyleHints>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <functional>
#include <map>

using namespace vellora;
using namespace vellora::test;

namespace {

// A complete signed-in session. The user's tenantId and the tenant's own id are both "t1", so the
// session agrees with itself; keep them equal when changing either.
AccountSession someSession() {
    AccountSession session;
    session.token = QStringLiteral("token");
    session.expiresAt = QStringLiteral("2030-01-01T00:00:00.5Z");
    session.user.id = QStringLiteral("u1");
    session.user.email = QStringLiteral("a@example.com");
    session.user.tenantId = QStringLiteral("t1");
    session.tenant.id = QStringLiteral("t1");
    session.tenant.name = QStringLiteral("Home");
    session.tenant.plan = QStringLiteral("free");
    return session;
}

// Every menu as "title|shortcut" lines, separators as "-".
QStringList layout(const AppMenu::Menu& menu) {
    QStringList lines;
    // The bar is written even when an item has no shortcut, so "About Vellora|" and "New
    // Note|Ctrl+N" are both full lines, and a shortcut that appears or vanishes changes the line.
    for (const AppMenu::Item& item : menu.items)
        lines.append(item.isSeparator() ? QStringLiteral("-") : item.title + QLatin1Char('|') + item.shortcut);
    return lines;
}

// Titles are compared first, then the content of each menu, so a failure tells a moved menu from a
// changed item. Any new, renamed or reordered item has to be entered in the table here.
TEST(MainMenu, HoldsTheMenusInOrderWithCtrlShortcuts) {
    TestApplication app;
    auto delegate = app.launch();
    const std::vector<AppMenu::Menu>& menus = delegate->menu()->menuList();
    QStringList titles;
    for (const AppMenu::Menu& menu : menus) titles.append(menu.title);
    EXPECT_EQ(titles, (QStringList{"Vellora", "File", "Edit", "View", "Go", "Window", "Help"}));

    // One row per menu, in the same order as the titles above; the row's position is what ties it
    // to its menu.
    const std::vector<QStringList> expected{
        {"About Vellora|", "-", "Settings…|Ctrl+,", "Plans…|", "Sign In…|", "-", "Quit Vellora|Ctrl+Q"},
        {"New Note|Ctrl+N", "New Session|Ctrl+Shift+N", "Start Talk|Ctrl+Shift+T", "-", "Close Window|Ctrl+W"},
        {"Undo|Ctrl+Z", "Redo|Ctrl+Shift+Z", "-", "Cut|Ctrl+X", "Copy|Ctrl+C", "Paste|Ctrl+V", "Select All|Ctrl+A", "-",
         "Find…|Ctrl+F", "Find Next|Ctrl+G", "Find Previous|Ctrl+Shift+G"},
        {"Toggle Sidebar|F9", "Enter Full Screen|F11"},
        {"New Session|Ctrl+1", "Notes|Ctrl+2", "Sessions|Ctrl+3", "Trash|Ctrl+4"},
        {"Minimize|Ctrl+M", "Maximize|"},
        {"Welcome to Vellora|", "-", "Export Diagnostics…|", "-", "Vellora Website|"},
    };
    // Fatal on purpose: the loop indexes the expected rows with the menus' index, so a surplus
    // menu would read past the end of the table.
    ASSERT_EQ(menus.size(), expected.size());
    for (std::size_t i = 0; i < menus.size(); ++i) EXPECT_EQ(layout(menus[i]), expected[i]) << menus[i].title.toStdString();
}

TEST(MainMenu, AboutOpensOneAboutWindowOverTheMainWindow) {
    TestApplication app;
    auto delegate = app.launch();
    // Menu 0 is "Vellora" and its item 0 is "About Vellora". Item indices count separators too, so
    // "Settings…" in the same menu is item 2.
    delegate->menu()->trigger(0, 0);
    ASSERT_NE(delegate->aboutWindows(), nullptr);
    QQuickWindow* about = delegate->aboutWindows()->aboutWindow();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->title(), QStringLiteral("About Vellora"));
    EXPECT_EQ(about->transientParent(), delegate->window());
    // Asking again while the window exists has to yield the same pointer, which shows that the
    // first window is reused and no second one is made.
    delegate->menu()->trigger(0, 0);
    EXPECT_EQ(delegate->aboutWindows()->aboutWindow(), about);
}

// Builds the menu alone, with no application behind it. In the launched application Help holds
// "Export Diagnostics…" between two separators; with both lists empty that group drops out
// together with one separator, so two never stand side by side.
TEST(MainMenu, WithoutHelpItemsOneSeparatorStandsBeforeTheWebsite) {
    AppMenu menu(nullptr, QStringLiteral("Vellora"));
    menu.install({}, {});
    EXPECT_EQ(layout(menu.menuList().back()), (QStringList{"Welcome to Vellora|", "-", "Vellora Website|"}));
}

// Each row is a title, the section it opens and the digit of its Ctrl shortcut. The row's index is
// the tag its menu item carries: Trash is row 3, has tag 3 and answers Ctrl+4.
TEST(GoMenu, ListsThePagesInOrder) {
    const std::vector<GoMenu::Item> expected{
        {"New Session", "capture", "1"}, {"Notes", "notes", "2"}, {"Sessions", "sessions", "3"}, {"Trash", "trash", "4"}};
    EXPECT_EQ(GoMenu::items(), expected);
    // The application's menu has to offer the same table, so the two lists cannot drift apart.
    EXPECT_EQ(AppMenu::sections(), expected);
}

// The model states the menu is validated in.
struct ValidationCase : vellora::test::NamedCase {
    bool isLocal;
    bool session;
    bool deletionInFlight;
    bool switching;
    bool busy;
    // From here on the fields are expectations; the flags before them are set on the model. Being
    // enabled and passing the guard are separate because the busy case disables the sign-in item
    // while Settings… and Go still act.
    QString signInTitle;
    bool signInEnabled;
    bool guardPasses; // Settings… and the Go items act
};

class MenuValidation : public ::testing::TestWithParam<ValidationCase> {};

// Returns the menu index and item index that itemState and trigger take, for the first item with
// this action and tag, or {-1, -1} when none matches. The tag is needed because the Go items share
// the action "go:": with tag 3 the search ends at Trash, {4, 3}. Looking items up by action keeps
// the tests independent of positions that shift when an item is added.
std::pair<int, int> find(const AppMenu& menu, const QString& action, int tag = 0) {
    const auto& menus = menu.menuList();
    for (std::size_t m = 0; m < menus.size(); ++m)
        for (std::size_t i = 0; i < menus[m].items.size(); ++i)
            if (menus[m].items[i].action == action && menus[m].items[i].tag == tag) return {int(m), int(i)};
    return {-1, -1};
}

TEST_P(MenuValidation, FollowsTheModel) {
    const ValidationCase& c = GetParam();
    TestApplication app;
    auto delegate = app.launch();
    NotesModel& model = *delegate->model();
    // All five flags are set for each case, false ones included, so the result does not depend on
    // the state the launch left behind.
    model.setIsLocal(c.isLocal);
    model.setSession(c.session ? std::optional(someSession()) : std::nullopt);
    model.setDeletionInFlight(c.deletionInFlight);
    model.setSwitchingWorkspace(c.switching);
    model.setBusy(c.busy);
    // A known starting page that is neither of the two targets: after a trigger, "notes" means
    // that the guard held and "settings" or "trash" means that the action ran.
    model.navigation().setSection(QStringLiteral("notes"));
    AppMenu& menu = *delegate->menu();

    const auto [signInMenu, signInIndex] = find(menu, QStringLiteral("signInOrOut"));
    const QVariantMap signIn = menu.itemState(signInMenu, signInIndex);
    EXPECT_EQ(signIn.value(QStringLiteral("title")).toString(), c.signInTitle);
    EXPECT_EQ(signIn.value(QStringLiteral("enabled")).toBool(), c.signInEnabled);
    // Every other item aimed at the menu object stays enabled; its action
    // guard decides.
    const auto [settingsMenu, settingsIndex] = find(menu, QStringLiteral("showSettings"));
    EXPECT_TRUE(menu.itemState(settingsMenu, settingsIndex).value(QStringLiteral("enabled")).toBool());

    menu.trigger(settingsMenu, settingsIndex);
    EXPECT_EQ(model.section(), c.guardPasses ? QStringLiteral("settings") : QStringLiteral("notes"));
    // Back to the start, so that the Go check stands on its own. Without this a Go item that did
    // nothing would leave "settings" from the step before.
    model.navigation().setSection(QStringLiteral("notes"));
    const auto [goMenu, trashIndex] = find(menu, QStringLiteral("go:"), 3);
    menu.trigger(goMenu, trashIndex);
    EXPECT_EQ(model.section(), c.guardPasses ? QStringLiteral("trash") : QStringLiteral("notes"));

    // About-like items need no account: the website always opens.
    const auto [helpMenu, websiteIndex] = find(menu, QStringLiteral("openWebsite"));
    menu.trigger(helpMenu, websiteIndex);
    // Exactly one address, counted after all the triggers in this test, so neither Settings… nor
    // Trash opened the browser. The check is fatal because the next line reads element 0.
    ASSERT_EQ(app.browser->opened.size(), 1u);
    EXPECT_EQ(app.browser->opened[0].scheme(), QStringLiteral("https"));
}

// The flags run in the order local, session, deletion, switching, busy. The local flag outweighs a
// stored session: the second row has both and still reads "Sign In…". A deletion, a library switch
// or a cloud library without a session blocks both the sign-in item and the guarded actions, while
// busy blocks the sign-in item alone.
INSTANTIATE_TEST_SUITE_P(
    States, MenuValidation,
    ::testing::Values(ValidationCase{"localLibrary", true, false, false, false, false, "Sign In…", true, true},
                      ValidationCase{"localLibraryWithAStoredSession", true, true, false, false, false, "Sign In…", true, true},
                      ValidationCase{"cloudWithoutSession", false, false, false, false, false, "Sign In…", false, false},
                      ValidationCase{"cloudSignedIn", false, true, false, false, false, "Sign Out", true, true},
                      ValidationCase{"deletionInFlight", false, true, true, false, false, "Sign Out", false, false},
                      ValidationCase{"switchingLibrary", true, false, false, true, false, "Sign In…", false, false},
                      ValidationCase{"busyDisablesOnlySignIn", false, true, false, false, true, "Sign Out", false, true}),
    vellora::test::caseName);

// The bar's items follow the model while the menus stay closed: a flag of
// the model that changes an item's state reaches the item the bar shows.
TEST(MainMenu, TheBarFollowsAChangeOfTheModel) {
    TestApplication app;
    auto delegate = app.launch();
    NotesModel& model = *delegate->model();
    QObject* signIn = nullptr;
    // The item is found by its text once and the pointer kept. The last check therefore reads the
    // same object after its text has turned into "Sign Out", when a search for the old text would
    // find nothing.
    for (QObject* candidate : delegate->window()->property("menuBar").value<QObject*>()->findChildren<QObject*>())
        if (candidate->property("text").toString() == QStringLiteral("Sign In…")) signIn = candidate;
    ASSERT_NE(signIn, nullptr);
    auto enabled = [&] { return signIn->property("enabled").toBool(); };
    ASSERT_TRUE(waitUntil(enabled));

    // Nothing opens the menu or asks for its state here; the change has to travel from the model
    // to the bar's item by itself. The waits allow it to arrive in a later event loop turn.
    model.setBusy(true);
    EXPECT_TRUE(waitUntil([&] { return !enabled(); })) << "a busy model disables Sign In…";
    model.setBusy(false);
    EXPECT_TRUE(waitUntil(enabled));
    // Leaving the local library without a session would keep the title "Sign In…", as the
    // cloudWithoutSession case shows. It takes both calls to reach the signed-in state whose title
    // is "Sign Out".
    model.setIsLocal(false);
    model.setSession(someSession());
    EXPECT_TRUE(waitUntil([&] { return signIn->property("text").toString() == QStringLiteral("Sign Out"); }));
}

TEST(MainMenu, SignInInTheLocalLibraryAsksTheWindowForTheSheet) {
    TestApplication app;
    auto delegate = app.launch();
    // The spy is created after the launch, so notifications posted while the application starts
    // are not counted and exactly one is expected from the call below.
    QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
    delegate->menu()->signInOrOut();
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.at(0).at(0).toString(), NotesWindowCommand::showSignIn);
}

TEST(MainMenu, InTheCompactWindowActionsFirstBringBackTheFullWindow) {
    TestApplication app;
    auto delegate = app.launch();
    delegate->model()->navigation().setWindowLayout(WindowLayout::compactFor(CaptureKind::record));
    QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
    delegate->menu()->startTalk();
    // The window answers the start at once and may post what it shows
    // next (the plans, here) before the start's own post is reported.
    QStringList names;
    for (const auto& arguments : posted) names << arguments.at(0).toString();
    // Fatal, because first() must not be called on an empty list.
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), NotesWindowCommand::showMainWindow);
    // Only the position of the first post is fixed. The start is counted instead of located, since
    // other posts may stand before it, and a count of one also rules out a second start.
    EXPECT_EQ(names.count(NotesWindowCommand::startTalk), 1) << names.join(u' ').toStdString();
}

TEST(MainMenu, TheCompactWindowShowsItsCardWithoutTheMenuBar) {
    TestApplication app;
    auto delegate = app.launch();
    QQuickWindow* window = delegate->window();
    ASSERT_NE(window, nullptr);
    auto* bar = window->property("menuBar").value<QQuickItem*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    delegate->model()->navigation().setWindowLayout(WindowLayout::compactFor(CaptureKind::record));
    // The layout change reaches the items through bindings and a layout pass, so visibility,
    // position and height are read after the window has settled.
    settleLayout(window);
    EXPECT_FALSE(bar->isVisible());
    auto* card = qobject_cast<QQuickItem*>(findByName(window, QStringLiteral("compactCaptureView")));
    ASSERT_NE(card, nullptr);
    // Scene coordinates begin at the window's top left corner, so a y of 0 together with the full
    // window height below shows that the hidden bar leaves no gap behind.
    EXPECT_EQ(card->mapToScene(QPointF(0, 0)).y(), 0.0) << "the card starts at the window's top edge";
    EXPECT_EQ(card->height(), window->height());
    delegate->model()->navigation().setWindowLayout(WindowLayout::full());
    settleLayout(window);
    EXPECT_TRUE(bar->isVisible()) << "the full window has its menu bar again";
}

// The table has four rows, so valid tags run from 0 to 3, and 4 and -1 are the nearest values
// outside. Clamping them would open Trash and New Session, and wrapping would open those pages in
// the other order; staying on "notes" rules out both.
TEST(MainMenu, AGoTagOutsideTheTableDoesNothing) {
    TestApplication app;
    auto delegate = app.launch();
    delegate->model()->navigation().setSection(QStringLiteral("notes"));
    delegate->menu()->go(4);
    delegate->menu()->go(-1);
    EXPECT_EQ(delegate->model()->section(), QStringLiteral("notes"));
}

struct ShortcutCase : vellora::test::NamedCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    // The page expected after the key, not one that is set beforehand.
    QString section;
};

class GoShortcuts : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(GoShortcuts, OpenTheirPageAndClearTheSelection) {
    TestApplication app;
    auto delegate = app.launch();
    NotesModel& model = *delegate->model();
    // Page, selection and session detail all start at values that no case expects afterwards, so
    // each of the three checks proves a change made by the shortcut.
    model.navigation().setSection(QStringLiteral("settings"));
    model.navigation().setSelection(QStringLiteral("local-a"));
    model.navigation().setSessionDetailID(QStringLiteral("s1"));
    QQuickWindow* window = delegate->window();
    window->requestActivate();
    // Shortcuts are matched for the active window, and activation is granted by the platform some
    // time after the request. A key sent earlier could be lost.
    ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
    QTest::keyClick(window, GetParam().key, GetParam().modifiers);
    EXPECT_EQ(model.section(), GetParam().section);
    EXPECT_EQ(model.selection(), std::nullopt);
    EXPECT_EQ(model.sessionDetailID(), std::nullopt);
}

// Ctrl+Shift+N is the File menu's New Session and leads to the same page as Ctrl+1, so both are
// held to the same result.
INSTANTIATE_TEST_SUITE_P(Keys, GoShortcuts,
                         ::testing::Values(ShortcutCase{"ctrl1", Qt::Key_1, Qt::ControlModifier, "capture"},
                                           ShortcutCase{"ctrl2", Qt::Key_2, Qt::ControlModifier, "notes"},
                                           ShortcutCase{"ctrl3", Qt::Key_3, Qt::ControlModifier, "sessions"},
                                           ShortcutCase{"ctrl4", Qt::Key_4, Qt::ControlModifier, "trash"},
                                           ShortcutCase{"ctrlShiftN", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier,
                                                        "capture"}),
                         vellora::test::caseName);

struct FindCase : vellora::test::NamedCase {
    QString section;
    // Empty when the page shows its list or has none; a value means that a note is open on it.
    std::optional<QString> selection;
    QString expectedSection;
};

class Find : public ::testing::TestWithParam<FindCase> {};

// Find from the menu needs a list to search. Whatever the starting page, the selection ends up
// cleared, so the list is in view and not a single note.
TEST_P(Find, GoesToASearchableListUnlessOneIsShown) {
    TestApplication app;
    auto delegate = app.launch();
    NotesModel& model = *delegate->model();
    model.navigation().setSection(GetParam().section);
    model.navigation().setSelection(GetParam().selection);
    delegate->menu()->find();
    EXPECT_EQ(model.section(), GetParam().expectedSection);
    EXPECT_EQ(model.selection(), std::nullopt);
}

// A page that already shows a searchable list keeps its place, as the trash and the label list do.
// Everything else goes to "notes": an open note in the trash leads there and not back to the trash
// list, and so do Settings and New Session, which have no list.
INSTANTIATE_TEST_SUITE_P(Pages, Find,
                         ::testing::Values(FindCase{"noteSelected", "notes", QString("local-a"), "notes"},
                                           FindCase{"trashSelected", "trash", QString("local-a"), "notes"},
                                           FindCase{"trashList", "trash", std::nullopt, "trash"},
                                           FindCase{"labelList", "label:Work", std::nullopt, "label:Work"},
                                           FindCase{"settings", "settings", std::nullopt, "notes"},
                                           FindCase{"capture", "capture", std::nullopt, "notes"}),
                         vellora::test::caseName);

// Each way to a new note leaves the keyboard in its body: what the user
// types next is the note's text, and it is in the file once "Saved" shows.
struct NewNoteWay {
    const char* name;
    // Performs the steps a user would take, given the application's window. It may end early on a
    // fatal failure, so the caller has to test for one afterwards.
    std::function<void(QQuickWindow*)> ask;
    // The way starts in the first-run guide, which is otherwise skipped.
    bool fromTheGuide = false;
};

class NewNoteFocus : public ::testing::TestWithParam<NewNoteWay> {};

// Waits for the named item and clicks its centre. A fatal assertion returns from this helper but
// not from its caller, which goes on unless it checks HasFatalFailure itself.
static void clickShown(QQuickWindow* window, const QString& name) {
    QQuickItem* item = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Looked up again on each poll, because a page that has just been asked for may not have
        // created the item yet. A width above zero means that it has been laid out and its centre
        // is a real place to click.
        item = qobject_cast<QQuickItem*>(findByName(window, name));
        return item && item->isVisible() && item->isEnabled() && item->width() > 0;
    })) << name.toStdString()
        << " is not shown and enabled";
    clickCentre(window, item);
}

// Through the guide's steps to its last page, each step left by whichever
// of its buttons moves on (they follow the machine's microphone and model).
static void walkTheGuideToItsEnd(QQuickWindow* window) {
    clickShown(window, QStringLiteral("onboarding:getStarted"));
    for (const QString& page : {QStringLiteral("microphonePage"), QStringLiteral("modelsPage")}) {
        // Both pages are searched for the same two button names, so the page itself must be in
        // view first. Otherwise the button of the page just left could be taken for the next
        // one's.
        ASSERT_TRUE(waitUntil([&] { return isShown(findByName(window, page)); })) << page.toStdString();
        QObject* next = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The search stops at the first shown button and leaves it in next, so Continue is
            // preferred and "skip for now" serves when Continue is not there.
            for (const QString& name : {QStringLiteral("onboarding:continue"), QStringLiteral("onboarding:skipForNow")})
                if (isShown(next = findByName(window, name))) return true;
            return false;
        })) << page.toStdString();
        clickCentre(window, qobject_cast<QQuickItem*>(next));
    }
    ASSERT_TRUE(waitUntil([&] { return isShown(findByName(window, QStringLiteral("donePage"))); }));
}

TEST_P(NewNoteFocus, LeavesTheKeyboardInTheNewNotesBody) {
    TestApplication app;
    auto delegate = app.launch();
    QQuickWindow* window = delegate->window();
    ASSERT_NE(window, nullptr);
    NotesModel& model = *delegate->model();
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
    // Null when the application opened past its guide. That is fine for the ways that skip the
    // guide, but the way that starts in it cannot run then.
    auto* skip = qobject_cast<QQuickItem*>(findByName(window, QStringLiteral("onboarding:skipSetup")));
    if (GetParam().fromTheGuide) {
        ASSERT_NE(skip, nullptr) << "the application opened past its guide";
    } else if (skip) {
        clickCentre(window, skip);
        // The guide has to be gone before the way begins, or its clicks and keys could still land
        // on it.
        ASSERT_TRUE(waitUntil([&] { return !isShown(findByName(window, QStringLiteral("onboarding"))); }));
    }

    GetParam().ask(window);
    // A failed assertion inside the way ends only the way. Without this check the test would go on
    // to wait for a note that nobody asked for.
    if (::testing::Test::HasFatalFailure()) return;
    QQuickItem* body = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        body = qobject_cast<QQuickItem*>(findByName(window, QStringLiteral("noteBody")));
        return body && body->isVisible();
    }));
    // The test does not click the body: focus has to arrive there through the way itself, which is
    // the point of the test. On failure the message names the class of the item that holds the
    // keyboard.
    ASSERT_TRUE(waitUntil([&] { return window->activeFocusItem() == body; }))
        << "the keyboard is in "
        << (window->activeFocusItem() ? window->activeFocusItem()->metaObject()->className() : "nothing");
    // Going through a std::string yields the four letters. Going through the literal itself would
    // also send its terminating zero as a fifth key.
    for (const char key : std::string("milk")) QTest::keyClick(window, key);
    EXPECT_EQ(body->property("text").toString(), QStringLiteral("milk"));
    ASSERT_TRUE(model.selection().has_value());
    const QString id = *model.selection();

    QObject* badge = findByName(window, QStringLiteral("saveState"));
    ASSERT_NE(badge, nullptr);
    // The badge and the file have to agree in the same poll. "Saved" alone could still refer to
    // the text before the last key, and the file alone would not show that the user is told.
    ASSERT_TRUE(waitUntil([&] {
        return badge->property("text").toString().startsWith(QStringLiteral("Saved"))
               && storedNote(model.localStore().directory(), id).value(u"bodyMarkdown").toString() == QStringLiteral("milk");
    })) << badge->property("text").toString().toStdString()
        << ", the file holds \"" << storedNote(model.localStore().directory(), id).value(u"bodyMarkdown").toString().toStdString()
        << "\"";
}

// The shortcut, the button on each of two pages, and the guide's own offer to write a note. The
// last sets fromTheGuide, so the test leaves the guide open for it.
INSTANTIATE_TEST_SUITE_P(
    Ways, NewNoteFocus,
    ::testing::Values(NewNoteWay{"ctrlN", [](QQuickWindow* window) { QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier); }},
                      NewNoteWay{"notesPageButton",
                                 [](QQuickWindow* window) {
                                     clickShown(window, QStringLiteral("destination:notes"));
                                     clickShown(window, QStringLiteral("newNoteButton"));
                                 }},
                      NewNoteWay{"capturePageButton",
                                 [](QQuickWindow* window) {
                                     clickShown(window, QStringLiteral("destination:capture"));
                                     clickShown(window, QStringLiteral("newNote"));
                                 }},
                      NewNoteWay{"guideWriteANoteInstead",
                                 [](QQuickWindow* window) {
                                     walkTheGuideToItsEnd(window);
                                     // Stops here if the walk failed, so that the first failure is
                                     // reported without a second wait for a button on a page that
                                     // was not reached.
                                     if (::testing::Test::HasFatalFailure()) return;
                                     clickShown(window, QStringLiteral("onboarding:writeNote"));
                                 },
                                 true}),
    vellora::test::caseName);

// Ctrl+F from the keyboard: in a note the editor's own find bar opens and
// the note stays; Ctrl+G and Shift+Ctrl+G step through its matches; in the
// notes list the search field takes the keyboard.
TEST(MainMenu, CtrlFFindsInTheNoteElseFocusesTheListSearch) {
    TestApplication app;
    auto delegate = app.launch();
    QQuickWindow* window = delegate->window();
    NotesModel& model = *delegate->model();
    auto* view = window->property("window").value<NotesWindowView*>();
    ASSERT_NE(view, nullptr);
    // Leaves the guide through the view without clicking through its pages, since this test is
    // about the workspace behind it.
    if (view->screen() == QLatin1String("onboarding")) view->finishOnboarding(false);
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));

    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return model.selection().has_value(); }));
    QQuickItem* body = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        body = qobject_cast<QQuickItem*>(findByName(window, QStringLiteral("noteBody")));
        return body && body->isVisible() && body->width() > 0;
    }));
    clickCentre(window, body);
    ASSERT_TRUE(waitUntil([&] { return window->activeFocusItem() == body; }));
    // "milk" stands at positions 0 and 11 of this text: four letters, a comma, a space, "more" and
    // a space come to eleven characters. The match checks below rest on these two numbers.
    for (const char key : std::string("milk, more milk")) QTest::keyClick(window, key);
    const std::optional<QString> note = model.selection();

    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    auto* bar = qobject_cast<QQuickItem*>(findByName(window, QStringLiteral("findBar")));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    auto* field = qobject_cast<QQuickItem*>(findByName(bar, QStringLiteral("findField")));
    EXPECT_TRUE(waitUntil([&] { return field->hasActiveFocus(); })) << "the find field takes the keyboard";
    // Gives a late change of page or selection time to happen. Checking at once could pass just
    // before the note was closed.
    test::runEventsFor(std::chrono::milliseconds(250));
    EXPECT_EQ(model.section(), QStringLiteral("notes"));
    EXPECT_EQ(model.selection(), note) << "the note stays open";

    // Typed in capitals against lower-case text, so the search must ignore case. The first match
    // is selected while typing, without a further key.
    for (const char key : std::string("MILK")) QTest::keyClick(window, key);
    EXPECT_EQ(body->property("selectionStart").toInt(), 0);
    EXPECT_EQ(body->property("selectedText").toString(), QStringLiteral("milk"));
    for (const ArtefactAppearance& appearance : artefactAppearances()) {
        appearance.apply();
        test::runEventsFor(std::chrono::milliseconds(50));
        saveArtefact(window, QStringLiteral("app"), QStringLiteral("editor-find"), appearance);
    }
    // With two matches the steps go from 0 to 11, past the end back to 0, and backwards past the
    // start to 11, which covers wrapping in both directions.
    QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(body->property("selectionStart").toInt(), 11);
    QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(body->property("selectionStart").toInt(), 0) << "wraps round";
    QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(body->property("selectionStart").toInt(), 11);
    // Escape has to hide the bar and return the focus to the note. The text is compared as well,
    // to show that the capitals typed above went into the find field and not into the note.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(window->activeFocusItem(), body) << "the text has the keyboard back";
    EXPECT_EQ(body->property("text").toString(), QStringLiteral("milk, more milk"));

    // From the note's text to the list: Ctrl+2 shows it, Ctrl+F focuses Search.
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    ASSERT_EQ(model.selection(), std::nullopt);
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem* focused = window->activeFocusItem();
        // The focus may sit on an item inside the search field, so the parents are climbed until
        // one has the name. With nothing focused the loop does not run and the poll goes on.
        for (QQuickItem* item = focused; item; item = item->parentItem())
            if (item->objectName() == QLatin1String("librarySearch")) return true;
        return false;
    })) << "the notes list's Search field takes the keyboard";
    EXPECT_EQ(model.section(), QStringLiteral("notes"));
}

// An editor in the window: the edit items follow its focus and selection.
TEST(MainMenu, EditItemsActOnTheFocusedTextItemElseAreDisabled) {
    TestApplication app;
    auto delegate = app.launch();
    QQuickWindow* window = delegate->window();
    AppMenu& menu = *delegate->menu();
    const auto [editMenu, copyIndex] = find(menu, QStringLiteral("copy:"));
    // Despite their names these two point at Select All, which is enabled as soon as a text item
    // has the focus, while Copy needs a selection too.
    const auto [pasteMenu, pasteIndex] = find(menu, QStringLiteral("selectAll:"));
    auto enabled = [&](int m, int i) { return menu.itemState(m, i).value(QStringLiteral("enabled")).toBool(); };
    EXPECT_FALSE(enabled(editMenu, copyIndex)) << "nothing focused answers copy";
    EXPECT_FALSE(enabled(pasteMenu, pasteIndex));
    const auto [windowMenu, minimizeIndex] = find(menu, QStringLiteral("performMiniaturize:"));
    EXPECT_TRUE(enabled(windowMenu, minimizeIndex)) << "the window answers for itself";

    // Uses the engine that the menu bar already lives in, so the new item belongs to the same QML
    // world as the window it is placed in.
    QQmlComponent component(qmlEngine(window->property("menuBar").value<QObject*>()));
    component.setData("import QtQuick\nTextEdit { objectName: \"editor\"; width: 200; height: 40; text: \"hello world\" }",
                      QUrl(QStringLiteral("qrc:/editor.qml")));
    auto* editor = qobject_cast<QQuickItem*>(component.create());
    ASSERT_NE(editor, nullptr) << component.errorString().toStdString();
    // create() gives the item no place in a scene. Without a visual parent in this window it could
    // not become the window's focus item.
    editor->setParentItem(window->contentItem());
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
    editor->forceActiveFocus();
    ASSERT_TRUE(waitUntil([&] { return window->activeFocusItem() == editor; }));
    EXPECT_FALSE(enabled(editMenu, copyIndex)) << "no selection to copy";
    EXPECT_TRUE(enabled(pasteMenu, pasteIndex));
    // Triggering Select All from the menu both proves that it reaches the focused editor and makes
    // the selection that turns Copy on for the check after it.
    menu.trigger(pasteMenu, pasteIndex);
    EXPECT_EQ(editor->property("selectedText").toString(), QStringLiteral("hello world"));
    EXPECT_TRUE(enabled(editMenu, copyIndex));
    // The caller owns what create() returns, and setParentItem sets a visual parent, not an owner.
    // It is deleted while the window and the engine still exist.
    delete editor;
}

// A note longer than the editor's window of it: the Edit menu's Select All,
// Copy, Cut and Paste take the whole note, as their keys do, and each edit
// is saved whole.
TEST(MainMenu, EditItemsTakeAllOfANoteLongerThanTheEditorShows) {
    TestApplication app;
    auto delegate = app.launch();
    QQuickWindow* window = delegate->window();
    NotesModel& model = *delegate->model();
    AppMenu& menu = *delegate->menu();
    auto* view = window->property("window").value<NotesWindowView*>();
    ASSERT_NE(view, nullptr);
    if (view->screen() == QLatin1String("onboarding")) view->finishOnboarding(false);
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return model.selection().has_value(); }));
    QQuickItem* body = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        body = qobject_cast<QQuickItem*>(findByName(window, QStringLiteral("noteBody")));
        return body && body->isVisible() && body->width() > 0;
    }));
    clickCentre(window, body);
    ASSERT_TRUE(waitUntil([&] { return window->activeFocusItem() == body; }));
    const QString id = *model.selection();
    // Reads the note's file afresh on each call, so waiting on it waits for the save itself and
    // not for what the editor holds in memory.
    const auto stored = [&] { return storedNote(model.localStore().directory(), id).value(u"bodyMarkdown").toString(); };

    // Numbered lines with multi-byte text: a piece lost or doubled shows.
    QString note;
    // A line such as "0000001 café ✓ **word** 😀" takes 27 UTF-16 units with its line break, the
    // emoji counting as two. The loop stops after 37,038 lines with 1,000,026 units.
    for (int line = 0; note.size() < 1'000'000; ++line)
        note += QStringLiteral("%1 caf\u00e9 \u2713 **word** \U0001F600\n").arg(line, 7, 10, QChar(u'0'));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(note);
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    // The whole text is compared, with a long limit, since a note of this size takes far longer to
    // paste and save than the short ones elsewhere.
    ASSERT_TRUE(waitUntil([&] { return stored() == note; }, std::chrono::seconds(60)));
    // A precondition for the rest: the editor must hold less than a tenth of the note, here under
    // 100,002 units. If it held all of it, the steps below would not test text outside its window.
    ASSERT_LT(body->property("length").toInt(), note.size() / 10) << "the editor shows a window of the note";

    const auto [editMenu, selectAllIndex] = find(menu, QStringLiteral("selectAll:"));
    const int copyIndex = find(menu, QStringLiteral("copy:")).second;
    const int cutIndex = find(menu, QStringLiteral("cut:")).second;
    const int pasteIndex = find(menu, QStringLiteral("paste:")).second;
    menu.trigger(editMenu, selectAllIndex);
    // Put there after the paste, which left the full note on the clipboard. Without the
    // replacement a Copy that did nothing would still pass.
    clipboard->setText(QStringLiteral("before"));
    menu.trigger(editMenu, copyIndex);
    EXPECT_EQ(clipboard->text().size(), note.size());
    // The size is compared first for a readable failure. The text is compared inside EXPECT_TRUE
    // because EXPECT_EQ would print both strings, a million units each.
    EXPECT_TRUE(clipboard->text() == note) << "Copy takes the whole note";

    clipboard->setText(QStringLiteral("before"));
    menu.trigger(editMenu, cutIndex);
    EXPECT_TRUE(clipboard->text() == note) << "Cut takes the whole note";
    EXPECT_EQ(body->property("length").toInt(), 0);
    EXPECT_TRUE(waitUntil([&] { return stored().isEmpty(); }, std::chrono::seconds(60))) << "the emptied note is saved";

    // One undo has to restore the whole cut, including the part that the editor was not showing,
    // and the restored text has to reach the file as well.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return stored() == note; }, std::chrono::seconds(60))) << "undo brings all of it back";

    // Pasted over the whole note, from the menu too.
    menu.trigger(editMenu, selectAllIndex);
    clipboard->setText(QStringLiteral("short"));
    menu.trigger(editMenu, pasteIndex);
    EXPECT_EQ(body->property("text").toString(), QStringLiteral("short"));
    EXPECT_TRUE(waitUntil([&] { return stored() == QStringLiteral("short"); }, std::chrono::seconds(60)));
}

// View › Toggle Sidebar and its F9 hide and show the workspace's sidebar;
// the first-run guide has none to toggle.
TEST(MainMenu, ToggleSidebarHidesAndShowsTheWorkspaceSidebar) {
    TestApplication app;
    auto delegate = app.launch();
    QQuickWindow* window = delegate->window();
    // What the bar shows: its View item.
    QObject* item = nullptr;
    // The visible item in the bar is looked up, not the menu's own record of it, because the test
    // later clicks it and reads its enabled state as the user sees it.
    for (QObject* candidate : window->property("menuBar").value<QObject*>()->findChildren<QObject*>())
        if (candidate->property("text").toString() == QLatin1String("Toggle Sidebar")) item = candidate;
    ASSERT_NE(item, nullptr);
    auto enabled = [&] { return item->property("enabled").toBool(); };
    auto* view = window->property("window").value<NotesWindowView*>();
    ASSERT_NE(view, nullptr);
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
    if (view->screen() == QLatin1String("onboarding")) {
        EXPECT_FALSE(enabled()) << "the first-run guide has no sidebar";
        view->finishOnboarding(false);
    }
    // Read without waiting: the view changes its screen within finishOnboarding, and the sidebar
    // looked up next belongs to the workspace.
    ASSERT_EQ(view->screen(), QStringLiteral("workspace"));
    auto* sidebar = qobject_cast<QQuickItem*>(findByName(window, QStringLiteral("sidebar")));
    ASSERT_NE(sidebar, nullptr);
    ASSERT_TRUE(waitUntil(enabled));
    EXPECT_TRUE(sidebar->isVisible());

    QTest::keyClick(window, Qt::Key_F9);
    EXPECT_TRUE(waitUntil([&] { return !sidebar->isVisible(); }));
    auto* detail = qobject_cast<QQuickItem*>(findByName(window, QStringLiteral("detailColumn")));
    ASSERT_NE(detail, nullptr);
    // One pixel of slack allows for fractional widths in the layout. Hiding the sidebar is not
    // enough; the column beside it has to take over its room.
    EXPECT_TRUE(waitUntil([&] { return detail->width() >= window->width() - 1; })) << "the page takes the width";
    QObject* viewMenu = window->property("menuBar").value<QObject*>()->findChild<QObject*>(QStringLiteral("menu-View"));
    ASSERT_NE(viewMenu, nullptr);
    // The item can be clicked only while its menu is open. The menu is opened by a direct call
    // here because the click on the item, not on the title, is what is tested.
    QMetaObject::invokeMethod(viewMenu, "open");
    ASSERT_TRUE(waitUntil([&] { return viewMenu->property("opened").toBool(); }));
    clickCentre(window, qobject_cast<QQuickItem*>(item));
    EXPECT_TRUE(waitUntil([&] { return sidebar->isVisible(); }));
}

// A menu bar title as drawn, found by its text.
QQuickItem* menuTitle(QQuickWindow* window, const QString& text) {
    auto* bar = qobject_cast<QQuickItem*>(window->property("menuBar").value<QObject*>());
    if (!bar) return nullptr;
    // Asking for a "menu" property as well passes over a plain label that carries the same text.
    // Returns null when no title matches.
    for (QQuickItem* candidate : bar->findChildren<QQuickItem*>())
        if (candidate->property("text").toString() == text && candidate->property("menu").isValid()) return candidate;
    return nullptr;
}

// The bar's menus are named "menu-" followed by their title, so "Go" gives "menu-Go". Returns null
// when there is no such menu.
QObject* barMenu(QQuickWindow* window, const QString& title) {
    return window->property("menuBar").value<QObject*>()->findChild<QObject*>(QStringLiteral("menu-") + title);
}

// A click where a person's pointer moves there first: the item under it is
// hovered, as on screen.
void pointAndClick(QQuickWindow* window, QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseMove(window, centre);
    // Lets the move be handled as a hover before the press. Sent back to back, the click could
    // arrive at an item that does not know yet that the pointer is over it.
    test::runEventsFor(std::chrono::milliseconds(50));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    QCoreApplication::processEvents();
}

// A menu closed with Escape leaves the bar as it was: the next click on a
// title opens its menu, the same one or another.
TEST(MainMenu, AfterEscapeTheNextClickOnATitleOpensItsMenu) {
    // As on a desktop: the title under the pointer is hovered.
    const bool hoverEffects = QGuiApplication::styleHints()->useHoverEffects();
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    // The hint belongs to the whole process, so it is put back even when an assertion leaves the
    // test early. The guard is declared before the application and so runs after the application
    // is gone.
    const auto restore = qScopeGuard([&] { QGuiApplication::styleHints()->setUseHoverEffects(hoverEffects); });
    TestApplication app;
    auto delegate = app.launch();
    QQuickWindow* window = delegate->window();
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
    QQuickItem* go = menuTitle(window, QStringLiteral("Go"));
    QQuickItem* help = menuTitle(window, QStringLiteral("Help"));
    ASSERT_TRUE(go && help);
    QObject* goMenu = barMenu(window, QStringLiteral("Go"));
    QObject* helpMenu = barMenu(window, QStringLiteral("Help"));
    // Each returns a condition for waitUntil and copies the menu pointer into it, since the outer
    // argument is gone by the time of the call. "opened" turns true once the opening has finished;
    // closing is read from "visible", which stays true until the menu has fully gone.
    auto opened = [](QObject* menu) { return [menu] { return menu->property("opened").toBool(); }; };
    auto closed = [](QObject* menu) { return [menu] { return !menu->property("visible").toBool(); }; };

    pointAndClick(window, go);
    ASSERT_TRUE(waitUntil(opened(goMenu)));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil(closed(goMenu)));
    // The pointer has not left the title since the first click, so it is still hovered. The click
    // has to count as a new opening and not as the end of the old one.
    pointAndClick(window, go);
    EXPECT_TRUE(waitUntil(opened(goMenu))) << "the same title";

    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil(closed(goMenu)));
    pointAndClick(window, help);
    EXPECT_TRUE(waitUntil(opened(helpMenu))) << "another title";
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil(closed(helpMenu)));
    pointAndClick(window, help);
    EXPECT_TRUE(waitUntil(opened(helpMenu)));
}

// Help › Export Diagnostics…: the menu is gone before the save panel opens.
TEST(MainMenu, ExportDiagnosticsClosesTheHelpMenuBeforeTheSavePanel) {
    TestApplication app;
    auto delegate = app.launch();
    QQuickWindow* window = delegate->window();
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
    QObject* helpMenu = barMenu(window, QStringLiteral("Help"));
    std::optional<bool> menuShownUnderPanel;
    // Runs while the panel is up and records whether the menu still shows. The optional separates
    // a panel that did not open, which stays empty, from one that opened over a closed menu, which
    // holds false.
    app.files->whileShown = [&] { menuShownUnderPanel = helpMenu->property("visible").toBool(); };

    pointAndClick(window, menuTitle(window, QStringLiteral("Help")));
    ASSERT_TRUE(waitUntil([&] { return helpMenu->property("opened").toBool(); }));
    // The open menu lays its items out in the next frames.
    test::runEventsFor(std::chrono::milliseconds(150));
    QQuickItem* entry = nullptr;
    for (QQuickItem* candidate :
         qobject_cast<QQuickItem*>(window->property("menuBar").value<QObject*>())->findChildren<QQuickItem*>())
        if (candidate->property("text").toString() == QStringLiteral("Export Diagnostics…")) entry = candidate;
    ASSERT_NE(entry, nullptr);
    pointAndClick(window, entry);
    ASSERT_TRUE(waitUntil([&] { return menuShownUnderPanel.has_value(); })) << "the save panel opens";
    EXPECT_FALSE(*menuShownUnderPanel) << "the Help menu is closed first";
    EXPECT_EQ(app.files->requests.size(), 1u);
}

// Help › Export Diagnostics… from the Notes page: the page says, as a
// success, which archive was written; New Session, where it was not asked
// for, does not.
TEST(MainMenu, ExportDiagnosticsSaysWhereTheArchiveWent) {
    // Declared first so that it is destroyed last, after the application that is given a path
    // inside it.
    TempFolder folder;
    TestApplication app;
    auto delegate = app.launch();
    QQuickWindow* window = delegate->window();
    auto* view = window->property("window").value<NotesWindowView*>();
    ASSERT_NE(view, nullptr);
    if (view->screen() == QLatin1String("onboarding")) view->finishOnboarding(false);
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return isShown(findByName(window, QStringLiteral("libraryPage"))); }));
    // The answer is set before the menu is used, because the panel asks for it as soon as the
    // entry is clicked.
    app.files->answer(folder.file(QStringLiteral("diagnostics.zip")));

    QObject* helpMenu = barMenu(window, QStringLiteral("Help"));
    pointAndClick(window, menuTitle(window, QStringLiteral("Help")));
    ASSERT_TRUE(waitUntil([&] { return helpMenu->property("opened").toBool(); }));
    test::runEventsFor(std::chrono::milliseconds(150));
    QQuickItem* entry = nullptr;
    for (QQuickItem* candidate :
         qobject_cast<QQuickItem*>(window->property("menuBar").value<QObject*>())->findChildren<QQuickItem*>())
        if (candidate->property("text").toString() == QStringLiteral("Export Diagnostics…")) entry = candidate;
    ASSERT_NE(entry, nullptr);
    pointAndClick(window, entry);
    // The archive is revealed once it has been written, so this marks the end of the export before
    // the page's message is looked at.
    ASSERT_TRUE(waitUntil([&] { return app.revealer->revealed.size() == 1; }));
    QObject* banner = findByName(window, QStringLiteral("libraryBanner"));
    ASSERT_TRUE(waitUntil([&] { return isShown(banner); })) << "the export says nothing";
    EXPECT_EQ(banner->property("message").toString(), QStringLiteral("Exported diagnostics to \u201Cdiagnostics.zip\u201D."));
    EXPECT_EQ(banner->property("tone").toInt(), int(VLTone::Value::Success));
    EXPECT_FALSE(isShown(findByName(window, QStringLiteral("libraryBannerButton"))));
    saveArtefactsLightAndDark(window, QStringLiteral("window"), QStringLiteral("diagnostics-exported"));

    // The message belongs to the page where the export was asked for. Waiting for the new page
    // first makes sure that the check looks at the page that has replaced it.
    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return isShown(findByName(window, QStringLiteral("capturePage"))); }));
    EXPECT_FALSE(isShown(findByName(window, QStringLiteral("notice.message"))));
}

// The pointer rests on the notes list's Filter button until its tool tip
// shows, then opens its menu: the tool tip goes, the menu stays.
TEST(MainMenu, AToolTipHidesWhenAMenuOpens) {
    const bool hoverEffects = QGuiApplication::styleHints()->useHoverEffects();
    QGuiApplication::styleHints()->setUseHoverEffects(true);
    const auto restore = qScopeGuard([&] { QGuiApplication::styleHints()->setUseHoverEffects(hoverEffects); });
    TestApplication app;
    auto delegate = app.launch();
    QQuickWindow* window = delegate->window();
    auto* view = window->property("window").value<NotesWindowView*>();
    ASSERT_NE(view, nullptr);
    if (view->screen() == QLatin1String("onboarding")) view->finishOnboarding(false);
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    QQuickItem* filter = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        filter = qobject_cast<QQuickItem*>(findByName(window, QStringLiteral("filterButton")));
        return filter && filter->isVisible();
    }));
    QObject* toolTip = findByName(filter, QStringLiteral("toolTip"));
    QObject* menu = findByName(filter, QStringLiteral("filterMenu"));
    ASSERT_TRUE(toolTip && menu);
    const QPoint centre = filter->mapToScene(QPointF(filter->width() / 2, filter->height() / 2)).toPoint();
    // Only moves, without a press: the tool tip appears after the pointer has rested for a while,
    // hence the wait before the click at the same point.
    QTest::mouseMove(window, centre);
    ASSERT_TRUE(waitUntil([&] { return toolTip->property("opened").toBool(); })) << "the tool tip shows";
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    EXPECT_TRUE(waitUntil([&] { return !toolTip->property("visible").toBool(); })) << "the tool tip hides";
    // The pointer still rests on the button, which is what brought the tool tip up before. The
    // pause gives it time to come back, so the last check covers more than the moment of opening.
    test::runEventsFor(std::chrono::milliseconds(800));
    EXPECT_FALSE(toolTip->property("visible").toBool()) << "and stays hidden while the menu is open";
    EXPECT_TRUE(menu->property("opened").toBool());
}

// The menu bar with its Go menu open, in every appearance.
class OpenMenu : public ::testing::TestWithParam<ArtefactAppearance> {};

TEST_P(OpenMenu, RendersForAPerson) {
    TestApplication app;
    auto delegate = app.launch();
    // The launch applies the stored appearance; the case's comes after.
    GetParam().apply();
    QQuickWindow* window = delegate->window();
    // A window that is not exposed yet may have drawn nothing, and the picture saved at the end
    // would be of no use.
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    QObject* bar = window->property("menuBar").value<QObject*>();
    ASSERT_NE(bar, nullptr);
    QObject* menu = bar->findChild<QObject*>(QStringLiteral("menu-Go"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->property("title").toString(), QStringLiteral("Go"));
    QMetaObject::invokeMethod(menu, "open");
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    saveArtefact(window, QStringLiteral("app"), QStringLiteral("menu-go-open"), GetParam());
}

// The contrast of a highlighted entry's text on its fill, read from the
// drawn pixels: the fill is the box's most common colour, the text the
// pixel that stands farthest from it.
double drawnContrast(const QImage& image, const QRect& box) {
    // Counted with the alpha bits forced to opaque, so pixels that differ only in alpha are one
    // colour.
    std::map<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    const QRgb fill =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    // The relative luminance of WCAG: each channel is made linear, then weighted, green the most
    // and blue the least. White gives 1 and black 0, so their ratio is 1.05 / 0.05 = 21. A grey of
    // 119 in all channels gives about 0.184 and reaches 4.48 on white, just short of the 4.5 asked
    // for below.
    auto luminance = [](QRgb c) {
        auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    // Text edges are blended between text and fill, so their contrast lies below that of the solid
    // strokes. Taking the largest value finds the text colour without knowing it, but a stray
    // colour in the box would count too, which is why the callers keep off the edges.
    double best = 1;
    for (const auto& [colour, count] : counts) {
        const double a = luminance(colour), b = luminance(fill);
        best = std::max(best, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
    }
    return best;
}

// The open menu's title and its highlighted item are readable in every
// appearance.
TEST_P(OpenMenu, HighlightedTitleAndItemReadAtFourAndAHalfToOne) {
    TestApplication app;
    auto delegate = app.launch();
    GetParam().apply();
    QQuickWindow* window = delegate->window();
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    QObject* bar = window->property("menuBar").value<QObject*>();
    QObject* menu = bar->findChild<QObject*>(QStringLiteral("menu-Go"));
    ASSERT_NE(menu, nullptr);
    auto* barItem = qobject_cast<QQuickItem*>(bar);
    ASSERT_NE(barItem, nullptr);
    QQuickItem* title = nullptr;
    for (QQuickItem* candidate : barItem->findChildren<QQuickItem*>())
        if (candidate->property("text").toString() == QLatin1String("Go") && candidate->property("menu").isValid())
            title = candidate;
    ASSERT_NE(title, nullptr);
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
    // Opened by a click on the title, unlike the rendering test, because the title's own
    // highlighted state is measured as well.
    clickCentre(window, title);
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    // Item 0 is New Session and item 1 is Notes, the entry that the search below expects to find
    // highlighted.
    menu->setProperty("currentIndex", 1);
    QQuickItem* entry = nullptr;
    for (QQuickItem* candidate : bar->findChildren<QQuickItem*>())
        if (candidate->property("highlighted").toBool() && candidate->property("text").toString() == QLatin1String("Notes"))
            entry = candidate;
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(waitUntil([&] { return title->property("highlighted").toBool(); }));
    const QImage image = renderedWindow(window);
    const qreal ratio = image.devicePixelRatio();
    // Turns an item's place in the scene into image pixels, drawing in two pixels on each side to
    // leave out borders and neighbours. QRect includes its last pixel, hence 3 at the far side: at
    // ratio 1 an item from 10 to 60 gives 12 to 57, at ratio 2 it gives 22 to 117.
    auto box = [&](QQuickItem* item) {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return QRect(QPoint(int(r.left() * ratio) + 2, int(r.top() * ratio) + 2),
                     QPoint(int(r.right() * ratio) - 3, int(r.bottom() * ratio) - 3));
    };
    // Both are measured on the same image, taken while the entry and the title were highlighted
    // together.
    EXPECT_GE(drawnContrast(image, box(entry)), 4.5) << "the highlighted item";
    EXPECT_GE(drawnContrast(image, box(title)), 4.5) << "the open menu's title";
    saveArtefact(window, QStringLiteral("app"), QStringLiteral("menu-go-highlighted"), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Appearances, OpenMenu, ::testing::ValuesIn(artefactAppearances()), vellora::test::appearanceName);

} // namespace
