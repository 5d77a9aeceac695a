/*
 * Turns billing data into the texts and rows of the usage pane and decides whether a further page
 * may join the listing. The functions keep no state: each result follows from the arguments, with
 * the current time passed in as well. Credit amounts go through TalkSettingsPresentation::credits,
 * so they share one format.
 */
#include "VelloraProduct/Presenters/TalkViews/CloudUsagePresentation.h"

#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Presenters/TalkViews/TalkSettingsPresentation.h"
#include "VelloraProduct/Presenters/Window/ShortDate.h"

namespace vellora {

namespace CloudUsagePresentation {

namespace {

// A kind not named here still gets a row, titled "Other".
QString titleOf(const QString& kind) {
    if (kind == QLatin1String("talk")) return QStringLiteral("Talk");
    if (kind == QLatin1String("record")) return QStringLiteral("Record");
    if (kind == QLatin1String("agent")) return QStringLiteral("Agent");
    return QStringLiteral("Other");
}

// A pending or released item shows a word instead of its amount; any other status shows the
// credits.
QString valueOf(const BillingUsage::Item& item) {
    if (item.status == QLatin1String("pending")) return QStringLiteral("Settling");
    if (item.status == QLatin1String("released")) return QStringLiteral("Returned");
    return TalkSettingsPresentation::credits(item.credits);
}

CloudUsageMonthRow monthRow(const QString& title, qint64 credits) { return {title, TalkSettingsPresentation::credits(credits)}; }

} // namespace

CloudUsageRow row(const BillingUsage::Item& item, const QDateTime& now) {
    QString detail = VLDate::shortDate(item.startedAt, now);
    // An item without a duration shows the date alone, with no separator.
    if (item.durationSeconds) detail += QStringLiteral(" \u00b7 ") + CloudTalkModel::clock(*item.durationSeconds);
    return {item.id, titleOf(item.kind), detail, valueOf(item)};
}

// With neither source the formatter is given an empty optional, so it also decides the text for an
// unknown amount.
QString available(const std::optional<BillingUsage>& usage, const std::optional<BillingStatus>& billing) {
    if (usage) return TalkSettingsPresentation::credits(usage->credits.available);
    if (billing) return TalkSettingsPresentation::credits(billing->credits.balance);
    return TalkSettingsPresentation::credits(std::nullopt);
}

QString inUse(const std::optional<BillingUsage>& usage, const std::optional<BillingStatus>& billing) {
    if (usage) return TalkSettingsPresentation::credits(usage->credits.reserved);
    return TalkSettingsPresentation::credits(billing ? billing->credits.reserved : std::nullopt);
}

QList<CloudUsageMonthRow> monthRows(const BillingUsage::Month& month) {
    QList<CloudUsageMonthRow> rows{monthRow(QStringLiteral("Total"), month.spentCredits),
                                   monthRow(QStringLiteral("Talk"), month.talkCredits),
                                   monthRow(QStringLiteral("Record"), month.recordCredits)};
    if (month.otherCredits >= 1) rows.append(monthRow(QStringLiteral("Other"), month.otherCredits));
    return rows;
}

QString problem(qint64 status) { return status == 404 ? notAvailableYet : couldNotLoad; }

// A page is accepted or refused whole. With items a and b listed, a page of b and c is refused
// because b would appear twice.
bool fits(const std::optional<QString>& cursor, const QSet<QString>& visited, const std::optional<BillingUsage>& first,
          const BillingUsage& page, const std::vector<BillingUsage::Item>& listed) {
    if (!cursor || visited.contains(*cursor) || !first) return false;
    // A different period start means the month's figures of the first page no longer describe this
    // page.
    if (page.period.start != first->period.start) return false;
    QSet<QString> ids;
    for (const BillingUsage::Item& item : listed) ids.insert(item.id);
    for (const BillingUsage::Item& item : page.recent.items)
        if (ids.contains(item.id)) return false;
    return true;
}

} // namespace CloudUsagePresentation

} // namespace vellora
