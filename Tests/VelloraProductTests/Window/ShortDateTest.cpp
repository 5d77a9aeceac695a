/*
 * Checks how VLDate::shortDate words a timestamp: a time on the current day, Yesterday for the day
 * before, day and month within the current year, and a numeric date for another year. Days are
 * counted in the zone passed in, and the locale sets the form. The current instant is an argument
 * too, so no result hangs on the machine's clock. A table runs through the forms and the refused
 * inputs, then a second test mixes zones and locales in one process.
 */
#include "VelloraProduct/Presenters/Window/ShortDate.h"

#include "TestCases.h"

#include <gtest/gtest.h>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

struct ShortCase : test::NamedCase {
    const char* locale;
    const char* zone;
    const char* now;
    const char* iso;
    // UTF-16, unlike the Latin-1 inputs, because a Japanese answer such as 1月20日 does not fit in
    // Latin-1. An empty string means the input is refused.
    const char16_t* expected;
};

class ShortDates : public testing::TestWithParam<ShortCase> {};

TEST_P(ShortDates, FormatByDistanceFromNow) {
    const auto& c = GetParam();
    const QDateTime now = QDateTime::fromString(QString::fromLatin1(c.now), Qt::ISODate);
    ASSERT_TRUE(now.isValid());
    EXPECT_EQ(
        VLDate::shortDate(QString::fromLatin1(c.iso), now, QLocale(QString::fromLatin1(c.locale)), QTimeZone(QByteArray(c.zone))),
        QString::fromUtf16(c.expected));
}

// Both instants move into the zone before their days are compared. In Tokyo (+9) 16:30Z is 01:30
// on 5 March and now is 05:00 that day, hence a time. In Los Angeles (-8) 06:00Z is 22:00 on 3
// March, hence Yesterday. Yesterday also wins over the change of year.
INSTANTIATE_TEST_SUITE_P(
    Locales, ShortDates,
    testing::Values(
        ShortCase{{"TodayUS"}, "en_US", "UTC", "2025-03-04T18:00:00Z", "2025-03-04T09:15:30Z", u"9:15 AM"},
        ShortCase{{"TodayFractionDE"}, "de_DE", "UTC", "2025-03-04T18:00:00Z", "2025-03-04T09:15:30.250Z", u"09:15"},
        ShortCase{{"TodayWithNoLanguageHasNoSeconds"}, "C", "UTC", "2025-03-04T18:00:00Z", "2025-03-04T09:15:30Z", u"09:15"},
        ShortCase{{"LaterTodayJP"}, "ja_JP", "UTC", "2025-03-04T08:00:00Z", "2025-03-04T21:05:00Z", u"21:05"},
        ShortCase{
            {"YesterdayMinuteBeforeMidnight"}, "en_US", "UTC", "2025-03-04T08:00:00Z", "2025-03-03T23:59:00Z", u"Yesterday"},
        ShortCase{{"YesterdayAcrossNewYear"}, "de_DE", "UTC", "2025-01-01T10:00:00Z", "2024-12-31T12:00:00Z", u"Yesterday"},
        ShortCase{{"TwoDaysAcrossNewYearIsNumeric"}, "en_US", "UTC", "2025-01-01T10:00:00Z", "2024-12-30T12:00:00Z", u"12/30/24"},
        ShortCase{{"TomorrowIsDayAndMonthUS"}, "en_US", "UTC", "2025-03-04T10:00:00Z", "2025-03-05T10:00:00Z", u"Mar 5"},
        ShortCase{{"SameYearDE"}, "de_DE", "UTC", "2025-03-04T10:00:00Z", "2025-01-20T10:00:00Z", u"20. Jan."},
        ShortCase{{"SameYearJP"}, "ja_JP", "UTC", "2025-03-04T10:00:00Z", "2025-01-20T10:00:00Z", u"1月20日"},
        ShortCase{{"OtherYearDE"}, "de_DE", "UTC", "2025-03-04T10:00:00Z", "2023-07-09T10:00:00Z", u"09.07.23"},
        ShortCase{{"EastZoneMovesToNextDay"}, "en_US", "Asia/Tokyo", "2025-03-04T20:00:00Z", "2025-03-04T16:30:00Z", u"1:30 AM"},
        ShortCase{{"WestZoneMovesToYesterday"},
                  "en_US",
                  "America/Los_Angeles",
                  "2025-03-04T20:00:00Z",
                  "2025-03-04T06:00:00Z",
                  u"Yesterday"},
        ShortCase{{"BareDateRefused"}, "en_US", "UTC", "2025-03-04T10:00:00Z", "2025-03-04", u""},
        ShortCase{{"BlankForTRefused"}, "en_US", "UTC", "2025-03-04T10:00:00Z", "2025-03-04 09:15:30", u""},
        ShortCase{{"NoZoneRefused"}, "en_US", "UTC", "2025-03-04T10:00:00Z", "2025-03-04T09:15:30", u""},
        ShortCase{{"EmptyRefused"}, "en_US", "UTC", "2025-03-04T10:00:00Z", "", u""}),
    test::caseName);

// One process asks for the same instant's date in turn in other zones and
// locales: each answer is its own zone's and locale's, not the one asked
// before.
TEST(ShortDates, EachZoneAndLocaleKeepsItsOwnFormat) {
    const QDateTime now = QDateTime::fromString(u"2025-03-04T10:00:00Z"_s, Qt::ISODate);
    // 20:00Z is 05:00 the next morning in Tokyo, so both instants show another day there: Jan 21
    // and 7/10/23.
    const QString lateEvening = u"2025-01-20T20:00:00Z"_s;
    const QString longAgo = u"2023-07-09T20:00:00Z"_s;
    const QLocale us(u"en_US"_s);
    const QLocale de(u"de_DE"_s);
    const QTimeZone utc("UTC");
    const QTimeZone tokyo("Asia/Tokyo");
    // The second round repeats each question after all the others were asked, so an answer kept
    // under too narrow a key would show up.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(VLDate::shortDate(lateEvening, now, us, utc), u"Jan 20"_s);
        EXPECT_EQ(VLDate::shortDate(lateEvening, now, us, tokyo), u"Jan 21"_s);
        EXPECT_EQ(VLDate::shortDate(lateEvening, now, de, utc), u"20. Jan."_s);
        EXPECT_EQ(VLDate::shortDate(longAgo, now, us, utc), u"7/9/23"_s);
        EXPECT_EQ(VLDate::shortDate(longAgo, now, us, tokyo), u"7/10/23"_s);
        EXPECT_EQ(VLDate::shortDate(longAgo, now, de, tokyo), u"10.07.23"_s);
    }
}

} // namespace
