#pragma once

#include <QString>
#include <optional>

namespace vellora {

// Whether Talk can run now, folded from the library mode, the account, its
// plan and the service's switch. A plain value computed on demand.
class TalkAvailability {
public:
    enum class State { needsAccount, needsPro, checking, notInThisApp, ready };

    constexpr TalkAvailability(State state = State::needsAccount) noexcept : m_state(state) {}

    // The decision: local library or no account, then a plan of exactly
    // "free" (a missing plan counts as free), then the service's switch
    // (none: still checking).
    static TalkAvailability current(bool isLocal, bool signedIn, const std::optional<QString>& plan,
                                    std::optional<bool> cloudVoiceEnabled);

    State state() const noexcept { return m_state; }
    QString name() const;
    QString message() const;
    bool canStart() const noexcept { return m_state == State::ready; }
    // Whether a Talk surface shows its notice box.
    bool showsNotice(const std::optional<QString>& problem) const noexcept;

    static inline const QString placeholder = QStringLiteral("Talk runs in the cloud with Pro");
    static inline const QString notSwitchedOn = QStringLiteral("Talk runs in the cloud with Pro \u2014 coming in this app soon");

    friend bool operator==(TalkAvailability, TalkAvailability) = default;

private:
    State m_state;
};

} // namespace vellora
