#pragma once

#include "VelloraCloudIntegration/AccountTenant.h"
#include "VelloraCloudIntegration/AccountUser.h"

#include <QJsonValue>
#include <optional>

namespace vellora {

// The reply of the who-am-I call: the tenant the token belongs to and, when
// the service names one, its user. Only ever decoded.
struct AccountIdentity {
    std::optional<AccountUser> user;
    AccountTenant tenant;

    // Throws DecodingError; "user" may be missing or null, "tenant" may not.
    static AccountIdentity fromJson(const QJsonValue& value);

    friend bool operator==(const AccountIdentity&, const AccountIdentity&) = default;
};

} // namespace vellora
