/*
 * Checks when ProductUpdaterCoordinator runs a held install, when it lets an update check through,
 * and what it says if there is no updater to use. The Fixture tests put a counting backend behind
 * it and replace its wait for idleness with a latch, so a test sets `idle`, ends a pause and
 * watches the next step. Installs run on later turns of the event loop: tests wait for a counter
 * to move, and run events for a fixed time where nothing should happen. The last two tests
 * construct the coordinator from a bundle ID, an info map and a backend factory instead.
 */
#include "VelloraProduct/Models/Updates/ProductUpdateError.h"
#include "VelloraProduct/Models/Updates/ProductUpdaterCoordinator.h"
#include "VelloraSupport/OneShotLatch.h"
#include "Support/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace vellora {
namespace {

using namespace std::chrono_literals;
const QString busy = ProductUpdateError::descriptionOf(ProductUpdateError::Kind::busy);

// No updater runs here: check() just counts and the setter stores its value, so a test can tell
// whether a call got through the coordinator.
struct StandInBackend : ProductUpdaterBackend {
    bool canCheckNow = true;
    bool automatic = false;
    int checks = 0;
    bool canCheck() const override { return canCheckNow; }
    bool automaticallyChecks() const override { return automatic; }
    void setAutomaticallyChecks(bool value) override { automatic = value; }
    void check() override { ++checks; }
};

// A coordinator over a stand-in backend, an idle switch and pauses the test
// ends one at a time.
struct Fixture : testing::Test {
    bool idle = true;
    // Not owned: the coordinator holds the backend, and the pointer is good for as long as the
    // coordinator lives.
    StandInBackend* backend = nullptr;
    int pausesBegun = 0;
    std::unique_ptr<OneShotLatch> pause;
    // Members are destroyed in reverse order, so the coordinator goes before the latch and the
    // backing state that its callbacks use.
    std::unique_ptr<ProductUpdaterCoordinator> coordinator;
    int installs = 0;

    void SetUp() override {
        auto owned = std::make_unique<StandInBackend>();
        backend = owned.get();
        coordinator = std::make_unique<ProductUpdaterCoordinator>([this] { return idle; }, std::move(owned));
        coordinator->setWaitForIdle([this](std::stop_token stop) -> QCoro::Task<> {
            // The count and the new latch are both set before the first suspension, so a test that
            // has seen pausesBegun rise can call endPause() at once.
            ++pausesBegun;
            pause = std::make_unique<OneShotLatch>();
            auto* latch = pause.get();
            co_await latch->wait(10s);
            // A stop requested during the pause becomes CancelledError here; otherwise the caller
            // would take the pause as having ended normally.
            throwIfStoppedHere(stop);
        });
    }
    // The order matters: ending the cycle drops a held install, opening the latch then lets a
    // suspended wait resume, and the events give it time to finish while the fixture still exists.
    // `pause` is null in tests where no pause began.
    void TearDown() override {
        coordinator->updateCycleFinished(false);
        if (pause) pause->open();
        test::runEventsFor(10ms);
    }
    static void throwIfStoppedHere(const std::stop_token& stop) {
        if (stop.stop_requested()) throw CancelledError();
    }
    // Wait for pausesBegun to rise before each call: until the next pause begins, `pause` still
    // holds the latch that was opened last.
    void endPause() {
        ASSERT_TRUE(pause);
        pause->open();
        test::runEventsFor(0ms);
    }
    std::function<void()> counting() {
        return [this] { ++installs; };
    }
};

TEST_F(Fixture, InstallHeldWhileIdleRunsOnTheNextTurnWithoutAPause) {
    coordinator->postponeInstallation(counting());
    EXPECT_EQ(installs, 0) << "not inside the updater's own call";
    EXPECT_TRUE(coordinator->isWaitingToInstall());
    EXPECT_EQ(coordinator->message(), ProductUpdaterCoordinator::heldBackSentence);
    ASSERT_TRUE(test::waitUntil([&] { return installs == 1; }));
    EXPECT_EQ(pausesBegun, 0);
    EXPECT_TRUE(coordinator->isWaitingToInstall()) << "installing until the updater relaunches or ends the cycle";
    // `idle` and the backend would both allow a check, so it is the waiting install that refuses
    // it.
    EXPECT_FALSE(coordinator->canCheck());
}

TEST_F(Fixture, InstallHeldWhileBusyRunsWithinOnePauseOfIdleness) {
    idle = false;
    coordinator->postponeInstallation(counting());
    ASSERT_TRUE(test::waitUntil([&] { return pausesBegun == 1; }));
    endPause();
    // The first pause ended while still busy, so a second one begins instead of the install;
    // idleness is asked again after each pause.
    ASSERT_TRUE(test::waitUntil([&] { return pausesBegun == 2; }));
    EXPECT_EQ(installs, 0);
    idle = true;
    endPause();
    ASSERT_TRUE(test::waitUntil([&] { return installs == 1; }));
    EXPECT_EQ(pausesBegun, 2);
}

TEST_F(Fixture, ASecondPostponeChangesNothing) {
    idle = false;
    int second = 0;
    coordinator->postponeInstallation(counting());
    // The spy starts after the first postpone, so it counts signals of the second one alone.
    QSignalSpy changes(coordinator.get(), &ProductUpdaterCoordinator::changed);
    coordinator->postponeInstallation([&] { ++second; });
    EXPECT_EQ(changes.count(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return pausesBegun == 1; }));
    idle = true;
    endPause();
    ASSERT_TRUE(test::waitUntil([&] { return installs == 1; }));
    EXPECT_EQ(second, 0);
}

