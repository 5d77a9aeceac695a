#include "VelloraCloudIntegration/ServiceConfiguration.h"

#include "VelloraSupport/CloudError.h"

#include "NotesLib/NotesClient.h"

namespace vellora {
namespace {

// The notes client checks and normalises the base: a configuration exists
// only for a base the notes client accepts. Its error is passed on as it is.
QUrl notesClientBase(const QString& base, bool allowHTTPLoopback) {
    const notes::NotesClient client(base, allowHTTPLoopback, 30.0, 8'388'608, [] { return std::optional<QString>(); });
    return client.apiBase();
}

CloudError configurationError() { return CloudError(QStringLiteral("Invalid application service configuration.")); }

} // namespace

ServiceConfiguration ServiceConfiguration::current() {
    return ServiceConfiguration(productionServiceBase, productionBundleID, false);
}

ServiceConfiguration::ServiceConfiguration(const QString& apiBase, const QString& bundleID, bool isDevelopment)
    : m_apiBase(notesClientBase(apiBase, isDevelopment)), m_bundleID(bundleID), m_isDevelopment(isDevelopment) {
    if (bundleID != (isDevelopment ? developmentBundleID : productionBundleID)) throw configurationError();
    if (!isDevelopment && m_apiBase.toString(QUrl::FullyEncoded) != productionServiceBase) throw configurationError();
}

} // namespace vellora
