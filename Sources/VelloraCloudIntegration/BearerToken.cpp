#include "VelloraCloudIntegration/BearerToken.h"

namespace vellora {

bool isSendableBearerToken(const QString& token) {
    if (token.trimmed().isEmpty()) return false;
    for (const QChar c : token)
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

} // namespace vellora
