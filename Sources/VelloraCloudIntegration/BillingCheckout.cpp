/*
 * Decodes the replies about payment pages, account deletion and credit checkouts. Addresses are
 * only tested for being URLs here; ProductService checks scheme and host before it returns them.
 */
#include "VelloraCloudIntegration/BillingCheckout.h"

#include "VelloraSupport/RecordJson.h"
#include "VelloraSupport/UrlParts.h"

namespace vellora {
namespace {
// Returns the text as received, not a normalised form, so later checks see exactly what the
// service sent.
QString urlText(const QJsonObject& object, const QString& key) {
    const QString text = record::string(object, key);
    // Empty text is refused by its own test, whatever split makes of it.
    if (!UrlParts::split(text) || text.isEmpty()) throw DecodingError::dataCorrupted(key + QStringLiteral(" is not a URL"));
    return text;
}
} // namespace

BrowserDestination BrowserDestination::fromJson(const QJsonValue& value) {
    return BrowserDestination{urlText(record::object(value), QStringLiteral("url"))};
}

DeletionRequest DeletionRequest::fromJson(const QJsonValue& value) {
    return DeletionRequest{record::boolean(record::object(value), QStringLiteral("scheduled"))};
}

BillingCreditCheckout BillingCreditCheckout::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value);
    std::optional<QString> url;
    // A missing or null address gives an empty optional, but one that is present must be a URL or
    // the whole reply is refused.
    if (o.contains(QStringLiteral("url")) && !o.value(QStringLiteral("url")).isNull()) url = urlText(o, QStringLiteral("url"));
    return BillingCreditCheckout{record::string(o, QStringLiteral("id")), url, record::string(o, QStringLiteral("status"))};
}

// Only id and status are required; the purchase details may be absent, so callers must test each
// before use.
BillingCreditCheckoutStatus BillingCreditCheckoutStatus::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value);
    return BillingCreditCheckoutStatus{record::string(o, QStringLiteral("id")),
                                       record::string(o, QStringLiteral("status")),
                                       record::optionalString(o, QStringLiteral("kind")),
                                       record::optionalInteger(o, QStringLiteral("credits")),
                                       record::optionalInteger(o, QStringLiteral("amountCents")),
                                       record::optionalString(o, QStringLiteral("currency")),
                                       record::optionalInteger(o, QStringLiteral("revokedCredits"))};
}

} // namespace vellora
