#pragma once

#include <QString>
#include <optional>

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
    // Exactly "system", "light" or "dark".
    static std::optional<AppAppearance> fromRawValue(const QString& raw);
    QString rawValue() const;
    // Writes the raw value under the key.
    void store(const QString& bundleID, UserDefaults& defaults) const;

    // Makes every view follow the choice.
    void apply() const;

    Choice choice() const noexcept { return m_choice; }

private:
    Choice m_choice;
};

} // namespace vellora
