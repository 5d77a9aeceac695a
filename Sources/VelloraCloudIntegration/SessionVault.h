#pragma once

#include "VelloraCloudIntegration/LoginKeychain.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudIntegration/SessionStorage.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace vellora {

class UserDefaults;

// The account session in the login keyring: one item per service base and
// account, whose service name is the bundle identifier, ".session." and the
// SHA-256 of the service base in hexadecimal, whose account name is the
// user's id and whose data is the session as JSON; beside it the user
// defaults key "<service name>.account" names the saved account. The token
// is kept in memory for credential(), which never touches the keyring.
// restore(), save() and clear() run on the thread that owns `defaults` (the
// main thread), may block briefly in the keyring, never prompt, and throw
// CloudError with status 0.
class SessionVault final : public SessionStorage {
public:
    SessionVault(const ServiceConfiguration& configuration, std::shared_ptr<UserDefaults> defaults);

    std::optional<QString> credential() const override;
    std::optional<AccountSession> restore() override;
    // From the account key alone.
    bool mayHoldSession() const override { return savedAccount().has_value(); }
    // Refuses an inconsistent session or one whose token cannot be sent.
    // Saving another account removes the item of the account it replaces.
    void save(const AccountSession& session) override;
    // Removes every session item of the service and the account key.
    void clear() override;

    const QString& service() const noexcept { return m_service; }
    QString accountKey() const { return m_service + QStringLiteral(".account"); }

    static QString serviceName(const ServiceConfiguration& configuration);

private:
    std::optional<QString> savedAccount() const;
    void setToken(std::optional<QString> token);

    mutable std::mutex m_lock; // guards m_token only
    std::optional<QString> m_token;
    const QString m_service;
    const std::shared_ptr<UserDefaults> m_defaults;
    const LoginKeychain m_keychain;
};

} // namespace vellora
