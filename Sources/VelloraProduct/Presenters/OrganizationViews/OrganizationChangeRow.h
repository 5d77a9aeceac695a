#pragma once

#include "VelloraProduct/Models/Organization/OrganizationFaces.h"
#include "VelloraSessionCore/VoiceOrganizationReceipt.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace vellora {

// What one change row shows of a batch: its note links, its time, and
// whether it offers Undo or shows it undone.
namespace OrganizationChangeRow {

// "Created " or "Updated " and the note's title as the receipt recorded it.
QString noteLabel(const VoiceChangedNote& change);
// The help text of "Undo Changes" for a batch of `changes` notes.
QString undoHelp(qsizetype changes);
// The receipt's time as the locale's medium date and short time, read as an
// internet date-time with fractional seconds and then without; any other
// text as it is.
QString batchTime(const QString& createdAt, const QLocale& locale = QLocale(),
                  const QTimeZone& zone = QTimeZone::systemTimeZone());

// The row as its view reads it; without `conversationExists` its
// conversation is "unknown".
ChangeBatchRow row(const VoiceOrganizationHistoryEntry& entry, std::optional<bool> conversationExists);

} // namespace OrganizationChangeRow
} // namespace vellora
