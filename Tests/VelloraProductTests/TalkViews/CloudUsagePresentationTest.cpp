/*
 * Checks the wording CloudUsagePresentation gives to cloud usage: one row per billed item, the
 * monthly totals, the credit balances and the message for a failed load. The row checks are table
 * driven: a helper builds the input, each case pairs it with the expected text, and one
 * parameterised test compares the two. The remaining tests call the presentation functions
 * directly on small hand-filled values and share no state.
 */
#include "VelloraProduct/Presenters/TalkViews/CloudUsagePresentation.h"

#include "TestCases.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace vellora::test {
namespace {

// Credits have no default, so each case must choose between a number and none: 0 and nullopt lead
// to different text.
BillingUsage::Item item(const char* id, const char* kind, const char* status, std::optional<qint64> credits,
                        std::optional<double> duration = std::nullopt) {
    BillingUsage::Item i;
    i.id = QString::fromUtf8(id);
    i.kind = QString::fromUtf8(kind);
    i.status = QString::fromUtf8(status);
    i.credits = credits;
    i.durationSeconds = duration;
    i.startedAt = QStringLiteral("2020-03-04T09:30:00Z");
    return i;
}

struct RowCase : NamedCase {
    BillingUsage::Item item;
    const char* title;
    const char* value;
    bool hasDuration;
};

class CloudUsageRowTable : public ::testing::TestWithParam<RowCase> {};

TEST_P(CloudUsageRowTable, TitlesAndValuesFollowKindAndStatus) {
    const RowCase& row = GetParam();
    // A fixed current time keeps the rows independent of the day the test runs.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-06-01T12:00:00Z"), Qt::ISODate);
    const CloudUsageRow shown = CloudUsagePresentation::row(row.item, now);
    EXPECT_EQ(shown.id, row.item.id);
    EXPECT_EQ(shown.title, QString::fromUtf8(row.title));
    EXPECT_EQ(shown.value, QString::fromUtf8(row.value));
    EXPECT_FALSE(shown.detail.isEmpty());
    // The separator stands in the detail only when the item has a duration. 65 seconds is one
    // minute and five seconds, hence the 01:05 at the end.
    EXPECT_EQ(shown.detail.contains(QStringLiteral(" \u00b7 ")), row.hasDuration) << shown.detail.toStdString();
    if (row.hasDuration) {
        EXPECT_TRUE(shown.detail.endsWith(QStringLiteral(" \u00b7 01:05")));
    }
}

// Status is weighed before credits: a pending item with 50 credits reads Settling and a released
// one Returned, with no number. A settled item shows its number, 0 included, and Not available
// without one. Kinds match by exact case, so "Talk" falls under Other.
INSTANTIATE_TEST_SUITE_P(
    Rows, CloudUsageRowTable,
    ::testing::Values(RowCase{{"talk"}, item("a", "talk", "settled", 1234, 65), "Talk", "1,234 credits", true},
                      RowCase{{"record"}, item("b", "record", "settled", 7), "Record", "7 credits", false},
                      RowCase{{"agent"}, item("c", "agent", "settled", 0), "Agent", "0 credits", false},
                      RowCase{{"capitalKindIsOther"}, item("d", "Talk", "settled", 3), "Other", "3 credits", false},
                      RowCase{{"pendingWithCredits"}, item("e", "talk", "pending", 50, 65), "Talk", "Settling", true},
                      RowCase{{"released"}, item("f", "record", "released", 50), "Record", "Returned", false},
                      RowCase{{"noCredits"}, item("g", "talk", "settled", std::nullopt), "Talk", "Not available", false}),
    caseName);

// The Other row is left out at zero and comes last from one credit on. The unit text stays
// "credits" for one as well.
TEST(CloudUsageMonth, OtherShowsFromOneCredit) {
    BillingUsage::Month month{120, 100, 20, 0, 3};
    QList<CloudUsageMonthRow> rows = CloudUsagePresentation::monthRows(month);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).value, QStringLiteral("120 credits"));
    month.otherCredits = 1;
    rows = CloudUsagePresentation::monthRows(month);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(3).title, QStringLiteral("Other"));
    EXPECT_EQ(rows.at(3).value, QStringLiteral("1 credits"));
}

// Each figure comes from the usage listing when there is one, even if billing holds a larger
// number (30 against 5000). Without a listing billing is used, and a figure it lacks reads Not
// available, not 0.
TEST(CloudUsageCredits, TheListingWinsAndBillingFillsIn) {
    BillingStatus billing;
    billing.credits.balance = 5000;
    BillingUsage usage;
    usage.credits.available = 30;
    usage.credits.reserved = 2;
    EXPECT_EQ(CloudUsagePresentation::available(usage, billing), QStringLiteral("30 credits"));
    EXPECT_EQ(CloudUsagePresentation::inUse(usage, billing), QStringLiteral("2 credits"));
    EXPECT_EQ(CloudUsagePresentation::available(std::nullopt, billing), QStringLiteral("5,000 credits"));
    EXPECT_EQ(CloudUsagePresentation::inUse(std::nullopt, billing), QStringLiteral("Not available"));
    billing.credits.reserved = 12;
    EXPECT_EQ(CloudUsagePresentation::inUse(std::nullopt, billing), QStringLiteral("12 credits"));
    EXPECT_EQ(CloudUsagePresentation::available(std::nullopt, std::nullopt), QStringLiteral("Not available"));
}

// Only 404 has its own message here; 0 gets the same general one as 500.
TEST(CloudUsageProblem, A404SaysTheServiceHasNoDetailsYet) {
    EXPECT_EQ(CloudUsagePresentation::problem(404), CloudUsagePresentation::notAvailableYet);
    EXPECT_EQ(CloudUsagePresentation::problem(500), CloudUsagePresentation::couldNotLoad);
    EXPECT_EQ(CloudUsagePresentation::problem(0), CloudUsagePresentation::couldNotLoad);
}

} // namespace
} // namespace vellora::test
