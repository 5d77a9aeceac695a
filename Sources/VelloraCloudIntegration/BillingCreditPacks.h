#pragma once

#include "VelloraCloudIntegration/BillingPriceDisplay.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

namespace vellora {

// The credit catalogue: fixed packs and an optional custom range, with the
// price display that says which amounts may be shown.
struct BillingCreditPacks {
    struct Pack {
        QString id;
        qint64 credits = 0;
        qint64 amountCents = 0;
        QString currency;
        std::optional<qint64> displayAmountCents;
        static Pack fromJson(const QJsonValue& value);
        bool operator==(const Pack&) const = default;
    };

    struct Custom {
        struct DisplayAmount {
            qint64 credits = 0;
            qint64 displayAmountCents = 0;
            static DisplayAmount fromJson(const QJsonValue& value);
            bool operator==(const DisplayAmount&) const = default;
        };
        qint64 minCredits = 0;
        qint64 maxCredits = 0;
        qint64 stepCredits = 0;
        qint64 amountCentsPerCredit = 0;
        QString currency;
        std::optional<std::vector<DisplayAmount>> displayAmounts;

        static Custom fromJson(const QJsonValue& value);
        // Whether a custom amount of `credits` may be bought.
        bool accepts(qint64 credits) const;
        // The range's own bounds: step and minimum at least 1, maximum from
        // the minimum to 10,000, and a per-credit price of 1 cent up to
        // 10,000 cents divided by the maximum.
        bool hasValidRange() const;
        bool operator==(const Custom&) const = default;
    };

    std::vector<Pack> packs;
    std::optional<Custom> custom;
    bool requiresPro = false;
    std::optional<bool> available;
    std::optional<QString> reason;
    std::optional<QString> message;
    std::optional<BillingPriceDisplay> display;

    static constexpr qint64 largestCustomCredits = 10'000;
    static constexpr std::size_t mostDisplayAmounts = 10'000;
    static inline const QString defaultUnavailableMessage = QStringLiteral("Credit purchases are not available right now.");

    // Throws DecodingError.
    static BillingCreditPacks fromJson(const QJsonValue& value);

    bool pricesAreCurrent(const QDateTime& at) const;
    std::optional<qint64> presentedAmount(const Pack& pack, const QDateTime& at) const;
    std::optional<qint64> presentedCustomAmount(qint64 credits, const QDateTime& at) const;
    // The catalogue as a whole agrees with its price display.
    bool hasValidPriceDisplay() const;

    // The sentence shown when purchases are unavailable.
    static QString unavailableMessage(const std::optional<QString>& serviceMessage);

    bool operator==(const BillingCreditPacks&) const = default;
};

} // namespace vellora
