#pragma once

#include "VelloraCloudIntegration/AccountSession.h"

#include <QString>
#include <optional>

namespace vellora {

// The store of the signed-in account session. All operations are
// synchronous; `credential()` is safe from any thread, the others run on
// the caller's thread and may block. Failures are CloudError.
class SessionStorage {
public:
    virtual ~SessionStorage() = default;

    // The bearer token of the session last restored or saved, or none.
    virtual std::optional<QString> credential() const = 0;
    // The saved session, or none when nothing is saved.
    virtual std::optional<AccountSession> restore() = 0;
    // Whether a session may be saved, told without reading it (no keyring
    // call): false only when none is, for certain.
    virtual bool mayHoldSession() const { return true; }
    // Keeps the session and makes its token the credential.
    virtual void save(const AccountSession& session) = 0;
    // Removes the saved session and forgets the credential.
    virtual void clear() = 0;
};

} // namespace vellora
