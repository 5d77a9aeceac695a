#pragma once

#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

namespace vellora {

// What the account row and the account menu are drawn from.
struct AccountPresentation {
    // The menu's entries, in the order of the menu.
    enum class Item { usage, settings, upgrade, managePlan, signOut };

    bool signedIn = false;
    QString name = QStringLiteral("Sign In");
    std::optional<QString> email;
    bool isPro = false;
    QString usage;

    // No entries when signed out; else usage, settings, upgrade or manage
    // plan, sign out.
    std::vector<Item> items() const;

    static AccountPresentation current(bool isLocal, const std::optional<QString>& name, const std::optional<QString>& email,
                                       const std::optional<QString>& plan, std::optional<qint64> credits);

    static QString rawValue(Item item);
    static std::optional<Item> item(const QString& rawValue);
    static QString title(Item item);
    static QString symbol(Item item);
    static const std::vector<Item>& allItems();

    // The menu's arrow keys: the entry highlighted after moving by `offset`
    // from `highlighted`, wrapping at both ends; none without entries.
    static std::optional<Item> move(const std::vector<Item>& items, std::optional<Item> highlighted, int offset);

    // The row's accessibility label, hint and help.
    QString rowAccessibilityLabel() const;
    QString rowAccessibilityHint() const;
    QString rowHelp() const;
    // A menu row's accessibility label.
    QString accessibilityLabel(Item item) const;

    bool operator==(const AccountPresentation&) const = default;
};

} // namespace vellora
