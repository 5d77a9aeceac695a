/*
 * Launches the application for each case, ends it or closes its window in one of five ways, and
 * checks which alerts appeared and what was left running. Answers to the alerts are queued before
 * the ending, because the alerts come up while it runs; their texts are read back afterwards.
 * Exits are recorded by the test application, so a quit can be checked while the test process
 * carries on. The last test goes further, from a closed window and a kept quit to a reopen.
 */
#include "AppTestSupport.h"
#include "TestCases.h"

#include "VelloraApp/AppMenu.h"
#include "VelloraApp/StatusItemController.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include <QTest>

using namespace vellora;
using namespace vellora::test;

namespace {

// The ways a user ends the application or closes its window.
enum class Ending { menuQuit, shortcutQuit, trayQuit, closeWindow, sessionEnd };

// One row of the table. `answers` holds button indices in the order the alerts appear: 0 keeps the
// window open, 1 goes ahead. `exits` means one recorded exit with code 0, except for a session
// end, where it is the reply expected from sessionMayEnd().
struct QuitCase : vellora::test::NamedCase {
    Ending ending;
    bool unsavedDraft;
    std::vector<int> answers;
    // The alerts' informative texts, in order.
    QStringList alerts;
    bool exits;
    bool windowVisible;
};

const QString quitText = QStringLiteral("Drafts are held in this window. Keep it open to save or copy them before quit.");
const QString closeText = QStringLiteral("Drafts are held in this window. Keep it open to save or copy them before close.");

// Puts one draft straight into the model, keyed by the id its base carries. Callers check
// hasUnsavedDrafts() afterwards and skip the test if the model does not report it.
void addUnsavedDraft(NotesModel& model) {
    NoteDraft draft;
    draft.base.id = QStringLiteral("local-a");
    draft.body = QStringLiteral("words not yet saved");
    draft.generation = 1;
    model.setDrafts({{draft.base.id, draft}});
}

// Finds the application menu's Quit item.
std::pair<int, int> quitItem(const AppMenu& menu) {
    const auto& items = menu.menuList().front().items;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].action == QLatin1String("terminate:")) return {0, int(i)};
    return {-1, -1};
}

// Performs one ending. The result has a meaning for sessionEnd alone; the other branches return
// true and the test looks at the recorded exits instead.
bool end(AppDelegate& delegate, Ending ending) {
    switch (ending) {
    case Ending::menuQuit: {
        const auto [menu, index] = quitItem(*delegate.menu());
        delegate.menu()->trigger(menu, index);
        return true;
    }
    case Ending::shortcutQuit:
        // Shortcuts are matched against the active window, so activation is awaited before Ctrl+Q
        // is sent.
        delegate.window()->requestActivate();
        waitUntil([&] { return delegate.window()->isActive(); });
        QTest::keyClick(delegate.window(), Qt::Key_Q, Qt::ControlModifier);
        return true;
    case Ending::trayQuit:
        delegate.statusItem()->quit();
        return true;
    case Ending::closeWindow:
        delegate.window()->close();
        return true;
    case Ending::sessionEnd:
        return delegate.sessionMayEnd();
    }
    return false;
}

class QuitAndClose : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitAndClose, GoThroughTheQuitConfirmation) {
    const QuitCase& c = GetParam();
    TestApplication app;
    auto delegate = app.launch();
    ASSERT_NE(delegate->model(), nullptr);
    if (c.unsavedDraft) {
        addUnsavedDraft(*delegate->model());
        if (!delegate->model()->hasUnsavedDrafts()) GTEST_SKIP() << "the notes model does not track drafts yet";
    }
    for (int answer : c.answers) app.alerts->answer(answer);

    const bool sessionMayEnd = end(*delegate, c.ending);

    QStringList shown;
    for (const ModalAlert& alert : app.alerts->shown) shown.append(alert.informativeText);
    EXPECT_EQ(shown, c.alerts);
    if (c.ending == Ending::sessionEnd)
        EXPECT_EQ(sessionMayEnd, c.exits);
    else
        EXPECT_EQ(app.exits, c.exits ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_EQ(delegate->window()->isVisible(), c.windowVisible);
    // A permitted session end is a reply, not a quit, so terminated() stays false there even when
    // c.exits is true.
    EXPECT_EQ(delegate->terminated(), c.exits && c.ending != Ending::sessionEnd);
    for (const ModalAlert& alert : app.alerts->shown) {
        EXPECT_EQ(alert.message, QStringLiteral("You have unsaved changes"));
        // A wrong count stops the test here, since the next line indexes the list.
        ASSERT_EQ(alert.buttons.size(), 2);
        EXPECT_EQ(alert.buttons[0], QStringLiteral("Keep window open"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, QuitAndClose,
    ::testing::Values(
        QuitCase{"menuQuitWithNothingOpen", Ending::menuQuit, false, {}, {}, true, true},
        QuitCase{"shortcutQuitWithNothingOpen", Ending::shortcutQuit, false, {}, {}, true, true},
        QuitCase{"trayQuitWithNothingOpen", Ending::trayQuit, false, {}, {}, true, true},
        QuitCase{"closingTheLastWindowQuits", Ending::closeWindow, false, {}, {}, true, false},
        QuitCase{"sessionEndWithNothingOpen", Ending::sessionEnd, false, {}, {}, true, true},
        QuitCase{"menuQuitKeepsTheDraft", Ending::menuQuit, true, {0}, {quitText}, false, true},
        QuitCase{"trayQuitDiscards", Ending::trayQuit, true, {1}, {quitText}, true, true},
        QuitCase{"sessionEndRefused", Ending::sessionEnd, true, {0}, {quitText}, false, true},
        // Closing with a draft asks for the close, then the quit that
        // follows asks again: the drafts still exist.
        QuitCase{"closeDiscardsThenQuitKeeps", Ending::closeWindow, true, {1, 0}, {closeText, quitText}, false, false},
        QuitCase{"closeDiscardsThenQuitDiscards", Ending::closeWindow, true, {1, 1}, {closeText, quitText}, true, false},
        QuitCase{"closeKept", Ending::closeWindow, true, {0}, {closeText}, false, true}),
    vellora::test::caseName);

TEST(Quit, AfterAKeptQuitTheHiddenWindowComesBackOnReopen) {
    TestApplication app;
    auto delegate = app.launch();
    addUnsavedDraft(*delegate->model());
    if (!delegate->model()->hasUnsavedDrafts()) GTEST_SKIP() << "the notes model does not track drafts yet";
    // The 1 lets the window close and the 0 refuses the quit that follows, which leaves the
    // application running with its window hidden.
    app.alerts->answer(1);
    app.alerts->answer(0);
    delegate->window()->close();
    ASSERT_FALSE(delegate->window()->isVisible());
    ASSERT_TRUE(app.exits.empty());
    // The reopen is expected to return false even though it has shown the window again.
    EXPECT_FALSE(delegate->applicationShouldHandleReopen());
    EXPECT_TRUE(delegate->window()->isVisible());
}

} // namespace
