/*
 * Turns plain account values into the texts and menu entries of the account row. current() builds
 * the value, and items(), the row texts and accessibilityLabel() then only read its fields. A
 * default-constructed value stands for signed out, so no separate error or empty state exists. The
 * static functions map entries to identifiers, titles and symbol names without needing an account,
 * and move() works on whatever list it is given.
 */
#include "VelloraProduct/Models/Notes/AccountPresentation.h"

#include "VelloraSupport/MoneyText.h"

#include <algorithm>

namespace vellora {

std::vector<AccountPresentation::Item> AccountPresentation::items() const {
    if (!signedIn) return {};
    return {Item::usage, Item::settings, isPro ? Item::managePlan : Item::upgrade, Item::signOut};
}

AccountPresentation AccountPresentation::current(bool isLocal, const std::optional<QString>& name,
                                                 const std::optional<QString>& email, const std::optional<QString>& plan,
                                                 std::optional<qint64> credits) {
    // A missing email means signed out even when a name, plan or credits are given.
    if (isLocal || !email) return {};
    AccountPresentation p;
    p.signedIn = true;
    p.email = email;
    // A name of blanks only counts as no name, so the row falls back to the email.
    const QString trimmed = name ? name->trimmed() : QString();
    p.name = trimmed.isEmpty() ? *email : trimmed;
    // An unknown plan is treated as free, while every plan name other than exactly "free" counts
    // as Pro. Credits are therefore ignored on the free plan, and a Pro balance of -3 is shown as
    // 0.
    const QString planName = plan.value_or(QStringLiteral("free"));
    p.isPro = planName != QLatin1String("free");
    if (!p.isPro)
        p.usage = QStringLiteral("On this computer");
    else if (!credits)
        p.usage = QStringLiteral("Pro");
    else
        p.usage = money::count(std::max<qint64>(*credits, 0)) + QStringLiteral(" available");
    return p;
}

// item() searches this list, so an entry missing here could not be found from its raw value.
const std::vector<AccountPresentation::Item>& AccountPresentation::allItems() {
    static const std::vector<Item> all{Item::usage, Item::settings, Item::upgrade, Item::managePlan, Item::signOut};
    return all;
}

QString AccountPresentation::rawValue(Item item) {
    switch (item) {
    case Item::usage:
        return QStringLiteral("usage");
    case Item::settings:
        return QStringLiteral("settings");
    case Item::upgrade:
        return QStringLiteral("upgrade");
    case Item::managePlan:
        return QStringLiteral("managePlan");
    case Item::signOut:
        return QStringLiteral("signOut");
    }
    return {};
}

// Reverses rawValue() by comparing exactly: "managePlan" gives its entry, "manageplan" gives none.
std::optional<AccountPresentation::Item> AccountPresentation::item(const QString& raw) {
    for (Item candidate : allItems())
        if (rawValue(candidate) == raw) return candidate;
    return std::nullopt;
}

QString AccountPresentation::title(Item item) {
    switch (item) {
    case Item::usage:
        return QStringLiteral("Usage");
    case Item::settings:
        return QStringLiteral("Settings");
    case Item::upgrade:
        return QStringLiteral("Upgrade to Pro");
    case Item::managePlan:
        return QStringLiteral("Manage Plan");
    case Item::signOut:
        return QStringLiteral("Sign Out");
    }
    return {};
}

QString AccountPresentation::symbol(Item item) {
    switch (item) {
    case Item::usage:
        return QStringLiteral("gauge.with.dots.needle.33percent");
    case Item::settings:
        return QStringLiteral("slider.horizontal.3");
    case Item::upgrade:
        return QStringLiteral("sparkle");
    case Item::managePlan:
        return QStringLiteral("creditcard");
    case Item::signOut:
        return QStringLiteral("rectangle.portrait.and.arrow.right");
    }
    return {};
}

std::optional<AccountPresentation::Item> AccountPresentation::move(const std::vector<Item>& items,
                                                                   std::optional<Item> highlighted, int offset) {
    if (items.empty()) return std::nullopt;
    const int count = int(items.size());
    int index = 0;
    const auto found = highlighted ? std::find(items.begin(), items.end(), *highlighted) : items.end();
    // A highlight no longer in the list counts as none. The second modulo lifts negative
    // remainders: in four entries, -1 from the first gives (-1 + 4) % 4 = 3, the last.
    if (found != items.end())
        index = ((int(found - items.begin()) + offset) % count + count) % count;
    else
        index = offset > 0 ? offset - 1 : count + offset;
    // An offset beyond the list from no highlight still lands on an entry.
    index = ((index % count) + count) % count;
    return items[size_t(index)];
}

QString AccountPresentation::rowAccessibilityLabel() const {
    return signedIn ? QStringLiteral("Account, ") + name : QStringLiteral("Sign In");
}

QString AccountPresentation::rowAccessibilityHint() const {
    return signedIn ? QStringLiteral("Opens the account menu") : QStringLiteral("Opens the sign-in sheet");
}

QString AccountPresentation::rowHelp() const {
    return signedIn ? QStringLiteral("Account") : QStringLiteral("Sign in to Vellora");
}

QString AccountPresentation::accessibilityLabel(Item item) const {
    return item == Item::usage ? QStringLiteral("Usage, ") + usage : title(item);
}

} // namespace vellora
