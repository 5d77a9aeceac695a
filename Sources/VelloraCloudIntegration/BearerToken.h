#pragma once

#include <QString>

namespace vellora {

// Whether a bearer token may go into an "Authorization" header: it is not
// blank and holds no control character (which would split or corrupt the
// header line). Tokens from a service reply and from the keyring are both
// held to it.
bool isSendableBearerToken(const QString& token);

} // namespace vellora
