#include "FakeSpeechModelRoutes.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <stdexcept>

namespace vellora::test {
namespace {

struct TestAuthority {
    QSslCertificate certificate;
    QSslKey key;
};

// One self-signed certificate per test process, made with the openssl tool.
const TestAuthority& authority() {
    static const TestAuthority made = [] {
        QTemporaryDir folder;
        const QString key = folder.filePath(QStringLiteral("key.pem"));
        const QString cert = folder.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=huggingface.co"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:huggingface.co,DNS:*.huggingface.co,DNS:*.hf.co"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
        if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl could not make the test certificate");
        QFile certFile(cert), keyFile(key);
        certFile.open(QIODevice::ReadOnly);
        keyFile.open(QIODevice::ReadOnly);
        TestAuthority result{QSslCertificate(certFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Ec)};
        if (result.certificate.isNull() || result.key.isNull()) throw std::runtime_error("test certificate unreadable");
        return result;
    }();
    return made;
}

QByteArray renameRangeHeaders(QByteArray data) {
    data.replace("\r\nRange:", "\r\nX-Requested-Range:");
    data.replace("\r\nrange:", "\r\nX-Requested-Range:");
    return data;
}

} // namespace

ModelHostTunnel::ModelHostTunnel(const FakeService& backend) : m_backendPort(backend.port()) {
    authority();
    if (!listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("tunnel could not listen");
}

ModelHostTunnel::~ModelHostTunnel() = default;

QNetworkProxy ModelHostTunnel::proxy() const {
    return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), serverPort());
}

QSslConfiguration ModelHostTunnel::clientConfiguration() const {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({authority().certificate});
    return configuration;
}

QStringList ModelHostTunnel::tunnels() const {
    std::lock_guard lock(m_mutex);
    return m_tunnels;
}

void ModelHostTunnel::incomingConnection(qintptr descriptor) {
    auto* client = new QSslSocket(this);
    if (!client->setSocketDescriptor(descriptor)) {
        delete client;
        return;
    }
    auto* backend = new QTcpSocket(client);
    auto header = std::make_shared<QByteArray>();
    auto tunnelling = std::make_shared<bool>(false);
    QPointer<QSslSocket> guardedClient(client);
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
            client->setLocalCertificate(authority().certificate);
            client->setPrivateKey(authority().key);
            client->startServerEncryption();
            return;
        }
        backend->write(renameRangeHeaders(client->readAll()));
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

std::string requestedRange(const FakeService::Request& request) { return request.header("X-Requested-Range"); }

void serveSpeechModel(FakeService& service, const std::string& path, std::shared_ptr<const std::string> bytes) {
    service.on("GET", path, [bytes](const FakeService::Request& request) {
        FakeService::Response response;
        response.contentType = "application/octet-stream";
        const std::string range = requestedRange(request);
        if (range.rfind("bytes=", 0) != 0 || range.back() != '-') {
            response.body = *bytes;
            return response;
        }
        const std::size_t start = std::stoull(range.substr(6, range.size() - 7));
        if (start >= bytes->size()) {
            response.status = 416;
            response.headers.emplace("Content-Range", "bytes */" + std::to_string(bytes->size()));
            return response;
        }
        response.status = 206;
        response.headers.emplace("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                      std::to_string(bytes->size() - 1) + "/" +
                                                      std::to_string(bytes->size()));
        response.body = bytes->substr(start);
        return response;
    });
}

} // namespace vellora::test
