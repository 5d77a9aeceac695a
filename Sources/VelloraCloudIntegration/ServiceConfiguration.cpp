#include "VelloraCloudIntegration/ServiceConfiguration.h"

#include "VelloraCloudIntegration/CloudError.h"
#include "VelloraCloudIntegration/NotesBaseCheck.h"

namespace vellora {
namespace {

CloudError configurationError() {
    return CloudError(QStringLiteral("Invalid application service configuration."));
}

} // namespace

ServiceConfiguration ServiceConfiguration::current() {
    return ServiceConfiguration(QUrl(productionServiceBase, QUrl::StrictMode), productionBundleID, false);
}

ServiceConfiguration::ServiceConfiguration(const QUrl& apiBase, const QString& bundleID, bool isDevelopment)
    : m_apiBase(notesClientBase(apiBase, isDevelopment)), m_bundleID(bundleID), m_isDevelopment(isDevelopment) {
    if (bundleID != (isDevelopment ? developmentBundleID : productionBundleID)) throw configurationError();
    if (!isDevelopment && m_apiBase.toString(QUrl::FullyEncoded) != productionServiceBase) throw configurationError();
}

} // namespace vellora
