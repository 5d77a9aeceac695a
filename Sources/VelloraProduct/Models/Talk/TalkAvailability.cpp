/*
 * Reduces the account situation to a single Talk state and turns that state into a name, a
 * sentence and a notice decision. The checks run in a fixed order and the first obstacle wins, so
 * a later condition is not reported while an earlier one still holds. The resulting value holds
 * just the state, and the text methods derive their answer from it.
 */
#include "VelloraProduct/Models/Talk/TalkAvailability.h"

namespace vellora {

TalkAvailability TalkAvailability::current(bool isLocal, bool signedIn, const std::optional<QString>& plan,
                                           std::optional<bool> cloudVoiceEnabled) {
    if (isLocal || !signedIn) return State::needsAccount;
    // A signed-in account with no plan is treated as "free" and stops here, even if the switch is
    // on. With plan "pro" and no switch value yet, the result is checking instead.
    if (plan.value_or(QStringLiteral("free")) == QLatin1String("free")) return State::needsPro;
    if (!cloudVoiceEnabled) return State::checking;
    return *cloudVoiceEnabled ? State::ready : State::notInThisApp;
}

QString TalkAvailability::name() const {
    switch (m_state) {
    case State::needsAccount:
        return QStringLiteral("needs-account");
    case State::needsPro:
        return QStringLiteral("needs-pro");
    case State::checking:
        return QStringLiteral("checking");
    case State::notInThisApp:
        return QStringLiteral("not-in-this-app");
    case State::ready:
        return QStringLiteral("ready");
    }
    return {};
}

QString TalkAvailability::message() const {
    switch (m_state) {
    case State::needsAccount:
        return QStringLiteral("Talk runs in the cloud with Pro. Sign in to Vellora Pro to talk to your notes.");
    case State::needsPro:
        return QStringLiteral("Talk runs in the cloud with Pro. Upgrade to Pro to talk to your notes.");
    case State::checking:
        return QStringLiteral("Talk runs in the cloud with Pro \u00B7 Checking whether it is on for your account\u2026");
    case State::notInThisApp:
        return QStringLiteral("Talk runs in the cloud with Pro \u2014 coming in this app soon. It is not switched on "
                              "for your account yet, so nothing is recorded or billed. Record works on this computer "
                              "meanwhile.");
    case State::ready:
        return QStringLiteral("Talk runs in the cloud with Pro \u00B7 Ready");
    }
    return {};
}

// An unavailable service shows the notice even without a problem. While checking, a problem has to
// be present, so an ordinary short check stays quiet.
bool TalkAvailability::showsNotice(const std::optional<QString>& problem) const noexcept {
    if (m_state == State::notInThisApp) return true;
    return m_state == State::checking && problem.has_value();
}

} // namespace vellora
