#pragma once

#include "VelloraPlatform/UserDefaults.h"

#include <QString>

namespace vellora {

// The setting that shows the menu-bar item: a Boolean under the bundle
// identifier + ".menuBarItem", on unless it holds false. Whoever changes it
// posts `changed` on the default notification centre.
struct MenuBarItemPreference {
    static inline const QString changed = QStringLiteral("Vellora.menuBarItemChanged");

    static QString key(const QString& bundleID) { return bundleID + QStringLiteral(".menuBarItem"); }

    // A stored value that is not a Boolean counts as on.
    static bool isEnabled(const QString& bundleID, const UserDefaults& defaults) {
        const QVariant value = defaults.value(key(bundleID));
        return value.typeId() == QMetaType::Bool ? value.toBool() : true;
    }
};

} // namespace vellora
