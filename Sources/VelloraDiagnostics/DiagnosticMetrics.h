#pragma once

#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraDiagnostics/MetricsService.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vellora {

// The store of crash and hang reports: one JSON file per report in the
// "MetricKit" folder, named "diagnostic-<yyyyMMddTHHmmss>-<index>-<8 hex>.json"
// (0600), at most the 20 newest names kept, reports over 4 MiB skipped.
// `start` may run on any thread; deliveries arrive on the service's thread.
class DiagnosticMetrics {
public:
    static constexpr int retainedPayloads = 20;
    static constexpr qint64 maximumPayloadBytes = 4'194'304;

    // The process-wide store, fed by a LocalMetricsService.
    static DiagnosticMetrics& shared();

    explicit DiagnosticMetrics(std::unique_ptr<MetricsService> service);
    ~DiagnosticMetrics();
    DiagnosticMetrics(const DiagnosticMetrics&) = delete;
    DiagnosticMetrics& operator=(const DiagnosticMetrics&) = delete;

    // Prepares the private folder (throws vellora::FileError when it cannot be
    // created, DiagnosticFileError when it is not private to this user), then
    // on the first call subscribes to the service and stores its past reports.
    // A later call only moves where later reports go.
    void start(const QString& directory);

    std::optional<QString> payloadDirectory() const;

    // The stored report files ("*.json"), sorted by name, oldest first.
    QStringList payloads() const;

    // A delivery of the service.
    void didReceive(const std::vector<MetricPayload>& payloads);

private:
    void store(const std::vector<QByteArray>& bodies, const QString& kind);

    const DiagnosticLog m_log{DiagnosticCategory::app};
    std::unique_ptr<MetricsService> m_service;
    mutable std::mutex m_lock;
    std::optional<QString> m_directory;
};

} // namespace vellora
