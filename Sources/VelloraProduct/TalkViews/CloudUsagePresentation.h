#pragma once

#include "VelloraCloudIntegration/BillingStatus.h"
#include "VelloraCloudIntegration/BillingUsage.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace vellora {

// One billed session of the usage list: title, date and duration, and what
// it cost.
struct CloudUsageRow {
    QString id;
    QString title;
    QString detail;
    QString value;
    QVariantMap toMap() const;
    friend bool operator==(const CloudUsageRow&, const CloudUsageRow&) = default;
};

namespace CloudUsagePresentation {

inline const QString changedWhileLoading = QStringLiteral("Usage changed while loading. Refresh to start again.");
inline const QString notAvailableYet = QStringLiteral("Detailed usage is not available from the service yet.");
inline const QString couldNotLoad = QStringLiteral("Could not load usage. Refresh to try again.");

CloudUsageRow row(const BillingUsage::Item& item, const QDateTime& now);
// "Available" and "In use" of the credits section: the listing's first
// page, else (while nothing is listed) the billing status.
QString available(const std::optional<BillingUsage>& usage, const std::optional<BillingStatus>& billing);
QString inUse(const std::optional<BillingUsage>& usage, const std::optional<BillingStatus>& billing);
// The month's rows {title, value}; "Other" only when something else was spent.
QVariantList monthRows(const BillingUsage::Month& month);
// The sentence of a failed page request.
QString problem(qint64 status);
// Whether a next page belongs to the listing: it was asked for with a
// cursor not loaded before, in the first page's billing period, and
// repeats no listed item.
bool fits(const std::optional<QString>& cursor, const QSet<QString>& visited, const std::optional<BillingUsage>& first,
          const BillingUsage& page, const std::vector<BillingUsage::Item>& listed);

} // namespace CloudUsagePresentation

} // namespace vellora
