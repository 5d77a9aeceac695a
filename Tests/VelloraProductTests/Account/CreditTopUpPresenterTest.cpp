/*
 * Checks the functions behind buying credits: text is filtered, parsed, stepped or rounded against
 * the custom terms, then accepted as an amount or refused, and captions, prices and balance lines
 * are built from the outcome. The tables work alike: a struct holds one row, a TEST_P body runs
 * once per row, and caseName supplies the test's name. The functions are called directly with
 * packs made afresh by catalogue(), so no state passes from one case to the next.
 */
#include "TestCases.h"

#include "VelloraProduct/Presenters/Account/CreditTopUpPresenter.h"

#include <gtest/gtest.h>
#include <limits>

using namespace vellora;
using namespace vellora::credittopup;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// 1,000 to 10,000 credits in steps of 500 at one cent, and two packs.
BillingCreditPacks catalogue(qint64 max = 10'000) {
    // The max argument allows a range that does not end on a step: 9800 lies between the steps
    // 9500 and 10,000. A pack lists its credits before its price in cents, so "large" is 5000
    // credits for 4500 cents.
    BillingCreditPacks packs;
    packs.packs = {{u"small"_s, 1000, 1000, u"usd"_s, std::nullopt}, {u"large"_s, 5000, 4500, u"usd"_s, std::nullopt}};
    packs.custom = BillingCreditPacks::Custom{1000, max, 500, 1, u"usd"_s, std::nullopt};
    return packs;
}

// Because the row derives from NamedCase, its initializer opens with an inner brace pair for the
// base, as in {"plain"}, before the members declared here. A value of nullopt means the text must
// be refused.
struct ParseCase : NamedCase {
    QString text;
    std::optional<qint64> value;
};

class Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parse, ReadsAsciiDecimalWithOneSign) { EXPECT_EQ(parsedCredits(GetParam().text), GetParam().value); }

// A stray blank, separator or second sign refuses the whole text instead of being skipped. The
// limits are those of qint64: 9223372036854775807 is read, one more is refused and not wrapped,
// and the negative side reaches -9223372036854775808. Digits of other scripts are refused here
// although the filter below keeps them.
INSTANTIATE_TEST_SUITE_P(
    Texts, Parse,
    ::testing::Values(ParseCase{{"plain"}, u"5000"_s, 5000}, ParseCase{{"plus"}, u"+12"_s, 12},
                      ParseCase{{"minus"}, u"-12"_s, -12}, ParseCase{{"loneSign"}, u"-"_s, std::nullopt},
                      ParseCase{{"empty"}, QString(), std::nullopt}, ParseCase{{"twoSigns"}, u"+-1"_s, std::nullopt},
                      ParseCase{{"blank"}, u" 1"_s, std::nullopt}, ParseCase{{"separator"}, u"1,000"_s, std::nullopt},
                      ParseCase{{"arabicIndic"}, u"\u0661\u0662"_s, std::nullopt},
                      ParseCase{{"largest"}, u"9223372036854775807"_s, std::numeric_limits<qint64>::max()},
                      ParseCase{{"overflow"}, u"9223372036854775808"_s, std::nullopt},
                      ParseCase{{"mostNegative"}, u"-9223372036854775808"_s, std::numeric_limits<qint64>::min()}),
    caseName);

struct FilterCase : NamedCase {
    QString typed;
    QString kept;
};

class Filter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filter, KeepsSevenNumericCharacters) { EXPECT_EQ(filteredAmountText(GetParam().typed), GetParam().kept); }

INSTANTIATE_TEST_SUITE_P(Texts, Filter,
                         ::testing::Values(FilterCase{{"lettersAndBlanks"}, u"5 0a0b0"_s, u"5000"_s},
                                           FilterCase{{"signs"}, u"+12-3"_s, u"123"_s},
                                           FilterCase{{"elevenDigits"}, u"12345678901"_s, u"1234567"_s},
                                           FilterCase{{"otherScripts"}, u"\u0661\u00BD7"_s, u"\u0661\u00BD7"_s},
                                           FilterCase{{"mathDigitBeyondBmp"}, u"\U0001D7D91"_s, u"\U0001D7D91"_s}),
                         caseName);

struct StepCase : NamedCase {
    QString from;
    int direction;
    QString to;
};

class Step : public ::testing::TestWithParam<StepCase> {};

