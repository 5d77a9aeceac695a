#pragma once

#include "VelloraDiagnostics/MetricsService.h"

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace vellora {

// Crash and hang reports recorded by this program itself, for the next launch.
//
// `subscribe` makes "<payload folder>/pending" (private) and then
//  - installs a handler for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT that
//    writes one JSON report there with async-signal-safe calls only, then lets
//    the signal kill the process as it would have;
//  - starts a watchdog thread that pings the main thread's event loop and
//    records a hang report once the loop has not answered for the threshold.
// `pastPayloads` returns and removes the reports in "pending". Reports made
// during this run are delivered at the next start, never to this run's
// subscriber. Destroying the service stops the watchdog and puts the
// previous signal handlers back.
class LocalMetricsService final : public MetricsService {
public:
    struct Options {
        // None: no watchdog.
        std::optional<std::chrono::milliseconds> hangThreshold = std::chrono::seconds(2);
    };

    LocalMetricsService();
    explicit LocalMetricsService(Options options);
    ~LocalMetricsService() override;

    void subscribe(Delivery delivery, const QString& payloadDirectory) override;
    std::vector<MetricPayload> pastPayloads() override;

    // The folder reports wait in, once subscribed.
    QString pendingFolder() const;

    static constexpr qint64 maximumReportBytes = 4'194'304;

private:
    class Watchdog;
    Options m_options;
    QString m_pending;
    bool m_handlersInstalled = false;
    std::unique_ptr<Watchdog> m_watchdog;
};

} // namespace vellora
