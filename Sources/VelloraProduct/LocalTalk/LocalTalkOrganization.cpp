#include "VelloraProduct/LocalTalk/LocalTalkCoordinator.h"

namespace vellora {

std::optional<VoiceOrganizationJob> LocalTalkCoordinator::queueOrganization() { return std::nullopt; }

} // namespace vellora
