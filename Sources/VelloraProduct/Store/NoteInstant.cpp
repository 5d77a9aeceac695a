/*
 * Converts between time stamp text and milliseconds since the epoch in both directions. Reading
 * tries a strict fixed-position UTC parse first and falls back to the general service parser, so a
 * rejection by the fast path is not yet a failure. Writing yields one fixed 24-character form, and
 * the exact-match check compares against that form. The two calendar calculations are inverses and
 * must stay so, or a stamp would not survive a round trip.
 */
#include "VelloraProduct/Store/NoteInstant.h"

#include "VelloraSupport/InternetDateTime.h"

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

namespace vellora {

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
qint64 daysFromEpoch(int year, int month, int day) {
    // Years are counted from March, which puts the leap day last: 1970-01-01 becomes day 306 of
    // year 1969, giving 4 * 146097 + 135080 - 719468 = 0.
    year -= month <= 2;
    const int era = year / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return qint64(era) * 146097 + dayOfEra - 719468;
}

// The stamps the store and the service write ("2026-03-05T09:15:30.123Z"),
// read without the general parser; anything else is left to it.
std::optional<qint64> utcInstant(QStringView text) {
    // The 20 characters of a stamp without a fraction are the minimum, so the fixed positions read
    // below exist.
    if (text.size() < 20 || text.back() != u'Z') return std::nullopt;
    // Gives -1 for a non-digit, which the range checks below reject.
    const auto digits = [&](qsizetype from, qsizetype count) -> int {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t unit = text[i].unicode();
            if (unit < u'0' || unit > u'9') return -1;
            value = value * 10 + (unit - u'0');
        }
        return value;
    };
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' || text[16] != u':') return std::nullopt;
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
    // A year of at least 1 stays non-negative after the January and February shift in
    // daysFromEpoch, where the division by 400 must round down.
    if (year < 1 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0
        || second > 59)
        return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day > monthDays[month - 1] + (month == 2 && leap)) return std::nullopt;
    int milliseconds = 0;
    if (text.size() > 20) {
        // A fraction of at least one digit; its first three are the milliseconds.
        if (text[19] != u'.' || text.size() < 22) return std::nullopt;
        for (qsizetype i = 20; i < text.size() - 1; ++i)
            if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
        // Short fractions are padded and long ones cut, not rounded: ".5" gives 500 and ".1239"
        // gives 123.
        for (qsizetype i = 20; i < 23; ++i)
            milliseconds = milliseconds * 10 + (i < text.size() - 1 ? text[i].unicode() - u'0' : 0);
    }
    return (daysFromEpoch(year, month, day) * 86400 + hour * 3600 + minute * 60 + second) * 1000 + milliseconds;
}

std::optional<qint64> instant(const QString& text) {
    if (const auto fast = utcInstant(text)) return fast;
    const auto parsed = InternetDateTime::parseServiceTimestamp(text);
    return parsed ? std::optional(parsed->toMSecsSinceEpoch()) : std::nullopt;
}

} // namespace

// The usual ASCII stamp is read through a small buffer of its characters,
// without a QString.
std::optional<qint64> noteInstant(QUtf8StringView text) {
    QVarLengthArray<char16_t, 40> units;
    for (const char c : QByteArrayView(text.data(), text.size())) {
        // A byte above ASCII is part of a longer character and cannot be widened on its own.
        if (static_cast<unsigned char>(c) >= 0x80) return instant(text.toString());
        units.append(char16_t(static_cast<unsigned char>(c)));
    }
    if (const auto fast = utcInstant(QStringView(units.data(), units.size()))) return fast;
    return instant(text.toString());
}

std::optional<NoteStamp> noteStamp(qint64 instant) {
    constexpr qint64 msPerDay = 86'400'000;
    // Whole days toward the past, so that an instant before the epoch keeps
    // its time of day positive.
    qint64 days = instant / msPerDay;
    // For instant -1 the remainder becomes 86399999 and the day -1, which is
    // 1969-12-31T23:59:59.999Z.
    qint64 ms = instant % msPerDay;
    if (ms < 0) {
        ms += msPerDay;
        --days;
    }
    // The date of a day count: the inverse of daysFromEpoch.
    const qint64 z = days + 719468;
    // Rounds down for days before the first era as well: z = -1 gives era -1, not 0.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shifted = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
    const int month = int(shifted < 10 ? shifted + 3 : shifted - 9);
    const qint64 year = yearOfEra + era * 400 + (month <= 2);
    // The year field has four digits; a longer year would lose its leading ones.
    if (year < 0 || year > 9999) return std::nullopt;
    NoteStamp out;
    const auto put = [&out](std::size_t at, qint64 value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10) out[at + std::size_t(i)] = char('0' + value % 10);
    };
    put(0, year, 4);
    out[4] = '-';
    put(5, month, 2);
    out[7] = '-';
    put(8, day, 2);
    out[10] = 'T';
    put(11, ms / 3'600'000, 2);
    out[13] = ':';
    put(14, ms / 60'000 % 60, 2);
    out[16] = ':';
    put(17, ms / 1000 % 60, 2);
    out[19] = '.';
    put(20, ms % 1000, 3);
    out[23] = 'Z';
    return out;
}

bool isNoteStamp(QByteArrayView text, qint64 instant) {
    // Another spelling of the same instant, such as one without milliseconds, is not a match.
    if (text.size() != qsizetype(std::tuple_size_v<NoteStamp>)) return false;
    const auto stamp = noteStamp(instant);
    return stamp && QByteArrayView(stamp->data(), qsizetype(stamp->size())) == text;
}

} // namespace vellora
