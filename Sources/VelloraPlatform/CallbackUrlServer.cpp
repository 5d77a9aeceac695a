#include "VelloraPlatform/CallbackUrlServer.h"

#include "VelloraSupport/PrivateFiles.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace vellora {
namespace {
constexpr qint64 maximumAddressBytes = 8192;
// Not an address of any scheme, so it never passes for a callback.
constexpr char reopenLine[] = "reopen";

bool isAnswered(const QString& path) {
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool answered = probe.waitForConnected(1000);
    probe.abort();
    return answered;
}
} // namespace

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
    // A socket that answers belongs to the running instance and stays its
    // own; listen() would silently take its name (it binds a private socket
    // and renames it into place). One nobody answers on was left by an
    // instance that crashed.
    if (!isAnswered(path)) {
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
            // Room for the longest address, its line feed and one byte more:
            // a longer line is refused whole, never passed on cut short.
            const QByteArray line = socket->readLine(maximumAddressBytes + 2);
            if (!line.endsWith('\n')) {
                socket->abort();
                return;
            }
            const QString address = QString::fromUtf8(line).trimmed();
            socket->write("ok\n");
            socket->disconnectFromServer();
            if (address == QLatin1String(reopenLine))
                Q_EMIT reopenRequested();
            else if (address.startsWith(m_bundleIdentifier + QLatin1Char(':')))
                Q_EMIT callbackReceived(address);
        });
    }
}

bool CallbackUrlServer::handOver(const QString& bundleIdentifier, const QString& address, int timeoutMs) {
    // One address per line: a line break inside would hand over only its
    // first part.
    if (address.contains(QLatin1Char('\n')) || address.contains(QLatin1Char('\r'))) return false;
    return sendLine(bundleIdentifier, address.toUtf8(), timeoutMs);
}

bool CallbackUrlServer::requestReopen(const QString& bundleIdentifier, int timeoutMs) {
    return sendLine(bundleIdentifier, QByteArray(reopenLine), timeoutMs);
}

bool CallbackUrlServer::sendLine(const QString& bundleIdentifier, const QByteArray& line, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPathFor(bundleIdentifier));
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.readLine(8).startsWith("ok");
}

} // namespace vellora
