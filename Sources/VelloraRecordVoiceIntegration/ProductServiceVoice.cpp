/*
 * Creates the voice client for one signed-in account. The account is checked against the vault
 * once here, and the credential callback repeats the token comparison whenever it is called, so
 * the client stays bound to the token it was made with.
 */
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceClient.h"

namespace vellora {

CloudVoiceClient ProductService::voice(const AccountSession& account,
                                       std::shared_ptr<const CloudVoiceTransport> transport) const {
    const CloudVoiceError notOwner(QStringLiteral("Sign in to the account that owns this recording."), 401);
    if (!account.isConsistent()) throw notOwner;
    // Refuses a session that is consistent in itself but no longer the one in the vault.
    if (m_vault->credential() != account.token) throw notOwner;
    CloudVoiceIdentity identity(m_configuration.apiBase().toString(QUrl::FullyEncoded), m_configuration.bundleID(),
                                account.tenant.id, account.user.id);
    // Reads the store on every call: a sign-out or another account's token
    // ends every later request of this client.
    CloudVoiceClient::Credential credential = [vault = m_vault, token = account.token] {
        const auto current = vault->credential();
        if (current != token)
            throw CloudVoiceError(QStringLiteral("Your account session changed. Reopen this recording in its original account."),
                                  401);
        return *current;
    };
    return CloudVoiceClient(std::move(identity), std::move(credential), std::move(transport));
}

} // namespace vellora
