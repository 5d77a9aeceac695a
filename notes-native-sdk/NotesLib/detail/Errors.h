/*
 * Builds the NotesAPIError values for failures found on the client's side. Each function pairs a
 * fixed code with a sentence and passes both through make; it returns the error and leaves
 * throwing to the caller. Several functions share a code, so the code gives the class of failure
 * and the sentence the particular case.
 */
#pragma once

// Internal to NotesLib: every error that the client detects itself, with
// its code, sentence and status.

#include "NotesLib/NotesAPIError.h"

namespace notes::detail::errors {

// The status stays 0 unless the function supplies one. The code is read as Latin-1 and the message
// as UTF-8, so only the message may hold other characters.
inline NotesAPIError make(const char* code, const char* message, qint64 status = 0) {
    return NotesAPIError(QString::fromLatin1(code), QString::fromUtf8(message), status);
}

inline NotesAPIError incompleteBase() {
    return make("invalid_authority", "A complete HTTPS Notes API base without credentials, query or fragment is required.");
}
inline NotesAPIError invalidBase() { return make("invalid_authority", "Invalid Notes API base."); }
inline NotesAPIError escapedBase() { return make("invalid_authority", "Notes request escaped its configured API base."); }
// Has the same code as noCredential; only the sentence tells the two apart.
inline NotesAPIError unreadableCredential() { return make("missing_credential", "The Notes session could not be read."); }
inline NotesAPIError noCredential() { return make("missing_credential", "Sign in to access Notes."); }
inline NotesAPIError emptyIdentifier() { return make("invalid_argument", "A nonempty resource identifier is required."); }
inline NotesAPIError invalidQuery() { return make("invalid_argument", "Invalid Notes query."); }
inline NotesAPIError invalidIdempotencyKey() { return make("invalid_argument", "Invalid idempotency key."); }
// Carries the status the caller passes, unlike the fixed 401 and 403 below.
inline NotesAPIError redirectRejected(qint64 status) {
    return make("redirect_rejected", "An authenticated Notes redirect was refused.", status);
}
inline NotesAPIError unauthorized() { return make("unauthorized", "Sign in again to access Notes.", 401); }
inline NotesAPIError forbidden() { return make("forbidden", "This account cannot perform that action.", 403); }
inline NotesAPIError invalidResponse() { return make("invalid_response", "Notes returned an invalid response."); }
inline NotesAPIError tooLarge(qint64 status) {
    return make("response_too_large", "Notes API response exceeds the client limit.", status);
}
inline NotesAPIError timedOut() { return make("timeout", "Notes request timed out."); }
inline NotesAPIError networkError() { return make("network_error", "Cannot reach Notes. Your changes have not been confirmed."); }
inline NotesAPIError invalidJson(qint64 status) {
    return make("invalid_json", "Notes API returned an invalid response.", status);
}

} // namespace notes::detail::errors
