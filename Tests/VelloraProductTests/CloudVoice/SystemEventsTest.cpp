#include "VelloraProduct/Models/CloudVoice/CloudVoiceSystemEvents.h"

#include "RecordingLogSink.h"
#include "TestSupport.h"
#include "VelloraSupport/Wakeup.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QThread>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>
#include <atomic>

namespace vellora::test {

using namespace Qt::StringLiterals;

// logind on the private system bus: the sleep signal and delay inhibitors,
// each a pipe whose far end shows when the holder released it.
class StandInLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
    Q_PROPERTY(qulonglong InhibitDelayMaxUSec READ inhibitDelayMax)
public:
    explicit StandInLogind(QDBusConnection bus) : m_bus(bus) {}
    ~StandInLogind() override {
        for (int fd : m_held) ::close(fd);
    }
    // In microseconds, so five seconds.
    qulonglong inhibitDelayMax() const { return 5'000'000; }

    // As with the real logind, true announces the sleep and false comes after the wake.
    void prepareForSleep(bool starting) {
        QDBusMessage signal =
            QDBusMessage::createSignal(u"/org/freedesktop/login1"_s, u"org.freedesktop.login1.Manager"_s, u"PrepareForSleep"_s);
        signal << starting;
        m_bus.send(signal);
    }
    // Counts every inhibitor handed out, released ones included, so a wake that takes a new one
    // brings it to 2.
    int inhibitors() const { return int(m_held.size()); }
    // Whether the last inhibitor handed out is still held by someone.
    bool lastHeld() const {
        if (m_held.empty()) return false;
        pollfd p{m_held.back(), POLLIN, 0};
        // Nothing is ever written to the pipe. While a write end is open, poll times out at once
        // and returns 0; when the last one closes, it reports the hang-up, which needs no request
        // in the events field.
        return ::poll(&p, 1, 0) == 0;
    }

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString&, const QString&, const QString& mode) {
        m_modes.append(what + u":"_s + mode);
        int ends[2];
        if (::pipe(ends) != 0) return {};
        m_held.push_back(ends[0]);
        // QDBusUnixFileDescriptor keeps a duplicate, so this end has to be closed here. Left open,
        // it would make the inhibitor look held for good.
        QDBusUnixFileDescriptor handed(ends[1]);
        ::close(ends[1]);
        return handed;
    }

public:
    QStringList m_modes;

private:
    QDBusConnection m_bus;
    std::vector<int> m_held;
};

// NetworkManager on the private system bus: its State property and the
// change signal. It answers from a thread of its own, since the
// reachability backend reads the properties with a blocking call from the
// main thread.
class StandInNetworkManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(uint State READ state)
    Q_PROPERTY(uint Connectivity READ connectivity)
public:
    static constexpr uint disconnected = 20, connectedLocal = 50, connectedSite = 60, connectedGlobal = 70, unknown = 0;

    StandInNetworkManager(QDBusConnection bus, uint initial) : m_bus(bus), m_state(initial) {
        // Once the object belongs to the running thread, calls from the bus are served there, even
        // while the main thread is blocked waiting for the reply.
        m_thread.start();
        moveToThread(&m_thread);
    }
    ~StandInNetworkManager() override {
        // The thread has to be stopped before the members go, because a QThread must not be
        // destroyed while it runs.
        m_thread.quit();
        m_thread.wait();
    }
    // The object is registered before the name, so whoever reacts to the name appearing already
    // finds the object behind it.
    bool publish() {
        return m_bus.registerObject(u"/org/freedesktop/NetworkManager"_s, this, QDBusConnection::ExportAllProperties)
               && m_bus.registerService(u"org.freedesktop.NetworkManager"_s);
    }
    void withdraw() {
        m_bus.unregisterService(u"org.freedesktop.NetworkManager"_s);
        m_bus.unregisterObject(u"/org/freedesktop/NetworkManager"_s);
    }
    uint state() const { return m_state; }
    // Derived from the state so that the two properties cannot disagree: a global connection gives
    // 4, all other states give 1.
    uint connectivity() const { return m_state == connectedGlobal ? 4 : 1; }

    void change(uint state) {
        // Stored before the signal goes out, so a read triggered by the signal gets the new value.
        m_state = state;
        QDBusMessage signal = QDBusMessage::createSignal(u"/org/freedesktop/NetworkManager"_s,
                                                         u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s);
        // The arguments are the interface, the changed values and an empty list of invalidated
        // names. fromValue keeps the state an unsigned integer, the type that the property has.
        signal << u"org.freedesktop.NetworkManager"_s << QVariantMap{{u"State"_s, QVariant::fromValue(state)}} << QStringList();
        m_bus.send(signal);
    }

