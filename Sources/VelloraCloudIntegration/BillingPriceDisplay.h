#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace vellora {

// How the service says a price must be presented to this customer (with tax
// added, tax included, all-in, or not purchasable), and until when that
// holds. A price is shown only while its record is supported and current;
// otherwise callers show refreshMessage. Pure rules; callers pass the moment.
struct BillingPriceDisplay {
    QString mode;
    bool available = false;
    QString currency;
    bool taxIncluded = false;
    std::optional<qint64> amountCents;
    std::optional<qint64> taxAmountCents;
    std::optional<QString> taxLabel;
    std::optional<QString> taxRatePercent;
    std::optional<QString> country;
    std::optional<QString> countryName;
    std::optional<QString> countrySource;
    std::optional<QString> shortLabel;
    std::optional<QString> note;
    std::optional<QString> caption;
    QString validUntil;

    static inline const QString refreshMessage = QStringLiteral("Refresh to see the current price.");
    static constexpr qint64 smallestAmountCents = 1;
    static constexpr qint64 largestAmountCents = 1'000'000;

    // Throws DecodingError.
    static BillingPriceDisplay fromJson(const QJsonValue& value);

    std::optional<QDateTime> expiry() const;
    bool isSupported() const;
    bool isCurrent(const QDateTime& at) const;
    bool allowsPurchase(const QDateTime& at) const;

    // The first 500 Unicode scalars, trimmed; none when nothing is left.
    static std::optional<QString> boundedText(const std::optional<QString>& text);

    // The region header for a locale's region identifier: the identifier
    // upper-cased when it is exactly two ASCII letters, otherwise none
    // (numeric areas such as "001", three-letter codes, no region).
    static std::optional<QString> regionHeader(const std::optional<QString>& regionIdentifier);

    bool operator==(const BillingPriceDisplay&) const = default;
};

} // namespace vellora
