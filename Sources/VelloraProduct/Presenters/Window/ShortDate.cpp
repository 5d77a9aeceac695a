/*
 * Writes instants as short texts for a locale and time zone. shortDate chooses the form by
 * comparing calendar days, then uses Qt for a time of day and ICU for the other formatted dates.
 * The ICU formatters come from a per-thread cache, which owns them and lends out raw pointers. An
 * ICU failure at any step ends as empty text.
 */
#include "VelloraProduct/Presenters/Window/ShortDate.h"

#include "VelloraSupport/InternetDateTime.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ustring.h>

#include <array>
#include <map>
#include <memory>
#include <tuple>

namespace vellora::VLDate {

namespace {

// QString already holds UTF-16, so only the pointer's type changes. The pointer belongs to `text`
// and must not outlive it.
const UChar* utf16(const QString& text) { return reinterpret_cast<const UChar*>(text.utf16()); }

struct DateFormatCloser {
    void operator()(UDateFormat* format) const { udat_close(format); }
};
struct PatternGeneratorCloser {
    void operator()(UDateTimePatternGenerator* generator) const { udatpg_close(generator); }
};

// `format` is borrowed from the cache and may be null when opening it failed. The zone is already
// set in the formatter, and UDate counts milliseconds since the epoch, so the instant is passed
// without conversion to local time.
QString format(UDateFormat* format, const QDateTime& instant) {
    if (!format) return {};
    std::array<UChar, 128> buffer{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_format(format, static_cast<UDate>(instant.toMSecsSinceEpoch()), buffer.data(),
                                       static_cast<int32_t>(buffer.size()), nullptr, &status);
    // A text longer than the 128 units of the buffer is a failure too, and gives empty text, not a
    // cut one.
    if (U_FAILURE(status)) return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()), length);
}

// Opening an ICU formatter loads its locale's data (about a third of a
// millisecond with the pattern generator), and a list asks for a date per
// row: each thread keeps the formatters it opened, by locale, zone and
// pattern. A formatter is not to be shared between threads.
class Formatters {
public:
    UDateFormat* styled(UDateFormatStyle time, UDateFormatStyle date, const QLocale& locale, const QTimeZone& zone) {
        // The prefix keeps style keys apart from skeletons, which share the map: short time with
        // medium date becomes "styled 3 2", and no time with short date "styled -1 3".
        const QString pattern = QStringLiteral("styled %1 %2").arg(int(time)).arg(int(date));
        return kept({locale.name().toLatin1(), zone.id(), pattern}, [&](const QByteArray& localeName, const QString& zoneID) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<UDateFormat, DateFormatCloser> opened(udat_open(
                time, date, localeName.constData(), utf16(zoneID), static_cast<int32_t>(zoneID.size()), nullptr, 0, &status));
            // The unique_ptr gives up the formatter only on success; kept() takes ownership of the
            // released pointer.
            return U_FAILURE(status) ? nullptr : opened.release();
        });
    }

    // QLocale has no skeletons, so ICU's pattern generator picks the pattern.
    UDateFormat* withSkeleton(const QString& skeleton, const QLocale& locale, const QTimeZone& zone) {
        // The key holds the skeleton, not the pattern found for it, so a cached formatter skips
        // the pattern generator altogether.
        return kept({locale.name().toLatin1(), zone.id(), skeleton}, [&](const QByteArray& localeName, const QString& zoneID) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<UDateTimePatternGenerator, PatternGeneratorCloser> generator(
                udatpg_open(localeName.constData(), &status));
            // The casts give each return the same type, which the deduced return type of the
            // lambda needs.
            if (U_FAILURE(status)) return static_cast<UDateFormat*>(nullptr);
            std::array<UChar, 64> pattern{};
            const int32_t patternLength =
                udatpg_getBestPattern(generator.get(), utf16(skeleton), static_cast<int32_t>(skeleton.size()), pattern.data(),
                                      static_cast<int32_t>(pattern.size()), &status);
            if (U_FAILURE(status)) return static_cast<UDateFormat*>(nullptr);
            std::unique_ptr<UDateFormat, DateFormatCloser> opened(udat_open(UDAT_PATTERN, UDAT_PATTERN, localeName.constData(),
                                                                            utf16(zoneID), static_cast<int32_t>(zoneID.size()),
                                                                            pattern.data(), patternLength, &status));
            return U_FAILURE(status) ? nullptr : opened.release();
        });
    }