private:
    QDBusConnection m_bus;
    std::atomic<uint> m_state;
    QThread m_thread;
};

namespace {

// The application side: busy flags, the sleep hooks (held until the test
// lets them end) and the calls they received, in order.
class StandInTarget final : public CloudVoiceEventTarget {
public:
    // By default the target is signed in with a confirmed account and idle, so a test sets only
    // what it changes.
    bool local = false, session = true, confirmed = true, talkBusy = false, recordBusy = false;
    QStringList calls;
    std::shared_ptr<Wakeup> talkDone = Wakeup::make();

    bool isLocal() const override { return local; }
    bool hasSession() const override { return session; }
    bool sessionConfirmed() const override { return confirmed; }
    bool cloudTalkBusy() override { return talkBusy; }
    bool cloudRecordBusy() override { return recordBusy; }
    // Noted first and then suspended until the test fires `talkDone`. The record hook below
    // returns at once, so the talk hook alone decides how long the sleep is delayed.
    QCoro::Task<> cloudTalkWillSleep() override {
        calls << u"talk sleep"_s;
        co_await Wakeup::wait(talkDone);
    }
    QCoro::Task<> cloudRecordWillSleep() override {
        calls << u"record sleep"_s;
        co_return;
    }
    QCoro::Task<> finishOpenSessions() override {
        calls << u"sweep"_s;
        co_return;
    }
    QCoro::Task<> networkReturned() override {
        calls << u"network returned"_s;
        co_return;
    }
};

const QString sleepLine = u"System sleep: ending the running cloud voice session"_s;

class SystemEvents : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS") || !standInBus.isConnected())
            VELLORA_SKIP_MISSING("a private system bus (the system-bus launcher)");
        ASSERT_TRUE(standInBus.registerService(u"org.freedesktop.login1"_s));
        ASSERT_TRUE(standInBus.registerObject(u"/org/freedesktop/login1"_s, &logind,
                                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    }
    void TearDown() override {
        // Lets a sleep hook that is still suspended run to its end while the target exists; the
        // short event run gives it time to do so.
        Wakeup::fire(target.talkDone);
        runEventsFor(std::chrono::milliseconds(20));
        standInBus.unregisterObject(u"/org/freedesktop/login1"_s);
        standInBus.unregisterService(u"org.freedesktop.login1"_s);
    }

    // Returns only after the inhibitor has arrived, since the tests go on to ask whether it is
    // still held. The check is not a fatal one, because those work only in functions that return
    // nothing.
    std::unique_ptr<CloudVoiceSystemEvents> observe(bool monitorsNetwork = false) {
        auto events = std::make_unique<CloudVoiceSystemEvents>(&owner, &target, monitorsNetwork, observerBus);
        EXPECT_TRUE(waitUntil([&] { return events->holdsInhibitor(); }));
        return events;
    }

    ScopedRecordingSink logs;
    QDBusConnection standInBus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, u"stand-in-logind"_s);
    QDBusConnection observerBus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, u"observer"_s);
    StandInLogind logind{standInBus};
    StandInTarget target;
    QObject owner;
};

