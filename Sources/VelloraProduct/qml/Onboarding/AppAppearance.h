#pragma once

#include <QString>

namespace vellora {

class UserDefaults;

// The appearance the user chose for the application: light, dark or the
// desktop's.
class AppAppearance {
public:
    enum class Choice { system, light, dark };

    explicit AppAppearance(Choice choice) : m_choice(choice) {}

    // The setting stored under the bundle identifier + ".appearance":
    // "light", "dark", anything else (or nothing) the desktop's appearance.
    static AppAppearance stored(const QString& bundleID, const UserDefaults& defaults);
    static QString key(const QString& bundleID) { return bundleID + QStringLiteral(".appearance"); }

    // Makes every view follow the choice.
    void apply() const;

    Choice choice() const noexcept { return m_choice; }

private:
    Choice m_choice;
};

} // namespace vellora
