#pragma once

#include <QNetworkInformation>
#include <QObject>
#include <optional>

namespace vellora {

// Tells when the network becomes usable again: reachability turning Online
// after it was anything else. The first reading only sets the baseline.
// Main thread only.
class NetworkReturnMonitor : public QObject {
    Q_OBJECT
public:
    explicit NetworkReturnMonitor(QObject* parent = nullptr);

    // Follows the system's reachability (QNetworkInformation). False when
    // no backend reports reachability here; the monitor then stays quiet.
    bool start();

    // One reading of the reachability (the backend's, or a test's).
    void observe(QNetworkInformation::Reachability reachability);

Q_SIGNALS:
    void networkReturned();

private:
    std::optional<QNetworkInformation::Reachability> m_last;
};

} // namespace vellora
