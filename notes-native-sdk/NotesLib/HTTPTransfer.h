#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QCoro/QCoroTask>
#include <coroutine>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <variant>

#include "NotesLib/detail/AnswerParser.h"

#include <QAbstractSocket>

class QSslSocket;
class QTimer;

namespace notes {

// One HTTP exchange of the notes client, on an HTTP/1.1 connection of its
// own that carries this one request and closes (no cookies kept or sent, no
// cache, no stored credentials, redirects never followed, the request never
// sent twice). The head is judged as it arrives, whatever the status. TLS
// is the request's configuration, the proxy the application's. Use an
// instance once, on one thread with an event loop.
//
// run() returns the body and the HTTP status of any answer outside 300–399,
// 401 and 403, and throws NotesAPIError for those refusals, for a body
// longer than the limit (the limit drops to 131,072 bytes for a status
// outside 200–299; a declared length above it is refused before the body is
// read), for a time-out and for any other transport failure. The request's
// transfer time-out is the idle limit, and the same number of milliseconds
// bounds the whole exchange. A stop of `stop` aborts the exchange and throws
// CancelledError. Exactly one outcome is delivered, whichever comes first.
class HTTPTransfer : public QObject {
    Q_OBJECT
public:
    struct Response {
        QByteArray body;
        qint64 status = 0;
    };

    static constexpr qint64 errorBodyLimit = 131072;

    explicit HTTPTransfer(qint64 maximum);
    ~HTTPTransfer() override;

    // `body` absent sends no body; present (even empty) sends it.
    QCoro::Task<Response> run(QNetworkRequest request, QByteArray method, std::optional<QByteArray> body,
                              std::stop_token stop = {});

private:
    using Outcome = std::variant<Response, std::exception_ptr>;
    struct Awaiter;

    // False when the head ended the exchange.
    bool onHead(const detail::wire::Head& head);
    void onReadyRead();
    void onClosed();
    void onSocketError(QAbstractSocket::SocketError error);
    void drain();
    void finish(Outcome outcome);

    qint64 m_maximum;
    bool m_headRequest = false;
    QSslSocket* m_socket = nullptr;
    QTimer* m_deadline = nullptr;
    QByteArray m_received;
    std::optional<detail::wire::BodyDecoder> m_decoder;
    QByteArray m_data;
    qint64 m_status = 0;
    bool m_finished = false;
    bool m_drainQueued = false;
    // Only a direct connection caps what the socket buffers ahead of our reads.
    bool m_capped = true;
    std::optional<Outcome> m_outcome;
    std::coroutine_handle<> m_waiter;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace notes
