/*
 * Reads the stored appearance choice and passes it to the shared VLAppearance; reading alone
 * changes nothing on screen.
 */
#include "VelloraProduct/qml/Onboarding/AppAppearance.h"

#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/qml/Design/VLAppearance.h"

namespace vellora {

AppAppearance AppAppearance::stored(const QString& bundleID, const UserDefaults& defaults) {
    const QVariant value = defaults.value(key(bundleID));
    // The match is exact, so "Dark" or a value that is not a string means the desktop's
    // appearance.
    if (value.typeId() == QMetaType::QString) {
        if (value.toString() == QLatin1String("light")) return AppAppearance(Choice::light);
        if (value.toString() == QLatin1String("dark")) return AppAppearance(Choice::dark);
    }
    return AppAppearance(Choice::system);
}

void AppAppearance::apply() const {
    VLAppearance* appearance = VLAppearance::instance();
    // Without an instance the choice is dropped, not queued, so apply has to run once one exists.
    if (!appearance) return;
    switch (m_choice) {
    case Choice::system: appearance->setColorScheme(VLColorScheme::FollowSystem); break;
    case Choice::light: appearance->setColorScheme(VLColorScheme::Light); break;
    case Choice::dark: appearance->setColorScheme(VLColorScheme::Dark); break;
    }
}

} // namespace vellora
