/*
 * Serves one connection at a time on its own thread, gathers a request until head and declared
 * body are complete, records the head and then drops the connection or stalls after a partial
 * answer. The recorded heads are shared with the test's thread under a mutex. Stopping the
 * listener wakes the accept call as well as both waits, which the destructor needs before it can
 * join.
 */
#include "DroppingServer.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace vellora::test {

namespace {

// The declared body length of a request head; 0 when none.
std::size_t declaredLength(const std::string& head) {
    // Header names ignore case, so the search runs on a lowered copy. The 17 skipped below is the
    // length of "\r\ncontent-length:".
    std::string lower(head);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return static_cast<std::size_t>(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
}

} // namespace

DroppingServer::DroppingServer(std::string partialAnswer) : m_partialAnswer(std::move(partialAnswer)) {
    // Started in the body, when every member the thread uses has been built.
    m_thread = std::thread([this] { serve(); });
}

DroppingServer::~DroppingServer() {
    m_listener.stop();
    m_thread.join();
}

QUrl DroppingServer::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_listener.port())); }

std::vector<std::string> DroppingServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t DroppingServer::requestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

void DroppingServer::serve() {
    for (;;) {
        const int connection = m_listener.accept();
        if (connection < 0) return;
        std::string received;
        std::size_t headEnd = std::string::npos;
        for (;;) {
            pollfd reads[2] = {{connection, POLLIN, 0}, {m_listener.wake(), POLLIN, 0}};
            // A wake, an error or 10 seconds of silence gives up on the connection without
            // recording its request.
            if (::poll(reads, 2, 10'000) <= 0 || reads[1].revents != 0) break;
            char buffer[4096];
            const ssize_t n = ::read(connection, buffer, sizeof buffer);
            if (n <= 0) break;
            received.append(buffer, static_cast<std::size_t>(n));
            if (headEnd == std::string::npos) headEnd = received.find("\r\n\r\n");
            // The 4 is the blank line's own length: with the head ending at 100 and a body of 20,
            // 124 bytes are needed.
            if (headEnd != std::string::npos && received.size() >= headEnd + 4 + declaredLength(received.substr(0, headEnd))) {
                {
                    // Recorded before the connection closes, so a client that sees the drop finds
                    // its request already counted.
                    std::lock_guard lock(m_mutex);
                    m_requests.push_back(received.substr(0, headEnd));
                }
                if (!m_partialAnswer.empty()) {
                    (void)!::write(connection, m_partialAnswer.data(), m_partialAnswer.size());
                    // Waits without a time limit for the wake; no other connection is accepted
                    // meanwhile.
                    pollfd wake{m_listener.wake(), POLLIN, 0};
                    ::poll(&wake, 1, -1);
                }
                break;
            }
        }
        ::close(connection);
    }
}

} // namespace vellora::test
