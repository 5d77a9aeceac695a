/*
 * Drives the window mode state machine through scripted sequences of calls and checks the window
 * geometry against worked rectangles. Each story starts a new machine, feeds it its steps in order
 * and compares the effect returned by each, then the state left at the end. Steps build on one
 * another, because the machine remembers the full window's frame and whether it was asked to stay
 * full. The geometry cases share no state: each pairs a computed rectangle with the expected one.
 * In them y + height is the edge the case names call the top, so keeping the top right corner
 * means keeping x + width and y + height.
 */
#include "VelloraProduct/Presenters/Window/WindowMode.h"

#include "TestCases.h"

#include <gtest/gtest.h>

using namespace vellora;
using Effect = WindowModeMachine::Effect;

namespace {

// Two frames that differ in position and size, so that a story can tell which one the machine
// remembered. The geometry cases also use this one, whose far edges lie at x = 1100 and y = 740.
const QRectF F(100, 100, 1000, 640);
const QRectF G(300, 200, 900, 600);
// The second value says whether the session is capturing. A session that runs without capturing
// does not turn a full window compact.
const RunningSession recordCapturing{CaptureKind::record, true};
const RunningSession recordIdle{CaptureKind::record, false};
const RunningSession talkIdle{CaptureKind::talk, false};

// A step of a machine's life: one call and what it returns.
struct Step {
    // Decides which of the fields below are read: running uses session and frame, showCompact uses
    // kind and frame, and showFull uses none of them.
    enum class Call { running, showCompact, showFull } call;
    std::optional<RunningSession> session;
    std::optional<CaptureKind> kind;
    QRectF frame;
    Effect expected;
};

// This helper and the two after it fill in just the fields their call reads, so that the stories
// below read as a list of calls with their results.
Step running(std::optional<RunningSession> session, QRectF frame, Effect expected) {
    return {Step::Call::running, session, {}, frame, expected};
}
Step showCompact(std::optional<CaptureKind> kind, QRectF frame, Effect expected) {
    return {Step::Call::showCompact, {}, kind, frame, expected};
}
Step showFull(Effect expected) { return {Step::Call::showFull, {}, {}, {}, expected}; }

struct Story : test::NamedCase {
    std::vector<Step> steps;
    WindowLayout layoutAfter;
    bool stayFullAfter;
};

class WindowModeStory : public testing::TestWithParam<Story> {};

TEST_P(WindowModeStory, ReturnsEachEffectInTurn) {
    WindowModeMachine machine;
    int index = 0;
    for (const Step& step : GetParam().steps) {
        Effect effect;
        switch (step.call) {
        case Step::Call::running:
            effect = machine.running(step.session, step.frame);
            break;
        case Step::Call::showCompact:
            effect = machine.showCompact(step.kind, step.frame);
            break;
        case Step::Call::showFull:
            effect = machine.showFull();
            break;
        }
        // A mismatch does not stop the story, so later steps still run on the same machine and may
        // fail as a consequence; the lowest step number, counted from 0, is the one to look at
        // first.
        EXPECT_EQ(effect, step.expected) << "step " << index;
        ++index;
    }
    EXPECT_EQ(machine.layout(), GetParam().layoutAfter);
    EXPECT_EQ(machine.stayFull(), GetParam().stayFullAfter);
    // A full frame is remembered exactly while the layout is compact: it is taken on the way in
    // and gone once the window is full again.
    EXPECT_EQ(machine.fullFrame().has_value(), GetParam().layoutAfter.compact);
}

// In KindSwitchKeepsFrameUntilRestore the window turns compact at F, so F is remembered. The
// switch to talk arrives with G but keeps F, and the end of the session restores F. In
// ShowFullHoldsUntilSessionEnds showFull restores F and holds the window full, so the session
// still capturing has no effect. Only a call without a session lifts that hold, and the next
// capture then remembers G.
INSTANTIATE_TEST_SUITE_P(
    Transitions, WindowModeStory,
    testing::Values(
        Story{{"NothingRunningStaysFull"}, {running(std::nullopt, F, Effect::none())}, WindowLayout::full(), false},
        Story{{"OnlyCapturingTurnsCompact"},
              {running(recordIdle, F, Effect::none()), running(recordCapturing, F, Effect::compact(CaptureKind::record, F))},
              WindowLayout::compactFor(CaptureKind::record),
              false},
        Story{{"KindSwitchKeepsFrameUntilRestore"},
              {running(recordCapturing, F, Effect::compact(CaptureKind::record, F)),
               running(talkIdle, G, Effect::switchTo(CaptureKind::talk)),
               running(RunningSession{CaptureKind::talk, true}, G, Effect::none()), running(std::nullopt, G, Effect::restore(F))},
              WindowLayout::full(),
              false},
        Story{{"CompactStaysWhileSameKindStopsCapturing"},
              {running(recordCapturing, F, Effect::compact(CaptureKind::record, F)), running(recordIdle, G, Effect::none())},
              WindowLayout::compactFor(CaptureKind::record),
              false},
        Story{{"ShowFullHoldsUntilSessionEnds"},
              {running(recordCapturing, F, Effect::compact(CaptureKind::record, F)), showFull(Effect::restore(F)),
               running(recordCapturing, G, Effect::none()), running(std::nullopt, G, Effect::none()),
               running(recordCapturing, G, Effect::compact(CaptureKind::record, G))},
              WindowLayout::compactFor(CaptureKind::record),
              false},
        Story{{"ShowFullKeepsStayFullWhileSessionRuns"},
              {running(recordCapturing, F, Effect::compact(CaptureKind::record, F)), showFull(Effect::restore(F)),
               running(recordCapturing, G, Effect::none())},
              WindowLayout::full(),
              true},
        Story{{"ShowCompactClearsStayFull"},
              {running(recordCapturing, F, Effect::compact(CaptureKind::record, F)), showFull(Effect::restore(F)),
               showCompact(CaptureKind::talk, G, Effect::compact(CaptureKind::talk, G))},
              WindowLayout::compactFor(CaptureKind::talk),
              false},
        Story{{"ShowCompactWithoutKindOrWhileCompactDoesNothing"},
              {showCompact(std::nullopt, F, Effect::none()),
               showCompact(CaptureKind::record, F, Effect::compact(CaptureKind::record, F)),
               showCompact(CaptureKind::talk, G, Effect::none())},
              WindowLayout::compactFor(CaptureKind::record),
              false},
        Story{{"ShowFullWhileFullDoesNothing"}, {showFull(Effect::none())}, WindowLayout::full(), false},
        Story{{"RestoreWithoutRememberedFrameAfterShowCompactFromStayFull"},
              {showCompact(CaptureKind::record, F, Effect::compact(CaptureKind::record, F)),
               running(std::nullopt, G, Effect::restore(F))},
              WindowLayout::full(),
              false}),
    test::caseName);

struct Frames : test::NamedCase {
    // Computed while the parameter list is built, before the test body runs; the body only
    // compares.
    QRectF actual;
    QRectF expected;
};

class WindowGeometryFrames : public testing::TestWithParam<Frames> {};

TEST_P(WindowGeometryFrames, AreExact) { EXPECT_EQ(GetParam().actual, GetParam().expected); }

// Compact record: 1100 - 420 = 680 and 740 - 196 = 544. With a 1280 by 800 visible area, the
// corner at 1300, 900 is first pulled in to 1280, 800, which gives 860 and 604. The way back to
// full mirrors this: 680 + 420 - 1000 = 100 and 544 + 196 - 640 = 100. A restored frame below the
// minimum grows from its origin, but the visible area outranks the minimum, so 700 by 500 wins
// over 800 by 520. Clamping shrinks first and then moves: a width of 500 becomes 400, and x goes
// from -50 to 0.
INSTANTIATE_TEST_SUITE_P(
    Geometry, WindowGeometryFrames,
    testing::Values(
        Frames{{"CompactRecordKeepsTopRight"},
               WindowGeometry::compactFrame(CaptureKind::record, F, std::nullopt),
               QRectF(680, 544, 420, 196)},
        Frames{{"CompactTalkKeepsTopRight"},
               WindowGeometry::compactFrame(CaptureKind::talk, F, std::nullopt),
               QRectF(680, 340, 420, 400)},
        Frames{{"CompactMovedIntoVisible"},
               WindowGeometry::compactFrame(CaptureKind::record, QRectF(0, 0, 1300, 900), QRectF(0, 0, 1280, 800)),
               QRectF(860, 604, 420, 196)},
        Frames{{"FullStandardAtCompactCorner"},
               WindowGeometry::fullFrame(std::nullopt, QRectF(680, 544, 420, 196), std::nullopt, {800, 520}, {1000, 640}),
               QRectF(100, 100, 1000, 640)},
        Frames{{"FullRestoredRaisedToMinimum"},
               WindowGeometry::fullFrame(QRectF(0, 0, 600, 400), QRectF(), std::nullopt, {800, 520}, {1000, 640}),
               QRectF(0, 0, 800, 520)},
        Frames{{"FullClampedBelowMinimumOnSmallScreen"},
               WindowGeometry::fullFrame(QRectF(0, 0, 1000, 640), QRectF(), QRectF(0, 0, 700, 500), {800, 520}, {1000, 640}),
               QRectF(0, 0, 700, 500)},
        Frames{{"ClampShrinksAndMovesIn"},
               WindowGeometry::clamp(QRectF(-50, 10, 500, 300), QRectF(0, 0, 400, 1000)),
               QRectF(0, 10, 400, 300)},
        Frames{{"ClampMovesInFromTopRight"},
               WindowGeometry::clamp(QRectF(900, 900, 200, 200), QRectF(0, 0, 1000, 1000)),
               QRectF(800, 800, 200, 200)}),
    test::caseName);

} // namespace