TEST_F(SystemEvents, SleepWithABusyModelAsksTalkFirstAndReleasesTheInhibitorAfterBoth) {
    auto events = observe();
    EXPECT_EQ(logind.m_modes, QStringList{u"sleep:delay"_s});
    target.talkBusy = target.recordBusy = true;
    logind.prepareForSleep(true);
    ASSERT_TRUE(waitUntil([&] { return !target.calls.isEmpty(); }));
    // The comparison is exact: the record hook must not have been called while the talk hook is
    // still waiting.
    EXPECT_EQ(target.calls, QStringList{u"talk sleep"_s});
    EXPECT_TRUE(logind.lastHeld()) << "held while the talk model ends its conversation";
    Wakeup::fire(target.talkDone);
    ASSERT_TRUE(waitUntil([&] { return !logind.lastHeld(); }));
    EXPECT_EQ(target.calls, (QStringList{u"talk sleep"_s, u"record sleep"_s}));
    EXPECT_TRUE(logs.sink->texts(DiagnosticCategory::cloud).contains(sleepLine));
}

TEST_F(SystemEvents, SleepWhileIdleReleasesAtOnceWithoutALineAndTheWakeTakesANewInhibitor) {
    auto events = observe();
    logind.prepareForSleep(true);
    ASSERT_TRUE(waitUntil([&] { return !logind.lastHeld(); }));
    EXPECT_TRUE(target.calls.isEmpty());
    EXPECT_FALSE(logs.sink->texts(DiagnosticCategory::cloud).contains(sleepLine));
    logind.prepareForSleep(false);
    // The first inhibitor came with observe(), the second with the wake.
    ASSERT_TRUE(waitUntil([&] { return logind.inhibitors() == 2 && events->holdsInhibitor(); }));
    ASSERT_TRUE(waitUntil([&] { return target.calls.contains(u"sweep"_s); })) << "signed in: the sweep runs after the wake";
    EXPECT_TRUE(logs.sink->texts(DiagnosticCategory::cloud).contains(u"Finishing open cloud voice sessions after wake"_s));
}

TEST_F(SystemEvents, AWakeInTheLocalLibraryOrSignedOutDoesNothing) {
    auto events = observe();
    target.local = true;
    logind.prepareForSleep(false);
    target.local = false;
    target.session = false;
    logind.prepareForSleep(false);
    // A call that must not happen cannot be waited for, so the signals get 100 ms to show an
    // effect.
    expectNothingFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(target.calls.isEmpty());
    EXPECT_TRUE(logs.sink->texts(DiagnosticCategory::cloud).isEmpty());
}

using Reach = QNetworkInformation::Reachability;

struct NetworkCase : NamedCase {
    std::vector<Reach> reports;
    bool confirmed;
    int returns;
    const char* line; // the info line's ending, when there is one
};

class NetworkSequences : public SystemEvents, public ::testing::WithParamInterface<NetworkCase> {};

TEST_P(NetworkSequences, OnlyOfflineToOnlineCountsAsAReturn) {
    // Network monitoring stays off here, so the reports handed over below are the only ones the
    // observer gets.
    auto events = observe();
    target.confirmed = GetParam().confirmed;
    for (Reach r : GetParam().reports) events->observeReachability(r);
    runEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(target.calls.count(u"network returned"_s), GetParam().returns);
    const QStringList lines = logs.sink->texts(DiagnosticCategory::cloud);
    if (GetParam().line)
        EXPECT_TRUE(lines.contains(u"Network returned: "_s + QString::fromLatin1(GetParam().line)));
    else
        EXPECT_TRUE(lines.isEmpty());
}

