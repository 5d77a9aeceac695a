/*
 * Gates update checks and installations on two conditions: an updater backend exists, and the idle
 * predicate says that no voice or library work runs. Construction settles the first; a rejected
 * configuration leaves updates off silently, while a failing backend factory also leaves a
 * message. An installation handed to postponeInstallation is kept in m_pendingInstall, and a task
 * tests for idleness until it can run it. updateCycleFinished ends that state, whether or not the
 * installation ran.
 */
#include "VelloraProduct/Models/Updates/ProductUpdaterCoordinator.h"

#include "VelloraPlatform/BuildInformation.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Models/Updates/FrameworkProductUpdater.h"
#include "VelloraProduct/Models/Updates/ProductUpdateError.h"
#include "VelloraProduct/Models/Updates/ProductUpdateSafety.h"
#include "VelloraSupport/Cancellation.h"

#include <QTimer>

namespace vellora {

namespace {

using namespace std::chrono_literals;

// A steady timer; a pause that spans a suspend ends at the first turn after
// the wake, which is soon enough for the next idleness test.
QCoro::Task<> pauseBetweenTests(std::stop_token stop) { co_await wait::sleepFor(250ms, stop); }

} // namespace

ProductUpdaterCoordinator::IdlePredicate ProductUpdaterCoordinator::idlePredicate(VoiceContext& context) {
    // The raw pointer is read only after the QPointer shows that the object still lives. Once it
    // is gone the answer is "not idle", so nothing starts and a held-back installation stays held.
    return [alive = QPointer<QObject>(context.object()), model = &context] {
        if (!alive) return false;
        return !(model->voiceWork().voice().isBusy() || model->libraryWorkRuns());
    };
}

ProductUpdaterCoordinator::ProductUpdaterCoordinator(VoiceContext& context, std::function<void()> quit, QObject* parent)
    : ProductUpdaterCoordinator(
        idlePredicate(context), build::bundleIdentifierText(), build::information(),
        [quit = std::move(quit)](ProductUpdaterCoordinator& coordinator,
                                 const ProductUpdateConfiguration& configuration) -> std::unique_ptr<ProductUpdaterBackend> {
            return std::make_unique<FrameworkProductUpdater>(coordinator, configuration, quit);
        },
        parent) {}

ProductUpdaterCoordinator::ProductUpdaterCoordinator(IdlePredicate isIdle, const std::optional<QString>& bundleIdentifier,
                                                     const QVariantMap& info, const BackendFactory& makeBackend, QObject* parent)
    : QObject(parent), m_isIdle(std::move(isIdle)), m_waitForIdle(pauseBetweenTests) {
    std::optional<ProductUpdateConfiguration> configuration;
    try {
        configuration.emplace(bundleIdentifier, info);
    } catch (const ProductUpdateError&) {
        // This build has no updates; nothing to say about it.
        return;
    }
    try {
        // The factory gets this object while its constructor still runs, with m_backend null and
        // m_isAvailable false. A factory that returns null leaves updates off without a message.
        m_backend = makeBackend(*this, *configuration);
    } catch (const std::exception&) {
        m_message = reinstallSentence;
        return;
    }
    m_isAvailable = m_backend != nullptr;
}

ProductUpdaterCoordinator::ProductUpdaterCoordinator(IdlePredicate isIdle, std::unique_ptr<ProductUpdaterBackend> backend,
                                                     QObject* parent)
    : QObject(parent), m_isAvailable(true), m_isIdle(std::move(isIdle)), m_backend(std::move(backend)),
      m_waitForIdle(pauseBetweenTests) {}

ProductUpdaterCoordinator::~ProductUpdaterCoordinator() = default;

// The backend is asked last, so its own answer counts only when updates are available, no
// installation waits and the application is idle.
bool ProductUpdaterCoordinator::canCheck() const {
    return m_isAvailable && !m_isWaitingToInstall && m_isIdle() && m_backend && m_backend->canCheck();
}

bool ProductUpdaterCoordinator::automaticallyChecks() const { return m_backend && m_backend->automaticallyChecks(); }

void ProductUpdaterCoordinator::setAutomaticallyChecks(bool value) {
    if (m_backend) m_backend->setAutomaticallyChecks(value);
    // Emitted even without a backend, so a bound control reads the real value again instead of
    // keeping the one it tried to set.
    Q_EMIT changed();
}

void ProductUpdaterCoordinator::checkForUpdates() {
    if (canCheck()) {
        // Cleared before the check starts, so a message set during the check is not wiped
        // afterwards.
        setMessage(std::nullopt);
        m_backend->check();
    } else {
        setMessage(ProductUpdateError::descriptionOf(ProductUpdateError::Kind::busy));
    }
}

void ProductUpdaterCoordinator::admitUpdateCheck() const {
    // Unlike canCheck(), this does not ask the backend. Unavailable updates are reported as busy
    // too.
    if (!m_isAvailable || m_isWaitingToInstall || !m_isIdle()) throw ProductUpdateError(ProductUpdateError::Kind::busy);
}

void ProductUpdaterCoordinator::postponeInstallation(std::function<void()> install) {
    // The first installation wins: replacing it would also replace the task handle that belongs to
    // it.
    if (m_pendingInstall) return;
    m_pendingInstall = std::move(install);
    m_isWaitingToInstall = true;
    m_message = heldBackSentence;
    Q_EMIT changed();
    // The first test comes on the next turn of the main thread, not now: the
    // updater is still inside its own call.
    m_pendingInstallTask = TaskHandle::start([self = QPointer(this)](std::stop_token stop) -> QCoro::Task<> {
        co_await wait::sleepFor(0ms, stop);
        co_await installWhenIdle(self, stop);
    });
}

QCoro::Task<> ProductUpdaterCoordinator::installWhenIdle(QPointer<ProductUpdaterCoordinator> self, std::stop_token stop) {
    while (true) {
        // Tested anew on each round, because the coordinator may have been destroyed, or the cycle
        // finished, during the pause.
        if (!self || stop.stop_requested() || !self->m_pendingInstall) co_return;
        if (self->m_isIdle()) {
            // Callback and handle leave the members before install() runs. If install() leads back
            // into updateCycleFinished, that finds no task to cancel, and the coordinator may even
            // be destroyed, since nothing here reads it afterwards. m_isWaitingToInstall stays
            // true until the cycle finishes, so no check starts meanwhile.
            auto install = std::move(*self->m_pendingInstall);
            self->m_pendingInstall.reset();
            // The handle is not cancelled here: this very task is ending.
            auto running = std::move(self->m_pendingInstallTask);
            self->m_pendingInstallTask.reset();
            install();
            co_return;
        }
        // A copy in the coroutine's frame keeps the function alive through the pause even if the
        // coordinator is destroyed or setWaitForIdle replaces it.
        const auto waitForIdle = self->m_waitForIdle;
        try {
            co_await waitForIdle(stop);
        } catch (...) {
            // Stopped during the pause: the installation stays held back
            // until the cycle ends.
            co_return;
        }
    }
}

void ProductUpdaterCoordinator::updateCycleFinished(bool failed) {
    // Cancelling ends a pause that is under way; resetting m_pendingInstall makes the task stop at
    // its next test as well.
    if (m_pendingInstallTask) m_pendingInstallTask->cancel();
    m_pendingInstallTask.reset();
    m_pendingInstall.reset();
    m_isWaitingToInstall = false;
    if (failed) m_message = failedSentence;
    Q_EMIT changed();
}

void ProductUpdaterCoordinator::setMessage(std::optional<QString> message) {
    // An unchanged message sends no signal.
    if (m_message == message) return;
    m_message = std::move(message);
    Q_EMIT changed();
}

} // namespace vellora
