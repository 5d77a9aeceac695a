/*
 * Asks the target to end running cloud voice work before the machine sleeps, and to finish open
 * sessions after it wakes or the network returns. Sleep signals come from logind over the system
 * bus, and a held file descriptor delays the suspend until the work is done. Network changes pass
 * through a stored online flag that lets only a change from offline to online through. The target
 * is a plain pointer, so its use is tied to the life of the owner object.
 */
#include "VelloraProduct/Models/CloudVoice/CloudVoiceSystemEvents.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <unistd.h>
#include <utility>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

const QString login1 = u"org.freedesktop.login1"_s;
const QString login1Path = u"/org/freedesktop/login1"_s;
const QString login1Manager = u"org.freedesktop.login1.Manager"_s;

} // namespace

CloudVoiceSystemEvents::CloudVoiceSystemEvents(QObject* owner, CloudVoiceEventTarget* target, bool monitorsNetwork,
                                               QDBusConnection systemBus)
    : m_owner(owner), m_target(target), m_bus(std::move(systemBus)) {
    // Without a system bus there is neither a sleep signal nor a lock, but network monitoring
    // below still works.
    if (m_bus.isConnected()) {
        m_bus.connect(login1, login1Path, login1Manager, u"PrepareForSleep"_s, this, SLOT(prepareForSleep(bool)));
        takeInhibitor();
    }
    if (monitorsNetwork) monitorNetwork();
}

void CloudVoiceSystemEvents::monitorNetwork() {
    // The flag is set before the backend loads, so later calls do nothing even if loading failed.
    if (std::exchange(m_monitoringNetwork, true)) return;
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return;
    if (QNetworkInformation* information = QNetworkInformation::instance()) {
        connect(information, &QNetworkInformation::reachabilityChanged, this, &CloudVoiceSystemEvents::observeReachability);
        // Takes the current state as the baseline; without it, the first return after starting
        // offline would go unnoticed.
        observeReachability(information->reachability());
    }
}

CloudVoiceSystemEvents::~CloudVoiceSystemEvents() { releaseInhibitor(); }

// A delay inhibitor lets the sleep task run before the suspend, for at most
// logind's InhibitDelayMaxUSec. Asked for without blocking.
void CloudVoiceSystemEvents::takeInhibitor() {
    if (m_inhibitor >= 0) return;
    QDBusMessage call = QDBusMessage::createMethodCall(login1, login1Path, login1Manager, u"Inhibit"_s);
    call << u"sleep"_s << u"Vellora"_s << u"Ending the running cloud voice session"_s << u"delay"_s;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (reply.isError() || !reply.value().isValid()) return;
        // The reply may come after another lock was stored or once sleep has begun. It is then
        // dropped, and its descriptor closes with it.
        if (m_inhibitor >= 0 || m_sleeping) return;
        // The reply closes its own descriptor when destroyed, so a duplicate is needed to keep the
        // lock.
        m_inhibitor = ::dup(reply.value().fileDescriptor());
    });
}

void CloudVoiceSystemEvents::releaseInhibitor() {
    if (m_inhibitor < 0) return;
    ::close(m_inhibitor);
    m_inhibitor = -1;
}

void CloudVoiceSystemEvents::prepareForSleep(bool starting) {
    if (!starting) {
        // Must be cleared before the new lock's reply arrives, or that reply would be dropped.
        m_sleeping = false;
        takeInhibitor();
        finishOpenSessions(u"wake"_s);
        return;
    }
    m_sleeping = true;
    willSleep();
}

void CloudVoiceSystemEvents::willSleep() {
    // With nothing to end, the lock is given up at once so that the suspend is not held back.
    if (!targetAlive() || (!m_target->cloudTalkBusy() && !m_target->cloudRecordBusy())) {
        releaseInhibitor();
        return;
    }
    m_log.notice("System sleep: ending the running cloud voice session");
    sleepTask();
}

QCoro::Task<> CloudVoiceSystemEvents::sleepTask() {
    // Either object may be destroyed during a wait, so everything needed later is copied here and
    // the pointers are checked again after each wait.
    QPointer<CloudVoiceSystemEvents> self(this);
    QPointer<QObject> owner = m_owner;
    CloudVoiceEventTarget* target = m_target;
    if (owner) co_await target->cloudTalkWillSleep();
    if (owner) co_await target->cloudRecordWillSleep();
    if (self) self->releaseInhibitor();
}

void CloudVoiceSystemEvents::finishOpenSessions(const QString& reason) {
    if (!targetAlive() || m_target->isLocal() || !m_target->hasSession()) return;
    m_log.info("Finishing open cloud voice sessions after ", Public(reason));
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine and so outlive this call.
    [](QPointer<QObject> owner, CloudVoiceEventTarget* target) -> QCoro::Task<> {
        if (owner) co_await target->finishOpenSessions();
    }(m_owner, m_target);
}

void CloudVoiceSystemEvents::observeReachability(QNetworkInformation::Reachability reachability) {
    // Unknown leaves the flag alone, so offline, unknown, online still counts as a return. Every
    // other state but Online counts as offline.
    if (reachability == QNetworkInformation::Reachability::Unknown) return;
    networkPathChanged(reachability == QNetworkInformation::Reachability::Online);
}

void CloudVoiceSystemEvents::networkPathChanged(bool satisfied) {
    const std::optional<bool> previous = std::exchange(m_online, satisfied);
    // The first reading has no predecessor and never counts as a return.
    if (previous && !*previous && satisfied) networkReturned();
}

void CloudVoiceSystemEvents::networkReturned() {
    if (!targetAlive() || m_target->isLocal() || !m_target->hasSession()) return;
    m_log.info("Network returned: ", Public(m_target->sessionConfirmed() ? u"finishing open cloud voice sessions"_s
                                                                         : u"confirming the saved account"_s));
    [](QPointer<QObject> owner, CloudVoiceEventTarget* target) -> QCoro::Task<> {
        if (owner) co_await target->networkReturned();
    }(m_owner, m_target);
}

} // namespace vellora
