/*
 * Turns the verified notices and the product version into the texts the acknowledgements window
 * shows. The first constructor reads the files through AcknowledgementsDocument::load, the second
 * takes a document already made; after either, the texts are computed on demand from m_document
 * and m_version. Without a document, text() is empty and the last-updated line shrinks to the
 * product name and version.
 */
#include "VelloraProduct/Presenters/About/AcknowledgementsContent.h"

#include "VelloraProduct/Presenters/Library/TextSearch.h"

#include <QDir>
#include <unicode/udat.h>
#include <unicode/ucal.h>

namespace vellora {

namespace {

// ICU's long date style: Qt's own long format adds the weekday.
QString longDateInUtc(int year, int month, int day, const QLocale& locale) {
    // ICU calls do nothing once status holds a failure, so the check after udat_open also covers
    // ucal_setDate and ucal_getMillis.
    UErrorCode status = U_ZERO_ERROR;
    static const UChar utc[] = u"UTC";
    const QByteArray localeName = locale.name().toLatin1();
    UCalendar* calendar = ucal_open(utc, -1, "en_US_POSIX", UCAL_GREGORIAN, &status);
    if (U_FAILURE(status)) return {};
    // Clears the time of day that a new calendar takes from the clock, leaving midnight UTC.
    ucal_clear(calendar);
    // ICU counts months from 0, so January, month 1 here, is passed as 0.
    ucal_setDate(calendar, year, month - 1, day, &status);
    const UDate date = ucal_getMillis(calendar, &status);
    ucal_close(calendar);
    UDateFormat* format = udat_open(UDAT_NONE, UDAT_LONG, localeName.constData(), utc, -1, nullptr, 0, &status);
    if (U_FAILURE(status)) return {};
    // A date text longer than 128 units sets a failure status and gives an empty string, not a cut
    // one.
    UChar buffer[128];
    const int32_t length = udat_format(format, date, buffer, 128, nullptr, &status);
    udat_close(format);
    if (U_FAILURE(status)) return {};
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

} // namespace

AcknowledgementsContent::AcknowledgementsContent(const QString& resources, ProductAboutVersion version, QObject* parent)
    : QObject(parent), m_version(std::move(version)) {
    const QDir folder(resources + QStringLiteral("/Licenses"));
    auto loaded = AcknowledgementsDocument::load(folder.filePath(QStringLiteral("NOTICES.txt")),
                                                 folder.filePath(QStringLiteral("manifest.json")));
    // Which Failure came back is dropped here; m_document just stays empty.
    if (auto* document = std::get_if<AcknowledgementsDocument>(&loaded)) m_document = std::move(*document);
}

AcknowledgementsContent::AcknowledgementsContent(std::optional<AcknowledgementsDocument> document, ProductAboutVersion version,
                                                 QObject* parent)
    : QObject(parent), m_document(std::move(document)), m_version(std::move(version)) {}

QString AcknowledgementsContent::lastUpdatedLine(const QLocale& locale) const {
    const QString product = m_version.value ? QStringLiteral("Vellora ") + *m_version.value : QStringLiteral("Vellora");
    // The date is checked again because the second constructor accepts a document that never went
    // through validate. Past this check the fixed slices hold: "2025-01-31" gives 2025, 01 and 31.
    if (!m_document || !AcknowledgementsDocument::validDate(m_document->updated)) return product;
    const QString& updated = m_document->updated;
    const QString date = longDateInUtc(updated.left(4).toInt(), updated.mid(5, 2).toInt(), updated.mid(8, 2).toInt(), locale);
    if (date.isEmpty()) return product;
    return QStringLiteral("Last updated ") + date + QStringLiteral(" · ") + product;
}

QUrl AcknowledgementsContent::webPage() { return QUrl(QStringLiteral("https://vellora.app/acknowledgements")); }
QString AcknowledgementsContent::displayAddress() { return QStringLiteral("vellora.app/acknowledgements"); }
QString AcknowledgementsContent::missingMessage() {
    return QStringLiteral("This copy of Vellora is missing its notices file. They are also at ") + displayAddress()
           + QLatin1Char('.');
}

// Without a document the search runs over an empty text.
int AcknowledgementsContent::findIn(const QString& query, int from, bool backwards) const {
    return findInText(text(), query, from, backwards);
}

} // namespace vellora
