/*
 * Turns a credit balance and a monthly grant into the texts, bar and flags of a meter, handed to
 * QML as a map.
 */
#include "VelloraProduct/qml/Design/VLCreditsMeterRules.h"

#include "VelloraProduct/qml/Design/VLPrice.h"

#include <algorithm>

namespace vellora {

CreditsMeterState CreditsMeterState::of(qint64 balance, qint64 monthlyGrant) {
    CreditsMeterState state;
    state.available = VLPrice::count(balance) + QStringLiteral(" available");
    state.showsNoCredits = balance <= 0;
    if (monthlyGrant >= 1) {
        state.monthly = QStringLiteral("of ") + VLPrice::count(monthlyGrant) + QStringLiteral(" monthly");
        state.showsBar = true;
        state.barValue = std::clamp<qint64>(balance, 0, monthlyGrant);
        // Integer division rounds the threshold down: a grant of 105 warns from 10, a grant of 5
        // from 0. A negative balance warns too, though its bar value is clamped to 0.
        state.warning = balance <= monthlyGrant / 10;
        state.accessibilityValue = QString::number(balance) + QStringLiteral(" of ") + QString::number(monthlyGrant);
    }
    return state;
}

QVariantMap VLCreditsMeterRules::state(double balance, double monthlyGrant) const {
    // The casts drop fractions, so a grant of 0.5 becomes 0 and shows no bar. Checking showsBar
    // below therefore also rules out dividing by zero.
    const auto s = CreditsMeterState::of(qint64(balance), qint64(monthlyGrant));
    return {{QStringLiteral("available"), s.available},
            {QStringLiteral("monthly"), s.monthly},
            {QStringLiteral("showsBar"), s.showsBar},
            {QStringLiteral("barFraction"), s.showsBar ? double(s.barValue) / double(qint64(monthlyGrant)) : 0.0},
            {QStringLiteral("warning"), s.warning},
            {QStringLiteral("accessibilityValue"), s.accessibilityValue},
            {QStringLiteral("showsNoCredits"), s.showsNoCredits}};
}

} // namespace vellora
