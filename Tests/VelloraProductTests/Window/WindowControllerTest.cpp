#include "WindowTestSupport.h"

#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"

#include <QQuickWindow>

using namespace vellora;
using namespace vellora::test;

namespace {

const QRect fullFrame{200, 100, 1000, 640};
// Shares the top right corner of the full frame: 780 + 420 and 200 + 1000 both give 1200, and the
// top stays at 100. The talk frame differs only in height.
const QRect compactRecord{780, 100, 420, 196};
const QRect compactTalk{780, 100, 420, 400};
// The second value says that capture is under way. With false, the same kind of session leaves the
// window full and free to close.
const RunningSession recording{CaptureKind::record, true};
const RunningSession talking{CaptureKind::talk, true};

// What a transition leaves behind: the window's frame and chrome, the
// published layout and the frame kept under the autosave name.
struct Outcome {
    QRect frame;
    bool compact;
    // Stays the full frame while the window is compact, so the small size is never what the next
    // launch reads.
    QRect stored;
};

class WindowControllerTransitions : public WindowControllerFixture {
protected:
    void expectOutcome(const Outcome& expected) {
        EXPECT_EQ(surface->frame(), expected.frame);
        EXPECT_EQ(surface->chrome.compact, expected.compact);
        EXPECT_EQ(model->windowLayout().compact, expected.compact);
        if (expected.compact) {
            // Equal bounds fix the size, so the user cannot resize the compact window.
            EXPECT_EQ(surface->chrome.minimum, surface->chrome.maximum);
            EXPECT_EQ(surface->chrome.minimum, expected.frame.size());
        } else {
            EXPECT_EQ(surface->chrome.minimum, QSize(800, 520));
        }
        EXPECT_EQ(storedFrame(), expected.stored);
    }

