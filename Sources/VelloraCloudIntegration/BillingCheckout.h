#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

namespace vellora {

// The address of a hosted payment page (checkout or billing portal).
struct BrowserDestination {
    QString url;
    static BrowserDestination fromJson(const QJsonValue& value);
};

// The answer of "delete-account".
struct DeletionRequest {
    bool scheduled = false;
    static DeletionRequest fromJson(const QJsonValue& value);
};

// A started credit checkout.
struct BillingCreditCheckout {
    QString id;
    std::optional<QString> url;
    QString status;
    static BillingCreditCheckout fromJson(const QJsonValue& value);
};

// The state of a credit checkout; "fulfilled" and "expired" are final.
struct BillingCreditCheckoutStatus {
    QString id;
    QString status;
    std::optional<QString> kind;
    std::optional<qint64> credits;
    std::optional<qint64> amountCents;
    std::optional<QString> currency;
    std::optional<qint64> revokedCredits;

    static BillingCreditCheckoutStatus fromJson(const QJsonValue& value);
    bool isFinal() const { return status == QStringLiteral("fulfilled") || status == QStringLiteral("expired"); }
};

} // namespace vellora
