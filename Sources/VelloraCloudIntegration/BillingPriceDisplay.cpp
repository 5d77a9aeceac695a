/*
 * Decodes a price display and decides whether it may be used. The tests build on one another:
 * isSupported checks the record against itself, isCurrent adds the expiry seen from the caller's
 * moment, and allowsPurchase adds the available flag. Decoding does not judge the values, so an
 * unknown mode passes fromJson and is turned down only by isSupported.
 */
#include "VelloraCloudIntegration/BillingPriceDisplay.h"

#include "VelloraCloudIntegration/BillingJson.h"
#include "VelloraSupport/InternetDateTime.h"
#include "VelloraSupport/Utf8.h"

namespace vellora {

BillingPriceDisplay BillingPriceDisplay::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("display"));
    BillingPriceDisplay d;
    d.mode = record::string(o, QStringLiteral("mode"));
    d.available = record::boolean(o, QStringLiteral("available"));
    d.currency = record::string(o, QStringLiteral("currency"));
    d.taxIncluded = record::boolean(o, QStringLiteral("taxIncluded"));
    d.amountCents = record::optionalInteger(o, QStringLiteral("amountCents"));
    d.taxAmountCents = record::optionalInteger(o, QStringLiteral("taxAmountCents"));
    d.taxLabel = record::optionalString(o, QStringLiteral("taxLabel"));
    d.taxRatePercent = record::optionalString(o, QStringLiteral("taxRatePercent"));
    d.country = record::optionalString(o, QStringLiteral("country"));
    d.countryName = record::optionalString(o, QStringLiteral("countryName"));
    d.countrySource = record::optionalString(o, QStringLiteral("countrySource"));
    d.shortLabel = record::optionalString(o, QStringLiteral("shortLabel"));
    d.note = record::optionalString(o, QStringLiteral("note"));
    d.caption = record::optionalString(o, QStringLiteral("caption"));
    d.validUntil = record::string(o, QStringLiteral("validUntil"));
    return d;
}

// Parsed anew on each call from the stored text; none when the text is not a readable timestamp.
std::optional<QDateTime> BillingPriceDisplay::expiry() const { return InternetDateTime::parseServiceTimestamp(validUntil); }

bool BillingPriceDisplay::isSupported() const {
    static const QStringList modes{QStringLiteral("plus_tax"), QStringLiteral("inclusive"), QStringLiteral("all_in"),
                                   QStringLiteral("unavailable")};
    if (!modes.contains(mode)) return false;
    if (currency != QStringLiteral("usd")) return false;
    // Both flags must agree with the mode: "plus_tax" needs available true and taxIncluded false,
    // "inclusive" needs both true, and "unavailable" needs both false.
    if (available != (mode != QStringLiteral("unavailable"))) return false;
    if (taxIncluded != (mode == QStringLiteral("inclusive"))) return false;
    return expiry().has_value();
}

bool BillingPriceDisplay::isCurrent(const QDateTime& at) const {
    if (!isSupported()) return false;
    const auto until = expiry();
    // The end is exclusive: at the exact moment of validUntil the record is no longer current.
    return until && *until > at;
}

bool BillingPriceDisplay::allowsPurchase(const QDateTime& at) const { return isCurrent(at) && available; }

std::optional<QString> BillingPriceDisplay::boundedText(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    // Cut first, trimmed second: a text that opens with 500 spaces gives none, even if words
    // follow them.
    const QString bounded = utf8::prefixScalars(*text, 500).trimmed();
    if (bounded.isEmpty()) return std::nullopt;
    return bounded;
}

std::optional<QString> BillingPriceDisplay::regionHeader(const std::optional<QString>& regionIdentifier) {
    if (!regionIdentifier) return std::nullopt;
    // Two UTF-16 units that are both ASCII letters are exactly two UTF-8 bytes.
    if (regionIdentifier->size() != 2) return std::nullopt;
    // The ranges are spelled out because QChar::isLetter would also accept letters outside ASCII.
    // "us" gives "US"; "u1" gives none.
    for (const QChar c : *regionIdentifier) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))) return std::nullopt;
    }
    return regionIdentifier->toUpper();
}

} // namespace vellora
