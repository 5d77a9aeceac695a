#pragma once

class QObject;

namespace vellora {

// What the update coordinator drives of the updater. Main thread only.
class ProductUpdaterBackend {
public:
    virtual ~ProductUpdaterBackend() = default;
    // Whether the updater could start a check now.
    virtual bool canCheck() const = 0;
    virtual bool automaticallyChecks() const = 0;
    virtual void setAutomaticallyChecks(bool value) = 0;
    // Starts a check the user asked for.
    virtual void check() = 0;
    // The state the updater's window binds to; none for an updater without one.
    virtual QObject* windowState() const { return nullptr; }
};

} // namespace vellora
