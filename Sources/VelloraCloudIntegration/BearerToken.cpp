#include "VelloraCloudIntegration/BearerToken.h"

namespace vellora {

namespace {

constexpr qsizetype maximumTokenBytes = 8'192;

} // namespace

bool isSendableBearerToken(const QString& token) {
    // Every allowed character is one UTF-8 byte, so the length is the size.
    if (token.isEmpty() || token.size() > maximumTokenBytes) return false;
    for (const QChar c : token)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E) return false;
    return true;
}

} // namespace vellora
