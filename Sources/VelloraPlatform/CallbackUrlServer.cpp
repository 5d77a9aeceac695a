#include "VelloraPlatform/CallbackUrlServer.h"

#include "VelloraSupport/PrivateFiles.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace vellora {
namespace {
constexpr qint64 maximumAddressBytes = 8192;
}

QString CallbackUrlServer::socketPathFor(const QString& bundleIdentifier) {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    const QString folder = QDir(runtime).filePath(bundleIdentifier);
    files::ensurePrivateFolder(folder);
    return QDir(folder).filePath(QStringLiteral("callback.sock"));
}

CallbackUrlServer::CallbackUrlServer(const QString& bundleIdentifier, QObject* parent)
    : QObject(parent), m_bundleIdentifier(bundleIdentifier), m_server(std::make_unique<QLocalServer>()) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPathFor(bundleIdentifier);
    if (!m_server->listen(path)) {
        QLocalServer::removeServer(path);
        m_server->listen(path);
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &CallbackUrlServer::accept);
}

CallbackUrlServer::~CallbackUrlServer() = default;

bool CallbackUrlServer::isListening() const { return m_server->isListening(); }
QString CallbackUrlServer::socketPath() const { return m_server->fullServerName(); }

void CallbackUrlServer::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > maximumAddressBytes) socket->abort();
                return;
            }
            const QString address = QString::fromUtf8(socket->readLine(maximumAddressBytes)).trimmed();
            socket->write("ok\n");
            socket->disconnectFromServer();
            if (address.startsWith(m_bundleIdentifier + QLatin1Char(':'))) Q_EMIT callbackReceived(address);
        });
    }
}

bool CallbackUrlServer::handOver(const QString& bundleIdentifier, const QString& address, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPathFor(bundleIdentifier));
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(address.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.readLine(8).startsWith("ok");
}

} // namespace vellora