// A return needs an offline report before the online one. Online, Local, Online counts once,
// because Local and Site both stand for offline. A first Online has nothing before it, and Unknown
// does not count as offline, so both give 0. An unconfirmed account still gets the call; only the
// log line differs.
INSTANTIATE_TEST_SUITE_P(
    Reports, NetworkSequences,
    ::testing::Values(
        NetworkCase{{"FirstOnline"}, {Reach::Online}, true, 0, nullptr},
        NetworkCase{{"OfflineThenOnline"}, {Reach::Disconnected, Reach::Online}, true, 1, "finishing open cloud voice sessions"},
        NetworkCase{{"OnlineOfflineOnline"},
                    {Reach::Online, Reach::Local, Reach::Online},
                    true,
                    1,
                    "finishing open cloud voice sessions"},
        NetworkCase{{"OnlineTwice"}, {Reach::Online, Reach::Online}, true, 0, nullptr},
        NetworkCase{{"UnknownIsNoReport"}, {Reach::Unknown, Reach::Online}, true, 0, nullptr},
        NetworkCase{{"Unconfirmed"}, {Reach::Site, Reach::Online}, false, 1, "confirming the saved account"}),
    caseName);

// The same through the reachability backend, following the NetworkManager
// stand-in's State from its first value on.
struct StateCase : NamedCase {
    uint initial;
    std::vector<uint> changes;
    int returns;
};

class NetworkManagerStates : public SystemEvents, public ::testing::WithParamInterface<StateCase> {};

TEST_P(NetworkManagerStates, ReachTheObserverThroughTheBackend) {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, u"stand-in-network-manager"_s);
    StandInNetworkManager manager(bus, GetParam().initial);
    // Published before the observer is made, so the backend finds the service and its first state
    // when it loads.
    ASSERT_TRUE(manager.publish());
    auto events = observe(true);
    QNetworkInformation* information = QNetworkInformation::instance();
    ASSERT_TRUE(information);
    // The states below mean something only if this backend, and no other, was picked.
    ASSERT_EQ(information->backendName(), u"networkmanager"_s);
    for (uint state : GetParam().changes) {
        manager.change(state);
        // Each change is awaited before the next is sent, so a short drop such as Local between
        // two Globals cannot be missed.
        ASSERT_TRUE(waitUntil(
            [&] {
                return information->reachability()
                       == (state == StandInNetworkManager::connectedGlobal  ? Reach::Online
                           : state == StandInNetworkManager::connectedSite  ? Reach::Site
                           : state == StandInNetworkManager::connectedLocal ? Reach::Local
                                                                            : Reach::Disconnected);
            },
            std::chrono::seconds(10)));
    }
    // The backend has the new value by now, and this gives the observer time to act on it.
    runEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(target.calls.count(u"network returned"_s), GetParam().returns);
    // The observer goes first, so it does not see the service vanish from the bus.
    events.reset();
    manager.withdraw();
    QDBusConnection::disconnectFromBus(u"stand-in-network-manager"_s);
}

// The first value counts as a report too: starting disconnected and going global is a return,
// while starting unknown is not.
INSTANTIATE_TEST_SUITE_P(
    States, NetworkManagerStates,
    ::testing::Values(
        StateCase{{"OnlineFromTheStart"}, StandInNetworkManager::connectedGlobal, {}, 0},
        StateCase{{"DisconnectedThenGlobal"}, StandInNetworkManager::disconnected, {StandInNetworkManager::connectedGlobal}, 1},
        StateCase{{"GlobalLocalGlobal"},
                  StandInNetworkManager::connectedGlobal,
                  {StandInNetworkManager::connectedLocal, StandInNetworkManager::connectedGlobal},
                  1},
        StateCase{{"UnknownThenGlobal"}, StandInNetworkManager::unknown, {StandInNetworkManager::connectedGlobal}, 0}),
    caseName);

// Qt's instance is shared by the whole process and stays once loaded, so this holds only if no
// monitoring test has run before it in the same process.
TEST_F(SystemEvents, WithoutNetworkMonitoringNoBackendIsLoaded) {
    auto events = observe(false);
    EXPECT_EQ(QNetworkInformation::instance(), nullptr);
}

} // namespace
} // namespace vellora::test

#include "SystemEventsTest.moc"
