/*
 * Runs a small HTTP CONNECT proxy for tests: one thread accepts clients, and each client gets a
 * relay thread that reads the request head, connects to the fixed target port and copies bytes
 * until a side closes. The request line supplies just the name that is recorded, not the address
 * to connect to. The threads share the relay and tunnel lists, guarded by one mutex. Waits also
 * watch the listener's wake descriptor, so stopping the listener ends blocked relays and lets the
 * destructor join them.
 */
#include "ConnectProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vellora::test {

namespace {

constexpr int waitLimitMs = 10'000;

// Waits until `fd` is ready for `events` or the wake pipe is written;
// false for the wake, a time-out or an error.
bool ready(int fd, short events, int wake) {
    pollfd waits[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    // A hang-up or error on `fd` also counts as ready; the recv or send that follows then reports
    // the failure.
    return ::poll(waits, 2, waitLimitMs) > 0 && waits[1].revents == 0 && waits[0].revents != 0;
}

bool sendAll(int fd, const char* data, std::size_t size, int wake) {
    while (size > 0) {
        if (!ready(fd, POLLOUT, wake)) return false;
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE,
        // which would end the test process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The caller owns the returned descriptor and must close it; -1 means there is nothing to close.
int connectToTarget(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

} // namespace

ConnectProxy::ConnectProxy(int targetPort) : m_targetPort(targetPort) {
    m_acceptor = std::thread([this] { accept(); });
}

ConnectProxy::~ConnectProxy() {
    // The order matters: stopping ends the accept loop, and once its thread is joined nothing
    // appends to m_relays, so the loop needs no lock. Holding the mutex here could deadlock with a
    // relay about to record its tunnel.
    m_listener.stop();
    m_acceptor.join();
    for (std::thread& relay : m_relays) relay.join();
}

QNetworkProxy ConnectProxy::proxy() const {
    return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), static_cast<quint16>(m_listener.port()));
}

std::vector<std::string> ConnectProxy::tunnels() const {
    std::lock_guard lock(m_mutex);
    return m_tunnels;
}

void ConnectProxy::accept() {
    for (;;) {
        const int client = m_listener.accept();
        if (client < 0) return;
        std::lock_guard lock(m_mutex);
        m_relays.emplace_back([this, client] { relay(client); });
    }
}

void ConnectProxy::relay(int client) {
    const int wake = m_listener.wake();
    std::string head;
    std::size_t end = std::string::npos;
    char buffer[64 * 1024];
    while (end == std::string::npos) {
        if (!ready(client, POLLIN, wake)) break;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
        end = head.find("\r\n\r\n");
    }
    const int host = end == std::string::npos || head.rfind("CONNECT ", 0) != 0 ? -1 : connectToTarget(m_targetPort);
    if (host < 0) {
        ::close(client);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // The name starts after the 8 characters of "CONNECT ": in "CONNECT example.com:443
        // HTTP/1.1" the next space is at 23, so 15 characters are kept.
        m_tunnels.push_back(head.substr(8, head.find(' ', 8) - 8));
    }
    static const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
    // The last recv may have read past the blank line; those bytes belong to the tunnel and must
    // reach the host first.
    const std::string early = head.substr(end + 4);
    bool open = sendAll(client, established.data(), established.size(), wake) && sendAll(host, early.data(), early.size(), wake);
    while (open) {
        pollfd waits[3] = {{client, POLLIN, 0}, {host, POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(waits, 3, -1) < 0) continue;
        if (waits[2].revents != 0) break;
        if (waits[1].revents != 0) {
            const ssize_t n = ::recv(host, buffer, sizeof buffer, 0);
            if (n <= 0) {
                // The host is done: the client gets its end of stream after
                // every byte, and the tunnel closes once the client has gone.
                ::shutdown(client, SHUT_WR);
                while (ready(client, POLLIN, wake) && ::recv(client, buffer, sizeof buffer, 0) > 0) {}
                break;
            }
            open = sendAll(client, buffer, static_cast<std::size_t>(n), wake);
        } else if (waits[0].revents != 0) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            open = n > 0 && sendAll(host, buffer, static_cast<std::size_t>(n), wake);
        }
    }
    ::close(host);
    ::close(client);
}

} // namespace vellora::test
