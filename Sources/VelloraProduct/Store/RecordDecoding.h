#pragma once

// Private to the store's sources: stored record text → record, and the rule
// for the operation identities that callers give.

#include "VelloraSupport/RecordJson.h"

#include <QString>

namespace vellora::store {

// Operation identities: 1 to 200 UTF-8 bytes, no scalar of category Cc or Cf.
bool isValidIdentity(const QString& value);

// Malformed JSON and decoding failures are the records' own DecodingError.
template <typename T>
T decodeRecord(const QString& text) {
    return T::fromJson(record::parse(text.toUtf8()));
}

} // namespace vellora::store
