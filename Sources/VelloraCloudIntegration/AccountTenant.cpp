/*
 * Converts a tenant to and from JSON under the same three keys, all required when reading; plan is
 * kept as plain text, so an unfamiliar plan name still decodes.
 */
#include "VelloraCloudIntegration/AccountTenant.h"

#include "VelloraSupport/RecordJson.h"

namespace vellora {

AccountTenant AccountTenant::fromJson(const QJsonValue& value) {
    const QJsonObject object = record::object(value, QStringLiteral("tenant"));
    return AccountTenant{
        record::string(object, QStringLiteral("id")),
        record::string(object, QStringLiteral("name")),
        record::string(object, QStringLiteral("plan")),
    };
}

QJsonObject AccountTenant::toJson() const {
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("plan"), plan}};
}

} // namespace vellora
