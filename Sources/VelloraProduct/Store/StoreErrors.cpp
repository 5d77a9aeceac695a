/*
 * Maps each refusal of the store to one thrown error, so the sources that raise them need neither
 * the error types nor their factories. Journal, talk, organization and job refusals each have
 * their own type. None of these calls returns, which lets a caller go on to use the value it has
 * just tested, as organizationContext() does with the session after organizationMissing().
 */
#include "VelloraProduct/Store/StoreErrors.h"

#include "NotesLib/NotesAPIError.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraSessionCore/VoiceJournalError.h"
#include "VelloraSessionCore/VoiceOrganizationError.h"
#include "VelloraSessionCore/VoiceOrganizationJobError.h"
#include "VelloraSessionCore/VoiceTalkError.h"

namespace vellora::store {

// Thrown as the base type, so handlers for StorageFailure or LibraryBusyError, which derive from
// it, do not catch it.
void cloudFailure(const QString& message) { throw CloudError(message); }

void journalInvalid(const QString& message) { throw VoiceJournalError::invalid(message); }
void journalMissing() { throw VoiceJournalError::missing(); }
// Journal and talk conflicts carry a revision number, organization conflicts a message.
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

// `details` is converted whole and not inspected, so the caller has to put the stored note under
// its key first. The code and the 409 status are fixed.
void throwNotesConflict(const QJsonObject& details) {
    throw notes::NotesAPIError(QStringLiteral("REVISION_CONFLICT"),
                               QStringLiteral("This local note changed in another window. Your draft is still here."), 409,
                               notes::JSONValue::fromQJsonValue(details));
}

} // namespace vellora::store
