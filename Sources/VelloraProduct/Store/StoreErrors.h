#pragma once

// Private helpers of the store's sources: the errors the store raises and the
// readers of stored records. Not part of the store's interface.

#include "NotesLib/Note.h"
#include "NotesLib/NoteInput.h"
#include "NotesLib/NoteLabel.h"
#include "VelloraProduct/Store/SqliteStatement.h"
#include "VelloraSupport/RecordJson.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace vellora::store {

// Organization errors are defined beside the organization records.

// Operation identities: 1 to 200 UTF-8 bytes, no scalar of category Cc or Cf.
bool isValidIdentity(const QString& value);

// A CloudError with only a message (status 0).
[[noreturn]] void cloudFailure(const QString& message);

[[noreturn]] void journalInvalid(const QString& message);
[[noreturn]] void journalMissing();
[[noreturn]] void journalConflict(qint64 currentRevision);
[[noreturn]] void journalReused();
[[noreturn]] void journalClosed();

[[noreturn]] void talkInvalid(const QString& message);
[[noreturn]] void talkConflict(qint64 currentRevision);
[[noreturn]] void talkMissing();
[[noreturn]] void talkReused();
[[noreturn]] void talkClosed();

[[noreturn]] void organizationInvalid(const QString& message);
[[noreturn]] void organizationConflict(const QString& message);
[[noreturn]] void organizationMissing();
[[noreturn]] void organizationReused();
[[noreturn]] void organizationCancelled();
[[noreturn]] void organizationReviewRequired();
[[noreturn]] void organizationAlreadyUndone();

[[noreturn]] void jobInvalid(const QString& message);
[[noreturn]] void jobMissing();
[[noreturn]] void jobStaleAttempt();
[[noreturn]] void jobCancelled();
[[noreturn]] void jobNotReviewable();
[[noreturn]] void jobNotRetryable();

// The notes error for a revision conflict, with the stored note under
// "current" of its details.
[[noreturn]] void throwNotesConflict(const QJsonObject& details);

// Stored record text → record; malformed JSON and decoding failures are the
// records' own DecodingError.
template <typename T>
T decodeRecord(const QString& text) {
    return T::fromJson(record::parse(text.toUtf8()));
}

// Notes in the library: the plain encoding of the note record.
QJsonObject noteObject(const notes::Note& note);
notes::Note noteFromObject(const QJsonObject& object);
QString noteText(const notes::Note& note);
notes::Note noteFromText(const QString& text);
qsizetype noteTextBytes(const notes::Note& note);

// Pieces of a NoteInput as JSON values for a new note's object.
QJsonValue inputObject(const std::optional<notes::JSONValue::Object>& object);
QJsonValue inputFolder(const notes::NoteInput& input);
notes::NoteInput noteInput(const QString& title, const QString& body, const std::optional<QStringList>& labels);
void setProvenance(notes::NoteInput& input, const QJsonObject& provenance);
notes::NoteLabel noteLabel(const QString& name, qint64 count);

} // namespace vellora::store
