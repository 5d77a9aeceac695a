/*
 * Reads, limits and saves the width of the Talk side panel, with one settings key per bundle
 * identifier. Values pass through clamped() both when stored and when read, so a saved number
 * outside the fixed limits is still brought within them. The standard width is represented by the
 * absence of the key.
 */
#include "VelloraProduct/Presenters/Window/TalkPanelWidth.h"

#include "VelloraPlatform/UserDefaults.h"

#include <QMetaType>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace vellora::TalkPanelWidth {

QString key(const QString& bundleID) { return bundleID + QStringLiteral(".talkPanelWidth"); }

// Rounds first, then limits: in a range of 200 to 400, 431.6 becomes 432 and then 400. A value
// that is not finite counts as the standard width.
double clamped(double value, Range range) {
    const double width = std::isfinite(value) ? std::round(value) : standard;
    return std::min(std::max(width, range.lower), range.upper);
}

double stored(const QString& bundleID, const UserDefaults* defaults) {
    if (!defaults) return standard;
    const QVariant value = defaults->value(key(bundleID));
    // Only numbers count; a text or a Boolean under the key is no width.
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        break;
    default:
        return standard;
    }
    const double width = value.toDouble();
    if (!std::isfinite(width)) return standard;
    return clamped(width, {minimum, maximum});
}

Range range(std::optional<double> detailWidth) {
    if (!detailWidth || !std::isfinite(*detailWidth) || *detailWidth <= 0) return {minimum, maximum};
    // The upper limit is a share of the detail's width, but never below the standard width, so a
    // narrow window cannot push the range under it.
    return {minimum, std::max(standard, std::min(maximum, std::floor(*detailWidth * maximumShare)))};
}

void store(double width, const QString& bundleID, UserDefaults* defaults) {
    if (!defaults) return;
    // Infinity or NaN clears the saved width, so the next read gives the standard one.
    if (!std::isfinite(width)) {
        defaults->remove(key(bundleID));
        return;
    }
    const double value = clamped(width, {minimum, maximum});
    if (value == standard)
        defaults->remove(key(bundleID));
    else
        defaults->setValue(key(bundleID), value);
}

} // namespace vellora::TalkPanelWidth
