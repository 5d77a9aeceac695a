#pragma once

#include "VelloraPlatform/Update/Updater.h"
#include "VelloraProduct/Models/Updates/ProductUpdateSafety.h"
#include "VelloraProduct/Models/Updates/ProductUpdaterBackend.h"

#include <QPointer>
#include <memory>

namespace vellora {

class ProductUpdaterCoordinator;

// The only place that touches the updater: starts it over this
// installation (automatic downloads off, nothing about the computer sent),
// and answers its questions through the coordinator's idle rule. Main
// thread; holds the coordinator weakly (the coordinator owns it).
class FrameworkProductUpdater : public ProductUpdaterBackend, public update::UpdaterDelegate {
public:
    // The updater over the installation this program runs from. Throws
    // update::UpdaterError when it cannot start there (not a
    // self-contained installation of this user's).
    // `quit` is the application's normal quit (none: Qt's).
    FrameworkProductUpdater(ProductUpdaterCoordinator& coordinator, ProductUpdateConfiguration configuration,
                            std::function<void()> quit = {});
    // The same over explicit settings (another prefix, key or relaunch).
    FrameworkProductUpdater(ProductUpdaterCoordinator& coordinator, ProductUpdateConfiguration configuration,
                            update::UpdaterSettings settings);
    ~FrameworkProductUpdater() override;

    bool canCheck() const override;
    bool automaticallyChecks() const override;
    void setAutomaticallyChecks(bool value) override;
    void check() override;
    QObject* windowState() const override { return m_controller.get(); }

    // The updater's window state, for the update window.
    update::Updater& updater() const { return *m_controller; }

    // A finished cycle counts as failed unless it ended well or found no
    // update (code 1001 of the updater's domain).
    static bool cycleFailed(const std::optional<update::UpdaterError>& error);

private:
    QString feedURLString() const override;
    void mayCheck() const override;
    void mayProceed() const override;
    void postponeRelaunch(std::function<void()> install) override;
    void cycleFinished(const std::optional<update::UpdaterError>& error) override;

    QPointer<ProductUpdaterCoordinator> m_coordinator;
    ProductUpdateConfiguration m_configuration;
    std::unique_ptr<update::Updater> m_controller;
};

} // namespace vellora
