/*
 * Gathers the configured build constants into one map keyed by the info names, and gives the
 * bundle identifier as a QString.
 */
#include "VelloraPlatform/BuildInformation.h"

#include "VelloraPlatform/BuildInfo.h"

namespace vellora::build {

QVariantMap information() {
    return {
        {info::shortVersion, QString::fromLatin1(version)},
        {info::buildVersion, QString::fromLatin1(buildNumber)},
        {info::flavor, QString::fromLatin1(flavor)},
        {info::updaterRequired, updaterRequired},
        {info::updateFeedURL, QString::fromUtf8(updateFeedURL)},
        {info::updatePublicEDKey, QString::fromLatin1(updatePublicEDKey)},
        {info::updateRequireSignedFeed, updateRequireSignedFeed},
        {info::updateVerifyBeforeExtraction, updateVerifyBeforeExtraction},
    };
}

QString bundleIdentifierText() { return QString::fromLatin1(bundleIdentifier); }

} // namespace vellora::build
