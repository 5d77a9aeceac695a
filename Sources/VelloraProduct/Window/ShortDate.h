#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace vellora {

// The short list date of an ISO 8601 internet date-time: the time for
// today, "Yesterday", day and abbreviated month within the year, else the
// numeric short date; empty text for anything that does not parse. Days
// are compared in `zone`; formats follow `locale`.
namespace VLDate {
QString shortDate(const QString& iso, const QDateTime& now, const QLocale& locale = QLocale(),
                  const QTimeZone& zone = QTimeZone::systemTimeZone());
// The abbreviated date and the short time of `instant` ("Dec 26, 2026,
// 10:15 PM"), in `zone` and `locale`.
QString dateAndTime(const QDateTime& instant, const QLocale& locale = QLocale(),
                    const QTimeZone& zone = QTimeZone::systemTimeZone());
} // namespace VLDate

} // namespace vellora
