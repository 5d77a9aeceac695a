#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace vellora {

// The user of the signed-in account, as the service sent it. Texts are kept
// exactly as received; nothing is validated here.
struct AccountUser {
    QString id;
    QString email;
    std::optional<QString> name;
    QString tenantId;

    // Throws DecodingError for a value that is not an object, a required key
    // that is missing or null, or a value of the wrong type.
    static AccountUser fromJson(const QJsonValue& value);
    // "name" is left out when absent.
    QJsonObject toJson() const;

    friend bool operator==(const AccountUser&, const AccountUser&) = default;
};

} // namespace vellora
