#pragma once

#include <QString>

// The text rules that the journal's manifest, creation and requests share.
namespace vellora::cloudrecord {

// "auto", "en" or "ro".
bool isLanguage(const QString& language);
// At most 16,384 bytes of UTF-8 and no NUL character.
bool isInstructions(const QString& instructions);
// 1 to 128 characters of A–Z, a–z, 0–9, "_" and "-".
bool isBatchID(const QString& batchID);
// One of the seven states of a record-mode session.
bool isSessionState(const QString& state);

} // namespace vellora::cloudrecord
