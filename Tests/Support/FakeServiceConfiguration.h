#pragma once

#include "VelloraCloudIntegration/ServiceConfiguration.h"

#include <QString>
#include <QUrl>
#include <concepts>

namespace vellora::test {

// The service base a development build reaches on a loopback server: the
// server's scheme, host and port, with the path "/api/v1/" under which the
// fake routes live.
inline QUrl fakeServiceBase(QUrl server) {
    server.setPath(QStringLiteral("/api/v1/"));
    return server;
}

// The development configuration (plain HTTP on loopback allowed) whose base
// is "/api/v1/" on the server at `server`.
inline ServiceConfiguration fakeServiceConfiguration(const QUrl& server) {
    return ServiceConfiguration(fakeServiceBase(server).toString(QUrl::FullyEncoded), ServiceConfiguration::developmentBundleID,
                                true);
}

// A loopback server of the tests: the fake service, a dropping server.
template <class Server>
concept LoopbackServer = requires(const Server& s) {
    { s.baseUrl() } -> std::convertible_to<QUrl>;
};

template <LoopbackServer Server>
QUrl fakeServiceBase(const Server& server) {
    return fakeServiceBase(QUrl(server.baseUrl()));
}
template <LoopbackServer Server>
ServiceConfiguration fakeServiceConfiguration(const Server& server) {
    return fakeServiceConfiguration(QUrl(server.baseUrl()));
}

} // namespace vellora::test
