/*
 * Turns reachability readings into a signal for the change to Online. start() subscribes and then
 * passes the current reading to observe(), which later changes reach too.
 */
#include "VelloraPlatform/NetworkReturnMonitor.h"

namespace vellora {

NetworkReturnMonitor::NetworkReturnMonitor(QObject* parent) : QObject(parent) {}

bool NetworkReturnMonitor::start() {
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return false;
    QNetworkInformation* information = QNetworkInformation::instance();
    if (!information) return false;
    connect(information, &QNetworkInformation::reachabilityChanged, this, &NetworkReturnMonitor::observe);
    observe(information->reachability());
    return true;
}

void NetworkReturnMonitor::observe(QNetworkInformation::Reachability reachability) {
    // Disconnected then Online emits; Online twice, or Online as the very first reading, does not.
    const bool returned = m_last && *m_last != QNetworkInformation::Reachability::Online
                          && reachability == QNetworkInformation::Reachability::Online;
    m_last = reachability;
    if (returned) Q_EMIT networkReturned();
}

} // namespace vellora
