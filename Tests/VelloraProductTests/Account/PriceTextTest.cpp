/*
 * Checks texts and geometry that are computed without any interface: grouped counts, prices in
 * several currencies, the state of the credits meter and the frames of the drawn app mark. The
 * first three are tables that compare one result per row, with the qint64 limits among the counts
 * and prices. The app mark is measured at its full size and then compared with a smaller one.
 */
#include "TestCases.h"

#include "VelloraProduct/qml/Design/VLCreditsMeterRules.h"
#include "VelloraProduct/qml/Design/VLPrice.h"

#include <gtest/gtest.h>
#include <limits>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

struct CountCase : NamedCase {
    qint64 value;
    QString text;
};

class PriceCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(PriceCount, GroupsDigitsInThreesWithoutLocale) { EXPECT_EQ(VLPrice::count(GetParam().value), GetParam().text); }

// The separator comes after every third digit from the right, so 999 has none and -1234 becomes
// -1,234 with the sign outside the groups. The most negative value has no positive counterpart in
// qint64, so simply negating it before grouping would overflow.
INSTANTIATE_TEST_SUITE_P(
    Counts, PriceCount,
    ::testing::Values(CountCase{{"zero"}, 0, u"0"_s}, CountCase{{"seven"}, 7, u"7"_s}, CountCase{{"threeDigits"}, 999, u"999"_s},
                      CountCase{{"thousand"}, 1000, u"1,000"_s}, CountCase{{"fiveDigits"}, 12345, u"12,345"_s},
                      CountCase{{"million"}, 1234567, u"1,234,567"_s}, CountCase{{"negative"}, -1234, u"-1,234"_s},
                      CountCase{{"mostNegative"}, std::numeric_limits<qint64>::min(), u"-9,223,372,036,854,775,808"_s},
                      CountCase{{"largest"}, std::numeric_limits<qint64>::max(), u"9,223,372,036,854,775,807"_s}),
    caseName);

struct MoneyCase : NamedCase {
    qint64 amount;
    QString currency;
    QString text;
};

