#pragma once

#include "VelloraCloudIntegration/BillingStatus.h"
#include "VelloraCloudIntegration/BillingUsage.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace vellora {

// One billed session of the usage list: title, date and duration, and what
// it cost.
struct CloudUsageRow {
    Q_GADGET
    QML_VALUE_TYPE(cloudUsageRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QString value MEMBER value)

public:
    QString id{};
    QString title{};
    QString detail{};
    QString value{};
    friend bool operator==(const CloudUsageRow&, const CloudUsageRow&) = default;
};

// A line of the month's spending: "Total", "Talk", "Record" or "Other" and
// its credits.
struct CloudUsageMonthRow {
    Q_GADGET
    QML_VALUE_TYPE(cloudUsageMonthRow)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString value MEMBER value)

public:
    QString title{};
    QString value{};
    friend bool operator==(const CloudUsageMonthRow&, const CloudUsageMonthRow&) = default;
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
// The month's rows; "Other" only when something else was spent.
QList<CloudUsageMonthRow> monthRows(const BillingUsage::Month& month);
// The sentence of a failed page request.
QString problem(qint64 status);
// Whether a next page belongs to the listing: it was asked for with a
// cursor not loaded before, in the first page's billing period, and
// repeats no listed item.
bool fits(const std::optional<QString>& cursor, const QSet<QString>& visited, const std::optional<BillingUsage>& first,
          const BillingUsage& page, const std::vector<BillingUsage::Item>& listed);

} // namespace CloudUsagePresentation

} // namespace vellora
