/*
 * Decides, case by case, when a price record from the service may be shown and which amount then
 * appears for an upgrade offer or a custom credit purchase. display() builds a record from a few
 * arguments, and the tables run such records through isSupported(), presentedAmount() and
 * requiresPriceRefresh(). Calls that depend on time get a fixed moment instead of the clock. The
 * later tests cover credit catalogues, the rule for offering an upgrade and the decoding of the
 * billing status.
 */
#include "VelloraCloudIntegration/BillingCreditPacks.h"
#include "TestCases.h"
#include "VelloraCloudIntegration/BillingStatus.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vellora;

namespace {

// Stands in for the current time: the default expiry in 2030 lies after it and the one in the
// "expired" row before it, whenever the tests run.
const QDateTime moment = QDateTime(QDate(2029, 6, 1), QTime(12, 0), Qt::UTC);

// The defaults are a readable expiry and a lower-case currency, so a row spells out just what it
// varies. The expiry stays text, which lets a row pass one that cannot be read; `{}` as the amount
// means the record carries none.
BillingPriceDisplay display(const QString& mode, bool available, bool taxIncluded, std::optional<qint64> amount = std::nullopt,
                            const QString& validUntil = QStringLiteral("2030-01-01T00:00:00Z"),
                            const QString& currency = QStringLiteral("usd")) {
    BillingPriceDisplay d;
    d.mode = mode;
    d.available = available;
    d.taxIncluded = taxIncluded;
    d.amountCents = amount;
    d.validUntil = validUntil;
    d.currency = currency;
    return d;
}

struct SupportCase : vellora::test::NamedCase {
    BillingPriceDisplay record;
    bool supported;
};

class PriceDisplaySupport : public ::testing::TestWithParam<SupportCase> {};

TEST_P(PriceDisplaySupport, AcceptsOnlySelfConsistentRecordsWithAReadableExpiry) {
    EXPECT_EQ(GetParam().record.isSupported(), GetParam().supported);
}

// Mode and currency are compared with case. The flags have to fit the mode: "unavailable" goes
// with available = false, "inclusive" with tax included, "all_in" without that flag. The expiry
// needs a 'T' and a zone, either Z or an offset, and may have fractions of a second; a bare date,
// a missing zone or a trailing line feed makes the whole record unsupported.
INSTANTIATE_TEST_SUITE_P(
    Cases, PriceDisplaySupport,
    ::testing::Values(
        SupportCase{"plusTax", display(QStringLiteral("plus_tax"), true, false), true},
        SupportCase{"modeInCapitals", display(QStringLiteral("PLUS_TAX"), true, false), false},
        SupportCase{
            "currencyInCapitals",
            display(QStringLiteral("plus_tax"), true, false, {}, QStringLiteral("2030-01-01T00:00:00Z"), QStringLiteral("USD")),
            false},
        SupportCase{"unavailableButAvailable", display(QStringLiteral("unavailable"), true, false), false},
        SupportCase{"unavailable", display(QStringLiteral("unavailable"), false, false), true},
        SupportCase{"inclusiveWithoutTax", display(QStringLiteral("inclusive"), true, false), false},
        SupportCase{"allInWithTax", display(QStringLiteral("all_in"), true, true), false},
        SupportCase{"fractionalExpiry",
                    display(QStringLiteral("all_in"), true, false, {}, QStringLiteral("2030-01-01T00:00:00.123Z")), true},
        SupportCase{"offsetExpiry",
                    display(QStringLiteral("all_in"), true, false, {}, QStringLiteral("2030-01-01T00:00:00+02:00")), true},
        SupportCase{"bareDate", display(QStringLiteral("all_in"), true, false, {}, QStringLiteral("2030-01-01")), false},
        SupportCase{"noZone", display(QStringLiteral("all_in"), true, false, {}, QStringLiteral("2030-01-01T00:00:00")), false},
        SupportCase{"blankForT", display(QStringLiteral("all_in"), true, false, {}, QStringLiteral("2030-01-01 00:00:00Z")),
                    false},
        SupportCase{"trailingLineFeed",
                    display(QStringLiteral("all_in"), true, false, {}, QStringLiteral("2030-01-01T00:00:00Z\n")), false}),
    vellora::test::caseName);

// The expiry itself is already too late: at 12:00:00 the record has lapsed, one second earlier it
// still holds.
TEST(PriceDisplay, IsNoLongerCurrentAtItsExpiry) {
    const auto record = display(QStringLiteral("all_in"), true, false, {}, QStringLiteral("2029-06-01T12:00:00Z"));
    EXPECT_FALSE(record.isCurrent(moment));
    EXPECT_TRUE(record.isCurrent(moment.addSecs(-1)));
}

TEST(PriceDisplay, BoundsFreeTexts) {
    EXPECT_FALSE(BillingPriceDisplay::boundedText(QStringLiteral("  \n")).has_value());
    EXPECT_FALSE(BillingPriceDisplay::boundedText(std::nullopt).has_value());
    // Overlong text is cut to 500 characters, not refused; blank or absent text gives no value at
    // all.
    EXPECT_EQ(BillingPriceDisplay::boundedText(QString(600, QLatin1Char('a')))->size(), 500);
    EXPECT_EQ(BillingPriceDisplay::boundedText(QStringLiteral("  word ")).value(), QStringLiteral("word"));
    // A region is two letters and is put in capitals. The numeric "001" and a single letter give
    // no header.
    EXPECT_EQ(BillingPriceDisplay::regionHeader(QStringLiteral("de")).value(), QStringLiteral("DE"));
    EXPECT_FALSE(BillingPriceDisplay::regionHeader(QStringLiteral("001")).has_value());
    EXPECT_FALSE(BillingPriceDisplay::regionHeader(QStringLiteral("D")).has_value());
}

// `presented` without a value means that no amount may be shown; `refresh` says whether a new
// price has to be fetched.
struct OfferCase : vellora::test::NamedCase {
    std::optional<BillingPriceDisplay> record;
    std::optional<qint64> presented;
    bool refresh;
};

class OfferPrice : public ::testing::TestWithParam<OfferCase> {};

TEST_P(OfferPrice, PresentsOnlyAConsistentAmount) {
    BillingStatus::Offer offer;
    // Base price for the whole table, which the amounts in the rows are to be read against.
    offer.amountCents = 1000;
    offer.currency = QStringLiteral("usd");
    offer.display = GetParam().record;
    EXPECT_EQ(offer.presentedAmount(moment), GetParam().presented);
    EXPECT_EQ(offer.requiresPriceRefresh(moment), GetParam().refresh);
}

// With tax included the record may exceed the base price, so 1190 is shown in place of 1000. A
// "plus_tax" record of 1190 contradicts the base and shows nothing. Zero, 1'000'001, an expired
// record and an unsupported mode are refused as well, and each asks for a refresh. An
// "unavailable" record shows nothing either but asks for none, since it is a valid answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfferPrice,
    ::testing::Values(OfferCase{"noRecord", std::nullopt, 1000, false},
                      OfferCase{"inclusiveAbove", display(QStringLiteral("inclusive"), true, true, 1190), 1190, false},
                      OfferCase{"plusTaxAbove", display(QStringLiteral("plus_tax"), true, false, 1190), std::nullopt, true},
                      OfferCase{"allInEqual", display(QStringLiteral("all_in"), true, false, 1000), 1000, false},
                      OfferCase{"zero", display(QStringLiteral("inclusive"), true, true, 0), std::nullopt, true},
                      OfferCase{"aboveLimit", display(QStringLiteral("inclusive"), true, true, 1'000'001), std::nullopt, true},
                      OfferCase{"expired",
                                display(QStringLiteral("all_in"), true, false, 1000, QStringLiteral("2020-01-01T00:00:00Z")),
                                std::nullopt, true},
                      OfferCase{"unavailable", display(QStringLiteral("unavailable"), false, false, 1000), std::nullopt, false},
                      OfferCase{"unsupported", display(QStringLiteral("ALL_IN"), true, false, 1000), std::nullopt, true}),
    vellora::test::caseName);

