#pragma once

#include <QString>

namespace vellora {

// The one rule for a bearer token, held by the session vault (for a token
// from a service reply or from the keyring), the request pipeline and both
// voice clients alike: not empty, at most 8,192 bytes, and only printable
// ASCII without the space (0x21 to 0x7E), so that it goes into an
// "Authorization" header unchanged and cannot split or corrupt it.
bool isSendableBearerToken(const QString& token);

} // namespace vellora
