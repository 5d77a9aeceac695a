#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace vellora {

// Strict RFC 3339 internet date-times ("2026-01-31T09:15:00Z",
// "2026-01-31T09:15:00.123+02:00"). A text without a time-zone designator,
// with a blank for "T", or a bare date is no time. Results are in UTC.
namespace InternetDateTime {

enum class Fraction { required, forbidden, optional };

std::optional<QDateTime> parse(const QString& text, Fraction fraction);

// With fractional seconds or without: the reading of service timestamps.
inline std::optional<QDateTime> parseServiceTimestamp(const QString& text) { return parse(text, Fraction::optional); }

// "2026-01-31T09:15:00Z": UTC with whole seconds.
QString formatWholeSeconds(const QDateTime& time);

} // namespace InternetDateTime
} // namespace vellora
