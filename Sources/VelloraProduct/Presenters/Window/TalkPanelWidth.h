#pragma once

#include <QString>
#include <optional>

namespace vellora {

class UserDefaults;

// The width rules of the Talk side panel and its stored value: a whole
// number of points kept in the user defaults, never the standard width
// (which is what no key means). Pure apart from the store; main thread.
namespace TalkPanelWidth {

inline constexpr double standard = 264;
inline constexpr double minimum = 240;
inline constexpr double maximum = 480;
// The largest share of the page area the panel may take, unless that is
// below the standard width.
inline constexpr double maximumShare = 0.45;
// One accessibility increment or decrement.
inline constexpr double step = 16;

// A closed range of widths, lower <= upper.
struct Range {
    double lower = minimum;
    double upper = maximum;
    friend bool operator==(const Range&, const Range&) = default;
};

QString key(const QString& bundleID);
// The width to start with: the stored value rounded into 240…480, or the
// standard width without a store, a key, or a finite number under it.
double stored(const QString& bundleID, const UserDefaults* defaults);
// 240 up to 45 % of the page area (rounded down, within 264…480); 240…480
// before the page area is measured.
Range range(std::optional<double> detailWidth);
// Rounded (halves away from zero) into the range; a non-finite value gives
// the standard width brought into the range.
double clamped(double value, Range range);
// Stores the width rounded into 240…480; the standard width and non-finite
// widths remove the key. Nothing without a store.
void store(double width, const QString& bundleID, UserDefaults* defaults);

} // namespace TalkPanelWidth
} // namespace vellora
