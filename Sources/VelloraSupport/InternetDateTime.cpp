#include "VelloraSupport/InternetDateTime.h"

#include <QRegularExpression>

namespace vellora::InternetDateTime {

std::optional<QDateTime> parse(const QString& text, Fraction fraction) {
    // "\z", not "$": "$" would also match before a final line feed.
    static const QRegularExpression pattern(
        QStringLiteral("\\A(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(\\.(\\d+))?(Z|([+-])(\\d{2}):(\\d{2}))\\z"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const bool hasFraction = match.capturedLength(7) > 0;
    if (fraction == Fraction::required && !hasFraction) return std::nullopt;
    if (fraction == Fraction::forbidden && hasFraction) return std::nullopt;

    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    int milliseconds = 0;
    if (hasFraction) milliseconds = match.captured(8).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), milliseconds);
    if (!date.isValid() || !time.isValid()) return std::nullopt;

    int offsetSeconds = 0;
    if (match.captured(9) != QStringLiteral("Z")) {
        const int hours = match.captured(11).toInt();
        const int minutes = match.captured(12).toInt();
        if (hours > 23 || minutes > 59) return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (match.captured(10) == QStringLiteral("-") ? -1 : 1);
    }
    const QDateTime local(date, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!local.isValid()) return std::nullopt;
    return local.toUTC();
}

QString formatWholeSeconds(const QDateTime& time) { return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")); }

} // namespace vellora::InternetDateTime
