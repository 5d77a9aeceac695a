#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace vellora {

// The tenant of the signed-in account and its plan, as the service sent it.
struct AccountTenant {
    QString id;
    QString name;
    QString plan;

    // Throws DecodingError (see AccountUser::fromJson).
    static AccountTenant fromJson(const QJsonValue& value);
    QJsonObject toJson() const;

    friend bool operator==(const AccountTenant&, const AccountTenant&) = default;
};

} // namespace vellora
