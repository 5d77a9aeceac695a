/*
 * Gives each voice failure its user text and answers the questions a caller asks before it reacts.
 * The kind chooses the text and, for most questions, the answer; the service's code separates
 * cases that share a kind, and the status shows whether a request could have had an effect. The
 * factories at the end build failures that come from the client's own checks, where 0 stands for
 * no HTTP status.
 */
#include "VelloraRealtimeVoiceIntegration/VoiceCloudFailure.h"

namespace vellora {

// The switch has no default, so compilers that warn about unhandled enumerators point here when a
// case is added. A value outside the enumeration gives an empty text.
QString VoiceCloudFailure::copy(const Kind& kind) {
    switch (kind.kind) {
    case Case::notEntitled:
        return QStringLiteral("Cloud voice needs Vellora Pro.");
    case Case::insufficientCredits:
        return QStringLiteral("Not enough credits for a cloud voice session. Add credits or wait for your monthly renewal.");
    case Case::dailyLimit:
        return QStringLiteral("Your daily cloud voice allowance is used up. Try again later.");
    case Case::conflict:
        return QStringLiteral("Cloud voice is busy with an earlier request. Try again in a moment.");
    case Case::rateLimited:
        return QStringLiteral("Too many cloud voice requests right now. Try again in a moment.");
    // Cloud voice runs in the cloud library, where Record is the cloud
    // recording: nothing here says Record still works without the service.
    case Case::unavailable:
        return QStringLiteral("Cloud voice is unavailable right now. Try again in a moment.");
    case Case::other:
        return QStringLiteral("The cloud voice request did not finish. Try again.");
    case Case::notAvailable:
        return QStringLiteral("Talk runs in the cloud with Pro — coming in this app soon.");
    case Case::signedOut:
        return QStringLiteral("Sign in again to continue.");
    case Case::openSessionLimit:
        return QStringLiteral("Close your other cloud voice session first, then try again.");
    case Case::sessionClosed:
        return QStringLiteral("This conversation has ended.");
    case Case::providerRejected:
        return QStringLiteral("The voice provider refused the session. Try again in a moment.");
    case Case::offline:
        return QStringLiteral("Could not reach Vellora. Check your connection and try again.");
    case Case::invalidRequest:
        return QStringLiteral("Cloud voice refused this request.");
    case Case::invalidResponse:
        return QStringLiteral("Cloud voice returned an unreadable response.");
    }
    return {};
}

// The code changes the text only for conflicts. With any other kind, or a conflict code not listed
// here, the general text for the kind is used.
QString VoiceCloudFailure::copy(const Kind& kind, const std::optional<QString>& code) {
    if (kind.kind == Case::conflict && code) {
        if (*code == u"voice_cloud_conflict")
            return QStringLiteral("The conversation is still being set up. Try again in a moment.");
        if (*code == u"idempotency_conflict") return QStringLiteral("This request conflicts with an earlier one. Start again.");
        if (*code == u"tool_call_in_progress")
            return QStringLiteral("The agent's earlier request is still running. Try again in a moment.");
    }
    return copy(kind);
}

// Tells whether the same request may succeed later. A daily limit counts as not transient although
// it can carry a wait, so callers should not infer one from the other.
bool VoiceCloudFailure::isTransient() const {
    switch (m_kind.kind) {
    case Case::rateLimited:
    case Case::unavailable:
    case Case::other:
    case Case::providerRejected:
    case Case::offline:
    case Case::invalidResponse:
        return true;
    case Case::conflict:
        // A conflict without a code is taken as passing. One with "idempotency_conflict" or an
        // unfamiliar code is not, since repeating the same request would meet it again.
        return !m_code || *m_code == u"voice_cloud_conflict" || *m_code == u"tool_call_in_progress";
    case Case::notEntitled:
    case Case::insufficientCredits:
    case Case::dailyLimit:
    case Case::notAvailable:
    case Case::signedOut:
    case Case::openSessionLimit:
    case Case::sessionClosed:
    case Case::invalidRequest:
        return false;
    }
    return false;
}

// Narrower than isTransient: rate limits, conflicts and unreadable answers may pass too, but they
// show that the service was reached.
bool VoiceCloudFailure::isOfflineLike() const {
    return m_kind.kind == Case::unavailable || m_kind.kind == Case::providerRejected || m_kind.kind == Case::offline;
}

// True only when the failure itself shows that no session was opened. A 503 with an ordinary code
// qualifies; a 503 without a code does not, because nothing in it shows that the service itself
// refused.
bool VoiceCloudFailure::openedNothing() const {
    if (m_status >= 400 && m_status <= 599) return m_code && *m_code != transportUnsupported && *m_code != openLost;
    // With no status, only a request refused before sending is certain. An offline failure stays
    // false, since the request may have arrived and only the answer been lost.
    if (m_status == 0) return m_kind.kind == Case::invalidRequest;
    return false;
}

// Both parts are needed: a 404 alone also stands for realtime voice not being available at all.
bool VoiceCloudFailure::sessionGone() const { return m_status == 404 && m_code == sessionNotFound; }

// Empty for kinds that carry no wait, and also for these four when no wait was set.
std::optional<double> VoiceCloudFailure::retryAfter() const {
    switch (m_kind.kind) {
    case Case::dailyLimit:
    case Case::conflict:
    case Case::rateLimited:
    case Case::unavailable:
        return m_kind.retryAfter;
    default:
        return std::nullopt;
    }
}

VoiceCloudFailure VoiceCloudFailure::invalidRequest(QString message) {
    return VoiceCloudFailure(Kind::of(Case::invalidRequest), 0, std::nullopt, std::move(message));
}

// No code is attached, so openedNothing is false whatever status is passed: an unreadable answer
// leaves it open whether the service acted.
VoiceCloudFailure VoiceCloudFailure::invalidResponse(int status) {
    return VoiceCloudFailure(Kind::of(Case::invalidResponse), status);
}

VoiceCloudFailure VoiceCloudFailure::signedOut() { return VoiceCloudFailure(Kind::of(Case::signedOut), 401); }

VoiceCloudFailure VoiceCloudFailure::offline() { return VoiceCloudFailure(Kind::of(Case::offline), 0); }

} // namespace vellora
