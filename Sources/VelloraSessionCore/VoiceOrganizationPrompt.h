#pragma once

#include <QString>

namespace vellora::VoiceOrganizationPrompt {

// The fixed system prompt of the local organizer: sixteen lines joined by
// line feeds, without a final one. The reply forms it names are the ones
// VoiceOrganizationDecision::decode accepts.
const QString& system();

} // namespace vellora::VoiceOrganizationPrompt
