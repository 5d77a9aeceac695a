#include "VelloraProduct/Presenters/Window/ShortDate.h"

#include "VelloraSupport/InternetDateTime.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ustring.h>

#include <array>
#include <memory>

namespace vellora::VLDate {

namespace {

const UChar* utf16(const QString& text) { return reinterpret_cast<const UChar*>(text.utf16()); }

struct DateFormatCloser {
    void operator()(UDateFormat* format) const { udat_close(format); }
};
struct PatternGeneratorCloser {
    void operator()(UDateTimePatternGenerator* generator) const { udatpg_close(generator); }
};

QString format(UDateFormat* format, const QDateTime& instant) {
    if (!format) return {};
    std::array<UChar, 128> buffer{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_format(format, static_cast<UDate>(instant.toMSecsSinceEpoch()), buffer.data(),
                                       static_cast<int32_t>(buffer.size()), nullptr, &status);
    if (U_FAILURE(status)) return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer.data()), length);
}

QString styled(UDateFormatStyle time, UDateFormatStyle date, const QDateTime& instant, const QLocale& locale,
               const QTimeZone& zone) {
    const QByteArray localeName = locale.name().toLatin1();
    const QString zoneID = QString::fromLatin1(zone.id());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateFormat, DateFormatCloser> formatter(
        udat_open(time, date, localeName.constData(), utf16(zoneID), static_cast<int32_t>(zoneID.size()), nullptr, 0, &status));
    if (U_FAILURE(status)) return {};
    return format(formatter.get(), instant);
}

} // namespace

// QLocale has no skeletons, so ICU's pattern generator picks the pattern.
QString withSkeleton(const QDateTime& instant, const QString& skeleton, const QLocale& locale, const QTimeZone& zone) {
    const QByteArray localeName = locale.name().toLatin1();
    const QString zoneID = QString::fromLatin1(zone.id());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, PatternGeneratorCloser> generator(udatpg_open(localeName.constData(), &status));
    if (U_FAILURE(status)) return {};
    std::array<UChar, 64> pattern{};
    const int32_t patternLength = udatpg_getBestPattern(generator.get(), utf16(skeleton), static_cast<int32_t>(skeleton.size()),
                                                        pattern.data(), static_cast<int32_t>(pattern.size()), &status);
    if (U_FAILURE(status)) return {};
    std::unique_ptr<UDateFormat, DateFormatCloser> formatter(udat_open(UDAT_PATTERN, UDAT_PATTERN, localeName.constData(),
                                                                       utf16(zoneID), static_cast<int32_t>(zoneID.size()),
                                                                       pattern.data(), patternLength, &status));
    if (U_FAILURE(status)) return {};
    return format(formatter.get(), instant);
}

QString mediumDateShortTime(const QDateTime& instant, const QLocale& locale, const QTimeZone& zone) {
    return styled(UDAT_SHORT, UDAT_MEDIUM, instant, locale, zone);
}

QString shortDate(const QString& iso, const QDateTime& now, const QLocale& locale, const QTimeZone& zone) {
    const std::optional<QDateTime> parsed = InternetDateTime::parseServiceTimestamp(iso);
    if (!parsed) return {};
    const QDateTime local = parsed->toTimeZone(zone);
    const QDate today = now.toTimeZone(zone).date();
    if (local.date() == today) return locale.toString(local.time(), QLocale::ShortFormat);
    if (local.date() == today.addDays(-1)) return QStringLiteral("Yesterday");
    if (local.date().year() == today.year()) return withSkeleton(*parsed, QStringLiteral("dMMM"), locale, zone);
    return styled(UDAT_NONE, UDAT_SHORT, *parsed, locale, zone);
}

} // namespace vellora::VLDate