// Zero is refused when it comes from a record, as the "zero" row shows, but a base price without a
// record is returned as it is.
TEST(OfferPrice, WithoutARecordTheBasePriceIsShownUnchecked) {
    BillingStatus::Offer offer;
    offer.amountCents = 0;
    EXPECT_EQ(offer.presentedAmount(moment), 0);
}

// A table that covers the range needs (max - min) / step + 1 entries, for example (1000 - 100) /
// 100 + 1 = 10. `entries` is given separately so that a test can build one that falls short.
BillingCreditPacks customCatalogue(qint64 min, qint64 max, qint64 step, qint64 perCredit, int entries) {
    BillingCreditPacks catalogue;
    // The empty vector makes the optional displayAmounts present; the loop below dereferences it,
    // which needs a value there even for no entries.
    BillingCreditPacks::Custom custom{
        min, max, step, perCredit, QStringLiteral("usd"), std::vector<BillingCreditPacks::Custom::DisplayAmount>{}};
    for (int i = 0; i < entries; ++i) custom.displayAmounts->push_back({min + i * step, (min + i * step) * perCredit});
    catalogue.custom = custom;
    catalogue.display = display(QStringLiteral("all_in"), true, false);
    return catalogue;
}

TEST(CreditCatalogue, CustomAmountsFollowTheStepsAndTheDisplayTable) {
    const auto catalogue = customCatalogue(100, 1000, 100, 10, 10);
    for (qint64 credits : {100, 500, 1000}) EXPECT_TRUE(catalogue.custom->accepts(credits)) << credits;
    // One value below the minimum, one between two steps and one above the maximum.
    for (qint64 credits : {50, 150, 1100}) EXPECT_FALSE(catalogue.custom->accepts(credits)) << credits;
    EXPECT_TRUE(catalogue.hasValidPriceDisplay());
    EXPECT_EQ(catalogue.presentedCustomAmount(500, moment), 5000);
    // Nine entries leave the tenth step, 1000 credits, without a price, which invalidates the
    // whole catalogue.
    EXPECT_FALSE(customCatalogue(100, 1000, 100, 10, 9).hasValidPriceDisplay());
    EXPECT_TRUE(customCatalogue(1, 10000, 1, 1, 10000).hasValidPriceDisplay());
    // This table and the next differ only in the price per credit: 5000 credits cost 10000 at 2
    // each and pass, while 15000 at 3 each is refused.
    EXPECT_TRUE(customCatalogue(1, 5000, 1, 2, 5000).hasValidPriceDisplay());
    EXPECT_FALSE(customCatalogue(1, 5000, 1, 3, 5000).hasValidPriceDisplay());
}

