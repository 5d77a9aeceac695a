#pragma once

#include "FakeNotesRoutes.h"
#include "FakeService.h"
#include "TestSupport.h"

#include "NotesLib/NotesClient.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>

namespace notes::test {

inline constexpr const char* kToken = "notes-token";

inline NotesClient::Credential fixedToken(std::optional<QString> token = QString::fromLatin1(kToken)) {
    return [token] { return token; };
}

// A client of the fake service at `base` with the test token.
inline NotesClient clientFor(const vellora::test::FakeService& service, double timeout = 5, qint64 maximum = 8388608,
                             NotesClient::Credential credential = fixedToken()) {
    return NotesClient(service.baseUrl().toString(), true, timeout, maximum, std::move(credential));
}

// Runs `task` to completion and returns the NotesAPIError it threw; fails
// the test when it threw nothing or something else.
template <typename T>
std::optional<NotesAPIError> errorOf(QCoro::Task<T>&& task) {
    try {
        vellora::test::runTask(std::move(task));
        ADD_FAILURE() << "the call succeeded";
    } catch (const NotesAPIError& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "unexpected exception: " << other.what();
    }
    return std::nullopt;
}

// A loopback server that records raw request lines (the path as sent, with
// its percent-encoding) and answers each request with 200 and `body`; with
// `declareLength` false the body is delimited by closing the connection.
class RawServer : public QObject {
public:
    explicit RawServer(QByteArray body, bool declareLength = true) : m_body(std::move(body)), m_declareLength(declareLength) {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    const QList<QByteArray>& requestLines() const { return m_lines; }

private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        qsizetype length = 0;
        for (const QByteArray& line : buffer.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < end + 4 + length) return;
        m_lines.append(buffer.left(buffer.indexOf("\r\n")));
        buffer.remove(0, end + 4 + length);
        if (m_declareLength) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
        } else {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + m_body);
            socket->disconnectFromHost();
        }
    }

    QTcpServer m_server;
    QByteArray m_body;
    bool m_declareLength;
    QList<QByteArray> m_lines;
    std::map<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace notes::test
