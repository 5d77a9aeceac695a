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
// The same for an instant already read.
QString shortDate(const QDateTime& instant, const QDateTime& now, const QLocale& locale, const QTimeZone& zone);
// The instant in `zone` through an ICU skeleton ("EEEEdMMMM"), in the
// locale's order and punctuation; empty when ICU refuses.
QString withSkeleton(const QDateTime& instant, const QString& skeleton, const QLocale& locale, const QTimeZone& zone);
// The time of day in the locale's short format; the C locale's (a system
// with no language set) writes seconds, which no shown time has: there it
// is hours and minutes.
QString shortTime(QTime time, const QLocale& locale);
// ICU's medium date and short time of the locale.
QString mediumDateShortTime(const QDateTime& instant, const QLocale& locale, const QTimeZone& zone);
} // namespace VLDate

} // namespace vellora
