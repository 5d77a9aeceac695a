#pragma once

#include <QJsonObject>
#include <functional>
#include <memory>

namespace vellora {

class LiveVoicePeer;

// Makes the live voice peer of one cloud session: takes the handler of the
// peer's events and returns the peer, or throws.
using LiveVoicePeerEvents = std::function<void(const QJsonObject& event)>;
using LiveVoicePeerFactory = std::function<std::shared_ptr<LiveVoicePeer>(LiveVoicePeerEvents events)>;

} // namespace vellora
