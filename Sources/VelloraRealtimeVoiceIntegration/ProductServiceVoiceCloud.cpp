#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudClient.h"

namespace vellora {

VoiceCloudClient ProductService::voiceCloud(const AccountSession& account,
                                            std::shared_ptr<const CloudVoiceTransport> transport) const {
    if (!account.isConsistent()) throw VoiceCloudFailure::signedOut();
    if (m_vault->credential() != account.token) throw VoiceCloudFailure::signedOut();
    CloudVoiceIdentity identity(m_configuration.apiBase().toString(QUrl::FullyEncoded), m_configuration.bundleID(),
                                account.tenant.id, account.user.id);
    // Reads the store on every call: a sign-out or another account's token
    // ends every later request of this client.
    VoiceCloudClient::Credential credential = [vault = m_vault, token = account.token] {
        const auto current = vault->credential();
        if (current != token) throw VoiceCloudFailure::signedOut();
        return *current;
    };
    identity.validate();
    return VoiceCloudClient(std::move(identity), std::move(credential), std::move(transport));
}

} // namespace vellora
