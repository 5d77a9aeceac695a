#pragma once

#include "FakeService.h"

#include <QNetworkProxy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStringList>
#include <QTcpServer>
#include <memory>
#include <mutex>
#include <string>

namespace vellora::test {

// The model host over HTTPS in front of a FakeService: an HTTP CONNECT proxy
// on 127.0.0.1 that answers every tunnel with TLS under a test certificate
// for the model host, its subdomains and the content-delivery hosts, and
// forwards the decrypted requests to the fake service. Clients trust it
// through clientConfiguration() (the test CA), never by turning checks off.
//
// cpp-httplib answers Range requests by itself, slicing whatever a route
// returns; the tunnel therefore hands the Range header to the route as
// "X-Requested-Range" so the route answers as the model host would.
// Runs on the thread that made it (which needs an event loop).
class ModelHostTunnel : public QTcpServer {
public:
    explicit ModelHostTunnel(const FakeService& backend);
    ~ModelHostTunnel() override;

    QNetworkProxy proxy() const;
    QSslConfiguration clientConfiguration() const;
    // Host names of the tunnels asked for ("host:port"), in order.
    QStringList tunnels() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    int m_backendPort;
    mutable std::mutex m_mutex;
    QStringList m_tunnels;
};

// The requested range as the route sees it through the tunnel ("" when none).
std::string requestedRange(const FakeService::Request& request);

// Serves `bytes` at `path` like the model host: 200 with the whole file, or
// 206 with "Content-Range: bytes N-<last>/<size>" for "bytes=N-", or 416 for
// a start at or past the end.
void serveSpeechModel(FakeService& service, const std::string& path, std::shared_ptr<const std::string> bytes);

} // namespace vellora::test