TEST_P(Step, ClampsWithoutMovingOntoTheGrid) {
    const auto packs = catalogue();
    EXPECT_EQ(steppedText(&packs, false, GetParam().from, GetParam().direction), GetParam().to);
    // The same row runs again with the flag set, and no text may come back whatever the amount or
    // direction.
    EXPECT_EQ(steppedText(&packs, true, GetParam().from, GetParam().direction), std::nullopt) << "a purchase holds the amount";
}

// A step is 500 from the typed number, then held to the range: 9800 + 500 = 10,300 becomes 10000,
// and 1200 - 500 = 700 becomes 1000. Empty text counts from the minimum, so up gives 1500. 5050
// goes to 5550, still between steps. The largest qint64 must end at the maximum without the
// addition overflowing.
INSTANTIATE_TEST_SUITE_P(Amounts, Step,
                         ::testing::Values(StepCase{{"upToTheMaximum"}, u"9800"_s, 1, u"10000"_s},
                                           StepCase{{"downToTheMinimum"}, u"1200"_s, -1, u"1000"_s},
                                           StepCase{{"emptyUp"}, QString(), 1, u"1500"_s},
                                           StepCase{{"emptyDown"}, QString(), -1, u"1000"_s},
                                           StepCase{{"offTheGrid"}, u"5050"_s, 1, u"5550"_s},
                                           StepCase{{"largestUp"}, u"9223372036854775807"_s, 1, u"10000"_s}),
                         caseName);

struct RoundCase : NamedCase {
    qint64 max;
    QString typed;
    // Without a value there is nothing to replace the typed text with, which is distinct from an
    // empty replacement.
    std::optional<QString> rounded;
};

class Rounding : public ::testing::TestWithParam<RoundCase> {};

TEST_P(Rounding, MovesOntoTheGridWithinTheRange) {
    const auto packs = catalogue(GetParam().max);
    EXPECT_EQ(roundedText(&packs, GetParam().typed), GetParam().rounded);
}

