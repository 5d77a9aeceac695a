/*
 * Serves one TLS connection at a time on a background thread: it accepts, reads up to the blank
 * line that ends the request head, records the head, writes the fixed answer and ends the stream
 * without a TLS close notice. The constructor builds the TLS context before starting the thread,
 * and the destructor stops the listener before joining it. The recorded heads are shared between
 * threads, so both sides take the mutex.
 */
#include "AbruptTlsHost.h"

#include "TestCertificate.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

namespace vellora::test {

struct AbruptTlsHost::Tls {
    SSL_CTX* context = nullptr;
    // Does nothing for a null context, as when serverContext() throws.
    ~Tls() { SSL_CTX_free(context); }
};

namespace {

constexpr int waitLimitMs = 10'000;

// Free must return void, hence BIO_free_all and not BIO_free, which returns int. A copy would free
// the value twice.
template <typename T, void (*Free)(T*)>
struct Owned {
    T* value;
    ~Owned() { Free(value); }
};

SSL_CTX* serverContext(const TestCertificate& identity) {
    const QByteArray certificatePem = identity.certificate.toPem();
    const QByteArray keyPem = identity.key.toPem();
    // The BIO reads the byte array in place, so the array is declared first and outlives it.
    Owned<BIO, BIO_free_all> certificateBio{BIO_new_mem_buf(certificatePem.constData(), int(certificatePem.size()))};
    Owned<BIO, BIO_free_all> keyBio{BIO_new_mem_buf(keyPem.constData(), int(keyPem.size()))};
    Owned<X509, X509_free> certificate{PEM_read_bio_X509(certificateBio.value, nullptr, nullptr, nullptr)};
    Owned<EVP_PKEY, EVP_PKEY_free> key{PEM_read_bio_PrivateKey(keyBio.value, nullptr, nullptr, nullptr)};
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // The context takes its own references to certificate and key, so the local owners may free
    // theirs.
    if (!context || !certificate.value || !key.value || SSL_CTX_use_certificate(context, certificate.value) != 1
        || SSL_CTX_use_PrivateKey(context, key.value) != 1) {
        SSL_CTX_free(context);
        throw std::runtime_error("AbruptTlsHost: the test certificate could not be loaded");
    }
    return context;
}

} // namespace

AbruptTlsHost::AbruptTlsHost(QStringList hostNames, std::string answer)
    : m_hostNames(std::move(hostNames)), m_answer(std::move(answer)), m_tls(std::make_unique<Tls>()) {
    m_tls->context = serverContext(TestCertificate::forHosts(m_hostNames));
    m_thread = std::thread([this] { serve(); });
}

AbruptTlsHost::~AbruptTlsHost() {
    // serve() returns only on a negative accept(), so stopping comes before the join. A read
    // already under way can hold the join up until its time limit.
    m_listener.stop();
    m_thread.join();
}

QSslConfiguration AbruptTlsHost::clientConfiguration() const {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({TestCertificate::forHosts(m_hostNames).certificate});
    return configuration;
}

std::vector<std::string> AbruptTlsHost::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void AbruptTlsHost::serve() {
    // A client gone early makes a write fail here, not end the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (;;) {
        const int connection = m_listener.accept();
        if (connection < 0) return;
        answer(connection);
    }
}

void AbruptTlsHost::answer(int connection) {
    // Blocking calls, each bounded: a client that stalls ends its connection.
    const timeval limit{waitLimitMs / 1000, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(m_tls->context);
    SSL_set_fd(ssl, connection);
    bool answered = false;
    if (SSL_accept(ssl) == 1) {
        std::string head;
        char buffer[16 * 1024];
        // The whole head is searched each time because the blank line may be split between two
        // reads.
        while (head.find("\r\n\r\n") == std::string::npos) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0) break;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        if (head.find("\r\n\r\n") != std::string::npos) {
            {
                // Recorded before the answer goes out, so a client that has its answer finds its
                // request in requests().
                std::lock_guard lock(m_mutex);
                m_requests.push_back(head.substr(0, head.find("\r\n\r\n")));
            }
            std::size_t sent = 0;
            while (sent < m_answer.size()) {
                // The cap keeps the length within int: 2.5 MiB goes out as 1, 1 and 0.5 MiB.
                const int n = SSL_write(ssl, m_answer.data() + sent, int(std::min<std::size_t>(m_answer.size() - sent, 1 << 20)));
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            answered = sent == m_answer.size();
        }
    }
    // The end of the stream right after the last record, with no close
    // notice before it; then whatever the client still sends is read and
    // dropped, so that the close is not a reset that could cost it data.
    ::shutdown(connection, SHUT_WR);
    if (answered) {
        char sink[16 * 1024];
        for (;;) {
            pollfd waits[2] = {{connection, POLLIN, 0}, {m_listener.wake(), POLLIN, 0}};
            // Timeout, error or a wake from the listener ends the wait; recv() runs only once
            // poll() reports the connection.
            if (::poll(waits, 2, waitLimitMs) <= 0 || waits[1].revents != 0) break;
            if (::recv(connection, sink, sizeof sink, 0) <= 0) break;
        }
    }
    // Sends no close notice and leaves the descriptor open, so it is closed separately.
    SSL_free(ssl);
    ::close(connection);
    ERR_clear_error();
}

} // namespace vellora::test
