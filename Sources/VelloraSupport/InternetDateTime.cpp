/*
 * Turns RFC 3339 text into a UTC QDateTime and back: a pattern fixes the shape, QDate and QTime
 * then judge the numbers, and anything refused on the way gives none.
 */
#include "VelloraSupport/InternetDateTime.h"

#include <QRegularExpression>

namespace vellora::InternetDateTime {

std::optional<QDateTime> parse(const QString& text, Fraction fraction) {
    // "\z", not "$": "$" would also match before a final line feed.
    static const QRegularExpression pattern(
        QStringLiteral("\\A(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(\\.(\\d+))?(Z|([+-])(\\d{2}):(\\d{2}))\\z"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    // Group 7 includes the dot and group 8 holds only its digits; both are empty when no fraction
    // was written.
    const bool hasFraction = match.capturedLength(7) > 0;
    if (fraction == Fraction::required && !hasFraction) return std::nullopt;
    if (fraction == Fraction::forbidden && hasFraction) return std::nullopt;

    // Views into the text: no string is made for a field.
    const auto number = [&match](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    int milliseconds = 0;
    if (hasFraction) {
        // The first three digits, a shorter fraction read as if zero-padded.
        const QStringView digits = match.capturedView(8).left(3);
        milliseconds = digits.toInt();
        // ".5" gives 5, then 50, then 500 ms; ".1239" is cut to 123, not rounded.
        for (qsizetype i = digits.size(); i < 3; ++i) milliseconds *= 10;
    }
    const QTime time(number(4), number(5), number(6), milliseconds);
    // The pattern lets "2026-02-30" or a second of 60 through; they are refused here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;

    int offsetSeconds = 0;
    if (match.capturedView(9) != u"Z") {
        const int hours = number(11);
        const int minutes = number(12);
        if (hours > 23 || minutes > 59) return std::nullopt;
        // "+02:00" gives 7200, so 00:30 on 31 January becomes 22:30 UTC on the 30th.
        offsetSeconds = (hours * 3600 + minutes * 60) * (match.capturedView(10) == u"-" ? -1 : 1);
    }
    const QDateTime local(date, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!local.isValid()) return std::nullopt;
    return local.toUTC();
}

// Converts before formatting, since the quoted 'Z' is literal text; milliseconds are dropped.
QString formatWholeSeconds(const QDateTime& time) { return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")); }

} // namespace vellora::InternetDateTime
