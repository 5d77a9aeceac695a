#include "HostTunnel.h"

#include "TestCertificate.h"

#include <QNetworkProxyFactory>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <stdexcept>

namespace vellora::test {
namespace {

// The tunnel's certificate for its host names, also its own authority.
const TestCertificate& authority(const QStringList& hostNames) { return TestCertificate::forHosts(hostNames); }

QByteArray renameRangeHeaders(QByteArray data) {
    data.replace("\r\nRange:", "\r\nX-Requested-Range:");
    data.replace("\r\nrange:", "\r\nX-Requested-Range:");
    return data;
}

class TunnelProxyFactory final : public QNetworkProxyFactory {
public:
    TunnelProxyFactory(QNetworkProxy tunnel, std::function<bool(const QString&)> throughTunnel)
        : m_tunnel(std::move(tunnel)), m_throughTunnel(std::move(throughTunnel)) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        if (m_throughTunnel(query.peerHostName())) return {m_tunnel};
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }

private:
    QNetworkProxy m_tunnel;
    std::function<bool(const QString&)> m_throughTunnel;
};

} // namespace

HostTunnel::HostTunnel(const FakeService& backend, QStringList hostNames, Options options)
    : m_backendPort(backend.port()), m_hostNames(std::move(hostNames)), m_options(options) {
    authority(m_hostNames);
    if (!listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("tunnel could not listen");
}

HostTunnel::~HostTunnel() = default;

QNetworkProxy HostTunnel::proxy() const {
    return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), serverPort());
}

QSslConfiguration HostTunnel::clientConfiguration() const {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({authority(m_hostNames).certificate});
    return configuration;
}

QStringList HostTunnel::tunnels() const {
    std::lock_guard lock(m_mutex);
    return m_tunnels;
}

std::unique_ptr<HostTunnel::Trust> HostTunnel::trustedForHosts(std::function<bool(const QString& host)> throughTunnel) const {
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = previous;
    trusting.addCaCertificate(authority(m_hostNames).certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    QNetworkProxyFactory::setApplicationProxyFactory(new TunnelProxyFactory(proxy(), std::move(throughTunnel)));
    return std::unique_ptr<Trust>(new Trust(previous));
}

HostTunnel::Trust::~Trust() {
    QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
    QSslConfiguration::setDefaultConfiguration(m_previous);
}

void HostTunnel::incomingConnection(qintptr descriptor) {
    auto* client = new QSslSocket(this);
    if (!client->setSocketDescriptor(descriptor)) {
        delete client;
        return;
    }
    auto* backend = new QTcpSocket(client);
    auto header = std::make_shared<QByteArray>();
    auto tunnelling = std::make_shared<bool>(false);
    QPointer<QSslSocket> guardedClient(client);
    const bool renameRange = m_options.renameRangeHeaders;
    QObject::connect(client, &QSslSocket::readyRead, client, [=, this] {
        if (!*tunnelling) {
            header->append(client->readAll());
            const qsizetype end = header->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QList<QByteArray> words = header->left(header->indexOf("\r\n")).split(' ');
            if (words.size() < 2 || words[0] != "CONNECT") {
                client->disconnectFromHost();
                return;
            }
            {
                std::lock_guard lock(m_mutex);
                m_tunnels.append(QString::fromLatin1(words[1]));
            }
            *tunnelling = true;
            backend->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_backendPort));
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            client->setLocalCertificate(authority(m_hostNames).certificate);
            client->setPrivateKey(authority(m_hostNames).key);
            if (m_options.demandClientCertificate) client->setPeerVerifyMode(QSslSocket::VerifyPeer);
            client->startServerEncryption();
            return;
        }
        const QByteArray data = client->readAll();
        backend->write(renameRange ? renameRangeHeaders(data) : data);
    });
    QObject::connect(backend, &QTcpSocket::readyRead, client, [=] {
        if (guardedClient) guardedClient->write(backend->readAll());
    });
    QObject::connect(backend, &QTcpSocket::disconnected, client, [=] {
        if (guardedClient) guardedClient->disconnectFromHost();
    });
    QObject::connect(client, &QSslSocket::disconnected, client, [=] {
        backend->disconnectFromHost();
        client->deleteLater();
    });
    QObject::connect(client, &QSslSocket::errorOccurred, client, [=](QAbstractSocket::SocketError) {
        client->abort();
        client->deleteLater();
    });
}

} // namespace vellora::test
