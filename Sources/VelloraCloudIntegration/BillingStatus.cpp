/*
 * Decodes the account's billing status and settles how the offer's price is shown. For a given
 * moment, presentedAmount gives the cents or none, and requiresPriceRefresh tells whether none
 * means a stale or unusable record or an offer that is simply not purchasable. Callers should pass
 * both the same moment, or the two answers may disagree around the expiry.
 */
#include "VelloraCloudIntegration/BillingStatus.h"

#include "VelloraCloudIntegration/BillingJson.h"

namespace vellora {

BillingStatus::Credits BillingStatus::Credits::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("credits"));
    return Credits{record::integer(o, QStringLiteral("balance")), record::integer(o, QStringLiteral("monthlyGrant")),
                   record::optionalInteger(o, QStringLiteral("reserved"))};
}

BillingStatus::Subscription BillingStatus::Subscription::fromJson(const QJsonValue& value) {
    return Subscription{record::string(record::object(value, QStringLiteral("subscription")), QStringLiteral("status"))};
}

BillingStatus::Offer BillingStatus::Offer::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("offer"));
    return Offer{record::string(o, QStringLiteral("plan")),
                 record::string(o, QStringLiteral("name")),
                 record::integer(o, QStringLiteral("amountCents")),
                 record::string(o, QStringLiteral("currency")),
                 record::string(o, QStringLiteral("interval")),
                 record::integer(o, QStringLiteral("monthlyCredits")),
                 billing_json::optionalRecord<BillingPriceDisplay>(o, QStringLiteral("display"))};
}

std::optional<qint64> BillingStatus::Offer::presentedAmount(const QDateTime& at) const {
    // Without a display record the base price stands, with no expiry and no range check.
    if (!display) return amountCents;
    const BillingPriceDisplay& d = *display;
    if (!d.isSupported()) return std::nullopt;
    const auto until = d.expiry();
    if (!until || !(*until > at) || !d.available) return std::nullopt;
    if (d.currency != currency || !d.amountCents) return std::nullopt;
    const qint64 shown = *d.amountCents;
    // Both bounds are allowed: 1 and 1,000,000 cents pass, 0 and 1,000,001 do not.
    if (shown < BillingPriceDisplay::smallestAmountCents || shown > BillingPriceDisplay::largestAmountCents) return std::nullopt;
    // With a base price of 1000, a shown 900 is refused in every mode, 1200 passes only as
    // "inclusive", and 1000 passes in each purchasable mode.
    if (shown < amountCents) return std::nullopt;
    // Only a tax-inclusive price may be above the base price.
    if (d.mode != QStringLiteral("inclusive") && shown != amountCents) return std::nullopt;
    return shown;
}

bool BillingStatus::Offer::requiresPriceRefresh(const QDateTime& at) const {
    if (!display) return false;
    if (!display->isSupported()) return true;
    const auto until = display->expiry();
    if (!until || !(*until > at)) return true;
    // A current, purchasable record still calls for a refresh when its amount was turned down, for
    // example because amountCents is missing or the currencies differ.
    if (display->available) return !presentedAmount(at).has_value();
    return false; // shown as not purchasable, not as stale
}

// The subscription and the offer may be absent or null, but once present, an error in either fails
// the whole status.
BillingStatus BillingStatus::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value);
    return BillingStatus{record::string(o, QStringLiteral("plan")),
                         Credits::fromJson(record::object(o, QStringLiteral("credits"))),
                         billing_json::optionalRecord<Subscription>(o, QStringLiteral("subscription")),
                         billing_json::optionalRecord<Offer>(o, QStringLiteral("offer"))};
}

bool BillingStatus::offersUpgrade() const {
    if (plan != QStringLiteral("free")) return false;
    // A missing subscription gives a null string, which equals none of the three statuses below,
    // so a free account without one gets the offer.
    const QString status = subscription ? subscription->status : QString();
    return status != QStringLiteral("active") && status != QStringLiteral("trialing") && status != QStringLiteral("past_due");
}

} // namespace vellora