// 5250 is exactly halfway between 5000 and 5500 and goes up, 5249 goes down. Numbers outside the
// range are not pulled into it but give nothing. With a maximum of 9800, 9760 is nearest to 10,000
// and is held at 9800.
INSTANTIATE_TEST_SUITE_P(Amounts, Rounding,
                         ::testing::Values(RoundCase{{"halfUp"}, 10'000, u"5250"_s, u"5500"_s},
                                           RoundCase{{"below"}, 10'000, u"5249"_s, u"5000"_s},
                                           RoundCase{{"underTheMinimum"}, 10'000, u"999"_s, std::nullopt},
                                           RoundCase{{"overTheMaximum"}, 10'000, u"10001"_s, std::nullopt},
                                           RoundCase{{"maximumOffTheGrid"}, 9800, u"9760"_s, u"9800"_s},
                                           RoundCase{{"empty"}, 10'000, QString(), std::nullopt}),
                         caseName);

TEST(CreditAmount, IsAPackOrAnAcceptedCustomValue) {
    const auto packs = catalogue();
    // A chosen pack decides the amount by itself, so the typed 12 is ignored. An unknown id gives
    // nothing, even when the typed text would be a valid custom amount.
    EXPECT_EQ(amount(&packs, u"large"_s, u"12"_s), 5000);
    EXPECT_EQ(amount(&packs, u"gone"_s, u"5000"_s), std::nullopt);
    EXPECT_EQ(amount(&packs, customSelection, u"5500"_s), 5500);
    // An amount between steps is refused here, not rounded as roundedText would do.
    EXPECT_EQ(amount(&packs, customSelection, u"5250"_s), std::nullopt);
    EXPECT_EQ(amount(&packs, customSelection, QString()), std::nullopt);
    EXPECT_EQ(amount(nullptr, customSelection, u"5000"_s), std::nullopt);
    // 9800 is inside this range, but (9800 - 1000) / 500 is 17.6, not a whole number of steps.
    const auto offGrid = catalogue(9800);
    EXPECT_EQ(amount(&offGrid, customSelection, u"9800"_s), std::nullopt);
}

TEST(CreditTexts, CaptionsPricesAndStatus) {
    auto packs = catalogue();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(instructionText(*packs.custom), u"Enter 1,000 to 10,000 credits, in steps of 500."_s);
    EXPECT_EQ(offerCaption(packs),
              u"Custom amount: 1,000 to 10,000 credits per purchase, in steps of 500, at $0.01 per credit."_s);
    // The hint leaves out the thousands separators of the other texts, which is also the form
    // parsedCredits reads.
    EXPECT_EQ(amountHint(*packs.custom), u"1000 to 10000, in steps of 500"_s);
    EXPECT_EQ(packPrice(packs, packs.packs[1], now), u"$45"_s);
    EXPECT_EQ(customPrice(packs, u"5000"_s, now), u"$50"_s);
    // Text that yields no accepted amount shows an en dash in place of a price. 5000 credits at
    // one cent make 5000 cents, hence $50 above.
    EXPECT_EQ(customPrice(packs, u"5250"_s, now), u"\u2013"_s);
    EXPECT_EQ(customPrice(packs, QString(), now), u"\u2013"_s);

    // With inclusive prices the caption drops the price per credit and ends after the steps.
    BillingPriceDisplay inclusive;
    inclusive.mode = u"inclusive"_s;
    packs.display = inclusive;
    EXPECT_EQ(offerCaption(packs), u"Custom amount: 1,000 to 10,000 credits per purchase, in steps of 500."_s);

    BillingCreditCheckoutStatus status;
    // Without a status the flag alone decides whether there is a line. An unfinished status such
    // as "processing" reads the same as no status with the flag set.
    EXPECT_EQ(statusLine(std::nullopt, false), std::nullopt);
    EXPECT_EQ(statusLine(std::nullopt, true), u"Payment is not confirmed yet."_s);
    status.status = u"fulfilled"_s;
    EXPECT_EQ(statusLine(status, true), u"Payment completed."_s);
    status.status = u"expired"_s;
    EXPECT_EQ(statusLine(status, true), u"This checkout expired. You can start a new purchase."_s);
    status.status = u"processing"_s;
    EXPECT_EQ(statusLine(status, true), u"Payment is not confirmed yet."_s);
}

struct BalanceCase : NamedCase {
    std::optional<qint64> available;
    std::optional<QString> status;
    std::optional<qint64> amount;
    QString now;
    QString second;
    QString value;
};

class Balance : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(Balance, ShowsNowAndAfterwards) {
    std::optional<BillingCreditCheckoutStatus> status;
    if (GetParam().status) {
        status.emplace();
        status->id = u"cs_1"_s;
        status->status = *GetParam().status;
    }
    const auto lines = balanceLines(GetParam().available, status, GetParam().amount);
    // Has to stop the test on failure, because both entries are indexed next.
    ASSERT_EQ(lines.size(), 2u);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(lines[0], (BalanceLine{u"Available now"_s, GetParam().now}));
    EXPECT_EQ(lines[1], (BalanceLine{GetParam().second, GetParam().value}));
}

// The second line is a sum while payment is open: 1250 + 5000 = 6,250. It becomes a dash when
// balance or amount is missing, or when the sum would pass the qint64 limit, as (max - 10) + 5000
// does. Once the status is fulfilled or expired, the line reports the payment instead and the
// amount is no longer added.
INSTANTIATE_TEST_SUITE_P(
    Lines, Balance,
    ::testing::Values(
        BalanceCase{{"sum"}, 1250, std::nullopt, 5000, u"1,250"_s, u"Available after purchase"_s, u"6,250"_s},
        BalanceCase{
            {"noBalance"}, std::nullopt, std::nullopt, 5000, u"Not available"_s, u"Available after purchase"_s, u"\u2013"_s},
        BalanceCase{{"noAmount"}, 1250, std::nullopt, std::nullopt, u"1,250"_s, u"Available after purchase"_s, u"\u2013"_s},
        BalanceCase{{"overflow"},
                    std::numeric_limits<qint64>::max() - 10,
                    std::nullopt,
                    5000,
                    u"9,223,372,036,854,775,797"_s,
                    u"Available after purchase"_s,
                    u"\u2013"_s},
        BalanceCase{{"pending"}, 0, u"open"_s, 1000, u"0"_s, u"Available after purchase"_s, u"1,000"_s},
        BalanceCase{{"fulfilled"}, 0, u"fulfilled"_s, 1000, u"0"_s, u"Payment"_s, u"Completed"_s},
        BalanceCase{{"expired"}, 0, u"expired"_s, 1000, u"0"_s, u"Payment"_s, u"Expired"_s}),
    caseName);

} // namespace
