#pragma once

#include "FakeService.h"

#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QStringList>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <mutex>

namespace vellora::test {

// HTTPS hosts in front of a FakeService: an HTTP CONNECT proxy on 127.0.0.1
// that answers every tunnel with TLS under a test certificate for the host
// names it is made for (wildcards such as "*.example.com" allowed) and
// forwards the decrypted requests to the fake service, which sees the
// original Host header. Clients trust it through the test CA
// (clientConfiguration(), or trustedForHosts()), never by turning checks
// off. Runs on the thread that made it (which needs an event loop).
class HostTunnel : public QTcpServer {
public:
    struct Options {
        // Hand a "Range" header to the routes as "X-Requested-Range"
        // (cpp-httplib would answer ranges by itself).
        bool renameRangeHeaders = false;
        // Ask every client for a certificate during the handshake and fail
        // it when none comes.
        bool demandClientCertificate = false;
    };

    HostTunnel(const FakeService& backend, QStringList hostNames, Options options);
    ~HostTunnel() override;

    QNetworkProxy proxy() const;
    // The default TLS configuration with the test CA as its only authority.
    QSslConfiguration clientConfiguration() const;
    // Host names of the tunnels asked for ("host:port"), in order.
    QStringList tunnels() const;

    // While alive: an application proxy factory sends the hosts for which
    // `throughTunnel` holds to this tunnel and every other host direct, and
    // the test CA is added to the default TLS configuration. Both are
    // restored when it is destroyed.
    class Trust {
    public:
        Trust(const Trust&) = delete;
        Trust& operator=(const Trust&) = delete;
        ~Trust();

    private:
        friend class HostTunnel;
        explicit Trust(QSslConfiguration previous) : m_previous(std::move(previous)) {}
        QSslConfiguration m_previous;
    };
    std::unique_ptr<Trust> trustedForHosts(std::function<bool(const QString& host)> throughTunnel) const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    int m_backendPort;
    QStringList m_hostNames;
    Options m_options;
    mutable std::mutex m_mutex;
    QStringList m_tunnels;
};

} // namespace vellora::test