    // The session starts after the controller exists, so the switch happens in refresh and from a
    // known full frame.
    void startCompact(RunningSession running = recording) {
        makeController();
        session = running;
        controller->refresh();
    }
};

TEST_F(WindowControllerTransitions, CapturingWhileFullTurnsCompactAtTopRight) {
    startCompact();
    expectOutcome({compactRecord, true, fullFrame});
    EXPECT_EQ(controller->rememberedFullFrame(), std::optional(fullFrame));
    // The same session again changes nothing.
    controller->refresh();
    expectOutcome({compactRecord, true, fullFrame});
}

TEST_F(WindowControllerTransitions, NotCapturingStaysFull) {
    makeController();
    session = RunningSession{CaptureKind::record, false};
    controller->refresh();
    EXPECT_EQ(surface->frame(), fullFrame);
    EXPECT_FALSE(model->windowLayout().compact);
}

TEST_F(WindowControllerTransitions, SheetHoldsTheWindowFullUntilItEnds) {
    makeController();
    surface->sheet = true;
    session = recording;
    controller->refresh();
    EXPECT_EQ(surface->frame(), fullFrame);
    EXPECT_EQ(surface->broughtFront, 0) << "a visible window is not brought forward";
    // A minimised window would hide the sheet that holds up the switch, so this time refresh
    // brings it forward, still full.
    surface->iconified = true;
    controller->refresh();
    EXPECT_EQ(surface->broughtFront, 1);
    surface->endSheet();
    // Waits because the switch follows the end of the sheet without another refresh and need not
    // be done when endSheet returns.
    ASSERT_TRUE(waitUntil([&] { return model->windowLayout().compact; }));
    expectOutcome({compactRecord, true, fullFrame});
}

TEST_F(WindowControllerTransitions, FullScreenIsLeftOnceBeforeCompact) {
    makeController();
    surface->fullScreen = true;
    session = recording;
    controller->refresh();
    // The exit is still pending here. A second refresh must neither ask for it again nor turn the
    // window compact early.
    controller->refresh();
    EXPECT_EQ(surface->leaveFullScreenRequests, 1);
    EXPECT_FALSE(model->windowLayout().compact);
    // The end of the exit completes the switch by itself, with no refresh after it.
    surface->finishLeavingFullScreen();
    expectOutcome({compactRecord, true, fullFrame});
}

TEST_F(WindowControllerTransitions, ShowCaptureInFullScreenFinishesAfterTheExit) {
    makeController();
    surface->fullScreen = true;
    session = recording;
    // No refresh is called: the command alone has to start the exit and be remembered until it is
    // done.
    NotificationCenter::defaultCenter().post(NotesWindowCommand::showCapture);
    EXPECT_EQ(surface->leaveFullScreenRequests, 1);
    EXPECT_FALSE(model->windowLayout().compact);
    surface->finishLeavingFullScreen();
    expectOutcome({compactRecord, true, fullFrame});
}

TEST_F(WindowControllerTransitions, MinimisingWhileCapturingTurnsCompactNextTurn) {
    makeController();
    session = recording;
    surface->minimize();
    // Still full right after the call: the switch waits for a later turn of the event loop, which
    // waitUntil lets run.
    EXPECT_FALSE(model->windowLayout().compact);
    ASSERT_TRUE(waitUntil([&] { return model->windowLayout().compact; }));
    EXPECT_FALSE(surface->iconified);
    expectOutcome({compactRecord, true, fullFrame});
}

TEST_F(WindowControllerTransitions, MinimisingWithSheetBringsTheFullWindowBack) {
    makeController();
    surface->sheet = true;
    session = recording;
    surface->minimize();
    ASSERT_TRUE(waitUntil([&] { return surface->broughtFront == 1; }));
    EXPECT_FALSE(surface->iconified);
    // The sheet still blocks compact, so a minimised window comes back at full size instead.
    EXPECT_FALSE(model->windowLayout().compact);
}

TEST_F(WindowControllerTransitions, CloseWhileCapturingIsRefusedAndTurnsCompact) {
    makeController();
    session = RunningSession{CaptureKind::record, false};
    EXPECT_TRUE(controller->shouldClose());
    session = recording;
    // The refusal and the switch happen in the same call, so asking whether the window may close
    // has a side effect while capturing.
    EXPECT_FALSE(controller->shouldClose());
    expectOutcome({compactRecord, true, fullFrame});
}

TEST_F(WindowControllerTransitions, ShowMainWindowWhileCompactKeepsFullWhileSessionRuns) {
    startCompact();
    model->navigation().setSection(QStringLiteral("sessions"));
    NotificationCenter::defaultCenter().post(NotesWindowCommand::showMainWindow);
    expectOutcome({fullFrame, false, fullFrame});
    EXPECT_EQ(surface->activations, 1);
    // The same session is still running, and a plain refresh must not undo the user's choice of
    // the full window.
    controller->refresh();
    EXPECT_FALSE(model->windowLayout().compact);
    EXPECT_EQ(model->section(), QStringLiteral("sessions")) << "the page is kept";
    // Once the session ends, the next one turns the window compact again.
    session.reset();
    // Needed between the two sessions: it lets the controller see that there is none, which ends
    // the hold on the full window.
    controller->refresh();
    session = recording;
    controller->refresh();
    EXPECT_TRUE(model->windowLayout().compact);
}

TEST_F(WindowControllerTransitions, KindSwitchKeepsTopRightCorner) {
    startCompact();
    session = talking;
    controller->refresh();
    expectOutcome({compactTalk, true, fullFrame});
    session = recording;
    controller->refresh();
    expectOutcome({compactRecord, true, fullFrame});
}

TEST_F(WindowControllerTransitions, SessionEndRestoresClampedFrameAndShowsCapturePage) {
    makeController();
    // Set directly on the surface, so the window starts partly past the right edge of the screen:
    // 1500 + 1000 is 2500.
    surface->m_frame = QRect(1500, 100, 1000, 640);
    session = talking;
    controller->refresh();
    // Moves away from the capture page and selects a note, so that the checks below prove the end
    // of the session changes both.
    model->navigation().setSection(QStringLiteral("notes"));
    model->navigation().setSelection(QStringLiteral("n1"));
    session.reset();
    controller->refresh();
    // Moved left just far enough to fit: 920 + 1000 is 1920, with size and top unchanged. The
    // clamped frame is also the one stored.
    const QRect clamped(920, 100, 1000, 640);
    expectOutcome({clamped, false, clamped});
    EXPECT_EQ(model->section(), QStringLiteral("capture"));
    EXPECT_EQ(model->selection(), std::nullopt);
    EXPECT_EQ(model->captureSurface(), CaptureSurface::talk);
    EXPECT_EQ(model->voice().mode(), VoiceSessionMode::talk);
}

TEST_F(WindowControllerTransitions, TalkInTheWorkspaceKeepsTheWindowFull) {
    makeController();
    model->navigation().setTalkUsesWorkspace(true);
    session = talking;
    controller->refresh();
    EXPECT_FALSE(model->windowLayout().compact);
    // From the compact window it returns to full and stays there.
    model->navigation().setTalkUsesWorkspace(false);
    // Changing the setting is followed by a refresh in both directions, and the session itself
    // stays the same throughout.
    controller->refresh();
    EXPECT_TRUE(model->windowLayout().compact);
    model->navigation().setTalkUsesWorkspace(true);
    controller->refresh();
    expectOutcome({fullFrame, false, fullFrame});
}

// The frame has to be back to full before the process ends. A stored 420 x 196 would lie below the
// minimum and be dropped at the next launch.
TEST_F(WindowControllerTransitions, QuitWhileCompactStoresTheFullFrame) {
    startCompact();
    controller->prepareForTermination();
    EXPECT_EQ(storedFrame(), fullFrame);
    EXPECT_EQ(surface->frame(), fullFrame);
    EXPECT_FALSE(surface->chrome.compact);
}

TEST_F(WindowControllerTransitions, SavedFrameBelowMinimumGivesCentredLaunchSize) {
    // One pixel under the minimum width of 800 is enough to drop the whole saved frame, although
    // the height of 600 is allowed. Position is lost with it.
    makeController(QRect(10, 10, 799, 600));
    EXPECT_EQ(surface->frame().size(), QSize(1000, 640));
    EXPECT_EQ(surface->frame().center(), surface->screen.available.center());
    // The first controller goes before the second is made, so only one at a time works with the
    // surface and the saved frame.
    controller.reset();
    makeController(QRect(10, 40, 900, 600));
    EXPECT_EQ(surface->frame(), QRect(10, 40, 900, 600));
}

TEST_F(WindowControllerTransitions, UnobservedCommandDoesNothing) {
    session = recording;
    NotificationCenter::defaultCenter().post(NotesWindowCommand::showCapture);
    // Commands posted earlier are not replayed, and making the controller does not itself act on a
    // session already running.
    makeController();
    EXPECT_FALSE(model->windowLayout().compact);
}

// The same switch on a real (offscreen) window: flags, size bounds and frame.
TEST_F(WindowControllerFixture, RealWindowTakesTheCompactChromeAndBack) {
    NotesModel& notes = localModel();
    // Declared before the controller so that it is destroyed after it: the surface inside the
    // controller works on this window.
    QQuickWindow window;
    window.setGeometry(fullFrame);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isExposed(); }));
    NotesWindowController real(notes, std::make_unique<QuickWindowSurface>(window), autosaveName, defaults.get(),
                               [this] { return session; });
    session = recording;
    real.refresh();
    EXPECT_TRUE(window.flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.minimumSize(), QSize(420, 196));
    EXPECT_EQ(window.maximumSize(), QSize(420, 196));
    // The flags and bounds above are set at once, but the new geometry may arrive with later
    // events.
    ASSERT_TRUE(waitUntil([&] { return window.geometry().size() == QSize(420, 196); }));
    const QRect compact = window.geometry();
    // The offscreen screen is smaller than the full frame: it is kept inside.
    const QRect available = window.screen()->availableGeometry();
    // The right edge is kept unless the screen ends sooner: with the full frame ending at 1199 and
    // a screen ending at 799, it is 799. right() is the last pixel inside, one less than left plus
    // width.
    EXPECT_EQ(compact.right(), std::min(fullFrame.right(), available.right()));
    EXPECT_EQ(storedFrame(), fullFrame);
    session.reset();
    real.refresh();
    EXPECT_FALSE(window.flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window.minimumSize(), QSize(800, 520));
    // The restored window is cut to the screen as well, so its size may be below the full frame
    // although the full frame is what was stored.
    ASSERT_TRUE(waitUntil([&] { return window.geometry().size() == fullFrame.size().boundedTo(available.size()); }));
}

} // namespace