private:
    struct Key {
        QByteArray locale;
        QByteArray zone;
        QString pattern;
        // The map's order: it must take in each field, or formatters of two zones or patterns
        // would be taken for one.
        friend bool operator<(const Key& a, const Key& b) {
            return std::tie(a.locale, a.zone, a.pattern) < std::tie(b.locale, b.zone, b.pattern);
        }
    };
    // A process meets few locales and zones; past this many formatters they
    // are opened again.
    static constexpr std::size_t mostKept = 32;

    // Finds the formatter for `key` or opens it through `open`, which returns an owned pointer or
    // null. The result stays the cache's: use it at once, since a later call may clear the map and
    // close it.
    template <typename Open>
    UDateFormat* kept(Key key, Open&& open) {
        const auto found = m_formats.find(key);
        if (found != m_formats.end()) return found->second.get();
        std::unique_ptr<UDateFormat, DateFormatCloser> opened(open(key.locale, QString::fromLatin1(key.zone)));
        // A refusal is not kept: the next date asks again.
        if (!opened) return nullptr;
        // Clearing comes before the insert, so the new formatter survives: with 32 held, the next
        // new key closes all of them and leaves one.
        if (m_formats.size() >= mostKept) m_formats.clear();
        return m_formats.emplace(std::move(key), std::move(opened)).first->second.get();
    }

    std::map<Key, std::unique_ptr<UDateFormat, DateFormatCloser>> m_formats;
};

Formatters& formatters() {
    // One cache for each thread, closed with its formatters when the thread ends; this is what
    // lets the class do without a lock.
    thread_local Formatters kept;
    return kept;
}

} // namespace

QString withSkeleton(const QDateTime& instant, const QString& skeleton, const QLocale& locale, const QTimeZone& zone) {
    return format(formatters().withSkeleton(skeleton, locale, zone), instant);
}

QString mediumDateShortTime(const QDateTime& instant, const QLocale& locale, const QTimeZone& zone) {
    return format(formatters().styled(UDAT_SHORT, UDAT_MEDIUM, locale, zone), instant);
}

QString shortTime(QTime time, const QLocale& locale) {
    if (locale.language() == QLocale::C) return time.toString(QStringLiteral("HH:mm"));
    return locale.toString(time, QLocale::ShortFormat);
}

QString shortDate(const QString& iso, const QDateTime& now, const QLocale& locale, const QTimeZone& zone) {
    const std::optional<QDateTime> parsed = InternetDateTime::parseServiceTimestamp(iso);
    return parsed ? shortDate(*parsed, now, locale, zone) : QString();
}

QString shortDate(const QDateTime& instant, const QDateTime& now, const QLocale& locale, const QTimeZone& zone) {
    // Both instants are turned into days of the same zone first, so the day changes at that zone's
    // midnight, however few hours lie between them.
    const QDateTime local = instant.toTimeZone(zone);
    const QDate today = now.toTimeZone(zone).date();
    if (local.date() == today) return shortTime(local.time(), locale);
    // Tested before the year, so 31 December seen on 1 January is "Yesterday" and not a numeric
    // date. The word itself does not follow the locale.
    if (local.date() == today.addDays(-1)) return QStringLiteral("Yesterday");
    // Later days of the same year land here too, as only the year is compared.
    if (local.date().year() == today.year()) return withSkeleton(instant, QStringLiteral("dMMM"), locale, zone);
    return format(formatters().styled(UDAT_NONE, UDAT_SHORT, locale, zone), instant);
}

} // namespace vellora::VLDate
