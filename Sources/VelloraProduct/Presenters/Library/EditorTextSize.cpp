/*
 * Reads and writes the editor's body size under a key for each bundle, passing it through clamped
 * both ways, so an out-of-range stored number is corrected on reading.
 */
#include "VelloraProduct/Presenters/Library/EditorTextSize.h"

#include "VelloraPlatform/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace vellora::EditorTextSize {

double clamped(double size) {
    // NaN and infinities give the standard size, not a limit.
    if (!std::isfinite(size)) return standard;
    // 16.5 becomes 17, and 12.4 becomes 12 and then 13.
    return std::clamp(std::round(size), smallest, largest);
}

QString key(const QString& bundleID) { return bundleID + QStringLiteral(".editorTextSize"); }

double stored(const QString& bundleID, const UserDefaults* defaults) {
    if (!defaults) return standard;
    const QVariant value = defaults->value(key(bundleID));
    // Numbers only: a stored text is no size, even when it reads as one.
    const auto type = value.typeId();
    if (type != QMetaType::Double && type != QMetaType::LongLong && type != QMetaType::Int && type != QMetaType::ULongLong
        && type != QMetaType::UInt)
        return standard;
    return clamped(value.toDouble());
}

void store(double size, const QString& bundleID, UserDefaults* defaults) {
    if (defaults) defaults->setValue(key(bundleID), clamped(size));
}

} // namespace vellora::EditorTextSize
