/*
 * Accepts an identity by its encoded length, so 101 two-byte letters (202 bytes) are refused, as
 * is an empty one.
 */
#include "VelloraProduct/Store/RecordDecoding.h"

#include "VelloraSessionCore/VoiceText.h"
#include "VelloraSupport/Utf8.h"

namespace vellora::store {

bool isValidIdentity(const QString& value) {
    const qsizetype bytes = utf8::byteLength(value);
    return bytes >= 1 && bytes <= 200 && !voicetext::hasControlCharacter(value);
}

} // namespace vellora::store
