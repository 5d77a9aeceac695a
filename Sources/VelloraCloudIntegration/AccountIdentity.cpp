/*
 * Decodes the identity reply by passing its nested objects to AccountUser and AccountTenant; a
 * user that is present but malformed still throws instead of counting as absent.
 */
#include "VelloraCloudIntegration/AccountIdentity.h"

#include "VelloraSupport/RecordJson.h"

namespace vellora {

AccountIdentity AccountIdentity::fromJson(const QJsonValue& value) {
    const QJsonObject object = record::object(value, QStringLiteral("identity"));
    std::optional<AccountUser> user;
    if (const auto userObject = record::optionalObject(object, QStringLiteral("user"))) user = AccountUser::fromJson(*userObject);
    return AccountIdentity{std::move(user), AccountTenant::fromJson(record::object(object, QStringLiteral("tenant")))};
}

} // namespace vellora
