/*
 * Decodes one page of credit usage and checks it as a whole. Each nested record is read by its own
 * fromJson, and an error at any depth leaves the caller without a page rather than with a partial
 * one. Decoding does not judge the values; isConsistent does so afterwards, given the cursor the
 * page was fetched with, so call it before relying on a decoded page.
 */
#include "VelloraCloudIntegration/BillingUsage.h"

#include "VelloraCloudIntegration/BillingJson.h"
#include "VelloraSupport/InternetDateTime.h"

#include <set>

namespace vellora {

BillingUsage::Period BillingUsage::Period::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("period"));
    return Period{record::string(o, QStringLiteral("start")), record::string(o, QStringLiteral("end")),
                  record::string(o, QStringLiteral("timeZone")), record::string(o, QStringLiteral("basis"))};
}

BillingUsage::Credits BillingUsage::Credits::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("credits"));
    return Credits{record::integer(o, QStringLiteral("available")), record::integer(o, QStringLiteral("reserved")),
                   record::integer(o, QStringLiteral("monthlyGrant"))};
}

BillingUsage::Month BillingUsage::Month::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("month"));
    // Five integers filled by position: their order must follow the members in the header, since
    // two swapped fields would still compile.
    return Month{record::integer(o, QStringLiteral("spentCredits")), record::integer(o, QStringLiteral("talkCredits")),
                 record::integer(o, QStringLiteral("recordCredits")), record::integer(o, QStringLiteral("otherCredits")),
                 record::integer(o, QStringLiteral("settledEntries"))};
}

BillingUsage::Item BillingUsage::Item::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("items"));
    // Also filled by position. An entry may lack its session, settlement time, duration or credits
    // without failing the page.
    return Item{record::string(o, QStringLiteral("id")),
                record::optionalString(o, QStringLiteral("sessionId")),
                record::string(o, QStringLiteral("kind")),
                record::string(o, QStringLiteral("startedAt")),
                record::optionalString(o, QStringLiteral("settledAt")),
                billing_json::optionalNumber(o, QStringLiteral("durationSeconds")),
                record::optionalInteger(o, QStringLiteral("credits")),
                record::string(o, QStringLiteral("status"))};
}

BillingUsage::Recent BillingUsage::Recent::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("recent"));
    return Recent{billing_json::records<Item>(o, QStringLiteral("items")),
                  record::optionalString(o, QStringLiteral("nextCursor"))};
}

BillingUsage BillingUsage::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value);
    return BillingUsage{record::string(o, QStringLiteral("asOf")),
                        Period::fromJson(record::object(o, QStringLiteral("period"))),
                        Credits::fromJson(record::object(o, QStringLiteral("credits"))),
                        Month::fromJson(record::object(o, QStringLiteral("month"))),
                        record::integer(o, QStringLiteral("pendingEntries")),
                        Recent::fromJson(record::object(o, QStringLiteral("recent")))};
}

// Stops at the first broken rule and does not tell which one it was. One bad entry rejects the
// whole page.
bool BillingUsage::isConsistent(const std::optional<QString>& sentCursor) const {
    if (period.timeZone != QStringLiteral("UTC") || period.basis != QStringLiteral("settled_at")) return false;
    if (!InternetDateTime::parseServiceTimestamp(period.start) || !InternetDateTime::parseServiceTimestamp(period.end))
        return false;
    if (credits.available < 0 || credits.reserved < 0 || month.spentCredits < 0) return false;
    // A full page of 20 entries passes, 21 do not.
    if (recent.items.size() > static_cast<std::size_t>(pageSize)) return false;
    // A next cursor equal to the one just sent would make a caller that follows it fetch the same
    // page forever. If none was sent, there is nothing to compare.
    if (recent.nextCursor && sentCursor && *recent.nextCursor == *sentCursor) return false;
    std::set<QString> ids;
    for (const Item& item : recent.items)
        if (!ids.insert(item.id).second) return false;
    static const QStringList statuses{QStringLiteral("pending"), QStringLiteral("settled"), QStringLiteral("released")};
    for (const Item& item : recent.items) {
        if (!statuses.contains(item.status)) return false;
        // Missing credits are accepted, and so is zero; only a negative amount is refused.
        if (item.credits && *item.credits < 0) return false;
    }
    return true;
}

} // namespace vellora