class PriceText : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(PriceText, WritesSymbolOrCodeAndCents) {
    EXPECT_EQ(VLPrice::text(GetParam().amount, GetParam().currency), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, PriceText,
    ::testing::Values(
        MoneyCase{{"wholeDollars"}, 1200, u"USD"_s, u"$12"_s}, MoneyCase{{"dollarsAndCents"}, 1250, u"USD"_s, u"$12.50"_s},
        MoneyCase{{"grouped"}, 123456, u"USD"_s, u"$1,234.56"_s}, MoneyCase{{"fiveCents"}, 5, u"USD"_s, u"$0.05"_s},
        MoneyCase{{"zeroDollars"}, 0, u"USD"_s, u"$0"_s}, MoneyCase{{"negativeCents"}, -5, u"USD"_s, u"-$0.05"_s},
        MoneyCase{{"negativeDollars"}, -1250, u"USD"_s, u"-$12.50"_s}, MoneyCase{{"lowerCaseCode"}, 1250, u"usd"_s, u"$12.50"_s},
        MoneyCase{{"euro"}, 100, u"EUR"_s, u"\u20AC1"_s}, MoneyCase{{"pounds"}, 99999, u"GBP"_s, u"\u00A3999.99"_s},
        MoneyCase{{"yenWholeUnits"}, 1200, u"JPY"_s, u"\u00A51,200"_s}, MoneyCase{{"rupees"}, 250, u"inr"_s, u"\u20B92.50"_s},
        MoneyCase{{"francsByCode"}, 1250, u"CHF"_s, u"CHF 12.50"_s},
        MoneyCase{{"negativeFrancs"}, -1250, u"CHF"_s, u"CHF -12.50"_s},
        MoneyCase{{"wonWholeUnits"}, 5000, u"KRW"_s, u"KRW 5,000"_s}, MoneyCase{{"emptyCode"}, 700, QString(), u" 7"_s},
        MoneyCase{{"mostNegativeCents"}, std::numeric_limits<qint64>::min(), u"USD"_s, u"-$92,233,720,368,547,758.08"_s}),
    caseName);

struct MeterCase : NamedCase {
    qint64 balance;
    qint64 grant;
    // Compared as a whole, so the row fixes the texts, the bar and the flags together.
    CreditsMeterState state;
};

class CreditsMeter : public ::testing::TestWithParam<MeterCase> {};

TEST_P(CreditsMeter, ShowsBalanceBarAndSentence) {
    EXPECT_EQ(CreditsMeterState::of(GetParam().balance, GetParam().grant), GetParam().state);
}

// The bar is held between zero and the grant, while the sentence keeps the real balance: 1500 of
// 1000 fills 1000, and -20 fills 0. The warning includes the tenth itself, so 100 of 1000 warns
// and 101 does not; a tenth of 5 is less than one credit, so a balance of 1 passes. Without a
// grant there is no bar and no warning. The last flag is set at a balance of zero or below.
INSTANTIATE_TEST_SUITE_P(
    Meters, CreditsMeter,
    ::testing::Values(
        MeterCase{{"noGrant"}, 40, 0, {u"40 available"_s, QString(), false, 0, false, QString(), false}},
        MeterCase{{"noGrantNoCredits"}, 0, 0, {u"0 available"_s, QString(), false, 0, false, QString(), true}},
        MeterCase{{"ofMonthly"},
                  1500,
                  2000,
                  {u"1,500 available"_s, u"of 2,000 monthly"_s, true, 1500, false, u"1500 of 2000"_s, false}},
        MeterCase{
            {"atTenthWarns"}, 100, 1000, {u"100 available"_s, u"of 1,000 monthly"_s, true, 100, true, u"100 of 1000"_s, false}},
        MeterCase{
            {"aboveTenth"}, 101, 1000, {u"101 available"_s, u"of 1,000 monthly"_s, true, 101, false, u"101 of 1000"_s, false}},
        MeterCase{{"aboveGrantFull"},
                  1500,
                  1000,
                  {u"1,500 available"_s, u"of 1,000 monthly"_s, true, 1000, false, u"1500 of 1000"_s, false}},
        MeterCase{
            {"negativeBalance"}, -20, 1000, {u"-20 available"_s, u"of 1,000 monthly"_s, true, 0, true, u"-20 of 1000"_s, true}},
        MeterCase{{"smallGrantThresholdZero"}, 1, 5, {u"1 available"_s, u"of 5 monthly"_s, true, 1, false, u"1 of 5"_s, false}}),
    caseName);

} // namespace

#include "VelloraProduct/qml/Design/VLDrawnAppMark.h"

namespace {

TEST(DrawnAppMark, ShapesSitAtTheCanvasCoordinatesScaledByTheWidth) {
    const std::vector<QRectF> full = VLDrawnAppMark::shapeFrames(1024);
    // Stops the test here if the count is off, since the frames are read by index up to 7.
    ASSERT_EQ(full.size(), 8u);
    EXPECT_EQ(full[0], QRectF(100, 100, 824, 824)) << "the ground";
    EXPECT_EQ(full[1], QRectF(296, 232, 432, 560)) << "the card";
    EXPECT_EQ(full[2], QRectF(464, 300, 96, 164)) << "the microphone";
    EXPECT_EQ(full[6], QRectF(460, 636, 212, 28)) << "the last capsule of the first line";
    EXPECT_EQ(full[7], QRectF(352, 700, 232, 28)) << "the second line";
    // 1024 / 64 = 16, so each small measure times 16 must give back the full one. The ground, for
    // example, starts at 100 / 16 = 6.25 and is 824 / 16 = 51.5 wide.
    const std::vector<QRectF> small = VLDrawnAppMark::shapeFrames(64);
    for (std::size_t i = 0; i < full.size(); ++i) {
        EXPECT_DOUBLE_EQ(small[i].x() * 16, full[i].x());
        EXPECT_DOUBLE_EQ(small[i].width() * 16, full[i].width());
        EXPECT_DOUBLE_EQ(small[i].height() * 16, full[i].height());
    }
}

} // namespace
