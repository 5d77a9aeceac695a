/*
 * Decodes the credit offer, checks it for consistency and works out the price to show. Decoding
 * tests only the shape; hasValidRange and hasValidPriceDisplay test the values and should pass
 * before the amounts are relied on. The presented amounts then depend on the time given, since a
 * price display may not allow a purchase at that moment.
 */
#include "VelloraCloudIntegration/BillingCreditPacks.h"

#include "VelloraCloudIntegration/BillingJson.h"

namespace vellora {

BillingCreditPacks::Pack BillingCreditPacks::Pack::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("packs"));
    return Pack{record::string(o, QStringLiteral("id")), record::integer(o, QStringLiteral("credits")),
                record::integer(o, QStringLiteral("amountCents")), record::string(o, QStringLiteral("currency")),
                record::optionalInteger(o, QStringLiteral("displayAmountCents"))};
}

BillingCreditPacks::Custom::DisplayAmount BillingCreditPacks::Custom::DisplayAmount::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("displayAmounts"));
    return DisplayAmount{record::integer(o, QStringLiteral("credits")), record::integer(o, QStringLiteral("displayAmountCents"))};
}

BillingCreditPacks::Custom BillingCreditPacks::Custom::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("custom"));
    return Custom{record::integer(o, QStringLiteral("minCredits")),
                  record::integer(o, QStringLiteral("maxCredits")),
                  record::integer(o, QStringLiteral("stepCredits")),
                  record::integer(o, QStringLiteral("amountCentsPerCredit")),
                  record::string(o, QStringLiteral("currency")),
                  billing_json::optionalRecords<DisplayAmount>(o, QStringLiteral("displayAmounts"))};
}

// Steps count from minCredits, not from zero: with 50 to 100 in steps of 20, the amounts 50, 70
// and 90 are accepted but 60 and 100 are not. Testing stepCredits first keeps the remainder from
// dividing by zero.
bool BillingCreditPacks::Custom::accepts(qint64 credits) const {
    return stepCredits >= 1 && credits >= minCredits && credits <= maxCredits && (credits - minCredits) % stepCredits == 0;
}

// The last test bounds the dearest purchase to 10,000 cents without multiplying: for maxCredits 30
// the limit is 10,000 / 30 = 333, and 30 * 333 = 9,990. The earlier tests make maxCredits at least
// 1, so the division is defined.
bool BillingCreditPacks::Custom::hasValidRange() const {
    return stepCredits >= 1 && minCredits >= 1 && maxCredits >= minCredits && maxCredits <= largestCustomCredits
           && amountCentsPerCredit >= 1 && amountCentsPerCredit <= 10'000 / maxCredits;
}

BillingCreditPacks BillingCreditPacks::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value);
    return BillingCreditPacks{billing_json::records<Pack>(o, QStringLiteral("packs")),
                              billing_json::optionalRecord<Custom>(o, QStringLiteral("custom")),
                              record::boolean(o, QStringLiteral("requiresPro")),
                              billing_json::optionalBoolean(o, QStringLiteral("available")),
                              record::optionalString(o, QStringLiteral("reason")),
                              record::optionalString(o, QStringLiteral("message")),
                              billing_json::optionalRecord<BillingPriceDisplay>(o, QStringLiteral("display"))};
}

bool BillingCreditPacks::pricesAreCurrent(const QDateTime& at) const { return !display || display->isCurrent(at); }

// Without a display the charged amount is shown. With one, the display amount is used only while a
// purchase is allowed; an empty result means there is no price to show, not a price of zero.
std::optional<qint64> BillingCreditPacks::presentedAmount(const Pack& pack, const QDateTime& at) const {
    if (!display) return pack.amountCents;
    if (display->allowsPurchase(at)) return pack.displayAmountCents;
    return std::nullopt;
}

std::optional<qint64> BillingCreditPacks::presentedCustomAmount(qint64 credits, const QDateTime& at) const {
    if (!custom || !custom->accepts(credits)) return std::nullopt;
    if (!display) {
        qint64 product = 0;
        // This method does not call hasValidRange itself, so a product too large for qint64 gives
        // no amount instead of overflowing.
        if (__builtin_mul_overflow(credits, custom->amountCentsPerCredit, &product)) return std::nullopt;
        return product;
    }
    if (!display->allowsPurchase(at) || !custom->displayAmounts) return std::nullopt;
    // With a display the price is looked up and never computed, so credits without an entry have
    // no price.
    for (const auto& entry : *custom->displayAmounts)
        if (entry.credits == credits) return entry.displayAmountCents;
    return std::nullopt;
}

bool BillingCreditPacks::hasValidPriceDisplay() const {
    if (!display) return true;
    const BillingPriceDisplay& d = *display;
    if (!d.isSupported()) return false;
    // An unavailable display is valid only if the catalogue says so too: available must be present
    // and false, with nothing on offer.
    if (!d.available) return available.has_value() && !*available && packs.empty() && !custom;
    if (available && !*available) return false;
    const bool inclusive = d.mode == QStringLiteral("inclusive");
    for (const Pack& pack : packs) {
        if (!pack.displayAmountCents || pack.currency != d.currency) return false;
        const qint64 shown = *pack.displayAmountCents;
        if (shown < BillingPriceDisplay::smallestAmountCents || shown > BillingPriceDisplay::largestAmountCents) return false;
        // The shown price may never be below the charged one, and may exceed it only in inclusive
        // mode: for a charge of 1,000, 1,190 passes only there and 990 nowhere.
        if (shown < pack.amountCents || (!inclusive && shown != pack.amountCents)) return false;
    }
    if (!custom) return true;
    const Custom& c = *custom;
    if (!c.hasValidRange() || c.currency != d.currency || !c.displayAmounts) return false;
    const auto& entries = *c.displayAmounts;
    if (entries.size() > mostDisplayAmounts) return false;
    // One entry is needed for each amount that accepts() allows: 50 to 100 in steps of 20 gives 50
    // / 20 + 1 = 3. hasValidRange has already ruled out a zero step.
    if (static_cast<qint64>(entries.size()) != (c.maxCredits - c.minCredits) / c.stepCredits + 1) return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const qint64 credits = c.minCredits + static_cast<qint64>(i) * c.stepCredits;
        const qint64 base = credits * c.amountCentsPerCredit; // at most 10,000 by the bounds above
        // Entry i must hold exactly the i-th amount, so gaps, duplicates and a different order are
        // all refused.
        if (entries[i].credits != credits) return false;
        if (entries[i].displayAmountCents > BillingPriceDisplay::largestAmountCents || entries[i].displayAmountCents < base)
            return false;
        if (!inclusive && entries[i].displayAmountCents != base) return false;
    }
    return true;
}

// Falls back to the default message when boundedText yields no value for the service's text.
QString BillingCreditPacks::unavailableMessage(const std::optional<QString>& serviceMessage) {
    return BillingPriceDisplay::boundedText(serviceMessage.value_or(QString())).value_or(defaultUnavailableMessage);
}

} // namespace vellora
