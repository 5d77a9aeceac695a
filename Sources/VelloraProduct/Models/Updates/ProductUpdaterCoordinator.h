#pragma once

#include "VelloraProduct/Models/Updates/ProductUpdateSafety.h"
#include "VelloraProduct/Models/Updates/ProductUpdaterBackend.h"
#include "VelloraSupport/TaskHandle.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace vellora {

class VoiceContext;

// The one gate for in-app updates: whether this build has them, whether a
// check may start, and when a downloaded update may install. Nothing
// update-related happens while voice work runs or the notes model is busy:
// an installation the updater wants then is held back and tried again every
// 0.25 s. Main thread only; holds neither the notes model nor its backend's
// owner alive.
class ProductUpdaterCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY changed)
    Q_PROPERTY(bool isWaitingToInstall READ isWaitingToInstall NOTIFY changed)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY changed)
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks WRITE setAutomaticallyChecks NOTIFY changed)
public:
    using IdlePredicate = std::function<bool()>;
    // Pauses between two idleness tests; throws (CancelledError) when the
    // stop is requested during the pause.
    using WaitForIdle = std::function<QCoro::Task<>(std::stop_token)>;
    // Builds the updater for this coordinator; throws when it cannot start.
    using BackendFactory =
        std::function<std::unique_ptr<ProductUpdaterBackend>(ProductUpdaterCoordinator&, const ProductUpdateConfiguration&)>;

    static inline const QString reinstallSentence =
        QStringLiteral("Updates are unavailable. Reinstall Vellora from its official release.");
    static inline const QString heldBackSentence = QStringLiteral("The update will install after current work finishes.");
    static inline const QString failedSentence =
        QStringLiteral("The update could not be completed. Your current app has been kept.");

    // Launch: reads this build's configuration and starts the updater only
    // in a correctly configured production build.
    // `quit` is the application's normal quit, which the relaunch into an
    // update goes through (none: Qt's).
    explicit ProductUpdaterCoordinator(VoiceContext& context, std::function<void()> quit = {}, QObject* parent = nullptr);
    // The same with the configuration inputs and the updater's factory given.
    ProductUpdaterCoordinator(IdlePredicate isIdle, const std::optional<QString>& bundleIdentifier, const QVariantMap& info,
                              const BackendFactory& makeBackend, QObject* parent = nullptr);
    // Another backend, updates available at once.
    ProductUpdaterCoordinator(IdlePredicate isIdle, std::unique_ptr<ProductUpdaterBackend> backend, QObject* parent = nullptr);
    ~ProductUpdaterCoordinator() override;

    bool isAvailable() const noexcept { return m_isAvailable; }
    bool isWaitingToInstall() const noexcept { return m_isWaitingToInstall; }
    const std::optional<QString>& message() const noexcept { return m_message; }
    bool canCheck() const;
    bool automaticallyChecks() const;
    void setAutomaticallyChecks(bool value);

    // The menu action.
    void checkForUpdates();
    // The updater's question whether a check, or a found update, may go on
    // now; throws ProductUpdateError (busy) when not.
    void admitUpdateCheck() const;
    // Keeps `install` (the updater's relaunch) until the application is
    // idle; a second one while one is held back is dropped.
    void postponeInstallation(std::function<void()> install);
    void updateCycleFinished(bool failed);

    // What the updater's window shows; none when updates are off.
    QObject* updaterWindowState() const { return m_backend ? m_backend->windowState() : nullptr; }

    void setWaitForIdle(WaitForIdle wait) { m_waitForIdle = std::move(wait); }

    // Idle: no voice work and none of the notes model's busy flags.
    static IdlePredicate idlePredicate(VoiceContext& context);

Q_SIGNALS:
    void changed();

private:
    void setMessage(std::optional<QString> message);
    static QCoro::Task<> installWhenIdle(QPointer<ProductUpdaterCoordinator> self, std::stop_token stop);

    bool m_isAvailable = false;
    bool m_isWaitingToInstall = false;
    std::optional<QString> m_message;
    IdlePredicate m_isIdle;
    std::unique_ptr<ProductUpdaterBackend> m_backend;
    std::optional<std::function<void()>> m_pendingInstall;
    std::optional<TaskHandle> m_pendingInstallTask;
    WaitForIdle m_waitForIdle;
};

} // namespace vellora
