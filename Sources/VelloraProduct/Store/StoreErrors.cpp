#include "VelloraProduct/Store/StoreErrors.h"

#include "NotesLib/NotesAPIError.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraSessionCore/VoiceJournalError.h"
#include "VelloraSessionCore/VoiceOrganizationError.h"
#include "VelloraSessionCore/VoiceOrganizationJobError.h"
#include "VelloraSessionCore/VoiceTalkError.h"
#include "VelloraSessionCore/VoiceText.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/Utf8.h"

#include <QJsonDocument>

namespace vellora::store {

bool isValidIdentity(const QString& value) {
    const qsizetype bytes = utf8::byteLength(value);
    return bytes >= 1 && bytes <= 200 && !voicetext::hasControlCharacter(value);
}

void cloudFailure(const QString& message) {
    throw CloudError(message);
}

void journalInvalid(const QString& message) { throw VoiceJournalError::invalid(message); }
void journalMissing() { throw VoiceJournalError::missing(); }
void journalConflict(qint64 currentRevision) { throw VoiceJournalError::conflict(currentRevision); }
void journalReused() { throw VoiceJournalError::reusedIdentity(); }
void journalClosed() { throw VoiceJournalError::closed(); }

void talkInvalid(const QString& message) { throw VoiceTalkError::invalid(message); }
void talkConflict(qint64 currentRevision) { throw VoiceTalkError::conflict(currentRevision); }
void talkMissing() { throw VoiceTalkError::missing(); }
void talkReused() { throw VoiceTalkError::reusedIdentity(); }
void talkClosed() { throw VoiceTalkError::closed(); }

void organizationInvalid(const QString& message) { throw VoiceOrganizationError::invalid(message); }
void organizationConflict(const QString& message) { throw VoiceOrganizationError::conflict(message); }
void organizationMissing() { throw VoiceOrganizationError::missing(); }
void organizationReused() { throw VoiceOrganizationError::reusedIdentity(); }
void organizationCancelled() { throw VoiceOrganizationError::cancelled(); }
void organizationReviewRequired() { throw VoiceOrganizationError::reviewRequired(); }
void organizationAlreadyUndone() { throw VoiceOrganizationError::alreadyUndone(); }

void jobInvalid(const QString& message) { throw VoiceOrganizationJobError::invalid(message); }
void jobMissing() { throw VoiceOrganizationJobError::missing(); }
void jobStaleAttempt() { throw VoiceOrganizationJobError::staleAttempt(); }
void jobCancelled() { throw VoiceOrganizationJobError::cancelled(); }
void jobNotReviewable() { throw VoiceOrganizationJobError::notReviewable(); }
void jobNotRetryable() { throw VoiceOrganizationJobError::notRetryable(); }

void throwNotesConflict(const QJsonObject& details) {
    throw notes::NotesAPIError(QStringLiteral("REVISION_CONFLICT"),
                               QStringLiteral("This local note changed in another window. Your draft is still here."),
                               409, notes::JSONValue::fromQJsonValue(details));
}

QJsonObject noteObject(const notes::Note& note) {
    return note.toJsonValue().toQJsonValue().toObject();
}

notes::Note noteFromObject(const QJsonObject& object) {
    return notes::Note::fromJson(object);
}

QString noteText(const notes::Note& note) {
    return QString::fromUtf8(note.toJson());
}

notes::Note noteFromText(const QString& text) {
    return notes::Note::fromJson(text.toUtf8());
}

qsizetype noteTextBytes(const notes::Note& note) {
    return note.toJson().size();
}

QJsonValue inputObject(const std::optional<notes::JSONValue::Object>& object) {
    if (!object) return QJsonObject();
    return notes::JSONValue(*object).toQJsonValue();
}

QJsonValue inputFolder(const notes::NoteInput& input) {
    if (!input.folder) return QJsonValue(QJsonValue::Null);
    return input.folder->toQJsonValue();
}

notes::NoteInput noteInput(const QString& title, const QString& body, const std::optional<QStringList>& labels) {
    return notes::NoteInput(std::nullopt, title, body, labels, std::nullopt, std::nullopt);
}

void setProvenance(notes::NoteInput& input, const QJsonObject& provenance) {
    const notes::JSONValue value = notes::JSONValue::fromQJsonValue(provenance);
    input.agentProvenanceJson = value.object();
}

notes::NoteLabel noteLabel(const QString& name, qint64 count) {
    notes::NoteLabel label;
    label.name = name;
    label.count = count;
    return label;
}

} // namespace vellora::store
