#pragma once

#include "VelloraCloudIntegration/BillingPriceDisplay.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace vellora {

// The account's plan, credits, subscription and the paid plan offered to it:
// the answer of "billing/status". Decoding checks no values.
struct BillingStatus {
    struct Credits {
        qint64 balance = 0;
        qint64 monthlyGrant = 0;
        std::optional<qint64> reserved;
        static Credits fromJson(const QJsonValue& value);
        bool operator==(const Credits&) const = default;
    };

    struct Subscription {
        QString status;
        static Subscription fromJson(const QJsonValue& value);
        bool operator==(const Subscription&) const = default;
    };

    // The paid plan offered to the account, with its price display.
    struct Offer {
        QString plan;
        QString name;
        qint64 amountCents = 0;
        QString currency;
        QString interval;
        qint64 monthlyCredits = 0;
        std::optional<BillingPriceDisplay> display;

        static Offer fromJson(const QJsonValue& value);

        // The cents to show, or none when no amount may be shown.
        std::optional<qint64> presentedAmount(const QDateTime& at) const;
        // Whether the refresh sentence must stand in place of the price.
        bool requiresPriceRefresh(const QDateTime& at) const;

        bool operator==(const Offer&) const = default;
    };

    QString plan;
    Credits credits;
    std::optional<Subscription> subscription;
    std::optional<Offer> offer;

    // Throws DecodingError.
    static BillingStatus fromJson(const QJsonValue& value);

    // The free plan without a live subscription is offered the upgrade.
    bool offersUpgrade() const;

    bool operator==(const BillingStatus&) const = default;
};

} // namespace vellora
