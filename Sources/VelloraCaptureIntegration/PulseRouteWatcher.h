#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

namespace vellora {

// Watches the sound server for a change of the default input or output, or
// the loss of the devices in use, and reports it once. Qt's device list
// does not follow such changes here, so this asks the server directly.
// `onChange` runs on the watcher's own thread.
class PulseRouteWatcher {
public:
    // `inputName` / `outputName`: the server names of the devices in use
    // (QAudioDevice::id()); an empty name is not watched.
    PulseRouteWatcher(QByteArray inputName, QByteArray outputName, std::function<void()> onChange);
    ~PulseRouteWatcher();
    PulseRouteWatcher(const PulseRouteWatcher&) = delete;
    PulseRouteWatcher& operator=(const PulseRouteWatcher&) = delete;

    // False when no sound server could be reached (nothing is watched then).
    bool isWatching() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace vellora
