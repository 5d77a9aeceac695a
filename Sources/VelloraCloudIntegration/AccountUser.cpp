/*
 * Converts a user to and from JSON; name alone is optional.
 */
#include "VelloraCloudIntegration/AccountUser.h"

#include "VelloraSupport/RecordJson.h"

namespace vellora {

AccountUser AccountUser::fromJson(const QJsonValue& value) {
    const QJsonObject object = record::object(value, QStringLiteral("user"));
    return AccountUser{
        record::string(object, QStringLiteral("id")),
        record::string(object, QStringLiteral("email")),
        record::optionalString(object, QStringLiteral("name")),
        record::string(object, QStringLiteral("tenantId")),
    };
}

QJsonObject AccountUser::toJson() const {
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("email"), email}, {QStringLiteral("tenantId"), tenantId}};
    // Omitting the key, not writing an empty text, keeps an absent name distinct from an empty one
    // when the object is read again.
    if (name) object.insert(QStringLiteral("name"), *name);
    return object;
}

} // namespace vellora