TEST(CreditCatalogue, AnUnavailableRecordNeedsAnExplicitlyUnavailableEmptyCatalogue) {
    BillingCreditPacks catalogue;
    catalogue.display = display(QStringLiteral("unavailable"), false, false);
    // An absent flag is not the same as false: the catalogue has to say itself that it is
    // unavailable before it agrees with the record.
    EXPECT_FALSE(catalogue.hasValidPriceDisplay()); // available absent
    catalogue.available = false;
    EXPECT_TRUE(catalogue.hasValidPriceDisplay());
    // A single pack on offer contradicts the unavailable record, so the catalogue that was valid a
    // line ago no longer is.
    catalogue.packs.push_back({QStringLiteral("p"), 100, 500, QStringLiteral("usd"), 500});
    EXPECT_FALSE(catalogue.hasValidPriceDisplay());
    // A blank message falls back to the standard sentence; any other is trimmed and shown.
    EXPECT_EQ(BillingCreditPacks::unavailableMessage(QStringLiteral("  ")),
              QStringLiteral("Credit purchases are not available right now."));
    EXPECT_EQ(BillingCreditPacks::unavailableMessage(QStringLiteral(" Not here. ")), QStringLiteral("Not here."));
}

TEST(BillingStatus, OffersTheUpgradeOnlyToAFreePlanWithoutALiveSubscription) {
    // A missing subscription and one with an empty status are different inputs: nullopt leaves the
    // field unset, "" creates a subscription. Neither counts as live.
    auto status = [](const char* plan, std::optional<const char*> subscription) {
        BillingStatus s;
        s.plan = QString::fromLatin1(plan);
        if (subscription) s.subscription = BillingStatus::Subscription{QString::fromLatin1(*subscription)};
        return s.offersUpgrade();
    };
    EXPECT_TRUE(status("free", std::nullopt));
    EXPECT_TRUE(status("free", "canceled"));
    EXPECT_TRUE(status("free", ""));
    EXPECT_FALSE(status("free", "active"));
    EXPECT_FALSE(status("free", "trialing"));
    EXPECT_FALSE(status("free", "past_due"));
    // The plan name is compared with case, so "Free" is not taken for the free plan.
    EXPECT_FALSE(status("Free", std::nullopt));
    EXPECT_FALSE(status("pro", std::nullopt));
}

TEST(BillingStatus, DecodesOptionalPartsAndRefusesMissingRequiredOnes) {
    const auto read = [](const char* json) { return BillingStatus::fromJson(QJsonDocument::fromJson(json).object()); };
    // A null counts as absent for the optional parts, and an unknown key such as "extra" is
    // ignored.
    const auto status =
        read(R"({"plan":"free","credits":{"balance":5,"monthlyGrant":0,"reserved":null},"offer":null,"extra":1})");
    EXPECT_FALSE(status.credits.reserved.has_value());
    EXPECT_FALSE(status.offer.has_value());
    EXPECT_ANY_THROW(read(R"({"plan":"free","credits":{"monthlyGrant":0}})"));
    // An offer may be left out, but one that is present has to be complete; otherwise the whole
    // status fails instead of losing its offer.
    EXPECT_ANY_THROW(read(
        R"({"plan":"free","credits":{"balance":1,"monthlyGrant":0},"offer":{"plan":"pro","name":"Pro","amountCents":1,"currency":"usd","monthlyCredits":1}})"));
}

} // namespace
