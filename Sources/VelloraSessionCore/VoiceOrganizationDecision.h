#pragma once

#include "VelloraSessionCore/VoiceOrganizationProposal.h"

#include <QByteArray>
#include <QString>
#include <variant>

namespace vellora {

// The organizer's accepted answer: a validated proposal, or the model's
// explanation, exactly as sent, of why nothing should change.
struct VoiceOrganizationDecision {
    struct NoChange {
        QString reason;
        friend bool operator==(const NoChange& a, const NoChange& b);
    };

    std::variant<VoiceOrganizationProposal, NoChange> value;

    static VoiceOrganizationDecision changes(VoiceOrganizationProposal proposal) { return {std::move(proposal)}; }
    static VoiceOrganizationDecision noChange(QString reason) { return {NoChange{std::move(reason)}}; }

    // Accepts the model's reply only as one bounded JSON object. Fails with
    // VoiceOrganizationError, the parser's DecodingError, or whatever the
    // proposal reader throws for a reply without "noChangeReason".
    static VoiceOrganizationDecision decode(const QByteArray& reply);

    friend bool operator==(const VoiceOrganizationDecision&, const VoiceOrganizationDecision&) = default;
};

} // namespace vellora
