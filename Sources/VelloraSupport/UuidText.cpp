/*
 * Checks the length first, then every position: hyphens at 8, 13, 18 and 23, ASCII hexadecimal
 * digits elsewhere, so digits of other scripts fail.
 */
#include "VelloraSupport/UuidText.h"

namespace vellora {

bool isUuidText(QStringView text) noexcept {
    if (text.size() != 36) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (u != u'-') return false;
        } else if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace vellora
