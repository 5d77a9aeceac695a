#pragma once

#include <QString>
#include <array>

namespace vellora {

class UserDefaults;

// The note editor's body size: its standard, the offered choices, the range
// 13–20 and the stored setting "<bundle id>.editorTextSize" (a Double).
namespace EditorTextSize {
constexpr double standard = 15;
constexpr std::array<double, 7> choices{13, 14, 15, 16, 17, 18, 20};
constexpr double smallest = 13;
constexpr double largest = 20;

// Rounded half away from zero, then held within 13–20.
double clamped(double size);
QString key(const QString& bundleID);
double stored(const QString& bundleID, const UserDefaults* defaults);
void store(double size, const QString& bundleID, UserDefaults* defaults);
} // namespace EditorTextSize

} // namespace vellora
