/*
 * Builds the version text from the information list, falling back to no value when the short
 * version is missing.
 */
#include "VelloraProduct/Presenters/About/ProductAboutVersion.h"

#include "VelloraPlatform/BuildInformation.h"

namespace vellora {

namespace {
// A value that isn't a string counts as absent: a build number stored as the integer 34 is left
// out, not converted.
QString textOf(const QVariantMap& info, const QString& key) {
    const auto value = info.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}
} // namespace

ProductAboutVersion::ProductAboutVersion(const QVariantMap& info) {
    const QString shortVersion = textOf(info, build::info::shortVersion);
    const QString buildNumber = textOf(info, build::info::buildVersion);
    if (shortVersion.isEmpty()) return;
    value = buildNumber.isEmpty() ? shortVersion : shortVersion + QStringLiteral(" (") + buildNumber + QLatin1Char(')');
}

QString ProductAboutVersion::versionLine() const {
    return value ? QStringLiteral("Version ") + *value : QStringLiteral("Version unavailable");
}

} // namespace vellora
