#pragma once

#include <QString>
#include <QVariantMap>

namespace vellora::build {

// The information list of this build: the values the build was configured
// with, under the names the product and its updater read, each with its type
// (strings as QString, switches as bool), so that a reader can tell the
// Boolean true from the text "true".
namespace info {
inline const QString shortVersion = QStringLiteral("CFBundleShortVersionString");
inline const QString buildVersion = QStringLiteral("CFBundleVersion");
inline const QString flavor = QStringLiteral("VelloraFlavor");
inline const QString updaterRequired = QStringLiteral("VelloraUpdaterRequired");
inline const QString updateFeedURL = QStringLiteral("VLUpdateFeedURL");
inline const QString updatePublicEDKey = QStringLiteral("VLUpdatePublicEDKey");
inline const QString updateRequireSignedFeed = QStringLiteral("VLUpdateRequireSignedFeed");
inline const QString updateVerifyBeforeExtraction = QStringLiteral("VLUpdateVerifyBeforeExtraction");
} // namespace info

QVariantMap information();
QString bundleIdentifierText();

} // namespace vellora::build
