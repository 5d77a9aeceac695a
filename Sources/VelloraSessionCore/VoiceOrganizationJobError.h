/*
 * Gives every way a job queue request can fail one exception type, with a Kind that code can
 * branch on and a sentence to show. The factories are the only way to build one from scratch,
 * because the constructor is private, so a Kind cannot be paired with another Kind's fixed
 * sentence; only invalid() takes its text from the caller.
 */
#pragma once

#include "VelloraSupport/Error.h"

#include <QString>

namespace vellora {

// The error of the organization job queue; description() is the
// user-facing sentence (the message itself for `invalid`).
class VoiceOrganizationJobError : public Error {
public:
    enum class Kind { invalid, missing, staleAttempt, cancelled, notReviewable, notRetryable };

    static VoiceOrganizationJobError invalid(QString message) { return {Kind::invalid, std::move(message)}; }
    static VoiceOrganizationJobError missing() {
        return {Kind::missing, QStringLiteral("This organization job could not be found.")};
    }
    static VoiceOrganizationJobError staleAttempt() {
        return {Kind::staleAttempt,
                QStringLiteral("This organization attempt expired or was replaced. Its result was not applied.")};
    }
    static VoiceOrganizationJobError cancelled() {
        return {Kind::cancelled, QStringLiteral("This organization job was cancelled. No new changes were applied.")};
    }
    static VoiceOrganizationJobError notReviewable() {
        return {Kind::notReviewable, QStringLiteral("This organization job has no pending proposal to approve.")};
    }
    static VoiceOrganizationJobError notRetryable() {
        return {Kind::notRetryable, QStringLiteral("This organization job cannot be retried in its current state.")};
    }

    Kind kind() const noexcept { return m_kind; }

private:
    // Must stay non-explicit: the factories return a braced list, and copy-list-initialization
    // refuses an explicit constructor.
    VoiceOrganizationJobError(Kind kind, QString description) : Error(std::move(description)), m_kind(kind) {}

    Kind m_kind;
};

} // namespace vellora
