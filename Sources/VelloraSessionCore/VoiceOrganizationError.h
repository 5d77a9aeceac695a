/*
 * Pairs a kind that code can branch on with a sentence for the user. Errors are made through the
 * static factories: five kinds have a fixed sentence, while invalid and conflict take theirs from
 * the caller.
 */
#pragma once

#include "VelloraSupport/Error.h"

#include <QString>

namespace vellora {

// The error of every organization operation; description() is the
// user-facing sentence (the message itself for `invalid` and `conflict`).
class VoiceOrganizationError : public Error {
public:
    // Branch on this and not on the description, since the text of invalid and conflict varies by
    // call.
    enum class Kind { invalid, conflict, missing, reusedIdentity, cancelled, reviewRequired, alreadyUndone };

    static VoiceOrganizationError invalid(QString message) { return {Kind::invalid, std::move(message)}; }
    static VoiceOrganizationError conflict(QString message) { return {Kind::conflict, std::move(message)}; }
    static VoiceOrganizationError missing() {
        return {Kind::missing, QStringLiteral("This session, instruction revision or change batch could not be found.")};
    }
    static VoiceOrganizationError reusedIdentity() {
        return {Kind::reusedIdentity,
                QStringLiteral("This organization request identity was already used for different content.")};
    }
    static VoiceOrganizationError cancelled() {
        return {Kind::cancelled, QStringLiteral("This conversation was cancelled. No new note changes were applied.")};
    }
    static VoiceOrganizationError reviewRequired() {
        return {Kind::reviewRequired, QStringLiteral("Your settings require review before applying these note changes.")};
    }
    static VoiceOrganizationError alreadyUndone() {
        return {Kind::alreadyUndone, QStringLiteral("This change batch was already undone.")};
    }

    Kind kind() const noexcept { return m_kind; }

private:
    // Private so that outside code cannot join a kind to another kind's sentence. It must stay
    // non-explicit, because the factories return braced lists that convert through it.
    VoiceOrganizationError(Kind kind, QString description) : Error(std::move(description)), m_kind(kind) {}

    Kind m_kind;
};

} // namespace vellora
