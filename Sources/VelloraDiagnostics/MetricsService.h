#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace vellora {

// One diagnostic report: its JSON body and how many crash and hang
// diagnostics it holds.
struct MetricPayload {
    QByteArray json;
    int crashCount = 0;
    int hangCount = 0;

    bool operator==(const MetricPayload&) const = default;
};

// The source of crash and hang reports that DiagnosticMetrics subscribes to.
class MetricsService {
public:
    using Delivery = std::function<void(const std::vector<MetricPayload>&)>;

    virtual ~MetricsService() = default;

    // Registers the one subscriber; `delivery` may be called on any thread.
    // `payloadDirectory` is the subscriber's report folder, beside which a
    // service may keep reports of its own until the next launch.
    virtual void subscribe(Delivery delivery, const QString& payloadDirectory) = 0;

    // Reports recorded by earlier runs, each handed over once.
    virtual std::vector<MetricPayload> pastPayloads() = 0;
};

} // namespace vellora
