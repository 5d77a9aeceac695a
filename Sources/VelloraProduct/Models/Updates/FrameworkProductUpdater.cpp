/*
 * Connects the updater to the application: commands and settings go to the controller, and the
 * updater's questions come back through the delegate methods to the coordinator. The coordinator
 * is held weakly, so each delegate method that uses it first checks that it still exists.
 */
#include "VelloraProduct/Models/Updates/FrameworkProductUpdater.h"

#include "VelloraPlatform/BuildInfo.h"
#include "VelloraPlatform/BuildInformation.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Models/Updates/ProductUpdateError.h"
#include "VelloraProduct/Models/Updates/ProductUpdaterCoordinator.h"

#include <QCoreApplication>
#include <QDir>

namespace vellora {

namespace {

update::UpdaterSettings settingsOfThisInstallation(const ProductUpdateConfiguration& configuration, std::function<void()> quit) {
    update::UpdaterSettings settings;
    settings.quit = std::move(quit);
    settings.bundleID = build::bundleIdentifierText();
    // Text that is not a number gives build 0.
    settings.runningBuild = QString::fromLatin1(build::buildNumber).toLongLong();
    // bin/vellora: the prefix is the folder above the program's.
    settings.prefix = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    // The configuration holds the key as Base64 text, while the updater takes the raw bytes.
    settings.publicKey = QByteArray::fromBase64(configuration.publicKey().toLatin1());
    settings.defaults = std::make_shared<UserDefaults>(settings.bundleID);
    return settings;
}

} // namespace

// The configuration is copied, not moved, because the settings argument reads it too and the order
// in which arguments are evaluated is not fixed.
FrameworkProductUpdater::FrameworkProductUpdater(ProductUpdaterCoordinator& coordinator, ProductUpdateConfiguration configuration,
                                                 std::function<void()> quit)
    : FrameworkProductUpdater(coordinator, configuration, settingsOfThisInstallation(configuration, std::move(quit))) {}

FrameworkProductUpdater::FrameworkProductUpdater(ProductUpdaterCoordinator& coordinator, ProductUpdateConfiguration configuration,
                                                 update::UpdaterSettings settings)
    : m_coordinator(&coordinator), m_configuration(std::move(configuration)) {
    // Created last, once the coordinator and configuration that the delegate methods read are in
    // place. Declared last too, so it is destroyed before them.
    m_controller = std::make_unique<update::Updater>(std::move(settings), *this,
                                                     build::information().value(build::info::shortVersion).toString());
}

FrameworkProductUpdater::~FrameworkProductUpdater() = default;

bool FrameworkProductUpdater::canCheck() const { return m_controller->canCheck(); }
bool FrameworkProductUpdater::automaticallyChecks() const { return m_controller->automaticallyChecks(); }
void FrameworkProductUpdater::setAutomaticallyChecks(bool value) { m_controller->setAutomaticallyChecks(value); }
void FrameworkProductUpdater::check() { m_controller->checkForUpdates(); }

QString FrameworkProductUpdater::feedURLString() const { return m_configuration.feedURL().toString(QUrl::FullyEncoded); }

void FrameworkProductUpdater::mayCheck() const {
    // Refusal is by exception, so a normal return means the check may go ahead.
    if (!m_coordinator) throw ProductUpdateError(ProductUpdateError::Kind::unavailable);
    m_coordinator->admitUpdateCheck();
}

// The coordinator is asked afresh, so an earlier admission does not carry over.
void FrameworkProductUpdater::mayProceed() const { mayCheck(); }

void FrameworkProductUpdater::postponeRelaunch(std::function<void()> install) {
    // Always postponed: the coordinator runs it once the application is idle.
    if (m_coordinator) m_coordinator->postponeInstallation(std::move(install));
}

bool FrameworkProductUpdater::cycleFailed(const std::optional<update::UpdaterError>& error) {
    // No error gives false, noUpdateFound gives false, and any other code gives true.
    return error && error->code() != update::UpdaterError::noUpdateFound;
}

void FrameworkProductUpdater::cycleFinished(const std::optional<update::UpdaterError>& error) {
    if (m_coordinator) m_coordinator->updateCycleFinished(cycleFailed(error));
}

} // namespace vellora
