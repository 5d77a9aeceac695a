/*
 * Turns a stored change batch into the plain values a history row displays. The row builder
 * combines the note labels, the help text and the formatted time with the undo state and what is
 * known of the conversation.
 */
#include "VelloraProduct/Presenters/OrganizationViews/OrganizationChangeRow.h"

#include "VelloraSupport/InternetDateTime.h"

#include <memory>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace vellora::OrganizationChangeRow {

// A change without a previous revision is one that created the note.
QString noteLabel(const VoiceChangedNote& change) {
    return (change.previousRevision ? QStringLiteral("Updated ") : QStringLiteral("Created ")) + change.title;
}

QString undoHelp(qsizetype changes) {
    return changes == 1 ? QStringLiteral("Restores the note to what it was before")
                        : QStringLiteral("Restores every note in this change to what it was before");
}

namespace {

// The medium-date, short-time format of a locale and zone. Making one costs
// more than formatting a hundred rows, so the last one made is kept (the
// rows are made on the main thread only).
icu::DateFormat* formatFor(const QLocale& locale, const QTimeZone& zone) {
    static std::unique_ptr<icu::DateFormat> kept;
    static QString keptLocale;
    static QByteArray keptZone;
    const QString name = locale.name();
    const QByteArray zoneID = zone.id();
    // Either a different locale or a different zone rebuilds the format. If making it failed,
    // nothing is kept and the next call tries again.
    if (kept && keptLocale == name && keptZone == zoneID) return kept.get();
    kept.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort,
                                                       icu::Locale(name.toUtf8().constData())));
    keptLocale = name;
    keptZone = zoneID;
    // The format takes ownership of the zone created here.
    if (kept)
        kept->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(zoneID.constData()))));
    // Still owned by the static, so the pointer is good only until a call with another locale or
    // zone.
    return kept.get();
}

} // namespace

QString batchTime(const QString& createdAt, const QLocale& locale, const QTimeZone& zone) {
    const auto parsed = InternetDateTime::parseServiceTimestamp(createdAt);
    if (!parsed) return createdAt;
    icu::DateFormat* format = formatFor(locale, zone);
    if (!format) return createdAt;
    icu::UnicodeString text;
    // ICU counts dates in milliseconds since 1970, as Qt does here, so no scaling is needed.
    format->format(UDate(parsed->toMSecsSinceEpoch()), text);
    // Both string types hold UTF-16, so the units are copied as they are, with the length given
    // explicitly.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

ChangeBatchRow row(const VoiceOrganizationHistoryEntry& entry, std::optional<bool> conversationExists) {
    QList<ChangedNoteRow> notes;
    for (const VoiceChangedNote& change : entry.receipt.changes) notes.append({change.noteID, noteLabel(change)});
    const bool changed = !entry.receipt.changes.empty();
    // The values are matched to the row's fields by position, so their order must follow the
    // struct. A batch with changes but no undo shows as undone; one without changes gets the
    // sentence instead and is never marked undone.
    return {entry.sequence,
            entry.receipt.sessionID,
            changed ? QString() : QStringLiteral("No note changes needed"),
            notes,
            batchTime(entry.receipt.createdAt),
            entry.undo.has_value(),
            !entry.undo && changed,
            undoHelp(qsizetype(entry.receipt.changes.size())),
            !conversationExists   ? QStringLiteral("unknown")
            : *conversationExists ? QStringLiteral("exists")
                                  : QStringLiteral("deleted")};
}

} // namespace vellora::OrganizationChangeRow
