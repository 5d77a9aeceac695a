#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

namespace vellora {

// One page of the account's credit usage: figures now, the calendar month in
// UTC counted by settlement, and recent entries.
struct BillingUsage {
    struct Period {
        QString start;
        QString end;
        QString timeZone;
        QString basis;
        static Period fromJson(const QJsonValue& value);
        bool operator==(const Period&) const = default;
    };
    struct Credits {
        qint64 available = 0;
        qint64 reserved = 0;
        qint64 monthlyGrant = 0;
        static Credits fromJson(const QJsonValue& value);
        bool operator==(const Credits&) const = default;
    };
    struct Month {
        qint64 spentCredits = 0;
        qint64 talkCredits = 0;
        qint64 recordCredits = 0;
        qint64 otherCredits = 0;
        qint64 settledEntries = 0;
        static Month fromJson(const QJsonValue& value);
        bool operator==(const Month&) const = default;
    };
    struct Item {
        QString id;
        std::optional<QString> sessionId;
        QString kind;
        QString startedAt;
        std::optional<QString> settledAt;
        std::optional<double> durationSeconds;
        std::optional<qint64> credits;
        QString status;
        static Item fromJson(const QJsonValue& value);
        bool operator==(const Item&) const = default;
    };
    struct Recent {
        std::vector<Item> items;
        std::optional<QString> nextCursor;
        static Recent fromJson(const QJsonValue& value);
        bool operator==(const Recent&) const = default;
    };

    QString asOf;
    Period period;
    Credits credits;
    Month month;
    qint64 pendingEntries = 0;
    Recent recent;

    static constexpr int pageSize = 20;
    static constexpr qsizetype largestCursorBytes = 2048;

    // Throws DecodingError.
    static BillingUsage fromJson(const QJsonValue& value);

    // Whether the page is of the expected kind and consistent, given the
    // cursor it was fetched with.
    bool isConsistent(const std::optional<QString>& sentCursor) const;

    bool operator==(const BillingUsage&) const = default;
};

} // namespace vellora
