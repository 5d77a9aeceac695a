#pragma once

#include "VelloraDiagnostics/DiagnosticLog.h"

#include <QDBusConnection>
#include <QNetworkInformation>
#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace vellora {

// What the system-events observer may ask of the application: the two
// cloud models' busy flags and sleep hooks, the recovery sweep, the
// network's return, and the account state that gates them. The voice
// work's side of it is `NotesVoiceWork::systemEventTarget`.
class CloudVoiceEventTarget {
public:
    virtual ~CloudVoiceEventTarget() = default;
    virtual bool isLocal() const = 0;
    virtual bool hasSession() const = 0;
    virtual bool sessionConfirmed() const = 0;
    virtual bool cloudTalkBusy() = 0;
    virtual bool cloudRecordBusy() = 0;
    virtual QCoro::Task<> cloudTalkWillSleep() = 0;
    virtual QCoro::Task<> cloudRecordWillSleep() = 0;
    virtual QCoro::Task<> finishOpenSessions() = 0;
    virtual QCoro::Task<> networkReturned() = 0;
};

// Turns system sleep, wake and the network's return into calls on the
// cloud models: before a suspend it ends a running cloud recording or
// conversation, holding logind's delay inhibitor until they are done; after
// the wake it runs the recovery sweep; when the network comes back after
// an outage it hands over to the notes model. The target is used only while
// its owner lives. Main thread only.
class CloudVoiceSystemEvents : public QObject {
    Q_OBJECT
public:
    // `systemBus` carries logind's PrepareForSleep and Inhibit; with
    // `monitorsNetwork` the reachability backend is loaded and followed at
    // once (monitorNetwork()).
    CloudVoiceSystemEvents(QObject* owner, CloudVoiceEventTarget* target, bool monitorsNetwork,
                           QDBusConnection systemBus = QDBusConnection::systemBus());
    ~CloudVoiceSystemEvents() override;

    // Loads the reachability backend and follows it; a second call does
    // nothing. The application calls it once its window is up, since
    // loading the backend's plugin costs the first frame.
    void monitorNetwork();

    // One reachability report (the backend's, or a test's).
    void observeReachability(QNetworkInformation::Reachability reachability);
    // Whether a delay inhibitor is held now.
    bool holdsInhibitor() const noexcept { return m_inhibitor >= 0; }

private Q_SLOTS:
    void prepareForSleep(bool starting);

private:
    bool targetAlive() const { return m_owner && m_target; }
    void willSleep();
    void finishOpenSessions(const QString& reason);
    void networkPathChanged(bool satisfied);
    void networkReturned();
    void takeInhibitor();
    void releaseInhibitor();
    QCoro::Task<> sleepTask();

    QPointer<QObject> m_owner;
    CloudVoiceEventTarget* m_target;
    QDBusConnection m_bus;
    std::optional<bool> m_online;
    int m_inhibitor = -1;
    bool m_monitoringNetwork = false;
    bool m_sleeping = false;
    DiagnosticLog m_log{DiagnosticCategory::cloud};
};

} // namespace vellora
