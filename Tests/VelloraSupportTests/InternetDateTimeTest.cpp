/*
 * Checks by table which texts idt::parse accepts as an internet date-time and which instant they
 * give, then the service timestamp reader and the whole-second formatter. Accepted texts must come
 * out in UTC whatever their offset, and refused ones give no value instead of a best guess. Each
 * row also sets whether a fraction of a second is required, optional or forbidden.
 */
#include "VelloraSupport/InternetDateTime.h"
#include "TestCases.h"

#include <gtest/gtest.h>

namespace idt = vellora::InternetDateTime;

namespace {

struct DateCase : vellora::test::NamedCase {
    const char* text;
    idt::Fraction fraction;
    const char* utc; // expected instant as "yyyy-MM-ddTHH:mm:ss.zzzZ", or nullptr for no time
};

class InternetDateTimeParse : public ::testing::TestWithParam<DateCase> {};

TEST_P(InternetDateTimeParse, ReadsOnlyStrictInternetDateTimes) {
    const DateCase& c = GetParam();
    const auto parsed = idt::parse(QString::fromUtf8(c.text), c.fraction);
    if (!c.utc) {
        // The message is built only when the check fails, which is when parsed holds a value, so
        // the empty optional is not dereferenced.
        EXPECT_FALSE(parsed.has_value()) << parsed->toString(Qt::ISODateWithMs).toStdString();
        return;
    }
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->timeSpec(), Qt::UTC);
    EXPECT_EQ(parsed->toString(Qt::ISODateWithMs).toStdString(), std::string(c.utc));
}

using F = idt::Fraction;
// An offset is subtracted to reach UTC: 01:15:00.5 at +02:00 becomes 23:15:00.500 of the day
// before, and 09:15 at -00:30 becomes 09:45. Digits past the milliseconds are cut, not rounded, so
// .1239 gives .123.
INSTANTIATE_TEST_SUITE_P(
    Cases, InternetDateTimeParse,
    ::testing::Values(DateCase{"utcWithMilliseconds", "2026-01-31T09:15:02.125Z", F::required, "2026-01-31T09:15:02.125Z"},
                      DateCase{"positiveOffset", "2026-01-31T01:15:00.5+02:00", F::required, "2026-01-30T23:15:00.500Z"},
                      DateCase{"negativeHalfHourOffset", "2026-01-31T09:15:00-00:30", F::forbidden, "2026-01-31T09:45:00.000Z"},
                      DateCase{"longFractionCutToMilliseconds", "2026-01-31T09:15:00.1239Z", F::optional,
                               "2026-01-31T09:15:00.123Z"},
                      DateCase{"leapDay", "2024-02-29T00:00:00Z", F::optional, "2024-02-29T00:00:00.000Z"},
                      DateCase{"noLeapDayInACommonYear", "2025-02-29T00:00:00Z", F::optional, nullptr},
                      DateCase{"monthThirteen", "2026-13-01T00:00:00Z", F::optional, nullptr},
                      DateCase{"hour24", "2026-01-31T24:00:00Z", F::optional, nullptr},
                      DateCase{"offsetHour24", "2026-01-31T09:15:00+24:00", F::optional, nullptr},
                      DateCase{"fractionRequiredButAbsent", "2026-01-31T09:15:00Z", F::required, nullptr},
                      DateCase{"fractionForbiddenButPresent", "2026-01-31T09:15:00.1Z", F::forbidden, nullptr},
                      DateCase{"emptyFraction", "2026-01-31T09:15:00.Z", F::optional, nullptr},
                      DateCase{"noZone", "2026-01-31T09:15:00", F::optional, nullptr},
                      DateCase{"blankForT", "2026-01-31 09:15:00Z", F::optional, nullptr},
                      DateCase{"bareDate", "2026-01-31", F::optional, nullptr},
                      DateCase{"trailingLineFeed", "2026-01-31T09:15:00Z\n", F::optional, nullptr},
                      DateCase{"leadingBlank", " 2026-01-31T09:15:00Z", F::optional, nullptr},
                      DateCase{"nonAsciiDigit", "\u0662026-01-31T09:15:00Z", F::optional, nullptr}),
    vellora::test::caseName);

// Here the fraction is optional, but a bare date is still refused.
TEST(InternetDateTime, ServiceTimestampsReadWithOrWithoutFraction) {
    EXPECT_EQ(idt::parseServiceTimestamp(QStringLiteral("2026-01-31T09:15:00.250Z"))->time().msec(), 250);
    EXPECT_TRUE(idt::parseServiceTimestamp(QStringLiteral("2026-01-31T09:15:00Z")).has_value());
    EXPECT_FALSE(idt::parseServiceTimestamp(QStringLiteral("2026-01-31")).has_value());
}

TEST(InternetDateTime, FormatsWholeSecondsInUtc) {
    // 10:15:00.999 at an offset of 3600 seconds is 09:15:00.999 in UTC; the fraction is dropped,
    // not rounded up to 09:15:01.
    const QDateTime local(QDate(2026, 1, 31), QTime(10, 15, 0, 999), Qt::OffsetFromUTC, 3600);
    EXPECT_EQ(idt::formatWholeSeconds(local), QStringLiteral("2026-01-31T09:15:00Z"));
}

} // namespace
