#pragma once

#include "NotesLib/JSONValue.h"

#include <QByteArray>

namespace notes::detail {

// Reads exactly one JSON value (RFC 8259) from UTF-8 text, keeping the kind
// of every number token: a token without fraction or exponent that fits in
// 64 bits is an integer, every other number a double (so -0.0 and 2.0 stay
// numbers). Throws JSONError for malformed text, invalid UTF-8, trailing
// content or nesting deeper than 512 levels. A repeated object key keeps its
// last value.
JSONValue parseJson(const QByteArray& json);

} // namespace notes::detail