TEST_F(Fixture, TheCycleEndDropsTheHeldInstall) {
    idle = false;
    coordinator->postponeInstallation(counting());
    ASSERT_TRUE(test::waitUntil([&] { return pausesBegun == 1; }));
    coordinator->updateCycleFinished(false);
    EXPECT_FALSE(coordinator->isWaitingToInstall());
    // Ending the cycle with false leaves the earlier sentence standing; true, further down,
    // replaces it with the failure sentence.
    EXPECT_EQ(coordinator->message(), ProductUpdaterCoordinator::heldBackSentence);
    // Idleness comes before the pause ends, so an install that was still held would run now. That
    // makes the zero below proof that it was dropped.
    idle = true;
    endPause();
    test::runEventsFor(50ms);
    EXPECT_EQ(installs, 0);
    EXPECT_EQ(pausesBegun, 1);
    coordinator->updateCycleFinished(true);
    EXPECT_EQ(coordinator->message(), ProductUpdaterCoordinator::failedSentence);
}

TEST_F(Fixture, ChecksFollowIdlenessThenTheBackend) {
    idle = false;
    EXPECT_FALSE(coordinator->canCheck());
    coordinator->checkForUpdates();
    EXPECT_EQ(backend->checks, 0);
    // The refusal happens before the backend is asked, and admitUpdateCheck() reports the same
    // state by throwing.
    EXPECT_EQ(coordinator->message(), busy);
    EXPECT_THROW(coordinator->admitUpdateCheck(), ProductUpdateError);
    idle = true;
    backend->canCheckNow = false;
    EXPECT_FALSE(coordinator->canCheck());
    EXPECT_NO_THROW(coordinator->admitUpdateCheck()) << "admission does not ask the backend";
    backend->canCheckNow = true;
    coordinator->checkForUpdates();
    EXPECT_EQ(backend->checks, 1);
    // The check that went through also cleared the busy sentence left by the refused one.
    EXPECT_EQ(coordinator->message(), std::nullopt);
}

TEST_F(Fixture, AutomaticChecksPassThroughAndAnnounce) {
    QSignalSpy changes(coordinator.get(), &ProductUpdaterCoordinator::changed);
    coordinator->setAutomaticallyChecks(true);
    EXPECT_TRUE(backend->automatic);
    EXPECT_TRUE(coordinator->automaticallyChecks());
    EXPECT_EQ(changes.count(), 1);
}

TEST(UpdaterCoordinatorLaunch, ABuildWithoutUpdatesStaysOffSilently) {
    int factories = 0;
    ProductUpdaterCoordinator coordinator([] { return true; }, QStringLiteral("com.dunmere.vellora.dev"), {},
                                          [&](ProductUpdaterCoordinator&, const ProductUpdateConfiguration&) {
                                              // Counting the calls shows that the factory is not
                                              // even asked for a backend with this bundle ID and
                                              // an empty info map.
                                              ++factories;
                                              return std::unique_ptr<ProductUpdaterBackend>();
                                          });
    EXPECT_FALSE(coordinator.isAvailable());
    EXPECT_FALSE(coordinator.canCheck());
    EXPECT_EQ(coordinator.message(), std::nullopt);
    EXPECT_EQ(factories, 0);
    EXPECT_THROW(coordinator.admitUpdateCheck(), ProductUpdateError);
    QSignalSpy changes(&coordinator, &ProductUpdaterCoordinator::changed);
    coordinator.setAutomaticallyChecks(true);
    EXPECT_FALSE(coordinator.automaticallyChecks());
    // The change is announced although the value stays false, so a switch bound to it can return
    // to its real state.
    EXPECT_EQ(changes.count(), 1);
    coordinator.checkForUpdates();
    // The idle callback answers true, so here the busy sentence comes from having no updater.
    EXPECT_EQ(coordinator.message(), busy);
}

TEST(UpdaterCoordinatorLaunch, AnUpdaterThatCannotStartLeavesTheReinstallSentence) {
    const QVariantMap info{
        {QStringLiteral("VelloraFlavor"), QStringLiteral("production")},
        {QStringLiteral("VelloraUpdaterRequired"), true},
        {QStringLiteral("VLUpdateRequireSignedFeed"), true},
        {QStringLiteral("VLUpdateVerifyBeforeExtraction"), true},
        {QStringLiteral("VLUpdateFeedURL"), QStringLiteral("https://vellora.app/feed.json")},
        {QStringLiteral("VLUpdatePublicEDKey"), QStringLiteral("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=")}};
    ProductUpdaterCoordinator coordinator(
        [] { return true; }, QStringLiteral("com.dunmere.vellora"), info,
        [](ProductUpdaterCoordinator&, const ProductUpdateConfiguration&) -> std::unique_ptr<ProductUpdaterBackend> {
            // The constructor has to absorb this error and turn it into a message: unlike the
            // build without updates above, which stays silent, this one tells the user.
            throw ProductUpdateError(ProductUpdateError::Kind::unavailable);
        });
    EXPECT_FALSE(coordinator.isAvailable());
    EXPECT_EQ(coordinator.message(), ProductUpdaterCoordinator::reinstallSentence);
}

} // namespace
} // namespace vellora
