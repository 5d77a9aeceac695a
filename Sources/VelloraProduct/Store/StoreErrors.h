#pragma once

// Private to the store's sources: the errors the store raises, each thrown
// by one call. Not part of the store's interface.

#include <QJsonObject>
#include <QString>

namespace vellora::store {

// Organization errors are defined beside the organization records.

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

} // namespace vellora::store
