// A separate process that runs one submit of a journal against the fake
// service of its parent, so that the crash trials can SIGKILL it at any
// moment. Arguments: root apiBase bundleID tenantID userID localID token
// proxyPort caFile. Prints "done" or "error: <sentence>" and exits.
#include "VelloraCloudIntegration/NativeCloudVoiceTransport.h"
#include "VelloraCloudRecordIntegration/CloudRecordTransfer.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <cstdio>

namespace {

// Every host but the loopback service goes through the parent's tunnel.
class TunnelOnly final : public QNetworkProxyFactory {
public:
    explicit TunnelOnly(quint16 port) : m_tunnel(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        if (query.peerHostName() == QLatin1String("127.0.0.1")) return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {m_tunnel};
    }

private:
    QNetworkProxy m_tunnel;
};

QCoro::Task<> submit(QStringList args) {
    int code = 0;
    try {
        const vellora::CloudVoiceIdentity identity(args[1], args[2], args[3], args[4]);
        const QString token = args[6];
        vellora::CloudVoiceClient client(
            identity, [token] { return token; }, std::make_shared<vellora::NativeCloudVoiceTransport>());
        vellora::CloudRecordTransfer transfer(vellora::CloudRecordJournal::open(args[0], identity, args[5]), client);
        auto task = transfer.submit();
        co_await std::move(task);
        std::puts("done");
    } catch (const std::exception& error) {
        std::printf("error: %s\n", error.what());
        code = 1;
    }
    std::fflush(stdout);
    QCoreApplication::exit(code);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 9) return 2;
    QNetworkProxyFactory::setApplicationProxyFactory(new TunnelOnly(static_cast<quint16>(args[7].toUInt())));
    QFile ca(args[8]);
    if (!ca.open(QIODevice::ReadOnly)) return 2;
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificates(QSslCertificate::fromData(ca.readAll()));
    QSslConfiguration::setDefaultConfiguration(trusting);
    QTimer::singleShot(0, [args] { submit(args); });
    return app.exec();
}
