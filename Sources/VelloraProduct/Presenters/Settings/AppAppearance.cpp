/*
 * Converts the appearance choice between its stored text and the colour scheme the views follow.
 * Reading falls back to the desktop's appearance, and storing and applying are separate steps, so
 * a caller that wants both must call both.
 */
#include "VelloraProduct/Presenters/Settings/AppAppearance.h"

#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/qml/Design/VLAppearance.h"

namespace vellora {

AppAppearance AppAppearance::stored(const QString& bundleID, const UserDefaults& defaults) {
    const QVariant value = defaults.value(key(bundleID));
    // The type is tested first because QVariant would also turn a number into text. An absent
    // value is not a string either, so it ends here too.
    if (value.typeId() != QMetaType::QString) return AppAppearance(Choice::system);
    return fromRawValue(value.toString()).value_or(AppAppearance(Choice::system));
}

// The comparison is case-sensitive: "Dark" gives nullopt, which stored() turns into the system
// choice.
std::optional<AppAppearance> AppAppearance::fromRawValue(const QString& raw) {
    if (raw == QLatin1String("system")) return AppAppearance(Choice::system);
    if (raw == QLatin1String("light")) return AppAppearance(Choice::light);
    if (raw == QLatin1String("dark")) return AppAppearance(Choice::dark);
    return std::nullopt;
}

QString AppAppearance::rawValue() const {
    switch (m_choice) {
    case Choice::system:
        return QStringLiteral("system");
    case Choice::light:
        return QStringLiteral("light");
    case Choice::dark:
        return QStringLiteral("dark");
    }
    // Reached only by a value outside the enum; every named choice returns above.
    return {};
}

void AppAppearance::store(const QString& bundleID, UserDefaults& defaults) const { defaults.setValue(key(bundleID), rawValue()); }

void AppAppearance::apply() const {
    VLAppearance* appearance = VLAppearance::instance();
    // Without an instance nothing is applied, and the stored setting is not affected.
    if (!appearance) return;
    switch (m_choice) {
    case Choice::system:
        appearance->setColorScheme(VLColorScheme::FollowSystem);
        break;
    case Choice::light:
        appearance->setColorScheme(VLColorScheme::Light);
        break;
    case Choice::dark:
        appearance->setColorScheme(VLColorScheme::Dark);
        break;
    }
}

} // namespace vellora
