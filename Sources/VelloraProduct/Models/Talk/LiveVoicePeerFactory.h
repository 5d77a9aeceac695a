#pragma once

#include "VelloraRealtimeVoiceIntegration/LiveVoicePeer.h"

#include <functional>
#include <memory>

namespace vellora {

// Makes the live voice peer of one cloud session: takes the handler of the
// peer's events and returns the peer, or throws (WebRTCLivePeer::make).
using LiveVoicePeerFactory = std::function<std::shared_ptr<LiveVoicePeer>(LiveVoicePeer::EventHandler events)>;

} // namespace vellora
