#pragma once

#include "VelloraCloudIntegration/AccountTenant.h"
#include "VelloraCloudIntegration/AccountUser.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace vellora {

// One signed-in session: the bearer token (a credential: never logged), its
// expiry as the service wrote it (kept unparsed), the user and the tenant.
// The record checks nothing; see isConsistent().
struct AccountSession {
    QString token;
    QString expiresAt;
    AccountUser user;
    AccountTenant tenant;

    // Throws DecodingError (see AccountUser::fromJson).
    static AccountSession fromJson(const QJsonValue& value);
    QJsonObject toJson() const;

    // The same session with another tenant; the user, its tenantId included,
    // is unchanged and the new tenant's id is not checked.
    AccountSession with(AccountTenant newTenant) const;

    // The user's tenantId is the tenant's id.
    bool isConsistent() const { return user.tenantId == tenant.id; }

    friend bool operator==(const AccountSession&, const AccountSession&) = default;
};

} // namespace vellora
