/*
 * Converts a session to and from JSON, leaving the nested user and tenant to their own types. Both
 * directions use the same four keys, and fromJson requires each of them.
 */
#include "VelloraCloudIntegration/AccountSession.h"

#include "VelloraSupport/RecordJson.h"

namespace vellora {

AccountSession AccountSession::fromJson(const QJsonValue& value) {
    const QJsonObject object = record::object(value, QStringLiteral("session"));
    return AccountSession{
        record::string(object, QStringLiteral("token")),
        record::string(object, QStringLiteral("expiresAt")),
        AccountUser::fromJson(record::object(object, QStringLiteral("user"))),
        AccountTenant::fromJson(record::object(object, QStringLiteral("tenant"))),
    };
}

QJsonObject AccountSession::toJson() const {
    return QJsonObject{{QStringLiteral("token"), token},
                       {QStringLiteral("expiresAt"), expiresAt},
                       {QStringLiteral("user"), user.toJson()},
                       {QStringLiteral("tenant"), tenant.toJson()}};
}

// If the new tenant's id differs from the user's tenantId, the result is no longer isConsistent().
AccountSession AccountSession::with(AccountTenant newTenant) const {
    return AccountSession{token, expiresAt, user, std::move(newTenant)};
}

} // namespace vellora
