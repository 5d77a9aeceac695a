#pragma once

#include "VelloraPlatform/Update/UpdateError.h"
#include "VelloraPlatform/Update/UpdateFeed.h"
#include "VelloraSupport/TaskHandle.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vellora {
class UserDefaults;
}

namespace vellora::update {

// The questions the updater asks its owner; every check, update and
// relaunch passes through them. Main thread.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    virtual QString feedURLString() const = 0;
    // Throws (an Error whose sentence the window shows) to refuse.
    virtual void mayCheck() const = 0;
    virtual void mayProceed() const = 0;
    // Given the installation; the owner runs it when it sees fit, or never.
    virtual void postponeRelaunch(std::function<void()> install) = 0;
    // At the end of every cycle: none for success.
    virtual void cycleFinished(const std::optional<UpdaterError>& error) = 0;
};

struct UpdaterSettings {
    QString bundleID;
    QString architecture = currentArchitecture();
    qint64 runningBuild = 0;
    // The self-contained installation to replace.
    QString prefix;
    // The 32 raw bytes of the Ed25519 key that signs the feed and archives.
    QByteArray publicKey;
    // Stores the automatic-check choice and the skipped version; may be null.
    std::shared_ptr<UserDefaults> defaults;
    std::chrono::milliseconds checkInterval = std::chrono::hours(24);
    std::chrono::milliseconds feedTimeout = std::chrono::seconds(30);
    std::chrono::milliseconds archiveTimeout = std::chrono::minutes(30);
    // The application's normal quit, which may be refused (unsaved work);
    // none: QCoreApplication::quit.
    std::function<void()> quit;
    // Starts the installed program once the update is in place. The default
    // quits the application the normal way and, only when the quit goes
    // through, replaces the process with the new program.
    std::function<void(const QString& program)> relaunch;
};

// A self-updater of a self-contained installed prefix: fetches a signed
// feed, offers the newest build above the running one in its window, and
// only when the user chooses "Install Update" downloads, verifies and
// extracts it beside the prefix; the installation (an exchange of the two
// trees) and relaunch run when the delegate lets them. The window binds to
// the properties below. Main thread only.
class Updater : public QObject {
    Q_OBJECT
    // "idle", "checking", "found", "downloading", "ready", "installing",
    // "upToDate", "failed".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString offeredVersion READ offeredVersion NOTIFY changed)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks WRITE setAutomaticallyChecks NOTIFY changed)
    Q_PROPERTY(bool windowVisible READ windowVisible NOTIFY changed)
    // The window's heading and sentence for the phase.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
public:
    // Throws UpdaterError (notSelfContained) unless the prefix qualifies;
    // clears what an interrupted update left beside it.
    Updater(UpdaterSettings settings, UpdaterDelegate& delegate, QString currentVersion, QObject* parent = nullptr);
    ~Updater() override;

    QString phase() const;
    QString offeredVersion() const { return m_offer ? m_offer->version : QString(); }
    const QString& currentVersion() const noexcept { return m_currentVersion; }
    QString notes() const { return m_offer ? m_offer->notes : QString(); }
    double progress() const noexcept { return m_progress; }
    const QString& failure() const noexcept { return m_failure; }
    bool automaticallyChecks() const noexcept { return m_automaticallyChecks; }
    void setAutomaticallyChecks(bool value);
    bool windowVisible() const noexcept { return m_windowVisible; }
    QString title() const;
    QString detail() const;
    // Whether a check could start now (none runs).
    bool canCheck() const noexcept { return m_phase == Phase::idle || m_phase == Phase::upToDate || m_phase == Phase::failed; }

    // A check the user asked for: its outcome shows in the window.
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void installUpdate();
    Q_INVOKABLE void remindMeLater();
    Q_INVOKABLE void skipThisVersion();
    Q_INVOKABLE void installAndRelaunch();
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();

private:
    enum class Phase { idle, checking, found, downloading, ready, installing, upToDate, failed };

    void startCheck(bool userInitiated);
    QCoro::Task<> runCheck(bool userInitiated, std::stop_token stop);
    QCoro::Task<> runDownload(UpdateItem item, std::stop_token stop);
    void install();
    void endCycle(const std::optional<UpdaterError>& error, bool show);
    void setPhase(Phase phase);

    UpdaterSettings m_settings;
    UpdaterDelegate& m_delegate;
    QString m_currentVersion;
    Phase m_phase = Phase::idle;
    std::optional<UpdateItem> m_offer;
    QString m_staging;
    double m_progress = 0;
    QString m_failure;
    bool m_automaticallyChecks = true;
    bool m_windowVisible = false;
    bool m_userInitiated = false;
    QTimer m_schedule;
    std::optional<TaskHandle> m_task;
};

} // namespace vellora::update
